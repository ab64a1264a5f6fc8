#include "ErrorsInfoWindow.h"

#include "ConversionWindow.h"
#include "Finishing.h"
#include "OptionString.h"
#include "Paths.h"
#include "Process.h"
#include "TempFile.h"
#include "XFile.h"
#include "errors_info_res.h"

bool ProgramStarter::Start(const wchar_t* commandLine) {
  return RunCommandLine(commandLine, NORMAL_PRIORITY_CLASS);
}

// ---- The window ----

namespace {

// The modeless window lives inside the conversion window's modal loop, which
// gives only its own dialog the dialog keys. A message filter of the thread
// passes this window's messages to its own dialog handling, so Esc, Enter
// and Tab work in it too.
HHOOK gKeysHook = nullptr;
HWND gKeysWindow = nullptr;
bool gInKeysHook = false;

LRESULT CALLBACK DialogKeysHook(int code, WPARAM wParam, LPARAM lParam) {
  MSG* m = reinterpret_cast<MSG*>(lParam);
  // Only the dialog loop's own filtering: a menu's loop gives its keys to
  // the menu. The inner dialog handling calls the filter again: that call
  // passes.
  if (code == MSGF_DIALOGBOX && !gInKeysHook && m && gKeysWindow && IsWindow(gKeysWindow) &&
      IsWindowVisible(gKeysWindow) && (m->hwnd == gKeysWindow || IsChild(gKeysWindow, m->hwnd))) {
    gInKeysHook = true;
    const BOOL taken = IsDialogMessageW(gKeysWindow, m);
    gInKeysHook = false;
    if (taken) return 1;
  }
  return CallNextHookEx(gKeysHook, code, wParam, lParam);
}

void TakeDialogKeys(HWND window) {
  gKeysWindow = window;
  if (!gKeysHook)
    gKeysHook = SetWindowsHookExW(WH_MSGFILTER, DialogKeysHook, nullptr, GetCurrentThreadId());
}

void ReleaseDialogKeys(HWND window) {
  if (!gKeysHook || !window || gKeysWindow != window) return;
  UnhookWindowsHookEx(gKeysHook);
  gKeysHook = nullptr;
  gKeysWindow = nullptr;
}

}  // namespace

frmErrorsInfo::frmErrorsInfo() {
  tabs.window = this;
  tree.window = this;
}

frmErrorsInfo::~frmErrorsInfo() {
  balloon.Remove();
  for (int64_t i = 0; i < controlTips.GetCount(); ++i) controlTips.GetAt(i)->Remove();
  controlTips.Clear();
  ReleaseDialogKeys(hwnd);
  Destroy();
  treeMenu.Clear();
  if (images) ImageList_Destroy(images);
  background.Release();
}

INT_PTR frmErrorsInfo::Show(ConversionResultList* errors, ConversionResultList* information,
                            bool reconvert, HWND owner, bool modal) {
  errorList = errors;
  informationList = information;
  allowReconvert = reconvert ? 1 : 0;
  ReleaseDialogKeys(hwnd);
  Destroy();
  modal_ = modal;
  INT_PTR result = ShowDialog(IDD_ERRORSINFO, owner, modal);
  // A modeless window is made hidden; showing it fills it.
  if (!modal && result == 1 && hwnd) {
    TakeDialogKeys(hwnd);
    ShowWindow(hwnd, SW_SHOW);
  }
  return result;
}

void frmErrorsInfo::OnClose() { Close(0); }
void frmErrorsInfo::OnCancel() { Close(0); }
void frmErrorsInfo::OnOk() { Close(1); }

// EndDialog only hides a modeless dialog: that one is destroyed instead, so
// that no hidden window stays behind holding the lists.
void frmErrorsInfo::Close(INT_PTR result) {
  if (modal_) {
    EndDialog(result);
    return;
  }
  ReleaseDialogKeys(hwnd);
  Destroy();
}

void frmErrorsInfo::OnInit() {
  background.Release();
  background.Create(RGB(255, 255, 255), nullptr);
  hasErrors = errorList && errorList->GetCount() > 0 ? 1 : 0;
  hasInformation = informationList && informationList->GetCount() > 0 ? 1 : 0;
  hasBoth = hasErrors && hasInformation ? 1 : 0;
  handled = 1;
}

XString frmErrorsInfo::TitleText() const {
  XString title = GetProductTitle();
  title += L": Conversion ";
  if (hasErrors) {
    title += L"Errors";
    if (hasInformation) title += L" & Information";
  } else {
    title += L"Information";
  }
  return title;
}

void frmErrorsInfo::OnShow(uint32_t status) {
  handled = 0;
  // The owner being restored shows the window again: it keeps its tab and tree.
  if (status != 0) return;
  SetWindowTextW(hwnd, TitleText().GetText());

  if (images) ImageList_Destroy(images);
  const int size = ScaleForDpi(16);
  images = ImageList_Create(size, size, ILC_MASK | ILC_COLOR24, 3, 16);
  const int iconIds[3] = {IDI_EI_ERROR, IDI_EI_INFO, IDI_EI_LINE};
  for (int id : iconIds) {
    HICON icon = (HICON)LoadImageW(Module(), MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, 0);
    ImageList_AddIcon(images, icon);
    if (icon) DestroyIcon(icon);
  }

  AttachTreeAndTabs();
  if (hasErrors) tabs.AddPage(L"Errors", 0);
  if (hasInformation) tabs.AddPage(L"Information", 1);
  ShowWindow(tabs.tab, hasBoth ? SW_SHOWNA : SW_HIDE);

  HWND reconvert = GetDlgItem(IDC_EI_RECONVERT);
  // Tips of an earlier showing belong to controls that are gone.
  for (int64_t i = 0; i < controlTips.GetCount(); ++i) controlTips.GetAt(i)->Remove();
  controlTips.Clear();
  if (allowReconvert && errorList && errorList->GetCount() > 0) {
    XToolTip* tip = controlTips.AddNew();
    ToolTipRequest request = {};
    request.target = reconvert;
    request.text =
        L"File(s) with Errors are re-added to Halberon\rfor re-converting (perhaps with changed "
        L"settings).";
    tip->ShowStandard(request);
    ShowWindow(reconvert, SW_SHOWNA);
  } else {
    ShowWindow(reconvert, SW_HIDE);
  }

  RECT client;
  GetClientRect(hwnd, &client);
  OnSize(client.right, client.bottom, 0);
  FillTree(0);
}

// The wrappers take the dialog's controls; the tabs start over, since an
// earlier showing's tabs (and the wrapper's entries for them) are stale.
void frmErrorsInfo::AttachTreeAndTabs() {
  tree.Attach(GetDlgItem(IDC_EI_TREE), this);
  SendMessageW(tree.tree, TVM_SETIMAGELIST, TVSIL_NORMAL, (LPARAM)images);
  tabs.Attach(GetDlgItem(IDC_EI_TABS), this);
  SendMessageW(tabs.tab, TCM_DELETEALLITEMS, 0, 0);
  tabs.pageValues.Free();
  tabs.pageWindows.Free();
  SendMessageW(tabs.tab, TCM_SETIMAGELIST, 0, (LPARAM)images);
  // The tree lies on the tab control's display area: above it, so that the
  // tab control never paints over it.
  SetWindowPos(tree.tree, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void frmErrorsInfo::OnSize(int w, int h, uint32_t) {
  if (!hwnd) return;
  SendMessageW(hwnd, WM_SETREDRAW, FALSE, 0);
  // Sizes in dialog units of the client area, as the dialog maps them.
  RECT units = {0, 0, 4, 8};
  MapDialogRect(hwnd, &units);
  const int bx = units.right > 0 ? units.right : 1, by = units.bottom > 0 ? units.bottom : 1;
  auto px = [bx](int n) { return MulDiv(n, bx, 4); };
  auto py = [by](int n) { return MulDiv(n, by, 8); };
  const int cw = w - px(14), ch = h - py(30);
  if (hasBoth) {
    SetWindowPos(tabs.tab, nullptr, px(7), py(7), cw, ch, SWP_NOZORDER | SWP_NOACTIVATE);
    tabs.PlacePage(tree.tree);
  } else {
    SetWindowPos(tree.tree, nullptr, px(7), py(7), cw, ch, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  const UINT keep = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
  SetWindowPos(GetDlgItem(IDC_EI_COPY), nullptr, px(7), h - py(19), 0, 0, keep);
  SetWindowPos(GetDlgItem(IDC_EI_RECONVERT), nullptr, px(100), h - py(19), 0, 0, keep);
  SetWindowPos(GetDlgItem(IDC_EI_OK), nullptr, w / 2 - px(25), h - py(19), 0, 0, keep);
  SendMessageW(hwnd, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(hwnd, nullptr, TRUE);
  RedrawWindow(hwnd, nullptr, nullptr, RDW_ALLCHILDREN | RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
  UpdateWindow(hwnd);
}

void frmErrorsInfo::CopyToClipboard() {
  POINT cursor;
  GetCursorPos(&cursor);
  XString text = BuildClipboardText();
  CopyTextToClipboard(false, text.GetText(), (size_t)text.size * sizeof(wchar_t));
  const int size = ScaleForDpi(16);
  HICON icon = (HICON)LoadImageW(Module(), MAKEINTRESOURCEW(IDI_EI_INFO), IMAGE_ICON, size, size, 0);
  ToolTipRequest request = {};
  request.fixedX = cursor.x;
  request.fixedY = cursor.y - 10;
  request.text = L"Details Copied to Clipboard";
  request.displayTime = 3000;
  request.icon = icon;
  balloon.ShowStandard(request);
  if (icon) DestroyIcon(icon);
}

void frmErrorsInfo::ReconvertFailed() {
  XString listPath;
  {
    XTempFile reserved;
    reserved.Create("TrS", nullptr);
    listPath = reserved.path;
    // The name is kept; the file is made again below.
    reserved.ownsFile = 0;
  }
  bool written = !listPath.IsEmpty();
  if (written) {
    XFile file;
    file.name = listPath;
    file.Open(GENERIC_WRITE, CREATE_ALWAYS, true, true);
    written = file.IsOpen();
    for (int64_t i = 0; written && errorList && i < errorList->GetCount(); ++i)
      written = file.WriteWideLine(errorList->GetAt(i)->sourcePath.GetText());
    file.Close();
  }
  if (written) {
    XString program;
    GetProgramFolder(program);
    program += L"Halberon.exe";
    AddQuotes(program);
    XString command = program;
    command += L" -list_to_conv=\"";
    command += listPath;
    command += L"\"";
    ProgramStarter systemStarter;
    ProgramStarter* use = starter ? starter : &systemStarter;
    written = use->Start(command.GetText());
  }
  if (!written && !listPath.IsEmpty()) DeleteFileRetry(listPath);
  OnOk();
}

void frmErrorsInfo::OnCommand(int id, HWND, int code) {
  if (code != BN_CLICKED) return;
  if (id == IDC_EI_COPY) CopyToClipboard();
  if (id == IDC_EI_RECONVERT) ReconvertFailed();
  // The tree menu's commands, also when they come as commands.
  if (id == IDM_EI_EXPANDALL) ExpandAll(true);
  if (id == IDM_EI_COLLAPSEALL) ExpandAll(false);
}

void frmErrorsInfo::OnEraseBackground(HDC dc) {
  RECT r;
  GetClientRect(hwnd, &r);
  FillRect(dc, &r, background.brush);
}

LRESULT frmErrorsInfo::OnCtlColorStatic() { return (LRESULT)background.brush; }
LRESULT frmErrorsInfo::OnCtlColorDialog() { return (LRESULT)background.brush; }

bool frmErrorsInfo::HitSizeGrip(int x, int y) {
  if (IsZoomed(hwnd)) return false;
  RECT r;
  GetClientRect(hwnd, &r);
  return x >= r.right - 16 && y >= r.bottom - 16;
}

void frmErrorsInfo::OnMouseDown(int x, int y, UINT message, uint32_t) {
  if (message != WM_LBUTTONDOWN || !HitSizeGrip(x, y)) {
    handled = 0;
    return;
  }
  GetCursorPos(&dragOrigin);
  dragging = 1;
  SetCapture(hwnd);
}

void frmErrorsInfo::OnMouseMove(int x, int y, uint32_t) {
  if (dragging) {
    POINT now;
    GetCursorPos(&now);
    RECT r;
    GetWindowRect(hwnd, &r);
    SetWindowPos(hwnd, nullptr, 0, 0, r.right - r.left + now.x - dragOrigin.x,
                 r.bottom - r.top + now.y - dragOrigin.y, SWP_NOMOVE | SWP_NOZORDER);
    dragOrigin = now;
  }
  gripCursor = HitSizeGrip(x, y) ? 1 : 0;
  if (gripCursor) SetCursor(LoadCursorW(nullptr, IDC_SIZENWSE));
}

// The sizing cursor over the grip is this window's answer to WM_SETCURSOR,
// never the dialog class's cursor, which every other dialog of the program
// shares.
LRESULT frmErrorsInfo::OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                 uint32_t* handledFlag) {
  // The tab control's and the tree's notifications and requests, then the
  // measuring and painting of the tree menu's owner-drawn items.
  LRESULT result = tabs.OnOwnerMessage(window, message, wParam, lParam, handledFlag);
  if (*handledFlag) return result;
  result = tree.OnOwnerMessage(window, message, wParam, lParam, handledFlag);
  if (*handledFlag) return result;
  result = treeMenu.OnOwnerMessage(window, message, wParam, lParam, handledFlag);
  if (*handledFlag) return result;
  if (message != WM_SETCURSOR || (HWND)wParam != window || LOWORD(lParam) != HTCLIENT) return 0;
  POINT p;
  GetCursorPos(&p);
  ScreenToClient(window, &p);
  const bool grip = dragging || HitSizeGrip(p.x, p.y);
  HCURSOR cursor = grip ? LoadCursorW(nullptr, IDC_SIZENWSE)
                        : (HCURSOR)GetClassLongPtrW(window, GCLP_HCURSOR);
  if (!cursor) cursor = LoadCursorW(nullptr, IDC_ARROW);
  SetCursor(cursor);
  *handledFlag = 1;
  return TRUE;
}

void frmErrorsInfo::OnMouseUp(int, int, UINT message, uint32_t) {
  if (message == WM_LBUTTONUP && dragging) {
    ReleaseCapture();
    dragging = 0;
  }
}

void frmErrorsInfo::OnMouseWheel(int, int, int delta, int) {
  if (delta == 0) return;
  int steps = delta > 0 ? (delta + 119) / 120 : (-delta + 119) / 120;
  short notch = delta > 0 ? 120 : -120;
  for (int i = 0; i < steps; ++i)
    SendMessageW(tree.tree, WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)notch), 0);
}
