#pragma once
// The multi-encoder's settings page, placed by the plug-in in its host's
// window: the list of sub-encoders (one row each, with its "Settings"
// button), "Add Encoder", "Remove Selected" and the help button. The page
// reads the settings string into the list when it opens and writes the list
// back into a settings string when the host asks.
//
// A row's three texts, the sub-encoder's own settings, its output options and
// its effect chain, ride on the row as its text list, in that order.
#include <windows.h>
#include <cstdint>

#include "Bitmaps.h"
#include "SubEncoderSettings.h"
#include "XButton.h"
#include "XString.h"
#include "XValueList.h"
#include "XWindow.h"

// The page the Help button and the window's context help open, under the
// host program's folder.
constexpr const wchar_t* kTandrelHelpPage = L"Help\\Vqn\\tandrel.htm";

namespace tandrel {

class frmEncoderSettings : public XWindow {
 public:
  class _cmdHelp : public XButton {
   public:
    XString helpPath;  // the host program's Help\Vqn\tandrel.htm
    void OnClick(int button) override;
  };

  frmEncoderSettings() = default;
  ~frmEncoderSettings() override;

  // Creates the page (destroying a window it still has) as a child of parent
  // at (x, y) pixels, -12345 keeping a coordinate, filled from text.
  bool Show(HWND parent, int x, int y, const wchar_t* text);
  // The settings string of the list into out; closes the page unless
  // parentOrPeek is the peek value.
  void BuildSettings(XString& out, HWND parentOrPeek);

  // The rows: what a row stands for, and the entries of a settings string.
  static void ReadRow(const XValueListRow& row, SubEncoderEntry& entry);
  void ParseSettings(const XString& text);
  // A row for the entry before index (-1 appends).
  void InsertEntry(const SubEncoderEntry& entry, bool justAdded, int index);
  // The side button of every row, also used by "Add Encoder".
  static void EditSelectedEncoder(XValueList* list);
  void EditSelected();
  void AddEncoder();
  void RemoveSelected();
  void UpdateRemoveButton();

  // Window handlers.
  void OnInit() override;
  void OnDestroy() override;
  void OnPaint() override;
  LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                    uint32_t* handledFlag) override;

  XValueList& EncoderList() { return encoderList; }

 private:
  XString settingsText;
  int posX = 0, posY = 0;
  XValueList encoderList;
  XMemBitmap cornerImage;
  XButtonGroup buttons;
  _cmdHelp helpButton;
  bool addingEntry = false;

  void AddHelpButton();
};

// The folder the sub-encoders come from: the host program's.
XString HostProgramFolder();

}  // namespace tandrel
