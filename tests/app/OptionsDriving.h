#pragma once
// Driving the options window of a running Halberon.exe from the test, by the
// messages its controls send: the window is found by its encoder list, the
// encoder's page by its track bar.
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "WindowText.h"

namespace optionstest {

constexpr int kEncoderList = 1001;
constexpr int kListRename = 1002;
constexpr int kOutputList = 1006;

struct FindState {
  DWORD process;
  HWND found;
};

inline BOOL CALLBACK FindOptionsProc(HWND w, LPARAM p) {
  FindState* s = reinterpret_cast<FindState*>(p);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  if (pid == s->process && IsWindowVisible(w) && GetDlgItem(w, kEncoderList)) {
    s->found = w;
    return FALSE;
  }
  return TRUE;
}

// The options window of the process, or null after the time-out.
inline HWND WaitForOptionsWindow(DWORD process, DWORD timeoutMs = 60000) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < timeoutMs; Sleep(100)) {
    FindState s = {process, nullptr};
    EnumWindows(FindOptionsProc, (LPARAM)&s);
    if (s.found) {
      Sleep(300);  // the page and the lists are filled in the same message
      return s.found;
    }
  }
  return nullptr;
}

using trvtest::WindowText;

inline std::wstring ComboItem(HWND combo, int i) {
  const LRESULT n = SendMessageW(combo, CB_GETLBTEXTLEN, i, 0);
  if (n < 0) return std::wstring();
  std::wstring s((size_t)n + 1, L'\0');
  SendMessageW(combo, CB_GETLBTEXT, i, (LPARAM)&s[0]);
  s.resize((size_t)n);
  return s;
}

inline int ComboIndexOf(HWND combo, const std::wstring& text) {
  const int n = (int)SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (int i = 0; i < n; ++i)
    if (ComboItem(combo, i) == text) return i;
  return -1;
}

// A pick in one of the window's own lists, with the notification the list sends.
inline void Pick(HWND window, int id, int index) {
  HWND combo = GetDlgItem(window, id);
  SendMessageW(combo, CB_SETCURSEL, index, 0);
  SendMessageW(window, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), (LPARAM)combo);
}

// The plug-in's settings page: the dialog child of the window.
inline HWND Page(HWND window) {
  for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    wchar_t name[32] = {};
    GetClassNameW(c, name, 32);
    if (wcscmp(name, L"#32770") == 0) return c;
  }
  return nullptr;
}

inline std::vector<HWND> PageChildren(HWND page, const wchar_t* className) {
  std::vector<HWND> found;
  for (HWND c = page ? GetWindow(page, GW_CHILD) : nullptr; c; c = GetWindow(c, GW_HWNDNEXT)) {
    wchar_t name[64] = {};
    GetClassNameW(c, name, 64);
    if (_wcsicmp(name, className) == 0) found.push_back(c);
  }
  return found;
}

// A cell of a list view that another process owns: the item and its text
// buffer are placed in that process, where the list reads and fills them.
inline std::wstring RemoteListCell(HWND list, int row, int column) {
  DWORD pid = 0;
  GetWindowThreadProcessId(list, &pid);
  HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
  if (!process) return std::wstring();
  constexpr size_t kChars = 2048;
  std::vector<wchar_t> text(kChars, 0);
  const size_t bytes = sizeof(LVITEMW) + kChars * sizeof(wchar_t);
  char* remote = (char*)VirtualAllocEx(process, nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (remote) {
    LVITEMW item = {};
    item.iSubItem = column;
    item.pszText = (wchar_t*)(remote + sizeof item);
    item.cchTextMax = (int)kChars;
    if (WriteProcessMemory(process, remote, &item, sizeof item, nullptr) &&
        WriteProcessMemory(process, remote + sizeof item, text.data(), kChars * sizeof(wchar_t), nullptr)) {
      SendMessageW(list, LVM_GETITEMTEXTW, row, (LPARAM)remote);
      ReadProcessMemory(process, remote + sizeof item, text.data(), (kChars - 1) * sizeof(wchar_t), nullptr);
    }
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  }
  CloseHandle(process);
  text.back() = 0;
  return text.data();
}

inline int Position(HWND bar) { return (int)SendMessageW(bar, TBM_GETPOS, 0, 0); }

inline void MoveSlider(HWND bar, int position) {
  SendMessageW(bar, TBM_SETPOS, TRUE, position);
  SendMessageW(GetParent(bar), WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, position), (LPARAM)bar);
}

}  // namespace optionstest
