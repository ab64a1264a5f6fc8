#pragma once
// frmOverwrite: the modal window that lists the jobs whose outputs are taken.
// Each row is a destination without its extension, checked to overwrite;
// F2 renames, removing the check mark skips, "No to All" skips every row,
// "Cancel" ends the run.
#include <windows.h>
#include <commctrl.h>

#include <cstdint>

#include "GdiHolders.h"
#include "OverwriteCheck.h"
#include "OwnerDrawMenu.h"
#include "XListView.h"
#include "XWindow.h"

class frmOverwrite : public XWindow {
 public:
  // The list of rows. Everything but the row height and the context menu is
  // the wrapper's own: check toggling, and F2 renaming in its cell editor,
  // whose text has no length limit (a path may be longer than MAX_PATH).
  class _lstView : public XListView {
   public:
    frmOverwrite* form = nullptr;
    // 18 pixels at 96 dots per inch, scaled to the screen.
    int GetItemHeight() override;
    void OnContextMenu(int x, int y, HWND listWindow) override;
  };

  class _lstView _lstView;  // control 1031
  BrushHolder backgroundBrush;
  OverwriteItemList* items;  // lent
  OwnerDrawMenu contextMenu;  // built for each showing, emptied after it

  explicit frmOverwrite(OverwriteItemList& list);
  ~frmOverwrite() override;
  // Runs the dialog modally over owner: 1 after "Overwrite" or "No to All"
  // (the items filled from the rows), 0 after "Cancel", Esc or the close box.
  INT_PTR ShowModal(HWND owner);

  void OnClose() override;
  void OnInit() override;
  void OnEraseBackground(HDC dc) override;
  void OnMouseWheel(int x, int y, int delta, int keys) override;
  void OnShow(uint32_t status) override;
  void OnSize(int width, int height, uint32_t type) override;
  LRESULT OnCtlColorStatic() override;
  LRESULT OnCtlColorDialog() override;
  LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                    uint32_t* handledFlag) override;
  void OnOk() override;
  void OnCancel() override;

  // Fills the list with one checked row per item.
  void FillRows();
  // Reads every row back into its item.
  void ApplyRows();
  // The list's context menu at a screen point; runs the chosen command.
  void ShowContextMenu(POINT at);
  // Fills contextMenu with its owner-drawn items.
  void BuildContextMenu();
  // "Check All", "Uncheck All" or "Give All Unique Filenames"; also reached
  // by a WM_COMMAND with the command's id.
  void RunMenuCommand(int command);
  // Every row's check mark on or off.
  void SetAllChecks(bool on);
  // The suffix appended to every row's text.
  void AppendToAllRows(const XString& suffix);
  // " - " + short date + " " + 24-hour time, the suffix of "Give All Unique
  // Filenames".
  static XString UniqueSuffix(const SYSTEMTIME& localTime);
  // The path as a row shows it: without the extension of its file name (a
  // dot in a folder name is no extension).
  static XString WithoutExtension(const XString& path);

  HWND List() const { return _lstView.list; }
};

// The overwrite question as the overwrite window, run modally over the owner.
class OverwriteWindowAsker : public OverwriteAsker {
 public:
  explicit OverwriteWindowAsker(HWND owner = nullptr) : owner_(owner) {}
  INT_PTR Ask(OverwriteItemList& items) override;

 private:
  HWND owner_;
};
