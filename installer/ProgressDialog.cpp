// The plain progress window.
#include "ProgressDialog.h"

#include <commctrl.h>

#include <initializer_list>

#include "InstallerMessages.h"
#include "InstallerState.h"
#include "XString.h"

namespace {

const wchar_t kClass[] = L"BrenlowProgress";

// Cancel asks first; Yes makes the worker stop before its next script line.
LRESULT CALLBACK ProgressProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && LOWORD(wParam) == kProgressCancelId &&
      HIWORD(wParam) == BN_CLICKED) {
    if (!gInstaller.abortRequested &&
        InstallerMessage(window, L"Cancel Install?", MB_YESNO | MB_ICONQUESTION) == IDYES)
      gInstaller.abortRequested = 1;
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void RegisterProgressClass() {
  static bool done = false;
  if (done) return;
  WNDCLASSW wc = {};
  wc.lpfnWndProc = ProgressProcedure;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kClass;
  RegisterClassW(&wc);
  done = true;
}

}  // namespace

ProgressDialog::ProgressDialog(const wchar_t* heading, bool cancellable) {
  if (gInstaller.silent) return;
  INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&icc);
  RegisterProgressClass();
  const int w = 420, h = cancellable ? 165 : 130;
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
  if (cancellable) {
    HWND cancel = CreateWindowExW(0, L"BUTTON", L"Cancel", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON,
                                  (w - 90) / 2, 92, 90, 24, window_,
                                  reinterpret_cast<HMENU>(INT_PTR(kProgressCancelId)), nullptr,
                                  nullptr);
    SendMessageW(cancel, WM_SETFONT, WPARAM(font), FALSE);
  }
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

void RunWithProgress(WorkerRoutine routine, const wchar_t* heading, bool cancellable) {
  gInstaller.shownAction = L"";
  ProgressDialog dialog(heading, cancellable);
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
