// Stand-in for the encoder program in the runner tests. It takes the runner's
// command line and behaves as "-standin <mode>" says:
//   exit3     writes nothing and ends with exit code 3
//   nooutput  ends with 0 without writing its output
//   chatter   prints encoder chatter and one real error line on standard
//             error and a line on standard output, writes its output, ends with 0
//   nameerr   prints "<output>: Permission denied" on standard error, ends with 1
//   args      writes its own command line (UTF-8) as its output, ends with 0
//   priority  until it is ended (at most 120 s): writes "<main-thread
//             priority> <priority class>\n" as its output every 20 ms
// The output is the last argument; the progress file follows "-progress".
// A mode that ends with 0 closes the progress file with "progress=end", as
// ffmpeg does when it has finished.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <string>

static bool WriteFileText(const wchar_t* path, const std::string& text) {
  // Shared for writing too: the runner holds the progress file open.
  HANDLE h = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD w = 0;
  WriteFile(h, text.data(), (DWORD)text.size(), &w, nullptr);
  CloseHandle(h);
  return true;
}

// The argument after the given one; null when there is none.
static const wchar_t* ArgumentAfter(int argc, wchar_t** argv, const wchar_t* name) {
  for (int i = 1; i + 1 < argc; ++i)
    if (wcscmp(argv[i], name) == 0) return argv[i + 1];
  return nullptr;
}

// Ends with 0 the way ffmpeg does after a finished run.
static int Finished(const wchar_t* progress) {
  if (progress) WriteFileText(progress, "progress=end\n");
  return 0;
}

static int ReportPriority(const wchar_t* output) {
  for (int i = 0; i < 6000; ++i) {
    char line[64];
    snprintf(line, sizeof line, "%d %lu\n", GetThreadPriority(GetCurrentThread()),
             (unsigned long)GetPriorityClass(GetCurrentProcess()));
    WriteFileText(output, line);
    Sleep(20);
  }
  return 6;
}

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv || argc < 2) return 2;
  const wchar_t* given = ArgumentAfter(argc, argv, L"-standin");
  std::wstring mode = given ? given : L"";
  const wchar_t* progress = ArgumentAfter(argc, argv, L"-progress");
  const wchar_t* output = argv[argc - 1];

  if (mode == L"exit3") return 3;
  if (mode == L"nooutput") return Finished(progress);
  if (mode == L"priority") return ReportPriority(output);
  if (mode == L"chatter") {
    fputs("x265 [info]: using cpu capabilities\r\n   encoded 25 frames in 1.0s\r\n", stderr);
    fputs("  a real failure line  \r\n", stderr);
    fflush(stderr);
    fputs("some output line\r\n", stdout);
    fflush(stdout);
    WriteFileText(output, "data");
    Sleep(200);
    return Finished(progress);
  }
  if (mode == L"nameerr") {
    int n = WideCharToMultiByte(CP_ACP, 0, output, -1, nullptr, 0, nullptr, nullptr);
    std::string name(n > 0 ? n - 1 : 0, '\0');
    if (n > 1) WideCharToMultiByte(CP_ACP, 0, output, -1, &name[0], n, nullptr, nullptr);
    fprintf(stderr, "%s: Permission denied\n", name.c_str());
    fflush(stderr);
    return 1;
  }
  if (mode == L"args") {
    const wchar_t* line = GetCommandLineW();
    int n = WideCharToMultiByte(CP_UTF8, 0, line, -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(n > 0 ? n - 1 : 0, '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, line, -1, &utf8[0], n, nullptr, nullptr);
    WriteFileText(output, utf8);
    return Finished(progress);
  }
  return 5;
}
