#pragma once
// Small helpers shared by the test binaries: where the tools and binaries are,
// a scratch folder that removes itself, and running a child program to its end.
#include <windows.h>
#include <tlhelp32.h>
#include <string>
#include <vector>

namespace trvtest {

// Reads an environment variable as a Windows path: forward slashes become
// backslashes and a trailing backslash is added.
inline std::wstring EnvFolder(const wchar_t* name) {
  wchar_t buf[4096];
  DWORD n = GetEnvironmentVariableW(name, buf, 4096);
  if (n == 0 || n >= 4096) return std::wstring();
  std::wstring s(buf, n);
  for (auto& c : s) if (c == L'/') c = L'\\';
  if (!s.empty() && s.back() != L'\\') s += L'\\';
  return s;
}

// Folder of ffmpeg.exe and ffprobe.exe.
inline std::wstring ToolsDir() { return EnvFolder(L"TRV_TOOLS_DIR"); }

// The build tree's bin folder; falls back to the folder of the running test binary.
inline std::wstring BinDir() {
  std::wstring s = EnvFolder(L"TRV_BIN_DIR");
  if (!s.empty()) return s;
  wchar_t buf[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
  std::wstring p(buf, n);
  return p.substr(0, p.find_last_of(L'\\') + 1);
}

// One entry the system found for a wildcard pattern.
struct FoundEntry {
  std::wstring name;
  bool folder = false;
};

// Every entry the system finds for a wildcard pattern, in its order; a
// pattern ending in "\\*" lists "." and ".." too, as the system does.
inline std::vector<FoundEntry> FindEntries(const std::wstring& pattern) {
  std::vector<FoundEntry> found;
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW(pattern.c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return found;
  do found.push_back({fd.cFileName, (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
  while (FindNextFileW(h, &fd));
  FindClose(h);
  return found;
}

// Deletes a folder tree; paths may be long (the \\?\ form is used for them).
inline void DeleteTree(const std::wstring& dir) {
  std::wstring base = dir;
  if (!base.empty() && base.back() == L'\\') base.pop_back();
  std::wstring longBase = base.rfind(L"\\\\", 0) == 0 ? base : L"\\\\?\\" + base;
  for (const FoundEntry& entry : FindEntries(longBase + L"\\*")) {
    if (entry.name == L"." || entry.name == L"..") continue;
    std::wstring child = base + L"\\" + entry.name;
    if (entry.folder) {
      DeleteTree(child);
    } else {
      std::wstring lc = L"\\\\?\\" + child;
      SetFileAttributesW(lc.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileW(lc.c_str());
    }
  }
  RemoveDirectoryW(longBase.c_str());
}

// A fresh folder under the system temporary folder, removed with everything in
// it when the object goes. Path() ends with a backslash.
class ScratchDir {
 public:
  explicit ScratchDir(const wchar_t* tag = L"trvtest") {
    wchar_t tmp[MAX_PATH];
    GetTempPathW(MAX_PATH, tmp);
    for (unsigned i = 0;; ++i) {
      path_ = std::wstring(tmp) + tag + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
              std::to_wstring(GetTickCount() + i) + L"\\";
      if (CreateDirectoryW(path_.c_str(), nullptr)) break;
    }
  }
  ~ScratchDir() { DeleteTree(path_); }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::wstring& Path() const { return path_; }
  std::wstring operator/(const std::wstring& name) const { return path_ + name; }

 private:
  std::wstring path_;
};

// Writes bytes to a file (created or replaced). Returns false on failure.
inline bool WriteBytes(const std::wstring& path, const std::string& bytes) {
  std::wstring p = path.size() >= 248 && path.rfind(L"\\\\", 0) != 0 ? L"\\\\?\\" + path : path;
  HANDLE h = CreateFileW(p.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD w = 0;
  BOOL ok = WriteFile(h, bytes.data(), (DWORD)bytes.size(), &w, nullptr);
  CloseHandle(h);
  return ok && w == bytes.size();
}

// Reads a whole file; empty when it cannot be opened.
inline std::string ReadBytes(const std::wstring& path) {
  std::wstring p = path.size() >= 248 && path.rfind(L"\\\\", 0) != 0 ? L"\\\\?\\" + path : path;
  HANDLE h = CreateFileW(p.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::string();
  std::string out;
  char buf[65536];
  DWORD r = 0;
  while (ReadFile(h, buf, sizeof buf, &r, nullptr) && r > 0) out.append(buf, r);
  CloseHandle(h);
  return out;
}

inline bool FileExists(const std::wstring& path) {
  std::wstring p = path.size() >= 248 && path.rfind(L"\\\\", 0) != 0 ? L"\\\\?\\" + path : path;
  return GetFileAttributesW(p.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Runs a command line to its end (hidden, no inherited handles); returns the
// exit code, or -1 when it could not be started or did not end in time.
// A child program started by a test: waited for, and ended when it is stuck
// (it is the test's own child), its handles closed with the object.
class ChildProcess {
 public:
  // shown: with a window the user could see (the program's own windows are
  // looked for by the test); else hidden and without a console.
  // Under Wine on a loaded machine a start now and then fails before the
  // program has run at all; such a start is tried again, twice at most,
  // since what the tests look at is the program, not the system's start.
  bool Start(const std::wstring& commandLine, bool shown = false) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      if (attempt > 0) Sleep(500);
      if (StartOnce(commandLine, shown)) return true;
      startError_ = GetLastError();
    }
    return false;
  }
  // The system's reason for the last refused start.
  DWORD StartError() const { return startError_; }
  DWORD ProcessId() const { return pi_.dwProcessId; }
  bool Ended(DWORD ms = 0) const {
    return pi_.hProcess && WaitForSingleObject(pi_.hProcess, ms) == WAIT_OBJECT_0;
  }
  // The exit code; (DWORD)-1 when it had to be ended after the time-out.
  DWORD WaitExit(DWORD timeoutMs) {
    DWORD rc = (DWORD)-1;
    if (!pi_.hProcess) return rc;
    if (WaitForSingleObject(pi_.hProcess, timeoutMs) == WAIT_OBJECT_0) {
      GetExitCodeProcess(pi_.hProcess, &rc);
    } else {
      TerminateProcess(pi_.hProcess, 1);
      WaitForSingleObject(pi_.hProcess, 5000);
    }
    return rc;
  }
  ~ChildProcess() {
    // A test that stopped early leaves no program of its own running.
    if (pi_.hProcess && !Ended()) TerminateProcess(pi_.hProcess, 1);
    if (pi_.hThread) CloseHandle(pi_.hThread);
    if (pi_.hProcess) CloseHandle(pi_.hProcess);
  }

 private:
  bool StartOnce(const std::wstring& commandLine, bool shown) {
    std::vector<wchar_t> cmd(commandLine.begin(), commandLine.end());
    cmd.push_back(0);
    STARTUPINFOW si = {sizeof si};
    if (!shown) {
      si.dwFlags = STARTF_USESHOWWINDOW;
      si.wShowWindow = SW_HIDE;
    }
    return CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, shown ? 0 : CREATE_NO_WINDOW,
                          nullptr, nullptr, &si, &pi_) != 0;
  }

  PROCESS_INFORMATION pi_ = {};
  DWORD startError_ = 0;
};

inline long RunAndWait(const std::wstring& commandLine, DWORD timeoutMs = 120000) {
  ChildProcess child;
  if (!child.Start(commandLine)) return -1;
  return (long)child.WaitExit(timeoutMs);
}

// Makes a small clip with the test suite's ffmpeg.exe; extra is put before the
// output name (e.g. L"-metadata title=\"x\""). Returns true when the file exists.
inline bool MakeClip(const std::wstring& out, double seconds = 1.0, const std::wstring& extra = L"") {
  std::wstring cmd = L"\"" + ToolsDir() + L"ffmpeg.exe\" -hide_banner -loglevel error -y -f lavfi -i testsrc=size=160x120:rate=10 -t " +
                     std::to_wstring(seconds) + L" -pix_fmt yuv420p " + extra + L" \"" + out + L"\"";
  return RunAndWait(cmd) == 0 && FileExists(out);
}

// The ids of the running processes of the named program (its file name, any
// case), only the children of `parent` when one is given. Empty also when the
// system gives no process list.
inline std::vector<DWORD> ProcessIds(const wchar_t* exeName, DWORD parent = 0) {
  std::vector<DWORD> ids;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return ids;
  PROCESSENTRY32W e;
  e.dwSize = sizeof e;
  for (BOOL ok = Process32FirstW(snap, &e); ok; ok = Process32NextW(snap, &e))
    if ((!parent || e.th32ParentProcessID == parent) && _wcsicmp(e.szExeFile, exeName) == 0)
      ids.push_back(e.th32ProcessID);
  CloseHandle(snap);
  return ids;
}

// The ids of this process's children that run the named program.
inline std::vector<DWORD> ChildProcessIds(const wchar_t* exeName) {
  return ProcessIds(exeName, GetCurrentProcessId());
}

}  // namespace trvtest
