// Examination through ffprobe: the real one on a clip made by ffmpeg, and a
// stand-in built with the tests for output a real one cannot be made to give.
#include <gtest/gtest.h>

#include <memory>

#include "Examine.h"
#include "SourceFileRecord.h"
#include "WideText.h"
#include "WorkerThread.h"
#include "plugins/FixtureSupport.h"

using mediatest::CopyFixture;
using mediatest::ProgramFolderScope;
using trvtest::FileExists;
using trvtest::ReadBytes;
using trvtest::ScratchDir;
using trvtest::WriteBytes;

namespace {

using trvtest::Narrow;

// A file the stand-in reads: its directives, then what it prints.
std::string StandIn(const std::string& output, const std::string& directives = "") {
  return "#standin\n" + directives + "\n---\n" + output;
}

// How long a test waits for something that must happen; reaching it means a hang.
constexpr DWORD kHangGuardMs = 60000;

bool WaitForFile(const std::wstring& path, DWORD ms) {
  for (DWORD waited = 0; waited < ms; waited += 50) {
    if (FileExists(path)) return true;
    Sleep(50);
  }
  return FileExists(path);
}

class StandInProbeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CopyFixture(L"ffprobe_standin.exe", dir.Path() + L"ffprobe.exe"));
    folder_.reset(new ProgramFolderScope(dir.Path()));
  }
  void TearDown() override { folder_.reset(); }
  std::wstring Media(const std::wstring& name, const std::string& content) {
    std::wstring path = dir / name;
    EXPECT_TRUE(WriteBytes(path, content));
    return path;
  }

  ScratchDir dir{L"trvprobe"};

 private:
  std::unique_ptr<ProgramFolderScope> folder_;
};

std::vector<std::pair<std::wstring, std::wstring>> Tags(const XTagSet& tags) {
  std::vector<std::pair<std::wstring, std::wstring>> out;
  for (int64_t i = 0; i < tags.GetCount(); ++i)
    out.push_back({tags.GetAt(i)->name.GetText(), tags.GetAt(i)->value.GetText()});
  return out;
}

}  // namespace

TEST_F(StandInProbeTest, CommandLineIsTheFixedForm) {
  std::wstring path = Media(L"clip one.mkv", StandIn("{}"));
  uint64_t ms = 99;
  EXPECT_TRUE(ProbeMediaFile(path.c_str(), nullptr, ms, nullptr));
  EXPECT_EQ(0u, ms);
  std::string cmd = ReadBytes(path + L".cmdline");
  EXPECT_EQ(Narrow(L"\"" + dir.Path() + L"ffprobe.exe\" -hide_banner -of json -show_format  \"" + path + L"\""), cmd);
}

struct JsonCase {
  const char* what;
  const char* json;
  uint64_t durationMs;
  std::vector<std::pair<std::wstring, std::wstring>> tags;
};

TEST_F(StandInProbeTest, OddOutputTable) {
  const JsonCase cases[] = {
      {"decimals truncated", R"({"format":{"duration":"5.9999"}})", 5999, {}},
      {"six decimals", R"({"format":{"duration":"12.345678","size":"1"}})", 12345, {}},
      {"missing duration", R"({"format":{"size":"12"}})", 0, {}},
      {"not a number", R"({"format":{"duration":"N/A"}})", 0, {}},
      {"number, not string", R"({"format":{"duration":12.5}})", 0, {}},
      {"negative", R"({"format":{"duration":"-3.5"}})", 0, {}},
      {"format not object", R"({"format":"12.0"})", 0, {}},
      {"root is array", R"([{"format":{"duration":"1.0"}}])", 0, {}},
      {"not json", "Invalid data found when processing input", 0, {}},
      {"empty output", "", 0, {}},
      {"truncated json", R"({"format":{"duration":"3.0","tags":{"title":"x")", 0, {}},
      {"tag kinds",
       R"({"format":{"tags":{"title":"T","track":7,"":"skipped","flag":true,"title":"again","nul":null},"duration":"2.5"}})",
       2500,
       {{L"title", L"T"}, {L"track", L""}, {L"flag", L""}, {L"title", L"again"}, {L"nul", L""}}},
      {"tags not object", R"({"format":{"duration":"1","tags":["a","b"]}})", 1000, {}},
      {"other members ignored", R"({"streams":[{"duration":"9"}],"format":{"tags":{"a":"b"}}})", 0, {{L"a", L"b"}}},
      {"escapes", R"({"format":{"tags":{"c":"x\\y \"q\" \u00e9"}}})", 0, {{L"c", L"x\\y \"q\" \u00e9"}}},
  };
  int n = 0;
  for (const JsonCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::wstring path = Media(L"case" + std::to_wstring(n++) + L".mkv", StandIn(c.json));
    uint64_t ms = 77;
    XTagSet tags;
    EXPECT_TRUE(ProbeMediaFile(path.c_str(), nullptr, ms, &tags));
    EXPECT_EQ(c.durationMs, ms);
    EXPECT_EQ(c.tags, Tags(tags));
  }
}

// ffprobe prints at least an empty object for any file: a run that printed
// nothing never got to it and is made once more, but not a third time.
TEST_F(StandInProbeTest, RunThatPrintedNothingIsMadeOnceMore) {
  const struct {
    int silentRuns;
    uint64_t durationMs;
    const char* runs;
  } cases[] = {{0, 2500, "1"}, {1, 2500, "2"}, {5, 0, "2"}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.silentRuns);
    std::wstring path = Media(L"silent" + std::to_wstring(n++) + L".mkv",
                              StandIn(R"({"format":{"duration":"2.5"}})",
                                      "silent=" + std::to_string(c.silentRuns)));
    uint64_t ms = 77;
    EXPECT_TRUE(ProbeMediaFile(path.c_str(), nullptr, ms, nullptr));
    EXPECT_EQ(c.durationMs, ms);
    EXPECT_EQ(ReadBytes(path + L".runs"), c.runs);
  }
}

// The output is UTF-8: a character whose bytes arrive in separate reads must
// come out whole, and nothing may be read in the system code page.
TEST_F(StandInProbeTest, Utf8OutputInTinyChunksStaysIntact) {
  std::wstring title = L"\u00dcn\u00efc\u00f6d\u00e9 \u65e5\u672c \U0001F3AC, [x] a\\b";
  std::string json = "{\r\n  \"format\": {\r\n    \"duration\": \"61.5\",\r\n    \"tags\": {\r\n      \"title\": \"" +
                     Narrow(L"\u00dcn\u00efc\u00f6d\u00e9 \u65e5\u672c \U0001F3AC, [x] a\\\\b") +
                     "\",\r\n      \"" + Narrow(L"k\u00fcnstler") + "\": \"" + Narrow(L"\u0411\u0430\u0445") +
                     "\"\r\n    }\r\n  }\r\n}\r\n";
  std::wstring path = Media(L"chunks.mkv", StandIn(json, "chunk=1\ndelay=2"));
  uint64_t ms = 0;
  XTagSet tags;
  EXPECT_TRUE(ProbeMediaFile(path.c_str(), nullptr, ms, &tags));
  EXPECT_EQ(61500u, ms);
  std::vector<std::pair<std::wstring, std::wstring>> expected = {{L"title", title},
                                                                 {L"k\u00fcnstler", L"\u0411\u0430\u0445"}};
  EXPECT_EQ(expected, Tags(tags));
}

TEST_F(StandInProbeTest, LargeOutputIsCollectedWhole) {
  std::string many;
  for (int i = 0; i < 3000; ++i) many += (i ? "," : "") + std::string("\"t") + std::to_string(i) + "\":\"v\"";
  std::wstring path = Media(L"large.mkv", StandIn("{\"format\":{\"tags\":{" + many + "},\"duration\":\"4\"}}", "chunk=700"));
  uint64_t ms = 0;
  XTagSet tags;
  EXPECT_TRUE(ProbeMediaFile(path.c_str(), nullptr, ms, &tags));
  EXPECT_EQ(4000u, ms);
  EXPECT_EQ(3000, tags.GetCount());
}

// A path with a double quote or a control character never reaches the
// command line: it could close the quoted argument and add options.
TEST_F(StandInProbeTest, PathsThatCouldAddOptionsAreNotProbed) {
  std::wstring real = Media(L"target.mkv", StandIn(R"({"format":{"duration":"8"}})"));
  const std::wstring bad[] = {
      real + L"\" -show_streams \"" + real,
      dir.Path() + L"\t\\..\\target.mkv",
      dir.Path() + L"x\x01\\..\\target.mkv",
  };
  for (const std::wstring& p : bad) {
    DeleteFileW((real + L".cmdline").c_str());
    EXPECT_FALSE(IsProbeablePath(p.c_str()));
    uint64_t ms = 5;
    XTagSet tags;
    EXPECT_TRUE(ProbeMediaFile(p.c_str(), nullptr, ms, &tags));
    EXPECT_EQ(0u, ms);
    EXPECT_FALSE(FileExists(real + L".cmdline")) << "ffprobe was started";
  }
  EXPECT_TRUE(IsProbeablePath(real.c_str()));
  EXPECT_TRUE(IsProbeablePath(L"C:\\a b\\[x], y\\\u00e9 - 'z'.mkv"));
  EXPECT_FALSE(IsProbeablePath(L""));
  uint64_t ms = 0;
  EXPECT_TRUE(ProbeMediaFile(real.c_str(), nullptr, ms, nullptr));
  EXPECT_EQ(8000u, ms);
}

// The cancel ends the call and the ffprobe child with it. The stand-in
// would sleep far longer than any guard, so only the cancel can end the
// call, and it is set once the child is known to run.
TEST_F(StandInProbeTest, CancelEndsTheCallAndTheFfprobeChild) {
  std::wstring path = Media(L"slow.mkv", StandIn(R"({"format":{"duration":"8"}})", "sleep=600000"));
  HANDLE cancel = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  struct Watch {
    std::wstring started;  // the stand-in's trace of its command line
    HANDLE cancel;
    size_t runningBefore = 0;
  } watch{path + L".cmdline", cancel};
  HANDLE canceller = CreateThread(nullptr, 0, [](void* arg) -> DWORD {
    Watch* w = static_cast<Watch*>(arg);
    if (WaitForFile(w->started, kHangGuardMs))
      w->runningBefore = trvtest::ChildProcessIds(L"ffprobe.exe").size();
    SetEvent(w->cancel);
    return 0;
  }, &watch, 0, nullptr);
  uint64_t ms = 5;
  XTagSet tags;
  EXPECT_FALSE(ProbeMediaFile(path.c_str(), cancel, ms, &tags));
  WaitForSingleObject(canceller, INFINITE);
  CloseHandle(canceller);
  CloseHandle(cancel);
  EXPECT_EQ(1u, watch.runningBefore) << "the stand-in was not seen running before the cancel";
  EXPECT_EQ(0u, ms);
  EXPECT_EQ(0, tags.GetCount());
  EXPECT_TRUE(trvtest::ChildProcessIds(L"ffprobe.exe").empty()) << "ffprobe outlived the cancel";
  EXPECT_FALSE(FileExists(path + L".done"));
}

TEST_F(StandInProbeTest, MissingFfprobeGivesNothing) {
  std::wstring path = Media(L"a.mkv", StandIn(R"({"format":{"duration":"8"}})"));
  ProgramFolderScope elsewhere(dir.Path() + L"empty\\");
  uint64_t ms = 3;
  XTagSet tags;
  EXPECT_TRUE(ProbeMediaFile(path.c_str(), nullptr, ms, &tags));
  EXPECT_EQ(0u, ms);
}

namespace {

using SourceList = XKeyedList<SourceFileRecord>;

SourceFileRecord* AddRecord(SourceList& list, const std::wstring& path, int32_t level = 0) {
  SourceFileRecord* r = list.AddNew();
  r->path = path.c_str();
  *list.names.GetAt(list.GetCount() - 1) = path.c_str();
  r->scanLevel = level;
  return r;
}

void RunPreScan(SourceList& list, bool wantsMediaInfo) {
  PrescanRequest request;
  request.list = &list;
  request.wantsMediaInfo = wantsMediaInfo;
  WorkerThread worker;
  worker.Start(ProbeFilesThread, &request, 20000);
  ASSERT_NE(nullptr, worker.thread);
  for (DWORD t0 = GetTickCount(); !worker.HasEnded() && GetTickCount() - t0 < kHangGuardMs;) Sleep(50);
  EXPECT_TRUE(worker.HasEnded());
}

}  // namespace

TEST_F(StandInProbeTest, PreScanFillsTheLevelsAsked) {
  std::string content = StandIn(R"({"format":{"duration":"3.25","tags":{"title":"One","artist":"Two"}}})");
  std::wstring a = Media(L"a.mkv", content);
  std::wstring done = Media(L"done.mkv", content);
  std::wstring missing = dir / L"missing.mkv";
  SourceList list;
  AddRecord(list, a);
  AddRecord(list, missing);
  SourceFileRecord* pre = AddRecord(list, done, 2);
  pre->durationMs = 42;

  // Sizes only: no ffprobe is started.
  RunPreScan(list, false);
  EXPECT_EQ(1, ReadScanLevel(*list[0]));
  EXPECT_EQ(content.size(), list[0]->fileSize);
  EXPECT_EQ(0u, list[0]->durationMs);
  EXPECT_EQ(0u, list[0]->tags.GetSize());
  EXPECT_EQ(1, ReadScanLevel(*list[1]));
  EXPECT_EQ(0u, list[1]->fileSize);
  EXPECT_EQ(2, ReadScanLevel(*list[2]));
  EXPECT_EQ(0u, list[2]->fileSize);
  EXPECT_FALSE(FileExists(a + L".cmdline"));

  // Level 2 examines the records at level 1 again, and skips those at 2.
  RunPreScan(list, true);
  EXPECT_EQ(2, ReadScanLevel(*list[0]));
  EXPECT_EQ(3250u, list[0]->durationMs);
  XTagSet tags;
  tags.Deserialise(list[0]->tags.GetData(), (int64_t)list[0]->tags.GetSize());
  std::vector<std::pair<std::wstring, std::wstring>> expected = {{L"title", L"One"}, {L"artist", L"Two"}};
  EXPECT_EQ(expected, Tags(tags));
  EXPECT_EQ(2, ReadScanLevel(*list[1]));
  EXPECT_EQ(0u, list[1]->fileSize);
  EXPECT_EQ(42u, list[2]->durationMs);
  EXPECT_FALSE(FileExists(done + L".cmdline"));

  // A list that is all at level 2 starts no process.
  DeleteFileW((a + L".cmdline").c_str());
  RunPreScan(list, true);
  EXPECT_FALSE(FileExists(a + L".cmdline"));
}

// Sizes alone come from listings of the records' folders; each record still
// gets its own file's size, and a name no listing holds gets what its own
// search finds.
TEST_F(StandInProbeTest, SizesAlonePreScanGivesEachRecordItsFileSize) {
  ASSERT_TRUE(CreateDirectoryW((dir / L"other").c_str(), nullptr));
  struct Entry {
    std::wstring path;
    uint64_t size;
  };
  std::vector<Entry> entries;
  for (int i = 0; i < 6; ++i) {
    const std::wstring name = (i % 2 ? L"other\\s" : L"s") + std::to_wstring(i) + L".mkv";
    entries.push_back({Media(name, std::string(10 + i, 'x')), (uint64_t)(10 + i)});
  }
  entries.push_back({dir / L"gone.mkv", 0});
  entries.push_back({dir / L"S0.MKV", 10});  // another case: found by its own search
  entries.push_back({dir / L"other", 0});    // a folder
  SourceList list;
  for (const Entry& e : entries) AddRecord(list, e.path);
  RunPreScan(list, false);
  for (size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(testing::PrintToString(entries[i].path));
    EXPECT_EQ(1, ReadScanLevel(*list[(int64_t)i]));
    EXPECT_EQ(entries[i].size, list[(int64_t)i]->fileSize);
  }
}

// A stop during an examination leaves that record as it was, so that a later
// pre-scan examines it instead of taking it as examined without tags.
TEST_F(StandInProbeTest, InterruptedExaminationKeepsTheLevel) {
  std::string quick = StandIn(R"({"format":{"duration":"7","tags":{"title":"Late"}}})");
  std::wstring slow = Media(L"slow.mkv", StandIn(R"({"format":{"duration":"7"}})", "sleep=2500"));
  // Several files are examined at once: the next one is slow as well, so the
  // stop finds it unexamined or in the middle of its examination.
  std::wstring next = Media(L"next.mkv", StandIn(R"({"format":{"duration":"7"}})", "sleep=600000"));
  SourceList list;
  AddRecord(list, slow, 1);
  list[0]->fileSize = 123;
  AddRecord(list, next);
  PrescanRequest request;
  request.list = &list;
  request.wantsMediaInfo = true;
  {
    WorkerThread worker;
    worker.Start(ProbeFilesThread, &request, 20000);
    ASSERT_TRUE(WaitForFile(slow + L".cmdline", kHangGuardMs));
    worker.Stop();
    EXPECT_TRUE(worker.HasEnded());
  }
  EXPECT_EQ(1, ReadScanLevel(*list[0]));
  EXPECT_EQ(123u, list[0]->fileSize);
  EXPECT_EQ(0u, list[0]->tags.GetSize());
  EXPECT_EQ(0, ReadScanLevel(*list[1]));
  // The stop ended the stand-in with the examination.
  EXPECT_TRUE(trvtest::ChildProcessIds(L"ffprobe.exe").empty());
  EXPECT_FALSE(FileExists(slow + L".done"));

  // Make the files quick: the next pass examines them.
  ASSERT_TRUE(WriteBytes(slow, quick));
  ASSERT_TRUE(WriteBytes(next, quick));
  RunPreScan(list, true);
  EXPECT_EQ(2, ReadScanLevel(*list[0]));
  EXPECT_EQ(7000u, list[0]->durationMs);
  EXPECT_EQ(quick.size(), list[0]->fileSize);
  EXPECT_EQ(2, ReadScanLevel(*list[1]));
}

// Several files are examined at once, and each record gets its own file's
// result whatever order the examinations end in: the first file answers
// last.
TEST_F(StandInProbeTest, ParallelPreScanKeepsEachResultWithItsRecord) {
  SourceList list;
  const int kFiles = 7;
  for (int i = 0; i < kFiles; ++i) {
    const std::string body = "{\"format\":{\"duration\":\"" + std::to_string(i + 1) +
                             "\",\"tags\":{\"title\":\"File " + std::to_string(i) + "\"}}}";
    AddRecord(list, Media(L"f" + std::to_wstring(i) + L".mkv",
                          StandIn(body, i == 0 ? "sleep=1500" : "")));
  }
  PrescanRequest request;
  request.list = &list;
  request.wantsMediaInfo = true;
  XEvent stop;
  stop.Create(nullptr);
  ProbeFiles(&stop, request, 4, nullptr);
  for (int i = 0; i < kFiles; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(2, ReadScanLevel(*list[i]));
    EXPECT_EQ((uint64_t)(i + 1) * 1000, list[i]->durationMs);
    XTagSet tags;
    tags.Deserialise(list[i]->tags.GetData(), (int64_t)list[i]->tags.GetSize());
    EXPECT_EQ(L"File " + std::to_wstring(i), std::wstring(tags.GetValue(L"title").GetText()));
    EXPECT_EQ(ReadBytes(std::wstring(list[i]->path.GetText())).size(), list[i]->fileSize);
  }
}

namespace {

struct GatedScan {
  PrescanRequest request;
  PrescanGate gate;
};

uint32_t GatedScanThread(XEvent* stopEvent, void* argument) {
  GatedScan* scan = static_cast<GatedScan*>(argument);
  ProbeFiles(stopEvent, scan->request, 4, &scan->gate);
  return 0;
}

}  // namespace

// A held gate keeps every thread of a parallel pre-scan from starting an
// examination; waiting shows only once all of them wait, and the release
// lets the whole list through.
TEST_F(StandInProbeTest, HeldGateHoldsEveryProbe) {
  SourceList list;
  std::vector<std::wstring> paths;
  for (int i = 0; i < 6; ++i) {
    paths.push_back(Media(L"g" + std::to_wstring(i) + L".mkv",
                          StandIn(R"({"format":{"duration":"2"}})")));
    AddRecord(list, paths.back());
  }
  GatedScan scan;
  scan.request.list = &list;
  scan.request.wantsMediaInfo = true;
  scan.gate.pause = 1;
  WorkerThread worker;
  worker.Start(GatedScanThread, &scan, 20000);
  ASSERT_NE(nullptr, worker.thread);
  for (DWORD t0 = GetTickCount(); !scan.gate.waiting.load() && GetTickCount() - t0 < kHangGuardMs;)
    Sleep(10);
  ASSERT_EQ(1, scan.gate.waiting.load());
  Sleep(200);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(0, ReadScanLevel(*list[i])) << i;
    EXPECT_FALSE(FileExists(paths[i] + L".cmdline")) << i;
  }
  EXPECT_FALSE(worker.HasEnded());
  scan.gate.pause = 0;
  for (DWORD t0 = GetTickCount(); !worker.HasEnded() && GetTickCount() - t0 < kHangGuardMs;) Sleep(20);
  ASSERT_TRUE(worker.HasEnded());
  EXPECT_EQ(0, scan.gate.waiting.load());
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(2, ReadScanLevel(*list[i])) << i;
    EXPECT_EQ(2000u, list[i]->durationMs) << i;
  }
}

TEST(PrescanProbeCount, OnePerProcessorUpToEight) {
  const std::pair<uint32_t, int32_t> cases[] = {{0, 1}, {1, 1}, {2, 2}, {7, 7}, {8, 8}, {15, 8}, {64, 8}};
  for (const auto& c : cases) EXPECT_EQ(c.second, PrescanProbeCount(c.first)) << c.first;
}

// ---- The real ffprobe on a clip made by ffmpeg ----

class RealProbeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new ScratchDir(L"trvrealprobe");
    std::wstring tools = trvtest::ToolsDir();
    copied_ = CopyFileW((tools + L"ffprobe.exe").c_str(), (dir_->Path() + L"ffprobe.exe").c_str(), FALSE) != 0;
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static ScratchDir* dir_;
  static bool copied_;
};
ScratchDir* RealProbeTest::dir_ = nullptr;
bool RealProbeTest::copied_ = false;

TEST_F(RealProbeTest, DurationAndTagsOfAClip) {
  ASSERT_TRUE(copied_) << "ffprobe.exe could not be copied from TRV_TOOLS_DIR";
  const std::wstring title = L"\u00dcber \u00e9t\u00e9, [Live] at C:\\Music\\Hall \u65e5\u672c";
  const std::wstring artist = L"Bj\u00f6rk, Sigur R\u00f3s & \u0422\u0430\u0442\u0443";
  const std::wstring comment = L"a\\b, {c} (d) [e]";
  // A folder and file name of their own with letters beyond ASCII.
  std::wstring clip = dir_->Path() + L"cl\u00eep [1], n\u00ba 2.mkv";
  ASSERT_TRUE(trvtest::MakeClip(clip, 2.0,
                                L"-metadata \"title=" + title + L"\" -metadata \"artist=" + artist +
                                    L"\" -metadata \"comment=" + comment + L"\""));
  ProgramFolderScope folder(dir_->Path());
  uint64_t ms = 0;
  XTagSet tags;
  EXPECT_TRUE(ProbeMediaFile(clip.c_str(), nullptr, ms, &tags));
  EXPECT_EQ(2000u, ms);
  // Matroska keeps "title" and upper-cases the others; ffmpeg adds ENCODER.
  ASSERT_EQ(4, tags.GetCount());
  EXPECT_STREQ(L"title", tags.GetAt(0)->name.GetText());
  EXPECT_EQ(title, std::wstring(tags.GetAt(0)->value.GetText()));
  EXPECT_STREQ(L"COMMENT", tags.GetAt(1)->name.GetText());
  EXPECT_EQ(comment, std::wstring(tags.GetAt(1)->value.GetText()));
  EXPECT_STREQ(L"ARTIST", tags.GetAt(2)->name.GetText());
  EXPECT_EQ(artist, std::wstring(tags.GetAt(2)->value.GetText()));
  EXPECT_STREQ(L"ENCODER", tags.GetAt(3)->name.GetText());
  EXPECT_EQ(1, tags.GetAt(3)->value.Find(L"Lavf"));

  // The same through the pre-scan, into a record's tag block.
  XKeyedList<SourceFileRecord> list;
  SourceFileRecord* r = list.AddNew();
  r->path = clip.c_str();
  PrescanRequest request;
  request.list = &list;
  request.wantsMediaInfo = true;
  WorkerThread worker;
  worker.Start(ProbeFilesThread, &request, 20000);
  for (DWORD t0 = GetTickCount(); !worker.HasEnded() && GetTickCount() - t0 < kHangGuardMs;) Sleep(50);
  ASSERT_EQ(2, ReadScanLevel(*r));
  EXPECT_EQ(2000u, r->durationMs);
  EXPECT_EQ(ReadBytes(clip).size(), r->fileSize);
  XTagSet back;
  back.Deserialise(r->tags.GetData(), (int64_t)r->tags.GetSize());
  ASSERT_EQ(4, back.GetCount());
  EXPECT_EQ(artist, std::wstring(back.GetValue(L"artist").GetText()));
}
