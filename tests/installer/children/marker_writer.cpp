// A program the test packages run: writes its arguments (after the first)
// as UTF-16 into the file named by its first argument, and ends. Started
// without arguments it leaves "<its own path>.ran" instead.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv) return 2;
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring target = argc < 2 ? std::wstring(self) + L".ran" : std::wstring(argv[1]);
  FILE* f = _wfopen(target.c_str(), L"wb");
  if (!f) return 1;
  std::wstring text;
  for (int i = 2; i < argc; ++i) text += std::wstring(i > 2 ? L" " : L"") + argv[i];
  fwrite(text.data(), sizeof(wchar_t), text.size(), f);
  fclose(f);
  return 0;
}
