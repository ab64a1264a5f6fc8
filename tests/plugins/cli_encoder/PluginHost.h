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

#include "Clicks.h"
#include "HostedPlugin.h"
#include "TestSupport.h"
#include "WindowText.h"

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

using HostWindow = trvtest::PluginHostWindow;

// The folder's plug-in bound with one instance.
class HostedEncoder : public trvtest::HostedPlugin {
 public:
  explicit HostedEncoder(const EncoderFolder& folder) : HostedPlugin(folder.DllPath()) {}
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

using trvtest::WindowText;

// A button of the page by its caption.
inline HWND ButtonNamed(HWND page, const std::wstring& caption) {
  for (HWND b : Children(page, L"Button"))
    if (WindowText(b) == caption) return b;
  return nullptr;
}

// The user's actions, as the controls report them to the page.
using trvtest::Click;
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
