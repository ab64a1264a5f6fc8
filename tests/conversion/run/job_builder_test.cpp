// Job building: one job per source file, or per source file and sub-encoder
// of the multi-encoder, with each job's encoder, settings, output folder,
// naming template and effect chain; the extension memo; the work total; and
// the run's values read back from what the options window stores.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "CodecDiscovery.h"
#include "CodecSettings.h"
#include "JobBuilder.h"
#include "Registry.h"
#include "SpecialFolders.h"
#include "ProductKey.h"
#include "TestSupport.h"

namespace {

// Answers ".<name>" for every encoder and counts the questions.
class CountingExtensions : public OutputExtensionSource {
 public:
  // Names in the order they were asked, repeats included, so a test can compare the whole list and
  // see a second question for the same encoder.
  std::vector<std::wstring> asked;
  XString Extension(const wchar_t* encoderName) override {
    asked.push_back(encoderName);
    // The answer is built from the name, so a job's extension shows which encoder it was asked
    // for: "A" gives ".A".
    return XString((std::wstring(L".") + encoderName).c_str());
  }
};

// One job as BuildJobList should leave it. The strings are compared exactly, so the leading space
// of a settings or effects string counts.
struct ExpectedJob {
  // Zero-based position in the source list. Skipped sources keep their position, so with skips {0,
  // 1, 0} the jobs carry 0 and 2.
  int source;
  const wchar_t* encoder;
  const wchar_t* settings;
  const wchar_t* folder;    // null: the user's Videos folder
  const wchar_t* naming;
  const wchar_t* effects;
};

// One row of the job table: the run's encoder and settings, the skip value of each source, and the
// jobs expected in list order. An empty job list means that nothing may be built.
struct BuildCase {
  const char* name;
  const wchar_t* codec;
  const wchar_t* settings;
  // Here 1 and 2 both keep a source from getting a job, unlike RemoveSkippedJobs, which drops a
  // job only for 1.
  std::vector<uint32_t> skips;  // one source per entry
  std::vector<ExpectedJob> jobs;
};

// These four values belong to the run as a whole. They differ from what the sub-encoders and the
// defaults give, so a job that wrongly takes a run value, or wrongly loses one, shows up in the
// comparison.
const wchar_t* const kRunSettings = L" -cli_cmd=\"-c:v libx264\"";
const wchar_t* const kRunFolder = L"D:\\Run";
const wchar_t* const kRunNaming = L"[artist] - [title]";
const wchar_t* const kRunEffects = L" -dspeffect1=\"Gain=1\"";

// Two sub-encoders as the multi-encoder stores them: the first with its own
// output options and effects, the second with none.
const wchar_t* const kTwoSubs =
    L" -enc1=\"Cordanne= -cli_cmd={mqt}-c:v libx265 -metadata title={qt}a b{qt}{mqt}\""
    L" -encMopt1=\" -tofolder={mqt}E:\\Sub one{mqt} -dynamic={mqt}[origfilename]-x{mqt}\""
    L" -encDSP1=\" -dspeffect1={mqt}Echo=-d {qt}3{qt}{mqt}\""
    L" -enc2=\"Other= -cli_cmd={mqt}-c:v mpeg4{mqt}\"";

// In the multi-encoder rows an entry "name=settings" is split at its first equals sign, and {mqt}
// becomes a quote while the inner {qt} stays: "Other= -cli_cmd={mqt}-an{mqt}" gives encoder
// "Other" with settings -cli_cmd="-an". Such a job doesn't inherit the run's folder, naming or
// effects; without options of its own it gets the Videos folder, the default template and no
// effects. An entry without an equals sign takes all the run's values instead, and the numbering
// goes on after it. A missing or empty number ends the list.
const BuildCase kBuildCases[] = {
    {"SingleEncoderOneJobPerSourceSkippedGetNone", L"Cordanne", kRunSettings, {0, 1, 0},
     {{0, L"Cordanne", kRunSettings, kRunFolder, kRunNaming, kRunEffects},
      {2, L"Cordanne", kRunSettings, kRunFolder, kRunNaming, kRunEffects}}},
    {"SingleEncoderIgnoresEncItems", L"Cordanne", L" -enc1=\"Other=x\"", {0},
     {{0, L"Cordanne", L" -enc1=\"Other=x\"", kRunFolder, kRunNaming, kRunEffects}}},
    {"MultiEncoderSourcesFirstThenSubEncoders", L"[Tandrel]", kTwoSubs, {0, 0},
     {{0, L"Cordanne", L" -cli_cmd=\"-c:v libx265 -metadata title={qt}a b{qt}\"", L"E:\\Sub one",
       L"[origfilename]-x", L" -dspeffect1=\"Echo=-d {qt}3{qt}\""},
      {0, L"Other", L" -cli_cmd=\"-c:v mpeg4\"", nullptr, L"[origpath]\\[origfilename]", L""},
      {1, L"Cordanne", L" -cli_cmd=\"-c:v libx265 -metadata title={qt}a b{qt}\"", L"E:\\Sub one",
       L"[origfilename]-x", L" -dspeffect1=\"Echo=-d {qt}3{qt}\""},
      {1, L"Other", L" -cli_cmd=\"-c:v mpeg4\"", nullptr, L"[origpath]\\[origfilename]", L""}}},
    {"MultiEncoderNameInAnyLetterCase", L"[tANDREL]", L" -enc1=\"Other= -cli_cmd={mqt}-an{mqt}\"",
     {0},
     {{0, L"Other", L" -cli_cmd=\"-an\"", nullptr, L"[origpath]\\[origfilename]", L""}}},
    {"MultiEncoderWithoutEntryOneMakesNoJob", L"[Tandrel]", L" -enc2=\"Other=x\"", {0, 0}, {}},
    {"MultiEncoderEmptyEntryOneMakesNoJob", L"[Tandrel]", L" -enc1=\"\" -enc2=\"Other=x\"", {0}, {}},
    {"MultiEncoderStopsAtFirstMissingNumber", L"[Tandrel]",
     L" -enc1=\"A=one\" -enc3=\"C=three\"", {0},
     {{0, L"A", L"one", nullptr, L"[origpath]\\[origfilename]", L""}}},
    {"MultiEncoderEntryWithoutEqualsUsesRunValues", L"[Tandrel]",
     L" -enc1=\"NoEquals\" -enc2=\"B=two\"", {0},
     {{0, L"[Tandrel]", L" -enc1=\"NoEquals\" -enc2=\"B=two\"", kRunFolder, kRunNaming, kRunEffects},
      {0, L"B", L"two", nullptr, L"[origpath]\\[origfilename]", L""}}},
    {"MultiEncoderOutputOptionsWithFolderOnly", L"[Tandrel]",
     L" -enc1=\"A=one\" -encMopt1=\" -tofolder={mqt}F:\\Only{mqt}\"", {0},
     {{0, L"A", L"one", L"F:\\Only", L"[origpath]\\[origfilename]", L""}}},
    {"EverySourceSkipped", L"Cordanne", kRunSettings, {1, 2}, {}},
};

class BuildJobListTable : public ::testing::TestWithParam<BuildCase> {};

// Each row runs against a fresh source list and a job list that already holds an entry, and then
// each field of every job is compared.
TEST_P(BuildJobListTable, MakesTheJobsInOrder) {
  const BuildCase& c = GetParam();
  XKeyedList<SourceFileRecord> sources;
  for (size_t i = 0; i < c.skips.size(); ++i) {
    SourceFileRecord* r = sources.AddNew();
    r->path = (L"C:\\clips\\clip" + std::to_wstring(i) + L".avi").c_str();
    r->skip = c.skips[i];
  }
  JobRunValues run;
  run.codecName = c.codec;
  run.encoderSettings = c.settings;
  run.outputFolder = kRunFolder;
  run.namingTemplate = kRunNaming;
  run.effectChain = kRunEffects;
  CountingExtensions extensions;
  RunJobList jobs;
  jobs.AddNew()->encoderName = L"left over";  // an earlier list is replaced

  // Passing the counting source keeps the build away from encoder descriptions on disk, so the
  // made-up names in the table need no files.
  BuildJobList(sources, run, jobs, &extensions);

  // The Videos folder differs between users and machines, so it is looked up here and the table
  // only marks it with null.
  const XString videos = GetSpecialFolder(kCsidlVideo);
  // This has to stop the test on a mismatch, because the loop below reads the job list by the
  // table's indexes.
  ASSERT_EQ(jobs.GetCount(), (int64_t)c.jobs.size());
  for (size_t i = 0; i < c.jobs.size(); ++i) {
    SCOPED_TRACE(i);
    const ExpectedJob& e = c.jobs[i];
    const RunJob* j = jobs.GetAt((int64_t)i);
    EXPECT_EQ(j->sourceIndex, e.source);
    EXPECT_STREQ(j->encoderName.GetText(), e.encoder);
    EXPECT_STREQ(j->encoderSettings.GetText(), e.settings);
    EXPECT_STREQ(j->outputFolder.GetText(), e.folder ? e.folder : videos.GetText());
    EXPECT_STREQ(j->namingTemplate.GetText(), e.naming);
    EXPECT_STREQ(j->effectChain.GetText(), e.effects);
    // A job that fell back to the run's encoder is asked for under that name too: the row with
    // "NoEquals" expects ".[Tandrel]".
    EXPECT_STREQ(j->outputExtension.GetText(), (std::wstring(L".") + e.encoder).c_str());
    EXPECT_EQ(j->skip, 0u);
    EXPECT_EQ(j->copyOnly, 0u);
    // Stays empty because no source in this table has a destination of its own; the next test
    // covers one that has.
    EXPECT_TRUE(j->destination.IsEmpty());
  }
}

// The row's name becomes part of the test's name, so it must be unique and made of letters and
// digits only, without spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, BuildJobListTable, ::testing::ValuesIn(kBuildCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Both sub-encoders' jobs get the same fixed destination; building the list does not make the two
// differ.
TEST(BuildJobList, FixedDestinationOfASourceIsKept) {
  XKeyedList<SourceFileRecord> sources;
  SourceFileRecord* r = sources.AddNew();
  r->path = L"C:\\a.avi";
  r->destination = L"D:\\fixed\\name";
  JobRunValues run;
  run.codecName = L"[Tandrel]";
  run.encoderSettings = L" -enc1=\"A=1\" -enc2=\"B=2\"";
  CountingExtensions extensions;
  RunJobList jobs;
  BuildJobList(sources, run, jobs, &extensions);
  ASSERT_EQ(jobs.GetCount(), 2);
  EXPECT_STREQ(jobs.GetAt(0)->destination.GetText(), L"D:\\fixed\\name");
  EXPECT_STREQ(jobs.GetAt(1)->destination.GetText(), L"D:\\fixed\\name");
}

// A multi-encoder run for the extension memo. The settings of each row must hold exactly two
// usable entries, since the test expects twice as many jobs as sources.
struct MemoCase {
  const char* name;
  const wchar_t* settings;
  int sources;
  std::vector<std::wstring> asked;  // each distinct name once, in first-use order
};

// Three sources with two entries for "A" make six jobs but only one question. The memo tells "Enc"
// from "ENC", although the multi-encoder's own name is matched in any letter case.
const MemoCase kMemoCases[] = {
    {"SameEncoderManySourcesAskedOnce", L" -enc1=\"A=1\" -enc2=\"A=2\"", 3, {L"A"}},
    {"NamesDifferingInCaseAskedEach", L" -enc1=\"Enc=1\" -enc2=\"ENC=2\"", 2, {L"Enc", L"ENC"}},
    {"RunEncoderForEntryWithoutEquals", L" -enc1=\"none\" -enc2=\"B=2\"", 2, {L"[Tandrel]", L"B"}},
};

class ExtensionMemoTable : public ::testing::TestWithParam<MemoCase> {};

TEST_P(ExtensionMemoTable, ReadsEachDescriptionOncePerBuild) {
  const MemoCase& c = GetParam();
  XKeyedList<SourceFileRecord> sources;
  for (int i = 0; i < c.sources; ++i) sources.AddNew()->path = L"C:\\x.avi";
  JobRunValues run;
  run.codecName = L"[Tandrel]";
  run.encoderSettings = c.settings;
  CountingExtensions extensions;
  RunJobList jobs;
  BuildJobList(sources, run, jobs, &extensions);
  // Compares order as well as number: a name asked again for a later source would make the list
  // longer than expected.
  EXPECT_EQ(extensions.asked, c.asked);
  EXPECT_EQ(jobs.GetCount(), (int64_t)c.sources * 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExtensionMemoTable, ::testing::ValuesIn(kMemoCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct CountCase {
  const wchar_t* codec;
  const wchar_t* settings;
  int32_t expected;
};

// A single encoder counts as 1 whatever its settings hold. For the multi-encoder, counting stops
// at the first missing or empty number, so entries 1 and 3 give 1, and an empty entry 1 gives 0
// even with an entry 2. An entry without an equals sign still counts, in step with the jobs
// BuildJobList makes.
TEST(CountSubEncoders, ConsecutiveNonEmptyEntries) {
  const CountCase cases[] = {
      {L"Cordanne", L" -enc1=\"A=1\" -enc2=\"B=2\"", 1},
      {L"[Tandrel]", L"", 0},
      {L"[Tandrel]", L" -enc1=\"A=1\"", 1},
      {L"[TANDREL]", L" -enc1=\"A=1\" -enc2=\"B=2\"", 2},
      {L"[Tandrel]", L" -enc1=\"A=1\" -enc3=\"C=3\"", 1},
      {L"[Tandrel]", L" -enc1=\"no equals\" -enc2=\"B=2\"", 2},
      {L"[Tandrel]", L" -enc1=\"\" -enc2=\"B=2\"", 0},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(testing::Message() << (const char*)XString(c.settings).GetAnsi());
    EXPECT_EQ(CountSubEncoders(XString(c.codec), XString(c.settings)), c.expected);
  }
}

// Two sources and two sub-encoders make four jobs. Each source's size is added twice: 2 *
// (104857600 + 5) = 209715210 bytes.
TEST(SumJobWork, CountsASourceOncePerJob) {
  XKeyedList<SourceFileRecord> sources;
  sources.AddNew()->fileSize = 100ull * 1024 * 1024;
  sources.AddNew()->fileSize = 5;
  JobRunValues run;
  run.codecName = L"[Tandrel]";
  run.encoderSettings = L" -enc1=\"A=1\" -enc2=\"B=2\"";
  CountingExtensions extensions;
  RunJobList jobs;
  BuildJobList(sources, run, jobs, &extensions);
  EXPECT_EQ(SumJobWork(sources, jobs), 200ull * 1024 * 1024 + 10);
}

TEST(RemoveSkippedJobs, DropsOnlySkippedOnesKeepingOrder) {
  RunJobList jobs;
  // The neighbouring skipped jobs at 2 and 3, and those at both ends, would catch a removal that
  // steps over the job moving up into a freed place.
  const uint32_t skips[] = {1, 0, 1, 1, 0, 2, 1};
  for (int i = 0; i < 7; ++i) {
    RunJob* j = jobs.AddNew();
    // The original position serves as a label, so the checks below can tell which jobs stayed and
    // in what order.
    j->sourceIndex = i;
    j->skip = skips[i];
  }
  RemoveSkippedJobs(jobs);
  ASSERT_EQ(jobs.GetCount(), 3);
  EXPECT_EQ(jobs.GetAt(0)->sourceIndex, 1);
  EXPECT_EQ(jobs.GetAt(1)->sourceIndex, 4);
  EXPECT_EQ(jobs.GetAt(2)->sourceIndex, 5);  // only 1 means skipped
}

// The values the options window stores under a codec entry, read back and
// turned into jobs. The entry's key gets a suffix of its own and goes after.
class StoredSettings : public ::testing::Test {
 protected:
  // Holds the process id, so test processes running at the same time don't share stored settings.
  std::wstring suffix;
  trvtest::ScratchDir folder{L"jobbuild"};

  // The suffix is set before a test stores anything, so that the writes go under the test's own
  // key. The program folder then gets a description for each of the two encoders: ".mkv" for
  // Cordanne and ".avi" for Other.
  void SetUp() override {
    suffix = L"JobBuilderTest-" + std::to_wstring(GetCurrentProcessId());
    SetSettingsKeySuffix(suffix.c_str());
    SetMediaProgramFolder(folder.Path().c_str());
    // CreateDirectoryW makes only the last part of a path, so the parent has to exist before the
    // encoders' folders.
    CreateDirectoryW((folder / L"encoder").c_str(), nullptr);
    for (const wchar_t* name : {L"Cordanne", L"Other"}) {
      CreateDirectoryW((folder / (std::wstring(L"encoder\\") + name)).c_str(), nullptr);
      std::string text = std::string("[codec]\r\n.") + (name[0] == L'C' ? "mkv" : "avi") +
                         "\r\nffmpeg.exe\r\n";
      trvtest::WriteBytes(folder / (std::wstring(L"encoder\\") + name + L"\\encoder.txt"), text);
    }
  }
  void TearDown() override {
    // Both entries are deleted after each test, though a test writes only one of them. This
    // happens before the suffix is reset, while the test's own key is still the current one.
    for (const wchar_t* entry : {L"Cordanne", L"Mine \"[Tandrel]\""})
      DeleteKeyTree(HKEY_CURRENT_USER, trvtest::ProductSubkey(L"WkvCodec").c_str(), entry);
    SetSettingsKeySuffix(L"");
    SetMediaProgramFolder(nullptr);
  }
};

TEST_F(StoredSettings, SingleEncoderEntry) {
  ASSERT_TRUE(WriteCodecString(L"Cordanne", kCodecEncoderSettings, L" -cli_cmd=\"-c:v mpeg4\""));
  // The folder and the naming template are stored as one string with {_._} between them; reading
  // it back below gives "C:\Out" and "[title]".
  ASSERT_TRUE(WriteOutputSettings(L"Cordanne", XString(L"C:\\Out{_._}[title]"),
                                  XString(L" -dspeffect1=\"Gain=2\"")));
  JobRunValues run;
  ReadJobRunValues(L"Cordanne", run);
  EXPECT_STREQ(run.codecName.GetText(), L"Cordanne");
  EXPECT_STREQ(run.encoderSettings.GetText(), L" -cli_cmd=\"-c:v mpeg4\"");
  EXPECT_STREQ(run.outputFolder.GetText(), L"C:\\Out");
  EXPECT_STREQ(run.namingTemplate.GetText(), L"[title]");
  EXPECT_STREQ(run.outputExtension.GetText(), L".mkv");
  EXPECT_STREQ(run.effectChain.GetText(), L" -dspeffect1=\"Gain=2\"");

  XKeyedList<SourceFileRecord> sources;
  sources.AddNew()->path = L"C:\\in.avi";
  RunJobList jobs;
  // Without an extension source the build reads the encoder's description, here the encoder.txt
  // written in SetUp.
  BuildJobList(sources, run, jobs);
  ASSERT_EQ(jobs.GetCount(), 1);
  EXPECT_STREQ(jobs.GetAt(0)->outputExtension.GetText(), L".mkv");
}

TEST_F(StoredSettings, MultiEncoderProfileEntry) {
  // A profile entry: the codec name is the part inside the quotes, so this one runs as [Tandrel]
  // while its settings stay stored under the full entry name.
  const wchar_t* entry = L"Mine \"[Tandrel]\"";
  ASSERT_TRUE(WriteCodecString(entry, kCodecEncoderSettings, kTwoSubs));
  JobRunValues run;
  ReadJobRunValues(entry, run);
  EXPECT_STREQ(run.codecName.GetText(), L"[Tandrel]");
  EXPECT_STREQ(run.outputExtension.GetText(), L".IGNORE");  // no description of its own

  XKeyedList<SourceFileRecord> sources;
  sources.AddNew()->path = L"C:\\in.avi";
  RunJobList jobs;
  BuildJobList(sources, run, jobs);
  ASSERT_EQ(jobs.GetCount(), 2);
  EXPECT_STREQ(jobs.GetAt(0)->encoderName.GetText(), L"Cordanne");
  // Each job's extension comes from its own sub-encoder's description, so the run's ".IGNORE"
  // reaches neither job.
  EXPECT_STREQ(jobs.GetAt(0)->outputExtension.GetText(), L".mkv");
  EXPECT_STREQ(jobs.GetAt(0)->outputFolder.GetText(), L"E:\\Sub one");
  EXPECT_STREQ(jobs.GetAt(1)->encoderName.GetText(), L"Other");
  EXPECT_STREQ(jobs.GetAt(1)->outputExtension.GetText(), L".avi");
}

}  // namespace
