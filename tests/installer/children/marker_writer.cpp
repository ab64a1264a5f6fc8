// A program the test packages run: writes its arguments (after the first)
// as UTF-16 into the file named by its first argument, and ends.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv || argc < 2) return 2;
  FILE* f = _wfopen(argv[1], L"wb");
  if (!f) return 1;
  std::wstring text;
  for (int i = 2; i < argc; ++i) text += std::wstring(i > 2 ? L" " : L"") + argv[i];
  fwrite(text.data(), sizeof(wchar_t), text.size(), f);
  fclose(f);
  return 0;
}
