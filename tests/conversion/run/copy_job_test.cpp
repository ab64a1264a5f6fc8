// Copy jobs on real files: the progress arithmetic, the blocks, the
// temporary file beside the destination, cancel, failures that must leave an
// existing destination whole, and the read mutex shared with other
// instances of the program, held through a pause.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "EncoderSlot.h"
#include "CopyJob.h"
#include "TestSupport.h"
#include "Waiting.h"

using trvtest::FileExists;
using trvtest::ReadBytes;
using trvtest::ScratchDir;
using trvtest::WriteBytes;

namespace {

// ---- Progress arithmetic ----

struct PercentCase {
  uint64_t copied;
  uint64_t size;
  int32_t percent;
};

TEST(CopyPercent, SixtyFourBitTable) {
  const uint64_t kGiB = 1ull << 30;
  const PercentCase cases[] = {
      {65536, 150000, 43},
      {131072, 150000, 87},
      {150000, 150000, 100},
      {0, 0, 0},                            // an empty source counts as one byte
      {0, 150000, 0},
      {4 * kGiB, 5 * kGiB, 80},             // copied x 100 overflows 32 bits
      {65536, 6 * kGiB, 0},
      {3 * kGiB, 6 * kGiB, 50},
      {(4 * kGiB) + 1, (4 * kGiB) + 1, 100},  // a size past 32 bits
      {4 * kGiB, (4 * kGiB) + 65536, 99},
      {100 * kGiB, 100 * kGiB, 100},
  };
  for (const PercentCase& c : cases)
    EXPECT_EQ(CopyPercent(c.copied, c.size), c.percent) << c.copied << " of " << c.size;
}

TEST(CopyPercent, StatusNamesTheDestinationWithoutFolderOrExtension) {
  EXPECT_STREQ(CopyingStatusText(XString(L"E:\\out\\a.b.mkv")).GetText(), L"Copying 'a.b'");
}

// ---- A control that records and can hold a copy ----

class RecordingControl : public CopyControl {
 public:
  std::vector<int32_t> percents;  // written by the copying thread only
  std::atomic<int> blocks{0};
  std::atomic<bool> stop{false};
  std::atomic<bool> pause{false};
  std::atomic<bool> pauseAfterFirstBlock{false};
  std::atomic<bool> pausedSeen{false};
  std::atomic<bool> stopAfterFirstBlock{false};
  std::wstring status;
  std::wstring truncateAfterFirstBlock;  // a file cut to 10 bytes after the first block

  bool Stopped() override { return stop.load(); }
  bool Paused() override {
    if (pause.load()) pausedSeen = true;
    return pause.load();
  }
  void Progress(int32_t percent) override {
    percents.push_back(percent);
    if (++blocks == 1) {
      if (pauseAfterFirstBlock) pause = true;
      if (stopAfterFirstBlock) stop = true;
      if (!truncateAfterFirstBlock.empty()) Truncate(truncateAfterFirstBlock);
    }
  }
  void Status(const XString& text) override { status = text.GetText(); }

 private:
  static void Truncate(const std::wstring& path) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    LARGE_INTEGER at;
    at.QuadPart = 10;
    SetFilePointerEx(h, at, nullptr, FILE_BEGIN);
    SetEndOfFile(h);
    CloseHandle(h);
  }
};

std::string Pattern(size_t size, char seed) {
  std::string bytes(size, 0);
  for (size_t i = 0; i < size; ++i) bytes[i] = (char)(seed + i * 7 + (i >> 11));
  return bytes;
}

std::set<std::wstring> Entries(const std::wstring& folder) {
  std::set<std::wstring> names;
  for (const trvtest::FoundEntry& entry : trvtest::FindEntries(folder + L"*"))
    if (entry.name != L"." && entry.name != L"..") names.insert(entry.name);
  return names;
}

using trvtest::WaitUntil;

// Whether another thread could take the read mutex right now.
bool ReadMutexFree() {
  bool free = false;
  std::thread probe([&] {
    HANDLE m = OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, kCopyReadMutexName);
    if (!m) {
      free = true;  // nobody has it open, so nobody holds it
      return;
    }
    const DWORD r = WaitForSingleObject(m, 0);
    if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED) {
      free = true;
      ReleaseMutex(m);
    }
    CloseHandle(m);
  });
  probe.join();
  return free;
}

// ---- Whole copies ----

TEST(CopyJob, CopiesInThreeBlocksIntoANewFolderAndLeavesNoTemporaryFile) {
  ScratchDir dir(L"copyok");
  const std::wstring src = dir / L"in\\a.mkv", dest = dir / L"out\\deeper\\a.mkv";
  CreateDirectoryW((dir / L"in").c_str(), nullptr);
  const std::string bytes = Pattern(150000, 3);
  ASSERT_TRUE(WriteBytes(src, bytes));
  RecordingControl control;
  const XString error = RunCopyJob(XString(src.c_str()), XString(dest.c_str()), control);
  EXPECT_STREQ(error.GetText(), L"");
  EXPECT_EQ(control.percents, (std::vector<int32_t>{43, 87, 100}));
  EXPECT_EQ(control.status, L"Copying 'a'");
  EXPECT_TRUE(ReadBytes(dest) == bytes) << "the copy differs from its source";
  EXPECT_EQ(Entries(dir / L"out\\deeper\\"), (std::set<std::wstring>{L"a.mkv"}));
  EXPECT_TRUE(ReadMutexFree());
}

TEST(CopyJob, ReplacesAnExistingDestinationAndAnEmptySourceGivesAnEmptyFile) {
  ScratchDir dir(L"copyreplace");
  const std::wstring src = dir / L"a.mkv", dest = dir / L"out\\a.mkv";
  CreateDirectoryW((dir / L"out").c_str(), nullptr);
  ASSERT_TRUE(WriteBytes(dest, "an older copy"));
  SetFileAttributesW(dest.c_str(), FILE_ATTRIBUTE_READONLY);
  ASSERT_TRUE(WriteBytes(src, Pattern(70000, 9)));
  RecordingControl control;
  EXPECT_STREQ(RunCopyJob(XString(src.c_str()), XString(dest.c_str()), control).GetText(), L"");
  EXPECT_TRUE(ReadBytes(dest) == Pattern(70000, 9));
  EXPECT_EQ(Entries(dir / L"out\\"), (std::set<std::wstring>{L"a.mkv"}));

  const std::wstring empty = dir / L"empty.avi", emptyDest = dir / L"out\\empty.avi";
  ASSERT_TRUE(WriteBytes(empty, ""));
  RecordingControl second;
  EXPECT_STREQ(RunCopyJob(XString(empty.c_str()), XString(emptyDest.c_str()), second).GetText(),
               L"");
  EXPECT_TRUE(FileExists(emptyDest));
  EXPECT_EQ(ReadBytes(emptyDest), "");
  EXPECT_TRUE(second.percents.empty());
}

// The temporary file is a new one of the copy's own: a user's file named
// like the destination with ".tmp" stays as it was.
TEST(CopyJob, KeepsAUsersFileNamedLikeTheOldTemporaryFile) {
  ScratchDir dir(L"copytmp");
  const std::wstring src = dir / L"a.mkv", dest = dir / L"out\\a.mkv";
  const std::wstring users = dir / L"out\\a.tmp";
  CreateDirectoryW((dir / L"out").c_str(), nullptr);
  ASSERT_TRUE(WriteBytes(users, "the user's own notes"));
  ASSERT_TRUE(WriteBytes(src, Pattern(100000, 1)));
  RecordingControl control;
  EXPECT_STREQ(RunCopyJob(XString(src.c_str()), XString(dest.c_str()), control).GetText(), L"");
  EXPECT_EQ(ReadBytes(users), "the user's own notes");
  EXPECT_TRUE(ReadBytes(dest) == Pattern(100000, 1));
  EXPECT_EQ(Entries(dir / L"out\\"), (std::set<std::wstring>{L"a.mkv", L"a.tmp"}));
}

// Two copies into destinations that differ only by their extension, the
// first held by a pause after its first block while the second prepares
// its own files and waits at the read mutex: both end whole.
TEST(CopyJob, TwoDestinationsThatDifferOnlyByExtensionKeepTheirOwnTemporaryFiles) {
  ScratchDir dir(L"copytwo");
  const std::wstring srcA = dir / L"a.mkv", srcB = dir / L"a.avi";
  const std::wstring destA = dir / L"out\\a.mkv", destB = dir / L"out\\a.avi";
  ASSERT_TRUE(WriteBytes(srcA, Pattern(200000, 1)));
  ASSERT_TRUE(WriteBytes(srcB, Pattern(150000, 2)));
  RecordingControl a, b;
  a.pauseAfterFirstBlock = true;
  XString errorA, errorB;
  std::thread first([&] { errorA = RunCopyJob(XString(srcA.c_str()), XString(destA.c_str()), a); });
  ASSERT_TRUE(WaitUntil([&] { return a.pausedSeen.load(); }));
  std::thread second([&] { errorB = RunCopyJob(XString(srcB.c_str()), XString(destB.c_str()), b); });
  // The second has made its temporary file and waits at the mutex.
  ASSERT_TRUE(WaitUntil([&] { return Entries(dir / L"out\\").size() == 2; }));
  EXPECT_TRUE(b.percents.empty()) << "the second copy read while the first held the mutex";
  a.pause = false;
  first.join();
  second.join();
  EXPECT_STREQ(errorA.GetText(), L"");
  EXPECT_STREQ(errorB.GetText(), L"");
  EXPECT_TRUE(ReadBytes(destA) == Pattern(200000, 1));
  EXPECT_TRUE(ReadBytes(destB) == Pattern(150000, 2));
  EXPECT_EQ(Entries(dir / L"out\\"), (std::set<std::wstring>{L"a.mkv", L"a.avi"}));
}

// Cancelled between two blocks, and a source that shrinks while it is read:
// an existing destination is kept as it was and no temporary file is left.
TEST(CopyJob, CancelAndReadFailureKeepTheExistingDestination) {
  struct Case {
    const char* label;
    bool cancel;
    const wchar_t* error;
  } cases[] = {{"cancel", true, L""}, {"short read", false, kCopyReadError}};
  for (const Case& c : cases) {
    ScratchDir dir(L"copycancel");
    const std::wstring src = dir / L"a.mkv", dest = dir / L"out\\a.mkv";
    CreateDirectoryW((dir / L"out").c_str(), nullptr);
    ASSERT_TRUE(WriteBytes(dest, "keep me"));
    ASSERT_TRUE(WriteBytes(src, Pattern(300000, 5)));
    RecordingControl control;
    if (c.cancel)
      control.stopAfterFirstBlock = true;
    else
      control.truncateAfterFirstBlock = src;
    const XString error = RunCopyJob(XString(src.c_str()), XString(dest.c_str()), control);
    EXPECT_STREQ(error.GetText(), c.error) << c.label;
    EXPECT_EQ(control.percents, (std::vector<int32_t>{21})) << c.label;
    EXPECT_EQ(ReadBytes(dest), "keep me") << c.label;
    EXPECT_EQ(Entries(dir / L"out\\"), (std::set<std::wstring>{L"a.mkv"})) << c.label;
    EXPECT_TRUE(ReadMutexFree()) << c.label;
  }
}

// A destination that cannot be replaced (another program holds it open) is
// reported and stays whole, with no temporary file beside it.
TEST(CopyJob, ADestinationThatCannotBeReplacedStaysWhole) {
  ScratchDir dir(L"copyheld");
  const std::wstring src = dir / L"a.mkv", dest = dir / L"out\\a.mkv";
  CreateDirectoryW((dir / L"out").c_str(), nullptr);
  ASSERT_TRUE(WriteBytes(dest, "in use"));
  ASSERT_TRUE(WriteBytes(src, Pattern(1000, 5)));
  HANDLE held = CreateFileW(dest.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  RecordingControl control;
  const XString error = RunCopyJob(XString(src.c_str()), XString(dest.c_str()), control);
  CloseHandle(held);
  EXPECT_STREQ(error.GetText(), kCopyReplaceError);
  EXPECT_EQ(ReadBytes(dest), "in use");
  EXPECT_EQ(Entries(dir / L"out\\"), (std::set<std::wstring>{L"a.mkv"}));
}

TEST(CopyJob, MissingOrUnwritableFilesGiveTheirErrors) {
  ScratchDir dir(L"copyfail");
  const std::wstring src = dir / L"a.mkv";
  ASSERT_TRUE(WriteBytes(src, Pattern(1000, 5)));
  RecordingControl missing;
  EXPECT_STREQ(RunCopyJob(XString((dir / L"nothing.mkv").c_str()),
                          XString((dir / L"out\\a.mkv").c_str()), missing)
                   .GetText(),
               kCopyAccessError);
  // A destination folder that cannot be made: a file stands where it would be.
  ASSERT_TRUE(WriteBytes(dir / L"blocker", "x"));
  RecordingControl blocked;
  EXPECT_STREQ(RunCopyJob(XString(src.c_str()), XString((dir / L"blocker\\a.mkv").c_str()),
                          blocked)
                   .GetText(),
               kCopyCreateError);
  EXPECT_EQ(ReadBytes(dir / L"blocker"), "x");
}

// A pause between two blocks keeps the read mutex; another instance of the
// program that holds it makes a copy wait before it reads anything.
TEST(CopyJob, ReadMutexIsHeldThroughAPauseAndWaitedForFromAnotherProcess) {
  ScratchDir dir(L"copymutex");
  const std::wstring src = dir / L"a.mkv", dest = dir / L"out\\a.mkv";
  ASSERT_TRUE(WriteBytes(src, Pattern(150000, 4)));

  RecordingControl paused;
  paused.pauseAfterFirstBlock = true;
  XString error;
  std::thread copy([&] { error = RunCopyJob(XString(src.c_str()), XString(dest.c_str()), paused); });
  ASSERT_TRUE(WaitUntil([&] { return paused.pausedSeen.load(); }));
  Sleep(200);
  EXPECT_EQ(paused.blocks.load(), 1) << "a paused copy went on";
  EXPECT_FALSE(ReadMutexFree()) << "a paused copy let the read mutex go";
  paused.pause = false;
  copy.join();
  EXPECT_STREQ(error.GetText(), L"");
  EXPECT_TRUE(ReadMutexFree());

  const std::wstring tag = L"trvcopymutex-" + std::to_wstring(GetCurrentProcessId());
  const std::wstring heldName = tag + L"-held", releaseName = tag + L"-release";
  HANDLE held = CreateEventW(nullptr, TRUE, FALSE, heldName.c_str());
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, releaseName.c_str());
  trvtest::ChildProcess holder;
  ASSERT_TRUE(holder.Start(L"\"" + trvtest::BinDir() + L"read_mutex_holder_child.exe\" " +
                           heldName + L" " + releaseName));
  ASSERT_EQ(WaitForSingleObject(held, 60000), WAIT_OBJECT_0);
  const std::wstring dest2 = dir / L"out\\b.mkv";
  RecordingControl waiting;
  std::thread second(
      [&] { error = RunCopyJob(XString(src.c_str()), XString(dest2.c_str()), waiting); });
  // It has prepared its files and waits at the mutex.
  ASSERT_TRUE(WaitUntil([&] { return Entries(dir / L"out\\").size() == 2; }));
  Sleep(500);
  EXPECT_TRUE(waiting.percents.empty()) << "the copy read while another process held the mutex";
  SetEvent(release);
  second.join();
  EXPECT_EQ(holder.WaitExit(30000), 0u);
  EXPECT_STREQ(error.GetText(), L"");
  EXPECT_EQ(waiting.percents, (std::vector<int32_t>{43, 87, 100}));
  EXPECT_TRUE(ReadBytes(dest2) == Pattern(150000, 4));
  CloseHandle(held);
  CloseHandle(release);
}

// ---- Through an encoder slot ----

bool TickUntilIdle(EncoderSlot& slot, bool pause = false, bool cancel = false) {
  const DWORD start = GetTickCount();
  while (slot.Busy()) {
    if (GetTickCount() - start > 60000) return false;
    slot.UpdateProgress(pause, cancel, 0);
    Sleep(10);
  }
  return true;
}

TEST(CopyJobOnASlot, CopiesWithoutAChildAndShowsItsStatus) {
  ScratchDir dir(L"copyslot");
  const std::wstring src = dir / L"clip.mkv", dest = dir / L"out\\clip.mkv";
  ASSERT_TRUE(WriteBytes(src, Pattern(150000, 8)));
  EncoderSlot slot;
  slot.StartConversion(150000, src.c_str(), dest.c_str(), true, L"AnyEnc", L"", L"");
  EXPECT_TRUE(slot.Busy());
  EXPECT_TRUE(slot.IsCopy());
  ASSERT_TRUE(WaitUntil([&] {
    return slot.PendingStatus() == L"Copying 'clip'" || slot.WorkerEnded();
  }));
  ASSERT_TRUE(TickUntilIdle(slot));
  EXPECT_EQ(slot.TakeErrorResult(), nullptr);
  EXPECT_EQ(slot.Percent(), 100);
  EXPECT_EQ(slot.TakeFinishedDuration(), 0);
  EXPECT_TRUE(slot.JobSucceeded());
  EXPECT_TRUE(ReadBytes(dest) == Pattern(150000, 8));
}

TEST(CopyJobOnASlot, ACancelledCopyLeavesTheDestinationAndNoError) {
  ScratchDir dir(L"copyslotcancel");
  const std::wstring src = dir / L"clip.mkv", dest = dir / L"out\\clip.mkv";
  CreateDirectoryW((dir / L"out").c_str(), nullptr);
  ASSERT_TRUE(WriteBytes(dest, "older"));
  ASSERT_TRUE(WriteBytes(src, Pattern(400000, 8)));
  // The test holds the read mutex, so the cancel reaches the copy before
  // its first block.
  HANDLE mutex = CreateMutexW(nullptr, FALSE, kCopyReadMutexName);
  ASSERT_EQ(WaitForSingleObject(mutex, 30000), WAIT_OBJECT_0);
  EncoderSlot slot;
  slot.StartConversion(400000, src.c_str(), dest.c_str(), true, L"AnyEnc", L"", L"");
  slot.UpdateProgress(false, true, 0);
  ReleaseMutex(mutex);
  CloseHandle(mutex);
  ASSERT_TRUE(TickUntilIdle(slot, true, true));
  EXPECT_EQ(slot.TakeErrorResult(), nullptr);
  EXPECT_FALSE(slot.JobSucceeded()) << "a cancelled copy counted as a success";
  EXPECT_EQ(ReadBytes(dest), "older");
  EXPECT_EQ(Entries(dir / L"out\\"), (std::set<std::wstring>{L"clip.mkv"}));
}

}  // namespace
