// Stand-in for the encoder program in the runner tests. It takes the runner's
// command line and behaves as "-standin <mode>" says:
//   exit3     writes nothing and ends with exit code 3
//   nooutput  ends with 0 without writing its output
//   chatter   prints encoder chatter and one real error line on standard
//             error and a line on standard output, writes its output, ends with 0
//   nameerr   prints "<output>: Permission denied" on standard error, ends with 1
//   args      writes its own command line (UTF-8) as its output, ends with 0
// The output is the last argument; the progress file follows "-progress".
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <string>

static bool WriteFileText(const wchar_t* path, const std::string& text) {
  HANDLE h = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD w = 0;
  WriteFile(h, text.data(), (DWORD)text.size(), &w, nullptr);
  CloseHandle(h);
  return true;
}

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv || argc < 2) return 2;
  std::wstring mode;
  for (int i = 1; i + 1 < argc; ++i)
    if (wcscmp(argv[i], L"-standin") == 0) mode = argv[i + 1];
  const wchar_t* output = argv[argc - 1];

  if (mode == L"exit3") return 3;
  if (mode == L"nooutput") return 0;
  if (mode == L"chatter") {
    fputs("x265 [info]: using cpu capabilities\r\n   encoded 25 frames in 1.0s\r\n", stderr);
    fputs("  a real failure line  \r\n", stderr);
    fflush(stderr);
    fputs("some output line\r\n", stdout);
    fflush(stdout);
    WriteFileText(output, "data");
    Sleep(200);
    return 0;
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
    return 0;
  }
  return 5;
}
