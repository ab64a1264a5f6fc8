// The encoder slot: the option text it builds for a job, its texts and
// results, the after-conversion entries, and whole jobs through its ticks with the real
// ffmpeg.exe, including a failed and a cancelled one.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "CodecDiscovery.h"
#include "ConversionRecords.h"
#include "EncoderSlot.h"
#include "TestSupport.h"
#include "WideText.h"

using trvtest::FileExists;
using trvtest::ReadBytes;
using trvtest::ScratchDir;
using trvtest::WriteBytes;

namespace runnertest {
// From the runner tests: the program folder with ffmpeg and the encoder descriptions.
const std::wstring& UseMediaFolder();
const std::wstring& UseProbelessFolder();
bool MediaFolderReady();
std::string ProbeEntry(const std::wstring& file, const wchar_t* stream, const wchar_t* entry);
// Counts running programs by name. The slot tests read 1 as the sign that the ffmpeg child is up,
// and 0 after a cancel as the sign that it is gone, so an ffmpeg.exe left by an earlier test would
// upset both.
int CountChildren(const wchar_t* exeName);
}  // namespace runnertest

namespace {

using trvtest::Narrow;

// ---- Option text of a job ----

struct OptionCase {
  const char* label;
  // Numbered -dspeffectN entries, each a name, an equals sign and perhaps a -cli_cmd. Because the
  // entry is itself quoted, {qt} stands for the quotes around the command and {qt_} for quotes
  // within it: -cli_cmd={qt}-vf {qt_}scale=640:-2{qt_}{qt} yields -vf "scale=640:-2".
  const wchar_t* effects;
  // The encoder's own -cli_cmd, in real quotes, so here a {qt} inside it turns into a quote of the
  // result. The option name is matched in either case, as the -CLI_CMD case shows.
  const wchar_t* settings;
  // Sets the automatic -threads value, which follows the processor count up to a ceiling of 4: 1,
  // 2 and 3 give themselves, 8 and 16 give 4.
  uint32_t processors;
  // The whole text, compared exactly, so order and spacing count: effects in chain order, then the
  // automatic -threads, then the encoder's options.
  const wchar_t* expected;
};

class JobOptionText : public ::testing::TestWithParam<OptionCase> {};

// The automatic -threads is left out when an effect has already set one. The encoder's options are
// not searched for it, so "-c:v mpeg4 -threads 2" on 8 processors ends up with both -threads 4 and
// -threads 2.
TEST_P(JobOptionText, Builds) {
  const OptionCase& c = GetParam();
  XString got = BuildJobOptions(XString(c.effects), XString(c.settings), c.processors);
  EXPECT_STREQ(got.GetText(), c.expected) << c.label;
}

// Cases are named by index because GoogleTest allows no spaces or punctuation in test names; the
// readable label appears in the failure message instead.
INSTANTIATE_TEST_SUITE_P(
    Cases, JobOptionText,
    ::testing::Values(
        OptionCase{"no effects, 8 processors", L"", L" -cli_cmd=\"-c:v libx264\"", 8,
                   L"-threads 4 -c:v libx264"},
        OptionCase{"2 processors", L"", L" -cli_cmd=\"-c:v libx264\"", 2, L"-threads 2 -c:v libx264"},
        OptionCase{"16 processors", L"", L"", 16, L"-threads 4"},
        OptionCase{"effects first, in chain order, quotes restored",
                   L" -dspeffect1=\"Resize= -cli_cmd={qt}-vf {qt_}scale=640:-2{qt_}{qt}\""
                   L" -dspeffect2=\"Volume= -cli_cmd={qt}-af volume=2{qt}\"",
                   L" -cli_cmd=\"-c:v mpeg4 -metadata title={qt}a b{qt}\"", 4,
                   L"-vf \"scale=640:-2\" -af volume=2 -threads 4 -c:v mpeg4 -metadata title=\"a b\""},
        OptionCase{"a gap ends the chain",
                   L" -dspeffect1=\"A= -cli_cmd={qt}-an{qt}\" -dspeffect3=\"C= -cli_cmd={qt}-sn{qt}\"", L"", 1,
                   L"-an -threads 1"},
        OptionCase{"an effect's thread option suppresses the automatic one",
                   L" -dspeffect1=\"T= -cli_cmd={qt}-threads 2{qt}\"", L" -cli_cmd=\"-c:v mpeg4\"", 8,
                   L"-threads 2 -c:v mpeg4"},
        OptionCase{"the encoder's thread option does not", L"", L" -cli_cmd=\"-c:v mpeg4 -threads 2\"", 8,
                   L"-threads 4 -c:v mpeg4 -threads 2"},
        OptionCase{"entries without options or '=' add nothing",
                   L" -dspeffect1=\"Delete Source File=\" -dspeffect2=\"NoEquals\" -dspeffect3=\"X= -cli_cmd={qt}{qt}\"",
                   L" -CLI_CMD=\"-an\"", 3, L"-threads 3 -an"}),
    [](const ::testing::TestParamInfo<OptionCase>& i) { return "case" + std::to_string(i.index); });

TEST(EncodingStatus, NameWithoutFolderAndExtension) {
  EXPECT_STREQ(EncodingStatusText(XString(L"C:\\out\\my.clip.mp4")).GetText(), L"Encoding 'my.clip'");
}

// ---- Texts and results ----

TEST(SlotResults, ErrorsOnceRewordedAndLoggedEveryTime) {
  EncoderSlot slot;
  // No child runs in this test. The slot just holds the job, and the two paths given here are the
  // ones the error result must carry back.
  slot.HoldJob(0, L"C:\\in\\a.avi", L"C:\\out\\a.mp4", false, L"");
  // Three equal messages and one different one: the log keeps all 4 lines, while the result text
  // keeps one copy of each, so 2 lines.
  for (int i = 0; i < 3; ++i) slot.AddError(L"C:\\out\\a.mp4: No such file or directory");
  slot.AddError(L"C:\\out\\a.mp4: Permission denied");
  EXPECT_TRUE(slot.Failed());
  const XStringList log = slot.LogLines();
  EXPECT_EQ(log.GetCount(), 4);
  // A log line is the raw message behind a bracketed prefix. The friendlier wording is for the
  // result text and does not reach the log.
  std::wstring line = log.GetAt(0)->GetText();
  EXPECT_EQ(line[0], L'[');
  EXPECT_NE(line.find(L"] C:\\out\\a.mp4: No such file or directory"), std::wstring::npos);
  ResultHeader* r = slot.TakeErrorResult();
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(r->sourcePath.GetText(), L"C:\\in\\a.avi");
  EXPECT_STREQ(r->destinationPath.GetText(), L"C:\\out\\a.mp4");
  // The file path in front of each message survives, the ffmpeg reason after it is replaced, and
  // the two texts are joined by a line break with none at the end.
  EXPECT_STREQ(r->text.GetText(),
               L"C:\\out\\a.mp4: Error writing to destination file (check location exists and Trevalo has "
               L"write access to folder)\r\nC:\\out\\a.mp4: Error overwriting destination file (check no other "
               L"program has the file open and the file is not read only)");
  EXPECT_EQ(slot.TakeErrorResult(), nullptr) << "the texts are taken once";
  // Errors and information are kept apart: four errors leave the information result null, and a
  // note added later comes back alone.
  EXPECT_EQ(slot.TakeInformationResult(), nullptr);
  slot.AddInformation(L"note");
  ResultHeader* info = slot.TakeInformationResult();
  ASSERT_NE(info, nullptr);
  EXPECT_STREQ(info->text.GetText(), L"note");
}

// ---- After-conversion entries ----

struct FinishCase {
  const char* label;
  bool failed;
  bool cancelled;
  // Makes the destination the source path in capitals. Windows file names normally ignore case, so
  // both spell one file and deleting the source would destroy the result.
  bool sameFile;
  // Whether the source must be gone afterwards. It is true just for the case where the three flags
  // above are all false.
  bool deleted;
};

class DeleteSourceEntry : public ::testing::TestWithParam<FinishCase> {};

TEST_P(DeleteSourceEntry, OnlyAfterSuccess) {
  const FinishCase& c = GetParam();
  ScratchDir dir(L"trvfinish");
  std::wstring src = dir / L"src.avi";
  ASSERT_TRUE(WriteBytes(src, "source"));
  std::wstring destination = dir / L"out.mp4";
  // The other destination, out.mp4, is never written, so the outcome here rests on the error, the
  // cancel request and the comparison of the two paths.
  if (c.sameFile) {
    destination = src;
    for (auto& ch : destination) ch = (wchar_t)towupper(ch);
  }
  EncoderSlot slot;
  slot.HoldJob(6, src.c_str(), destination.c_str(), false, L" -dspeffect1=\"Delete Source File=\"");
  if (c.failed) slot.AddError(L"failed");
  if (c.cancelled) slot.RequestCancel();
  // Set by hand since no child reports a position. The value must come back in all four cases,
  // including the failed and the cancelled one.
  slot.SetDurationMs(1234);
  // Runs the after-conversion entries and frees the slot. Errors and cancel requests have to be in
  // place before this call, because it decides on them.
  slot.FinishJob();
  EXPECT_EQ(!FileExists(src), c.deleted) << c.label;
  EXPECT_FALSE(slot.Busy());
  EXPECT_TRUE(slot.Done());
  EXPECT_EQ(slot.TakeFinishedDuration(), 1234);
}

INSTANTIATE_TEST_SUITE_P(Cases, DeleteSourceEntry,
                         ::testing::Values(FinishCase{"succeeded", false, false, false, true},
                                           FinishCase{"failed", true, false, false, false},
                                           FinishCase{"cancelled", false, true, false, false},
                                           FinishCase{"destination is the source", false, false, true, false}),
                         [](const ::testing::TestParamInfo<FinishCase>& i) { return "case" + std::to_string(i.index); });

// A job converted onto its own source keeps it, however the destination
// names it; a different file next to it does not.
TEST(DeleteSourceEntrySameFile, AnySpellingOfTheSourceKeepsIt) {
  ScratchDir dir(L"trvsame");
  const std::wstring src = dir / L"src.avi";
  ASSERT_TRUE(CreateDirectoryW((dir / L"sub").c_str(), nullptr));
  std::wstring slashes = src;
  for (auto& ch : slashes)
    if (ch == L'\\') ch = L'/';
  // Each spelling but the last reaches src.avi by a different text, so comparing the strings, even
  // without regard to case, would miss them and delete the source.
  const struct {
    const char* label;
    std::wstring destination;
    bool deleted;
  } cases[] = {
      {"forward slashes", slashes, false},
      {"through a folder and back", dir / L"sub\\..\\src.avi", false},
      {"long prefix", L"\\\\?\\" + src, false},
      {"current-folder step", dir / L".\\src.avi", false},
      {"another file", dir / L"other.avi", true},
  };
  for (const auto& c : cases) {
    // Written anew each round, so a source deleted in one case cannot make the next one fail as
    // well.
    ASSERT_TRUE(WriteBytes(src, "source")) << c.label;
    WriteBytes(dir / L"other.avi", "other");
    EncoderSlot slot;
    slot.HoldJob(6, src.c_str(), c.destination.c_str(), false, L" -dspeffect1=\"Delete Source File=\"");
    slot.FinishJob();
    EXPECT_EQ(!FileExists(src), c.deleted) << c.label;
    EXPECT_TRUE(FileExists(dir / L"other.avi")) << c.label;
  }
}

TEST(PreserveSourceAttributes, TimesAndAttributesReachTheOutput) {
  ScratchDir dir(L"trvattr");
  std::wstring src = dir / L"s.avi", out = dir / L"o.mp4";
  ASSERT_TRUE(WriteBytes(src, "s"));
  ASSERT_TRUE(WriteBytes(out, "o"));
  HANDLE h = CreateFileW(src.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  // FILETIME holds the low half first. This value lies in the year 2000, so an output written
  // moments ago cannot match it by accident.
  FILETIME old = {0x12345678, 0x01C00000};
  SetFileTime(h, &old, &old, &old);
  CloseHandle(h);
  // The hidden flag is the telling one, as a newly written output does not have it unless it was
  // carried over.
  SetFileAttributesW(src.c_str(), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN);
  EncoderSlot slot;
  slot.HoldJob(1, src.c_str(), out.c_str(), false, L" -dspeffect1=\"Preserve Source Attributes=\"");
  slot.FinishJob();
  WIN32_FILE_ATTRIBUTE_DATA d;
  ASSERT_TRUE(GetFileAttributesExW(out.c_str(), GetFileExInfoStandard, &d));
  EXPECT_EQ(d.ftLastWriteTime.dwHighDateTime, old.dwHighDateTime);
  EXPECT_EQ(d.ftLastWriteTime.dwLowDateTime, old.dwLowDateTime);
  EXPECT_TRUE(d.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN);
  SetFileAttributesW(src.c_str(), FILE_ATTRIBUTE_NORMAL);
  SetFileAttributesW(out.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// ---- Whole jobs through the slot's ticks ----

class SlotJobs : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip or a failed assertion here keeps the test body from running, but TearDown still runs.
    if (trvtest::ToolsDir().empty()) GTEST_SKIP() << "TRV_TOOLS_DIR is not set";
    ASSERT_TRUE(runnertest::MediaFolderReady());
  }
  // The program folder outlives a single test, so it is reset to keep one test's choice from
  // reaching the next.
  void TearDown() override { SetMediaProgramFolder(nullptr); }
  // Ticks like the conversion window until the slot is idle again.
  // cancelOnceRunning: the ticks ask for a cancel once the ffmpeg child runs.
  static bool TickUntilIdle(EncoderSlot& slot, DWORD timeoutMs, bool cancelOnceRunning = false) {
    // Unsigned subtraction from this start stays right even when the tick counter wraps around.
    DWORD t0 = GetTickCount();
    bool cancel = false;
    while (slot.Busy()) {
      // Once set, the cancel stays set. The child count falls back to 0 as the child ends, and
      // without the latch later ticks would withdraw the request.
      cancel = cancel || (cancelOnceRunning && runnertest::CountChildren(L"ffmpeg.exe") == 1);
      slot.UpdateProgress(false, cancel, 0);
      // On a timeout the slot is still busy, so callers assert on the result before they look at
      // anything else.
      if (GetTickCount() - t0 > timeoutMs) return false;
      Sleep(50);
    }
    return true;
  }
};

// The examined duration reaches the finished job; a job whose duration no
// examination found hands over the position its child reached (the clip's
// last frame at 10 frames a second), the media time it converted.
TEST_F(SlotJobs, DurationOfTheSourceRecordOrNone) {
  ScratchDir dir(L"trvslotdur");
  std::wstring src = dir / L"clip.avi";
  // The clip is made before the switch to the other program folder below.
  ASSERT_TRUE(trvtest::MakeClip(src, 1.0, L"-c:v mjpeg"));
  runnertest::UseProbelessFolder();
  SourceFileRecord examined;
  // Three seconds for a clip of one second: a finished duration of 3000 can come from the record
  // alone, never from the child's position.
  examined.durationMs = 3000;
  PublishScanLevel(examined, 2);
  SourceFileRecord sized;
  sized.durationMs = 3000;  // not to be trusted below level 2
  PublishScanLevel(sized, 1);
  struct {
    const SourceFileRecord* record;
    // With no usable record the position is expected near 900, the last of ten frames 100 ms
    // apart; 850 to 1050 also admits the full second.
    int64_t lowest, highest;
  } cases[] = {{&examined, 3000, 3000}, {&sized, 850, 1050}, {nullptr, 850, 1050}};
  int n = 0;
  for (auto& c : cases) {
    // The counter moves on here, so the messages below show one more than the number in the file
    // name: out0.mp4 is reported as 1.
    std::wstring dest = dir / (L"out" + std::to_wstring(n++) + L".mp4");
    EncoderSlot slot;
    slot.StartConversion(1000, src.c_str(), dest.c_str(), false, L"TestEnc", L" -cli_cmd=\"-c:v mpeg4 -an\"",
                         L"", c.record ? KnownSourceDuration(*c.record) : 0);
    ASSERT_TRUE(TickUntilIdle(slot, 120000));
    EXPECT_EQ(slot.TakeErrorResult(), nullptr);
    const int64_t finished = slot.TakeFinishedDuration();
    EXPECT_GE(finished, c.lowest) << n;
    EXPECT_LE(finished, c.highest) << n;
    EXPECT_TRUE(FileExists(dest)) << n;
  }
}

TEST(KnownSourceDuration, OnlyAnExaminedRecordGivesOne) {
  SourceFileRecord r;
  r.durationMs = 1234;
  EXPECT_EQ(KnownSourceDuration(r), 0);
  PublishScanLevel(r, 1);
  EXPECT_EQ(KnownSourceDuration(r), 0);
  PublishScanLevel(r, 2);
  EXPECT_EQ(KnownSourceDuration(r), 1234);
  // The largest unsigned value does not fit the signed result. It is capped at INT64_MAX, where a
  // plain cast would give -1.
  r.durationMs = ~0ull;
  EXPECT_EQ(KnownSourceDuration(r), INT64_MAX);
}

// An entry with nothing after its equals sign: it adds no ffmpeg options and takes effect when the
// job finishes.
constexpr const wchar_t* kDeleteSource = L" -dspeffect1=\"Delete Source File=\"";

TEST_F(SlotJobs, SucceededJobMovesOutputAndRunsDeleteSource) {
  ScratchDir dir(L"trvslotok");
  // The folder "out" is not created by the test, so the job has to make it.
  std::wstring src = dir / L"clip.avi", dest = dir / L"out\\clip.mp4";
  ASSERT_TRUE(trvtest::MakeClip(src, 2.0, L"-c:v mjpeg"));
  EncoderSlot slot;
  slot.StartConversion(1000, src.c_str(), dest.c_str(), false, L"TestEnc", L" -cli_cmd=\"-c:v mpeg4 -an\"",
                       kDeleteSource);
  EXPECT_TRUE(slot.Busy());
  EXPECT_STREQ(slot.PendingStatus().GetText(), L"Encoding 'clip'");
  ASSERT_TRUE(TickUntilIdle(slot, 120000));
  EXPECT_EQ(slot.TakeErrorResult(), nullptr);
  EXPECT_TRUE(slot.Done());
  // No source duration is passed, so this is the position reached: about 1900 for the last frame
  // of two seconds at ten a second, inside the 1850 to 2150 allowed.
  EXPECT_NEAR((double)slot.TakeFinishedDuration(), 2000.0, 150.0);
  EXPECT_EQ(runnertest::ProbeEntry(dest, L"v:0", L"codec_name"), "mpeg4");
  EXPECT_FALSE(FileExists(src)) << "Delete Source File did not run after a success";
}

TEST_F(SlotJobs, FailedJobKeepsSourceAndHandsItsErrors) {
  ScratchDir dir(L"trvslotbad");
  std::wstring src = dir / L"clip.avi", dest = dir / L"clip.mp4";
  ASSERT_TRUE(trvtest::MakeClip(src, 1.0, L"-c:v mjpeg"));
  EncoderSlot slot;
  // An unknown encoder name makes ffmpeg itself fail, and the name must turn up in the error text
  // to show that the child's own message was handed on.
  slot.StartConversion(1000, src.c_str(), dest.c_str(), false, L"TestEnc",
                       L" -cli_cmd=\"-c:v no_such_codec_xyz\"", kDeleteSource);
  ASSERT_TRUE(TickUntilIdle(slot, 120000));
  ResultHeader* r = slot.TakeErrorResult();
  ASSERT_NE(r, nullptr);
  EXPECT_NE(std::wstring(r->text.GetText()).find(L"no_such_codec_xyz"), std::wstring::npos)
      << Narrow(r->text.GetText());
  EXPECT_STREQ(r->sourcePath.GetText(), src.c_str());
  EXPECT_STREQ(r->destinationPath.GetText(), dest.c_str());
  EXPECT_TRUE(FileExists(src)) << "Delete Source File ran after a failure";
  EXPECT_FALSE(FileExists(dest));
}

TEST_F(SlotJobs, CancelledJobKeepsSourceAndLeavesNothing) {
  ScratchDir dir(L"trvslotcancel");
  std::wstring src = dir / L"long.avi", dest = dir / L"long.mp4";
  // Thirty seconds of clip, slowed by the realtime filter to about playing speed, leave ample time
  // for the cancel to meet a running child.
  ASSERT_TRUE(trvtest::MakeClip(src, 30.0, L"-c:v mjpeg"));
  EncoderSlot slot;
  slot.StartConversion(1000, src.c_str(), dest.c_str(), false, L"TestEnc",
                       L" -cli_cmd=\"-vf realtime -c:v mpeg4\"", kDeleteSource);
  ASSERT_TRUE(TickUntilIdle(slot, 120000, true));
  // Only a child that ended by itself, at the end of the clip, leaves its exit code.
  EXPECT_EQ(slot.ExitCode(), -1) << "the cancel did not end the child early";
  EXPECT_EQ(slot.TakeErrorResult(), nullptr) << "a cancel is no error";
  EXPECT_TRUE(FileExists(src));
  EXPECT_FALSE(FileExists(dest));
  EXPECT_EQ(runnertest::CountChildren(L"ffmpeg.exe"), 0);
}

}  // namespace
