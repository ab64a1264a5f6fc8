// The installer's windows under the display, driven as a user drives them:
// the install window's folder choice, licence, install and finish actions,
// an unattended install that fails, installs cancelled or stopped and what
// their pages and results say, the uninstall window and the restart window
// with its countdown on a clock the test moves.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <atomic>
#include <thread>

#include "InstallWindow.h"
#include "InstallerTestSupport.h"
#include "InstallerWindowDriver.h"
#include "RegistryRead.h"
#include "RemoteBoxAnswerer.h"
#include "RebootWindow.h"
#include "Restart.h"
#include "UninstallWindow.h"
#include "Uninstaller.h"

namespace {

using trvinst::Boxes;
using trvinst::Lines;

// Callback of EnumThreadWindows: TRUE goes on to the next window, FALSE ends the search. "#32770"
// is the window class of the system's dialogs. Hidden ones are passed over, and the first match is
// stored through the pointer in p.
BOOL CALLBACK TakeStandardDialog(HWND w, LPARAM p) {
  wchar_t cls[32] = {};
  GetClassNameW(w, cls, 32);
  if (wcscmp(cls, L"#32770") != 0 || !IsWindowVisible(w)) return TRUE;
  *reinterpret_cast<HWND*>(p) = w;
  return FALSE;
}

// The first standard dialog (the folder browser) of the window's thread.
HWND WaitForBrowser(HWND owner) {
  // The browser is opened by the owner's thread, so only that thread's windows are searched and
  // dialogs of other programs cannot match.
  DWORD thread = GetWindowThreadProcessId(owner, nullptr);
  // 600 tries of 50 ms wait about 30 seconds; after that the caller gets null and has to check for
  // it.
  for (int i = 0; i < 600; ++i) {
    HWND found = nullptr;
    EnumThreadWindows(thread, TakeStandardDialog, LPARAM(&found));
    if (found) return found;
    Sleep(50);
  }
  return nullptr;
}

// Holds the install worker inside the script's message of that text until
// released, so that the test can act while the install stands there.
class HeldMessage {
 public:
  HeldMessage(Boxes& boxes, const wchar_t* text) : boxes_(boxes), text_(text) {
    // Runs on the thread that shows the message, so waiting in here stops the install worker
    // itself. Messages with another text return at once, which lets the "Cancel Install?" question
    // through while the worker stands.
    boxes_.onShow = [this](const Boxes::Shown& s) {
      if (s.text != text_) return;
      SetEvent(holding_);
      // The limit of 60 seconds keeps a test that never releases from hanging for good.
      WaitForSingleObject(release_, 60000);
    };
  }
  // Releases first, so that a worker still waiting goes on even when the test leaves early. The
  // callback holds this object's address and therefore has to be taken out of boxes_ before the
  // object is gone.
  ~HeldMessage() {
    Release();
    boxes_.onShow = nullptr;
    CloseHandle(release_);
    CloseHandle(holding_);
  }
  // A copy would close the same two handles again, and the callback would still point at the first
  // object.
  HeldMessage(const HeldMessage&) = delete;
  HeldMessage& operator=(const HeldMessage&) = delete;

  // True once the worker stands in the message.
  bool WaitHeld() { return WaitForSingleObject(holding_, 60000) == WAIT_OBJECT_0; }
  // The event stays set, so a release that comes before the message is not lost, and a later
  // message of the same text is not held.
  void Release() { SetEvent(release_); }

 private:
  // Only a reference: the Boxes object has to be declared before this one, so that it is destroyed
  // after it.
  Boxes& boxes_;
  std::wstring text_;
  HANDLE release_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE holding_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
};

TEST(InstallWindow, FolderLicenceInstallAndFinishActions) {
  trvtest::ScratchDir dir;
  std::wstring tool = trvtest::BinDir() + L"marker_writer.exe";
  std::string d = trvtest::AnsiText(dir.Path());
  // An "Optional - " label puts an action on the finish page as a row the user can switch off.
  // "Launch!" starts unchecked by the exclamation mark rule, so launch.txt must not exist at the
  // end. The arguments with scratch paths are joined on between the calls of Lines, in the order
  // the script needs.
  std::string script =
      Lines({"[Project Name]", "TrvTestWin", "[ProgramVersion]", "2.5", "[NoUnInstall]", "[NoOfferUninstallOld]",
             "[Install To]", "<Program Files>\\Maker\\TrvWinProduct\\", "[CopyFile]", "f", "<Destination>f.txt",
             "[CopyFile]", "tool", "<Destination>tool.exe", "[CreateIcon]", "<Destination>f.txt"}) +
      d + "icon.lnk\r\n\r\nOptional - Desktop icon\r\n" +
      Lines({"[RunAndWaitFile]", "<Destination>tool.exe"}) + "\"" + d + "ran.txt\" checked\r\nOptional - Write marker\r\n" +
      Lines({"[RunAndWaitFile]", "<Destination>tool.exe"}) + "\"" + d + "launch.txt\" no\r\nOptional - Launch!\r\n";
  std::wstring exe = dir / L"w.exe";
  ASSERT_TRUE(trvinst::MakePackage(exe, script,
                                   {{"f", "x"}, {"tool", trvtest::ReadBytes(tool)},
                                    {"setup.lic", "Licence line one\r\nline two"}}));
  std::wstring chosen = dir / L"apps";
  // The folder browser can select only a folder that exists.
  ASSERT_TRUE(CreateDirectoryW(chosen.c_str(), nullptr));
  Boxes boxes;
  trvinst::FreshState(false);
  trvinst::OpenedPackage package(exe);
  std::atomic<bool> ended{false};
  bool passed = false;
  // The window runs its message loop on a thread of its own, so that this thread can act as the
  // user. The lambda writes to locals by reference; they are read only after the join.
  std::thread ui([&] {
    passed = InstallWindow::Run();
    ended = true;
  });
  // The caption alone is not enough: the licence window opened later has the same one. The control
  // asked for tells the two apart.
  HWND w = trvinst::WaitForInstallerWindow(L"TrvTestWin Installer", IDC_INSTALL);
  ASSERT_TRUE(w);
  EXPECT_EQ(trvinst::ItemText(w, IDC_HEADING), L"Ready to Install");
  EXPECT_EQ(trvinst::ItemText(w, IDC_NAME_TEXT), L"TrvTestWin 2.5");
  EXPECT_EQ(trvinst::ItemText(w, IDC_TOP_TEXT), L"Installer");
  // rfind with position 0 tests for a prefix. Only the needed size is fixed; the free space
  // depends on the machine.
  EXPECT_EQ(trvinst::ItemText(w, IDC_SIZE_TEXT).rfind(L"1 MB Required, ", 0), 0u);
  EXPECT_TRUE(trvinst::ItemShown(w, IDC_LICENSE_LINK));
  EXPECT_TRUE(trvinst::ItemShown(w, IDC_LINE2));
  EXPECT_EQ(trvinst::ItemText(w, IDC_LINE2), L"Terms & Conditions");
  trvinst::Screenshot(L"install-ready");

  // The folder browser: a parent folder keeps the product's own folder.
  trvinst::PostClick(w, IDC_CHOOSE);
  HWND browser = WaitForBrowser(w);
  ASSERT_TRUE(browser);
  trvinst::Screenshot(L"install-browse");
  // The browser fills its tree after it shows: the selection is made again
  // until the tree has taken it.
  for (int i = 0; i < 4; ++i) {
    Sleep(400);
    // TRUE says that the last argument is a path in text form and not an item list.
    SendMessageW(browser, BFFM_SETSELECTIONW, TRUE, LPARAM(chosen.c_str()));
  }
  PostMessageW(browser, WM_COMMAND, IDOK, 0);
  // The script's folder ends in "TrvWinProduct", and that part is kept below the chosen folder;
  // the "Maker" level is not.
  std::wstring expected = chosen + L"\\TrvWinProduct\\";
  EXPECT_TRUE(trvinst::WaitForText(w, IDC_FOLDER, expected)) << trvinst::ItemText(w, IDC_FOLDER);

  // The licence, opened from its link.
  static NMHDR link;
  link = {GetDlgItem(w, IDC_LICENSE_LINK), UINT_PTR(IDC_LICENSE_LINK), UINT(NM_CLICK)};
  PostMessageW(w, WM_NOTIFY, IDC_LICENSE_LINK, LPARAM(&link));
  HWND licence = trvinst::WaitForInstallerWindow(L"TrvTestWin Installer", IDC_LICENSE_TEXT);
  ASSERT_TRUE(licence);
  EXPECT_EQ(trvinst::ItemText(licence, IDC_LICENSE_TEXT), L"Licence line one\r\nline two");
  EXPECT_EQ(trvinst::ItemText(licence, IDC_HEADING), L"License");
  trvinst::Screenshot(L"licence");
  // The licence window has to be gone before the test goes on to click Install in the window
  // behind it.
  trvinst::PostClick(licence, IDOK);
  EXPECT_TRUE(trvinst::WaitGone(licence));

  trvinst::PostClick(w, IDC_INSTALL);
  ASSERT_TRUE(trvinst::WaitForText(w, IDC_HEADING, L"Successful Install"));
  // The Cancel button becomes Finish, with the same control number, so the click on IDC_CANCEL
  // further down finishes the install.
  EXPECT_EQ(trvinst::ItemText(w, IDC_CANCEL), L"Finish");
  EXPECT_EQ(trvinst::ItemText(w, IDC_LINE3), L"Review and click Finish to exit.");
  std::vector<trvinst::Row> rows = trvinst::FinishRows(w);
  // The rows come in the script's order, each with its kind in front of the label. The count has
  // to be right before they are indexed.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].text, L"Create Icon: Desktop icon");
  EXPECT_EQ(rows[1].text, L"Run Program: Write marker");
  EXPECT_EQ(rows[2].text, L"Run Program: Launch");
  EXPECT_TRUE(rows[0].checked);
  EXPECT_TRUE(rows[1].checked);
  EXPECT_FALSE(rows[2].checked);
  trvinst::Screenshot(L"install-finish");
  trvinst::PostClick(w, IDC_CANCEL);
  EXPECT_TRUE(trvinst::WaitGone(w));
  ui.join();
  EXPECT_TRUE(passed);
  EXPECT_TRUE(InstallSucceeded());
  // The file lies in the folder picked in the browser, so the choice replaced the script's
  // [Install To] and was not just shown.
  EXPECT_TRUE(trvtest::FileExists(expected + L"f.txt"));
  EXPECT_TRUE(trvtest::FileExists(dir / L"icon.lnk"));
  // The marker writer puts its second argument into the file named by its first, so this text
  // proves that the checked row ran with its own arguments.
  EXPECT_EQ(trvinst::ReadWide(dir / L"ran.txt"), L"checked");
  EXPECT_FALSE(trvtest::FileExists(dir / L"launch.txt"));
  // Three, although "Launch" did not run: an unchecked row counts as dealt with.
  EXPECT_EQ(Installer().finishActionsDone, 3);
  EXPECT_TRUE(boxes.shown.empty()) << boxes.All();
}

TEST(InstallWindow, CancelWhileInstallingAsksFirst) {
  trvtest::ScratchDir dir;
  std::string script = Lines({"[Project Name]", "TrvTestCancel", "[NoUnInstall]", "[NoOfferUninstallOld]",
                              "[Install To]"}) +
                       trvtest::AnsiText(dir / L"c\\") + "\r\n" +
                       Lines({"[Message]", "Hold on", "Information", "[CopyFile]", "f", "<Destination>f.txt"});
  std::wstring exe = dir / L"c.exe";
  ASSERT_TRUE(trvinst::MakePackage(exe, script, {{"f", "x"}}));
  Boxes boxes;
  // The script's message holds the worker until the test has asked to cancel.
  HeldMessage held(boxes, L"Hold on");
  // Used up in order: OK for the script's message, No for the first Cancel and Yes for the second.
  boxes.answers = {IDOK, IDNO, IDYES};
  trvinst::FreshState(false);
  trvinst::OpenedPackage package(exe);
  bool result = true;
  std::thread ui([&] { result = RunInstall(); });
  HWND w = trvinst::WaitForInstallerWindow(L"TrvTestCancel Installer", IDC_INSTALL);
  ASSERT_TRUE(w);
  trvinst::PostClick(w, IDC_INSTALL);
  ASSERT_TRUE(held.WaitHeld());
  trvinst::Screenshot(L"install-installing");
  // No keeps the install going; Yes ends it before its next line.
  SendMessageW(w, WM_COMMAND, MAKEWPARAM(IDC_CANCEL, BN_CLICKED), 0);
  EXPECT_TRUE(IsWindow(w));
  // Sent and not posted, because the Yes has to be in place before the worker is released;
  // otherwise it could go on and copy f.txt first.
  SendMessageW(w, WM_COMMAND, MAKEWPARAM(IDC_CANCEL, BN_CLICKED), 0);
  held.Release();
  EXPECT_TRUE(trvinst::WaitGone(w));
  ui.join();
  EXPECT_FALSE(result);
  // The script's own message is the first box and the two Cancel questions follow it.
  ASSERT_EQ(boxes.shown.size(), 3u) << boxes.All();
  EXPECT_EQ(boxes.shown[1].text, L"Cancel Install?");
  EXPECT_EQ(boxes.shown[1].style & MB_TYPEMASK, MB_YESNO);
  EXPECT_FALSE(trvtest::FileExists(dir / L"c\\f.txt"));
}

// An unattended install that fails part-way ends by itself with a failure,
// and what it did install can still be removed.
TEST(InstallWindow, FailedSilentInstallEndsAndLeavesARecord) {
  trvtest::ScratchDir dir;
  trvinst::SavedPendingRenames renames;
  std::wstring folder = dir / L"part\\";
  // The package has no "absent" entry, so the second copy fails after the first has already put a
  // file in place.
  std::string script = Lines({"[Project Name]", "TrvTestPart", "[NoOfferUninstallOld]", "[Install To]"}) +
                       trvtest::AnsiText(folder) + "\r\n" +
                       Lines({"[CopyFile]", "f", "<Destination>f.txt", "[CopyFile]", "absent", "<Destination>g.txt"});
  std::wstring exe = dir / L"p.exe";
  ASSERT_TRUE(trvinst::MakePackage(exe, script, {{"f", "x"}}));
  Boxes boxes;
  // Atomic because this thread polls it while the other one sets it.
  std::atomic<bool> ended{false};
  bool result = true;
  std::thread run([&] {
    result = trvinst::InstallHere(exe);
    ended = true;
  });
  // Waits up to 1200 times 50 ms, one minute, for the install to end without help.
  for (int i = 0; i < 1200 && !ended; ++i) Sleep(50);
  // If it did not end, its windows are told to close, so that the join below returns and the test
  // fails instead of hanging.
  if (!ended)
    for (HWND w : trvinst::InstallerWindows(L"TrvTestPart Installer")) PostMessageW(w, WM_COMMAND, IDCANCEL, 0);
  EXPECT_TRUE(ended) << "the silent window stayed open";
  run.join();
  EXPECT_FALSE(result);
  // A silent run shows nobody a box, yet the text still reaches Boxes, so the cause of the failure
  // can be checked.
  EXPECT_TRUE(boxes.AnyContains(L"Unable to extract")) << boxes.All();
  EXPECT_TRUE(trvtest::FileExists(folder + L"f.txt"));
  std::wstring record = UninstallRecordPath(L"TrvTestPart").GetText();
  ASSERT_TRUE(trvtest::FileExists(record));
  // Starts from the record alone. The failed install must have written down f.txt before it
  // stopped, or the uninstall would not find it.
  trvinst::UninstallRecordHere(record.c_str());
  EXPECT_FALSE(trvtest::FileExists(folder + L"f.txt"));
  EXPECT_FALSE(trvtest::FileExists(record));
  // The uninstall ran inside the test program, so the copied uninstaller is still there and is
  // deleted by hand.
  DeleteFileW(UninstallerCopyPath(L"TrvTestPart").GetText());
}

// Cancel confirmed after the first file was copied: the install is no
// success, and the file it left has its record and its entry in the list of
// installed programs, so that the uninstall removes every trace of it.
TEST(InstallWindow, CancelAfterTheFirstFileLeavesAnInstallThatCanBeRemoved) {
  trvtest::ScratchDir dir;
  trvinst::SavedPendingRenames renames;
  std::wstring folder = dir / L"cut\\";
  std::string script = Lines({"[Project Name]", "TrvTestCut", "[NoOfferUninstallOld]", "[Install To]"}) +
                       trvtest::AnsiText(folder) + "\r\n" +
                       Lines({"[CopyFile]", "f", "<Destination>f.txt", "[Message]", "Hold on", "Information",
                              "[CopyFile]", "g", "<Destination>g.txt"});
  std::wstring exe = dir / L"cut.exe";
  ASSERT_TRUE(trvinst::MakePackage(exe, script, {{"f", "x"}, {"g", "y"}}));
  Boxes boxes;
  // The message after the first file holds the worker until Cancel is confirmed.
  HeldMessage held(boxes, L"Hold on");
  // OK goes to the script's message and Yes to the one Cancel question.
  boxes.answers = {IDOK, IDYES};
  trvinst::FreshState(false);
  bool result = true;
  {
    // The inner block ends the package object before the record is examined and the uninstall
    // runs.
    trvinst::OpenedPackage package(exe);
    std::thread ui([&] { result = RunInstall(); });
    HWND w = trvinst::WaitForInstallerWindow(L"TrvTestCut Installer", IDC_INSTALL);
    // A failed wait is only noted, and the clicks below check for the window, so that the thread
    // is joined in any case.
    EXPECT_TRUE(w);
    if (w) trvinst::PostClick(w, IDC_INSTALL);
    EXPECT_TRUE(held.WaitHeld());
    // The message stands between the two copy lines: while the worker is held, the first file is
    // already on disk and the second has not been started.
    EXPECT_TRUE(trvtest::FileExists(folder + L"f.txt")) << "the first file is in place";
    // The answer is in before Release lets the worker go on, so the copy of g.txt is never
    // reached.
    if (w) SendMessageW(w, WM_COMMAND, MAKEWPARAM(IDC_CANCEL, BN_CLICKED), 0);
    held.Release();
    EXPECT_TRUE(trvinst::WaitGone(w));
    ui.join();
  }
  EXPECT_FALSE(result);
  ASSERT_EQ(boxes.shown.size(), 2u) << boxes.All();
  EXPECT_EQ(boxes.shown[1].text, L"Cancel Install?");
  EXPECT_FALSE(trvtest::FileExists(folder + L"g.txt"));
  std::wstring record = UninstallRecordPath(L"TrvTestCut").GetText();
  EXPECT_TRUE(trvtest::FileExists(record));
  // The entry has to lead to the same record file that the project's name gives; otherwise the
  // list of installed programs would offer an uninstall that finds nothing.
  XString uninstall = ReadExistingString(HKEY_LOCAL_MACHINE, UninstallKeyPath(L"TrvTestCut").GetText(),
                                         L"UninstallString");
  EXPECT_STREQ(UninstallRecordPathFrom(uninstall.GetText()).GetText(), record.c_str());

  // The uninstall, as its entry starts it.
  trvinst::UninstallRecordHere(UninstallRecordPathFrom(uninstall.GetText()));
  // The folder is in the list too: the install made it, so it goes once it is empty.
  for (const std::wstring& gone : {folder + L"f.txt", folder, record})
    EXPECT_FALSE(trvtest::FileExists(gone)) << trvtest::AnsiText(gone);
  // An empty name means that the entry is gone as well.
  EXPECT_TRUE(ReadExistingString(HKEY_LOCAL_MACHINE, UninstallKeyPath(L"TrvTestCut").GetText(),
                                 L"DisplayName").IsEmpty());
  DeleteFileW(UninstallerCopyPath(L"TrvTestCut").GetText());
}

// Cancel on the ready page installs nothing, and that is no success either.
TEST(InstallWindow, CancelOnTheReadyPageIsNoSuccess) {
  trvtest::ScratchDir dir;
  std::string script = Lines({"[Project Name]", "TrvTestReady", "[NoUnInstall]", "[NoOfferUninstallOld]",
                              "[Install To]"}) +
                       trvtest::AnsiText(dir / L"r\\") + "\r\n" + Lines({"[CopyFile]", "f", "<Destination>f.txt"});
  std::wstring exe = dir / L"r.exe";
  ASSERT_TRUE(trvinst::MakePackage(exe, script, {{"f", "x"}}));
  Boxes boxes;
  trvinst::FreshState(false);
  trvinst::OpenedPackage package(exe);
  bool result = true;
  std::thread ui([&] { result = RunInstall(); });
  HWND w = trvinst::WaitForInstallerWindow(L"TrvTestReady Installer", IDC_INSTALL);
  EXPECT_TRUE(w);
  // Nothing has been started yet, so this Cancel ends the window without a question; the check for
  // an empty list of boxes below relies on that.
  if (w) trvinst::PostClick(w, IDC_CANCEL);
  EXPECT_TRUE(trvinst::WaitGone(w));
  ui.join();
  EXPECT_FALSE(result);
  EXPECT_TRUE(boxes.shown.empty()) << boxes.All();
  EXPECT_FALSE(trvtest::FileExists(dir / L"r\\f.txt"));
}

// The script's own question answered No stops the install: run as a user
// runs it, parent and elevated child, the finish page says that the install
// did not complete, and the exit code says so too.
TEST(InstallWindow, QuestionAnsweredNoShowsAnIncompleteInstall) {
  trvtest::ScratchDir dir;
  std::wstring folder = dir / L"q\\";
  std::string script = Lines({"[Project Name]", "TrvTestAsk", "[NoUnInstall]", "[NoOfferUninstallOld]",
                              "[Install To]"}) +
                       trvtest::AnsiText(folder) + "\r\n" +
                       Lines({"[CopyFile]", "f", "<Destination>f.txt", "[Message]", "Go on?", "QuestionYesNo",
                              "[CopyFile]", "g", "<Destination>g.txt"});
  std::wstring exe = dir / L"ask.exe";
  ASSERT_TRUE(trvinst::MakePackage(exe, script, {{"f", "x"}, {"g", "y"}}));
  // The install runs in processes of its own, so its question is answered from outside. The
  // answerer exists before the start, so the question cannot come too early for it.
  trvinst::RemoteBoxAnswerer boxes(L"TrvTestAsk Installer", IDNO);
  trvtest::ChildProcess install;
  ASSERT_TRUE(install.Start(L"\"" + exe + L"\""));
  // Two minutes, since the window appears only after the parent has started its elevated child.
  HWND w = trvinst::WaitForInstallerWindow(L"TrvTestAsk Installer", IDC_INSTALL, false, 120000);
  ASSERT_TRUE(w);
  trvinst::PostClick(w, IDC_INSTALL);
  EXPECT_TRUE(trvinst::WaitForText(w, IDC_HEADING, L"Install is Incomplete", 120000))
      << trvtest::AnsiText(trvinst::ItemText(w, IDC_HEADING));
  EXPECT_EQ(trvinst::ItemText(w, IDC_LINE2), L"Installation was not successful.");
  EXPECT_EQ(trvinst::ItemText(w, IDC_LINE3), L"Click Finish to exit.");
  EXPECT_EQ(trvinst::ItemText(w, IDC_CANCEL), L"Finish");
  trvinst::Screenshot(L"install-incomplete");
  trvinst::PostClick(w, IDC_CANCEL);
  // The exit code is that of the parent, the process started here, so the child's result has to be
  // handed back through it.
  EXPECT_NE(install.WaitExit(120000), 0u);
  std::vector<std::wstring> texts = boxes.Texts();
  // One box only: neither the stopped install nor the click on Finish may ask anything further.
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], L"Go on?");
  // Stopping does not undo: the file copied before the question stays, and the one after it is
  // never copied.
  EXPECT_TRUE(trvtest::FileExists(folder + L"f.txt"));
  EXPECT_FALSE(trvtest::FileExists(folder + L"g.txt"));
}

// The test moves this clock while the window's thread reads it, hence atomic. It is global because
// the clock is set as a plain function, which cannot carry a pointer to a test's own variable.
std::atomic<uint32_t> gNow{0};
uint32_t TestClock() { return gNow; }

// Puts the test's clock in place for one scope. Setting a clock returns the one before it, and the
// destructor sets that again, also when an assertion ends the test early. Declared first in a
// test, it is undone last.
class ClockSwap {
 public:
  ClockSwap() { previous_ = SetRestartClock(TestClock); }
  ~ClockSwap() { SetRestartClock(previous_); }

 private:
  TickFn previous_;
};

TEST(RestartWindow, CountsDownAndCancelIsConfirmed) {
  ClockSwap clock;
  // The window counts from the time it reads at its start, so the clock has to be set before the
  // thread runs.
  gNow = 100000;
  trvinst::FreshState(false);
  SetProject(L"TrvTestBoot");
  Boxes boxes;
  // The number of requests goes on across tests, so only the difference from this value means
  // something.
  int before = trvinst::RestartRequests();
  bool rebooted = true;
  // The first argument decides whether the line about running the install again is shown; the next
  // test passes false and expects it hidden.
  std::thread ui([&] { rebooted = RebootWindow::Run(true, nullptr); });
  HWND w = trvinst::WaitForInstallerWindow(L"TrvTestBoot Installer", IDC_REBOOT_NOW);
  ASSERT_TRUE(w);
  EXPECT_EQ(trvinst::ItemText(w, IDC_LINE1), L"Automatic reboot in 40 seconds");
  EXPECT_EQ(trvinst::ItemText(w, IDC_HEADING), L"Restarting Windows");
  EXPECT_EQ(trvinst::ItemText(w, IDC_TOP_TEXT), L"TrvTestBoot");
  EXPECT_TRUE(trvinst::ItemShown(w, IDC_LINE2));
  EXPECT_EQ(trvinst::ItemText(w, IDC_LINE2), L"Re-run install after restart");
  // 38500 ms are 38 whole seconds, which leaves 2. The window updates the text by itself, so the
  // test waits for it instead of reading it once.
  gNow = 100000 + 38500;
  EXPECT_TRUE(trvinst::WaitForText(w, IDC_LINE1, L"Automatic reboot in 2 seconds"));
  gNow = 100000 + 39000;
  EXPECT_TRUE(trvinst::WaitForText(w, IDC_LINE1, L"Automatic reboot in 1 second"));
  trvinst::Screenshot(L"restart-countdown");
  // Yes to the question ends the window without a restart.
  boxes.answers = {IDYES};
  // Returns only after the question was answered, so the answer has to be lined up beforehand.
  SendMessageW(w, WM_COMMAND, MAKEWPARAM(IDC_CANCEL_REBOOT, BN_CLICKED), 0);
  EXPECT_TRUE(trvinst::WaitGone(w));
  ui.join();
  EXPECT_FALSE(rebooted);
  EXPECT_EQ(trvinst::RestartRequests(), before);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, L"Cancel reboot?\r\n\r\nWindows will require restarting to finalize install.");
  EXPECT_EQ(boxes.shown[0].caption, L"TrvTestBoot");
  EXPECT_EQ(boxes.shown[0].style & MB_TYPEMASK, MB_YESNO);
}

TEST(RestartWindow, NoAfterTheTimeRestartsAtTheNextTick) {
  ClockSwap clock;
  gNow = 5000;
  trvinst::FreshState(false);
  SetProject(L"TrvTestBoot");
  Boxes boxes;
  // The time spent on the question counts.
  boxes.answers = {IDNO};
  // The clock jumps while the question is open: 41 seconds have passed, so the countdown stands at
  // 40 less 41, below zero. No then means that the restart is overdue and must follow without a
  // new countdown.
  boxes.onShow = [](const Boxes::Shown&) { gNow = 5000 + 41000; };
  int before = trvinst::RestartRequests();
  bool rebooted = false;
  std::thread ui([&] { rebooted = RebootWindow::Run(false, nullptr); });
  HWND w = trvinst::WaitForInstallerWindow(L"TrvTestBoot Installer", IDC_REBOOT_NOW);
  ASSERT_TRUE(w);
  EXPECT_FALSE(trvinst::ItemShown(w, IDC_LINE2));
  SendMessageW(w, WM_COMMAND, MAKEWPARAM(IDC_CANCEL_REBOOT, BN_CLICKED), 0);
  EXPECT_TRUE(trvinst::WaitGone(w));
  ui.join();
  EXPECT_TRUE(rebooted);
  EXPECT_EQ(trvinst::RestartRequests(), before + 1);
}

TEST(RestartWindow, SilentRunRestartsOnlyWithAutoReboot) {
  // The loop value is both the setting and the number of restart requests expected from it.
  for (int autoReboot : {0, 1}) {
    trvinst::FreshState(true);
    SetAutoReboot(autoReboot != 0);
    int before = trvinst::RestartRequests();
    // No window: the restart (or nothing) happens at once and counts as done.
    EXPECT_TRUE(RebootWindow::Run(false, nullptr));
    EXPECT_EQ(trvinst::RestartRequests(), before + autoReboot);
    // Run is called on the test's own thread here. A WM_QUIT left in its queue would end the next
    // message loop on this thread at once, so it is taken out.
    MSG msg;
    PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
  }
}

// The uninstall window without a record to remove: its pages and its
// restart offer.
void PrepareUninstall(bool silent) {
  trvinst::FreshState(silent);
  // The empty record path leaves the worker nothing to remove, and the folder is the placeholder
  // used for a project without an entry.
  SetUninstallTarget(L"", L"TrvTestUnWin", L"Q:\\invalid\\");
  // As a file the uninstall could not delete leaves it.
  MarkUninstallRestartRequired();
  // The event may still be set from an earlier test, and the checks at the end would then pass
  // without a restart having been started.
  ResetEvent(RebootEvent().handle);
}

TEST(UninstallWindow, AsksRemovesAndOffersTheRestart) {
  trvinst::SavedPendingRenames renames;
  PrepareUninstall(false);
  Boxes boxes;
  int before = trvinst::RestartRequests();
  std::thread ui([] { UninstallWindow::Run(true); });
  // The restart window has the same caption, so here too the control decides which window is
  // meant: the progress bar for this one, the restart button for the other.
  HWND w = trvinst::WaitForInstallerWindow(L"UnInstaller", IDC_PROGRESS);
  ASSERT_TRUE(w);
  EXPECT_EQ(trvinst::ItemText(w, IDC_HEADING), L"Ready to Uninstall");
  EXPECT_EQ(trvinst::ItemText(w, IDC_LINE1), L"Remove TrvTestUnWin?");
  EXPECT_EQ(trvinst::ItemText(w, IDC_TOP_TEXT), L"Uninstaller");
  trvinst::Screenshot(L"uninstall-ready");
  trvinst::PostClick(w, IDOK);
  ASSERT_TRUE(trvinst::WaitForText(w, IDC_HEADING, L"Uninstall Completed"));
  // As in the install window, Cancel turns into Finish, so IDCANCEL below no longer cancels
  // anything.
  EXPECT_EQ(trvinst::ItemText(w, IDCANCEL), L"Finish");
  EXPECT_EQ(trvinst::ItemText(w, IDC_LINE1), L"TrvTestUnWin has been removed successfully.");
  EXPECT_EQ(trvinst::ItemText(w, IDC_LINE3), L"Review and click Finish to exit.");
  std::vector<trvinst::Row> rows = trvinst::FinishRows(w);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].text, L"Restart Computer [Required to Finalize Uninstall]");
  // Checked from the start, because a file is still waiting to be deleted. With the row checked,
  // Finish leads to the restart window instead of closing.
  EXPECT_TRUE(rows[0].checked);
  trvinst::Screenshot(L"uninstall-finished");
  trvinst::PostClick(w, IDCANCEL);
  HWND restart = trvinst::WaitForInstallerWindow(L"UnInstaller", IDC_REBOOT_NOW);
  ASSERT_TRUE(restart);
  EXPECT_EQ(trvinst::ItemText(restart, IDC_LINE2), L"Re-run install after restart");
  trvinst::Screenshot(L"uninstall-restart");
  trvinst::PostClick(restart, IDC_REBOOT_NOW);
  // Waits for the uninstall window, not for the restart window that was clicked: it has to close
  // as well once the restart is under way.
  EXPECT_TRUE(trvinst::WaitGone(w));
  ui.join();
  EXPECT_EQ(trvinst::RestartRequests(), before + 1);
  EXPECT_TRUE(IsSignalled(&RebootEvent()));
  // Leaves the event unset for the tests that follow.
  ResetEvent(RebootEvent().handle);
}

// An unattended uninstall that needs a restart does not wait for a click.
TEST(UninstallWindow, SilentRunWithRestartNeededEndsByItself) {
  trvinst::SavedPendingRenames renames;
  for (int autoReboot : {0, 1}) {
    PrepareUninstall(true);
    SetAutoReboot(autoReboot != 0);
    int before = trvinst::RestartRequests();
    std::atomic<bool> ended{false};
    std::thread ui([&] {
      UninstallWindow::Run(false);
      ended = true;
    });
    for (int i = 0; i < 1200 && !ended; ++i) Sleep(50);
    // Closes a window that stayed open, so that the join returns and the failure is reported.
    if (!ended)
      for (HWND w : trvinst::InstallerWindows(L"UnInstaller")) trvinst::PostClick(w, IDCANCEL);
    EXPECT_TRUE(ended) << "the silent uninstall waited for a click";
    ui.join();
    // The request is made only with the automatic restart switched on, while the event below is
    // set in both rounds.
    EXPECT_EQ(trvinst::RestartRequests(), before + autoReboot);
    // The restart counts as started either way: the install it was run from stops.
    EXPECT_TRUE(IsSignalled(&RebootEvent()));
    ResetEvent(RebootEvent().handle);
  }
}

}  // namespace

namespace {

// A silent install that replaced a file in use goes straight on to its
// restart, unless "--noautoreboot" held it back.
TEST(InstallWindow, SilentInstallNeedingARestartRestartsUnlessHeldBack) {
  trvinst::SavedPendingRenames renames;
  for (int autoReboot : {0, 1}) {
    trvtest::ScratchDir dir;
    std::wstring folder = dir / L"r\\";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    std::wstring lib = folder + L"lib.dll";
    // Puts an older library in place before the install, so that the package's newer one has
    // something to replace.
    ASSERT_TRUE(trvtest::WriteBytes(lib, trvtest::ReadBytes(trvtest::BinDir() + L"version_fixture_v1.dll")));
    // Open for reading without sharing writing or deletion, as a program that uses the library
    // would keep it, so it cannot be replaced now.
    HANDLE lock = CreateFileW(lib.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    std::string script = Lines({"[Project Name]", "TrvTestReboot", "[NoUnInstall]", "[NoOfferUninstallOld]",
                                "[Install To]"}) +
                         trvtest::AnsiText(folder) + "\r\n" + Lines({"[CopyFile]", "v2", "<Destination>lib.dll"});
    std::wstring exe = dir / L"r.exe";
    ASSERT_TRUE(trvinst::MakePackage(
        exe, script, {{"v2", trvtest::ReadBytes(trvtest::BinDir() + L"version_fixture_v2.dll")}}));
    Boxes boxes;
    int before = trvinst::RestartRequests();
    std::atomic<bool> ended{false};
    bool result = false;
    std::thread run([&] {
      trvinst::FreshState(true);
      SetAutoReboot(autoReboot != 0);
      trvinst::OpenedPackage package(exe);
      result = RunInstall();
      ended = true;
    });
    for (int i = 0; i < 1200 && !ended; ++i) Sleep(50);
    if (!ended)
      for (HWND w : trvinst::InstallerWindows(L"TrvTestReboot Installer")) PostMessageW(w, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(ended) << "the silent install waited";
    run.join();
    // Kept until the install has ended; closed earlier, the library could be replaced at once and
    // no restart would be needed.
    CloseHandle(lock);
    // A file that waits for the restart does not make the install a failure, whether or not the
    // restart is held back.
    EXPECT_TRUE(result);
    EXPECT_EQ(Installer().restartRequired, 1);
    // The restart is the one finish action here, and it counts as done even in the round that
    // holds it back.
    EXPECT_EQ(Installer().finishActionsDone, 1);
    EXPECT_EQ(trvinst::RestartRequests(), before + autoReboot);
    // The new library waits beside the locked one under this name. No restart comes to move it
    // into place, so it is deleted here.
    DeleteFileW((lib + L"-BNWTMP").c_str());
  }
}

}  // namespace
