// The registry helper against the prefix's real HKEY_CURRENT_USER, below the
// product key. Each test works in a subkey of its own that is removed again.
#include <windows.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Registry.h"
#include "XLists.h"

namespace {

// Root, hive and a unique test key below the product key; restores the
// settings root and removes the test key (with whatever is under it) at the end.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedRoot_ = GetRegistryRootPath();
    savedHive_ = GetRegistryDefaultHive();
    SetRegistryRoot();
    name_ = L"RegHelperTest-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(GetTickCount());
    key_ = std::wstring(kProductKey) + L"\\" + name_;
    SHDeleteKeyW(HKEY_CURRENT_USER, key_.c_str());
  }
  void TearDown() override {
    SHDeleteKeyW(HKEY_CURRENT_USER, key_.c_str());
    SetRegistryRoot(savedHive_, savedRoot_.IsEmpty() ? nullptr : savedRoot_.GetText());
  }

  // Test-key path, optionally with a subpath.
  std::wstring Key(const std::wstring& sub = L"") const {
    return sub.empty() ? key_ : key_ + L"\\" + sub;
  }
  static bool KeyExists(const std::wstring& path) {
    HKEY k = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
      return false;
    RegCloseKey(k);
    return true;
  }
  // Stores a value with the system calls, so reads are checked against what
  // the registry really holds.
  void Put(const std::wstring& sub, const wchar_t* name, DWORD type, const void* data,
           DWORD bytes) {
    HKEY k = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, Key(sub).c_str(), 0, nullptr, 0,
                                             KEY_WRITE, nullptr, &k, nullptr));
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(k, name, 0, type, (const BYTE*)data, bytes));
    RegCloseKey(k);
  }
  void PutText(const std::wstring& sub, const wchar_t* name, DWORD type, const wchar_t* text) {
    Put(sub, name, type, text, DWORD((wcslen(text) + 1) * 2));
  }
  // Type and bytes of a value as the registry holds it.
  bool Get(const std::wstring& sub, const wchar_t* name, DWORD& type, std::string& bytes) {
    HKEY k = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, Key(sub).c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
      return false;
    BYTE buf[4096];
    DWORD n = sizeof buf;
    LONG rc = RegQueryValueExW(k, name, nullptr, &type, buf, &n);
    RegCloseKey(k);
    if (rc != ERROR_SUCCESS) return false;
    bytes.assign((const char*)buf, n);
    return true;
  }
  static std::vector<std::wstring> Names(const XStringList& list) {
    std::vector<std::wstring> v;
    for (int64_t i = 0; i < list.GetCount(); i++) v.push_back(list.GetAt(i)->GetText());
    return v;
  }

  std::wstring name_, key_;
  XString savedRoot_;
  HKEY savedHive_ = nullptr;
};

TEST_F(RegistryTest, WritesAndReadsBackDwordsTextsAndRawValues) {
  ASSERT_TRUE(RegWriteDword(0xDEADBEEF, L"Count", HKEY_CURRENT_USER, Key().c_str()));
  EXPECT_EQ(0xDEADBEEFu, RegReadDword(L"Count", HKEY_CURRENT_USER, Key().c_str()));
  // Hive 0 is the default hive.
  EXPECT_EQ(0xDEADBEEFu, RegReadDword(L"Count", nullptr, Key().c_str()));

  // A text is stored with its NUL, as REG_SZ.
  const wchar_t text[] = L"C:\\Videos\\Out put\\";
  ASSERT_TRUE(RegWriteValue(text, sizeof text, REG_SZ, L"Folder", nullptr, Key().c_str()));
  DWORD type = 0;
  std::string bytes;
  ASSERT_TRUE(Get(L"", L"Folder", type, bytes));
  EXPECT_EQ(DWORD(REG_SZ), type);
  EXPECT_EQ(sizeof text, bytes.size());
  EXPECT_STREQ(text, RegReadString(L"Folder", nullptr, Key().c_str()).GetText());
  ASSERT_TRUE(RegWriteString(L"second", L"Other", nullptr, Key().c_str()));
  ASSERT_TRUE(Get(L"", L"Other", type, bytes));
  EXPECT_EQ(14u, bytes.size());

  // Raw binary round trip.
  const unsigned char blob[] = {0, 1, 2, 0xFF, 0x80, 7};
  ASSERT_TRUE(RegWriteValue(blob, sizeof blob, REG_BINARY, L"Blob", nullptr, Key().c_str()));
  unsigned char back[6] = {};
  bool failed = true;
  RegReadValue(back, sizeof back, REG_BINARY, L"Blob", nullptr, Key().c_str(), &failed);
  EXPECT_FALSE(failed);
  EXPECT_EQ(0, memcmp(blob, back, sizeof blob));

  // Null and empty value names both address the default value.
  ASSERT_TRUE(RegWriteDword(17, nullptr, nullptr, Key().c_str()));
  EXPECT_EQ(17u, RegReadDword(L"", nullptr, Key().c_str()));
  ASSERT_TRUE(RegWriteString(L"dflt", L"", nullptr, Key().c_str()));
  EXPECT_STREQ(L"dflt", RegReadString(nullptr, nullptr, Key().c_str()).GetText());
}

TEST_F(RegistryTest, NullPathMeansTheRootAndAGivenPathReplacesIt) {
  // The test key becomes the root: a null path then addresses it.
  SetRegistryRoot(HKEY_CURRENT_USER, Key().c_str());
  ASSERT_TRUE(RegWriteDword(5, L"AtRoot", nullptr, nullptr));
  DWORD type = 0;
  std::string bytes;
  ASSERT_TRUE(Get(L"", L"AtRoot", type, bytes));
  EXPECT_EQ(5u, RegReadDword(L"AtRoot", nullptr, nullptr));
  // A relative-looking path is not taken below the root: it is a full path
  // under the hive.
  std::wstring full = Key(L"Full");
  ASSERT_TRUE(RegWriteDword(6, L"V", nullptr, full.c_str()));
  EXPECT_TRUE(KeyExists(full));
  EXPECT_FALSE(KeyExists(Key(Key(L"Full"))));
  EXPECT_EQ(6u, RegReadDword(L"V", nullptr, full.c_str()));
  EXPECT_EQ(0u, RegReadDword(L"V", nullptr, nullptr));
}

TEST_F(RegistryTest, TypeMismatchesAnswerNothing) {
  PutText(L"", L"Expand", REG_EXPAND_SZ, L"%SystemRoot%\\x");
  PutText(L"", L"Plain", REG_SZ, L"plain text");
  DWORD d = 1234;
  Put(L"", L"Dword", REG_DWORD, &d, sizeof d);
  unsigned char four[4] = {1, 2, 3, 4};
  Put(L"", L"Bin4", REG_BINARY, four, sizeof four);
  unsigned long long q = 99;
  Put(L"", L"Qword", REG_QWORD, &q, sizeof q);

  // REG_EXPAND_SZ reads as a text, unexpanded.
  EXPECT_STREQ(L"%SystemRoot%\\x", RegReadString(L"Expand", nullptr, Key().c_str()).GetText());
  // A REG_SZ value where REG_EXPAND_SZ is expected fails, the buffer zeroed.
  wchar_t buf[32];
  wmemset(buf, L'x', 32);
  bool failed = false;
  RegReadValue(buf, sizeof buf, REG_EXPAND_SZ, L"Plain", nullptr, Key().c_str(), &failed);
  EXPECT_TRUE(failed);
  for (wchar_t c : buf) ASSERT_EQ(0, c);
  // ...while REG_EXPAND_SZ where REG_SZ is expected is accepted.
  RegReadValue(buf, sizeof buf, REG_SZ, L"Expand", nullptr, Key().c_str(), &failed);
  EXPECT_FALSE(failed);
  EXPECT_STREQ(L"%SystemRoot%\\x", buf);

  // A DWORD read as text is empty; texts, binaries and QWORDs read as DWORD are 0.
  EXPECT_TRUE(RegReadString(L"Dword", nullptr, Key().c_str()).IsEmpty());
  EXPECT_EQ(1234u, RegReadDword(L"Dword", nullptr, Key().c_str()));
  EXPECT_EQ(0u, RegReadDword(L"Plain", nullptr, Key().c_str()));
  EXPECT_EQ(0u, RegReadDword(L"Bin4", nullptr, Key().c_str()));
  EXPECT_EQ(0u, RegReadDword(L"Qword", nullptr, Key().c_str()));

  // A buffer too small fails and is zeroed whole.
  wchar_t small[3] = {L'a', L'b', L'c'};
  RegReadValue(small, sizeof small, REG_SZ, L"Plain", nullptr, Key().c_str(), &failed);
  EXPECT_TRUE(failed);
  EXPECT_EQ(0, small[0] | small[1] | small[2]);
  // A missing value fails the same way, also without the out flag.
  DWORD filler = 0xFFFFFFFF;
  RegReadValue(&filler, sizeof filler, REG_DWORD, L"Missing", nullptr, Key().c_str());
  EXPECT_EQ(0u, filler);
}

TEST_F(RegistryTest, TextsWithoutNulEmptyAndMissingValues) {
  // Stored without its NUL: still read back whole.
  const wchar_t raw[] = {L'a', L'b', L'c', L'd', L'e'};
  Put(L"", L"NoNul", REG_SZ, raw, sizeof raw);
  EXPECT_STREQ(L"abcde", RegReadString(L"NoNul", nullptr, Key().c_str()).GetText());
  // Longer than the inline buffer of the string type.
  std::wstring longText(700, L'q');
  longText += L"end";
  PutText(L"", L"Long", REG_SZ, longText.c_str());
  EXPECT_STREQ(longText.c_str(), RegReadString(L"Long", nullptr, Key().c_str()).GetText());
  // Size 0 and missing values are both empty.
  Put(L"", L"Zero", REG_SZ, L"", 0);
  EXPECT_TRUE(RegReadString(L"Zero", nullptr, Key().c_str()).IsEmpty());
  EXPECT_TRUE(RegReadString(L"Absent", nullptr, Key().c_str()).IsEmpty());
  EXPECT_EQ(0u, RegReadDword(L"Absent", nullptr, Key().c_str()));
}

TEST_F(RegistryTest, ReadingUnderAMissingKeyLeavesTheKeyBehind) {
  std::wstring missing = Key(L"Never\\Written");
  ASSERT_FALSE(KeyExists(missing));
  EXPECT_EQ(0u, RegReadDword(L"X", nullptr, missing.c_str()));
  EXPECT_TRUE(KeyExists(missing));
  std::wstring missing2 = Key(L"Also\\Missing");
  EXPECT_TRUE(RegReadString(L"Y", nullptr, missing2.c_str()).IsEmpty());
  EXPECT_TRUE(KeyExists(missing2));
}

TEST_F(RegistryTest, EnumeratesSubkeysOfAPathOrOfAnOpenKey) {
  const wchar_t* names[] = {L"Alpha", L"beta", L"Gamma \"x\"", L"d"};
  for (auto n : names) ASSERT_TRUE(RegWriteDword(1, L"v", nullptr, Key(n).c_str()));
  ASSERT_TRUE(RegWriteDword(1, L"v", nullptr, Key(L"Alpha\\Grandchild").c_str()));

  XStringList list;
  list.Add(L"stale", 9);
  ASSERT_TRUE(RegEnumSubKeys(HKEY_CURRENT_USER, Key().c_str(), list));
  std::vector<std::wstring> got = Names(list);
  std::vector<std::wstring> want(names, names + 4);
  std::sort(got.begin(), got.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(want, got);  // direct children only; the old entry is gone
  for (int64_t i = 0; i < list.GetCount(); i++) EXPECT_EQ(0u, list.GetAt(i)->itemData);

  // Empty path: the handle itself is enumerated and stays open.
  HKEY k = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, Key().c_str(), 0, KEY_READ, &k));
  XStringList viaHandle;
  ASSERT_TRUE(RegEnumSubKeys(k, L"", viaHandle));
  EXPECT_EQ(Names(list), Names(viaHandle));  // same registry order
  XStringList viaNull;
  ASSERT_TRUE(RegEnumSubKeys(k, nullptr, viaNull));
  EXPECT_EQ(4, viaNull.GetCount());
  DWORD subkeys = 0;
  EXPECT_EQ(ERROR_SUCCESS, RegQueryInfoKeyW(k, nullptr, nullptr, nullptr, &subkeys, nullptr,
                                            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
  RegCloseKey(k);

  // A key without subkeys: true and empty.
  XStringList none;
  none.Add(L"stale");
  EXPECT_TRUE(RegEnumSubKeys(HKEY_CURRENT_USER, Key(L"d").c_str(), none));
  EXPECT_EQ(0, none.GetCount());
}

TEST_F(RegistryTest, EnumerationOfAKeyThatCannotBeOpenedIsFalseAndEmpty) {
  // A key name component longer than the registry allows can be neither
  // created nor opened.
  std::wstring tooLong = Key(std::wstring(300, L'k'));
  XStringList list;
  list.Add(L"stale");
  EXPECT_FALSE(RegEnumSubKeys(HKEY_CURRENT_USER, tooLong.c_str(), list));
  EXPECT_EQ(0, list.GetCount());
}

TEST_F(RegistryTest, DeleteKeyTreeRemovesAllDescendantsAndNothingElse) {
  ASSERT_TRUE(RegWriteDword(1, L"v", nullptr, Key(L"Profiles\\A\\B\\C").c_str()));
  ASSERT_TRUE(RegWriteDword(1, L"v", nullptr, Key(L"Profiles\\A\\B2").c_str()));
  ASSERT_TRUE(RegWriteDword(1, L"v", nullptr, Key(L"Profiles\\A\\B\\C2\\D").c_str()));
  ASSERT_TRUE(RegWriteDword(1, L"v", nullptr, Key(L"Profiles\\Sibling").c_str()));
  ASSERT_TRUE(RegWriteDword(1, L"v", nullptr, Key(L"Profiles\\A2").c_str()));

  DeleteKeyTree(HKEY_CURRENT_USER, Key(L"Profiles").c_str(), L"A");
  EXPECT_FALSE(KeyExists(Key(L"Profiles\\A")));
  EXPECT_TRUE(KeyExists(Key(L"Profiles\\Sibling")));
  EXPECT_TRUE(KeyExists(Key(L"Profiles\\A2")));
  EXPECT_EQ(1u, RegReadDword(L"v", nullptr, Key(L"Profiles\\A2").c_str()));

  // Nothing happens for a null or empty key name.
  DeleteKeyTree(HKEY_CURRENT_USER, Key().c_str(), L"");
  DeleteKeyTree(HKEY_CURRENT_USER, Key().c_str(), nullptr);
  EXPECT_TRUE(KeyExists(Key(L"Profiles")));
}

TEST_F(RegistryTest, DeleteKeyTreeParentWithAndWithoutTrailingBackslash) {
  struct Case {
    const wchar_t* suffix;
  } cases[] = {{L""}, {L"\\"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.suffix);
    ASSERT_TRUE(RegWriteDword(1, L"v", nullptr, Key(L"Codec\\\"P\" x\\Sub").c_str()));
    ASSERT_TRUE(RegWriteDword(1, L"v", nullptr, Key(L"Codec\\Keep").c_str()));
    std::wstring parent = Key(L"Codec") + c.suffix;
    DeleteKeyTree(nullptr, parent.c_str(), L"\"P\" x");
    EXPECT_FALSE(KeyExists(Key(L"Codec\\\"P\" x")));
    EXPECT_TRUE(KeyExists(Key(L"Codec\\Keep")));
  }
}

TEST_F(RegistryTest, DeleteKeyTreeWithNullParentWorksBelowTheRoot) {
  SetRegistryRoot(HKEY_CURRENT_USER, Key().c_str());
  ASSERT_TRUE(RegWriteDword(1, L"v", nullptr, Key(L"Gone\\Deep").c_str()));
  DeleteKeyTree(nullptr, nullptr, L"Gone");
  EXPECT_FALSE(KeyExists(Key(L"Gone")));
  EXPECT_TRUE(KeyExists(Key()));
}

TEST_F(RegistryTest, BeforeTheRootIsSetNullPathsAndHivesFailQuietly) {
  SetRegistryRoot(nullptr, nullptr);
  EXPECT_TRUE(GetRegistryRootPath().IsEmpty());
  EXPECT_EQ(nullptr, OpenSettingsKey(KEY_READ, nullptr, nullptr));
  EXPECT_EQ(nullptr, OpenSettingsKey(KEY_READ, HKEY_CURRENT_USER, nullptr));
  EXPECT_FALSE(RegWriteDword(1, L"Orphan", HKEY_CURRENT_USER, nullptr));
  EXPECT_FALSE(RegWriteString(L"x", L"Orphan", HKEY_CURRENT_USER, nullptr));
  EXPECT_EQ(0u, RegReadDword(L"Orphan", HKEY_CURRENT_USER, nullptr));
  EXPECT_TRUE(RegReadString(L"Orphan", HKEY_CURRENT_USER, nullptr).IsEmpty());
  // Hive 0 has no default to fall back on: the named key is not created.
  std::wstring k = Key(L"NoHive");
  EXPECT_FALSE(RegWriteDword(1, L"v", nullptr, k.c_str()));
  EXPECT_EQ(0u, RegReadDword(L"v", nullptr, k.c_str()));
  XStringList list;
  EXPECT_FALSE(RegEnumSubKeys(nullptr, k.c_str(), list));
  EXPECT_FALSE(KeyExists(k));
  EXPECT_FALSE(KeyExists(Key()));
  // Nothing was written at the top of the hive either.
  EXPECT_EQ(0u, RegReadDword(L"Orphan", HKEY_CURRENT_USER, L"Software"));

  // The product root once set.
  SetRegistryRoot();
  EXPECT_STREQ(kProductKey, GetRegistryRootPath().GetText());
  EXPECT_EQ(HKEY_CURRENT_USER, GetRegistryDefaultHive());
}

TEST_F(RegistryTest, OpenAndCloseKeyHolders) {
  HKEY k = OpenSettingsKey(kRegWriteAccess, nullptr, Key(L"Open").c_str());
  ASSERT_NE(nullptr, k);
  EXPECT_TRUE(KeyExists(Key(L"Open")));
  CloseSettingsKey(k);
  EXPECT_EQ(nullptr, k);
  CloseSettingsKey(k);  // a null holder is left alone
  // An empty path gives null without a system call.
  EXPECT_EQ(nullptr, OpenSettingsKey(KEY_READ, HKEY_CURRENT_USER, L""));
}

}  // namespace
