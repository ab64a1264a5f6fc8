// The uninstall record and the uninstaller: what an install records, and
// what the uninstall worker removes again and what it keeps.
#include <gtest/gtest.h>

#include <objbase.h>

#include "InstallerTestSupport.h"
#include "RegistryRead.h"
#include "Registry.h"
#include "PathMacros.h"
#include "RemoteBoxAnswerer.h"
#include "Shortcuts.h"
#include "Uninstaller.h"

namespace {

using trvinst::Boxes;
using trvinst::Lines;

// The tests' registry lines go below this one path. The fixture clears it in HKEY_CURRENT_USER and
// in both views of HKEY_LOCAL_MACHINE, so a new test value belongs below it too.
const wchar_t kTestKey[] = L"Software\\Morvane\\TrevaloVideoInstallerTest";

std::wstring UninstallString(const wchar_t* project) {
  return ReadExistingString(HKEY_LOCAL_MACHINE, UninstallKeyPath(project).GetText(), L"UninstallString")
      .GetText();
}

// Opens without creating, so the question leaves no key behind. A view of 0 means this process's
// own registry view; KEY_WOW64_64KEY asks the 64-bit one. A failed open of whatever kind counts as
// absent.
bool KeyExists(HKEY hive, const std::wstring& path, REGSAM view = 0) {
  HKEY k = nullptr;
  if (RegOpenKeyExW(hive, path.c_str(), 0, KEY_READ | view, &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}

// Runs the uninstall worker here for the project's record, as the
// uninstaller started by its uninstall string does.
void UninstallHere(const wchar_t* project) {
  // The record's path is taken from the uninstall string in the registry and not worked out again,
  // so each uninstall here also tests the command line that the install wrote.
  trvinst::UninstallRecordHere(UninstallRecordPathFrom(UninstallString(project).c_str()));
}

class Uninstall : public ::testing::Test {
 protected:
  // Runs after a failed assertion too, so that leftovers of one test cannot decide the next one.
  void TearDown() override {
    for (const wchar_t* p : {L"TrvTestA", L"TrvTestB", L"TrvTestC"}) {
      DeleteFileW(UninstallerCopyPath(p).GetText());
      DeleteFileW(UninstallRecordPath(p).GetText());
      DeleteKeyTree(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", p);
    }
    // RemoveDirectoryW removes only an empty folder, so this has to follow the deletions in the
    // loop; a folder that still holds other records stays.
    RemoveDirectoryW(UninstallFolder().GetText());
    DeleteKeyTree(HKEY_CURRENT_USER, L"Software\\Morvane", L"TrevaloVideoInstallerTest");
    DeleteKeyTree(HKEY_LOCAL_MACHINE, L"Software\\Morvane", L"TrevaloVideoInstallerTest");
    // The 64-bit view of HKEY_LOCAL_MACHINE\Software is a tree of its own, which the plain
    // deletion above does not reach from a 32-bit process.
    trvinst::DeleteTree64(HKEY_LOCAL_MACHINE, L"Software\\Morvane", L"TrevaloVideoInstallerTest");
  }
  // Members are destroyed after TearDown and in reverse order: dir_ first, then this one.
  trvinst::SavedPendingRenames savedRenames_;
  trvtest::ScratchDir dir_;
};

// Two packages install the same common.txt. A is removed while B is still installed, then B, so
// the shared file has to survive the first uninstall and go with the second.
TEST_F(Uninstall, SharedFilesVariantsFoldersRegistryAndShortcuts) {
  std::string lib = trvtest::ReadBytes(trvtest::BinDir() + L"version_fixture_v1.dll");
  std::string tool = trvtest::ReadBytes(trvtest::BinDir() + L"marker_writer.exe");
  std::wstring marker = dir_ / L"uninstalled.txt";
  // Each file of A stands for one rule: a variant name that loses its marker, nested folders, a
  // folder outside the destination and a file shared with B. The arguments appended after Lines
  // complete the [UninstallAction], so that section has to stay the last one.
  std::string a = Lines({"[Project Name]", "TrvTestA", "[ProgramVersion]", "3.1", "[NoOfferUninstallOld]",
                         "[Windows Version]", "4", "[Install To]", "<Program Files>\\TrvTestMaker\\A\\",
                         "[CopyFile]", "tool", "<Destination>tool.exe",
                         "[CopyFile]", "lib", "<Destination>lib__BNW_UNICODE.dll",
                         "[CopyFile]", "text", "<Destination>deep\\er\\x.txt",
                         "[CopyFile]", "text", "<Program Files>TrvTestOutside\\o.txt",
                         "[CopyFile]", "text", "<Program Files>TrvTestShared\\common.txt",
                         "[Registry]", "HKLM", "Software\\Morvane\\TrevaloVideoInstallerTest", "STRING",
                         "Where", "<Destination>",
                         "[CreateIcon]", "<Destination>tool.exe", "<Start Programs>TrvTestA\\A.lnk", "", "",
                         "[UninstallAction]", "<Destination>tool.exe"}) +
                  "\"" + trvtest::AnsiText(marker) + "\" done\r\n";
  std::string b = Lines({"[Project Name]", "TrvTestB", "[NoOfferUninstallOld]", "[Windows Version]", "4",
                         "[Install To]", "<Program Files>\\TrvTestMakerB\\",
                         "[CopyFile]", "text", "<Program Files>TrvTestShared\\common.txt"});
  std::wstring exeA = dir_ / L"a.exe", exeB = dir_ / L"b.exe";
  ASSERT_TRUE(trvinst::MakePackage(exeA, a, {{"tool", tool}, {"lib", lib}, {"text", "t"}}));
  ASSERT_TRUE(trvinst::MakePackage(exeB, b, {{"text", "t"}}));
  // Collects the message boxes shown during the test; the check near the end expects none at all.
  Boxes boxes;
  // Shell links are COM objects, so this thread enters an apartment before it installs and reads
  // the shortcut. CoUninitialize at the end pairs with it.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  ASSERT_TRUE(trvinst::InstallHere(exeA)) << boxes.All();
  ASSERT_TRUE(trvinst::InstallHere(exeB)) << boxes.All();

  // Ends with a backslash, so folder names are appended directly.
  const std::wstring pf = trvinst::ProgramFiles64();
  const std::wstring folderA = pf + L"TrvTestMaker\\A\\";
  const std::wstring shared = pf + L"TrvTestShared\\common.txt";
  for (const std::wstring& f : {folderA + L"tool.exe", folderA + L"lib.dll", folderA + L"deep\\er\\x.txt",
                                pf + L"TrvTestOutside\\o.txt", shared})
    EXPECT_TRUE(trvtest::FileExists(f)) << f;
  // The marker in the script's name chooses the variant and is not part of the installed name: the
  // file exists as lib.dll only.
  EXPECT_FALSE(trvtest::FileExists(folderA + L"lib__BNW_UNICODE.dll"));

  // The record and the entry.
  std::wstring uninstall = UninstallString(L"TrvTestA");
  std::wstring record = UninstallRecordPath(L"TrvTestA").GetText();
  // Both paths stand in quotes, since project names and folders may contain blanks.
  EXPECT_EQ(uninstall, L"\"" + std::wstring(UninstallerCopyPath(L"TrvTestA").GetText()) +
                           L"\" --uninstall=\"" + record + L"\"");
  // The record holds the expanded folder, not "<Program Files>", so the uninstall does not depend
  // on how the macro would expand later.
  EXPECT_NE(trvtest::ReadBytes(record).find("[Install To]\r\n" + trvtest::AnsiText(folderA) + "\r\n"),
            std::string::npos);
  XString key = UninstallKeyPath(L"TrvTestA");
  EXPECT_EQ(RegReadString(L"DisplayVersion", HKEY_LOCAL_MACHINE, key.GetText()), L"3.1");
  EXPECT_EQ(std::wstring(RegReadString(L"InstallTo", HKEY_LOCAL_MACHINE, key.GetText()).GetText()), folderA);
  EXPECT_EQ(RegReadDword(L"NoModify", HKEY_LOCAL_MACHINE, key.GetText()), 1u);
  EXPECT_TRUE(trvtest::FileExists(UninstallerCopyPath(L"TrvTestA").GetText()));
  XString lnk(L"<Start Programs>TrvTestA\\A.lnk"), target;
  // Expands in place: from here on lnk holds the real path, which the checks after the uninstall
  // use again.
  ExpandPathMacros(lnk);
  ASSERT_TRUE(LocateInstallFromShortcut(lnk.GetText(), target));
  EXPECT_EQ(std::wstring(target.GetText()), folderA + L"tool.exe");
  // A package for 64-bit Windows writes its registry lines into the 64-bit view.
  EXPECT_EQ(trvinst::ReadString64(HKEY_LOCAL_MACHINE, kTestKey, L"Where"), folderA);
  // The plain read must find nothing, or the value would have gone into the wrong view or into
  // both.
  EXPECT_TRUE(ReadExistingString(HKEY_LOCAL_MACHINE, kTestKey, L"Where").IsEmpty());

  // A goes; the file B installed too stays.
  UninstallHere(L"TrvTestA");
  // The action's program is one of the installed files. Its marker is there although tool.exe is
  // gone in the next check, so the action ran before the files were deleted.
  EXPECT_EQ(trvinst::ReadWide(marker), L"done");
  for (const std::wstring& f : {folderA + L"tool.exe", folderA + L"lib.dll", folderA + L"deep\\er\\x.txt",
                                pf + L"TrvTestOutside\\o.txt", record, std::wstring(lnk.GetText())})
    EXPECT_FALSE(trvtest::FileExists(f)) << f;
  EXPECT_TRUE(trvtest::FileExists(shared));
  // Emptied folders go up to, never including, the program files folder.
  EXPECT_FALSE(trvtest::FileExists(pf + L"TrvTestMaker"));
  EXPECT_FALSE(trvtest::FileExists(pf + L"TrvTestOutside"));
  EXPECT_TRUE(trvtest::FileExists(pf));
  XString startFolder(L"<Start Programs>TrvTestA");
  ExpandPathMacros(startFolder);
  EXPECT_FALSE(trvtest::FileExists(startFolder.GetText()));
  // Registry values go, their keys stay; the uninstall entry goes whole.
  EXPECT_TRUE(trvinst::ReadString64(HKEY_LOCAL_MACHINE, kTestKey, L"Where").empty());
  // The line set a named value, so only the value is the install's own. A line that sets the
  // default value is treated differently, as the next test shows.
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kTestKey, KEY_WOW64_64KEY));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, key.GetText()));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE,
                         L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\tool.exe"));
  // The library writes this value, named after its own path, when it is unregistered. That needs
  // the file in place, so unregistering has to come before the deletion.
  EXPECT_STREQ(RegReadString((folderA + L"lib.dll").c_str(), HKEY_CURRENT_USER, kTestKey).GetText(),
               L"unregistered");
  // Stays 0 although the next check finds a deletion waiting for the restart: removing the
  // uninstaller itself is no reason to ask the user for one.
  EXPECT_EQ(Installer().uninstallRestartRequired, 0);
  // The running uninstaller is deleted at the next restart.
  wchar_t self[MAX_PATH];
  // The worker runs inside the test program, so "the running uninstaller" is this executable.
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  EXPECT_TRUE(trvinst::SavedPendingRenames::Holds(self));

  // B goes, and with it the shared file.
  UninstallHere(L"TrvTestB");
  EXPECT_FALSE(trvtest::FileExists(shared));
  EXPECT_FALSE(trvtest::FileExists(pf + L"TrvTestShared"));
  EXPECT_TRUE(boxes.shown.empty()) << boxes.All();
  CoUninitialize();
}

// A line that sets a key's default value makes the key an entry of the
// install (a handler entry, say): it goes with the parents it leaves empty,
// unless another program has taken it over since or shares its parent.
TEST_F(Uninstall, EntryKeysGoWithTheirEmptiedParentsUnlessTakenOver) {
  const std::wstring types = std::wstring(kTestKey) + L"\\Types\\";
  const std::string typesLine = trvtest::AnsiText(types);
  std::string script = Lines({"[Project Name]", "TrvTestA", "[NoOfferUninstallOld]", "[Windows Version]", "4",
                              "[Install To]", "<Program Files>\\TrvTestMaker\\A\\",
                              "[CopyFile]", "text", "<Destination>x.txt"});
  // Three situations: "alone" has no neighbours, "shared" gets another program's key beside it and
  // "taken" gets its value replaced. The empty string after "STRING" is the value's name and so
  // means the default value.
  for (const char* key : {"alone\\Handlers\\Ours", "shared\\Handlers\\Ours", "taken\\Slot"})
    script += Lines({"[Registry]", "HKLM", (typesLine + key).c_str(), "STRING", "", "<Destination>ours"});
  std::wstring exe = dir_ / L"a.exe";
  ASSERT_TRUE(trvinst::MakePackage(exe, script, {{"text", "t"}}));
  Boxes boxes;
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  ASSERT_TRUE(trvinst::InstallHere(exe)) << boxes.All();
  const std::wstring ours = trvinst::ProgramFiles64() + L"TrvTestMaker\\A\\ours";
  // A null value name reads the key's default value.
  for (const wchar_t* key : {L"alone\\Handlers\\Ours", L"shared\\Handlers\\Ours", L"taken\\Slot"})
    EXPECT_EQ(trvinst::ReadString64(HKEY_LOCAL_MACHINE, types + key, nullptr), ours) << key;
  // Another program's handler beside ours, and one that replaced ours.
  ASSERT_TRUE(trvinst::WriteDefault64(HKEY_LOCAL_MACHINE, types + L"shared\\Handlers\\Theirs", L"theirs"));
  // This key was made by the install but now holds other data. The uninstall can tell only by
  // comparing the value with the one it wrote.
  ASSERT_TRUE(trvinst::WriteDefault64(HKEY_LOCAL_MACHINE, types + L"taken\\Slot", L"theirs"));

  UninstallHere(L"TrvTestA");
  // The removal climbs: "Ours" leaves "Handlers" empty, and that leaves "alone" empty, so all
  // three go.
  EXPECT_FALSE(trvinst::KeyExists64(HKEY_LOCAL_MACHINE, types + L"alone"));
  EXPECT_FALSE(trvinst::KeyExists64(HKEY_LOCAL_MACHINE, types + L"shared\\Handlers\\Ours"));
  EXPECT_EQ(trvinst::ReadString64(HKEY_LOCAL_MACHINE, types + L"shared\\Handlers\\Theirs", nullptr), L"theirs");
  EXPECT_EQ(trvinst::ReadString64(HKEY_LOCAL_MACHINE, types + L"taken\\Slot", nullptr), L"theirs");
  // The climb ends here because "shared" and "taken" still hold keys.
  EXPECT_TRUE(trvinst::KeyExists64(HKEY_LOCAL_MACHINE, types));
  EXPECT_TRUE(boxes.shown.empty()) << boxes.All();
  CoUninitialize();
}

TEST_F(Uninstall, LockedFileIsDeletedAtRestart) {
  std::string c = Lines({"[Project Name]", "TrvTestC", "[NoOfferUninstallOld]", "[Install To]",
                         "<Program Files>\\TrvTestC\\", "[CopyFile]", "text", "<Destination>locked.txt"});
  std::wstring exe = dir_ / L"c.exe";
  ASSERT_TRUE(trvinst::MakePackage(exe, c, {{"text", "t"}}));
  Boxes boxes;
  ASSERT_TRUE(trvinst::InstallHere(exe));
  // No program or library lacks a 64-bit twin: the 64-bit folders are used.
  std::wstring file = trvinst::ProgramFiles64() + L"TrvTestC\\locked.txt";
  // The handle shares reading but not deletion, so DeleteFileW on this file fails for as long as
  // it is open.
  HANDLE lock = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  UninstallHere(L"TrvTestC");
  // Only after the uninstall: closed earlier, the file would be deleted at once and nothing would
  // wait for the restart.
  CloseHandle(lock);
  EXPECT_EQ(Installer().uninstallRestartRequired, 1);
  EXPECT_TRUE(trvinst::SavedPendingRenames::Holds(file));
  // The entry goes even though a file is still there, as the rest is already handed to Windows for
  // the next start.
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, UninstallKeyPath(L"TrvTestC").GetText()));
  // No restart comes during the tests, so the file and then its folder are removed here.
  DeleteFileW(file.c_str());
  RemoveDirectoryW((trvinst::ProgramFiles64() + L"TrvTestC").c_str());
}

// A record that cannot be read leaves nothing to remove: the uninstaller
// says so (unless silent) and ends with a failure, and the project's entry
// stays in the list of installed programs.
TEST_F(Uninstall, UnreadableRecordIsAFailureThatRemovesNothing) {
  std::wstring key = UninstallKeyPath(L"TrvTestA").GetText();
  // One value is enough to make the key exist; no install ran, and the record named below is never
  // written.
  RegWriteString(L"TrvTestA", L"DisplayName", HKEY_LOCAL_MACHINE, key.c_str());
  std::wstring record = dir_ / L"DalquistUninstall-TrvTestA.dat";
  // The uninstaller runs as a separate process here, because its exit code is part of what is
  // tested. Its message box is therefore answered from outside and not through Boxes.
  std::wstring engine = L"\"" + trvtest::BinDir() + L"Brenlow.exe\" --uninstall=\"" + record + L"\"";
  // Both runs use the same entry, so the second one also depends on the first having left it
  // alone.
  for (bool silent : {false, true}) {
    SCOPED_TRACE(silent ? "silent" : "asking");
    trvinst::RemoteBoxAnswerer boxes(L"UnInstaller", IDOK);
    EXPECT_NE(trvtest::RunAndWait(engine + (silent ? L" --silent" : L""), 120000), 0);
    std::vector<std::wstring> texts = boxes.Texts();
    if (silent) {
      // Silent keeps the message away but not the failure: the exit code above must be nonzero in
      // both runs.
      EXPECT_TRUE(texts.empty());
    } else {
      ASSERT_EQ(texts.size(), 1u);
      EXPECT_EQ(texts[0], L"Unable to read the uninstall record '" + record + L"'.\r\n\r\nNothing was removed.");
    }
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, key));
  }
}

TEST(UninstallRecord, NamesFromPathsAndCommandLines) {
  struct Case {
    const wchar_t* text;
    const wchar_t* record;
  };
  // Both spellings, "--uninstall=" and "<uninstall>", are accepted. A quoted path ends at its
  // closing quote or, if that is missing, at the end of the line. Empty quotes and a line without
  // either spelling give an empty path.
  const Case cases[] = {
      {L"\"C:\\u\\Uninstall-P.exe\" --uninstall=\"C:\\u\\DalquistUninstall-P.dat\"", L"C:\\u\\DalquistUninstall-P.dat"},
      {L"--IsElevated <uninstall>C:\\u\\r.dat", L"C:\\u\\r.dat"},
      {L"<uninstall>\"C:\\a b\\r.dat\" --uninstall=x", L"C:\\a b\\r.dat"},
      // Options may follow a quoted path, as scripted silent uninstalls add them.
      {L"\"C:\\u\\Uninstall-P Q.exe\" --uninstall=\"C:\\u\\DalquistUninstall-P Q.dat\" --silent",
       L"C:\\u\\DalquistUninstall-P Q.dat"},
      {L"--uninstall=\"C:\\u\\r.dat\"--silent", L"C:\\u\\r.dat"},
      {L"--uninstall=\"C:\\u\\r.dat", L"C:\\u\\r.dat"},
      // Without quotes the path is the rest of the line.
      {L"--uninstall=C:\\a b\\r.dat", L"C:\\a b\\r.dat"},
      {L"--uninstall=\"\"", L""},
      {L"--silent", L""},
  };
  for (const Case& c : cases) EXPECT_STREQ(UninstallRecordPathFrom(c.text).GetText(), c.record) << c.text;
  // Only the known prefix is cut off, so hyphens in the project's own name survive. A file name
  // without the prefix is taken whole, less its extension.
  EXPECT_STREQ(ProjectFromRecordPath(L"C:\\u\\DalquistUninstall-My-Project.dat").GetText(), L"My-Project");
  EXPECT_STREQ(ProjectFromRecordPath(L"C:\\u\\plain.dat").GetText(), L"plain");
  // An unknown project gives this placeholder folder instead of an empty string, and the next
  // check makes sure that asking did not create the key.
  EXPECT_STREQ(InstallFolderFromRegistry(L"TrvNoSuchProject").GetText(), L"Q:\\invalid\\");
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, UninstallKeyPath(L"TrvNoSuchProject").GetText()));
  XString t(L"C:\\x\\");
  // Works in place, and an empty string must pass through unchanged, as the second half checks.
  DropTrailingBackslash(t);
  EXPECT_STREQ(t.GetText(), L"C:\\x");
  XString e;
  DropTrailingBackslash(e);
  EXPECT_TRUE(e.IsEmpty());
}

}  // namespace
