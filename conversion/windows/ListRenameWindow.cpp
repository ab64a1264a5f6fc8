#include "ListRenameWindow.h"

#include "CodecDiscovery.h"
#include "DriveDate.h"
#include "EncoderExtension.h"
#include "Examine.h"
#include "Formatting.h"
#include "Icons.h"
#include "Naming.h"
#include "OutputNameBuilder.h"
#include "Paths.h"
#include "RowChecksMenu.h"
#include "ShellIcons.h"
#include "ShellOpen.h"
#include "SpecialFolders.h"
#include "list_rename_res.h"

static const RowChecksMenuIds kMenuIds = {IDM_LR_CHECKALL, IDM_LR_UNCHECKALL,
                                          IDM_LR_UNIQUENAMES, IDI_LR_CHECKALL,
                                          IDI_LR_UNCHECKALL};

namespace {

constexpr UINT_PTR kFillTimer = 1;
constexpr UINT kFillTimerMs = 250;
// Longest row text read back.
constexpr int kRowTextLimit = 999;

// Keeps a tick from running inside another one (a tick that pumps).
bool fillTickBusy = false;

void SetCellImage(HWND list, int row, int column, int image) {
  LVITEMW item = {};
  item.mask = LVIF_IMAGE;
  item.iItem = row;
  item.iSubItem = column;
  item.iImage = image;
  SendMessageW(list, LVM_SETITEMW, 0, (LPARAM)&item);
}

// "X:\" at the start of a text, or empty.
XString DriveRoot(const XString& text) {
  if (text.GetLength() < 3) return XString();
  const wchar_t letter = text.GetAt(1), colon = text.GetAt(2), slash = text.GetAt(3);
  const bool isLetter = (letter >= L'A' && letter <= L'Z') || (letter >= L'a' && letter <= L'z');
  if (!isLetter || colon != L':' || slash != L'\\') return XString();
  return text.Left(3);
}

// How a typed Destination File text names its place. A drive root or a
// share (after the display names are turned back into folders) names it on
// its own; any other text without a root or a drive goes into the row's
// output folder; one that leans on the current drive or its current folder
// ("\x", "X:x") would put the output wherever the program happens to run,
// and is refused.
enum class TypedPlace { kFullPath, kInRowFolder, kRefused };

TypedPlace PlaceOfTyped(const XString& text) {
  const XString path = DisplayToPath(text.GetText());
  if (!DriveRoot(path).IsEmpty()) return TypedPlace::kFullPath;
  const wchar_t first = path.GetAt(1);
  if (first == L'\\' && path.GetAt(2) == L'\\') return TypedPlace::kFullPath;
  if (first == L'\\' || first == L'/' || path.GetAt(2) == L':') return TypedPlace::kRefused;
  return TypedPlace::kInRowFolder;
}

XString SourceWithoutExtension(const XString& path) {
  XString extension;
  GetExtension(path, extension);
  if (extension == L".") return path;
  return path.Left(path.GetLength() - extension.GetLength());
}

// The Source Size column: a source that was not there when it was examined
// says so rather than showing an empty file.
XString SourceSizeText(const SourceFileRecord& record) {
  if (record.fileSize == 0 && !PathExists(record.path)) return XString(L"File Not Found");
  return FormatByteSize((int64_t)record.fileSize, 1);
}

}  // namespace

int frmListNRename::_lstView::GetItemHeight() { return ScaleForDpi(18); }

void frmListNRename::_lstView::OnCheckChanged(int, bool) {
  if (form) form->UpdateSummary();
}

// A click's menu opens at the click, a keyboard request's at the selected row.
void frmListNRename::_lstView::OnContextMenu(int x, int y, HWND) {
  if (form) form->ShowContextMenu(ContextMenuPoint(x, y));
}

bool frmListNRename::_lstView::CanEditByKey() { return form && !form->ignoreFlag; }

frmListNRename::frmListNRename(XKeyedList<SourceFileRecord>& list, const ListRenameValues& given)
    : sources(&list), values(given), nameServices(given.extraNamingTags, given.codecEntry) {
  outputExtension = EncoderOutputExtension(values.encoderName.GetText());
  _lstView.form = this;
  // Renaming edits the first column in the wrapper's own editor, whose text
  // has no length limit.
  _lstView.editMode = 1;
}

INT_PTR frmListNRename::ShowModal(HWND owner) {
  return ShowDialog(IDD_LISTRENAME, owner, true) == 1 ? 1 : 0;
}

frmListNRename::~frmListNRename() {
  prescan.Stop();
  contextMenu.Clear();
  backgroundBrush.Release();
}

void frmListNRename::OnClose() { EndDialog(0); }
void frmListNRename::OnCancel() { EndDialog(0); }

void frmListNRename::OnInit() {
  backgroundBrush.Create(RGB(255, 255, 255), nullptr);
  SetDlgItemTextW(hwnd, IDC_LR_SUMMARY, L"Indexing Files...");
  HWND list = GetDlgItem(IDC_LR_LIST);
  _lstView.Attach(list);
  SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0x4026, 0x4026);
  HIMAGELIST system = GetSystemSmallImageList();
  if (system) SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, (LPARAM)system);
  if (outputExtension.CompareNoCase(kIgnoreExtension) == 0) {
    ignoreFlag = 1;
    SetWindowLongW(list, GWL_STYLE, GetWindowLongW(list, GWL_STYLE) & ~LVS_EDITLABELS);
  }
  AskListRowHeight(list);
  handled = 1;
}

void frmListNRename::OnEraseBackground(HDC dc) {
  RECT r;
  GetClientRect(hwnd, &r);
  FillRect(dc, &r, backgroundBrush.brush);
}

LRESULT frmListNRename::OnCtlColorStatic() { return (LRESULT)backgroundBrush.brush; }
LRESULT frmListNRename::OnCtlColorDialog() { return (LRESULT)backgroundBrush.brush; }

void frmListNRename::OnMouseWheel(int, int, int delta, int) {
  if (delta == 0) return;
  // A started notch of 120 counts as a whole one.
  const int steps = delta > 0 ? (delta - 1) / 120 + 1 : (-delta - 1) / 120 + 1;
  SendMessageW(List(), LVM_SCROLL, 0, (LPARAM)(16 * steps * (delta > 0 ? -1 : 1)));
}

void frmListNRename::OnShow(uint32_t status) {
  // Only the window's own showing fills the list: the owner being restored
  // shows it again, and the user's renames and check marks must stay.
  if (status != 0 || prescan.thread) return;
  ShowWindow(hwnd, SW_MAXIMIZE);
  RECT client;
  GetClientRect(hwnd, &client);
  OnSize(client.right, client.bottom, 0);
  prescanRequest.list = sources;
  prescanRequest.wantsMediaInfo = TemplateUsesTags(values.namingTemplate);
  FillRows();
  UpdateSummary();
  prescan.Start(ProbeFilesThread, &prescanRequest, 20000);
  if (prescan.thread) SetThreadPriority(prescan.thread, THREAD_PRIORITY_LOWEST);
  SetTimer(kFillTimerMs, kFillTimer);
  handled = 0;
}

void frmListNRename::ColumnWidths(int clientWidth, int widths[4]) {
  int half = (clientWidth - 260) / 2;
  if (half < 200) half = 200;
  widths[0] = half * 100 / 80;
  widths[1] = 2 * half - widths[0];
  widths[2] = 120;
  widths[3] = 120;
}

void frmListNRename::FillRows() {
  ListViewBulkUpdate quiet(_lstView);
  _lstView.DeleteAllItems();
  if (_lstView.columns.GetCount() == 0) {
    RECT client;
    GetClientRect(List(), &client);
    int widths[4];
    ColumnWidths(client.right - client.left, widths);
    _lstView.InsertColumn(L"Destination File", widths[0], LVCFMT_LEFT);
    _lstView.InsertColumn(L"Source File", widths[1], LVCFMT_LEFT);
    _lstView.InsertColumn(L"Source Type", widths[2], LVCFMT_LEFT);
    _lstView.InsertColumn(L"Source Size", widths[3], LVCFMT_RIGHT);
  }
  const int encoderImage = IconIndexForEncoder(
      outputExtension.GetText(), EncoderDllPath(values.encoderName.GetText()).GetText());
  FileIconCache icons;
  freeSpaceText = L"";
  for (int64_t i = 0; i < sources->GetCount(); ++i) {
    SourceFileRecord* record = sources->GetAt(i);
    XString destination =
        record->destination.IsEmpty() ? ComputeDestination(*record) : record->destination;
    LVITEMW row = {};
    row.mask = LVIF_TEXT | LVIF_IMAGE;
    row.iItem = (int)i;
    row.pszText = const_cast<wchar_t*>(destination.GetText());
    row.iImage = encoderImage;
    const int at = (int)SendMessageW(List(), LVM_INSERTITEMW, 0, (LPARAM)&row);
    XString source = PathToDisplay(SourceWithoutExtension(record->path).GetText(), true);
    _lstView.SetItemText(source.GetText(), at, 1);
    SetCellImage(List(), at, 1, IconIndexForFile(icons, record->path.GetText()));
    _lstView.SetItemChecked(at, record->skip == 0);
    if (i != 0) continue;
    const XString root = DriveRoot(destination);
    bool failed = true;
    const uint64_t free = root.IsEmpty() ? 0 : GetFreeDiskSpace(root.GetText(), &failed);
    if (failed) continue;
    freeSpaceText = L"\t\tFree Space: ";
    freeSpaceText += FormatByteSize((int64_t)free, 0);
    freeSpaceText += L" on ";
    freeSpaceText += PathToDisplay(root.GetText(), true);
  }
}

XString frmListNRename::ComputeDestination(SourceFileRecord& record) {
  // The record's own destination would be taken as the output as it is.
  XString kept = record.destination;
  record.destination = L"";
  XString shown;
  if (values.namingTemplate.IsEmpty() || !prescanRequest.wantsMediaInfo || ReadScanLevel(record) == 2) {
    const XString path = BuildOutputFileName(record, values.outputFolder, values.namingTemplate,
                                             outputExtension, &nameServices);
    shown = PathToDisplay(path.GetText(), true);
  }
  if (ignoreFlag || outputExtension.CompareNoCase(kIgnoreExtension) == 0) {
    shown = L"< ";
    shown += values.encoderName;
    shown += L" >";
  } else {
    XString bare;
    shown = RemoveExtension(shown, bare);
  }
  record.destination = kept;
  return shown;
}

XString frmListNRename::SummaryText(int checkedRows, const XString& encoderName,
                                    const XString& freeSpace) {
  XString text(L"Converting ");
  text += XString::FromInt(checkedRows);
  text += checkedRows == 1 ? L" File" : L" Files";
  text += L" to ";
  text += encoderName;
  text += freeSpace;
  return text;
}

void frmListNRename::UpdateSummary() {
  int checked = 0;
  const int rows = _lstView.GetItemCount();
  for (int i = 0; i < rows; ++i)
    if (_lstView.IsItemChecked(i)) ++checked;
  SetDlgItemTextW(hwnd, IDC_LR_SUMMARY,
                  SummaryText(checked, values.encoderName, freeSpaceText).GetText());
}

void frmListNRename::OnTimer(UINT_PTR id) {
  if (id != kFillTimer || fillTickBusy) return;
  fillTickBusy = true;
  FillExaminedRows();
  fillTickBusy = false;
}

void frmListNRename::FillExaminedRows() {
  const int rows = _lstView.GetItemCount();
  bool frozen = false;
  while (nextRow < rows && nextRow < sources->GetCount()) {
    SourceFileRecord* record = sources->GetAt(nextRow);
    const int32_t level = ReadScanLevel(*record);
    if (level == 0 || (level == 1 && prescanRequest.wantsMediaInfo)) break;
    if (!frozen) {
      SendMessageW(List(), WM_SETREDRAW, FALSE, 0);
      frozen = true;
    }
    _lstView.SetItemText(GetFileTypeName(record->path.GetText()).GetText(), nextRow, 2);
    _lstView.SetItemText(SourceSizeText(*record).GetText(), nextRow, 3);
    if (level == 2 && _lstView.GetItemText(nextRow, 0).IsEmpty())
      _lstView.SetItemText(ComputeDestination(*record).GetText(), nextRow, 0);
    ++nextRow;
    if (nextRow == rows) UpdateSummary();
  }
  if (frozen) {
    SendMessageW(List(), WM_SETREDRAW, TRUE, 0);
    InvalidateRect(List(), nullptr, TRUE);
  }
}

void frmListNRename::OnSize(int width, int height, uint32_t) {
  if (!hwnd || !List()) return;
  SendMessageW(hwnd, WM_SETREDRAW, FALSE, 0);
  auto dx = [this](int n) { return DialogUnitsToPixelsX(n, hwnd); };
  auto dy = [this](int n) { return DialogUnitsToPixelsY(n, hwnd); };
  HWND hint = GetDlgItem(IDC_LR_HINT);
  ShowWindow(hint, !ignoreFlag && width >= 600 ? SW_SHOWNA : SW_HIDE);
  const UINT keepSize = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
  const UINT keepPlace = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
  SetWindowPos(List(), nullptr, 0, 0, width - dx(14), height - dy(44), keepPlace);
  SetWindowPos(GetDlgItem(IDC_LR_SUMMARY), nullptr, 0, 0, width - dx(14), dy(8), keepPlace);
  SetWindowPos(hint, nullptr, dx(7), height - dy(18), 0, 0, keepSize);
  SetWindowPos(GetDlgItem(IDC_LR_OK), nullptr, width / 2 - dx(54), height - dy(19), 0, 0,
               keepSize);
  SetWindowPos(GetDlgItem(IDC_LR_CANCEL), nullptr, width / 2 + dx(6), height - dy(19), 0, 0,
               keepSize);
  SendMessageW(hwnd, WM_SETREDRAW, TRUE, 0);
  RedrawWindow(hwnd, nullptr, nullptr,
               RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

LRESULT frmListNRename::OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                  uint32_t* handledFlag) {
  // The list's notifications (renaming, check marks, the context-menu
  // request), then the measuring and painting of the menu's items.
  LRESULT r = _lstView.OnOwnerMessage(window, message, wParam, lParam, handledFlag);
  if (*handledFlag) return r;
  r = contextMenu.OnOwnerMessage(window, message, wParam, lParam, handledFlag);
  if (*handledFlag) return r;
  if (message != WM_COMMAND || HIWORD(wParam) != 0) return 0;
  const int id = LOWORD(wParam);
  if (id == IDM_LR_CHECKALL || id == IDM_LR_UNCHECKALL || id == IDM_LR_UNIQUENAMES) {
    RunMenuCommand(id);
    *handledFlag = 1;
  }
  return 0;
}

void frmListNRename::OnOk() {
  if (ApplyChanges()) EndDialog(1);
}

bool frmListNRename::ResolveTypedDestination(const XString& text, const XString& computed,
                                             XString& destination) {
  const TypedPlace place = PlaceOfTyped(text);
  if (place == TypedPlace::kFullPath) {
    destination = text;
    return true;
  }
  XString message;
  const int slash = computed.ReverseFindChar(L'\\');
  if (place == TypedPlace::kInRowFolder && slash) {
    // A bare name keeps the folder the row's own name would have gone to.
    destination = computed.Left(slash);
    destination += text;
    return true;
  }
  if (place == TypedPlace::kRefused)
    message.Format(L"The destination \"%s\" is not a full path.\r\n\r\nType the whole path "
                   L"with its drive (such as C:\\Videos\\Name), or a name without a drive, "
                   L"which goes into the row's output folder.",
                   text.GetText());
  else
    message.Format(L"The destination \"%s\" names no folder, and the output folder of its row "
                   L"is not known until the file has been examined.\r\n\r\nType the whole "
                   L"path with its drive, or wait until the row shows its name.",
                   text.GetText());
  MessageBoxW(hwnd, message.GetText(), L"Trevalo Halberon", MB_OK | MB_ICONEXCLAMATION);
  return false;
}

bool frmListNRename::ApplyChanges() {
  // A name still being typed counts, as when the editor loses the focus to
  // the button.
  _lstView.EndEdit();
  const int rows = _lstView.GetItemCount();
  // Every row is resolved before any record is written: a refused name
  // leaves the records as they were and the window open.
  XStringList chosen;
  for (int i = 0; i < rows && i < sources->GetCount(); ++i) {
    SourceFileRecord* record = sources->GetAt(i);
    const XString computed = ComputeDestination(*record);
    XString text = _lstView.GetItemText(i, 0);
    if (text.GetLength() > kRowTextLimit) text = text.Left(kRowTextLimit);
    XString destination = record->destination;
    if (text == computed.GetText()) {
      // Back to the name the run would give it: a rename can be taken back.
      destination = L"";
    } else if (!text.IsEmpty()) {
      if (!ResolveTypedDestination(text, computed, destination)) {
        _lstView.SelectItem(i, true);
        SendMessageW(List(), LVM_ENSUREVISIBLE, i, FALSE);
        return false;
      }
      if (destination == computed.GetText()) destination = L"";
    }
    chosen.Add(destination);
  }
  for (int64_t i = 0; i < chosen.GetCount(); ++i) {
    SourceFileRecord* record = sources->GetAt(i);
    record->destination = *chosen.GetAt(i);
    record->skip = _lstView.IsItemChecked((int)i) ? 0 : 1;
  }
  return true;
}

void frmListNRename::SetAllChecks(bool on) {
  {
    ListViewBulkUpdate quiet(_lstView);
    const int rows = _lstView.GetItemCount();
    for (int i = 0; i < rows; ++i) _lstView.SetItemChecked(i, on);
  }
  UpdateSummary();
}

void frmListNRename::AppendToNamedRows(const XString& suffix) {
  ListViewBulkUpdate quiet(_lstView);
  const int rows = _lstView.GetItemCount();
  for (int i = 0; i < rows; ++i) {
    XString text = _lstView.GetItemText(i, 0);
    // A row still waiting for its name would be given the bare suffix,
    // which OK would store as an output in the current folder.
    if (text.IsEmpty()) continue;
    text += suffix;
    _lstView.SetItemText(text.GetText(), i, 0);
  }
}

XString frmListNRename::UniqueSuffix(const SYSTEMTIME& localTime) {
  XString suffix(L" - ");
  suffix += FormatShortDate(localTime);
  suffix += L" ";
  suffix += FormatTime24(localTime);
  return suffix;
}

void frmListNRename::RunMenuCommand(int command) {
  // A name being typed (Enter moves the editor on to the next row) is
  // taken first, or closing the editor later would put it back over what
  // the command wrote.
  _lstView.EndEdit();
  if (command == IDM_LR_CHECKALL || command == IDM_LR_UNCHECKALL) {
    SetAllChecks(command == IDM_LR_CHECKALL);
    return;
  }
  if (command != IDM_LR_UNIQUENAMES) return;
  SYSTEMTIME now;
  GetLocalTime(&now);
  AppendToNamedRows(UniqueSuffix(now));
}

void frmListNRename::BuildContextMenu() { BuildRowChecksMenu(contextMenu, kMenuIds); }

void frmListNRename::ShowContextMenu(POINT at) {
  const uint32_t chosen = ShowRowChecksMenu(contextMenu, kMenuIds, hwnd, at);
  if (chosen) RunMenuCommand((int)chosen);
}
