// Child of the pipe tests: writes <count> bytes of a known pattern to standard
// output in 4 KiB pieces, then "done\n" to standard error, then waits for the
// named event <event> (when given, at most 60 s) before it ends.
//   pipe_writer_child <count> [event]
// Byte i of the output is (i * 7 + 3) mod 251.
#include <windows.h>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  unsigned long long count = strtoull(argv[1], nullptr, 10);
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  unsigned char block[4096];
  unsigned long long i = 0;
  while (i < count) {
    DWORD n = 0;
    while (n < sizeof block && i + n < count) {
      block[n] = (unsigned char)(((i + n) * 7 + 3) % 251);
      ++n;
    }
    DWORD written = 0;
    if (!WriteFile(out, block, n, &written, nullptr) || written != n) return 3;
    i += n;
  }
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), "done\n", 5, &written, nullptr);
  if (argc >= 3) {
    HANDLE ev = OpenEventA(SYNCHRONIZE, FALSE, argv[2]);
    if (!ev) return 4;
    WaitForSingleObject(ev, 60000);
    CloseHandle(ev);
  }
  return 0;
}
