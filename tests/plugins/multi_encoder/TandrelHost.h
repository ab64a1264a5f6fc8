#pragma once
// Hosting the built multi-encoder plug-in as the options window does: the
// library bound from the encoder folder through its four exports, and a real
// host window for its page.
#include <windows.h>
#include <commctrl.h>

#include <string>

#include "PluginBindings.h"
#include "TestSupport.h"

namespace tandreltest {

inline void Pump(int rounds = 3) {
  for (int i = 0; i < rounds; ++i) {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
    Sleep(10);
  }
}

// A visible top-level window the page is placed in.
class HostWindow {
 public:
  HostWindow() {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = L"TrvTandrelHost";
    RegisterClassW(&wc);
    hwnd = CreateWindowExW(0, L"TrvTandrelHost", L"Multi-encoder host",
                           WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 720, 300, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
  }
  ~HostWindow() { DestroyWindow(hwnd); }
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;
  HWND hwnd = nullptr;
};

// bin\encoder\[Tandrel].dll bound with one instance.
class HostedTandrel {
 public:
  HostedTandrel() {
    INITCOMMONCONTROLSEX icc = {sizeof icc, 0xFF};
    InitCommonControlsEx(&icc);
    loaded = binding.Load((trvtest::BinDir() + L"encoder\\[Tandrel].dll").c_str());
    if (loaded) binding.instance = binding.ENC_Create(ZeroTraceCtx());
  }
  ~HostedTandrel() { binding.Release(); }

  HWND Show(const wchar_t* text, int x = 10, int y = 10) {
    page = binding.ENC_ShowConfigBit(binding.instance, host.hwnd, x, y, text);
    Pump();
    return page;
  }
  std::wstring Peek() { return Text(ENC_PEEK_SETTINGS); }
  std::wstring Take() { return Text(host.hwnd); }

  bool loaded = false;
  clTrEncoder binding;
  HostWindow host;
  HWND page = nullptr;

 private:
  std::wstring Text(HWND argument) {
    const wchar_t* t = binding.ENC_RemoveConfigBit(binding.instance, argument);
    return t ? t : L"(null)";
  }
};

}  // namespace tandreltest
