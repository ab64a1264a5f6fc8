/*
 * Shows a modal dialog over a borrowed list of jobs and writes the user's choices back into that
 * list. The constructor blocks until the dialog ends, so a caller reads the outcome as soon as the
 * object exists. While it runs, OnInit prepares the list control, OnShow fills it with one row per
 * item, and OnOk copies names and check marks back before closing. Cancelling leaves the items as
 * they were. Row number and item index are the same throughout, and that is the only link between
 * the two.
 */
#include "OverwriteWindow.h"

#include "CodecDiscovery.h"
#include "DriveDate.h"
#include "Icons.h"
#include "Paths.h"
#include "ShellOpen.h"
#include "ShellIcons.h"
#include "overwrite_res.h"

namespace {

// Row texts are read back up to this many characters.
constexpr int kRowTextLimit = 999;

// The terminator is set before and after the message: the first gives an empty text when nothing
// is written, the second ends a text that fills the buffer. Longer texts come back cut to
// kRowTextLimit characters.
XString RowText(HWND list, int row) {
  wchar_t buffer[kRowTextLimit + 1];
  buffer[0] = 0;
  LVITEMW item = {};
  item.iSubItem = 0;
  item.pszText = buffer;
  item.cchTextMax = kRowTextLimit + 1;
  SendMessageW(list, LVM_GETITEMTEXTW, (WPARAM)row, (LPARAM)&item);
  buffer[kRowTextLimit] = 0;
  return XString(buffer);
}

// The cast only satisfies the structure's type. The list view copies the text and does not write
// to it, so the string may go once the message returns.
void SetRowText(HWND list, int row, const XString& text) {
  LVITEMW item = {};
  item.iSubItem = 0;
  item.pszText = const_cast<wchar_t*>(text.GetText());
  SendMessageW(list, LVM_SETITEMTEXTW, (WPARAM)row, (LPARAM)&item);
}

// Where the extension of the path's file name begins (1-based, the dot), 0
// when the file name has none: a dot in a folder name starts no extension.
int ExtensionDot(const XString& path) {
  // In "C:\a.b\track" the last dot is at 5 and the last backslash at 7, so the dot belongs to the
  // folder and the result is 0. In "C:\a\b.wav" they are at 7 and 5, so the result is 7.
  const int dot = path.ReverseFindChar(L'.');
  const int slash = path.ReverseFindChar(L'\\');
  return dot == 0 || dot < slash ? 0 : dot;
}

}  // namespace

int frmOverwrite::RowList::GetItemHeight() { return ScaleForDpi(18); }

LRESULT frmOverwrite::RowList::OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                         uint32_t* handledFlag) {
  if (message == WM_KEYDOWN && wParam == VK_F2) {
    // Starting from -1 includes row 0 in the search. Without a focused row the first selected one
    // is edited, and without either F2 does nothing but still counts as handled.
    int focused = (int)SendMessageW(window, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_FOCUSED);
    if (focused < 0) focused = (int)SendMessageW(window, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED);
    if (focused >= 0) SendMessageW(window, LVM_EDITLABELW, (WPARAM)focused, 0);
    *handledFlag = 1;
    return 0;
  }
  // form is null until the window's constructor sets it, so a request before that is left
  // unhandled.
  if (message == WM_CONTEXTMENU && form) {
    form->ShowContextMenu();
    *handledFlag = 1;
    return 0;
  }
  return 0;
}

frmOverwrite::frmOverwrite(OverwriteItemList& list, HWND owner) : items(&list) {
  // This must come before ShowDialog, which returns only after the dialog has ended: the list
  // needs the pointer while it runs.
  _lstView.form = this;
  INT_PTR r = ShowDialog(IDD_OVERWRITE, owner, true);
  // Any return value other than 1 counts as cancelled, so the caller sees just 1 or 0.
  result = r == 1 ? 1 : 0;
}

frmOverwrite::~frmOverwrite() {
  contextMenu.Clear();
  _lstView.Detach();
  backgroundBrush.Release();
}

void frmOverwrite::OnClose() { EndDialog(0); }
void frmOverwrite::OnCancel() { EndDialog(0); }

void frmOverwrite::OnInit() {
  backgroundBrush.Create(RGB(255, 255, 255), nullptr);
  HWND list = GetDlgItem(IDC_OW_LIST);
  _lstView.Attach(list);
  // Passing the same value as mask and as style switches these bits on and leaves the other
  // extended styles alone.
  SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0x4024, 0x4024);
  HIMAGELIST system = GetSystemSmallImageList();
  // The image indexes that OnShow gives the rows refer to this list. Without it the rows appear
  // without icons.
  if (system) SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, (LPARAM)system);
  handled = 1;
}

void frmOverwrite::OnEraseBackground(HDC dc) {
  RECT r;
  GetClientRect(hwnd, &r);
  FillRect(dc, &r, backgroundBrush.brush);
}

// The system does not delete a brush returned here, so backgroundBrush keeps it and must hold it
// for as long as the dialog paints.
LRESULT frmOverwrite::OnCtlColorStatic() { return (LRESULT)backgroundBrush.brush; }
LRESULT frmOverwrite::OnCtlColorDialog() { return (LRESULT)backgroundBrush.brush; }

void frmOverwrite::OnMouseWheel(int, int, int delta, int) {
  // A started step of 120 counts as a whole one.
  int steps = delta > 0 ? (delta + 119) / 120 : (-delta + 119) / 120;
  // The list scrolls down for positive values, hence the reversed sign. A delta of 120 gives -16
  // pixels, -240 gives 32, and a small 30 still gives -16.
  int dy = 16 * steps * (delta > 0 ? -1 : 1);
  if (delta != 0) SendMessageW(List(), LVM_SCROLL, 0, (LPARAM)dy);
}

void frmOverwrite::OnShow(uint32_t status) {
  // Only the window's own showing fills the list: the owner being restored
  // shows it again, and the user's renames and check marks must stay.
  if (status != 0) return;
  RECT client;
  GetClientRect(hwnd, &client);
  OnSize(client.right, client.bottom, 0);

  HWND list = List();
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
  // Deleting column 0 moves the next one into its place, so the loop runs until the message fails
  // because no column is left.
  while (SendMessageW(list, LVM_DELETECOLUMN, 0, 0)) {
  }
  RECT desktop;
  GetClientRect(GetDesktopWindow(), &desktop);
  LVCOLUMNW column = {};
  column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
  column.fmt = LVCFMT_LEFT;
  // The single column is as wide as the primary screen, which leaves long paths room whatever the
  // window's size.
  column.cx = desktop.right - desktop.left;
  column.pszText = const_cast<wchar_t*>(L"Destination File");
  SendMessageW(list, LVM_INSERTCOLUMNW, 0, (LPARAM)&column);

  // Icons are looked up once per extension.
  XStringList seenExtensions;
  for (int64_t i = 0; i < items->GetCount(); ++i) {
    OverwriteItem* entry = items->GetAt(i);
    XString extension, shown;
    GetExtension(entry->existing, extension);
    shown = WithoutExtension(entry->existing);
    // The cache is keyed by the extension alone, so the first item with an extension settles the
    // icon of the later ones.
    int64_t seen = seenExtensions.IndexOf(extension.GetText(), true);
    int image = -1;
    if (seen >= 0) {
      image = (int)(int64_t)seenExtensions.GetAt(seen)->itemData;
    } else {
      // A file of the encoder's own output type gets the encoder's icon; with any other extension
      // the shell's icon is used.
      if (extension.CompareNoCase(entry->outputExtension.GetText()) == 0)
        image = IconIndexForEncoder(extension.GetText(),
                                    EncoderDllPath(entry->encoderName.GetText()).GetText());
      else
        image = GetShellIconIndex(extension.GetText(), 0);
      // The index travels as a signed value widened to 64 bits, so -1 comes back as -1 from the
      // lookup above.
      seenExtensions.Add(extension.GetText(), (uint64_t)(int64_t)image);
    }
    LVITEMW row = {};
    row.mask = LVIF_TEXT | LVIF_IMAGE;
    row.iItem = (int)i;
    row.pszText = const_cast<wchar_t*>(shown.GetText());
    row.iImage = image;
    int at = (int)SendMessageW(list, LVM_INSERTITEMW, 0, (LPARAM)&row);
    // The mark is set after the insertion because a list view with check boxes ignores a check
    // state passed with the new item. Rows start checked, so overwriting is the default.
    ListView_SetCheckState(list, at, TRUE);
  }
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
  handled = 0;
}

void frmOverwrite::OnSize(int width, int height, uint32_t) {
  if (!hwnd) return;
  SendMessageW(hwnd, WM_SETREDRAW, FALSE, 0);
  // Margins are given in dialog units and converted for this window, so the layout follows its
  // font. The 620 below is in plain pixels.
  auto dx = [this](int n) { return DialogUnitsToPixelsX(n, hwnd); };
  auto dy = [this](int n) { return DialogUnitsToPixelsY(n, hwnd); };
  HWND hint = GetDlgItem(IDC_OW_HINT);
  // The hint shares the bottom strip with the buttons, so a narrow window hides it to leave them
  // room.
  ShowWindow(hint, width >= 620 ? SW_SHOWNA : SW_HIDE);
  const UINT keepSize = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
  // The list keeps its top left corner and takes the new size. The controls below keep their size
  // and are placed from the right and bottom edges, the buttons 55 units apart.
  SetWindowPos(List(), nullptr, 0, 0, width - dx(14), height - dy(44),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(hint, nullptr, dx(7), height - dy(16), 0, 0, keepSize);
  SetWindowPos(GetDlgItem(IDC_OW_OVERWRITE), nullptr, width - dx(57), height - dy(19), 0, 0,
               keepSize);
  SetWindowPos(GetDlgItem(IDC_OW_NOTOALL), nullptr, width - dx(112), height - dy(19), 0, 0,
               keepSize);
  SetWindowPos(GetDlgItem(IDC_OW_CANCEL), nullptr, width - dx(167), height - dy(19), 0, 0,
               keepSize);
  SendMessageW(hwnd, WM_SETREDRAW, TRUE, 0);
  // Turning redrawing back on paints nothing by itself, so the window and its children are
  // invalidated and painted here.
  RedrawWindow(hwnd, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN |
                                           RDW_UPDATENOW);
}

LRESULT frmOverwrite::OnNotify(NMHDR* header) {
  // Renaming keeps what the user typed; an edit given up keeps the old text.
  if (header && header->hwndFrom == List() && header->code == LVN_ENDLABELEDITW) {
    NMLVDISPINFOW* info = reinterpret_cast<NMLVDISPINFOW*>(header);
    return info->item.pszText ? TRUE : FALSE;
  }
  // FALSE lets the edit begin; TRUE would refuse it.
  if (header && header->hwndFrom == List() && header->code == LVN_BEGINLABELEDITW) return FALSE;
  handled = 0;
  return 0;
}

// The menu sees each message first, and one it handles goes no further. Of the rest, just commands
// with a zero high word are looked at, which covers button clicks and menu choices.
LRESULT frmOverwrite::OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                uint32_t* handledFlag) {
  // Measuring and painting of the context menu's owner-drawn items.
  LRESULT result = contextMenu.OnOwnerMessage(window, message, wParam, lParam, handledFlag);
  if (*handledFlag) return result;
  if (message != WM_COMMAND || HIWORD(wParam) != 0) return 0;
  int id = LOWORD(wParam);
  if (id == IDC_OW_NOTOALL) {
    SetAllChecks(false);
    // Let the user see the check marks go.
    UpdateWindow(List());
    // No message is handled during the sleep, so the repaint has to be forced before it.
    Sleep(500);
    OnOk();
    *handledFlag = 1;
    return 0;
  }
  if (id == IDM_OW_CHECKALL || id == IDM_OW_UNCHECKALL || id == IDM_OW_UNIQUENAMES) {
    RunMenuCommand(id);
    *handledFlag = 1;
  }
  return 0;
}

// The rows are read first, while the list still exists.
void frmOverwrite::OnOk() {
  ApplyRows();
  EndDialog(1);
}

void frmOverwrite::ApplyRows() {
  HWND list = List();
  int rows = (int)SendMessageW(list, LVM_GETITEMCOUNT, 0, 0);
  // Row i is written to item i, so the list must not be sorted or lose rows while the dialog is
  // open. The double bound keeps the walk inside both lists.
  for (int i = 0; i < rows && i < items->GetCount(); ++i) {
    OverwriteItem* entry = items->GetAt(i);
    // "." for a file name without an extension; cleaning the name drops it.
    XString extension;
    GetExtension(entry->existing, extension);
    // The name is rebuilt for skipped and unedited rows too. With "C:\out\a.mp3" the row shows
    // "C:\out\a"; edited to "C:\out\b", it gives "C:\out\b.mp3".
    entry->newName = RowText(list, i);
    entry->newName += extension;
    entry->skip = ListView_GetCheckState(list, i) ? 0 : 1;
  }
}

void frmOverwrite::SetAllChecks(bool on) {
  HWND list = List();
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  int rows = (int)SendMessageW(list, LVM_GETITEMCOUNT, 0, 0);
  for (int i = 0; i < rows; ++i) ListView_SetCheckState(list, i, on ? TRUE : FALSE);
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
}

XString frmOverwrite::UniqueSuffix(const SYSTEMTIME& localTime) {
  XString suffix(L" - ");
  suffix += FormatShortDate(localTime);
  suffix += L" ";
  suffix += FormatTime24(localTime);
  return suffix;
}

XString frmOverwrite::WithoutExtension(const XString& path) {
  const int dot = ExtensionDot(path);
  // The dot's position counts from 1, so one less keeps what stands before it and drops the dot as
  // well.
  return dot ? path.Left(dot - 1) : path;
}

void frmOverwrite::RunMenuCommand(int command) {
  HWND list = List();
  if (command == IDM_OW_CHECKALL || command == IDM_OW_UNCHECKALL) {
    SetAllChecks(command == IDM_OW_CHECKALL);
    return;
  }
  if (command != IDM_OW_UNIQUENAMES) return;
  SYSTEMTIME now;
  GetLocalTime(&now);
  // The time is taken once, so all rows get the same suffix even if the minute changes meanwhile.
  // It ends up before the extension, which ApplyRows adds later.
  XString suffix = UniqueSuffix(now);
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  int rows = (int)SendMessageW(list, LVM_GETITEMCOUNT, 0, 0);
  for (int i = 0; i < rows; ++i) {
    XString text = RowText(list, i);
    text += suffix;
    SetRowText(list, i, text);
  }
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
}

void frmOverwrite::BuildContextMenu() {
  contextMenu.Clear();
  contextMenu.menuHandle = CreatePopupMenu();
  contextMenu.ownsMenu = 1;
  contextMenu.iconWidth = contextMenu.iconHeight = ScaleForDpi(16);
  if (!contextMenu.menuHandle) return;
  const int size = contextMenu.iconWidth;
  struct Entry {
    uint32_t id;
    const wchar_t* text;
    int icon;  // 0: none
  };
  // Each item is added at the top, so the list runs from the bottom up.
  const Entry entries[] = {
      {IDM_OW_UNIQUENAMES, L"Give All Unique Filenames (Append Time & Date)", 0},
      {IDM_OW_UNCHECKALL, L"Uncheck All", IDI_OW_UNCHECKALL},
      {IDM_OW_CHECKALL, L"Check All", IDI_OW_CHECKALL},
  };
  for (const Entry& e : entries) {
    MenuItemDesc desc;
    desc.text = e.text;
    desc.commandId = e.id;
    // The icon is loaded without sharing, so this code owns it and has to destroy it.
    HICON icon = e.icon ? (HICON)LoadImageW(Module(), MAKEINTRESOURCEW(e.icon), IMAGE_ICON, size,
                                            size, 0)
                        : nullptr;
    contextMenu.AddItem(desc, 0, icon);
    // The item's look keeps its own copy.
    if (icon) DestroyIcon(icon);
  }
  MenuItemDesc separator;
  separator.separator = 1;
  // The separator is placed by the id of the unique-names item, so that item must already be in
  // the menu.
  contextMenu.InsertItem(0, IDM_OW_UNIQUENAMES, separator);
}

// The items are owner-drawn through OnMessage, so contextMenu must stay filled while the menu is
// open and is cleared only afterwards. A result of 0 means nothing was chosen.
void frmOverwrite::ShowContextMenu() {
  BuildContextMenu();
  const uint32_t chosen =
      contextMenu.menuHandle ? TrackPopupMenuAtCursor(contextMenu.menuHandle, hwnd) : 0;
  if (chosen) RunMenuCommand((int)chosen);
  contextMenu.Clear();
}
