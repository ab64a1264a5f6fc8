// The Dynamic Naming dialog: set-up, the example line, the commands and the
// ways the dialog ends.
#include "NamingDialog.h"

#include "Dialogs.h"
#include "HeaderBanner.h"
#include "OptionString.h"
#include "ShellOpen.h"
#include "naming_dialog_res.h"

namespace {

constexpr const wchar_t kCaption[] = L"Trevalo";
constexpr const wchar_t kNoDynamicItem[] =
    L"Naming has to be formed using dynamic items (such as [title]) otherwise every video will "
    L"have the same filename.";
// The number repeats kNamingFieldMaxLength, which ReadField tests, so both have to change
// together.
constexpr const wchar_t kFieldTooLong[] =
    L"This field is longer than 9998 characters. Please shorten it.";
constexpr const wchar_t kSeparatorInField[] =
    L"The base location cannot hold \"{_._}\": it separates the base location from the naming.";

// The most items one insert menu has.
constexpr int kMaxInsertItems = 32;

// The parameter takes arrays of exactly five ids, ordered by rising scale, and ScreenScaleTier has
// to answer 0 to 4.
int ScaledButtonImage(const int (&ids)[5]) { return ids[ScreenScaleTier()]; }

}  // namespace

// The header spells the number out, so the build stops here when the resource gets another one.
static_assert(kNamingDialogResource == IDD_NAMING, "the program's naming dialog resource");

// ---- Construction and the modal run ----

dlgNaming::dlgNaming(const XString& outputTemplate, int dialogResource)
    : templateText(outputTemplate), dialogId(dialogResource) {}

// The members go in reverse order of declaration: the text, the menu, the
// buttons, their group, the brush, the lock and the banner.
dlgNaming::~dlgNaming() = default;

INT_PTR dlgNaming::ShowModal(HWND owner) { return ShowDialog(dialogId, owner, true); }

// Only sets a flag. OnTimer ends the dialog later, so the button is not destroyed inside its own
// click handler.
void dlgNaming::_CmdClose::OnClick(int) { closeRequested = true; }

// kNamingHelpPage has no leading backslash, so the folder text has to end in one.
void dlgNaming::_cmdHelp::OnClick(int) {
  XString page;
  GetProgramFolder(page);
  page += kNamingHelpPage;
  OpenWithShell(page.GetText());
}

// The banner is built before the buttons, which are given its bitmap, and the fields are filled
// before UpdateExample reads the naming from its edit. The window is shown last, with its content
// in place.
void dlgNaming::OnInit() {
  SetDlgItemTextW(hwnd, IDC_NAMING_TEMPLATE, templateText.GetText());
  backgroundBrush.Create(RGB(255, 255, 255), nullptr);
  BuildBanner();
  CreateBannerButtons();
  XString base, naming;
  SplitForNamingDialog(templateText, base, naming);
  SetDlgItemTextW(hwnd, IDC_NAMING_BASE, base.GetText());
  SetDlgItemTextW(hwnd, IDC_NAMING_TEMPLATE, naming.GetText());
  UpdateExample();
  SetTimer(500, 0);
  ShowWindow(hwnd, SW_SHOW);
}

// The leading :: in the call below is needed, since this method's name hides the free function of
// the same name.
void dlgNaming::CreateBannerButtons() {
  static const int kClose[5] = {IDB_NAMING_CLOSE_100, IDB_NAMING_CLOSE_125, IDB_NAMING_CLOSE_150,
                                IDB_NAMING_CLOSE_200, IDB_NAMING_CLOSE_300};
  static const int kHelp[5] = {IDB_NAMING_HELP_100, IDB_NAMING_HELP_125, IDB_NAMING_HELP_150,
                               IDB_NAMING_HELP_200, IDB_NAMING_HELP_300};
  ::CreateBannerButtons(hwnd, buttonGroup, closeButton, helpButton, bannerBitmap,
                        ScaledButtonImage(kClose), ScaledButtonImage(kHelp));
}

// Reads the edit and not templateText, which keeps the incoming template until OK. The base
// location takes no part in the example.
void dlgNaming::UpdateExample() {
  SYSTEMTIME now;
  GetSystemTime(&now);
  const XString naming = GetWindowTextOf(GetDlgItem(IDC_NAMING_TEMPLATE));
  SetDlgItemTextW(hwnd, IDC_NAMING_EXAMPLE, NamingExampleText(naming, now).GetText());
}

// ---- Commands ----

void dlgNaming::OnCommand(int id, HWND, int code) {
  if (code != BN_CLICKED) return;  // the edits' notifications are no commands
  switch (id) {
    case IDC_NAMING_SET: {
      XString folder;
      if (BrowseForFolder(folder, L"Trevalo: Select Base Fixed Folder", hwnd))
        SetDlgItemTextW(hwnd, IDC_NAMING_BASE, folder.GetText());
      break;
    }
    case IDC_NAMING_SOURCE_DRIVE:
      SetDlgItemTextW(hwnd, IDC_NAMING_BASE, L"[origdrive]");
      break;
    case IDC_NAMING_ADD_TAG:
    case IDC_NAMING_ADD_PROPERTY:
    case IDC_NAMING_ACTIONS:
    case IDC_NAMING_EXAMPLES:
      RunInsertMenu(id);
      break;
  }
}

// One menu object serves all four buttons: it is emptied, filled with the pressed button's items
// and shown, and the chosen command id is then mapped back to an item.
void dlgNaming::RunInsertMenu(int buttonId) {
  int count = 0;
  const NamingInsertItem* items = NamingInsertItems(buttonId, count);
  insertMenu.Clear();
  if (!insertMenu.Load(IDM_NAMING_INSERT, ScaleForDpi(13), ScaleForDpi(13))) return;
  uint32_t ids[kMaxInsertItems] = {};  // the command id the menu gave each item
  // Keeps the index within ids; items past the 32nd are not offered.
  if (count > kMaxInsertItems) count = kMaxInsertItems;
  for (int i = 0; i < count; ++i) {
    MenuItemDesc item;
    item.text = items[i].caption;
    ids[i] = insertMenu.AddItem(item, IDM_NAMING_INSERT_PLACE, nullptr);
  }
  HMENU popup = GetSubMenu(insertMenu.menuHandle, 0);
  // AddItem is given the placeholder as its reference for each item, so it is deleted only after
  // the loop.
  DeleteMenu(popup, IDM_NAMING_INSERT_PLACE, MF_BYCOMMAND);
  const uint32_t chosen = TrackPopupMenuAtCursor(popup, hwnd);
  int index = -1;
  // A chosen id of 0 matches nothing, so index stays -1 and the naming is left alone.
  for (int i = 0; chosen != 0 && i < count; ++i)
    if (ids[i] == chosen) index = i;
  if (index < 0) return;
  HWND edit = GetDlgItem(IDC_NAMING_TEMPLATE);
  // An example replaces the whole naming; items of the other menus are inserted into it.
  if (buttonId == IDC_NAMING_EXAMPLES) {
    SetWindowTextW(edit, items[index].text);
  } else {
    DWORD start = 0, end = 0;
    SendMessageW(edit, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
    XString text = GetWindowTextOf(edit);
    // Only the start of the selection is passed on, so selected text is kept and not replaced.
    const int caret = InsertNamingItem(text, (int)start, items[index].text);
    SetWindowTextW(edit, text.GetText());
    SetFocus(edit);
    // SetWindowTextW moves the caret to the start of an edit, so it is put back behind the item,
    // ready for the next one.
    SendMessageW(edit, EM_SETSEL, (WPARAM)caret, (LPARAM)caret);
  }
  UpdateExample();
}

bool dlgNaming::ReadField(int id, XString& text) {
  text = GetWindowTextOf(GetDlgItem(id));
  // Exactly 9998 characters still pass.
  if (text.GetLength() > kNamingFieldMaxLength) {
    Refuse(kFieldTooLong, id);
    return false;
  }
  // In the base location the separator would move the split: the stored
  // template would name another folder than the one shown.
  if (id == IDC_NAMING_BASE && text.Find(L"{_._}") != 0) {
    Refuse(kSeparatorInField, id);
    return false;
  }
  return true;
}

void dlgNaming::Refuse(const wchar_t* message, int focusId) {
  MessageBoxW(hwnd, message, kCaption, MB_ICONINFORMATION);
  if (focusId != 0) SetFocus(GetDlgItem(focusId));
}

void dlgNaming::OnOk() {
  XString base, naming;
  // The || stops at the first refused field, so one message appears and the dialog stays open.
  if (!ReadField(IDC_NAMING_BASE, base) || !ReadField(IDC_NAMING_TEMPLATE, naming)) return;
  const XString joined = JoinNamingFields(base, naming);
  // The joined text is tested, so a dynamic item in the base location counts as well.
  if (!HasDynamicNamingItem(joined)) {
    Refuse(kNoDynamicItem, 0);
    return;
  }
  // Stored only after all checks have passed; on the other ways out templateText still holds the
  // incoming template.
  templateText = joined;
  EndDialog(1);
}

void dlgNaming::OnCancel() { EndDialog(0); }

void dlgNaming::OnClose() { EndDialog(0); }

// Polls the flag set by the close button and then ends with 0, as Cancel does.
void dlgNaming::OnTimer(UINT_PTR) {
  if (closeButton.closeRequested) EndDialog(0);
}

void dlgNaming::OnDestroy() { buttonGroup.DestroyAll(); }

// The button group and then the menu see a message first, and either can claim it through
// handledFlag. The code after them leaves the flag untouched.
LRESULT dlgNaming::OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                             uint32_t* handledFlag) {
  LRESULT result = buttonGroup.OnMessage(window, message, wParam, lParam, handledFlag);
  if (*handledFlag) return result;
  result = insertMenu.OnOwnerMessage(window, message, wParam, lParam, handledFlag);
  if (*handledFlag) return result;
  // OnCommand ignores EN_CHANGE, so this is what keeps the example in step with typing.
  if (message == WM_COMMAND && LOWORD(wParam) == IDC_NAMING_TEMPLATE &&
      HIWORD(wParam) == EN_CHANGE)
    UpdateExample();
  // Text on the white background of the read-only example, not the grey of
  // a static control; the brush itself comes from OnCtlColorStatic.
  if (message == WM_CTLCOLORSTATIC) SetBkColor((HDC)wParam, RGB(255, 255, 255));
  return 0;
}
