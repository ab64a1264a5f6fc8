// Child of the child-process tests:
//   child_process_child exit <code>   ends at once with that exit code
//   child_process_child tick          writes one byte to standard output every
//                                     10 ms, for at most 120 s, then ends with 0
//   child_process_child setevent <value> sets the event of that handle value, if
//                                     it has one; exit code 0 when it could
#include <windows.h>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  if (strcmp(argv[1], "exit") == 0 && argc > 2) return (int)strtoul(argv[2], nullptr, 10);
  if (strcmp(argv[1], "setevent") == 0 && argc > 2) {
    HANDLE h = (HANDLE)(ULONG_PTR)_strtoui64(argv[2], nullptr, 10);
    return SetEvent(h) ? 0 : 5;
  }
  if (strcmp(argv[1], "tick") != 0) return 2;
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  for (int i = 0; i < 12000; ++i) {
    DWORD written = 0;
    if (!WriteFile(out, "t", 1, &written, nullptr)) return 3;
    Sleep(10);
  }
  return 0;
}
