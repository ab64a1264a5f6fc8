#include "OverwriteWindow.h"

#include "CodecDiscovery.h"
#include "DriveDate.h"
#include "Icons.h"
#include "Paths.h"
#include "RowChecksMenu.h"
#include "ShellOpen.h"
#include "ShellIcons.h"
#include "overwrite_res.h"

static const RowChecksMenuIds kMenuIds = {IDM_OW_CHECKALL, IDM_OW_UNCHECKALL,
                                          IDM_OW_UNIQUENAMES, IDI_OW_CHECKALL,
                                          IDI_OW_UNCHECKALL};

namespace {

// Where the extension of the path's file name begins (1-based, the dot), 0
// when the file name has none: a dot in a folder name starts no extension.
int ExtensionDot(const XString& path) {
  const int dot = path.ReverseFindChar(L'.');
  const int slash = path.ReverseFindChar(L'\\');
  return dot == 0 || dot < slash ? 0 : dot;
}

// The image of a row: the encoder's icon when the file has the encoder's
// output extension, else the shell's icon for the extension; each extension
// is looked up once per filling (`seen` keeps the images found).
int RowImage(const OverwriteItem& entry, const XString& extension, XStringList& seen) {
  const int64_t known = seen.IndexOf(extension.GetText(), true);
  if (known >= 0) return (int)(int64_t)seen.GetAt(known)->itemData;
  int image;
  if (extension.CompareNoCase(entry.outputExtension.GetText()) == 0)
    image = IconIndexForEncoder(extension.GetText(),
                                EncoderDllPath(entry.encoderName.GetText()).GetText());
  else
    image = GetShellIconIndex(extension.GetText(), 0);
  seen.Add(extension.GetText(), (uint64_t)(int64_t)image);
  return image;
}

}  // namespace

int frmOverwrite::_lstView::GetItemHeight() { return ScaleForDpi(18); }

// A click's menu opens at the click, a keyboard request's at the selected row.
void frmOverwrite::_lstView::OnContextMenu(int x, int y, HWND) {
  if (form) form->ShowContextMenu(ContextMenuPoint(x, y));
}

frmOverwrite::frmOverwrite(OverwriteItemList& list) : items(&list) {
  _lstView.form = this;
  // Renaming edits the one column in place, in the wrapper's own editor.
  _lstView.editMode = 1;
}

INT_PTR frmOverwrite::ShowModal(HWND owner) {
  return ShowDialog(IDD_OVERWRITE, owner, true) == 1 ? 1 : 0;
}

frmOverwrite::~frmOverwrite() {
  contextMenu.Clear();
  backgroundBrush.Release();
}

void frmOverwrite::OnClose() { EndDialog(0); }
void frmOverwrite::OnCancel() { EndDialog(0); }

void frmOverwrite::OnInit() {
  backgroundBrush.Create(RGB(255, 255, 255), nullptr);
  HWND list = GetDlgItem(IDC_OW_LIST);
  _lstView.Attach(list);
  SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0x4024, 0x4024);
  HIMAGELIST system = GetSystemSmallImageList();
  if (system) SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, (LPARAM)system);
  // Last: the styles and image lists above make the list measure its rows
  // again by itself.
  AskListRowHeight(list);
  handled = 1;
}

void frmOverwrite::OnEraseBackground(HDC dc) {
  RECT r;
  GetClientRect(hwnd, &r);
  FillRect(dc, &r, backgroundBrush.brush);
}

LRESULT frmOverwrite::OnCtlColorStatic() { return (LRESULT)backgroundBrush.brush; }
LRESULT frmOverwrite::OnCtlColorDialog() { return (LRESULT)backgroundBrush.brush; }

void frmOverwrite::OnMouseWheel(int, int, int delta, int) {
  // A started step of 120 counts as a whole one.
  int steps = delta > 0 ? (delta + 119) / 120 : (-delta + 119) / 120;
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
  FillRows();
  handled = 0;
}

void frmOverwrite::FillRows() {
  ListViewBulkUpdate quiet(_lstView);
  _lstView.DeleteAllItems();
  if (_lstView.columns.GetCount() == 0) {
    RECT desktop;
    GetClientRect(GetDesktopWindow(), &desktop);
    _lstView.InsertColumn(L"Destination File", desktop.right - desktop.left, LVCFMT_LEFT);
  }
  XStringList seenExtensions;
  for (int64_t i = 0; i < items->GetCount(); ++i) {
    OverwriteItem* entry = items->GetAt(i);
    XString extension;
    GetExtension(entry->existing, extension);
    XString shown = WithoutExtension(entry->existing);
    LVITEMW row = {};
    row.mask = LVIF_TEXT | LVIF_IMAGE;
    row.iItem = (int)i;
    row.pszText = const_cast<wchar_t*>(shown.GetText());
    row.iImage = RowImage(*entry, extension, seenExtensions);
    const int at = (int)SendMessageW(List(), LVM_INSERTITEMW, 0, (LPARAM)&row);
    _lstView.SetItemChecked(at, true);
  }
}

void frmOverwrite::OnSize(int width, int height, uint32_t) {
  if (!hwnd) return;
  SendMessageW(hwnd, WM_SETREDRAW, FALSE, 0);
  auto dx = [this](int n) { return DialogUnitsToPixelsX(n, hwnd); };
  auto dy = [this](int n) { return DialogUnitsToPixelsY(n, hwnd); };
  HWND hint = GetDlgItem(IDC_OW_HINT);
  ShowWindow(hint, width >= 620 ? SW_SHOWNA : SW_HIDE);
  const UINT keepSize = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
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
  RedrawWindow(hwnd, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN |
                                           RDW_UPDATENOW);
}

LRESULT frmOverwrite::OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                uint32_t* handledFlag) {
  // The list's notifications (renaming, check marks, the context-menu
  // request), then the measuring and painting of the menu's items.
  LRESULT result = _lstView.OnOwnerMessage(window, message, wParam, lParam, handledFlag);
  if (*handledFlag) return result;
  result = contextMenu.OnOwnerMessage(window, message, wParam, lParam, handledFlag);
  if (*handledFlag) return result;
  if (message != WM_COMMAND || HIWORD(wParam) != 0) return 0;
  int id = LOWORD(wParam);
  if (id == IDC_OW_NOTOALL) {
    SetAllChecks(false);
    // Let the user see the check marks go.
    UpdateWindow(List());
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

void frmOverwrite::OnOk() {
  ApplyRows();
  EndDialog(1);
}

void frmOverwrite::ApplyRows() {
  // A name still being typed counts, as when the editor loses the focus to
  // the button.
  _lstView.EndEdit();
  const int rows = _lstView.GetItemCount();
  for (int i = 0; i < rows && i < items->GetCount(); ++i) {
    OverwriteItem* entry = items->GetAt(i);
    // "." for a file name without an extension; cleaning the name drops it.
    XString extension;
    GetExtension(entry->existing, extension);
    entry->newName = _lstView.GetItemText(i, 0);
    entry->newName += extension;
    entry->skip = _lstView.IsItemChecked(i) ? 0 : 1;
  }
}

void frmOverwrite::SetAllChecks(bool on) {
  ListViewBulkUpdate quiet(_lstView);
  const int rows = _lstView.GetItemCount();
  for (int i = 0; i < rows; ++i) _lstView.SetItemChecked(i, on);
}

void frmOverwrite::AppendToAllRows(const XString& suffix) {
  ListViewBulkUpdate quiet(_lstView);
  const int rows = _lstView.GetItemCount();
  for (int i = 0; i < rows; ++i) {
    XString text = _lstView.GetItemText(i, 0);
    text += suffix;
    _lstView.SetItemText(text.GetText(), i, 0);
  }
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
  return dot ? path.Left(dot - 1) : path;
}

void frmOverwrite::RunMenuCommand(int command) {
  if (command == IDM_OW_CHECKALL || command == IDM_OW_UNCHECKALL) {
    SetAllChecks(command == IDM_OW_CHECKALL);
    return;
  }
  if (command != IDM_OW_UNIQUENAMES) return;
  SYSTEMTIME now;
  GetLocalTime(&now);
  AppendToAllRows(UniqueSuffix(now));
}

void frmOverwrite::BuildContextMenu() { BuildRowChecksMenu(contextMenu, kMenuIds); }

void frmOverwrite::ShowContextMenu(POINT at) {
  const uint32_t chosen = ShowRowChecksMenu(contextMenu, kMenuIds, hwnd, at);
  if (chosen) RunMenuCommand((int)chosen);
}

INT_PTR OverwriteWindowAsker::Ask(OverwriteItemList& items) {
  frmOverwrite window(items);
  return window.ShowModal(owner_);
}
