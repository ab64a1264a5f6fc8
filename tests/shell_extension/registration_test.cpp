// Registration of the server with the system's regsvr32, read back with the
// registry and with reg query: every key and value it writes, the type
// library, and that unregistration takes away exactly what it wrote.
#include <windows.h>
#include <oleauto.h>

#include <string>

#include <gtest/gtest.h>

#include "ShellTestSupport.h"

namespace {

using sarnettest::ServerPath;

// The default value (or the named one) of a key under HKEY_CLASSES_ROOT;
// false when the key or value is missing.
bool ReadClassValue(const std::wstring& key, const wchar_t* name, std::wstring& value) {
  wchar_t buf[2048];
  DWORD size = sizeof buf;
  if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), name, RRF_RT_REG_SZ, nullptr, buf, &size) !=
      ERROR_SUCCESS)
    return false;
  value = buf;
  return true;
}

bool ClassKeyExists(const std::wstring& key) {
  HKEY h = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
  RegCloseKey(h);
  return true;
}

int Regsvr32(const wchar_t* options) {
  return (int)trvtest::RunAndWait(std::wstring(L"regsvr32.exe ") + options + L" \"" +
                                  ServerPath() + L"\"");
}

const std::wstring kClassKey = std::wstring(L"CLSID\\") + kClsidText;

struct ExpectedValue {
  std::wstring key;
  const wchar_t* name;  // null: the default value
  std::wstring value;
};

std::vector<ExpectedValue> ServerValues() {
  return {
      {L"Sarnet.TrvVideoShell.1", nullptr, L"TrvVideoShell Class"},
      {L"Sarnet.TrvVideoShell.1\\CLSID", nullptr, kClsidText},
      {L"Sarnet.TrvVideoShell", nullptr, L"TrvVideoShell Class"},
      {L"Sarnet.TrvVideoShell\\CLSID", nullptr, kClsidText},
      {L"Sarnet.TrvVideoShell\\CurVer", nullptr, L"Sarnet.TrvVideoShell.1"},
      {kClassKey, nullptr, L"TrvVideoShell Class"},
      {kClassKey + L"\\ProgID", nullptr, L"Sarnet.TrvVideoShell.1"},
      {kClassKey + L"\\VersionIndependentProgID", nullptr, L"Sarnet.TrvVideoShell"},
      {kClassKey + L"\\Programmable", nullptr, L""},
      {kClassKey + L"\\InprocServer32", nullptr, ServerPath()},
      {kClassKey + L"\\InprocServer32", L"ThreadingModel", L"Apartment"},
      {kClassKey + L"\\TypeLib", nullptr, kTypeLibIdText},
      {std::wstring(L"TypeLib\\") + kTypeLibIdText + L"\\1.0", nullptr,
       L"Sarnet 1.0 Type Library"},
      {L"Interface\\{F8C5B3D7-3BBF-4BCD-89AA-9DF5B82947AA}", nullptr, L"ITrvVideoShell"},
  };
}

// The values as the system's reg tool shows them: the key's name, the
// value's name (or its default-value marker), REG_SZ and the text.
void ExpectRegQueryShows(const ExpectedValue& v) {
  std::wstring command = L"reg.exe query \"HKCR\\" + v.key + L"\" ";
  command += v.name ? std::wstring(L"/v ") + v.name : std::wstring(L"/ve");
  std::string out;
  DWORD code = 1;
  ASSERT_TRUE(sarnettest::RunCaptured(command, out, &code)) << command;
  EXPECT_EQ(0u, code) << command << "\n" << out;
  EXPECT_NE(std::string::npos, out.find("REG_SZ")) << out;
  if (!v.value.empty()) {
    EXPECT_NE(std::string::npos, out.find(trvtest::Narrow(v.value))) << command << "\n" << out;
  }
}

TEST(Registration, WritesEveryKeyAndValueOfTheServer) {
  ASSERT_EQ(0, Regsvr32(L"/s"));
  for (const ExpectedValue& v : ServerValues()) {
    std::wstring value;
    ASSERT_TRUE(ReadClassValue(v.key, v.name, value)) << v.key;
    EXPECT_EQ(v.value, value) << v.key;
    ExpectRegQueryShows(v);
  }
  // The type library it registered is the one embedded in the server.
  ITypeLib* library = nullptr;
  ASSERT_EQ(S_OK, LoadRegTypeLib(kTrvShellTypeLibId, 1, 0, LOCALE_NEUTRAL, &library));
  BSTR path = nullptr;
  TLIBATTR* attributes = nullptr;
  ASSERT_EQ(S_OK, library->GetLibAttr(&attributes));
  EXPECT_EQ(1, attributes->wMajorVerNum);
  EXPECT_EQ(0, attributes->wMinorVerNum);
  library->ReleaseTLibAttr(attributes);
  library->Release();
  ASSERT_EQ(S_OK, QueryPathOfRegTypeLib(kTrvShellTypeLibId, 1, 0, LOCALE_NEUTRAL, &path));
  EXPECT_EQ(0, _wcsicmp(ServerPath().c_str(), path)) << path;
  SysFreeString(path);
}

// What others put beside and beneath the server's keys stays: the CLSID key
// itself, another class, and a subkey someone added under a ProgID.
TEST(Registration, UnregisteringRemovesWhatTheServerWroteAndNothingElse) {
  ASSERT_EQ(0, Regsvr32(L"/s"));
  const std::wstring otherClass = L"CLSID\\{0D7A5C11-5E3B-4C55-9C39-7C8A0F0A1B2C}";
  const std::wstring foreignSubKey = L"Sarnet.TrvVideoShell\\shellex";
  ASSERT_TRUE(RegSetKeyValueW(HKEY_CLASSES_ROOT, otherClass.c_str(), nullptr, REG_SZ, L"x", 4) ==
              ERROR_SUCCESS);
  ASSERT_TRUE(RegSetKeyValueW(HKEY_CLASSES_ROOT, foreignSubKey.c_str(), nullptr, REG_SZ, L"y",
                              4) == ERROR_SUCCESS);

  ASSERT_EQ(0, Regsvr32(L"/u /s"));
  EXPECT_FALSE(ClassKeyExists(kClassKey));
  EXPECT_FALSE(ClassKeyExists(L"Sarnet.TrvVideoShell.1"));
  EXPECT_FALSE(ClassKeyExists(L"Sarnet.TrvVideoShell\\CLSID"));
  EXPECT_FALSE(ClassKeyExists(L"Sarnet.TrvVideoShell\\CurVer"));
  EXPECT_FALSE(ClassKeyExists(std::wstring(L"TypeLib\\") + kTypeLibIdText + L"\\1.0"));
  EXPECT_FALSE(ClassKeyExists(L"Interface\\{F8C5B3D7-3BBF-4BCD-89AA-9DF5B82947AA}"));

  EXPECT_TRUE(ClassKeyExists(L"CLSID"));
  EXPECT_TRUE(ClassKeyExists(otherClass));
  std::wstring value;
  EXPECT_TRUE(ReadClassValue(foreignSubKey, nullptr, value));
  EXPECT_EQ(L"y", value);

  RegDeleteTreeW(HKEY_CLASSES_ROOT, otherClass.c_str());
  RegDeleteTreeW(HKEY_CLASSES_ROOT, L"Sarnet.TrvVideoShell");
  // The other tests use the registered server.
  ASSERT_EQ(0, Regsvr32(L"/s"));
  EXPECT_TRUE(ClassKeyExists(kClassKey));
}

}  // namespace
