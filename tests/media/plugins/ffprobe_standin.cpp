// A stand-in for ffprobe, for what the real program cannot be made to do. It
// takes the last quoted argument as the file to "examine"; that file tells it
// what to print:
//   #standin
//   chunk=N      bytes per write (default: all at once)
//   delay=MS     pause between writes
//   sleep=MS     pause before the first write
//   silent=N     the first N runs on the file print nothing and end with 3
//   ---
//   <the bytes to print on standard output>
// It records its command line (UTF-8) beside the file as <file>.cmdline,
// counts its runs on the file in <file>.runs and, when it ends by itself,
// writes <file>.done.
#include <windows.h>
#include <string>

#include "WideText.h"

namespace {

std::string ReadAll(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::string();
  std::string out;
  char buf[4096];
  DWORD r = 0;
  while (ReadFile(h, buf, sizeof buf, &r, nullptr) && r > 0) out.append(buf, r);
  CloseHandle(h);
  return out;
}

void WriteAll(const std::wstring& path, const std::string& bytes) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  DWORD w = 0;
  WriteFile(h, bytes.data(), (DWORD)bytes.size(), &w, nullptr);
  CloseHandle(h);
}

using trvtest::Narrow;

}  // namespace

int wmain() {
  std::wstring cmd = GetCommandLineW();
  size_t close = cmd.rfind(L'"');
  size_t open = close == std::wstring::npos || close == 0 ? std::wstring::npos : cmd.rfind(L'"', close - 1);
  if (open == std::wstring::npos) return 2;
  std::wstring path = cmd.substr(open + 1, close - open - 1);
  WriteAll(path + L".cmdline", Narrow(cmd));

  std::string script = ReadAll(path);
  if (script.rfind("#standin", 0) != 0) return 1;
  size_t sep = script.find("\n---\n");
  if (sep == std::string::npos) return 1;
  std::string head = script.substr(0, sep);
  std::string body = script.substr(sep + 5);
  DWORD chunk = 0, delay = 0, pause = 0, silent = 0;
  size_t pos = 0;
  while (pos < head.size()) {
    size_t end = head.find('\n', pos);
    if (end == std::string::npos) end = head.size();
    std::string line = head.substr(pos, end - pos);
    if (line.rfind("chunk=", 0) == 0) chunk = strtoul(line.c_str() + 6, nullptr, 10);
    if (line.rfind("delay=", 0) == 0) delay = strtoul(line.c_str() + 6, nullptr, 10);
    if (line.rfind("sleep=", 0) == 0) pause = strtoul(line.c_str() + 6, nullptr, 10);
    if (line.rfind("silent=", 0) == 0) silent = strtoul(line.c_str() + 7, nullptr, 10);
    pos = end + 1;
  }
  const DWORD earlierRuns = strtoul(ReadAll(path + L".runs").c_str(), nullptr, 10);
  WriteAll(path + L".runs", std::to_string(earlierRuns + 1));
  if (earlierRuns < silent) return 3;
  if (pause) Sleep(pause);
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (chunk == 0) chunk = (DWORD)body.size();
  for (size_t at = 0; at < body.size(); at += chunk) {
    DWORD n = (DWORD)(body.size() - at < chunk ? body.size() - at : chunk);
    DWORD w = 0;
    WriteFile(out, body.data() + at, n, &w, nullptr);
    if (delay) Sleep(delay);
  }
  WriteAll(path + L".done", "done");
  return 0;
}
