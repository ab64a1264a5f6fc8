// Restarting Windows.
#include "Restart.h"

#include "InstallerState.h"

namespace {

// Restarts go through gRestart and clock readings through gClock, two process-wide pointers that
// start at the system versions and can be swapped at run time. RestartWindows looks at the
// silent-run settings, calls the handler, then posts the quit message. The default handler enables
// the privilege before it asks for the restart.
typedef DWORD(WINAPI* InitiateShutdownFn)(LPWSTR, LPWSTR, DWORD, DWORD, DWORD);

void EnableShutdownPrivilege() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token)) return;
  TOKEN_PRIVILEGES privileges = {};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  if (LookupPrivilegeValueW(nullptr, L"SeShutdownPrivilege", &privileges.Privileges[0].Luid))
    AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
  CloseHandle(token);
}

// A refused restart is silent: the window still ends through the quit message.
void SystemRestart() {
  EnableShutdownPrivilege();
  // GetModuleHandleW finds only a module already loaded and adds no reference, so nothing is freed
  // here.
  HMODULE advapi = GetModuleHandleW(L"advapi32");
  InitiateShutdownFn initiate =
      advapi ? reinterpret_cast<InitiateShutdownFn>(
                   reinterpret_cast<void*>(GetProcAddress(advapi, "InitiateShutdownW")))
             : nullptr;
  if (!initiate) return;
  wchar_t message[] = L"System Restarting Now";
  const DWORD kRestart = 0x00000004, kRestartApps = 0x00000080;
  initiate(nullptr, message, 0, kRestart | kRestartApps,
           SHTDN_REASON_MAJOR_SOFTWARE | SHTDN_REASON_MINOR_INSTALLATION);
}

// Milliseconds since Windows started, wrapping to 0 after about 49.7 days; compare two readings by
// their unsigned difference.
uint32_t SystemTick() { return GetTickCount(); }

SystemRestartFn gRestart = SystemRestart;
TickFn gClock = SystemTick;

}  // namespace

void RestartWindows() {
  if (Installer().silent && !Installer().autoReboot) return;
  gRestart();
  PostQuitMessage(0);
}

SystemRestartFn SetSystemRestartHandler(SystemRestartFn fn) {
  SystemRestartFn previous = gRestart;
  gRestart = fn ? fn : SystemRestart;
  return previous;
}

TickFn SetRestartClock(TickFn fn) {
  TickFn previous = gClock;
  gClock = fn ? fn : SystemTick;
  return previous;
}

uint32_t RestartClockNow() { return gClock(); }
