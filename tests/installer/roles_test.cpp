// The roles: the test plays the non-elevated parent of a real elevated
// child, both sides of the exchange file, exit codes and the rights probe.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "Elevation.h"
#include "Exchange.h"
#include "InstallerTestSupport.h"
#include "RemoteBoxAnswerer.h"
#include "PathMacros.h"
#include "Paths.h"
#include "Registry.h"
#include "TempFile.h"

namespace {

using trvinst::Boxes;
using trvinst::Lines;

const wchar_t kUserKey[] = L"Software\\Morvane\\TrevaloVideoInstallerTest";

// Writes UTF-16 text into an existing file the way the child does.
bool WriteAsChild(const XString& path, const std::wstring& text) {
  // OPEN_EXISTING never creates the file, so a wrong path fails here. Sharing both read and write
  // is needed because the parent keeps its own handle open meanwhile.
  HANDLE h = CreateFileW(path.GetText(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD put = 0;
  // Writing starts at offset 0, and SetEndOfFile cuts off whatever a longer earlier text left
  // behind. Each character takes two bytes, with no terminating null.
  BOOL ok = WriteFile(h, text.data(), DWORD(text.size() * 2), &put, nullptr) && SetEndOfFile(h);
  CloseHandle(h);
  return ok;
}

uint64_t SizeOf(const XString& path) {
  WIN32_FILE_ATTRIBUTE_DATA d;
  // An unreadable file gives the largest value, which cannot be mistaken for the 0 of an emptied
  // one.
  if (!GetFileAttributesExW(path.GetText(), GetFileExInfoStandard, &d)) return ~0ull;
  return uint64_t(d.nFileSizeHigh) << 32 | d.nFileSizeLow;
}

// Gives each test its own scratch folder and removes the user key afterwards, even when an ASSERT
// ended the test early, so no value carries over into the next one.
class Roles : public ::testing::Test {
 protected:
  void TearDown() override { DeleteKeyTree(HKEY_CURRENT_USER, L"Software\\Morvane", L"TrevaloVideoInstallerTest"); }
  trvtest::ScratchDir dir_;
};

TEST_F(Roles, ExchangeFileBelongsToTheParent) {
  XString path;
  {
    ExchangeFile exchange;
    ASSERT_TRUE(exchange.Create());
    path = exchange.Path();
    XString name;
    GetFileName(path, name);
    EXPECT_EQ(name.Left(3), L"BNW");
    // Cuts the path to the temporary folder's length, so this compares the leading folder only.
    EXPECT_EQ(std::wstring(path.Left(GetTempFolder().GetLength()).GetText()), GetTempFolder().GetText());
    // Nobody can take the name away or make it anew while the parent holds it.
    EXPECT_FALSE(DeleteFileW(path.GetText()));
    EXPECT_FALSE(MoveFileW(path.GetText(), (dir_ / L"moved").c_str()));
    EXPECT_EQ(CreateFileW(path.GetText(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_FALSE(exchange.HasRecord());
  }
  // The block above has ended the object's life, and the file must have gone with it.
  EXPECT_FALSE(trvtest::FileExists(path.GetText()));
}

TEST_F(Roles, ParentPerformsRecordsInOrderAndSkipsJunk) {
  // A parent's state: no install of an earlier test cancelled, which would
  // cut the wait for the program short.
  trvinst::FreshState();
  std::wstring tool = trvtest::BinDir() + L"marker_writer.exe";
  std::wstring out = dir_ / L"run.txt";
  // Starts from 5 so that the 0 expected later proves the record was performed: a skipped record
  // would leave the 5.
  RegWriteDword(5, L"Number", HKEY_CURRENT_USER, kUserKey);
  // A record is a tag line followed by three more lines. For the registry tags these are value
  // name, key and data; for "[run]" the first two are the program and its arguments. Tags are
  // matched by case, so "[RUN]" is junk like the first line.
  std::wstring text = std::wstring(L"junk line\r\n") +
                      L"[setreg_hkcu_dword]\r\nNumber\r\n" + kUserKey + L"\r\nnot a number\r\n" +
                      L"[run]\r\n\r\n\r\n1\r\n" +
                      L"[setreg_hkcu_string]\r\nText\r\n" + kUserKey + L"\r\nfirst\r\n" +
                      L"[RUN]\r\n" +
                      L"[setreg_hkcu_string]\r\nText\r\n" + kUserKey + L"\r\nsecond\r\n" +
                      L"[run]\r\n" + tool + L"\r\n\"" + out + L"\" hi there\r\n1\r\n";
  ExchangeFile exchange;
  ASSERT_TRUE(exchange.Create());
  ASSERT_TRUE(WriteAsChild(exchange.Path(), text));
  EXPECT_TRUE(exchange.HasRecord());
  // Five records count: the number, the run with an empty program, "first", "second" and the run
  // of the tool. The two junk lines do not.
  EXPECT_EQ(exchange.Process(), 5);
  EXPECT_EQ(RegReadDword(L"Number", HKEY_CURRENT_USER, kUserKey), 0u);
  // Both records write the same value, so "second" shows that they were performed in file order.
  EXPECT_STREQ(RegReadString(L"Text", HKEY_CURRENT_USER, kUserKey).GetText(), L"second");
  // Read with no wait in between, so the program must have finished before Process returned.
  EXPECT_EQ(trvinst::ReadWide(out), L"hi there");
  // Performed records are removed from the file, otherwise the next turn would perform them again.
  EXPECT_EQ(SizeOf(exchange.Path()), 0u);
  EXPECT_FALSE(exchange.HasRecord());
}

TEST_F(Roles, RecordStillBeingWrittenIsKeptForTheNextTurn) {
  ExchangeFile exchange;
  ASSERT_TRUE(exchange.Create());
  // The tag and two of its three lines: the data line is still to come, so Process must count
  // nothing and leave the text at its full size.
  std::wstring head = std::wstring(L"[setreg_hkcu_string]\r\nLate\r\n") + kUserKey + L"\r\n";
  ASSERT_TRUE(WriteAsChild(exchange.Path(), head));
  EXPECT_EQ(exchange.Process(), 0);
  EXPECT_EQ(SizeOf(exchange.Path()), head.size() * 2);
  // Without its line end the data could still be growing, and performing it now might store a cut
  // value.
  ASSERT_TRUE(WriteAsChild(exchange.Path(), head + L"value"));  // no line end yet
  EXPECT_EQ(exchange.Process(), 0);
  EXPECT_TRUE(RegReadString(L"Late", HKEY_CURRENT_USER, kUserKey).IsEmpty());
  ASSERT_TRUE(WriteAsChild(exchange.Path(), head + L"value\r\n"));
  EXPECT_EQ(exchange.Process(), 1);
  EXPECT_STREQ(RegReadString(L"Late", HKEY_CURRENT_USER, kUserKey).GetText(), L"value");
}

TEST_F(Roles, ChildWritesOnlyTheParentsFileAndWaitsForIt) {
  trvinst::FreshState();
  XStringList record;
  for (const wchar_t* l : {L"[setreg_hkcu_string]", L"FromChild", kUserKey, L"hello"}) record.Add(l);
  // A name the parent never made is not created.
  std::wstring absent = dir_ / L"BNWnone.tmp";
  // Writing to a missing file must fail at once rather than create it or wait for an answer.
  SetExchangeFile(absent.c_str());
  EXPECT_FALSE(WriteExchangeRecord(record));
  EXPECT_FALSE(trvtest::FileExists(absent));

  ExchangeFile exchange;
  ASSERT_TRUE(exchange.Create());
  SetExchangeFile(exchange.Path());
  std::atomic<bool> returned{false};
  std::atomic<bool> performedBefore{false};
  std::thread child([&] {
    WriteExchangeRecord(record);
    // Read straight after the call returns on the child's thread, so true means the call came back
    // only after the parent had performed the record.
    performedBefore = !RegReadString(L"FromChild", HKEY_CURRENT_USER, kUserKey).IsEmpty();
    returned = true;
  });
  int performed = 0;
  // The child's call is held until this loop performs its record, so the polling has to run beside
  // it. The 600 turns of 50 ms bound the loop to about 30 seconds of sleeping.
  for (int i = 0; i < 600 && !returned; ++i) {
    if (exchange.HasRecord()) performed += exchange.Process();
    Sleep(50);
  }
  child.join();
  EXPECT_EQ(performed, 1);
  EXPECT_TRUE(performedBefore);
  SetExchangeFile(L"");
}

// The test as the parent: the real child installs and hands its user-side
// actions back through the exchange file.
TEST_F(Roles, ElevatedChildHandsUserActionsToTheParent) {
  std::wstring folder = dir_ / L"inst\\", out = dir_ / L"asuser.txt";
  std::string script =
      Lines({"[Project Name]", "TrvTestRoles", "[NoUnInstall]", "[NoOfferUninstallOld]", "[Install To]"}) +
      trvtest::AnsiText(folder) + "\r\n" +
      Lines({"[CopyFile]", "tool", "<Destination>tool.exe", "[Registry]", "HKCU",
             "Software\\Morvane\\TrevaloVideoInstallerTest", "DWORD", "Number", "42", "[Registry]", "HKCU",
             "Software\\Morvane\\TrevaloVideoInstallerTest", "STRING", "Folder", "<Destination>",
             "[RunAndWaitFile]", "<Destination>tool.exe"}) +
      "\"" + trvtest::AnsiText(out) + "\" ran here\r\n\r\n";
  std::wstring exe = dir_ / L"roles.exe";
  // The marker program travels in the package as "tool", is copied to the destination as tool.exe
  // and is then run from there.
  ASSERT_TRUE(trvinst::MakePackage(
      exe, script, {{"tool", trvtest::ReadBytes(trvtest::BinDir() + L"marker_writer.exe")}}));
  ExchangeFile exchange;
  ASSERT_TRUE(exchange.Create());
  trvtest::ChildProcess child;
  // The child learns the exchange file's path from its command line, so the file has to be created
  // before the child starts.
  ASSERT_TRUE(child.Start(L"\"" + exe + L"\" --selfrun --IsElevated=\"" + exchange.Path().GetText() +
                          L"\" --silent"));
  int performed = 0;
  DWORD start = GetTickCount();
  // The child waits for each record to be performed, so records must be served while it runs;
  // waiting for its exit first would stall both sides. The unsigned tick difference stays right
  // when the counter wraps.
  while (!child.Ended(200) && GetTickCount() - start < 120000)
    if (exchange.HasRecord()) performed += exchange.Process();
  EXPECT_EQ(child.WaitExit(1000), 0u);
  // Picks up a record that arrived after the last poll. The total is three: two registry values
  // and one program run. The file copy is the child's own work and never passes through the
  // exchange.
  performed += exchange.Process();
  EXPECT_EQ(performed, 3);
  EXPECT_EQ(RegReadDword(L"Number", HKEY_CURRENT_USER, kUserKey), 42u);
  // The script gave "<Destination>" as data, so the macro was expanded to the install folder on
  // the way.
  EXPECT_STREQ(RegReadString(L"Folder", HKEY_CURRENT_USER, kUserKey).GetText(), folder.c_str());
  EXPECT_EQ(trvinst::ReadWide(out), L"ran here");
  EXPECT_TRUE(trvtest::FileExists(folder + L"tool.exe"));
}

// The whole run, parent and child: 0 for an install that succeeded,
// non-zero for one that failed.
TEST_F(Roles, ExitCodeTellsWhetherTheInstallSucceeded) {
  std::string head = Lines({"[Project Name]", "TrvTestExit", "[NoUnInstall]", "[NoOfferUninstallOld]",
                            "[Install To]"}) + trvtest::AnsiText(dir_ / L"exit\\") + "\r\n";
  std::wstring good = dir_ / L"good.exe", bad = dir_ / L"bad.exe";
  ASSERT_TRUE(trvinst::MakePackage(good, head + Lines({"[CopyFile]", "f", "<Destination>f.txt"}), {{"f", "x"}}));
  // The script copies "absent" but the package has no files, so the install must fail at that
  // command.
  ASSERT_TRUE(trvinst::MakePackage(bad, head + Lines({"[CopyFile]", "absent", "<Destination>g.txt"}), {}));
  EXPECT_EQ(trvtest::RunAndWait(L"\"" + good + L"\" --silent", 120000), 0);
  EXPECT_TRUE(trvtest::FileExists(dir_ / L"exit\\f.txt"));
  // Must exist before the run: RunAndWait blocks until the setup ends, and the setup shows its
  // error box even with --silent, so something else has to answer it.
  trvinst::RemoteBoxAnswerer answerer(L"TrvTestExit Installer", IDOK);
  EXPECT_NE(trvtest::RunAndWait(L"\"" + bad + L"\" --silent", 120000), 0);
  std::vector<std::wstring> texts = answerer.Texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NE(texts[0].find(L"Unable to extract a file from install"), std::wstring::npos);
  EXPECT_FALSE(trvtest::FileExists(dir_ / L"exit\\g.txt"));
}

TEST(AdminRights, ProbeLeavesOtherFilesAlone) {
  trvinst::FreshState();
  // Occupies this name in Program Files with foreign content, which the probe must leave
  // unchanged.
  XString reserved(L"<Program Files>\\DalquistInstaller.TMP");
  ExpandPathMacros(reserved);
  std::wstring path = reserved.GetText();
  ASSERT_TRUE(trvtest::WriteBytes(path, "somebody's file"));
  auto count = [] {
    XString pattern(L"<Program Files>\\");
    ExpandPathMacros(pattern);
    return (int)trvtest::FindEntries(std::wstring(pattern.GetText()) + L"BNW*.TMP").size();
  };
  // Compared with a second count after the probe, so files that were already there do not matter
  // and one left behind by the probe shows up.
  int before = count();
  // Holds only when the tests themselves run with administrator rights.
  EXPECT_TRUE(HasAdminRights());
  EXPECT_EQ(trvtest::ReadBytes(path), "somebody's file");
  EXPECT_EQ(count(), before);
  DeleteFileW(path.c_str());
}

}  // namespace
