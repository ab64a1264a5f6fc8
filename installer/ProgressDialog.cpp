// The waiting window.
#include "ProgressDialog.h"

#include "InstallerState.h"

namespace {

// Shows a small captioned window, centred on the screen, with one line of text while other work
// goes on. Show registers the window class on first use, then creates the window and its text; the
// destructor removes both. The class has no procedure of its own, so the window reacts with
// nothing beyond the Windows defaults.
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

bool ProgressDialog::Show(const wchar_t* heading) {
  // A second call keeps the window and its first heading.
  if (window_) return true;
  if (Installer().silent) return false;
  RegisterProgressClass();
  const int w = 420, h = 100;
  // On a 1920 x 1080 screen this gives 750 and 490.
  int x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
  window_ = CreateWindowExW(WS_EX_DLGMODALFRAME, kClass, Installer().caption.GetText(),
                            WS_POPUP | WS_CAPTION | WS_VISIBLE, x, y, w, h, nullptr, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
  if (!window_) return false;
  HWND title = CreateWindowExW(0, L"STATIC", heading, WS_CHILD | WS_VISIBLE, 16, 20, 380, 20,
                               window_, nullptr, nullptr, nullptr);
  SendMessageW(title, WM_SETFONT, WPARAM(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  UpdateWindow(window_);
  return true;
}

ProgressDialog::~ProgressDialog() {
  if (window_) DestroyWindow(window_);
}
