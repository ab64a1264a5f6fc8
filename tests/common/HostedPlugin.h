#pragma once
// Hosting an encoder plug-in as the options window does: the library bound
// through its four exports with one instance, and a real host window for its
// page.
#include <windows.h>
#include <commctrl.h>

#include <string>

#include "MessagePump.h"
#include "PluginBindings.h"

namespace trvtest {

// A visible top-level window the pages are placed in.
class PluginHostWindow {
 public:
  PluginHostWindow() {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = L"TrvPluginHost";
    RegisterClassW(&wc);
    hwnd = CreateWindowExW(0, L"TrvPluginHost", L"Plug-in host", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                           40, 40, 720, 300, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  }
  ~PluginHostWindow() { DestroyWindow(hwnd); }
  PluginHostWindow(const PluginHostWindow&) = delete;
  PluginHostWindow& operator=(const PluginHostWindow&) = delete;
  HWND hwnd = nullptr;
};

// One bound plug-in library with its instance, shown in a host window on
// demand.
class HostedPlugin {
 public:
  explicit HostedPlugin(const std::wstring& dllPath) {
    INITCOMMONCONTROLSEX icc = {sizeof icc, 0xFF};
    InitCommonControlsEx(&icc);
    loaded = binding.Load(dllPath.c_str());
    if (loaded) binding.instance = binding.ENC_Create(ZeroTraceCtx());
  }
  ~HostedPlugin() { binding.Release(); }
  HostedPlugin(const HostedPlugin&) = delete;
  HostedPlugin& operator=(const HostedPlugin&) = delete;

  HWND Show(const wchar_t* text, int x = 10, int y = 10) {
    page = binding.ENC_ShowConfigBit(binding.instance, host.hwnd, x, y, text);
    PumpRounds(3);
    return page;
  }
  std::wstring Peek() { return Text(ENC_PEEK_SETTINGS); }
  std::wstring Take() { return Text(host.hwnd); }

  bool loaded = false;
  clTrEncoder binding;
  PluginHostWindow host;
  HWND page = nullptr;

 private:
  std::wstring Text(HWND argument) {
    const wchar_t* t = binding.ENC_RemoveConfigBit(binding.instance, argument);
    return t ? t : L"(null)";
  }
};

}  // namespace trvtest
