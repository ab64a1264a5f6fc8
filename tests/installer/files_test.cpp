// Installing files: the version rules, files in use replaced at restart,
// library registration, shortcuts, App Paths and running programs.
#include <gtest/gtest.h>

#include <objbase.h>

#include <memory>

#include "FileInstall.h"
#include "InstallerTestSupport.h"
#include "PathMacros.h"
#include "Registry.h"
#include "RunPrograms.h"
#include "SetupScript.h"
#include "Shortcuts.h"
#include "Uninstaller.h"

namespace {

using trvinst::Boxes;

// RegisterDlls and UnregisterLibrary are checked through this key: it gets a value named after the
// library's full path, holding "registered" or "unregistered".
const wchar_t kTestKey[] = L"Software\\Morvane\\TrevaloVideoInstallerTest";

// Returns the whole library as bytes, so tests tell which version lies at a destination by
// comparing contents: Fixture(2) reads version_fixture_v2.dll from the test programs' folder.
std::string Fixture(int version) {
  return trvtest::ReadBytes(trvtest::BinDir() + L"version_fixture_v" + std::to_wstring(version) +
                            L".dll");
}

// A package of the fixture libraries and the marker program, opened here.
struct FilePackage {
  // Declared before the opened package, so it is destroyed after it: the package is closed before
  // its folder goes.
  trvtest::ScratchDir dir;
  std::wstring exe;
  std::unique_ptr<trvinst::OpenedPackage> opened;
  FilePackage() {
    exe = dir / L"files.exe";
    // The script text is only filler. The tests call the install functions directly and need just
    // the three entries.
    EXPECT_TRUE(trvinst::MakePackage(
        exe, "x\r\n",
        {{"v1.dll", Fixture(1)},
         {"v2.dll", Fixture(2)},
         {"tool.exe", trvtest::ReadBytes(trvtest::BinDir() + L"marker_writer.exe")}}));
    // The reset comes before the opening. Tests that count DllRegistrationList need to start
    // without libraries queued by an earlier case.
    trvinst::FreshState();
    opened.reset(new trvinst::OpenedPackage(exe));
  }
};

TEST(InstallFile, VersionTable) {
  // If both fixtures had the same bytes, the content checks below would pass whichever version was
  // installed.
  ASSERT_NE(Fixture(1), Fixture(2));
  FileVersion v2 = GetFileVersion((trvtest::BinDir() + L"version_fixture_v2.dll").c_str());
  // The major part packs two 16-bit numbers: 0x20000 is 2 in the high word and 0 in the low one,
  // so version 2.0.
  EXPECT_EQ(v2.major, 0x20000u);
  EXPECT_EQ(v2.minor, 0u);
  struct Case {
    const char* name;
    int present;  // version at the destination, 0 = none
    bool locked;  // held open by another program
    int packed;   // version in the package
    int after;    // version at the destination afterwards
    bool restart; // replaced at the next restart
  };
  // A newer file on disk wins over the package, and a file in use matters only if the versions
  // differ. In the last row version 1 stays in place while version 2 waits for the restart.
  const Case cases[] = {
      {"new file", 0, false, 2, 2, false},
      {"newer over older", 1, false, 2, 2, false},
      {"older over newer", 2, false, 1, 2, false},
      {"equal in use", 1, true, 1, 1, false},
      {"other in use", 1, true, 2, 1, true},
  };
  // Pending renames belong to the whole machine, not to the scratch folder, so this object spans
  // all the cases.
  trvinst::SavedPendingRenames saved;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FilePackage p;
    Boxes boxes;
    std::wstring dest = p.dir / L"Folder\\Sub\\lib.dll";
    HANDLE lock = INVALID_HANDLE_VALUE;
    // Without a present version the folders are not made either, so the "new file" row also shows
    // that InstallFile creates "Folder\Sub" itself.
    if (c.present) {
      CreateDirectoryW((p.dir / L"Folder").c_str(), nullptr);
      CreateDirectoryW((p.dir / L"Folder\\Sub").c_str(), nullptr);
      ASSERT_TRUE(trvtest::WriteBytes(dest, Fixture(c.present)));
      // Sharing for reading only lets InstallFile still read the version of the held file, but
      // neither overwrite nor delete it.
      if (c.locked)
        lock = CreateFileW(dest.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    }
    // Starts as true so that the check below proves InstallFile clears it on success; the failure
    // test starts from false for the opposite reason.
    bool abort = true;
    std::wstring entry = L"v" + std::to_wstring(c.packed) + L".dll";
    InstallFile(entry.c_str(), dest.c_str(), abort, nullptr);
    if (lock != INVALID_HANDLE_VALUE) CloseHandle(lock);
    EXPECT_FALSE(abort);
    EXPECT_TRUE(boxes.shown.empty()) << boxes.All();
    EXPECT_EQ(trvtest::ReadBytes(dest), Fixture(c.after));
    EXPECT_EQ(Installer().restartRequired, c.restart ? 1 : 0);
    EXPECT_EQ(trvinst::SavedPendingRenames::Holds(dest), c.restart);
    if (c.restart) {
      // The packed version waits beside the destination under this suffix until the restart puts
      // it in place.
      EXPECT_EQ(trvtest::ReadBytes(dest + L"-BNWTMP"), Fixture(c.packed));
    }
    // Every library is registered, also one left as it was.
    ASSERT_EQ(DllRegistrationList().GetCount(), 1);
    EXPECT_EQ(std::wstring(DllRegistrationList()[0]->GetText()), dest);
  }
}

TEST(InstallFile, RegistersLibrariesWithTheirOwnExport) {
  trvinst::SavedPendingRenames saved;
  FilePackage p;
  Boxes boxes;
  std::wstring dest = p.dir / L"reg\\lib.dll";
  bool abort = false;
  InstallFile(L"v1.dll", dest.c_str(), abort, nullptr);
  // The program goes through the same call but must not be queued, hence one list entry after two
  // installs.
  InstallFile(L"tool.exe", (p.dir / L"reg\\tool.exe").c_str(), abort, nullptr);
  ASSERT_EQ(DllRegistrationList().GetCount(), 1);
  // InstallFile only queues a library. Its export is called here, and the list is emptied so that
  // a second call would not register it again.
  RegisterDlls();
  EXPECT_EQ(DllRegistrationList().GetCount(), 0);
  EXPECT_STREQ(RegReadString(dest.c_str(), HKEY_CURRENT_USER, kTestKey).GetText(), L"registered");
  UnregisterLibrary(dest.c_str());
  EXPECT_STREQ(RegReadString(dest.c_str(), HKEY_CURRENT_USER, kTestKey).GetText(), L"unregistered");
  DeleteKeyTree(HKEY_CURRENT_USER, L"Software\\Morvane", L"TrevaloVideoInstallerTest");
}

TEST(InstallFile, FailuresAsk) {
  FilePackage p;
  {
    Boxes boxes;
    bool abort = false;
    InstallFile(L"absent.dll", (p.dir / L"a.dll").c_str(), abort, nullptr);
    EXPECT_TRUE(abort);
    EXPECT_TRUE(boxes.AnyContains(L"Unable to extract a file from install")) << boxes.All();
    // A library that never reached the disk must not be queued for registration.
    EXPECT_EQ(DllRegistrationList().GetCount(), 0);
  }
  {
    // A folder where the file should go: the copy fails for another reason
    // than a file in use; Retry tries again, Cancel aborts.
    Boxes boxes;
    // Answers are used in order: the first failure gets Retry, the second Cancel. That makes
    // exactly two boxes, and abort is set only after the second.
    boxes.answers = {IDRETRY, IDCANCEL};
    std::wstring dest = p.dir / L"blocked.dll";
    ASSERT_TRUE(CreateDirectoryW(dest.c_str(), nullptr));
    bool abort = false;
    InstallFile(L"v1.dll", dest.c_str(), abort, nullptr);
    EXPECT_TRUE(abort);
    ASSERT_EQ(boxes.shown.size(), 2u) << boxes.All();
    EXPECT_EQ(boxes.shown[0].text, L"Cannot install '" + dest + L"', disk may be full.");
    EXPECT_EQ(boxes.shown[0].style & MB_TYPEMASK, MB_RETRYCANCEL);
    // The second button is Cancel, so pressing Enter without reading does not repeat a copy that
    // keeps failing.
    EXPECT_EQ(boxes.shown[0].style & MB_DEFMASK, MB_DEFBUTTON2);
  }
}

TEST(Shortcuts, ResolveToTheirTargetsAndLocateTheInstall) {
  // Shortcut files are written and read through COM, so it has to be started on this thread before
  // CreateShortcut and LocateInstallFromShortcut.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  trvinst::FreshState();
  trvtest::ScratchDir dir;
  std::wstring target = dir / L"Program\\tool.exe";
  CreateDirectoryW((dir / L"Program").c_str(), nullptr);
  ASSERT_TRUE(trvtest::WriteBytes(target, trvtest::ReadBytes(trvtest::BinDir() + L"marker_writer.exe")));
  // The folder ends in a backslash because "<Destination>tool.exe" joins the two without adding
  // one.
  SetInstallFolder((dir / L"Program\\").c_str());
  ShortcutDescription d;
  d.target = L"<Destination>tool.exe";
  d.arguments = L"--x";
  d.workingFolder = L"<Destination>";
  d.mask = 0x0A;
  // Neither "Menu" nor "Deep" exists yet, so creating the shortcut has to make both.
  std::wstring lnk = dir / L"Menu\\Deep\\Tool.lnk";
  EXPECT_TRUE(SUCCEEDED(CreateShortcut(lnk.c_str(), d)));
  XString found;
  ASSERT_TRUE(LocateInstallFromShortcut(lnk.c_str(), found));
  EXPECT_EQ(std::wstring(found.GetText()), target);
  // The string still holds the target found above, so the next check shows that a failed lookup
  // empties it.
  EXPECT_FALSE(LocateInstallFromShortcut((dir / L"none.lnk").c_str(), found));
  EXPECT_TRUE(found.IsEmpty());
  CoUninitialize();

  // "[LocateInstall]" makes the target's folder the install folder.
  std::wstring exe = dir / L"p.exe";
  std::string script = trvinst::Lines({"[Install To]", "C:\\Default\\", "[LocateInstall]"}) +
                       trvtest::AnsiText(lnk) + "\r\n";
  ASSERT_TRUE(trvinst::MakePackage(exe, script, {}));
  // Drops the install folder set earlier in this test. Otherwise the last check could pass without
  // the script's shortcut being followed.
  trvinst::FreshState();
  trvinst::OpenedPackage p(exe);
  XString folderText;
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  ASSERT_TRUE(PreScanScript(folderText));
  CoUninitialize();
  EXPECT_EQ(std::wstring(Installer().installFolder.GetText()), dir / L"Program\\");
}

TEST(AppPaths, EveryInstalledProgramGetsOneAndLosesItAgain) {
  trvinst::FreshState();
  SetInstallFolder(L"C:\\TrvTest\\Product\\");
  const wchar_t* key = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\trvtest-app.EXE";
  RegisterAppPath(L"<Destination>bin\\trvtest-app.EXE");
  RegisterAppPath(L"<Destination>trvtest-lib.dll");
  EXPECT_EQ(RegReadString(nullptr, HKEY_LOCAL_MACHINE, key), L"C:\\TrvTest\\Product\\bin\\trvtest-app.EXE");
  // "Path" holds the program's own folder, here with "bin\", and not the install folder.
  EXPECT_EQ(RegReadString(L"Path", HKEY_LOCAL_MACHINE, key), L"C:\\TrvTest\\Product\\bin\\");
  HKEY k = nullptr;
  EXPECT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                          L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\trvtest-lib.dll", 0,
                          KEY_READ, &k),
            ERROR_SUCCESS);
  // Removal takes the full path, while registration took the "<Destination>" form; both must lead
  // to the same key.
  RemoveAppPath(L"C:\\TrvTest\\Product\\bin\\trvtest-app.EXE");
  EXPECT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &k), ERROR_SUCCESS);
}

TEST(RunSetupFile, QuotesProgramPathsAndPassesParameters) {
  FilePackage p;
  Boxes boxes;
  std::string tool = trvtest::ReadBytes(trvtest::BinDir() + L"marker_writer.exe");
  // "<dir>\Pro gram\run.exe" unquoted would start "<dir>\Pro.exe".
  ASSERT_TRUE(CreateDirectoryW((p.dir / L"Pro gram").c_str(), nullptr));
  std::wstring program = p.dir / L"Pro gram\\run.exe";
  ASSERT_TRUE(trvtest::WriteBytes(program, tool));
  ASSERT_TRUE(trvtest::WriteBytes(p.dir / L"Pro.exe", tool));
  // The marker is looked for right after the call, so these checks rely on it returning only once
  // the program has ended.
  RunSetupFile(program.c_str(), L"", true, false, nullptr);
  EXPECT_TRUE(trvtest::FileExists(program + L".ran"));
  EXPECT_FALSE(trvtest::FileExists(p.dir / L"Pro.exe.ran"));

  std::wstring out = p.dir / L"out.txt";
  // The program takes the quoted path as its output file and writes the rest there, which shows
  // exactly which parameters arrived.
  std::wstring params = L"\"" + out + L"\" one -RUNELEVATED";
  RunSetupFile(program.c_str(), params.c_str(), true, false, nullptr);
  EXPECT_EQ(trvinst::ReadWide(out), L"one -RUNELEVATED");
  // With a parent to hand it to, " -RUNELEVATED" keeps the program here and is dropped.
  RunSetupFile(program.c_str(), params.c_str(), true, true, nullptr);
  EXPECT_EQ(trvinst::ReadWide(out), L"one");

  std::wstring out2 = p.dir / L"out2.txt";
  // This program is not on disk beforehand: it is the package's "tool.exe" entry, extracted to the
  // temporary folder and then run.
  RunSetupFile(L"<TempInstall>\\tool.exe", (L"\"" + out2 + L"\" from temp").c_str(), true, false, nullptr);
  EXPECT_EQ(trvinst::ReadWide(out2), L"from temp");
  EXPECT_TRUE(boxes.shown.empty()) << boxes.All();

  SetSilent(false);
  RunSetupFile((p.dir / L"absent.exe").c_str(), L"x", true, false, nullptr);
  EXPECT_TRUE(boxes.AnyContains(L"Error whilst running '" + (p.dir / L"absent.exe")));
  // Here the extraction fails before anything can be started, so the message differs from the one
  // for a missing program on disk.
  RunSetupFile(L"<TempInstall>\\absent.exe", L"", true, false, nullptr);
  EXPECT_TRUE(boxes.AnyContains(L"Cannot extract 'absent.exe', disk may be full."));
}

TEST(RunSetupFile, ProgramsAskingForAdministratorRightsStayElevated) {
  trvtest::ScratchDir dir;
  struct Case {
    const char* content;
    const wchar_t* name;
    const wchar_t* parameters;
    bool asUser;
  };
  // The second row shows that neither letter case nor quotes matter in the search for the level.
  // The last row shows that a command script counts as a program, unlike the text file with the
  // same content.
  const Case cases[] = {
      {"MZ...<requestedExecutionLevel level=\"requireAdministrator\"/>", L"a.exe", L"", false},
      {"MZ...LEVEL=REQUIREADMINISTRATOR", L"b.exe", L"", false},
      {"MZ...level=\"asInvoker\"", L"c.exe", L"", true},
      {"plain text", L"d.txt", L"", true},
      {"level=requireAdministrator", L"e.txt", L"", true},  // a document: the parent opens it
      {"level=requireAdministrator", L"f.cmd", L"/x", false},
  };
  for (const Case& c : cases) {
    std::wstring path = dir / c.name;
    ASSERT_TRUE(trvtest::WriteBytes(path, c.content));
    EXPECT_EQ(MayRunAsUser(XString(path.c_str()), XString(c.parameters)), c.asUser) << c.name;
  }
  // A file that cannot be read gives no evidence about the rights it asks for, so the answer is
  // no.
  EXPECT_FALSE(MayRunAsUser(XString((dir / L"absent.exe").c_str()), XString(L"")));
}

}  // namespace
