#pragma once
// Shared pieces of the installer tests: an answerer for the installer's
// message boxes, fixture packages made with the package writer, an install
// run in this process, and the restart-rename list put back as it was.
#include <windows.h>

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "FileInstall.h"
#include "InstallWorker.h"
#include "InstallerMain.h"
#include "InstallerMessages.h"
#include "InstallerState.h"
#include "PathMacros.h"
#include "PayloadWriter.h"
#include "SetupPackage.h"
#include "TestSupport.h"
#include "UninstallRecord.h"
#include "Uninstaller.h"
#include "WideText.h"

namespace trvinst {

// A value of the key in the 64-bit view (the same key for a value that is
// not redirected); false when missing.
inline bool ReadValue64(HKEY hive, const wchar_t* path, const wchar_t* name, std::string& out) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(hive, path, 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
    return false;
  DWORD size = 0, type = 0;
  bool ok = RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS;
  if (ok) {
    out.assign(size, '\0');
    ok = RegQueryValueExW(key, name, nullptr, &type, (BYTE*)&out[0], &size) == ERROR_SUCCESS;
    out.resize(size);
  }
  RegCloseKey(key);
  return ok;
}

// The text of a value in the 64-bit view; empty when missing.
inline std::wstring ReadString64(HKEY hive, const std::wstring& path, const wchar_t* name) {
  std::string raw;
  if (!ReadValue64(hive, path.c_str(), name, raw)) return std::wstring();
  return std::wstring(reinterpret_cast<const wchar_t*>(raw.data()), raw.size() / 2).c_str();
}

// Sets the key's default value in the 64-bit view, creating the key.
inline bool WriteDefault64(HKEY hive, const std::wstring& path, const std::wstring& text) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(hive, path.c_str(), 0, nullptr, 0, KEY_WRITE | KEY_WOW64_64KEY, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return false;
  LONG r = RegSetValueExW(key, nullptr, 0, REG_SZ, (const BYTE*)text.c_str(), DWORD((text.size() + 1) * 2));
  RegCloseKey(key);
  return r == ERROR_SUCCESS;
}

// The REG_DWORD value in the 64-bit view; 0 when missing.
inline uint32_t ReadDword64(HKEY hive, const std::wstring& path, const wchar_t* name) {
  std::string raw;
  if (!ReadValue64(hive, path.c_str(), name, raw) || raw.size() != sizeof(uint32_t)) return 0;
  return *reinterpret_cast<const uint32_t*>(raw.data());
}

// Deletes parent\name with everything below it in the 64-bit view.
inline void DeleteTree64(HKEY hive, const wchar_t* parent, const wchar_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(hive, parent, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS) return;
  RegDeleteTreeW(key, name);
  RegCloseKey(key);
}

inline bool KeyExists64(HKEY hive, const std::wstring& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(hive, path.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// Records every box of the installer and answers it from a queue; with the
// queue empty, OK for plain boxes, Cancel for Retry/Cancel, No for Yes/No.
class Boxes {
 public:
  struct Shown {
    std::wstring text, caption;
    UINT style;
  };
  Boxes() {
    Current() = this;
    previous_ = SetInstallerMessageHandler(&Answer);
  }
  ~Boxes() {
    SetInstallerMessageHandler(previous_);
    Current() = nullptr;
  }
  Boxes(const Boxes&) = delete;
  Boxes& operator=(const Boxes&) = delete;

  std::vector<Shown> shown;
  std::deque<int> answers;
  // Called for each box once its answer is chosen, before it is returned
  // (on the thread that shows the box).
  std::function<void(const Shown&)> onShow;

  bool AnyContains(const std::wstring& part) const {
    for (const Shown& s : shown)
      if (s.text.find(part) != std::wstring::npos) return true;
    return false;
  }
  std::wstring All() const {
    std::wstring all;
    for (const Shown& s : shown) all += s.text + L" | ";
    return all;
  }

 private:
  static Boxes*& Current() {
    static Boxes* current = nullptr;
    return current;
  }
  static int Answer(HWND, const wchar_t* text, const wchar_t* caption, UINT style) {
    Boxes* b = Current();
    if (!b) return IDCANCEL;
    Shown s{text ? text : L"", caption ? caption : L"", style};
    b->shown.push_back(s);
    int answer = IDOK;
    UINT kind = style & MB_TYPEMASK;
    if (!b->answers.empty()) {
      answer = b->answers.front();
      b->answers.pop_front();
    } else if (kind == MB_RETRYCANCEL || kind == MB_YESNOCANCEL) {
      answer = IDCANCEL;
    } else if (kind == MB_YESNO) {
      answer = IDNO;
    }
    if (b->onShow) b->onShow(s);
    return answer;
  }
  InstallerMessageFn previous_ = nullptr;
};

// CR LF joined lines, the script form.
inline std::string Lines(std::initializer_list<const char*> lines) {
  std::string out;
  for (const char* l : lines) out += std::string(l) + "\r\n";
  return out;
}

// A package: the script as "setup.dat" and the given entries, in a copy of
// the engine at path.
inline bool MakePackage(const std::wstring& path, const std::string& script,
                        const std::vector<std::pair<std::string, std::string>>& entries) {
  PayloadWriter writer;
  if (!writer.AddBytes("setup.dat", script)) return false;
  for (const auto& e : entries)
    if (!writer.AddBytes(e.first.c_str(), e.second)) return false;
  return EmbedPayload((trvtest::BinDir() + L"Brenlow.exe").c_str(), writer.Build(), path.c_str());
}

// The restart-rename list of the system, put back when the test ends: the
// tests' own requests (the running test program's uninstaller copy among
// them) must never be carried out by the prefix's next start.
class SavedPendingRenames {
 public:
  SavedPendingRenames() { present_ = Read(data_); }
  ~SavedPendingRenames() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_SET_VALUE | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
      return;
    if (present_)
      RegSetValueExW(key, kValue, 0, REG_MULTI_SZ, (const BYTE*)data_.data(), DWORD(data_.size()));
    else
      RegDeleteValueW(key, kValue);
    RegCloseKey(key);
  }
  SavedPendingRenames(const SavedPendingRenames&) = delete;
  SavedPendingRenames& operator=(const SavedPendingRenames&) = delete;

  // The list's texts as they are now (source, target pairs; empty target = delete).
  static std::vector<std::wstring> Current() {
    std::string raw;
    std::vector<std::wstring> out;
    if (!Read(raw)) return out;
    const wchar_t* p = reinterpret_cast<const wchar_t*>(raw.data());
    size_t n = raw.size() / 2;
    size_t start = 0;
    for (size_t i = 0; i < n; ++i)
      if (p[i] == 0) {
        out.push_back(std::wstring(p + start, p + i));
        start = i + 1;
      }
    return out;
  }
  // True when some entry of the list names the path (after its "\??\" prefix).
  static bool Holds(const std::wstring& path) {
    for (const std::wstring& s : Current()) {
      std::wstring t = s.rfind(L"\\??\\", 0) == 0 ? s.substr(4) : s;
      if (t.rfind(L"!", 0) == 0) t = t.substr(1);
      if (_wcsicmp(t.c_str(), path.c_str()) == 0) return true;
    }
    return false;
  }

 private:
  static constexpr const wchar_t* kKey = L"System\\CurrentControlSet\\Control\\Session Manager";
  static constexpr const wchar_t* kValue = L"PendingFileRenameOperations";
  static bool Read(std::string& out) {
    return ReadValue64(HKEY_LOCAL_MACHINE, kKey, kValue, out);
  }
  std::string data_;
  bool present_ = false;
};

// The installer state of a fresh process, with this process's 64-bit flag.
inline void FreshState(bool silent = true) {
  ResetInstallerState();
  BOOL wow = FALSE;
  IsWow64Process(GetCurrentProcess(), &wow);
  SetWow64(wow != FALSE);
  SetSilent(silent);
  SetArguments(L"");
  DllRegistrationList().Clear();
  IconOptions().Clear();
  RunOptions().Clear();
  ResetUninstallRecordWritten();
}

// The copy of the suite's uninstaller that an uninstall run leaves in the
// 64-bit program folder, and that folder.
inline void RemoveSuiteUninstallerCopy() {
  FreshState();
  SetUse64BitFolders(true);
  XString copy(L"<Program Files>DalquistUninstall\\Uninstall-Trevalo Video.exe");
  ExpandPathMacros(copy);
  DeleteFileW(copy.GetText());
  XString folder(L"<Program Files>DalquistUninstall");
  ExpandPathMacros(folder);
  RemoveDirectoryW(folder.GetText());
}

// A package opened in this process as the run's package (adminOnly: as
// the elevated child opens it).
class OpenedPackage {
 public:
  explicit OpenedPackage(const std::wstring& exe, bool adminOnly = false) {
    module_ = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    package_ = new SetupPackage(module_, failed, adminOnly);
    SetPackage(package_);
  }
  ~OpenedPackage() {
    SetPackage(nullptr);
    delete package_;
    if (module_) FreeLibrary(module_);
  }
  OpenedPackage(const OpenedPackage&) = delete;
  OpenedPackage& operator=(const OpenedPackage&) = delete;
  bool failed = false;
  SetupPackage* package() const { return package_; }

 private:
  HMODULE module_ = nullptr;
  SetupPackage* package_ = nullptr;
};

// Installs a package in this process as the elevated child does (silent,
// no parent); true when the install succeeded.
inline bool InstallHere(const std::wstring& exe, const std::wstring& arguments = L"") {
  FreshState(true);
  SetArguments(arguments.c_str());
  OpenedPackage package(exe);
  if (package.failed) return false;
  return RunInstall();
}

// Runs the uninstall worker here for the record, as the uninstaller that
// the record's uninstall string starts does.
inline void UninstallRecordHere(const XString& record) {
  FreshState();
  XString project = ProjectFromRecordPath(record.GetText());
  SetUninstallTarget(record, project, InstallFolderFromRegistry(project.GetText()));
  UninstallWorker(nullptr, nullptr);
}

inline std::wstring ReadWide(const std::wstring& path) {
  std::string b = trvtest::ReadBytes(path);
  return std::wstring(reinterpret_cast<const wchar_t*>(b.data()), b.size() / 2);
}

inline std::wstring ProgramFiles64() {
  std::string raw;
  ReadValue64(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion", L"ProgramFilesDir", raw);
  return std::wstring(reinterpret_cast<const wchar_t*>(raw.c_str())) + L"\\";
}
inline std::wstring ProgramFiles32() {
  wchar_t buf[MAX_PATH] = {};
  DWORD size = sizeof buf;
  RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion", L"ProgramFilesDir",
               RRF_RT_REG_SZ, nullptr, buf, &size);
  return std::wstring(buf) + L"\\";
}

}  // namespace trvinst
