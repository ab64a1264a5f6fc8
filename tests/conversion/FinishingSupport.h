#pragma once
// What the tests of a run's end share: a settings root of the test's own in
// the real registry, and power requests recorded instead of made, with
// whether the process could have shut the machine down at that moment.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "Finishing.h"
#include "Registry.h"
#include "XString.h"

namespace finishtest {

// Points the settings root at a key of this test binary's own and removes it
// afterwards, so that the product's own values are never touched.
class TestSettingsRoot {
 public:
  TestSettingsRoot() {
    savedRoot_ = GetRegistryRootPath();
    savedHive_ = GetRegistryDefaultHive();
    name_ = L"TrevaloVideoTest-Finishing-" + std::to_wstring(GetCurrentProcessId());
    path_ = L"Software\\Morvane\\" + name_;
    SetRegistryRoot(HKEY_CURRENT_USER, path_.c_str());
  }
  ~TestSettingsRoot() {
    DeleteKeyTree(HKEY_CURRENT_USER, L"Software\\Morvane", name_.c_str());
    if (savedRoot_.IsEmpty())
      SetRegistryRoot();
    else
      SetRegistryRoot(savedHive_, savedRoot_.GetText());
  }
  const wchar_t* Path() const { return path_.c_str(); }

  // Straight from the registry, not through the helper under test.
  bool ReadDword(const wchar_t* name, DWORD& value) const {
    DWORD size = sizeof value;
    return RegGetValueW(HKEY_CURRENT_USER, path_.c_str(), name, RRF_RT_REG_DWORD, nullptr, &value,
                        &size) == ERROR_SUCCESS;
  }
  void WriteDword(const wchar_t* name, DWORD value) const {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, name, 0, REG_DWORD, (const BYTE*)&value, sizeof value);
    RegCloseKey(key);
  }

 private:
  XString savedRoot_;
  HKEY savedHive_ = nullptr;
  std::wstring name_;
  std::wstring path_;
};

// Whether SeShutdownPrivilege is enabled in the process token right now.
inline bool ShutdownPrivilegeEnabled() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  LUID luid;
  bool enabled = false;
  if (LookupPrivilegeValueW(nullptr, SE_SHUTDOWN_NAME, &luid)) {
    DWORD size = 0;
    GetTokenInformation(token, TokenPrivileges, nullptr, 0, &size);
    std::vector<BYTE> buffer(size ? size : 1);
    if (GetTokenInformation(token, TokenPrivileges, buffer.data(), size, &size)) {
      const TOKEN_PRIVILEGES* list = (const TOKEN_PRIVILEGES*)buffer.data();
      for (DWORD i = 0; i < list->PrivilegeCount; ++i)
        if (list->Privileges[i].Luid.LowPart == luid.LowPart &&
            list->Privileges[i].Luid.HighPart == luid.HighPart)
          enabled = (list->Privileges[i].Attributes & SE_PRIVILEGE_ENABLED) != 0;
    }
  }
  CloseHandle(token);
  return enabled;
}

// Records the requests instead of making them, and whether the process could
// have shut the machine down at that moment.
class RecordingPowerActions : public SystemPowerActions {
 public:
  std::vector<uint32_t> requests;
  std::vector<bool> privilegeEnabled;
  void Request(uint32_t action) override {
    requests.push_back(action);
    privilegeEnabled.push_back(ShutdownPrivilegeEnabled());
  }
};

class InstalledPowerActions {
 public:
  RecordingPowerActions recorder;
  InstalledPowerActions() { previous_ = SetSystemPowerActions(&recorder); }
  ~InstalledPowerActions() { SetSystemPowerActions(previous_); }

 private:
  SystemPowerActions* previous_ = nullptr;
};

}  // namespace finishtest
