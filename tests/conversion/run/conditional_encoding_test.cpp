// "Conditional Encoding" rules: how the chain's entries are read, how the
// rules decide over a job (tables of the any/all cases, the copy and the
// skip), the file conditions on real files whose times the test sets, and
// whole runs under Wine with the real ffmpeg.exe in which sources are
// examined and deleted as the rules and the sub-encoders' jobs say.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "CodecDiscovery.h"
#include "CodecSettings.h"
#include "ConditionalEncoding.h"
#include "ConditionalRunSupport.h"
#include "ConversionRun.h"
#include "DspEffectChain.h"
#include "Examine.h"
#include "Registry.h"
#include "RunSupport.h"
#include "SavedDword.h"
#include "SubEncoderSettings.h"
#include "TestSupport.h"

using trvtest::FileExists;
using trvtest::ReadBytes;
using condtest::ConditionalRun;
using condtest::SetWriteTime;
using runtest::Chain;
using runtest::RunToTheEnd;
using trvtest::ScratchDir;
using trvtest::WriteBytes;

namespace {

// Four entries go in and two rules come out. The second entry is overwritten below with text that
// has no "=", and the third carries another name. The order of the rest is kept, so index 1 of the
// result is the fourth entry.
TEST(ConditionalEncodingRead, TakesOnlyExactlyNamedEntriesInChainOrder) {
  const XString chain =
      Chain({{L"Conditional Encoding", L" -action=0 -cond=1 -ext=\".mkv; .AVI\" -gen=4"},
             {L"conditional encoding", L" -action=1"},
             {L"Multi-CPU Force", L" -selection=3"},
             {L"Conditional Encoding", L" -action=7 -ext=\".mkv;.AVI\""}});
  // An entry without "=" between them is passed over.
  XString text = chain;
  // The searched text must match what Chain writes character for character. Otherwise nothing is
  // replaced and the lower-case entry stays, which is passed over as well, so the case without "="
  // would go untested.
  text.Replace(L"-dspeffect2=\"conditional encoding= -action=1\"", L"-dspeffect2=\"NoEquals\"");
  ConditionRuleList rules;
  // Starts as true so that the false expected below must come from the parser.
  bool needsMedia = true;
  ASSERT_TRUE(ParseConditionalEncoding(text.GetText(), rules, needsMedia));
  EXPECT_FALSE(needsMedia);
  ASSERT_EQ(rules.GetCount(), 2);
  const ConditionRule* first = rules.GetAt(0);
  EXPECT_EQ(first->action, 0);
  EXPECT_EQ(first->cond, 1);
  EXPECT_EQ(first->gen, 4);
  // The list is split at "; " with its blank, and the case of each entry is kept: ".mkv; .AVI"
  // gives ".mkv" and ".AVI".
  ASSERT_EQ(first->ext.GetCount(), 2);
  EXPECT_STREQ(first->ext.GetAt(0)->GetText(), L".mkv");
  EXPECT_STREQ(first->ext.GetAt(1)->GetText(), L".AVI");
  const ConditionRule* second = rules.GetAt(1);
  EXPECT_EQ(second->action, 7);
  // An entry without "-cond" gets 0, the "any" mode.
  EXPECT_EQ(second->cond, 0);
  // Without the blank after the semicolon nothing is split, so ".mkv;.AVI" stays one entry that no
  // ordinary extension equals.
  ASSERT_EQ(second->ext.GetCount(), 1);
  EXPECT_STREQ(second->ext.GetAt(0)->GetText(), L".mkv;.AVI");

  // The name is compared with its case, so this chain holds no rule and the call returns false.
  // The list still has the two rules from above, and the count of 0 shows that the parser empties
  // what it is given.
  EXPECT_FALSE(ParseConditionalEncoding(Chain({{L"conditional encoding", L" -action=1"}}).GetText(),
                                        rules, needsMedia));
  EXPECT_EQ(rules.GetCount(), 0);
}

TEST(ConditionalEncodingRead, AnyMediaFigureAsksForMediaInformation) {
  // Each figure stands in the second of two rules while the first has none, so the flag has to be
  // gathered over the whole chain and not taken from the first rule alone.
  const wchar_t* items[] = {L" -bitrate=128", L" -freq=44100", L" -bitdepth=16"};
  for (const wchar_t* item : items) {
    ConditionRuleList rules;
    bool needsMedia = false;
    ASSERT_TRUE(ParseConditionalEncoding(
        Chain({{L"Conditional Encoding", L" -action=1"}, {L"Conditional Encoding", item}})
            .GetText(),
        rules, needsMedia));
    EXPECT_TRUE(needsMedia) << (const char*)XString(item).GetAnsi();
  }
}

// ---- Rules over one job ----

struct RuleCase {
  const char* label;
  const wchar_t* settings;  // one rule
  const wchar_t* source;
  // Whether out.mp4 is created before the rules are applied; the "gen" conditions in the table
  // look at it.
  bool destinationExists;
  // The expected values of the job's fields after the rules: action 1 sets skip, action 0 sets
  // copyOnly.
  uint32_t skip;
  uint32_t copyOnly;
};

class ConditionalRuleTable : public ::testing::TestWithParam<RuleCase> {};

// The source is a path text that the test never creates, so a case turns on its extension and on
// whether the destination exists.
TEST_P(ConditionalRuleTable, Decides) {
  const RuleCase& c = GetParam();
  ScratchDir dir(L"condrule");
  RunJob job;
  const std::wstring destination = dir / L"out.mp4";
  job.destination = destination.c_str();
  if (c.destinationExists) ASSERT_TRUE(WriteBytes(destination, "x"));
  ConditionRuleList rules;
  bool needsMedia = false;
  ParseConditionalEncoding(Chain({{L"Conditional Encoding", c.settings}}).GetText(), rules,
                           needsMedia);
  // The decision is written into the job itself; the checks below read it from there.
  ApplyConditionalRules(job, XString(c.source), rules);
  EXPECT_EQ(job.skip, c.skip) << c.label;
  EXPECT_EQ(job.copyOnly, c.copyOnly) << c.label;
}

// With "cond" 1 every given condition must hold, so a rule with none fires on every job; with 0
// one must hold, so a rule with none never fires. For -ext=".mkv" -gen=4, a.avi with an existing
// destination meets one of two: "any" skips it, "all" does not. A bit rate is not counted as a
// condition, so alone it gives the same results as no condition. A file without an extension is
// compared as ".", and the dot in the folder "V.x" does not count.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConditionalRuleTable,
    ::testing::Values(
        RuleCase{"no condition, all: every job", L" -action=1 -cond=1", L"C:\\V\\a.mp4", false, 1, 0},
        RuleCase{"no condition, any: none", L" -action=1 -cond=0", L"C:\\V\\a.mp4", false, 0, 0},
        RuleCase{"cond 2 never fires", L" -action=1 -cond=2", L"C:\\V\\a.mp4", false, 0, 0},
        RuleCase{"list matches .avi in other case", L" -action=1 -ext=\".mkv; .AVI\"", L"C:\\V\\a.avi", false, 1, 0},
        RuleCase{"list matches .mkv", L" -action=1 -ext=\".mkv; .AVI\"", L"C:\\V\\b.mkv", false, 1, 0},
        RuleCase{"list misses .mp4", L" -action=1 -ext=\".mkv; .AVI\"", L"C:\\V\\c.mp4", false, 0, 0},
        RuleCase{"without the blank one entry", L" -action=1 -ext=\".mkv;.AVI\"", L"C:\\V\\b.mkv", false, 0, 0},
        RuleCase{"no extension is '.'", L" -action=1 -ext=\".\"", L"C:\\V.x\\noext", false, 1, 0},
        RuleCase{"all: .mkv and destination exists", L" -action=1 -cond=1 -ext=\".mkv\" -gen=4", L"C:\\V\\a.mkv", true, 1, 0},
        RuleCase{"all: .mkv without destination", L" -action=1 -cond=1 -ext=\".mkv\" -gen=4", L"C:\\V\\a.mkv", false, 0, 0},
        RuleCase{"all: destination but .avi", L" -action=1 -cond=1 -ext=\".mkv\" -gen=4", L"C:\\V\\a.avi", true, 0, 0},
        RuleCase{"any: .mkv alone", L" -action=1 -cond=0 -ext=\".mkv\" -gen=4", L"C:\\V\\a.mkv", false, 1, 0},
        RuleCase{"any: destination alone", L" -action=1 -cond=0 -ext=\".mkv\" -gen=4", L"C:\\V\\a.avi", true, 1, 0},
        RuleCase{"any: neither", L" -action=1 -cond=0 -ext=\".mkv\" -gen=4", L"C:\\V\\a.avi", false, 0, 0},
        RuleCase{"bitrate alone, all: fires", L" -action=1 -cond=1 -bitrate=128", L"C:\\V\\a.avi", false, 1, 0},
        RuleCase{"bitrate alone, any: never", L" -action=1 -cond=0 -bitrate=128", L"C:\\V\\a.avi", false, 0, 0},
        RuleCase{"copy", L" -action=0 -ext=\".avi\"", L"C:\\V\\a.avi", false, 0, 1},
        RuleCase{"unknown gen never holds", L" -action=1 -gen=9", L"C:\\V\\a.avi", true, 0, 0}));

TEST(ConditionalRules, ACopyTakesTheSourcesExtensionAndALaterRuleMaySkipIt) {
  RunJob job;
  // The folder has a dot too: only the file's own extension may be exchanged, giving
  // D:\Out.d\a.mkv.
  job.destination = L"D:\\Out.d\\a.mp4";
  ConditionRuleList rules;
  bool needsMedia = false;
  ParseConditionalEncoding(Chain({{L"Conditional Encoding", L" -action=0 -ext=\".mkv\""}})
                               .GetText(),
                           rules, needsMedia);
  ApplyConditionalRules(job, XString(L"C:\\V\\a.mkv"), rules);
  EXPECT_EQ(job.copyOnly, 1u);
  EXPECT_STREQ(job.destination.GetText(), L"D:\\Out.d\\a.mkv");

  // The second rule still fires after the first has turned the job into a copy, and the skip does
  // not undo the copy: both fields end as 1 and the destination keeps .mkv.
  ParseConditionalEncoding(Chain({{L"Conditional Encoding", L" -action=0 -ext=\".mkv\""},
                                  {L"Conditional Encoding", L" -action=1 -ext=\".mkv\""},
                                  // Not tested once the job is left out.
                                  {L"Conditional Encoding", L" -action=0 -cond=1"}})
                               .GetText(),
                           rules, needsMedia);
  RunJob skipped;
  skipped.destination = L"D:\\Out\\b.mp4";
  ApplyConditionalRules(skipped, XString(L"C:\\V\\b.mkv"), rules);
  EXPECT_EQ(skipped.skip, 1u);
  EXPECT_EQ(skipped.copyOnly, 1u);
  EXPECT_STREQ(skipped.destination.GetText(), L"D:\\Out\\b.mkv");

  // The same stop seen from the other side. The second rule has no condition and "cond" 1, so if
  // it were reached it would set copyOnly and rename the output to c.mkv.
  ParseConditionalEncoding(Chain({{L"Conditional Encoding", L" -action=1 -cond=1"},
                                  {L"Conditional Encoding", L" -action=0 -cond=1"}})
                               .GetText(),
                           rules, needsMedia);
  RunJob first;
  first.destination = L"D:\\Out\\c.mp4";
  ApplyConditionalRules(first, XString(L"C:\\V\\c.mkv"), rules);
  EXPECT_EQ(first.skip, 1u);
  EXPECT_EQ(first.copyOnly, 0u) << "a rule after the skip was tested";
  EXPECT_STREQ(first.destination.GetText(), L"D:\\Out\\c.mp4");
}

// ---- File conditions on real files ----

TEST(FileConditions, TimesExistenceAndTheArchiveBit) {
  ScratchDir dir(L"condfile");
  const std::wstring older = dir / L"older.avi", newer = dir / L"newer.mp4";
  const std::wstring missing = dir / L"missing.mp4";
  ASSERT_TRUE(WriteBytes(older, "o"));
  ASSERT_TRUE(WriteBytes(newer, "n"));
  // Both files were written within moments of each other, so their times are set apart explicitly;
  // the conditions below depend only on which is later.
  SetWriteTime(older, -3600);
  SetWriteTime(newer, -60);
  const XString o(older.c_str()), n(newer.c_str()), m(missing.c_str());
  // The path m is never created. As a destination it makes any existing source newer and is itself
  // never newer; as a source it counts as having no archive bit. The numbers 0 and 7 name no
  // condition and do not hold.
  struct Case {
    int32_t gen;
    const XString* source;
    const XString* destination;
    bool holds;
  } cases[] = {
      {kGenSourceNewer, &n, &o, true},       {kGenSourceNewer, &o, &n, false},
      {kGenSourceNewer, &o, &m, true},       // a missing file has the time 0
      {kGenDestinationNewer, &o, &n, true},  {kGenDestinationNewer, &n, &o, false},
      {kGenDestinationNewer, &o, &m, false}, {kGenDestinationExists, &o, &n, true},
      {kGenDestinationExists, &o, &m, false}, {kGenDestinationMissing, &o, &m, true},
      {kGenDestinationMissing, &o, &n, false}, {kGenSourceNotArchive, &m, &n, true},
      {kGenSourceArchive, &m, &n, false},    {0, &o, &n, false},
      {7, &o, &n, false},
  };
  // c has to be a reference into the array, because the row number in the message is the distance
  // between its address and the start of cases.
  for (const Case& c : cases)
    EXPECT_EQ(FileConditionHolds(c.gen, *c.source, *c.destination), c.holds)
        << c.gen << " case " << (&c - cases);

  ASSERT_TRUE(SetFileAttributesW(older.c_str(), FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_TRUE(FileConditionHolds(kGenSourceArchive, o, n));
  EXPECT_FALSE(FileConditionHolds(kGenSourceNotArchive, o, n));
  // This call replaces the whole attribute set, so the archive bit should go with it. The check
  // that follows reads the attributes back and tests the opposite answers only where the bit is
  // really gone.
  ASSERT_TRUE(SetFileAttributesW(older.c_str(), FILE_ATTRIBUTE_READONLY));
  if ((GetFileAttributesW(older.c_str()) & FILE_ATTRIBUTE_ARCHIVE) == 0) {
    EXPECT_FALSE(FileConditionHolds(kGenSourceArchive, o, n));
    EXPECT_TRUE(FileConditionHolds(kGenSourceNotArchive, o, n));
  }
  // A read-only file cannot be deleted, so the attribute is taken off before the scratch directory
  // is cleared.
  SetFileAttributesW(older.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// ---- Whole runs ----

// A rule that asks for the bit rate has every source examined with ffprobe,
// though the naming needs no tags; with "cond" 1 it then fires on every job.
TEST_F(ConditionalRun, ARuleOnTheBitRateHasEverySourceExamined) {
  ASSERT_TRUE(WriteCodecString(
      L"CondEnc", kCodecEffectChain,
      Chain({{L"Conditional Encoding", L" -action=1 -cond=1 -bitrate=128"}}).GetText()));
  AddClip(L"a.avi");
  AddClip(L"b.avi");
  ConversionRun run(list, RunValues());
  ASSERT_TRUE(RunToTheEnd(run));
  EXPECT_TRUE(run.WantsMediaInfo());
  // The rule skips both clips, so nothing is left to encode; the examination must have happened
  // all the same.
  EXPECT_EQ(run.JobCount(), 0);
  for (int64_t i = 0; i < list.GetCount(); ++i) {
    // Level 2 is the full examination, as against 1 for sizes alone and 0 for none. The duration
    // shows that figures really arrived.
    EXPECT_EQ(ReadScanLevel(*list.GetAt(i)), 2) << i;
    EXPECT_GT(list.GetAt(i)->durationMs, 0u) << i;
  }
  EXPECT_FALSE(FileExists(dir / L"in\a.mp4"));
}

}  // namespace

// ---- "Delete Source File" in a run of several sub-encoders ----

namespace {

// Each source becomes two jobs, one per sub-encoder. A test first stores the pair under the
// multi-encoder entry, then starts a run whose values name that entry; TearDown removes it again.
class MultiEncoderDelete : public ConditionalRun {
 protected:
  // Two sub-encoders of "CondEnc" writing into out1\ and out2\, each with
  // "Delete Source File"; the second one's options are given.
  void StoreTwoSubEncoders(const wchar_t* secondOptions) {
    SubEncoderList subs;
    // The first sub-encoder has options that work, so the outcome of a test turns on the second.
    const wchar_t* options[] = {L" -cli_cmd=\"-c:v mpeg4 -an\"", secondOptions};
    for (int n = 0; n < 2; ++n) {
      SubEncoderEntry* e = subs.AddNew();
      e->name = L"CondEnc";
      e->settings = options[n];
      // Separate folders, out1 and out2, keep the two outputs of one source from having the same
      // path.
      const std::wstring out = dir / (L"out" + std::to_wstring(n + 1) + L"\\{_._}[origfilename]");
      e->outputOptions = BuildOutputOptions(XString(out.c_str()));
      e->effectChain = Chain({{L"Delete Source File", L""}});
    }
    ASSERT_TRUE(WriteCodecString(kMultiEncoderEntry, kCodecEncoderSettings,
                                 BuildSubEncoderSettings(subs).GetText()));
  }
  void TearDown() override {
    // The entry lies in the user's registry and would outlast the test process, where a later run
    // could find it. The base class's own cleanup runs only because it is called explicitly.
    DeleteKeyTree(HKEY_CURRENT_USER, trvtest::ProductSubkey(L"WkvCodec").c_str(),
                  kMultiEncoderEntry);
    ConditionalRun::TearDown();
  }
  static ConversionRunValues MultiValues() {
    ConversionRunValues values;
    values.codecEntry = kMultiEncoderEntry;
    return values;
  }
};

TEST_F(MultiEncoderDelete, TheSourceGoesOnlyAfterEveryJobOfItSucceeded) {
  StoreTwoSubEncoders(L" -cli_cmd=\"-c:v mpeg4 -an\"");
  const std::wstring source = AddClip(L"both.avi");
  {
    // The run has a block of its own, so it is destroyed before the files are looked at.
    ConversionRun run(list, MultiValues());
    ASSERT_TRUE(RunToTheEnd(run));
    ASSERT_EQ(run.JobCount(), 2);
    EXPECT_EQ(run.ErrorResults().GetCount(), 0);
    // Has passes only when the expectation above has failed; it then reports the output lines and
    // destination of each failed job.
    for (int64_t i = 0; i < run.ErrorResults().GetCount(); ++i)
      ADD_FAILURE() << (const char*)JoinLines(run.ErrorResults().GetAt(i)->lines).GetAnsi() << " "
                    << (const char*)run.ErrorResults().GetAt(i)->destinationPath.GetAnsi();
  }
  EXPECT_TRUE(FileExists(dir / L"out1\\both.mp4"));
  EXPECT_TRUE(FileExists(dir / L"out2\\both.mp4"));
  EXPECT_FALSE(FileExists(source)) << "every job succeeded, yet the source stayed";
}

TEST_F(MultiEncoderDelete, AFailedJobOfTheSourceKeepsIt) {
  // ffmpeg knows no encoder of this name, so the second job fails while the first succeeds.
  StoreTwoSubEncoders(L" -cli_cmd=\"-c:v no_such_codec_xyz\"");
  const std::wstring source = AddClip(L"one.avi");
  // Kept for comparison after the run, which shows the source unchanged and not merely present.
  const std::string before = ReadBytes(source);
  {
    ConversionRun run(list, MultiValues());
    ASSERT_TRUE(RunToTheEnd(run));
    ASSERT_EQ(run.JobCount(), 2);
    EXPECT_EQ(run.ErrorResults().GetCount(), 1);
  }
  // The first job did succeed, so its success alone must not have been enough to delete the
  // source.
  EXPECT_TRUE(FileExists(dir / L"out1\\one.mp4"));
  EXPECT_FALSE(FileExists(dir / L"out2\\one.mp4"));
  // Compared inside EXPECT_TRUE, which keeps the clip's raw bytes out of a failure message.
  EXPECT_TRUE(ReadBytes(source) == before) << "a job of the source failed, yet it was deleted";
}

}  // namespace
