// Administrator test and elevated relaunch.
#include "Elevation.h"

#include <shellapi.h>

#include "Exchange.h"
#include "PathMacros.h"
#include "RandomSource.h"

// Finds out whether the process has administrator rights by creating a file in the program files
// folder, and starts a program elevated when it has not. While the child runs, the parent wakes
// once a second to serve the exchange file, through which the child asks for work to be done as
// the logged-on user. The Windows version, own path and argument helpers stand apart from that
// path.
bool HasAdminRights() {
  XString folder(L"<Program Files>\\");
  ExpandPathMacros(folder);
  for (int attempt = 0; attempt < 100; ++attempt) {
    XString probe;
    probe.Format(L"%sBNW%08X-%04X.TMP", folder.GetText(), GetCurrentProcessId(),
                 gRandomSource.Next(0x10000));
    HANDLE h = CreateFileW(probe.GetText(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
      DeleteFileW(probe.GetText());
      return true;
    }
    DWORD error = GetLastError();
    // A name someone else holds is left alone; another is tried.
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return false;
  }
  return false;
}

const OSVERSIONINFOW& GetWindowsVersion() {
  static OSVERSIONINFOW version = [] {
    OSVERSIONINFOW v = {};
    // GetVersionExW needs the structure size filled in first. If the call fails, the version
    // numbers stay 0 and IsWindowsXpOrLater answers false.
    v.dwOSVersionInfoSize = sizeof v;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    GetVersionExW(&v);
#pragma GCC diagnostic pop
    return v;
  }();
  return version;
}

bool IsWindowsXpOrLater() {
  const OSVERSIONINFOW& v = GetWindowsVersion();
  // Windows 2000 is 5.0 and XP is 5.1, so within major version 5 any nonzero minor passes.
  return v.dwMajorVersion > 5 || (v.dwMajorVersion == 5 && v.dwMinorVersion != 0);
}

XString GetOwnProgramPath() {
  wchar_t buffer[MAX_PATH * 4] = {};
  GetModuleFileNameW(nullptr, buffer, MAX_PATH * 4);
  return XString(buffer);
}

// The command line "C:\My App\s.exe" /x with its quotes gives /x; the blank inside the quotes does
// not end the path. Null gives an empty string.
XString CommandLineArguments(const wchar_t* commandLine) {
  const wchar_t* p = commandLine ? commandLine : L"";
  if (*p == L'"') {
    ++p;
    while (*p && *p != L'"') ++p;
    if (*p) ++p;
  } else {
    while (*p && *p != L' ' && *p != L'\t') ++p;
  }
  XString rest(p);
  rest.TrimLeft();
  rest.TrimRight();
  return rest;
}

bool RunElevatedAndWait(const wchar_t* program, const wchar_t* parameters, ExchangeFile* exchange,
                        HWND waitingWindow, DWORD* exitCode) {
  // Set first, so a child that never starts leaves 1 and not a success code.
  if (exitCode) *exitCode = 1;
  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpVerb = HasAdminRights() ? nullptr : L"runas";
  info.lpFile = program;
  info.lpParameters = parameters;
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&info) || !info.hProcess) return false;
  // Lets the child bring its own windows to the front, which Windows otherwise restricts.
  AllowSetForegroundWindow(GetProcessId(info.hProcess));
  DWORD noted = GetTickCount();
  while (WaitForSingleObject(info.hProcess, 1000) == WAIT_TIMEOUT) {
    // A noted of 0 means the window has been hidden, so this happens once. The unsigned
    // subtraction stays right when the tick count wraps.
    if (noted && waitingWindow && GetTickCount() - noted > 5000) {
      ShowWindow(waitingWindow, SW_HIDE);
      noted = 0;
    }
    if (exchange && exchange->HasRecord()) {
      Sleep(500);  // the child may still be writing
      exchange->Process();
    }
  }
  if (exitCode) GetExitCodeProcess(info.hProcess, exitCode);
  CloseHandle(info.hProcess);
  return true;
}
