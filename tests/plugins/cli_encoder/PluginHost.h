#pragma once
// Hosting the command-line encoder plug-in as the options window does: a
// program folder with encoder\<name>.dll (a copy of the built plug-in) beside
// encoder\<name>\encoder.txt, the library bound through the four exports, and
// a real host window for its page.
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PluginBindings.h"
#include "TestSupport.h"

namespace hosttest {

// "[codec]", extension and program, then the form lines, CR LF each.
inline std::string Description(const std::vector<std::string>& formLines) {
  std::string text = "[codec]\r\n.mp4\r\nffmpeg.exe\r\n";
  for (const std::string& line : formLines) text += line + "\r\n";
  return text;
}

// A program folder holding one encoder; the folder goes with the object.
class EncoderFolder {
 public:
  EncoderFolder(const std::wstring& name, const std::string& description)
      : dir_(L"cliplug"), name_(name) {
    CreateDirectoryW((dir_ / L"encoder").c_str(), nullptr);
    CreateDirectoryW((dir_ / (L"encoder\\" + name)).c_str(), nullptr);
    CopyFileW((trvtest::BinDir() + L"Cordanne.dll").c_str(), DllPath().c_str(), FALSE);
    trvtest::WriteBytes(dir_ / (L"encoder\\" + name + L"\\encoder.txt"), description);
  }
  std::wstring DllPath() const { return dir_ / (L"encoder\\" + name_ + L".dll"); }
  std::wstring Folder(const std::wstring& sub) const { return dir_ / (L"encoder\\" + name_ + L"\\" + sub); }
  const std::wstring& ProgramFolder() const { return dir_.Path(); }

 private:
  trvtest::ScratchDir dir_;
  std::wstring name_;
};

// A visible top-level window the pages are placed in.
class HostWindow {
 public:
  HostWindow() {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = L"TrvPluginHost";
    RegisterClassW(&wc);
    hwnd = CreateWindowExW(0, L"TrvPluginHost", L"Plug-in host", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                           40, 40, 640, 260, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  }
  ~HostWindow() { DestroyWindow(hwnd); }
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;
  HWND hwnd = nullptr;
};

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

// One bound plug-in with its instance, shown in a host window on demand.
class HostedEncoder {
 public:
  explicit HostedEncoder(const EncoderFolder& folder) {
    INITCOMMONCONTROLSEX icc = {sizeof icc, 0xFF};
    InitCommonControlsEx(&icc);
    loaded = binding.Load(folder.DllPath().c_str());
    if (loaded) binding.instance = binding.ENC_Create(ZeroTraceCtx());
  }
  ~HostedEncoder() { binding.Release(); }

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

// The page's child windows of one class, in creation order.
inline std::vector<HWND> Children(HWND page, const wchar_t* className) {
  std::vector<HWND> found;
  for (HWND c = GetWindow(page, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    wchar_t name[64] = {};
    GetClassNameW(c, name, 64);
    if (_wcsicmp(name, className) == 0) found.push_back(c);
  }
  return found;
}

inline std::wstring TextOf(HWND w) {
  wchar_t buf[512] = {};
  GetWindowTextW(w, buf, 512);
  return buf;
}

// A button of the page by its caption.
inline HWND ButtonNamed(HWND page, const std::wstring& caption) {
  for (HWND b : Children(page, L"Button"))
    if (TextOf(b) == caption) return b;
  return nullptr;
}

// The user's actions, as the controls report them to the page.
inline void Click(HWND button) { SendMessageW(button, BM_CLICK, 0, 0); }
inline void ChooseItem(HWND combo, int index) {
  SendMessageW(combo, CB_SETCURSEL, index, 0);
  SendMessageW(GetParent(combo), WM_COMMAND,
               MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELCHANGE), (LPARAM)combo);
}
inline void MoveSlider(HWND bar, int position) {
  SendMessageW(bar, TBM_SETPOS, TRUE, position);
  SendMessageW(GetParent(bar), WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, position), (LPARAM)bar);
}
inline bool IsChecked(HWND button) { return SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED; }
inline int Selected(HWND combo) { return (int)SendMessageW(combo, CB_GETCURSEL, 0, 0); }
inline int Position(HWND bar) { return (int)SendMessageW(bar, TBM_GETPOS, 0, 0); }

}  // namespace hosttest
