// A host without a manifest of its own, as a third-party program that loads
// one of the suite's encoder plug-ins would be: it shows the plug-in's page
// and, with "add", presses the page's Add button and looks at the dialog that
// opens. For every button, edit, list, combo box, static and scroll bar it
// finds, it writes "<where> <class> v6" or "<where> <class> old" to the
// record, by the library that implements the control's class: the common
// controls (version 6) or the system's window library (the old controls).
// Its own button comes first, as "host". Exit code 0 when the record was
// written.
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "HostedPlugin.h"
#include "MessagePump.h"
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

// The library that implements the window's class: for the controls that
// both the old system controls and common controls 6 provide, "old" when
// their procedure is the system's window library's, "v6" when it is the
// common controls library's (which implements them only for a version 6
// context); empty for every other class.
std::string Implementation(HWND window) {
  static const char* shared[] = {"Button", "ComboBox", "ComboLBox", "Edit", "ListBox", "ScrollBar", "Static"};
  const std::string name = ClassOf(window);
  bool isShared = false;
  for (const char* s : shared) isShared = isShared || name == s;
  if (!isShared) return "";
  void* proc = reinterpret_cast<void*>(GetClassLongPtrW(window, GCLP_WNDPROC));
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     static_cast<LPCWSTR>(proc), &module);
  if (module && module == GetModuleHandleW(L"user32.dll")) return "old";
  char path[MAX_PATH * 2] = {};
  GetModuleFileNameA(module, path, sizeof path);
  std::string lower = path;
  for (char& c : lower) c = (char)tolower((unsigned char)c);
  return lower.size() >= 12 && lower.compare(lower.size() - 12, 12, "comctl32.dll") == 0 ? "v6" : "";
}

void Note(const char* where, HWND window) {
  const std::string kind = Implementation(window);
  if (!kind.empty()) record += std::string(where) + " " + ClassOf(window) + " " + kind + "\n";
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

// Serves the thread's messages until the flag is set or the time is up.
void PumpUntil(const bool& flag, DWORD ms) {
  for (const DWORD start = GetTickCount(); !flag && GetTickCount() - start < ms; Sleep(10))
    trvtest::Pump();
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv || argc < 3) return 1;
  const bool pressAdd = argc > 3 && std::wstring(argv[3]) == L"add";

  trvtest::HostedPlugin plugin(argv[1]);
  if (!plugin.loaded) return 2;
  if (!plugin.binding.instance) return 3;
  const HWND host = plugin.host.hwnd;
  HWND own = CreateWindowExW(0, L"Button", L"Host", WS_CHILD | WS_VISIBLE, 600, 200, 80, 24, host,
                             nullptr, GetModuleHandleW(nullptr), nullptr);
  Note("host", own);

  HWND page = plugin.Show(L"");
  if (!page) return 4;
  NoteControlsOf(page, "page");

  if (pressAdd) {
    SetTimer(host, kDialogTimer, 50, LookAtDialog);
    PostMessageW(GetDlgItem(page, kAddButton), BM_CLICK, 0, 0);
    PumpUntil(dialogSeen, 30000);
    KillTimer(host, kDialogTimer);
    trvtest::PumpRounds(10);
  }
  plugin.Take();
  return trvtest::WriteBytes(argv[2], record) ? 0 : 5;
}
