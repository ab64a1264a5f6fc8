// The setup script: path macros, file variants, the pre-scan's keywords,
// the worker's messages and the command-line options.
#include <gtest/gtest.h>

#include "Elevation.h"
#include "InstallerOptions.h"
#include "InstallerTestSupport.h"
#include "InstallerWindowDriver.h"
#include "PathMacros.h"
#include "Registry.h"
#include "SetupScript.h"

namespace {

using trvinst::Boxes;
using trvinst::Lines;

// The macros are expanded in place, so the constant text is copied first. The result depends on
// shared state: the install folder and the 64-bit choice set before the call.
std::wstring Expand(const wchar_t* text) {
  XString t(text);
  ExpandPathMacros(t);
  return t.GetText();
}

std::wstring WindowsFolder() {
  wchar_t b[MAX_PATH];
  GetWindowsDirectoryW(b, MAX_PATH);
  return std::wstring(b) + L"\\";
}

TEST(PathMacros, ExpandAsTheTableSays) {
  trvinst::FreshState();
  // The folder goes in without a closing backslash, yet its expansions below have one.
  // "<Destination>\<Destination>" gives "C:\A\", "\" and "C:\A\" in a row, and the doubled
  // backslash then collapses to one.
  SetInstallFolder(L"C:\\A");
  struct Case {
    const wchar_t* in;
    std::wstring out;
  };
  // Macro names match in either letter case, and an unknown name stays as typed. Doubled
  // backslashes collapse inside the text but not at its very start, where they begin a network
  // path: "\\server\share\\dir" loses only the second pair.
  const Case cases[] = {
      {L"<Destination>\\<Destination>", L"C:\\A\\C:\\A\\"},
      {L"<Destination>x.exe;<Destination>y.dll", L"C:\\A\\x.exe;C:\\A\\y.dll"},
      {L"<DESTINATION>x", L"C:\\A\\x"},
      {L"<destination>\\sub\\\\x", L"C:\\A\\sub\\x"},
      {L"\\\\server\\share\\\\dir\\<Nope>\\x", L"\\\\server\\share\\dir\\<Nope>\\x"},
      {L"<Nope>\\x", L"<Nope>\\x"},
      {L"<Source>setup.dat", L"<Source>setup.dat"},  // no package: stays
      {L"<Windows>notepad.exe", WindowsFolder() + L"notepad.exe"},
      {L"<Program Files>\\Maker\\Product\\", trvinst::ProgramFiles32() + L"Maker\\Product\\"},
      {L"a\\\\\\b", L"a\\\\b"},  // three backslashes: one pair collapses, left to right
  };
  for (const Case& c : cases) EXPECT_EQ(Expand(c.in), c.out) << c.in;

  SetUse64BitFolders(true);
  EXPECT_EQ(Expand(L"<Program Files>Maker\\"), trvinst::ProgramFiles64() + L"Maker\\");
  // If both folders were the same, the checks above would pass whichever of them the macro picked.
  EXPECT_NE(trvinst::ProgramFiles64(), trvinst::ProgramFiles32());
  SetUse64BitFolders(false);
}

// The preference runs 64-bit, then Unicode, then the plain name, and the 64-bit variant counts
// only when wow64 is true. A file is installed if the list has no better variant of it: X.dll is
// refused next to X__BNW_UNICODE.dll on either kind of system, but next to X__BNW_WIN64.dll alone
// it is refused with wow64 true and installed with wow64 false.
TEST(PathMacros, SelectFileVariantByKindSystemAndList) {
  XStringList all, noWin64, plainOnly, win64AndPlain, otherCase;
  for (const wchar_t* d : {L"X.dll", L"X__BNW_UNICODE.dll", L"X__BNW_WIN64.dll"}) all.Add(d);
  for (const wchar_t* d : {L"X.dll", L"X__BNW_UNICODE.dll"}) noWin64.Add(d);
  plainOnly.Add(L"X.dll");
  for (const wchar_t* d : {L"X__BNW_WIN64.dll", L"X.dll"}) win64AndPlain.Add(d);
  for (const wchar_t* d : {L"x__bnw_win64.DLL", L"X.dll"}) otherCase.Add(d);
  struct Case {
    const wchar_t* destination;
    bool wow64;
    const XStringList* list;
    bool install;
  };
  const Case cases[] = {
      {L"X__BNW_WIN64.dll", true, &all, true},      {L"X__BNW_WIN64.dll", false, &all, false},
      {L"X__BNW_UNICODE.dll", true, &all, false},   {L"X__BNW_UNICODE.dll", false, &all, true},
      {L"X.dll", true, &all, false},                {L"X.dll", false, &all, false},
      {L"X__BNW_UNICODE.dll", true, &noWin64, true}, {L"X.dll", true, &noWin64, false},
      {L"X.dll", false, &noWin64, false},           {L"X.dll", true, &plainOnly, true},
      {L"X.dll", false, &plainOnly, true},          {L"X.dll", true, &win64AndPlain, false},
      {L"X.dll", false, &win64AndPlain, true},      {L"X.dll", true, &otherCase, false},
  };
  trvinst::FreshState();
  for (const Case& c : cases) {
    XString d(c.destination);
    EXPECT_EQ(SelectFileVariant(d, *c.list, c.wow64), c.install)
        << c.destination << " wow64=" << c.wow64;
    // The marker comes off the name even when the answer is no, so the caller is left with the
    // plain name in both cases.
    EXPECT_EQ(d, L"X.dll");
  }
  XString both(L"A__BNW_WIN64__BNW_UNICODE.exe");
  StripVariantMarkers(both);
  EXPECT_EQ(both, L"A.exe");
}

// Pre-scans a package holding the script, in this process.
struct PreScan {
  trvtest::ScratchDir dir;
  Boxes boxes;
  bool result = false;
  XString folderText;
  // What the scan finds stays in the shared Installer() state, so the tests read it there after
  // construction; the struct itself keeps only the verdict, the boxes and the folder text. The
  // next PreScan replaces that state.
  explicit PreScan(const std::string& script, bool wow64 = true, const wchar_t* args = L"") {
    std::wstring exe = dir / L"p.exe";
    EXPECT_TRUE(trvinst::MakePackage(exe, script, {{"big", std::string(5000, 'b')}}));
    // The reset comes first; the system kind and the arguments are set after it and before the
    // scan, which depends on both.
    trvinst::FreshState();
    SetWow64(wow64);
    SetArguments(args);
    trvinst::OpenedPackage p(exe);
    result = PreScanScript(folderText);
  }
};

TEST(SetupScript, KeywordsAreWholeCaseSensitiveLines) {
  // The first two spellings of the project name differ in letter case and by a trailing space, so
  // they and the lines after them are passed over, and only the exact third one sets the name. The
  // argument of [UninstallSettings] becomes the publisher.
  PreScan s(Lines({"[project name]", "Lower", "[Project Name] ", "Trailing", "[Project Name]",
                   "Real", "[ProgramVersion]", "2.5", "[UninstallSettings]", "Maker",
                   // A keyword in other letters is a comment; its argument line is
                   // then read as a line of its own, here a keyword.
                   "[install to]", "[NoUnInstall]", "[CopyFile]", "big", "<Destination>big",
                   "[CopyFile]", "missing", "<Destination>missing", "[NoTestAdmin]",
                   "[NoOfferUninstallOld]"}));
  EXPECT_TRUE(s.result);
  EXPECT_EQ(Installer().projectName, L"Real");
  EXPECT_EQ(Installer().caption, L"Real Installer");
  EXPECT_EQ(Installer().programVersion, L"2.5");
  EXPECT_EQ(Installer().publisher, L"Maker");
  EXPECT_EQ(Installer().uninstallEnabled, 0);
  EXPECT_EQ(Installer().offerUninstallOld, 0);
  // Had "[install to]" counted as a keyword, it would have taken "[NoUnInstall]" as its folder,
  // and the uninstaller would still be enabled.
  EXPECT_TRUE(Installer().installFolder.IsEmpty());
  // The total is in whole KiB: 5000 / 1024 is 4.88, and the fraction is dropped.
  EXPECT_EQ(Installer().totalSizeKiB, 4u);  // 5000 bytes; the missing entry adds nothing
}

// [Windows Version] with 4 has two effects: it stops the scan with a message when the system is
// not 64-bit, and otherwise it turns <Program Files> into the 64-bit folder. [Install To] stands
// before it in the script, so the folder has to follow a choice made by a later line.
TEST(SetupScript, SixtyFourBitRequirement) {
  const std::string script =
      Lines({"[Install To]", "<Program Files>\\Maker\\Product\\", "[Windows Version]", "4"});
  {
    PreScan s(script, false);
    EXPECT_FALSE(s.result);
    ASSERT_EQ(s.boxes.shown.size(), 1u);
    EXPECT_EQ(s.boxes.shown[0].text, L"This install requires Windows 64 bit or above.");
  }
  {
    PreScan s(script, true);
    EXPECT_TRUE(s.result);
    EXPECT_TRUE(s.boxes.shown.empty());
    EXPECT_EQ(std::wstring(Installer().installFolder.GetText()),
              trvinst::ProgramFiles64() + L"Maker\\Product\\");
  }
  {
    // Every program with its 64-bit twin also selects the 64-bit folders.
    PreScan s(Lines({"[Install To]", "<Program Files>\\P\\", "[CopyFile]", "a", "<Destination>a.exe",
                     "[CopyFile]", "b", "<Destination>a__BNW_WIN64.exe"}));
    EXPECT_EQ(Installer().use64BitFolders, 1);
  }
  {
    PreScan s(Lines({"[Install To]", "<Program Files>\\P\\", "[CopyFile]", "a", "<Destination>a.exe",
                     "[CopyFile]", "c", "<Destination>c.dll", "[CopyFile]", "b",
                     "<Destination>a__BNW_WIN64.exe"}));
    // c.dll has no 64-bit twin, and that one file is enough to keep the 32-bit folders although
    // a.exe has its twin.
    EXPECT_EQ(Installer().use64BitFolders, 0);
    EXPECT_EQ(std::wstring(Installer().installFolder.GetText()), trvinst::ProgramFiles32() + L"P\\");
  }
}

// Three sources compete for the install folder: the command-line option wins over the folder
// remembered in the registry, which wins over the script's [Install To]. The argument of
// [SaveInstallPath] names the registry value that holds the remembered folder.
TEST(SetupScript, InstallToOptionOverrulesTheRememberedFolder) {
  const wchar_t* key = L"Software\\Brenlow";
  RegWriteString(L"C:\\Remembered\\", L"TrvTestPath", HKEY_CURRENT_USER, key);
  const std::string script =
      Lines({"[Install To]", "C:\\Default\\", "[SaveInstallPath]", "TrvTestPath"});
  {
    PreScan s(script);
    EXPECT_EQ(Installer().installFolder, L"C:\\Remembered\\");
    EXPECT_EQ(Installer().saveInstallPath, 1);
  }
  {
    // The quotes let the folder contain a space. The backslash before the closing quote belongs to
    // the folder and does not escape the quote.
    PreScan s(script, true, L"--silent --installto=\"C:\\Given Folder\\\"");
    EXPECT_EQ(Installer().installFolder, L"C:\\Given Folder\\");
  }
  {
    PreScan s(script, true, L"<installto>D:\\Other");
    EXPECT_EQ(Installer().installFolder, L"D:\\Other");
  }
  RegDeleteKeyValueW(HKEY_CURRENT_USER, key, L"TrvTestPath");
}

TEST(SetupScript, ReadOldVersion) {
  trvtest::ScratchDir dir;
  ASSERT_TRUE(trvtest::WriteBytes(dir / L"r.dat", Lines({"x", "[ProgramVersion]", "1.2", "[ProgramVersion]", "9"})));
  EXPECT_EQ(ReadOldVersion((dir / L"r.dat").c_str()), L"1.2");
  EXPECT_EQ(ReadOldVersion((dir / L"none.dat").c_str()), L"[Unkonwn]");
}

// A non-silent install of a script of messages, in this process.
struct MessageRun {
  trvtest::ScratchDir dir;
  Boxes boxes;
  bool succeeded = false;
  // The answers are queued before the run, in the order of the boxes: {IDOK, IDNO} closes the
  // message and says No to the question. A silent run is given none, because no box should come
  // up.
  MessageRun(const std::string& script, bool silent, std::initializer_list<int> answers) {
    for (int a : answers) boxes.answers.push_back(a);
    std::wstring exe = dir / L"m.exe";
    EXPECT_TRUE(trvinst::MakePackage(exe, script, {}));
    trvinst::FreshState(silent);
    trvinst::OpenedPackage p(exe);
    trvinst::ClickThrough clicker;
    succeeded = RunInstall();
  }
};

// The registry line comes last and works as a probe: After becomes 7 only if the script got past
// the question, and it reads as 0 when it was not written.
TEST(InstallWorker, MessagesAndTheQuestionThatStopsTheScript) {
  const wchar_t* key = L"Software\\Morvane\\TrevaloVideoInstallerTest";
  const std::string script = Lines(
      {"[Project Name]", "Msg", "[NoUnInstall]", "[NoOfferUninstallOld]", "[Message]",
       "Line one\\nLine two in <Windows>", "Information", "[Message]", "Go on?", "QuestionYesNo",
       "[Registry]", "HKLM", "Software\\Morvane\\TrevaloVideoInstallerTest", "DWORD", "After", "7"});
  {
    MessageRun run(script, true, {});
    EXPECT_TRUE(run.boxes.shown.empty()) << run.boxes.All();
    EXPECT_TRUE(run.succeeded);
    EXPECT_EQ(trvinst::ReadDword64(HKEY_LOCAL_MACHINE, key, L"After"), 7u);
  }
  // Without this the 7 from the silent run would still be there, and the check for 0 after the No
  // answer would fail.
  trvinst::DeleteTree64(HKEY_LOCAL_MACHINE, L"Software\\Morvane", L"TrevaloVideoInstallerTest");
  {
    MessageRun run(script, false, {IDOK, IDNO});
    ASSERT_EQ(run.boxes.shown.size(), 2u) << run.boxes.All();
    EXPECT_EQ(run.boxes.shown[0].text, L"Line one\r\nLine two in " + WindowsFolder());
    EXPECT_EQ(run.boxes.shown[0].caption, L"Msg Installer");
    EXPECT_EQ(run.boxes.shown[0].style & MB_ICONMASK, MB_ICONINFORMATION);
    EXPECT_EQ(run.boxes.shown[1].style & MB_TYPEMASK, MB_YESNO);
    // No ends the script and the install counts as incomplete.
    EXPECT_FALSE(run.succeeded);
    // No to a script's question leaves the install unsuccessful, but it is not recorded as an
    // abort.
    EXPECT_EQ(Installer().abortRequested, 0);
    EXPECT_EQ(trvinst::ReadDword64(HKEY_LOCAL_MACHINE, key, L"After"), 0u);
  }
  {
    MessageRun run(script, false, {IDOK, IDYES});
    EXPECT_TRUE(run.succeeded);
    EXPECT_EQ(trvinst::ReadDword64(HKEY_LOCAL_MACHINE, key, L"After"), 7u);
  }
  trvinst::DeleteTree64(HKEY_LOCAL_MACHINE, L"Software\\Morvane", L"TrevaloVideoInstallerTest");
}

// The program's own path is cut off before options are looked for, so a folder named "dir--silent"
// does not turn silent mode on. Behind the path even quoted values are searched: "--silent" counts
// inside the value of --installto.
TEST(InstallerOptions, AreFoundInTheArgumentsOnly) {
  struct Case {
    const wchar_t* commandLine;
    bool silent, uninstall, hasExchange, elevatedMark, noAutoReboot;
    const wchar_t* exchange;
  };
  // Letter case matters for --uninstall, where "--Uninstall" is not recognised, but not for the
  // elevation option. With ="path" that option delivers an exchange path; bare, it sets
  // elevatedMark and still reports hasExchange, with an empty path.
  const Case cases[] = {
      {L"\"C:\\dir--silent\\Brenlow.exe\" --selfrun", false, false, false, false, false, L""},
      {L"C:\\dir<Silent>\\Brenlow.exe", false, false, false, false, false, L""},
      {L"\"C:\\x\\Brenlow.exe\" --installto=\"D:\\a--silent\"", true, false, false, false, false, L""},
      {L"\"C:\\x\\Brenlow.exe\" <Silent>", true, false, false, false, false, L""},
      {L"\"C:\\x\\Brenlow.exe\" --selfrun -isELEVATED=\"C:\\t\\e 1.tmp\" --silent", true, false, true,
       false, false, L"C:\\t\\e 1.tmp"},
      {L"\"C:\\x\\Brenlow.exe\" --IsElevated --uninstall=\"C:\\u\\r.dat\"", false, true, true, true,
       false, L""},
      {L"\"C:\\x\\Brenlow.exe\" --Uninstall=\"C:\\u\\r.dat\"", false, false, false, false, false, L""},
      {L"\"C:\\x\\Brenlow.exe\" <uninstall>C:\\u\\r.dat", false, true, false, false, false, L""},
      {L"\"C:\\x\\Brenlow.exe\" --noautoreboot", false, false, false, false, true, L""},
  };
  for (const Case& c : cases) {
    XString args = CommandLineArguments(c.commandLine);
    InstallerOptions o = ReadInstallerOptions(args.GetText());
    EXPECT_EQ(o.silent, c.silent) << c.commandLine;
    EXPECT_EQ(o.uninstall, c.uninstall) << c.commandLine;
    EXPECT_EQ(o.hasExchange, c.hasExchange) << c.commandLine;
    EXPECT_EQ(o.elevatedMark, c.elevatedMark) << c.commandLine;
    EXPECT_EQ(o.noAutoReboot, c.noAutoReboot) << c.commandLine;
    EXPECT_EQ(o.exchangePath, c.exchange) << c.commandLine;
  }
  EXPECT_EQ(CommandLineArguments(L"C:\\x\\Brenlow.exe   --silent  "), L"--silent");
  EXPECT_EQ(CommandLineArguments(L"\"C:\\a b\\Brenlow.exe\"--silent"), L"--silent");
  EXPECT_EQ(CommandLineArguments(L"\"C:\\a b\\Brenlow.exe\""), L"");
}

}  // namespace

namespace {

// An earlier version of the project is in the system's program list: a
// non-silent install asks first; Cancel leaves everything as it was.
TEST(InstallWorker, OffersToRemoveAnOlderVersion) {
  trvtest::ScratchDir dir;
  std::wstring record = dir / L"DalquistUninstall-TrvTestOld.dat";
  ASSERT_TRUE(trvtest::WriteBytes(record, Lines({"[ProgramVersion]", "0.9"})));
  const std::wstring key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TrvTestOld";
  // The old version 0.9 stands in the file named after --uninstall=. The uninstaller program
  // itself is not created, since neither of the answers below asks for it to be run.
  std::wstring uninstall = L"\"" + (dir / L"Uninstall-TrvTestOld.exe") + L"\" --uninstall=\"" + record + L"\"";
  RegWriteString(uninstall.c_str(), L"UninstallString", HKEY_LOCAL_MACHINE, key.c_str());
  std::string script = Lines({"[Project Name]", "TrvTestOld", "[ProgramVersion]", "1.0", "[NoUnInstall]",
                              "[Install To]"}) +
                       trvtest::AnsiText(dir / L"new\\") + "\r\n" +
                       Lines({"[CopyFile]", "f", "<Destination>f.txt"});
  std::wstring exe = dir / L"new.exe";
  ASSERT_TRUE(trvinst::MakePackage(exe, script, {{"f", "x"}}));
  // Cancel has to go first: it must leave no f.txt, and after the No pass that file would be there
  // whatever Cancel did.
  for (int answer : {IDCANCEL, IDNO}) {
    Boxes boxes;
    boxes.answers = {answer};
    trvinst::FreshState(false);
    bool succeeded;
    {
      trvinst::OpenedPackage p(exe);
      trvinst::ClickThrough clicker;
      succeeded = RunInstall();
    }
    ASSERT_EQ(boxes.shown.size(), 1u) << boxes.All();
    EXPECT_EQ(boxes.shown[0].text,
              L"Setup has detected an existing version of TrvTestOld.\r\n\r\n  Installing Version: 1.0\r\n"
              L"  Existing Version: 0.9\r\n\r\nUninstall existing before installing new? (Cancel to exit, "
              L"leaving existing version).");
    EXPECT_EQ(boxes.shown[0].style & MB_TYPEMASK, MB_YESNOCANCEL);
    // No installs the new version without removing the old one. Cancel stops the install and,
    // unlike No to a script's question, counts as an abort.
    EXPECT_EQ(succeeded, answer == IDNO);
    EXPECT_EQ(Installer().abortRequested, answer == IDCANCEL ? 1 : 0);
    EXPECT_EQ(trvtest::FileExists(dir / L"new\\f.txt"), answer == IDNO);
  }
  DeleteKeyTree(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", L"TrvTestOld");
}

}  // namespace

namespace {

// The install's progress window: Cancel asks, and Yes stops the script
// before its next line; the install then counts as aborted.
TEST(InstallWorker, CancelInTheProgressWindowAbortsTheInstall) {
  const wchar_t* key = L"Software\\Morvane\\TrevaloVideoInstallerTest";
  const std::string script = Lines({"[Project Name]", "Cancelled", "[NoUnInstall]", "[NoOfferUninstallOld]",
                                    "[Message]", "Waiting", "Information", "[Registry]", "HKLM",
                                    "Software\\Morvane\\TrevaloVideoInstallerTest", "DWORD", "After", "7"});
  trvtest::ScratchDir dir;
  std::wstring exe = dir / L"c.exe";
  ASSERT_TRUE(trvinst::MakePackage(exe, script, {}));
  Boxes boxes;
  boxes.answers = {IDOK, IDYES};
  HWND progress = nullptr;
  boxes.onShow = [&](const Boxes::Shown& s) {
    // The handler also runs for the question that its own click brings up; without this line it
    // would click the button again.
    if (s.text != L"Waiting") return;
    progress = FindWindowW(L"BrenlowDialog", L"Cancelled Installer");
    HWND button = progress ? GetDlgItem(progress, 1003) : nullptr;
    if (button) SendMessageW(progress, WM_COMMAND, MAKEWPARAM(1003, BN_CLICKED), LPARAM(button));
  };
  trvinst::FreshState(false);
  bool succeeded;
  {
    trvinst::OpenedPackage p(exe);
    trvinst::ClickThrough clicker;
    succeeded = RunInstall();
  }
  ASSERT_NE(progress, nullptr);
  ASSERT_EQ(boxes.shown.size(), 2u) << boxes.All();
  EXPECT_EQ(boxes.shown[1].text, L"Cancel Install?");
  EXPECT_EQ(boxes.shown[1].caption, L"Cancelled Installer");
  EXPECT_FALSE(succeeded);
  EXPECT_EQ(Installer().abortRequested, 1);
  EXPECT_EQ(trvinst::ReadDword64(HKEY_LOCAL_MACHINE, key, L"After"), 0u);
  trvinst::DeleteTree64(HKEY_LOCAL_MACHINE, L"Software\\Morvane", L"TrevaloVideoInstallerTest");
}

}  // namespace
