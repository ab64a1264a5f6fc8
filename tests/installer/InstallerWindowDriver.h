#pragma once
// Driving the installer's windows from a test: finding them (in this
// process or another), reading their texts, pressing their buttons, a
// clicker that takes an install through its pages the way a user would,
// and pictures of the screen for looking at the windows.
#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Clicks.h"
#include "InstallerIds.h"

namespace trvinst {

// The restarts of Windows asked for so far in this process (none is made).
int RestartRequests();

struct WindowSearch {
  const wchar_t* title;
  int child;
  bool own;
  std::vector<HWND> found;
};

inline BOOL CALLBACK CollectInstallerWindow(HWND w, LPARAM p) {
  WindowSearch* s = reinterpret_cast<WindowSearch*>(p);
  wchar_t cls[64] = {}, text[256] = {};
  GetClassNameW(w, cls, 64);
  if (wcscmp(cls, L"BrenlowDialog") != 0 || !IsWindowVisible(w)) return TRUE;
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  if (s->own && pid != GetCurrentProcessId()) return TRUE;
  GetWindowTextW(w, text, 256);
  if (s->title && wcscmp(text, s->title) != 0) return TRUE;
  if (s->child && !GetDlgItem(w, s->child)) return TRUE;
  s->found.push_back(w);
  return TRUE;
}

// The installer windows with that title (any title when null) and, when
// childId is not 0, a child of that id; only this process's when ownOnly.
inline std::vector<HWND> InstallerWindows(const wchar_t* title, int childId = 0, bool ownOnly = true) {
  WindowSearch s{title, childId, ownOnly, {}};
  EnumWindows(CollectInstallerWindow, LPARAM(&s));
  return s.found;
}

// Waits for the first such window; null after the time-out.
inline HWND WaitForInstallerWindow(const wchar_t* title, int childId = 0, bool ownOnly = true,
                                   DWORD timeoutMs = 60000) {
  DWORD start = GetTickCount();
  do {
    std::vector<HWND> w = InstallerWindows(title, childId, ownOnly);
    if (!w.empty()) return w.front();
    Sleep(50);
  } while (GetTickCount() - start < timeoutMs);
  return nullptr;
}

inline std::wstring ItemText(HWND window, int id) {
  wchar_t text[1024] = {};
  GetDlgItemTextW(window, id, text, 1024);
  return text;
}

inline bool ItemShown(HWND window, int id) {
  HWND item = GetDlgItem(window, id);
  return item && IsWindowVisible(item);
}

// Waits until the control shows the text; false after the time-out.
inline bool WaitForText(HWND window, int id, const std::wstring& text, DWORD timeoutMs = 60000) {
  DWORD start = GetTickCount();
  do {
    if (ItemText(window, id) == text) return true;
    Sleep(50);
  } while (GetTickCount() - start < timeoutMs && IsWindow(window));
  return ItemText(window, id) == text;
}

inline bool WaitGone(HWND window, DWORD timeoutMs = 60000) {
  DWORD start = GetTickCount();
  while (IsWindow(window) && GetTickCount() - start < timeoutMs) Sleep(50);
  return !IsWindow(window);
}

// A click of the button, posted as the button itself reports it.
using trvtest::PostClick;

// The rows of a finish list (in this process) with their check marks.
struct Row {
  std::wstring text;
  bool checked;
};
inline std::vector<Row> FinishRows(HWND window) {
  HWND list = GetDlgItem(window, IDC_FINISH_LIST);
  std::vector<Row> rows;
  int n = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    wchar_t text[512] = {};
    LVITEMW item = {};
    item.pszText = text;
    item.cchTextMax = 512;
    SendMessageW(list, LVM_GETITEMTEXTW, i, LPARAM(&item));
    UINT state = UINT(SendMessageW(list, LVM_GETITEMSTATE, i, LVIS_STATEIMAGEMASK));
    rows.push_back({text, ((state & LVIS_STATEIMAGEMASK) >> 12) == 2});
  }
  return rows;
}

// Takes the installs and uninstalls of this process through their pages:
// Install on a ready page, Uninstall on a question page, Finish at the end.
// ownOnly false: the windows of every process (an installer run as a child).
class ClickThrough {
 public:
  explicit ClickThrough(bool ownOnly = true) {
    thread_ = std::thread([this, ownOnly] {
      while (!stop_) {
        for (HWND w : InstallerWindows(nullptr, 0, ownOnly)) {
          if (ItemShown(w, IDC_INSTALL) && IsWindowEnabled(GetDlgItem(w, IDC_INSTALL)))
            PostClick(w, IDC_INSTALL);
          else if (ItemText(w, IDC_CANCEL) == L"Finish" && IsWindowEnabled(GetDlgItem(w, IDC_CANCEL)))
            PostClick(w, IDC_CANCEL);
          else if (ItemText(w, IDCANCEL) == L"Finish" && IsWindowEnabled(GetDlgItem(w, IDCANCEL)))
            PostClick(w, IDCANCEL);
          else if (ItemShown(w, IDOK) && ItemText(w, IDOK) == L"Uninstall")
            PostClick(w, IDOK);
        }
        Sleep(200);
      }
    });
  }
  ~ClickThrough() {
    stop_ = true;
    thread_.join();
  }
  ClickThrough(const ClickThrough&) = delete;
  ClickThrough& operator=(const ClickThrough&) = delete;

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// A picture of the screen as a BMP file in TRV_SCREENSHOT_DIR (nothing when
// it is not set): for looking at the windows, never for asserting.
inline void Screenshot(const wchar_t* name) {
  wchar_t dir[MAX_PATH] = {};
  if (!GetEnvironmentVariableW(L"TRV_SCREENSHOT_DIR", dir, MAX_PATH)) return;
  Sleep(400);  // let the window finish painting
  HDC screen = GetDC(nullptr);
  int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO bi = {};
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, 24, BI_RGB};
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, w, h, screen, 0, 0, SRCCOPY);
  SelectObject(mem, old);
  DWORD stride = (w * 3 + 3) & ~3u, size = stride * h;
  BITMAPFILEHEADER fh = {0x4D42, DWORD(sizeof fh + sizeof bi.bmiHeader + size), 0, 0,
                         DWORD(sizeof fh + sizeof bi.bmiHeader)};
  std::wstring path = std::wstring(dir) + L"\\" + name + L".bmp";
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD put = 0;
  WriteFile(f, &fh, sizeof fh, &put, nullptr);
  WriteFile(f, &bi.bmiHeader, sizeof bi.bmiHeader, &put, nullptr);
  WriteFile(f, bits, size, &put, nullptr);
  CloseHandle(f);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
}

// The uninstall string of an entry with " --silent" after its program.
inline std::wstring SilentUninstall(const std::wstring& uninstallString) {
  size_t end = uninstallString.find(L'"', 1);
  if (uninstallString.empty() || uninstallString[0] != L'"' || end == std::wstring::npos)
    return uninstallString;
  return uninstallString.substr(0, end + 1) + L" --silent" + uninstallString.substr(end + 1);
}

}  // namespace trvinst
