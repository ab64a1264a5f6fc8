#pragma once
// dlgNaming: the modal Dynamic Naming dialog, in which the user edits an
// output template: a base location (a fixed folder or "[origdrive]"), the
// separator "{_._}" and a naming template. Four insert menus offer the
// template language, a live example shows the expanded name, and OK refuses
// a template without a dynamic item. The window is a borderless popup whose
// painted banner serves as its title bar (drag it by the top band).
#include <windows.h>
#include <cstdint>

#include "Bitmaps.h"
#include "GdiHolders.h"
#include "HeaderBanner.h"
#include "OwnerDrawMenu.h"
#include "TagSet.h"
#include "XMutex.h"
#include "XButton.h"
#include "XString.h"
#include "XWindow.h"

// The page the Help button opens, under the program folder.
constexpr const wchar_t* kNamingHelpPage = L"Help\\Vqn\\Naming.htm";

// ---- The dialog's texts and rules, usable without a window ----

// The dialog's resource in the main program; a plug-in that carries the
// dialog under another number passes its own.
constexpr int kNamingDialogResource = 144;

// Longest base location or naming OK accepts, in characters.
constexpr int kNamingFieldMaxLength = 9998;

// One item of an insert menu: its caption and the text it inserts (for the
// examples: the naming template it puts in place of the whole naming).
struct NamingInsertItem {
  const wchar_t* caption;
  const wchar_t* text;
};
// The items of the insert button with that control id; count 0 for others.
const NamingInsertItem* NamingInsertItems(int buttonId, int& count);

// The tag set the example line is expanded against; date and time fields
// come from `now` (a UTC time).
void BuildNamingExampleTags(XTagSet& tags, const SYSTEMTIME& now);
// The example line for a naming template, expanded and legalised.
XString NamingExampleText(const XString& naming, const SYSTEMTIME& now);

// What the dialog shows for an incoming output template: its base location
// ("[origdrive]" when empty) and naming ("[origpath]\[origfilename]" when empty).
void SplitForNamingDialog(const XString& outputTemplate, XString& base, XString& naming);
// The output template OK stores: the base with a closing backslash (none
// after "[origdrive]"), then "{_._}" and the naming unless it is empty.
XString JoinNamingFields(const XString& base, const XString& naming);
// True when the text holds "[title]", "[track]", "[unique]" or
// "[origfilename]" (exact case).
bool HasDynamicNamingItem(const XString& outputTemplate);
// Inserts item into text at the selection start (-1: before the last
// character), limited to the text; answers the caret position after it.
int InsertNamingItem(XString& text, int selectionStart, const wchar_t* item);

// ---- The dialog ----

class dlgNaming : public XWindow {
 public:
  class _CmdClose : public XButton {
   public:
    bool closeRequested = false;
    void OnClick(int button) override;
  };
  class _cmdHelp : public XButton {
   public:
    void OnClick(int button) override;
  };

  XMemBitmap bannerBitmap;
  XMutex bannerLock;  // guards bannerBitmap
  BrushHolder backgroundBrush;
  TitleBandDrag drag;
  XButtonGroup buttonGroup;
  _CmdClose closeButton;
  _cmdHelp helpButton;
  OwnerDrawMenu insertMenu;
  XString templateText;  // in: the incoming output template; after OK: the edited one
  int dialogId;           // the dialog resource of the linking module

  explicit dlgNaming(const XString& outputTemplate, int dialogResource = kNamingDialogResource);
  ~dlgNaming() override;
  // Runs the dialog modally over owner: 1 after OK (templateText then holds
  // the edited template), 0 every other way out, -1 when it could not be made.
  INT_PTR ShowModal(HWND owner);

  // Set-up and the example line.
  void OnInit() override;
  void CreateBannerButtons();
  void UpdateExample();

  // Commands: the location buttons, the insert menus, OK and the ways out.
  void OnCommand(int id, HWND control, int code) override;
  void RunInsertMenu(int buttonId);
  void OnOk() override;
  // A field's text for OK; false (after saying why) when it is too long, or
  // when the base location holds the separator.
  bool ReadField(int id, XString& text);
  void Refuse(const wchar_t* message, int focusId);
  void OnCancel() override;
  void OnClose() override;
  void OnTimer(UINT_PTR id) override;
  void OnDestroy() override;
  LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                    uint32_t* handledFlag) override;

  // Painting: the banner, the background with its frame and labels.
  void BuildBanner();
  void OnEraseBackground(HDC dc) override;
  void OnActivate(HWND other, int minimised, int state) override;
  void OnDeactivate(HWND other, int minimised) override;
  LRESULT OnCtlColorStatic() override;
  LRESULT OnCtlColorDialog() override;

  // Dragging by the top band.
  void OnMouseDown(int x, int y, UINT message, uint32_t keys) override;
  void OnMouseUp(int x, int y, UINT message, uint32_t keys) override;
  void OnMouseMove(int x, int y, uint32_t keys) override;
};
