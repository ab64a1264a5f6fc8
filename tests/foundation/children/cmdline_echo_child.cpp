// Child of the process tests: writes its own command line (UTF-16, no NUL) to
// the file named by the environment variable TRV_ECHO_FILE; when TRV_ECHO_HOLD
// names an event, it then waits for that event (at most 30 s) before it ends.
//   cmdline_echo_child [anything]
#include <windows.h>

int main() {
  wchar_t path[1024];
  DWORD n = GetEnvironmentVariableW(L"TRV_ECHO_FILE", path, 1024);
  if (n == 0 || n >= 1024) return 2;
  const wchar_t* line = GetCommandLineW();
  // Written under a temporary name and renamed, so the reader never sees half a file.
  wchar_t part[1100];
  lstrcpyW(part, path);
  lstrcatW(part, L".part");
  HANDLE h = CreateFileW(part, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 3;
  DWORD written = 0;
  WriteFile(h, line, DWORD(lstrlenW(line) * sizeof(wchar_t)), &written, nullptr);
  CloseHandle(h);
  if (!MoveFileW(part, path)) return 4;
  wchar_t hold[256];
  n = GetEnvironmentVariableW(L"TRV_ECHO_HOLD", hold, 256);
  if (n > 0 && n < 256) {
    HANDLE ev = OpenEventW(SYNCHRONIZE, FALSE, hold);
    if (ev) {
      WaitForSingleObject(ev, 30000);
      CloseHandle(ev);
    }
  }
  return 0;
}
