#pragma once
// frmErrorsInfo: the errors and information window of a conversion run. It
// shows the conversion window's error list and information list (read in
// place, never changed) as a tree: one root per entry, its message lines
// under it. With entries of both kinds two tabs switch the tree. The window
// copies what the tree shows to the clipboard and, at the end of a run,
// hands the failed source files to a new instance of the program
// ("Re-Convert Failed").
//
// How the conversion window uses it (it owns one object):
//   at the end of a run, when records are left after the closing steps
//   (RunClosingSteps): errorsInfo.Show(&errors, &information, true, hwnd, true);
//   from its Options menu: errorsInfo.Show(&errors, &information, false, hwnd, false);
// A modeless window is destroyed when it closes; a modal one ends its dialog.
#include <windows.h>
#include <commctrl.h>

#include <cstdint>

#include "ConversionRecords.h"
#include "GdiHolders.h"
#include "OwnerDrawMenu.h"
#include "XLists.h"
#include "XString.h"
#include "XTabPage.h"
#include "XToolTip.h"
#include "XTreeView.h"
#include "XWindow.h"

typedef XKeyedList<ConversionResult> ConversionResultList;

// Starts the program for "Re-Convert Failed". The default starts the command
// line at normal priority; tests record it instead.
class ProgramStarter {
 public:
  virtual ~ProgramStarter() {}
  virtual bool Start(const wchar_t* commandLine);
};

class frmErrorsInfo : public XWindow {
 public:
  // The tab control: choosing a tab refills the tree for it.
  class _TabPage : public XTabPage {
   public:
    frmErrorsInfo* window = nullptr;
    void OnSelChange(int index) override;
  };
  // The tree: a context-menu request, by mouse or keyboard, opens the tree menu.
  class _TreeView : public XTreeView {
   public:
    frmErrorsInfo* window = nullptr;
    void OnContextMenu(int x, int y) override;
  };

  _TabPage tabs;
  _TreeView tree;
  BrushHolder background;
  ConversionResultList* errorList = nullptr;        // lent
  ConversionResultList* informationList = nullptr;  // lent
  uint8_t hasErrors = 0;
  uint8_t hasInformation = 0;
  uint8_t hasBoth = 0;
  HIMAGELIST images = nullptr;
  uint8_t allowReconvert = 0;
  uint8_t gripCursor = 0;
  uint8_t dragging = 0;
  POINT dragOrigin = {};
  OwnerDrawMenu treeMenu;  // built for each showing, emptied after it
  XKeyedList<XToolTip> controlTips;
  XToolTip balloon;
  ProgramStarter* starter = nullptr;  // null: the system's

  frmErrorsInfo();
  ~frmErrorsInfo() override;

  // Points the window at the lists and shows it: modal (returns the dialog's
  // result, 1 after OK) or modeless (returns 1 when made). A window the
  // object still holds is destroyed first.
  INT_PTR Show(ConversionResultList* errors, ConversionResultList* information, bool reconvert,
               HWND owner, bool modal);

  void OnClose() override;
  void OnInit() override;
  void OnEraseBackground(HDC dc) override;
  void OnMouseDown(int x, int y, UINT message, uint32_t keys) override;
  void OnMouseUp(int x, int y, UINT message, uint32_t keys) override;
  void OnMouseMove(int x, int y, uint32_t keys) override;
  LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                    uint32_t* handledFlag) override;
  void OnMouseWheel(int x, int y, int delta, int keys) override;
  void OnShow(uint32_t status) override;
  void OnSize(int width, int height, uint32_t type) override;
  void OnCommand(int id, HWND control, int code) override;
  LRESULT OnCtlColorStatic() override;
  LRESULT OnCtlColorDialog() override;
  void OnOk() override;
  void OnCancel() override;

  // Rebuilds the tree for one tab.
  void FillTree(int tabIndex);
  // The tree's menu at a screen point: the cursor for a click, the selected
  // item for a request from the keyboard.
  void ShowTreeMenu(POINT at);
  // Expands (true) or collapses every root item.
  void ExpandAll(bool expand);
  bool HitSizeGrip(int x, int y);
  // What "Copy ... to Clipboard" puts on the clipboard: the tree's content.
  XString BuildClipboardText();
  void CopyToClipboard();
  // Writes the failed sources to a list file and starts the program with it;
  // the window closes in every case.
  void ReconvertFailed();
  // The window's title for the flags.
  XString TitleText() const;

 private:
  // Hands the new dialog's tree and tab control to their wrappers.
  void AttachTreeAndTabs();
  // Ends the modal dialog with the result, or destroys the modeless window.
  void Close(INT_PTR result);

  bool modal_ = true;
};
