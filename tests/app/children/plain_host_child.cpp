// A host without a manifest of its own, as a third-party program that loads
// one of the suite's encoder plug-ins would be: it shows the plug-in's page
// and, with "add", presses the page's Add button and looks at the dialog that
// opens. For every system control it finds it writes "<where> <class> v6" or
// "<where> <class> old" to the record, by the library that implements the
// control's class: the common controls 6 side by side assembly, or the old
// system controls. Its own button comes first, as "host". Exit code 0 when
// the record was written.
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "PluginBindings.h"
#include "TestSupport.h"

namespace {

// The page's Add button, which opens the entry dialog modally.
constexpr int kAddButton = 1004;
constexpr UINT_PTR kDialogTimer = 77;

std::string record;
bool dialogSeen = false;

std::string ClassOf(HWND window) {
  char name[128] = {};
  RealGetWindowClassA(window, name, sizeof name);
  return name;
}

// Where the window's class procedure lives; empty for a class of the host or
// the plug-in itself.
std::string Implementation(HWND window) {
  void* proc = reinterpret_cast<void*>(GetClassLongPtrW(window, GCLP_WNDPROC));
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     static_cast<LPCWSTR>(proc), &module);
  char path[MAX_PATH * 2] = {};
  GetModuleFileNameA(module, path, sizeof path);
  std::string lower = path;
  for (char& c : lower) c = (char)tolower((unsigned char)c);
  if (lower.find("\\winsxs\\") != std::string::npos) return "v6";
  if (lower.find("\\system32\\") != std::string::npos || lower.find("\\syswow64\\") != std::string::npos)
    return "old";
  return "";
}

void Note(const char* where, HWND window) {
  const std::string name = ClassOf(window);
  if (name == "#32770") return;  // the dialog class is the same under both
  const std::string kind = Implementation(window);
  if (!kind.empty()) record += std::string(where) + " " + name + " " + kind + "\n";
}

BOOL CALLBACK NoteChild(HWND window, LPARAM where) {
  Note(reinterpret_cast<const char*>(where), window);
  return TRUE;
}

void NoteControlsOf(HWND window, const char* where) {
  EnumChildWindows(window, NoteChild, reinterpret_cast<LPARAM>(where));
}

BOOL CALLBACK FindOtherTopLevel(HWND window, LPARAM found) {
  HWND* result = reinterpret_cast<HWND*>(found);
  if (window == result[0] || !IsWindowVisible(window) || ClassOf(window) != "#32770") return TRUE;
  result[1] = window;
  return FALSE;
}

// Runs inside the dialog's modal loop: notes its controls and closes it.
void CALLBACK LookAtDialog(HWND host, UINT, UINT_PTR, DWORD) {
  HWND found[2] = {host, nullptr};
  EnumThreadWindows(GetCurrentThreadId(), FindOtherTopLevel, reinterpret_cast<LPARAM>(found));
  if (!found[1]) return;
  KillTimer(host, kDialogTimer);
  dialogSeen = true;
  NoteControlsOf(found[1], "dialog");
  PostMessageW(found[1], WM_COMMAND, IDCANCEL, 0);
}

// Handles the thread's messages for the given time, or until the flag is set.
void Pump(DWORD ms, const bool* until = nullptr) {
  const DWORD start = GetTickCount();
  MSG msg;
  while (GetTickCount() - start < ms && !(until && *until)) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Sleep(10);
  }
}

HWND MakeHostWindow() {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  wc.lpszClassName = L"TrvPlainHost";
  RegisterClassW(&wc);
  return CreateWindowExW(0, L"TrvPlainHost", L"Plain host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40,
                         720, 300, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv || argc < 3) return 1;
  const bool pressAdd = argc > 3 && std::wstring(argv[3]) == L"add";

  HWND host = MakeHostWindow();
  HWND own = CreateWindowExW(0, L"Button", L"Host", WS_CHILD | WS_VISIBLE, 600, 200, 80, 24, host,
                             nullptr, GetModuleHandleW(nullptr), nullptr);
  Note("host", own);

  clTrEncoder binding;
  if (!binding.Load(argv[1])) return 2;
  binding.instance = binding.ENC_Create(ZeroTraceCtx());
  if (!binding.instance) return 3;
  HWND page = binding.ENC_ShowConfigBit(binding.instance, host, 10, 10, L"");
  if (!page) return 4;
  Pump(300);
  NoteControlsOf(page, "page");

  if (pressAdd) {
    SetTimer(host, kDialogTimer, 50, LookAtDialog);
    PostMessageW(GetDlgItem(page, kAddButton), BM_CLICK, 0, 0);
    Pump(30000, &dialogSeen);
    KillTimer(host, kDialogTimer);
    Pump(100);
  }
  binding.RemoveConfigBit(host);
  binding.Release();
  DestroyWindow(host);
  return trvtest::WriteBytes(argv[2], record) ? 0 : 5;
}
