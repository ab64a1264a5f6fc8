// The plain progress window.
#include "ProgressDialog.h"

#include <commctrl.h>

#include <initializer_list>

#include "InstallerState.h"
#include "XString.h"

namespace {

const wchar_t kClass[] = L"BrenlowProgress";

void RegisterProgressClass() {
  static bool done = false;
  if (done) return;
  WNDCLASSW wc = {};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kClass;
  RegisterClassW(&wc);
  done = true;
}

}  // namespace

ProgressDialog::ProgressDialog(const wchar_t* heading) {
  if (gInstaller.silent) return;
  INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&icc);
  RegisterProgressClass();
  const int w = 420, h = 130;
  int x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
  window_ = CreateWindowExW(WS_EX_DLGMODALFRAME, kClass, gInstaller.caption.GetText(),
                            WS_POPUP | WS_CAPTION | WS_VISIBLE, x, y, w, h, nullptr, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
  if (!window_) return;
  HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  HWND title = CreateWindowExW(0, L"STATIC", heading, WS_CHILD | WS_VISIBLE, 16, 10, 380, 20,
                               window_, nullptr, nullptr, nullptr);
  action_ = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 16, 34, 380, 20, window_,
                            nullptr, nullptr, nullptr);
  bar_ = CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE, 16, 60, 380, 18, window_,
                         nullptr, nullptr, nullptr);
  for (HWND c : {title, action_}) SendMessageW(c, WM_SETFONT, WPARAM(font), FALSE);
  SendMessageW(bar_, PBM_SETRANGE32, 0, 100);
  UpdateWindow(window_);
}

ProgressDialog::~ProgressDialog() {
  if (window_) DestroyWindow(window_);
}

void ProgressDialog::Refresh() {
  if (!window_) return;
  XMutexLock lock(ProgressLock());
  if (!gInstaller.progressChanged) return;
  gInstaller.progressChanged = 0;
  if (gInstaller.currentAction != gInstaller.shownAction) {
    gInstaller.shownAction = gInstaller.currentAction;
    SetWindowTextW(action_, gInstaller.shownAction.GetText());
  }
  int total = gInstaller.progressTotal;
  SendMessageW(bar_, PBM_SETPOS, total ? gInstaller.progressCurrent * 100 / total : 0, 0);
}

void RunWithProgress(WorkerRoutine routine, const wchar_t* heading) {
  gInstaller.shownAction = L"";
  ProgressDialog dialog(heading);
  WorkerThread worker;
  worker.Start(routine, dialog.Window(), 60000);
  if (!worker.thread) return;
  while (!worker.HasEnded()) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    dialog.Refresh();
    MsgWaitForMultipleObjects(1, &worker.thread, FALSE, 250, QS_ALLINPUT);
  }
}
