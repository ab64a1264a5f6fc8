#pragma once
// Helpers for the media tests that use the test plug-ins and the stand-in
// ffprobe: where they are, a program folder laid out per test, the call log
// the plug-ins write, and a guard that puts a registry value back as it was.
#include <windows.h>
#include <string>
#include <vector>

#include "CodecDiscovery.h"
#include "TestSupport.h"

namespace mediatest {

inline std::wstring FixturesDir() { return trvtest::BinDir() + L"media_fixtures\\"; }

// Copies bin\media_fixtures\<name> to dest (folders made as needed).
inline bool CopyFixture(const std::wstring& name, const std::wstring& dest) {
  std::wstring folder = dest.substr(0, dest.find_last_of(L'\\'));
  for (size_t p = folder.find(L'\\', 3); ; p = folder.find(L'\\', p + 1)) {
    CreateDirectoryW(folder.substr(0, p).c_str(), nullptr);
    if (p == std::wstring::npos) break;
  }
  return CopyFileW((FixturesDir() + name).c_str(), dest.c_str(), FALSE) != 0;
}

// Points the media layer at a folder for the life of the object.
class ProgramFolderScope {
 public:
  explicit ProgramFolderScope(const std::wstring& folder) { SetMediaProgramFolder(folder.c_str()); }
  ~ProgramFolderScope() { SetMediaProgramFolder(nullptr); }
};

// The plug-ins append one line per call to the file named by TRV_PLUGIN_LOG.
class PluginLog {
 public:
  explicit PluginLog(const std::wstring& path) : path_(path) {
    DeleteFileW(path_.c_str());
    SetEnvironmentVariableW(L"TRV_PLUGIN_LOG", path_.c_str());
  }
  ~PluginLog() { SetEnvironmentVariableW(L"TRV_PLUGIN_LOG", nullptr); }
  std::vector<std::string> Lines() const {
    std::vector<std::string> out;
    std::string all = trvtest::ReadBytes(path_);
    size_t pos = 0;
    while (pos < all.size()) {
      size_t end = all.find('\n', pos);
      if (end == std::string::npos) end = all.size();
      out.push_back(all.substr(pos, end - pos));
      pos = end + 1;
    }
    return out;
  }
  void Clear() const { DeleteFileW(path_.c_str()); }

 private:
  std::wstring path_;
};

// Saves a value (REG_SZ) of an absolute key under HKEY_CURRENT_USER and puts
// it back, or deletes it when it was not there, when the guard goes.
class RegValueGuard {
 public:
  RegValueGuard(const wchar_t* key, const wchar_t* value) : key_(key), value_(value) {
    HKEY k = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_QUERY_VALUE, &k) == ERROR_SUCCESS) {
      DWORD type = 0, size = 0;
      if (RegQueryValueExW(k, value, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        data_.resize(size);
        if (RegQueryValueExW(k, value, nullptr, &type, data_.data(), &size) == ERROR_SUCCESS) {
          existed_ = true;
          type_ = type;
        }
      }
      RegCloseKey(k);
    }
  }
  ~RegValueGuard() {
    HKEY k = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, key_.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k,
                        nullptr) != ERROR_SUCCESS)
      return;
    if (existed_)
      RegSetValueExW(k, value_.c_str(), 0, type_, data_.data(), (DWORD)data_.size());
    else
      RegDeleteValueW(k, value_.c_str());
    RegCloseKey(k);
  }
  // Sets the value to a text now.
  void Set(const std::wstring& text) const {
    HKEY k = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, key_.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k,
                        nullptr) != ERROR_SUCCESS)
      return;
    RegSetValueExW(k, value_.c_str(), 0, REG_SZ, (const BYTE*)text.c_str(),
                   (DWORD)((text.size() + 1) * 2));
    RegCloseKey(k);
  }
  // The value's text now; "<missing>" when there is none.
  std::wstring Get() const {
    HKEY k = nullptr;
    std::wstring out = L"<missing>";
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key_.c_str(), 0, KEY_QUERY_VALUE, &k) != ERROR_SUCCESS)
      return out;
    wchar_t buf[2048];
    DWORD size = sizeof buf - 2, type = 0;
    if (RegQueryValueExW(k, value_.c_str(), nullptr, &type, (BYTE*)buf, &size) == ERROR_SUCCESS &&
        type == REG_SZ) {
      buf[size / 2] = 0;
      out = buf;
    }
    RegCloseKey(k);
    return out;
  }
  void Delete() const {
    HKEY k = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key_.c_str(), 0, KEY_SET_VALUE, &k) != ERROR_SUCCESS) return;
    RegDeleteValueW(k, value_.c_str());
    RegCloseKey(k);
  }

 private:
  std::wstring key_, value_;
  std::vector<BYTE> data_;
  DWORD type_ = REG_SZ;
  bool existed_ = false;
};

}  // namespace mediatest
