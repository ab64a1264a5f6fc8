// Stand-in for a second instance of the program that is copying: it takes the
// machine-wide read mutex of the copy jobs, signals the named event given as
// its first argument, and holds the mutex until the named event given as its
// second argument is set (at most 60 s).
#include <windows.h>
#include <shellapi.h>

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv || argc < 3) return 2;
  HANDLE mutex = CreateMutexW(nullptr, FALSE, L"mutReadFileOneAtTime");
  if (!mutex) return 3;
  const DWORD got = WaitForSingleObject(mutex, 30000);
  if (got != WAIT_OBJECT_0 && got != WAIT_ABANDONED) return 4;
  HANDLE held = CreateEventW(nullptr, TRUE, FALSE, argv[1]);
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, argv[2]);
  if (!held || !release) return 5;
  SetEvent(held);
  WaitForSingleObject(release, 60000);
  ReleaseMutex(mutex);
  CloseHandle(mutex);
  return 0;
}
