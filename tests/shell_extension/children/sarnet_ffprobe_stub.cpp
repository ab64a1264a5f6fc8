// Stand-in for ffprobe beside a test copy of the shell extension. For the
// file path, its last argument, it looks at files beside that file:
//   <path>.runs    gets one byte appended per run (created when missing)
//   <path>.cmd     receives this run's command line (UTF-16)
//   <path>.handle  a handle value (decimal): the stub tries to set the
//                  event of that value, which only an inherited handle allows
//   <path>.hang    makes the stub wait (at most 120 s) without output
//   <path>.json    is written to standard output as it is; without it the
//                  stub writes nothing and ends with 1
#include <windows.h>
#include <shellapi.h>

#include <string>

namespace {

std::wstring LongForm(const std::wstring& path) {
  if (path.size() >= 248 && path.rfind(L"\\\\", 0) != 0) return L"\\\\?\\" + path;
  return path;
}

HANDLE OpenBeside(const std::wstring& path, const wchar_t* suffix, DWORD access, DWORD how) {
  return CreateFileW(LongForm(path + suffix).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, how, 0, nullptr);
}

std::string ReadBeside(const std::wstring& path, const wchar_t* suffix, bool& found) {
  HANDLE h = OpenBeside(path, suffix, GENERIC_READ, OPEN_EXISTING);
  found = h != INVALID_HANDLE_VALUE;
  if (!found) return std::string();
  std::string out;
  char buf[65536];
  DWORD got = 0;
  while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got) out.append(buf, got);
  CloseHandle(h);
  return out;
}

void WriteBeside(const std::wstring& path, const wchar_t* suffix, const void* data, DWORD size,
                 bool append) {
  HANDLE h = OpenBeside(path, suffix, append ? FILE_APPEND_DATA : GENERIC_WRITE,
                        append ? OPEN_ALWAYS : CREATE_ALWAYS);
  if (h == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(h, data, size, &written, nullptr);
  CloseHandle(h);
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv || argc < 2) return 2;
  const std::wstring path = argv[argc - 1];
  const std::wstring line = GetCommandLineW();
  WriteBeside(path, L".cmd", line.data(), (DWORD)(line.size() * sizeof(wchar_t)), false);

  bool found = false;
  std::string handle = ReadBeside(path, L".handle", found);
  if (found) SetEvent((HANDLE)(ULONG_PTR)_strtoui64(handle.c_str(), nullptr, 10));

  // Counted once everything above is done, so a test that sees the count
  // sees the rest too.
  WriteBeside(path, L".runs", "r", 1, true);

  ReadBeside(path, L".hang", found);
  if (found) {
    Sleep(120000);
    return 4;
  }
  std::string json = ReadBeside(path, L".json", found);
  if (!found) return 1;
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  // In pieces, as a real child's output arrives, so that a reader that
  // converts piece by piece would split the UTF-8 characters.
  for (size_t at = 0; at < json.size(); at += 7) {
    DWORD written = 0;
    DWORD n = (DWORD)(json.size() - at < 7 ? json.size() - at : 7);
    if (!WriteFile(out, json.data() + at, n, &written, nullptr)) return 3;
  }
  return 0;
}
