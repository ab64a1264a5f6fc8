// Stand-in for the main program beside a test copy of the shell extension.
// Writes what it was started with into the folder named by the environment
// variable TRV_SARNET_LAUNCH_DIR, as <pid>.cmd (its command line, UTF-16)
// and <pid>.list (a copy of the -list_to_conv file), deletes the list file
// as the main program does, and writes <pid>.done last.
#include <windows.h>

#include <string>

namespace {

bool WriteAll(const std::wstring& path, const void* data, DWORD size) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  BOOL ok = WriteFile(h, data, size, &written, nullptr);
  CloseHandle(h);
  return ok && written == size;
}

std::string ReadAll(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::string();
  std::string out;
  char buf[4096];
  DWORD got = 0;
  while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got) out.append(buf, got);
  CloseHandle(h);
  return out;
}

}  // namespace

int main() {
  wchar_t dir[MAX_PATH];
  DWORD n = GetEnvironmentVariableW(L"TRV_SARNET_LAUNCH_DIR", dir, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return 2;
  std::wstring base = std::wstring(dir) + L"\\" + std::to_wstring(GetCurrentProcessId());

  std::wstring line = GetCommandLineW();
  WriteAll(base + L".cmd", line.data(), (DWORD)(line.size() * sizeof(wchar_t)));

  const std::wstring option = L"-list_to_conv=\"";
  size_t at = line.find(option);
  if (at != std::wstring::npos) {
    at += option.size();
    size_t end = line.find(L'"', at);
    std::wstring list = line.substr(at, end == std::wstring::npos ? std::wstring::npos : end - at);
    std::string bytes = ReadAll(list);
    WriteAll(base + L".list", bytes.data(), (DWORD)bytes.size());
    DeleteFileW(list.c_str());
  }
  return WriteAll(base + L".done", "1", 1) ? 0 : 3;
}
