#pragma once
// frmOverwrite: the modal window that lists the jobs whose outputs are taken.
// Each row is a destination without its extension, checked to overwrite;
// F2 renames, removing the check mark skips, "No to All" skips every row,
// "Cancel" ends the run. The constructor runs the dialog; `result` holds 1
// after "Overwrite" or "No to All" (items filled from the rows) and 0 after
// "Cancel", Esc or the close box.
#include <windows.h>
#include <commctrl.h>

#include <cstdint>

#include "GdiHolders.h"
#include "OverwriteCheck.h"
#include "OwnerDrawMenu.h"
#include "XSubClassCtrl.h"
#include "XWindow.h"

class frmOverwrite : public XWindow {
 public:
  // The list of rows: F2 starts renaming the focused row, a context-menu
  // request opens the form's menu.
  class RowList : public XSubClassCtrl {
   public:
    frmOverwrite* form = nullptr;
    LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                      uint32_t* handledFlag) override;
    // 18 pixels at 96 dots per inch, scaled to the screen: the height the
    // rows are meant to have. Nothing asks for it yet: the list is a plain
    // report view, whose rows take their height from the font and the
    // small icons.
    int GetItemHeight();
  };

  RowList _lstView;
  BrushHolder backgroundBrush;
  OverwriteItemList* items;  // lent
  OwnerDrawMenu contextMenu;  // built for each showing, emptied after it
  INT_PTR result = 0;

  frmOverwrite(OverwriteItemList& list, HWND owner);
  ~frmOverwrite() override;

  void OnClose() override;
  void OnInit() override;
  void OnEraseBackground(HDC dc) override;
  void OnMouseWheel(int x, int y, int delta, int keys) override;
  void OnShow(uint32_t status) override;
  void OnSize(int width, int height, uint32_t type) override;
  LRESULT OnCtlColorStatic() override;
  LRESULT OnCtlColorDialog() override;
  LRESULT OnNotify(NMHDR* header) override;
  LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                    uint32_t* handledFlag) override;
  void OnOk() override;
  void OnCancel() override;

  // Reads every row back into its item.
  void ApplyRows();
  // The list's context menu at the cursor; runs the chosen command.
  void ShowContextMenu();
  // Fills contextMenu with its owner-drawn items.
  void BuildContextMenu();
  // "Check All", "Uncheck All" or "Give All Unique Filenames"; also reached
  // by a WM_COMMAND with the command's id.
  void RunMenuCommand(int command);
  // Every row's check mark on or off.
  void SetAllChecks(bool on);
  // " - " + short date + " " + 24-hour time, the suffix of "Give All Unique
  // Filenames".
  static XString UniqueSuffix(const SYSTEMTIME& localTime);
  // The path as a row shows it: without the extension of its file name (a
  // dot in a folder name is no extension).
  static XString WithoutExtension(const XString& path);

  HWND List() const { return _lstView.hwnd; }
};
