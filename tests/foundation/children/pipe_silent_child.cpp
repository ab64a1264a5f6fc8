// Child of the pipe tests: writes nothing and ends when the named event
// <event> is set (at most 60 s).
//   pipe_silent_child <event>
#include <windows.h>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  HANDLE ev = OpenEventA(SYNCHRONIZE, FALSE, argv[1]);
  if (!ev) return 4;
  WaitForSingleObject(ev, 60000);
  CloseHandle(ev);
  return 0;
}
