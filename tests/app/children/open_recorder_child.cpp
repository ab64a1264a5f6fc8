// Stands in for the viewer that the shell opens a file type with: records
// the file it was asked to open and the bytes that file held at that moment.
// TRV_OPEN_RECORD names the record: the path as UTF-16LE, a NUL unit, then
// the file's bytes. The record appears whole (written aside, then renamed).
// Exit code 0 when the record was written.
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "TestSupport.h"

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv || argc < 2) return 1;
  const std::wstring opened = argv[1];
  wchar_t record[32768];
  const DWORD n = GetEnvironmentVariableW(L"TRV_OPEN_RECORD", record, 32768);
  if (n == 0 || n >= 32768) return 2;

  std::string bytes((const char*)opened.c_str(), (opened.size() + 1) * sizeof(wchar_t));
  bytes += trvtest::ReadBytes(opened);
  const std::wstring aside = std::wstring(record) + L".part";
  if (!trvtest::WriteBytes(aside, bytes)) return 3;
  return MoveFileExW(aside.c_str(), record, MOVEFILE_REPLACE_EXISTING) ? 0 : 4;
}
