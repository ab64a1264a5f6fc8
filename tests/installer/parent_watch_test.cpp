// The elevated child and its parent: once the parent has ended the child
// hands it nothing more, stops waiting for it and ends by itself; a cancel
// ends every wait too.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Exchange.h"
#include "InstallerTestSupport.h"
#include "Registry.h"
#include "TempFile.h"

namespace {

using trvinst::Lines;

const wchar_t kUserKey[] = L"Software\\Morvane\\TrevaloVideoOrphanTest";

uint64_t SizeOf(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA d;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &d)) return ~0ull;
  return uint64_t(d.nFileSizeHigh) << 32 | d.nFileSizeLow;
}

bool WaitForFile(const std::wstring& path, DWORD timeoutMs) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < timeoutMs; Sleep(50))
    if (trvtest::FileExists(path)) return true;
  return false;
}

// The entries "BNW*.tmp" of the temporary folder: the folders (private
// folders) or the plain files (exchange files).
std::vector<std::wstring> TempEntries(bool folders) {
  std::vector<std::wstring> out;
  std::wstring folder = GetTempFolder().GetText();
  for (const trvtest::FoundEntry& entry : trvtest::FindEntries(folder + L"BNW*.tmp"))
    if (entry.folder == folders) out.push_back(folder + entry.name);
  return out;
}
std::vector<std::wstring> ExchangeFiles() { return TempEntries(false); }


class ParentWatch : public ::testing::Test {
 protected:
  void TearDown() override {
    DeleteKeyTree(HKEY_CURRENT_USER, L"Software\\Morvane", L"TrevaloVideoOrphanTest");
    trvinst::FreshState();
  }
  trvtest::ScratchDir dir_;
};

// The child's wait for a record that nobody performs: each way out ends it
// at once, and a parent that has gone is handed nothing.
TEST_F(ParentWatch, RecordWaitEndsWithTheParentOrACancel) {
  enum Way { ParentGoneBefore, ParentEndsDuringTheWait, Cancelled };
  for (Way way : {ParentGoneBefore, ParentEndsDuringTheWait, Cancelled}) {
    SCOPED_TRACE(int(way));
    trvinst::FreshState();
    ExchangeFile exchange;
    ASSERT_TRUE(exchange.Create());
    SetExchangeFile(exchange.Path());
    // The parent: a program that ends when told.
    std::wstring release = dir_ / (L"release" + std::to_wstring(int(way)));
    std::wstring marker = dir_ / (L"parent" + std::to_wstring(int(way)));
    trvtest::ChildProcess parent;
    ASSERT_TRUE(parent.Start(L"\"" + trvtest::BinDir() + L"gate_waiter.exe\" \"" + marker + L"\" \"" +
                             release + L"\""));
    HANDLE handle = OpenProcess(SYNCHRONIZE, FALSE, parent.ProcessId());
    ASSERT_TRUE(handle);
    SetParentProcess(handle);
    if (way == ParentGoneBefore) {
      ASSERT_TRUE(trvtest::WriteBytes(release, ""));
      ASSERT_TRUE(parent.Ended(60000));
    }
    XStringList record;
    for (const wchar_t* l : {L"[setreg_hkcu_string]", L"Late", kUserKey, L"value"}) record.Add(l);
    std::atomic<bool> returned{false};
    bool result = true;
    std::thread child([&] {
      result = WriteExchangeRecord(record);
      returned = true;
    });
    if (way != ParentGoneBefore) {
      // Written, and waiting for the parent that will never perform it.
      for (int i = 0; i < 1200 && !exchange.HasRecord(); ++i) Sleep(50);
      EXPECT_TRUE(exchange.HasRecord());
      Sleep(300);
      EXPECT_FALSE(returned);
      if (way == Cancelled) {
        RequestAbort();
      } else {
        ASSERT_TRUE(trvtest::WriteBytes(release, ""));
      }
    }
    // Within a few of its 250 ms steps; the generous limit only keeps a
    // broken wait from holding the test for ever.
    for (int i = 0; i < 1200 && !returned; ++i) Sleep(50);
    bool ended = returned;
    EXPECT_TRUE(ended);
    // The install cannot go on without its parent: it is aborted.
    int aborted = Installer().abortRequested;
    if (!ended) RequestAbort();
    child.join();
    EXPECT_FALSE(result);
    EXPECT_EQ(aborted, 1);
    EXPECT_EQ(Installer().parentEnded, way == Cancelled ? 0 : 1);
    if (way == ParentGoneBefore) {
      EXPECT_FALSE(exchange.HasRecord());
    }
    trvtest::WriteBytes(release, "");
    parent.WaitExit(60000);
    SetParentProcess(nullptr);
    CloseHandle(handle);
  }
}

// The whole run: the parent is killed while the child's install is held by a
// program it runs; the child then writes nothing, ends by itself with a
// failure, and no process of the setup is left.
TEST_F(ParentWatch, ChildEndsByItselfWhenTheParentIsKilled) {
  std::wstring gate = dir_ / L"gate", release = dir_ / L"go";
  std::string script =
      Lines({"[Project Name]", "TrvTestOrphan", "[NoUnInstall]", "[NoOfferUninstallOld]", "[Install To]"}) +
      trvtest::AnsiText(dir_ / L"inst\\") + "\r\n" + Lines({"[RunAndWaitFile]"}) +
      trvtest::AnsiText(trvtest::BinDir() + L"gate_waiter.exe") + "\r\n\"" + trvtest::AnsiText(gate) + "\" \"" +
      trvtest::AnsiText(release) + "\"\r\n\r\n" +
      Lines({"[Registry]", "HKCU", "Software\\Morvane\\TrevaloVideoOrphanTest", "DWORD", "Number", "42",
             "[Registry]", "HKCU", "Software\\Morvane\\TrevaloVideoOrphanTest", "STRING", "Text", "late",
             "[CopyFile]", "f", "<Destination>f.txt"});
  std::wstring exe = dir_ / L"orphansetup.exe";
  ASSERT_TRUE(trvinst::MakePackage(exe, script, {{"f", "x"}}));
  std::vector<std::wstring> before = ExchangeFiles(), foldersBefore = TempEntries(true);

  trvtest::ChildProcess parent;
  ASSERT_TRUE(parent.Start(L"\"" + exe + L"\" --silent"));
  ASSERT_TRUE(WaitForFile(gate + L".started", 120000));
  std::vector<DWORD> children = trvtest::ProcessIds(L"orphansetup.exe", parent.ProcessId());
  ASSERT_EQ(children.size(), 1u);
  HANDLE child = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE, FALSE, children[0]);
  ASSERT_TRUE(child);
  std::wstring exchange;
  for (const std::wstring& f : ExchangeFiles())
    if (std::find(before.begin(), before.end(), f) == before.end()) exchange = f;
  EXPECT_FALSE(exchange.empty());

  HANDLE parentHandle = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, parent.ProcessId());
  ASSERT_TRUE(parentHandle);
  ASSERT_TRUE(TerminateProcess(parentHandle, 9));
  EXPECT_EQ(WaitForSingleObject(parentHandle, 30000), WAIT_OBJECT_0);
  CloseHandle(parentHandle);
  ASSERT_TRUE(trvtest::WriteBytes(release, ""));

  bool ended = WaitForSingleObject(child, 120000) == WAIT_OBJECT_0;
  EXPECT_TRUE(ended);
  DWORD code = 0;
  GetExitCodeProcess(child, &code);
  if (!ended) TerminateProcess(child, 1);
  CloseHandle(child);
  EXPECT_NE(code, 0u);
  // Nothing handed over after the parent's end, nothing done on its behalf.
  if (!exchange.empty()) {
    EXPECT_EQ(SizeOf(exchange), 0u);
  }
  EXPECT_EQ(RegReadDword(L"Number", HKEY_CURRENT_USER, kUserKey), 0u);
  EXPECT_TRUE(RegReadString(L"Text", HKEY_CURRENT_USER, kUserKey).IsEmpty());
  EXPECT_FALSE(trvtest::FileExists(dir_ / L"inst\\f.txt"));
  EXPECT_TRUE(trvtest::ProcessIds(L"orphansetup.exe").empty());
  EXPECT_TRUE(trvtest::ProcessIds(L"gate_waiter.exe").empty());
  // What the killed parent could not remove: its exchange file and its
  // private folder.
  if (!exchange.empty()) DeleteFileW(exchange.c_str());
  for (const std::wstring& f : TempEntries(true))
    if (std::find(foldersBefore.begin(), foldersBefore.end(), f) == foldersBefore.end()) trvtest::DeleteTree(f);
}

}  // namespace
