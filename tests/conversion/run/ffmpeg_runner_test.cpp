// The ffmpeg runner: its pure tables (command line, filter merge, progress
// lines, priorities, temporary outputs) and whole jobs run with the real
// ffmpeg.exe and a stand-in encoder program: conversions read back with
// ffprobe, failures that leave nothing in place, pause and cancel on a real
// child.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "CodecDiscovery.h"
#include "ConversionRecords.h"
#include "FfmpegRunner.h"
#include "TestSupport.h"
#include "WideText.h"

using trvtest::FileExists;
using trvtest::ReadBytes;
using trvtest::ScratchDir;
using trvtest::WriteBytes;

// The program folder the runner tests use, shared with the slot tests: the
// real ffmpeg.exe and ffprobe.exe, the stand-in, and two encoder descriptions
// ("TestEnc" runs ffmpeg.exe, "StandIn" the stand-in).
namespace runnertest {

class MediaFolder {
 public:
  std::wstring path;

  // withProbe false leaves ffprobe.exe out: every probe of a job fails there.
  explicit MediaFolder(bool withProbe = true) {
    wchar_t tmp[MAX_PATH];
    GetTempPathW(MAX_PATH, tmp);
    path = std::wstring(tmp) + (withProbe ? L"trv-runner-media-" : L"trv-runner-noprobe-") +
           std::to_wstring(GetCurrentProcessId()) + L"\\";
    CreateDirectoryW(path.c_str(), nullptr);
    Place(trvtest::ToolsDir() + L"ffmpeg.exe", path + L"ffmpeg.exe");
    if (withProbe) Place(trvtest::ToolsDir() + L"ffprobe.exe", path + L"ffprobe.exe");
    Place(trvtest::BinDir() + L"runner_standin_child.exe", path + L"runner_standin_child.exe");
    Describe(L"TestEnc", L"ffmpeg.exe");
    Describe(L"StandIn", L"runner_standin_child.exe");
    // A description that reaches out of the program folder to a program
    // that really is there.
    outside = path.substr(0, path.size() - 1) + L"-outside\\";
    CreateDirectoryW(outside.c_str(), nullptr);
    Place(trvtest::BinDir() + L"runner_standin_child.exe", outside + L"runner_standin_child.exe");
    std::wstring up = outside.substr(0, outside.size() - 1);
    up = L"..\\" + up.substr(up.find_last_of(L'\\') + 1) + L"\\runner_standin_child.exe";
    Describe(L"Escaping", up);
  }
  ~MediaFolder() {
    trvtest::DeleteTree(path);
    trvtest::DeleteTree(outside);
  }
  std::wstring outside;

 private:
  // A hard link where the file system allows one (the tools are large).
  static bool Place(const std::wstring& from, const std::wstring& to) {
    if (FileExists(to)) return true;
    if (CreateHardLinkW(to.c_str(), from.c_str(), nullptr)) return true;
    return CopyFileW(from.c_str(), to.c_str(), FALSE) != 0;
  }
  bool Describe(const std::wstring& name, const std::wstring& program) {
    std::wstring dir = path + L"encoder\\";
    CreateDirectoryW(dir.c_str(), nullptr);
    dir += name + L"\\";
    CreateDirectoryW(dir.c_str(), nullptr);
    std::string text = "[codec]\r\n.mp4\r\n" + std::string(program.begin(), program.end()) + "\r\n";
    return WriteBytes(dir + L"encoder.txt", text);
  }
};

const std::wstring& UseMediaFolder() {
  static MediaFolder folder;
  SetMediaProgramFolder(folder.path.c_str());
  return folder.path;
}

// The same without ffprobe.exe.
const std::wstring& UseProbelessFolder() {
  static MediaFolder folder(false);
  SetMediaProgramFolder(folder.path.c_str());
  return folder.path;
}

bool MediaFolderReady() {
  const std::wstring& folder = UseMediaFolder();
  return FileExists(folder + L"ffmpeg.exe") && FileExists(folder + L"ffprobe.exe") &&
         FileExists(folder + L"runner_standin_child.exe") &&
         FileExists(folder + L"encoder\\TestEnc\\encoder.txt");
}

// ffprobe's answer for one stream entry, e.g. ("v:0", "codec_name").
std::string ProbeEntry(const std::wstring& file, const wchar_t* stream, const wchar_t* entry) {
  ScratchDir dir(L"trvprobe");
  std::wstring out = dir / L"probe.txt";
  std::wstring cmd = L"cmd /c \"\"" + trvtest::ToolsDir() + L"ffprobe.exe\" -v error ";
  if (stream) cmd += L"-select_streams " + std::wstring(stream) + L" -show_entries stream=" + entry;
  else cmd += L"-show_entries format=" + std::wstring(entry);
  cmd += L" -of default=nw=1:nk=1 \"" + file + L"\" > \"" + out + L"\"\"";
  trvtest::RunAndWait(cmd);
  std::string s = ReadBytes(out);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

// How long a test waits for something that must happen; reaching it means a hang.
constexpr DWORD kHangGuardMs = 120000;

// The children of this process that run the named program now.
int CountChildren(const wchar_t* exeName) { return (int)trvtest::ChildProcessIds(exeName).size(); }

// Ends every child of this process running the named program the way a
// stranger could: TerminateProcess with the given exit code.
int KillChildren(const wchar_t* exeName, UINT exitCode) {
  int killed = 0;
  for (DWORD id : trvtest::ChildProcessIds(exeName)) {
    HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id);
    if (!h) continue;
    if (TerminateProcess(h, exitCode) && WaitForSingleObject(h, kHangGuardMs) == WAIT_OBJECT_0) ++killed;
    CloseHandle(h);
  }
  return killed;
}

// The priority class of the one child running the named program; 0 when
// there is not exactly one.
DWORD ChildPriorityClass(const wchar_t* exeName) {
  std::vector<DWORD> ids = trvtest::ChildProcessIds(exeName);
  if (ids.size() != 1) return 0;
  HANDLE h = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, ids[0]);
  if (!h) return 0;
  DWORD cls = GetPriorityClass(h);
  CloseHandle(h);
  return cls;
}

// Names in a folder other than the ones given (leftover temporary outputs).
std::vector<std::wstring> OtherFiles(const std::wstring& folder, std::vector<std::wstring> keep) {
  std::vector<std::wstring> found;
  for (const trvtest::FoundEntry& entry : trvtest::FindEntries(folder + L"*")) {
    const std::wstring& n = entry.name;
    if (n == L"." || n == L"..") continue;
    bool kept = false;
    for (auto& k : keep) kept = kept || _wcsicmp(k.c_str(), n.c_str()) == 0;
    if (!kept) found.push_back(n);
  }
  return found;
}

}  // namespace runnertest

namespace {

using namespace runnertest;

std::wstring Errors(EncodeJob& job) {
  const XStringList errors = job.ErrorLines();
  std::wstring s;
  for (int64_t i = 0; i < errors.GetCount(); ++i) s += std::wstring(errors.GetAt(i)->GetText()) + L"\n";
  return s;
}

bool WaitRunner(EncodeJob& job, DWORD timeoutMs) {
  DWORD t0 = GetTickCount();
  while (!job.RunnerEnded()) {
    if (GetTickCount() - t0 > timeoutMs) return false;
    Sleep(25);
  }
  return true;
}

using trvtest::Narrow;

// ---- MergeFilterOptions ----

struct MergeCase {
  const char* label;
  const wchar_t* name;
  const wchar_t* in;
  const wchar_t* out;
};

class MergeFilterOptionsTable : public ::testing::TestWithParam<MergeCase> {};

TEST_P(MergeFilterOptionsTable, Merges) {
  const MergeCase& c = GetParam();
  XString got = EncodeJob::MergeFilterOptions(c.name, XString(c.in));
  EXPECT_STREQ(got.GetText(), c.out) << c.label;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MergeFilterOptionsTable,
    ::testing::Values(
        MergeCase{"two into one at the first", L"vf", L"-vf scale=640:-2 -c:v mpeg4 -vf fps=25",
                  L"-vf \"scale=640:-2, fps=25\" -c:v mpeg4"},
        MergeCase{"names ignore case", L"vf", L"-VF scale=320:-2 -an -Vf fps=10",
                  L"-vf \"scale=320:-2, fps=10\" -an"},
        MergeCase{"quoted values are one token", L"vf",
                  L"-vf \"scale=640:-2\" -metadata title=\"a b\" -vf \"fps=25\"",
                  L"-vf \"scale=640:-2, fps=25\" -metadata title=\"a b\""},
        MergeCase{"a single option stays as written", L"vf", L"-vf \"scale=640:-2\" -crf 23",
                  L"-vf \"scale=640:-2\" -crf 23"},
        MergeCase{"nothing to merge keeps quoted values", L"vf",
                  L"-metadata title=\"a b\" -metadata comment=\"x, y\"  -crf 23 -an",
                  L"-metadata title=\"a b\" -metadata comment=\"x, y\"  -crf 23 -an"},
        MergeCase{"blank inside a value of another option", L"af",
                  L"-af volume=2 -metadata title=\"-af x\" -af \"atempo=1.5\"",
                  L"-af \"volume=2, atempo=1.5\" -metadata title=\"-af x\""},
        MergeCase{"empty values add nothing", L"vf", L"-vf -an -vf fps=25",
                  L"-vf fps=25 -an"},
        MergeCase{"only empty values: unchanged", L"vf", L"-vf -an -vf", L"-vf -an -vf"},
        MergeCase{"three with text between", L"vf", L"-i2 x -vf a -b:v 1M -vf b -ac 2 -vf c",
                  L"-i2 x -vf \"a, b, c\" -b:v 1M -ac 2"},
        MergeCase{"other filter untouched", L"af", L"-vf a -vf b", L"-vf a -vf b"},
        MergeCase{"empty text", L"vf", L"", L""}),
    [](const ::testing::TestParamInfo<MergeCase>& i) { return "case" + std::to_string(i.index); });

TEST(RewriteFilterOptions, LongNamesBecomeShortThenMerge) {
  EXPECT_STREQ(RewriteFilterOptions(XString(L"-filter:v scale=2:2 -c:v mpeg4 -vf fps=5 -filter:a volume=1")).GetText(),
               L"-vf \"scale=2:2, fps=5\" -c:v mpeg4 -af volume=1");
  // Inside a quoted value only a blank-separated word would be renamed; a
  // value without such a word is left alone.
  EXPECT_STREQ(RewriteFilterOptions(XString(L"-metadata title=\"x-filter:v\" -crf 20")).GetText(),
               L"-metadata title=\"x-filter:v\" -crf 20");
}

// ---- Progress lines ----

struct ProgressCase {
  int64_t durationMs;
  const wchar_t* text;
  int32_t percent;
  double fps;
};

class ProgressLines : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(ProgressLines, SetPercentAndFps) {
  const ProgressCase& c = GetParam();
  EncodeJob job;
  job.SetDurationMs(c.durationMs);
  job.SetPercent(-7);
  job.SetFps(-1);
  HandleProgressText(job, XString(c.text));
  EXPECT_EQ(job.Percent(), c.percent) << Narrow(c.text);
  EXPECT_DOUBLE_EQ(job.Fps(), c.fps) << Narrow(c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgressLines,
    ::testing::Values(ProgressCase{10000, L"out_time_ms=5000000\n", 50, -1},
                      ProgressCase{10000, L"out_time_ms=12000000\n", 120, -1},
                      ProgressCase{10000, L"frame=5\nfps=23.5\nout_time_ms=2500000\r\nprogress=continue\n", 25, 23.5},
                      ProgressCase{10000, L"FPS=23.5\nOUT_TIME_MS=5000000\n", -7, -1},
                      ProgressCase{10000, L" out_time_ms=5000000\nout_time_us=9000000\n", -7, -1},
                      ProgressCase{0, L"out_time_ms=3000\n", 300, -1},
                      ProgressCase{10000, L"out_time_ms=-5000\n", -7, -1},
                      ProgressCase{-1, L"out_time_ms=5000000\nfps=12\n", -7, 12},
                      ProgressCase{10000, L"out_time_ms=N/A\n", 0, -1},
                      ProgressCase{4000, L"fps=0.0\nout_time_ms=1000000\nout_time_ms=3000000\n", 75, 0}));

// Only the exact closing line says the child finished its work.
TEST(ProgressLines, TheClosingLineIsReported) {
  struct Case {
    const wchar_t* text;
    bool finished;
  };
  const Case cases[] = {{L"progress=continue\n", false},
                        {L"frame=9\nprogress=end\n", true},
                        {L"progress=end\r\n", true},
                        {L"out_time_ms=1000\nprogress=end", true},
                        {L"PROGRESS=END\n", false},
                        {L" progress=end\n", false},
                        {L"progress=ended\n", false},
                        {L"", false}};
  for (const Case& c : cases) {
    EncodeJob job;
    job.SetDurationMs(1000);
    EXPECT_EQ(HandleProgressText(job, XString(c.text)), c.finished) << Narrow(c.text);
  }
}

// ---- Priorities, program, command line ----

TEST(PriorityTable, Levels) {
  struct Row {
    int32_t level;
    int thread;
    DWORD cls;
  };
  const Row rows[] = {{0, THREAD_PRIORITY_NORMAL, NORMAL_PRIORITY_CLASS},
                      {1, THREAD_PRIORITY_ABOVE_NORMAL, NORMAL_PRIORITY_CLASS},
                      {2, THREAD_PRIORITY_BELOW_NORMAL, NORMAL_PRIORITY_CLASS},
                      {3, THREAD_PRIORITY_IDLE, IDLE_PRIORITY_CLASS},
                      {4, THREAD_PRIORITY_NORMAL, NORMAL_PRIORITY_CLASS},
                      {-1, THREAD_PRIORITY_NORMAL, NORMAL_PRIORITY_CLASS}};
  for (const Row& r : rows) {
    PriorityRow p = PriorityForLevel(r.level);
    EXPECT_EQ(p.threadPriority, r.thread) << r.level;
    EXPECT_EQ(p.priorityClass, r.cls) << r.level;
  }
}

TEST(FfmpegCommandLine, ExactFormat) {
  XString line = FormatFfmpegCommandLine(XString(L"C:\\p\\"), XString(L"ffmpeg.exe"), XString(L"C:\\in\\a b.avi"),
                                         XString(L"-threads 4 -c:v mpeg4"), XString(L"C:\\t\\_tr1.tmp"),
                                         XString(L"D:\\o\\a.~trv0001.mp4"));
  EXPECT_STREQ(line.GetText(),
               L"\"C:\\p\\ffmpeg.exe\" -i \"C:\\in\\a b.avi\" -threads 4 -c:v mpeg4 -y -ignore_unknown "
               L"-hide_banner -progress \"C:\\t\\_tr1.tmp\" -loglevel 16 \"D:\\o\\a.~trv0001.mp4\"");
}

TEST(FfmpegProgram, OnlyABareFileNameIsRun) {
  const struct {
    const wchar_t* program;
    bool allowed;
  } cases[] = {{L"ffmpeg.exe", true},       {L"ffmpeg-lgpl.exe", true},  {L"my enc.v2.exe", true},
               {L"", false},                {L"..\\ffmpeg.exe", false}, {L"x..y.exe", false},
               {L"bin\\ffmpeg.exe", false}, {L"bin/ffmpeg.exe", false}, {L"C:ffmpeg.exe", false},
               {L"C:\\Windows\\system32\\cmd.exe", false}, {L"\\\\host\\share\\x.exe", false}};
  for (const auto& c : cases)
    EXPECT_EQ(IsProgramFolderFileName(XString(c.program)), c.allowed) << Narrow(c.program);
}

TEST(FfmpegProgram, LgplGivesWayToGplSibling) {
  ScratchDir dir(L"trvprog");
  XString folder(dir.Path().c_str());
  EXPECT_STREQ(ResolveFfmpegProgram(folder, XString(L"FFmpeg-LGPL.exe")).GetText(), L"FFmpeg-LGPL.exe");
  ASSERT_TRUE(WriteBytes(dir / L"ffmpeg-gpl.exe", "x"));
  // The case-sensitive replacement only finds the lower-case form.
  EXPECT_STREQ(ResolveFfmpegProgram(folder, XString(L"ffmpeg-lgpl.exe")).GetText(), L"ffmpeg-gpl.exe");
  EXPECT_STREQ(ResolveFfmpegProgram(folder, XString(L"ffmpeg.exe")).GetText(), L"ffmpeg.exe");
}

// ---- Temporary outputs ----

TEST(TemporaryOutput, BesideTheDestinationWithItsExtensionAndUnique) {
  ScratchDir dir(L"trvtmpout");
  XString dest((dir / L"clip.v1.mkv").c_str());
  XString a, b;
  ASSERT_TRUE(ReserveTemporaryOutput(dest, a));
  ASSERT_TRUE(ReserveTemporaryOutput(dest, b));
  EXPECT_NE(std::wstring(a.GetText()), std::wstring(b.GetText()));
  for (XString* t : {&a, &b}) {
    std::wstring s = t->GetText();
    EXPECT_EQ(s.rfind(dir / L"clip.v1.~trv", 0), 0u) << Narrow(s);
    EXPECT_EQ(s.substr(s.size() - 4), L".mkv") << Narrow(s);
    EXPECT_TRUE(FileExists(s));
  }
  EXPECT_FALSE(FileExists(dir / L"clip.v1.mkv"));
  XString none;
  EXPECT_FALSE(ReserveTemporaryOutput(XString((dir / L"missing\\x.mp4").c_str()), none));
}

TEST(TemporaryOutput, MoveReplacesAnExistingDestination) {
  ScratchDir dir(L"trvtmpmove");
  ASSERT_TRUE(WriteBytes(dir / L"out.mp4", "old"));
  XString tmp;
  ASSERT_TRUE(ReserveTemporaryOutput(XString((dir / L"out.mp4").c_str()), tmp));
  ASSERT_TRUE(WriteBytes(tmp.GetText(), "new"));
  EXPECT_TRUE(MoveOutputIntoPlace(tmp, XString((dir / L"out.mp4").c_str())));
  EXPECT_EQ(ReadBytes(dir / L"out.mp4"), "new");
  EXPECT_FALSE(FileExists(tmp.GetText()));
}

// ---- Whole jobs ----

class RunnerJobs : public ::testing::Test {
 protected:
  void SetUp() override {
    if (trvtest::ToolsDir().empty()) GTEST_SKIP() << "TRV_TOOLS_DIR is not set";
    ASSERT_TRUE(MediaFolderReady()) << "the test program folder could not be made";
  }
  // Other tests of the binary find the program's own folder again.
  void TearDown() override { SetMediaProgramFolder(nullptr); }
  // Runs one job to its end on the job's runner.
  void Run(EncodeJob& job, const std::wstring& options, const std::wstring& source,
           const std::wstring& dest, const wchar_t* encoder = L"TestEnc", DWORD timeoutMs = 120000) {
    job.Start(options.c_str(), source.c_str(), dest.c_str(), encoder);
    ASSERT_TRUE(WaitRunner(job, timeoutMs)) << "the runner did not end";
    EXPECT_FALSE(job.Starting());
  }
};

TEST_F(RunnerJobs, ConvertsAClipEndToEnd) {
  ScratchDir dir(L"trvrun");
  std::wstring src = dir / L"src.avi";
  ASSERT_TRUE(trvtest::MakeClip(src, 2.0, L"-c:v mjpeg"));
  std::wstring dest = dir / L"out\\deeper\\result.mp4";
  EncodeJob job;
  Run(job, L"-vf scale=80:-2 -c:v mpeg4 -vf fps=5 -an", src, dest);
  EXPECT_EQ(Errors(job), L"");
  EXPECT_FALSE(job.Failed());
  EXPECT_EQ(job.Percent(), 100);
  // The probed duration, or for a job that ended before its probe was due
  // the position the child reached: the last frame's time at 5 frames a
  // second, 1.8 s.
  EXPECT_GE(job.DurationMs(), 1750);
  EXPECT_LE(job.DurationMs(), 2150);
  EXPECT_EQ(job.ExitCode(), 0);
  ASSERT_TRUE(FileExists(dest));
  EXPECT_EQ(ProbeEntry(dest, L"v:0", L"codec_name"), "mpeg4");
  EXPECT_EQ(ProbeEntry(dest, L"v:0", L"width"), "80");
  EXPECT_EQ(ProbeEntry(dest, L"v:0", L"r_frame_rate"), "5/1");
  EXPECT_NEAR(atof(ProbeEntry(dest, nullptr, L"duration").c_str()), 2.0, 0.3);
  EXPECT_TRUE(OtherFiles(dir / L"out\\deeper\\", {L"result.mp4"}).empty()) << "a temporary output was left";
  // The merged options reached the child.
  const XStringList log = job.LogLines();
  ASSERT_GE(log.GetCount(), 1);
  std::wstring first = log.GetAt(0)->GetText();
  EXPECT_NE(first.find(L"-vf \"scale=80:-2, fps=5\" -c:v mpeg4 -an -y"), std::wstring::npos) << Narrow(first);
}

// Paths beyond the classic limit and names outside the system code page
// reach the child unchanged, and the output is moved into place there.
TEST_F(RunnerJobs, LongAndNonAsciiPaths) {
  ScratchDir dir(L"trvlong");
  std::wstring deep = dir.Path();
  while (deep.size() < 300) deep += L"folder-with-a-long-name-\u00e9\u4e2d\\";
  std::wstring src = dir / L"cl\u00eep \u4e2d.avi";
  ASSERT_TRUE(trvtest::MakeClip(src, 1.0, L"-c:v mjpeg"));
  std::wstring dest = deep + L"r\u00e9sultat \u4e2d.mp4";
  ASSERT_GT(dest.size(), 300u);
  EncodeJob job;
  Run(job, L"-c:v mpeg4 -an", src, dest);
  EXPECT_EQ(Errors(job), L"");
  EXPECT_NEAR((double)job.DurationMs(), 1000.0, 150.0) << "the source was not examined";
  EXPECT_TRUE(FileExists(dest));
  EXPECT_TRUE(OtherFiles(L"\\\\?\\" + deep, {L"r\u00e9sultat \u4e2d.mp4"}).empty());
}

// The fault cases: each ends with its error text and nothing under the
// destination name; an existing destination keeps its content.
struct FailCase {
  const char* label;
  const wchar_t* encoder;
  const wchar_t* options;
  bool notMedia;
  const wchar_t* expectError;  // a part of one error text
};

class RunnerFailures : public RunnerJobs, public ::testing::WithParamInterface<FailCase> {};

TEST_P(RunnerFailures, LeaveNothingInPlace) {
  const FailCase& c = GetParam();
  ScratchDir dir(L"trvfail");
  std::wstring src = dir / L"src.avi";
  if (c.notMedia) {
    ASSERT_TRUE(WriteBytes(src, std::string(5000, 'q')));
  } else {
    ASSERT_TRUE(trvtest::MakeClip(src, 1.0, L"-c:v mjpeg"));
  }
  for (bool existing : {false, true}) {
    std::wstring dest = dir / (existing ? L"existing.mp4" : L"fresh.mp4");
    if (existing) {
      ASSERT_TRUE(WriteBytes(dest, "keep me"));
    }
    EncodeJob job;
    Run(job, c.options, src, dest, c.encoder);
    std::wstring errors = Errors(job);
    EXPECT_TRUE(job.Failed()) << c.label;
    EXPECT_NE(errors.find(c.expectError), std::wstring::npos) << c.label << ": " << Narrow(errors);
    if (existing) {
      EXPECT_EQ(ReadBytes(dest), "keep me") << c.label;
    } else {
      EXPECT_FALSE(FileExists(dest)) << c.label;
    }
  }
  EXPECT_TRUE(OtherFiles(dir.Path(), {L"src.avi", L"existing.mp4"}).empty()) << c.label;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunnerFailures,
    ::testing::Values(
        FailCase{"bad ffmpeg option", L"TestEnc", L"-c:v no_such_codec_xyz", false, L"no_such_codec_xyz"},
        FailCase{"source is not media", L"TestEnc", L"-c:v mpeg4", true, L"src.avi"},
        FailCase{"non-zero exit without a word", L"StandIn", L"-standin exit3", false,
                 L"Error converting file (ffmpeg ended with exit code 3)"},
        FailCase{"no output written", L"StandIn", L"-standin nooutput", false,
                 L"Error converting file (ffmpeg wrote no output)"},
        FailCase{"program missing", L"NoSuchEncoder", L"-c:v mpeg4", false, L"Error running Halberon ffmpeg"},
        FailCase{"program outside the program folder", L"Escaping", L"-standin args", false,
                 kProgramOutsideError}),
    [](const ::testing::TestParamInfo<FailCase>& i) { return "case" + std::to_string(i.index); });

// A source gone by the time its job starts is named as missing; no child
// runs and nothing is made beside the destination.
TEST_F(RunnerJobs, AMissingSourceIsReportedAsMissing) {
  ScratchDir dir(L"trvgone");
  const std::wstring src = dir / L"gone.avi";
  const std::wstring dest = dir / L"out\\gone.mp4";
  EncodeJob job;
  Run(job, L"-c:v mpeg4 -an", src, dest);
  EXPECT_EQ(Errors(job), src + L": Source file not found\n");
  EXPECT_TRUE(job.Failed());
  EXPECT_FALSE(FileExists(dest));
  EXPECT_TRUE(OtherFiles(dir.Path(), {}).empty()) << "something was made for a missing source";
}

TEST_F(RunnerJobs, ErrorLinesAreTrimmedAndChatterSkipped) {
  ScratchDir dir(L"trvchat");
  std::wstring src = dir / L"src.avi";
  ASSERT_TRUE(WriteBytes(src, "x"));
  EncodeJob job;
  Run(job, L"-standin chatter", src, dir / L"o.mp4", L"StandIn");
  EXPECT_EQ(Errors(job), L"a real failure line\n");
  EXPECT_FALSE(FileExists(dir / L"o.mp4")) << "a job with an error text moved its output";
  const XStringList log = job.LogLines();
  bool logged = false;
  for (int64_t i = 0; i < log.GetCount(); ++i)
    logged = logged || std::wstring(log.GetAt(i)->GetText()).find(L"] some output line") != std::wstring::npos;
  EXPECT_TRUE(logged) << "standard output is logged";
}

TEST_F(RunnerJobs, ErrorTextsNameTheDestination) {
  ScratchDir dir(L"trvname");
  std::wstring src = dir / L"src.avi";
  ASSERT_TRUE(WriteBytes(src, "x"));
  std::wstring dest = dir / L"Result.mp4";
  EncodeJob job;
  Run(job, L"-standin nameerr", src, dest, L"StandIn");
  // The child's own line, naming the destination, and no second text for
  // its exit code.
  EXPECT_EQ(Errors(job), dest + L": Permission denied\n");
  EXPECT_EQ(job.ExitCode(), 1);
}

TEST_F(RunnerJobs, ReadOnlyDestinationIsKeptAndReported) {
  ScratchDir dir(L"trvro");
  std::wstring src = dir / L"src.avi";
  ASSERT_TRUE(trvtest::MakeClip(src, 1.0, L"-c:v mjpeg"));
  std::wstring dest = dir / L"locked.mp4";
  ASSERT_TRUE(WriteBytes(dest, "read only"));
  SetFileAttributesW(dest.c_str(), FILE_ATTRIBUTE_READONLY);
  EncodeJob job;
  Run(job, L"-c:v mpeg4 -an", src, dest);
  SetFileAttributesW(dest.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(Errors(job), std::wstring(kOverwriteError) + L"\n");
  EXPECT_TRUE(ReadBytes(dest) == "read only") << "the read-only destination was replaced";
  EXPECT_TRUE(OtherFiles(dir.Path(), {L"src.avi", L"locked.mp4"}).empty());
}

TEST_F(RunnerJobs, CommandLineTheChildReceives) {
  ScratchDir dir(L"trvargs");
  std::wstring src = dir / L"in put.avi";
  ASSERT_TRUE(WriteBytes(src, "x"));
  std::wstring dest = dir / L"result.mkv";
  EncodeJob job;
  Run(job, L"-standin args -filter:v a=1 -metadata title=\"x y\" -vf b=2", src, dest, L"StandIn");
  EXPECT_EQ(Errors(job), L"");
  std::string line = ReadBytes(dest);
  std::string prefix = "\"" + Narrow(UseMediaFolder()) + "runner_standin_child.exe\" -i \"" + Narrow(src) +
                       "\" -standin args -vf \"a=1, b=2\" -metadata title=\"x y\" -y -ignore_unknown "
                       "-hide_banner -progress \"";
  EXPECT_EQ(line.substr(0, prefix.size()), prefix);
  std::string tail = line.substr(line.rfind(" -loglevel 16 \""));
  std::string expectStart = " -loglevel 16 \"" + Narrow(dir / L"result.~trv");
  EXPECT_EQ(tail.substr(0, expectStart.size()), expectStart);
  EXPECT_EQ(tail.substr(tail.size() - 5), ".mkv\"");
}

TEST_F(RunnerJobs, ConvertingAFileOntoItself) {
  ScratchDir dir(L"trvself");
  std::wstring clip = dir / L"a.avi";
  ASSERT_TRUE(trvtest::MakeClip(clip, 1.0, L"-c:v mjpeg"));
  ASSERT_EQ(ProbeEntry(clip, L"v:0", L"codec_name"), "mjpeg");
  std::string before = ReadBytes(clip);

  EncodeJob failing;
  Run(failing, L"-c:v no_such_codec_xyz", clip, clip);
  EXPECT_TRUE(failing.Failed());
  EXPECT_EQ(ReadBytes(clip), before) << "a failed job touched its own source";

  EncodeJob job;
  Run(job, L"-c:v mpeg4 -an", clip, clip);
  EXPECT_EQ(Errors(job), L"");
  EXPECT_EQ(ProbeEntry(clip, L"v:0", L"codec_name"), "mpeg4");
  EXPECT_TRUE(OtherFiles(dir.Path(), {L"a.avi"}).empty());
}

// ---- The source's duration ----

// What a job showed while its runner was going.
struct Observed {
  bool midway = false;     // a percent between 0 and 100 (both excluded)
  int32_t highest = 0;     // the highest percent before the runner ended
  bool probeRanFirst = false;  // a duration arrived before the child was started
};

Observed Follow(EncodeJob& job, DWORD timeoutMs) {
  Observed o;
  DWORD t0 = GetTickCount();
  bool durationSeen = false;
  while (!job.RunnerEnded() && GetTickCount() - t0 < timeoutMs) {
    int32_t p = job.Percent();
    if (!job.RunnerEnded()) {
      if (p > 0 && p < 100) o.midway = true;
      if (p > o.highest && p != 100) o.highest = p;
    }
    if (!durationSeen && job.DurationMs() > 0) {
      durationSeen = true;
      const XStringList log = job.LogLines();
      bool started = false;
      for (int64_t i = 0; i < log.GetCount(); ++i)
        started = started || std::wstring(log.GetAt(i)->GetText()).find(L"Encoding loop...") !=
                                 std::wstring::npos;
      o.probeRanFirst = !started;
    }
    Sleep(10);
  }
  return o;
}

class RunnerDuration : public RunnerJobs {};

// A duration handed in is used as it is: the folder has no ffprobe at all,
// and the progress follows the given 8 s for a 4 s clip.
TEST_F(RunnerDuration, KnownDurationNeedsNoProbe) {
  ScratchDir dir(L"trvknown");
  std::wstring src = dir / L"clip.avi", dest = dir / L"clip.mp4";
  ASSERT_TRUE(trvtest::MakeClip(src, 4.0, L"-c:v mjpeg"));
  UseProbelessFolder();
  EncodeJob job;
  job.Start(L"-vf realtime -c:v mpeg4 -an", src.c_str(), dest.c_str(), L"TestEnc", 8000);
  EXPECT_EQ(job.DurationMs(), 8000);
  Observed o = Follow(job, kHangGuardMs);
  ASSERT_TRUE(job.RunnerEnded());
  EXPECT_EQ(Errors(job), L"");
  EXPECT_TRUE(o.midway) << "no progress was shown";
  EXPECT_LE(o.highest, 55) << "the percent did not follow the given duration";
  EXPECT_EQ(job.DurationMs(), 8000);
  EXPECT_EQ(job.Percent(), 100);
  EXPECT_TRUE(FileExists(dest));
}

// Without one the child starts first and the probe runs beside it; the
// progress shows once the duration is there.
TEST_F(RunnerDuration, UnknownDurationIsProbedWhileTheChildRuns) {
  ScratchDir dir(L"trvunknown");
  std::wstring src = dir / L"clip.avi", dest = dir / L"clip.mp4";
  ASSERT_TRUE(trvtest::MakeClip(src, 4.0, L"-c:v mjpeg"));
  EncodeJob job;
  job.Start(L"-vf realtime -c:v mpeg4 -an", src.c_str(), dest.c_str(), L"TestEnc");
  EXPECT_EQ(job.DurationMs(), -1) << "an unknown duration must read as unknown";
  Observed o = Follow(job, kHangGuardMs);
  ASSERT_TRUE(job.RunnerEnded());
  EXPECT_EQ(Errors(job), L"");
  EXPECT_FALSE(o.probeRanFirst) << "the child waited for the probe";
  EXPECT_TRUE(o.midway) << "no progress was shown";
  EXPECT_NEAR((double)job.DurationMs(), 4000.0, 150.0);
  EXPECT_EQ(job.Percent(), 100);
  EXPECT_TRUE(FileExists(dest));
}

// A probe that finds nothing keeps the duration unknown while the child
// runs: the progress lines are ignored instead of giving percentages far
// above 100. Once the child has finished, the position it reached is the
// job's duration, so the converted media time still counts.
TEST_F(RunnerDuration, FailedProbeKeepsTheDurationUnknownWhileRunning) {
  ScratchDir dir(L"trvnoprobe");
  std::wstring src = dir / L"clip.avi", dest = dir / L"clip.mp4";
  ASSERT_TRUE(trvtest::MakeClip(src, 2.0, L"-c:v mjpeg"));
  UseProbelessFolder();
  EncodeJob job;
  job.Start(L"-vf realtime -c:v mpeg4 -an", src.c_str(), dest.c_str(), L"TestEnc");
  Observed o = Follow(job, kHangGuardMs);
  ASSERT_TRUE(job.RunnerEnded());
  EXPECT_EQ(Errors(job), L"");
  EXPECT_EQ(o.highest, 0);
  EXPECT_NEAR((double)job.DurationMs(), 2000.0, 150.0);
  EXPECT_EQ(job.Percent(), 100);
  EXPECT_TRUE(FileExists(dest));
}

// A child that runs for many seconds: the realtime filter holds it to the
// clip's own pace.
class RunnerControl : public RunnerJobs {
 protected:
  std::wstring ProgressPath(EncodeJob& job) {
    const XStringList log = job.LogLines();
    if (log.GetCount() == 0) return L"";
    std::wstring s = log.GetAt(0)->GetText();
    size_t a = s.find(L"-progress \"");
    if (a == std::wstring::npos) return L"";
    a += 11;
    return s.substr(a, s.find(L'"', a) - a);
  }
  static uint64_t SizeOf(const std::wstring& p) {
    WIN32_FILE_ATTRIBUTE_DATA d;
    if (!GetFileAttributesExW(p.c_str(), GetFileExInfoStandard, &d)) return 0;
    return ((uint64_t)d.nFileSizeHigh << 32) | d.nFileSizeLow;
  }
  // Waits until the progress file has grown past a first report.
  bool WaitForProgress(EncodeJob& job, std::wstring& path) {
    DWORD start = GetTickCount();
    while (GetTickCount() - start < kHangGuardMs) {
      path = ProgressPath(job);
      if (!path.empty() && SizeOf(path) > 0 && job.Percent() > 0) return true;
      Sleep(50);
    }
    return false;
  }
  // Waits until the progress file has not grown for quietMs (a running
  // child reports twice a second), so a pause is known to have reached the
  // child whenever the runner's pass got to it.
  static bool WaitUntilQuiet(const std::wstring& path, DWORD quietMs) {
    DWORD start = GetTickCount(), grew = GetTickCount();
    uint64_t size = SizeOf(path);
    while (GetTickCount() - start < kHangGuardMs) {
      Sleep(50);
      uint64_t now = SizeOf(path);
      if (now != size) {
        size = now;
        grew = GetTickCount();
      } else if (GetTickCount() - grew >= quietMs) {
        return true;
      }
    }
    return false;
  }
  // Waits until the progress file is larger than `than`.
  static bool WaitForGrowth(const std::wstring& path, uint64_t than) {
    DWORD start = GetTickCount();
    while (GetTickCount() - start < kHangGuardMs) {
      if (SizeOf(path) > than) return true;
      Sleep(50);
    }
    return false;
  }
};

TEST_F(RunnerControl, PauseStopsTheProgressFileAndCancelLeavesNothing) {
  ScratchDir dir(L"trvpause");
  std::wstring src = dir / L"long.avi";
  ASSERT_TRUE(trvtest::MakeClip(src, 30.0, L"-c:v mjpeg"));
  std::wstring dest = dir / L"long.mp4";
  ASSERT_TRUE(WriteBytes(dest, "previous"));
  EncodeJob job;
  job.Start(L"-vf realtime -c:v mpeg4", src.c_str(), dest.c_str(), L"TestEnc");
  std::wstring progress;
  ASSERT_TRUE(WaitForProgress(job, progress)) << Narrow(Errors(job));
  EXPECT_EQ(CountChildren(L"ffmpeg.exe"), 1);

  job.RequestPause(true);
  ASSERT_TRUE(WaitUntilQuiet(progress, 1500)) << "the progress file kept growing after the pause";
  uint64_t paused = SizeOf(progress);
  int32_t pausedPercent = job.Percent();
  Sleep(2500);
  EXPECT_EQ(SizeOf(progress), paused) << "the progress file grew while paused";
  EXPECT_EQ(job.Percent(), pausedPercent);

  job.RequestPause(false);
  EXPECT_TRUE(WaitForGrowth(progress, paused)) << "the child did not go on after the pause";

  // Cancel while paused: the suspended child is terminated all the same.
  job.RequestPause(true);
  EXPECT_TRUE(WaitUntilQuiet(progress, 1500));
  job.RequestCancel();
  ASSERT_TRUE(WaitRunner(job, kHangGuardMs));
  EXPECT_EQ(CountChildren(L"ffmpeg.exe"), 0) << "the child outlived the cancel";
  EXPECT_EQ(Errors(job), L"") << "a cancel is no error";
  EXPECT_EQ(ReadBytes(dest), "previous");
  EXPECT_FALSE(FileExists(progress)) << "the progress file was left";
  EXPECT_TRUE(OtherFiles(dir.Path(), {L"long.avi", L"long.mp4"}).empty());
}

TEST_F(RunnerControl, StopEndsTheChildLikeACancel) {
  ScratchDir dir(L"trvstop");
  std::wstring src = dir / L"long.avi";
  ASSERT_TRUE(trvtest::MakeClip(src, 30.0, L"-c:v mjpeg"));
  std::wstring dest = dir / L"new.mp4";
  {
    EncodeJob job;
    job.Start(L"-vf realtime -c:v mpeg4", src.c_str(), dest.c_str(), L"TestEnc");
    std::wstring progress;
    ASSERT_TRUE(WaitForProgress(job, progress));
    job.SetPriorityLevel(3);
    Sleep(200);
    job.StopRunner();
    // Ended by the stop, not by itself at the end of the clip: only a child
    // that ended by itself leaves its exit code.
    EXPECT_EQ(job.ExitCode(), -1) << "the stop waited for the child to finish";
    EXPECT_EQ(Errors(job), L"");
  }
  EXPECT_EQ(CountChildren(L"ffmpeg.exe"), 0);
  EXPECT_FALSE(FileExists(dest));
  EXPECT_TRUE(OtherFiles(dir.Path(), {L"long.avi"}).empty());
}

// A child ended from outside with exit code 0 (any program may do so, and
// under Wine a child killed by a signal reports 0) did not finish: its
// partial output must not stand under the final name.
TEST_F(RunnerControl, ChildEndedFromOutsideIsNoSuccess) {
  ScratchDir dir(L"trvkilled");
  std::wstring src = dir / L"long.avi";
  ASSERT_TRUE(trvtest::MakeClip(src, 30.0, L"-c:v mjpeg"));
  std::wstring dest = dir / L"killed.mp4";
  EncodeJob job;
  job.Start(L"-vf realtime -c:v mpeg4 -an", src.c_str(), dest.c_str(), L"TestEnc");
  std::wstring progress;
  ASSERT_TRUE(WaitForProgress(job, progress)) << Narrow(Errors(job));
  ASSERT_EQ(KillChildren(L"ffmpeg.exe", 0), 1);
  ASSERT_TRUE(WaitRunner(job, kHangGuardMs));
  EXPECT_EQ(job.ExitCode(), 0) << "the child's end did not read as exit code 0";
  EXPECT_NE(Errors(job).find(kUnfinishedError), std::wstring::npos) << Narrow(Errors(job));
  EXPECT_TRUE(job.Failed());
  EXPECT_FALSE(FileExists(dest)) << "the partial output was moved into place";
  EXPECT_TRUE(OtherFiles(dir.Path(), {L"long.avi"}).empty()) << "the temporary output was left";
}

// The priority the child really runs at, for every level the runner offers:
// the stand-in reports its main thread's priority and its class as its
// output, and the class is read from outside as well.
TEST_F(RunnerJobs, TheChildRunsAtThePriorityOfItsLevel) {
  struct Level {
    int32_t level;
    int threadPriority;
    DWORD priorityClass;
  };
  const Level levels[] = {{1, THREAD_PRIORITY_ABOVE_NORMAL, NORMAL_PRIORITY_CLASS},
                          {2, THREAD_PRIORITY_BELOW_NORMAL, NORMAL_PRIORITY_CLASS},
                          {3, THREAD_PRIORITY_IDLE, IDLE_PRIORITY_CLASS},
                          {0, THREAD_PRIORITY_NORMAL, NORMAL_PRIORITY_CLASS}};
  ScratchDir dir(L"trvprio");
  std::wstring src = dir / L"src.avi";
  ASSERT_TRUE(WriteBytes(src, "x"));
  std::wstring dest = dir / L"p.mp4";
  EncodeJob job;
  job.Start(L"-standin priority", src.c_str(), dest.c_str(), L"StandIn");
  std::wstring report;
  for (DWORD start = GetTickCount(); report.empty() && GetTickCount() - start < kHangGuardMs;) {
    report = job.TemporaryPath().GetText();
    if (report.empty()) Sleep(20);
  }
  ASSERT_FALSE(report.empty()) << "the runner reserved no output";
  for (const Level& l : levels) {
    job.SetPriorityLevel(l.level);
    // Measured from the change: the child's report follows at the runner's next pass.
    const std::string want = std::to_string(l.threadPriority) + " " + std::to_string(l.priorityClass) + "\n";
    std::string seen;
    for (DWORD start = GetTickCount(); seen != want && GetTickCount() - start < kHangGuardMs;) {
      Sleep(20);
      seen = ReadBytes(report);
    }
    EXPECT_EQ(seen, want) << "level " << l.level;
    EXPECT_EQ(ChildPriorityClass(L"runner_standin_child.exe"), l.priorityClass) << "level " << l.level;
  }
  job.RequestCancel();
  ASSERT_TRUE(WaitRunner(job, kHangGuardMs));
  EXPECT_EQ(CountChildren(L"runner_standin_child.exe"), 0);
  EXPECT_EQ(Errors(job), L"");
  EXPECT_FALSE(FileExists(dest));
}

}  // namespace
