// The tag pass with real effect libraries: the test effect is laid out as
// "DSPs\ID Tag Processing.dll" of a program folder of the test's own, and
// its call log shows what the host did. The pass runs over a tag set
// directly and inside real runs, whose output names must show the tags the
// effects wrote.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "CodecDiscovery.h"
#include "CodecSettings.h"
#include "ConversionRun.h"
#include "DspEffectChain.h"
#include "DspFixture.h"
#include "Examine.h"
#include "IdTagPass.h"
#include "OutputNameBuilder.h"
#include "Registry.h"
#include "RunSupport.h"
#include "SavedDword.h"
#include "TestSupport.h"

using trvtest::FileExists;
using trvtest::ReadBytes;
using runtest::Chain;
using runtest::RunToTheEnd;
using trvtest::ScratchDir;
using trvtest::WriteBytes;

namespace {

// A program folder whose DSPs\ holds the effect library under the name the
// chain uses, and the effect's call log.
class EffectFolder {
 public:
  explicit EffectFolder(const wchar_t* fixture = trvtest::kDspFixture) : dir_(L"idtag") {
    CreateDirectoryW((dir_ / L"DSPs").c_str(), nullptr);
    const std::wstring from = trvtest::DspFixturePath(fixture);
    placed_ = CopyFileW(from.c_str(), (dir_ / L"DSPs\\ID Tag Processing.dll").c_str(), FALSE) != 0;
    log_ = dir_ / L"effect.log";
    SetEnvironmentVariableW(L"TRV_PLUGIN_LOG", log_.c_str());
    SetMediaProgramFolder(dir_.Path().c_str());
  }
  ~EffectFolder() {
    SetMediaProgramFolder(nullptr);
    SetEnvironmentVariableW(L"TRV_PLUGIN_LOG", nullptr);
  }
  bool Placed() const { return placed_; }
  const ScratchDir& Dir() const { return dir_; }
  // The calls without the library's name: every copy here is the one effect.
  std::vector<std::string> Log() const {
    std::vector<std::string> lines;
    const std::string all = ReadBytes(log_);
    size_t pos = 0;
    while (pos < all.size()) {
      size_t end = all.find('\n', pos);
      if (end == std::string::npos) end = all.size();
      const std::string line = all.substr(pos, end - pos);
      lines.push_back(line.substr(line.find(':') + 1));
      pos = end + 1;
    }
    return lines;
  }
  void ClearLog() const { DeleteFileW(log_.c_str()); }

 private:
  ScratchDir dir_;
  std::wstring log_;
  bool placed_ = false;
};

std::wstring Value(const XTagSet& tags, const wchar_t* name) {
  return tags.GetValue(name).GetText();
}

void StartTags(XTagSet& tags) {
  tags.Clear();
  tags.Add(L"title", L"Original");
  tags.Add(L"artist", L"Somebody");
}

TEST(IdTagPass, TwoEffectsRunInChainOrderEachOnTheOthersTags) {
  EffectFolder folder;
  ASSERT_TRUE(folder.Placed());
  XTagSet tags;
  StartTags(tags);
  RunIdTagEffects(Chain({{L"ID Tag Processing", L" -mode=rewrite -label=A -title=First"},
                         {L"Delete Source File", L""},
                         {L"id tag processing", L" -mode=rewrite -label=B -delete -Delete a-del"}})
                      .GetText(),
                  tags);
  // The second saw what the first wrote: its chain and its title.
  EXPECT_EQ(Value(tags, L"chain"), L"+A+B");
  EXPECT_EQ(Value(tags, L"title"), L"First");
  EXPECT_EQ(Value(tags, L"artist"), L"Somebody");
  EXPECT_EQ(Value(tags, L"settings"), L" -mode=rewrite -label=B -xxxete -Delete a-xxx");
  const std::vector<std::string> expected = {
      "attach", "create", "begin  -mode=rewrite -label=A -title=First", "destroy", "detach",
      "attach", "create", "begin  -mode=rewrite -label=B -xxxete -Delete a-xxx", "destroy", "detach"};
  EXPECT_EQ(folder.Log(), expected);
}

TEST(IdTagPass, AnswersWithoutANewBlockLeaveTheTagsAndAnEmptyBlockEmptiesThem) {
  EffectFolder folder;
  ASSERT_TRUE(folder.Placed());
  struct Case {
    const wchar_t* settings;
    int64_t count;  // entries afterwards
    const wchar_t* title;
  } cases[] = {{L" -mode=size0", 2, L"Original"},
               {L" -mode=zero -title=Ignored", 2, L"Original"},
               {L" -mode=count0", 0, L""},
               {L" -mode=rewrite -title=New", 4, L"New"}};
  for (const Case& c : cases) {
    XTagSet tags;
    StartTags(tags);
    RunIdTagEffects(Chain({{L"ID Tag Processing", c.settings}}).GetText(), tags);
    EXPECT_EQ(tags.GetCount(), c.count) << (const char*)XString(c.settings).GetAnsi();
    EXPECT_EQ(Value(tags, L"title"), c.title) << (const char*)XString(c.settings).GetAnsi();
  }
}

TEST(IdTagPass, NoEntryNoLibraryAndALibraryWithoutEveryExportIsNotUsed) {
  {
    EffectFolder folder;
    ASSERT_TRUE(folder.Placed());
    XTagSet tags;
    StartTags(tags);
    RunIdTagEffects(Chain({{L"Conditional Encoding", L" -action=1"},
                           {L"ID Tag Processing2", L" -mode=count0"},
                           {L"Multi-CPU Force", L" -selection=1"}})
                        .GetText(),
                    tags);
    // Also an entry without "=".
    RunIdTagEffects(L" -dspeffect1=\"ID Tag Processing\"", tags);
    EXPECT_EQ(tags.GetCount(), 2);
    EXPECT_TRUE(folder.Log().empty()) << "a library was loaded without an effect entry";
  }
  {
    EffectFolder folder(trvtest::kDspFixtureNoAfter);
    ASSERT_TRUE(folder.Placed());
    XTagSet tags;
    StartTags(tags);
    RunIdTagEffects(Chain({{L"ID Tag Processing", L" -mode=count0"}}).GetText(), tags);
    EXPECT_EQ(tags.GetCount(), 2);
    // Loaded to look for its exports, and let go again without a call.
    EXPECT_EQ(folder.Log(), (std::vector<std::string>{"attach", "detach"}));
  }
  {
    // No library where the chain points.
    EffectFolder folder;
    DeleteFileW((folder.Dir() / L"DSPs\\ID Tag Processing.dll").c_str());
    XTagSet tags;
    StartTags(tags);
    RunIdTagEffects(Chain({{L"ID Tag Processing", L" -mode=count0"}}).GetText(), tags);
    EXPECT_EQ(tags.GetCount(), 2);
  }
}

// ---- In real runs ----

// A run of "TagEnc" (ffmpeg to .mp4) whose naming template uses tags; the
// program folder holds ffmpeg, ffprobe and the effect.
class TagPassRun : public ::testing::Test {
 protected:
  EffectFolder folder;
  XString savedRoot;
  HKEY savedHive = nullptr;
  std::wstring suffix;
  trvtest::SavedDword skip{L"WkvSkipedFinish"}, noErrors{L"Wkv-NoDisplayError"};
  XKeyedList<SourceFileRecord> list;
  TagPassNameServices services{nullptr, XString(L"TagEnc")};

  void SetUp() override {
    ASSERT_TRUE(folder.Placed());
    savedRoot = GetRegistryRootPath();
    savedHive = GetRegistryDefaultHive();
    SetRegistryRoot(HKEY_CURRENT_USER, trvtest::kProductKey);
    suffix = L"TagEnc-" + std::to_wstring(GetCurrentProcessId());
    SetSettingsKeySuffix(suffix.c_str());
    const ScratchDir& dir = folder.Dir();
    for (const wchar_t* program : {L"ffmpeg.exe", L"ffprobe.exe"}) {
      const std::wstring from = trvtest::ToolsDir() + program, to = dir / program;
      ASSERT_TRUE(CreateHardLinkW(to.c_str(), from.c_str(), nullptr) ||
                  CopyFileW(from.c_str(), to.c_str(), FALSE));
    }
    CreateDirectoryW((dir / L"encoder").c_str(), nullptr);
    CreateDirectoryW((dir / L"encoder\\TagEnc").c_str(), nullptr);
    WriteBytes(dir / L"encoder\\TagEnc\\encoder.txt", "[codec]\r\n.mp4\r\nffmpeg.exe\r\n");
    ASSERT_TRUE(WriteCodecString(L"TagEnc", kCodecEncoderSettings, L" -cli_cmd=\"-c:v mpeg4 -an\""));
  }
  void TearDown() override {
    DeleteKeyTree(HKEY_CURRENT_USER, trvtest::ProductSubkey(L"WkvCodec").c_str(), L"TagEnc");
    SetSettingsKeySuffix(L"");
    SetRegistryRoot(savedHive, savedRoot.GetText());
  }
};

TEST_F(TagPassRun, OutputNamesShowTheTagsTheEffectsWrote) {
  const std::wstring out = folder.Dir() / L"out\\";
  ASSERT_TRUE(WriteOutputSettings(
      L"TagEnc", XString((out + L"{_._}[title] by [artist][tag]chain[]").c_str()),
      Chain({{L"ID Tag Processing", L" -mode=rewrite -label=A -title=Cleaned"},
             {L"ID Tag Processing", L" -mode=rewrite -label=B"}})));
  const std::wstring source = folder.Dir() / L"clip.mkv";
  ASSERT_TRUE(trvtest::MakeClip(source, 1.0, L"-c:v mjpeg -metadata title=Raw -metadata artist=Band"));
  list.AddNew()->path = source.c_str();
  ConversionRunValues values;
  values.codecEntry = L"TagEnc";
  ConversionRun run(list, values);
  ASSERT_TRUE(RunToTheEnd(run));
  ASSERT_EQ(run.JobCount(), 1);
  const std::wstring expected = out + L"Cleaned by Band+A+B.mp4";
  EXPECT_STREQ(run.Jobs().GetAt(0)->destination.GetText(), expected.c_str());
  EXPECT_EQ(run.ErrorResults().GetCount(), 0);
  EXPECT_TRUE(FileExists(expected));
}

// What the examination left in the record and what ffprobe tells of the
// file now: once, under load, a run named its output without the file's tags.
std::wstring ExaminationReport(const SourceFileRecord& record) {
  XString now;
  const bool ran = RunProbe(record.path.GetText(), nullptr, L"", now);
  return L"scan level " + std::to_wstring(ReadScanLevel(record)) + L", duration " +
         std::to_wstring(record.durationMs) + L" ms, " + std::to_wstring(record.tags.GetSize()) +
         L" tag bytes; ffprobe now " + (ran ? L"ran: " : L"did not run: ") + now.GetText();
}

TEST_F(TagPassRun, AChainWithoutTagEffectsNamesFromTheFilesOwnTags) {
  const std::wstring out = folder.Dir() / L"out\\";
  ASSERT_TRUE(WriteOutputSettings(L"TagEnc", XString((out + L"{_._}[title] by [artist]").c_str()),
                                  Chain({{L"Preserve Source Attributes", L""}})));
  const std::wstring source = folder.Dir() / L"clip.mkv";
  ASSERT_TRUE(trvtest::MakeClip(source, 1.0, L"-c:v mjpeg -metadata title=Raw -metadata artist=Band"));
  list.AddNew()->path = source.c_str();
  ConversionRunValues values;
  values.codecEntry = L"TagEnc";
  ConversionRun run(list, values);
  ASSERT_TRUE(RunToTheEnd(run));
  ASSERT_EQ(run.JobCount(), 1);
  EXPECT_STREQ(run.Jobs().GetAt(0)->destination.GetText(), (out + L"Raw by Band.mp4").c_str())
      << ExaminationReport(*list.GetAt(0));
  EXPECT_TRUE(folder.Log().empty()) << "a library was loaded without an effect entry";
}

// A batch of names reads the chain once, at its start: a chain stored while
// the batch lives counts from the next name built outside it.
TEST_F(TagPassRun, ABatchOfNamesReadsTheChainOnce) {
  const std::wstring out = folder.Dir() / L"out\\";
  const auto storeTitle = [](const wchar_t* title) {
    const std::wstring options = std::wstring(L" -mode=rewrite -title=") + title;
    return WriteCodecString(L"TagEnc", kCodecEffectChain,
                            Chain({{L"ID Tag Processing", options.c_str()}}).GetText());
  };
  SourceFileRecord source;
  source.path = (folder.Dir() / L"clip.mkv").c_str();
  const XString outFolder(out.c_str()), naming(L"[title]"), extension(L".mp4");
  ASSERT_TRUE(storeTitle(L"First"));
  {
    const OutputNameBatch batch(&services);
    ASSERT_TRUE(storeTitle(L"Second"));
    for (int i = 0; i < 2; ++i)
      EXPECT_STREQ(BuildOutputFileName(source, outFolder, naming, extension, batch).GetText(),
                   (out + L"First.mp4").c_str());
  }
  EXPECT_STREQ(BuildOutputFileName(source, outFolder, naming, extension, &services).GetText(),
               (out + L"Second.mp4").c_str());
}

}  // namespace
