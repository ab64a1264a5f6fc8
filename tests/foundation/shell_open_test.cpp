// Opening with the shell (through a replaced shell, so nothing is really
// opened), file-type names from the prefix's class registrations, and the
// shell icon lookups.
#include <windows.h>
#include <shlwapi.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ShellOpen.h"

namespace {

// ---- The shell ----

// Records what would have been opened; answers a chosen result.
class RecordingShell : public ShellServices {
 public:
  // A null folder is recorded as an empty text, so nullFolder is what tells "no folder given" from
  // an empty one. The texts are copies and stay readable after the call has returned.
  struct Call {
    std::wstring file;
    std::wstring folder;
    bool nullFolder;
    int show;
  };
  std::vector<Call> calls;
  // Above 32, so opening succeeds unless a test picks another result.
  INT_PTR result = 42;
  INT_PTR Execute(const wchar_t* file, const wchar_t* folder, int show) override {
    calls.push_back({file ? file : L"", folder ? folder : L"", folder == nullptr, show});
    return result;
  }
};

// Swaps the recording shell in for each test and puts the former one back afterwards. The restore
// must not be dropped: shell_ dies with the fixture, and the installed pointer would be left
// dangling.
class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = SetShellServices(&shell_); }
  void TearDown() override { SetShellServices(previous_); }
  RecordingShell shell_;
  ShellServices* previous_ = nullptr;
};

TEST_F(ShellTest, OpensADocumentWithItsFolderAsWorkingFolder) {
  EXPECT_TRUE(OpenWithShell(L"C:\\Program Files\\Trevalo\\Help\\Vqn\\Naming.htm"));
  ASSERT_EQ(1u, shell_.calls.size());
  EXPECT_EQ(L"C:\\Program Files\\Trevalo\\Help\\Vqn\\Naming.htm", shell_.calls[0].file);
  // The working folder is the path up to and including its last backslash.
  EXPECT_EQ(L"C:\\Program Files\\Trevalo\\Help\\Vqn\\", shell_.calls[0].folder);
  EXPECT_EQ(SW_SHOWDEFAULT, shell_.calls[0].show);
}

// ShellExecute reports success as a value above 32, so the cases sit on both sides of that edge:
// 33 is true, 32 is false.
TEST_F(ShellTest, TheResultIsTrueOnlyAboveThirtyTwo) {
  struct Case {
    INT_PTR rc;
    bool ok;
  } cases[] = {{33, true}, {42, true}, {32, false}, {2, false}, {0, false}};
  for (const Case& c : cases) {
    shell_.result = c.rc;
    EXPECT_EQ(c.ok, OpenWithShell(L"C:\\x\\log.txt")) << c.rc;
  }
}

// With no source argument the target is not held to the web and mail rule that applies to data
// files. An address has no folder to work in, so a null one is passed, not an empty text.
TEST_F(ShellTest, AProgramAddressIsOpenedWithoutAWorkingFolder) {
  EXPECT_TRUE(OpenWithShell(L"https://www.example.com/effects/"));
  ASSERT_EQ(1u, shell_.calls.size());
  EXPECT_TRUE(shell_.calls[0].nullFolder);
}

TEST_F(ShellTest, FromADataFileOnlyWebAndMailAddressesAreOpened) {
  struct Case {
    const wchar_t* target;
    bool opened;
  } cases[] = {
      {L"http://example.com/help.htm", true},
      {L"HTTPS://example.com/a?b=c&d=%20e", true},
      {L"mailto:support@example.com?subject=Codec%20help", true},
      {L"MailTo:x@y.z", true},
      {L"C:\\Windows\\System32\\calc.exe", false},
      {L"calc.exe", false},
      {L"file:///C:/Windows/System32/calc.exe", false},
      {L"\\\\server\\share\\setup.exe", false},
      {L"ftp://example.com/x", false},
      {L"javascript:alert(1)", false},
      {L"ms-settings:", false},
      {L"shell:startup", false},
      {L" http://example.com/", false},
      {L"http://", false},
      {L"http:example.com", false},
      {L"https://example.com/\" --do-something", false},
      {L"http://example.com/a b", false},
      {L"http://example.com/\r\nx", false},
      {L"", false},
  };
  for (const Case& c : cases) {
    // Emptied per case, so the count below is 1 or 0 for this target alone.
    shell_.calls.clear();
    EXPECT_EQ(c.opened, OpenWithShell(c.target, ShellSource::DataFile)) << c.target;
    // What is refused never reaches the shell.
    EXPECT_EQ(c.opened ? 1u : 0u, shell_.calls.size()) << c.target;
    if (c.opened && !shell_.calls.empty()) {
      // Compared by content: the address arrives unchanged, with "HTTPS" still in capitals.
      EXPECT_EQ(c.target, shell_.calls[0].file);
      EXPECT_TRUE(shell_.calls[0].nullFolder);
    }
  }
  // The same program-made path is opened when it comes from the program.
  EXPECT_TRUE(OpenWithShell(L"C:\\Trevalo\\Help\\Codec\\help.htm", ShellSource::Program));
  EXPECT_FALSE(OpenWithShell(nullptr));
}

// ---- File-type names ----

// Registers (and removes again) a class for an extension under HKEY_CLASSES_ROOT.
class FileTypeTest : public ::testing::Test {
 protected:
  // The process id keeps the names of test runs going on side by side apart: process 1234 uses
  // ".trvq1234", ".trvz1234" and "TrvTest.Clip1234".
  void SetUp() override {
    std::wstring id = std::to_wstring(GetCurrentProcessId());
    ext_ = L".trvq" + id;
    unknown_ = L".trvz" + id;
    class_ = L"TrvTest.Clip" + id;
    // Clear the one-entry cache with an extension of neither kind.
    GetFileTypeName(L"C:\\reset\\x.trvreset");
  }
  // Deletes all names whether or not the test registered them; the result is ignored because a
  // missing key is no failure here.
  void TearDown() override {
    for (const std::wstring& k : {ext_, unknown_, class_, std::wstring(L".trvreset")})
      SHDeleteKeyW(HKEY_CLASSES_ROOT, k.c_str());
  }
  // Two steps link an extension to its description: the extension key's default value names the
  // class, and the class key's default value holds the text. RegSetValueW creates a missing key
  // itself.
  void Register() {
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueW(HKEY_CLASSES_ROOT, ext_.c_str(), REG_SZ, class_.c_str(), 0));
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueW(HKEY_CLASSES_ROOT, class_.c_str(), REG_SZ,
                                          L"Trevalo Test Clip", 0));
  }
  static std::wstring Lower(std::wstring s) {
    for (auto& c : s) if (c >= L'A' && c <= L'Z') c = wchar_t(c - L'A' + L'a');
    return s;
  }
  std::wstring ext_, unknown_, class_;
};

TEST_F(FileTypeTest, ARegisteredClassGivesItsDescription) {
  Register();
  std::wstring path = L"C:\\Videos\\clip" + ext_;
  EXPECT_STREQ(L"Trevalo Test Clip", GetFileTypeName(path.c_str()).GetText());
}

// For process 1234 the path ends in ".TRVZ1234" and the answer is "trvz1234 File": the dot is
// dropped and the letters are lowered.
TEST_F(FileTypeTest, AnUnknownExtensionIsNamedAfterItselfInLowerCase) {
  std::wstring upper = unknown_;
  for (auto& c : upper) if (c >= L'a' && c <= L'z') c = wchar_t(c - L'a' + L'A');
  std::wstring path = L"C:\\Videos\\CLIP" + upper;
  EXPECT_EQ(Lower(unknown_.substr(1)) + L" File", GetFileTypeName(path.c_str()).GetText());
}

TEST_F(FileTypeTest, NoExtensionIsJustFile) {
  EXPECT_STREQ(L"File", GetFileTypeName(L"C:\\Videos\\noextension").GetText());
  // A dot in a folder name does not start an extension.
  EXPECT_STREQ(L"File", GetFileTypeName(L"C:\\Vid.eos\\noextension").GetText());
}

TEST_F(FileTypeTest, TheLastAnswerIsCachedByExtensionIgnoringCase) {
  std::wstring path = L"C:\\a" + ext_;
  // Asked before Register, so the fallback name is what enters the cache.
  EXPECT_EQ(Lower(ext_.substr(1)) + L" File", GetFileTypeName(path.c_str()).GetText());
  // Registered afterwards: the same extension, in other case, still answers
  // from the cache...
  Register();
  // Drive, folder and file name differ from the first path, so only the extension can make the
  // cache match.
  std::wstring other = L"D:\\b\\second" + ext_;
  for (auto& c : other) if (c >= L'a' && c <= L'z') c = wchar_t(c - L'a' + L'A');
  EXPECT_EQ(Lower(ext_.substr(1)) + L" File", GetFileTypeName(other.c_str()).GetText());
  // ...until another extension was asked for in between.
  GetFileTypeName(L"C:\\x.trvreset");
  // The cache holds one entry; the lookup before displaced it, so the registration is now read.
  EXPECT_STREQ(L"Trevalo Test Clip", GetFileTypeName(other.c_str()).GetText());
}

// ---- Shell icons ----

// Forwards to the system shell and counts the calls with their flags.
class CountingShell : public ShellServices {
 public:
  std::vector<UINT> flags;
  std::vector<std::wstring> paths;
  bool fail = false;
  DWORD_PTR GetFileInfo(const wchar_t* path, DWORD attributes, SHFILEINFOW* info,
                        UINT f) override {
    // Recorded before the failure check, so failed lookups count too.
    flags.push_back(f);
    paths.push_back(path);
    // SHGetFileInfo reports failure as 0.
    if (fail) return 0;
    return ShellServices::GetFileInfo(path, attributes, info, f);
  }
};

class ShellIconTest : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = SetShellServices(&shell_); }
  void TearDown() override { SetShellServices(previous_); }
  CountingShell shell_;
  ShellServices* previous_ = nullptr;
};

// The first count of 1 needs a lookup that no earlier entry can answer, hence an extension that no
// other test here uses.
TEST_F(ShellIconTest, IndexLookupsAreCachedByExtensionAndFlags) {
  int a = GetShellIconIndex(L"C:\\v\\one.trvicon", 0);
  ASSERT_GE(a, 0);
  ASSERT_EQ(1u, shell_.flags.size());
  // Flag word 0 asks for the small icon by name alone: with SHGFI_USEFILEATTRIBUTES the shell does
  // not touch the file, which need not exist.
  EXPECT_EQ(UINT(SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES), shell_.flags[0]);
  // Same extension (any case), same flags: from the cache, also for another file.
  EXPECT_EQ(a, GetShellIconIndex(L"C:\\w\\TWO.TRVICON", 0));
  EXPECT_EQ(1u, shell_.flags.size());
  // Different flag word: the shell is asked again.
  GetShellIconIndex(L"C:\\v\\one.trvicon", 8);
  ASSERT_EQ(2u, shell_.flags.size());
  // Flag 8 drops SHGFI_USEFILEATTRIBUTES, so the shell looks at the real file.
  EXPECT_EQ(UINT(SHGFI_SYSICONINDEX | SHGFI_SMALLICON), shell_.flags[1]);
  GetShellIconIndex(L"C:\\v\\one.trvicon", 2 | 4);
  ASSERT_EQ(3u, shell_.flags.size());
  // 2 | 4 together select the open icon and drop SHGFI_SMALLICON, which leaves the large size.
  EXPECT_EQ(UINT(SHGFI_SYSICONINDEX | SHGFI_OPENICON | SHGFI_USEFILEATTRIBUTES), shell_.flags[2]);
}

TEST_F(ShellIconTest, AFailedLookupAnswersMinusOneAndKeepsTheCache) {
  int a = GetShellIconIndex(L"C:\\v\\keep.trvkeep", 0);
  ASSERT_GE(a, 0);
  shell_.fail = true;
  EXPECT_EQ(-1, GetShellIconIndex(L"C:\\v\\other.trvother", 0));
  // The cached entry is still the first one.
  size_t before = shell_.flags.size();
  // The shell still fails at this point, so getting the index back proves that the failed lookup
  // did not replace the entry; a fresh lookup would give -1.
  EXPECT_EQ(a, GetShellIconIndex(L"C:\\v\\again.trvkeep", 0));
  EXPECT_EQ(before, shell_.flags.size());
}

// Each handle obtained here has to be released with DestroyIcon by whoever asked for it.
TEST_F(ShellIconTest, IconHandlesBelongToTheCaller) {
  HICON icon = GetShellIconHandle(L"C:\\v\\clip.txt", 0);
  ASSERT_EQ(1u, shell_.flags.size());
  EXPECT_EQ(UINT(SHGFI_ICON | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES), shell_.flags[0]);
  ASSERT_NE(nullptr, icon);
  EXPECT_TRUE(DestroyIcon(icon));
  // Not cached: a second lookup asks again.
  HICON again = GetShellIconHandle(L"C:\\v\\clip.txt", kShellIconRealFile | kShellIconLarge);
  EXPECT_EQ(2u, shell_.flags.size());
  // Both options only take flags away, and a large icon is the shell's default, so SHGFI_ICON is
  // left alone.
  EXPECT_EQ(UINT(SHGFI_ICON), shell_.flags[1]);
  // May be null: the real file is asked for, and this test does not create it.
  if (again) DestroyIcon(again);
  shell_.fail = true;
  EXPECT_EQ(nullptr, GetShellIconHandle(L"C:\\v\\clip.txt", 0));
}

}  // namespace
