// The script's "[Registry]" command: hives, types, macros and binary values
// from the package; without a parent process user values are written here.
#include <gtest/gtest.h>

#include "InstallerTestSupport.h"
#include "Registry.h"

namespace {

using trvinst::Boxes;

// Both hives are tested under this one subkey, and the test deletes it from each at the end. The
// case rows spell the same path out again, so the two must change together.
const wchar_t kKey[] = L"Software\\Morvane\\TrevaloVideoInstallerTest";

TEST(RegistryCommand, HivesTypesMacrosAndBinaryEntries) {
  trvtest::ScratchDir dir;
  std::wstring exe = dir / L"r.exe";
  // The explicit length keeps the zero byte: built from the literal alone, the string would end
  // after its first byte.
  const std::string blob("\x01\x00\xFF\x7F", 4);
  ASSERT_TRUE(trvinst::MakePackage(exe, "x\r\n", {{"blob.bin", blob}}));
  trvinst::FreshState();
  // Gives <Destination> its value, so "<Destination>x.exe" must be stored as C:\Dest\x.exe.
  SetInstallFolder(L"C:\\Dest\\");
  trvinst::OpenedPackage p(exe);
  Boxes boxes;
  struct Case {
    const wchar_t *hive, *key, *type, *name, *data;
  };
  // The type "whatever" is expected to end up as a string, and the lower-case "hklm" to write
  // nothing under HKLM.
  const Case cases[] = {
      {L"HKLM", L"Software\\Morvane\\TrevaloVideoInstallerTest", L"DWORD", L"D", L"4294967297"},
      {L"HKLM", L"Software\\Morvane\\TrevaloVideoInstallerTest", L"STRING", L"S", L"<Destination>x.exe"},
      {L"HKCU", L"Software\\Morvane\\TrevaloVideoInstallerTest", L"DWORD", L"UD", L"17"},
      {L"HKCU", L"Software\\Morvane\\TrevaloVideoInstallerTest", L"whatever", L"US", L"text"},
      {L"HKLM", L"Software\\Morvane\\TrevaloVideoInstallerTest", L"BINARY", L"B", L"blob.bin"},
      {L"HKLM", L"Software\\Morvane\\TrevaloVideoInstallerTest", L"BINARY", L"Missing", L"absent.bin"},
      {L"hklm", L"Software\\Morvane\\TrevaloVideoInstallerTest", L"DWORD", L"NoHive", L"1"},
  };
  for (const Case& c : cases)
    ApplyRegistryCommand(XString(c.hive), XString(c.key), XString(c.type), XString(c.name),
                         XString(c.data), nullptr);
  // 4294967297 is 2^32 + 1, so its low 32 bits are 1.
  EXPECT_EQ(RegReadDword(L"D", HKEY_LOCAL_MACHINE, kKey), 1u);  // cut to 32 bits
  EXPECT_STREQ(RegReadString(L"S", HKEY_LOCAL_MACHINE, kKey).GetText(), L"C:\\Dest\\x.exe");
  EXPECT_EQ(RegReadDword(L"UD", HKEY_CURRENT_USER, kKey), 17u);
  EXPECT_STREQ(RegReadString(L"US", HKEY_CURRENT_USER, kKey).GetText(), L"text");
  char bytes[8] = {};
  DWORD type = 0, size = sizeof bytes;
  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &k), ERROR_SUCCESS);
  // The size goes in as the buffer's 8 bytes and comes back as the 4 stored, so the comparison
  // below checks length as well as content.
  EXPECT_EQ(RegQueryValueExW(k, L"B", nullptr, &type, (BYTE*)bytes, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, DWORD(REG_BINARY));
  EXPECT_EQ(std::string(bytes, size), blob);
  EXPECT_NE(RegQueryValueExW(k, L"Missing", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_NE(RegQueryValueExW(k, L"NoHive", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  RegCloseKey(k);
  // One box for the whole table: only the absent package entry is reported, while the unknown type
  // and hive pass silently.
  ASSERT_EQ(boxes.shown.size(), 1u) << boxes.All();
  EXPECT_EQ(boxes.shown[0].text, L"Unable to extract 'absent.bin'");
  DeleteKeyTree(HKEY_LOCAL_MACHINE, L"Software\\Morvane", L"TrevaloVideoInstallerTest");
  DeleteKeyTree(HKEY_CURRENT_USER, L"Software\\Morvane", L"TrevaloVideoInstallerTest");
}

}  // namespace
