// The check of existing outputs: what is listed, what each answer does to
// the jobs, and that a name that is still taken is asked about again.
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "OverwriteCheck.h"
#include "OverwriteSupport.h"
#include "TestSupport.h"

namespace {

using overwritetest::AddJob;
using overwritetest::RunSetup;
using overwritetest::Touch;
using trvtest::ScratchDir;

// Answers from a script instead of a window and records what was listed.
class ScriptedAsker : public OverwriteAsker {
 public:
  struct Answer {
    INT_PTR result;
    // Per row: new name (empty = keep the listed one) and skip flag.
    std::vector<std::pair<std::wstring, uint32_t>> rows;
  };
  std::vector<Answer> answers;
  std::vector<std::vector<std::wstring>> listed;  // per round, the items' existing names

  INT_PTR Ask(OverwriteItemList& items) override {
    std::vector<std::wstring> round;
    for (int64_t i = 0; i < items.GetCount(); ++i) round.push_back(items.GetAt(i)->existing.GetText());
    listed.push_back(round);
    if (listed.size() > answers.size()) return 0;  // out of script: cancel
    const Answer& a = answers[listed.size() - 1];
    for (int64_t i = 0; i < items.GetCount() && i < (int64_t)a.rows.size(); ++i) {
      if (!a.rows[i].first.empty()) items.GetAt(i)->newName = a.rows[i].first.c_str();
      items.GetAt(i)->skip = a.rows[i].second;
    }
    return a.result;
  }
};

class OverwriteCheck : public ::testing::Test, protected RunSetup {};

TEST_F(OverwriteCheck, NothingExistingAsksNothing) {
  Jobs({L"a.mp4", L"b.mp4"});
  ScriptedAsker asker;
  EXPECT_TRUE(ConfirmExistingOutputs(jobs, asker));
  EXPECT_TRUE(asker.listed.empty());
}

TEST_F(OverwriteCheck, ListsExistingFilesButNotFoldersOrSkippedJobs) {
  Existing({L"a.mp4", L"skipped.mp4"});
  CreateDirectoryW((dir / L"folder.mp4").c_str(), nullptr);
  Jobs({L"a.mp4", L"new.mp4", L"folder.mp4"});
  AddJob(jobs, dir / L"skipped.mp4", 1);
  OverwriteItemList items;
  EXPECT_EQ(CollectExistingOutputs(jobs, items), 1);
  ASSERT_EQ(items.GetCount(), 1);
  EXPECT_EQ(std::wstring(items.GetAt(0)->existing.GetText()), dir / L"a.mp4");
  EXPECT_EQ(items.GetAt(0)->jobIndex, 0u);
  EXPECT_EQ(std::wstring(items.GetAt(0)->encoderName.GetText()), L"TestEncoder");
}

// Two jobs of one run never write the same destination: the later one counts
// as existing, whatever the letter case.
TEST_F(OverwriteCheck, DestinationClaimedByEarlierJobIsListed) {
  Jobs({L"same.mp4", L"SAME.MP4", L"other.mp4"});
  AddJob(jobs, dir / L"Same.mp4", 1);  // skipped: claims nothing, listed never
  OverwriteItemList items;
  EXPECT_EQ(CollectExistingOutputs(jobs, items), 1);
  ASSERT_EQ(items.GetCount(), 1);
  EXPECT_EQ(items.GetAt(0)->jobIndex, 1u);
}

// A long list checked a slice at a time lists exactly what one pass lists,
// in the same order: a deadline already passed lets each step check its
// minimum of jobs and no more, so a destination claimed in one slice is
// still seen as claimed in a later one.
TEST_F(OverwriteCheck, SlicedScanListsWhatOnePassLists) {
  Existing({L"j7.mp4", L"j130.mp4"});
  const int kJobs = 200;
  for (int k = 0; k < kJobs; ++k) {
    std::wstring name = L"j" + std::to_wstring(k) + L".mp4";
    // Every 50th job repeats, in capitals, a name of the first slice.
    if (k > 0 && k % 50 == 0) name = L"J" + std::to_wstring(k / 50) + L".MP4";
    AddJob(jobs, dir / name, k == 150 ? 1 : 0);
  }
  OverwriteItemList whole;
  const int32_t added = CollectExistingOutputs(jobs, whole);
  EXPECT_EQ(added, 4);  // j7, j130 and the repeats at 50 and 100 (150 is skipped)

  ExistingOutputScan scan;
  int steps = 0;
  while (!scan.Step(jobs, GetTickCount() - 1)) ++steps;
  EXPECT_EQ(steps, (kJobs - 1) / (int)ExistingOutputScan::kMinSliceJobs);
  ASSERT_EQ(scan.Added(), added);
  ASSERT_EQ(scan.Items().GetCount(), whole.GetCount());
  for (int64_t i = 0; i < whole.GetCount(); ++i) {
    EXPECT_EQ(scan.Items().GetAt(i)->jobIndex, whole.GetAt(i)->jobIndex) << i;
    EXPECT_STREQ(scan.Items().GetAt(i)->existing.GetText(), whole.GetAt(i)->existing.GetText());
  }
  const uint32_t expected[] = {7, 50, 100, 130};
  for (int i = 0; i < 4 && i < whole.GetCount(); ++i) EXPECT_EQ(whole.GetAt(i)->jobIndex, expected[i]);
}

// Accepting a claimed destination unchanged is not allowed: the window comes
// back until the job is renamed or skipped.
TEST_F(OverwriteCheck, ClaimedDestinationKeptIsAskedAgainUntilRenamed) {
  Jobs({L"same.mp4", L"Same.mp4"});
  ScriptedAsker asker;
  asker.answers.push_back({1, {{L"", 0}}});
  asker.answers.push_back({1, {{dir / L"second.mp4", 0}}});
  EXPECT_TRUE(ConfirmExistingOutputs(jobs, asker));
  ASSERT_EQ(asker.listed.size(), 2u);
  EXPECT_EQ(asker.listed[1][0], dir / L"Same.mp4");
  EXPECT_EQ(Dest(0), dir / L"same.mp4");
  EXPECT_EQ(Dest(1), dir / L"second.mp4");
}

// A typed name is checked again: an existing file, or another job's output,
// brings the window back with that name instead of being written over.
TEST_F(OverwriteCheck, TypedNameThatIsTakenIsAskedAgain) {
  struct Case {
    const wchar_t* name;
    const wchar_t* typed;  // what the user types for a.mp4 in the first round
    bool existsOnDisk;
  } cases[] = {
      {L"existing file", L"taken.mp4", true},
      {L"another job's output", L"b.mp4", false},
      {L"another job's output in other case", L"B.MP4", false},
  };
  // A fresh folder for each case; the fixture's own stays unused.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunSetup run;
    run.Existing({L"a.mp4"});
    if (c.existsOnDisk) run.Existing({c.typed});
    run.Jobs({L"a.mp4", L"b.mp4"});
    ScriptedAsker asker;
    asker.answers.push_back({1, {{run.dir / c.typed, 0}}});
    asker.answers.push_back({1, {{run.dir / L"free.mp4", 0}}});
    EXPECT_TRUE(ConfirmExistingOutputs(run.jobs, asker));
    ASSERT_EQ(asker.listed.size(), 2u);
    ASSERT_EQ(asker.listed[1].size(), 1u);
    EXPECT_EQ(asker.listed[1][0], run.dir / c.typed);
    EXPECT_EQ(run.Dest(0), run.dir / L"free.mp4");
    EXPECT_EQ(run.Dest(1), run.dir / L"b.mp4");
  }
}

// Two rows renamed to one new name: the earlier keeps it, the later is asked.
TEST_F(OverwriteCheck, TwoRowsRenamedAlikeAskAboutTheLater) {
  Existing({L"a.mp4", L"b.mp4"});
  Jobs({L"a.mp4", L"b.mp4"});
  ScriptedAsker asker;
  asker.answers.push_back({1, {{dir / L"n.mp4", 0}, {dir / L"N.mp4", 0}}});
  asker.answers.push_back({1, {{L"", 1}}});
  EXPECT_TRUE(ConfirmExistingOutputs(jobs, asker));
  ASSERT_EQ(asker.listed.size(), 2u);
  ASSERT_EQ(asker.listed[1].size(), 1u);
  EXPECT_EQ(asker.listed[1][0], dir / L"N.mp4");
  EXPECT_EQ(Dest(0), dir / L"n.mp4");
  EXPECT_EQ(jobs.GetAt(1)->skip, 1u);
}

// A typed name that an unlisted job writes moves the listed job, never the
// unlisted one, even when the user then presses "Overwrite" unchanged.
TEST_F(OverwriteCheck, UnlistedJobKeepsItsName) {
  Existing({L"a.mp4"});
  Jobs({L"a.mp4", L"b.mp4"});
  ScriptedAsker asker;
  asker.answers.push_back({1, {{dir / L"b.mp4", 0}}});
  asker.answers.push_back({1, {{L"", 0}}});
  asker.answers.push_back({1, {{dir / L"c.mp4", 0}}});
  EXPECT_TRUE(ConfirmExistingOutputs(jobs, asker));
  EXPECT_EQ(asker.listed.size(), 3u);
  EXPECT_EQ(Dest(0), dir / L"c.mp4");
  EXPECT_EQ(Dest(1), dir / L"b.mp4");
}

TEST_F(OverwriteCheck, CancelInALaterRoundLeavesJobsUnchanged) {
  Existing({L"a.mp4", L"b.mp4"});
  Jobs({L"a.mp4", L"b.mp4"});
  ScriptedAsker asker;
  asker.answers.push_back({1, {{dir / L"b.mp4", 0}, {L"", 1}}});  // a -> b (taken), b skipped
  // the second round is cancelled (out of script)
  EXPECT_FALSE(ConfirmExistingOutputs(jobs, asker));
  EXPECT_EQ(asker.listed.size(), 2u);
  EXPECT_EQ(Dest(0), dir / L"a.mp4");
  EXPECT_EQ(jobs.GetAt(1)->skip, 0u);
}

TEST_F(OverwriteCheck, NewNamesAreLegalisedKeepingTheDrive) {
  Existing({L"a.mp4"});
  Jobs({L"a.mp4"});
  ScriptedAsker asker;
  asker.answers.push_back({1, {{dir / L"a - 12/21/2026 18:30:05.mp4", 0}}});
  EXPECT_TRUE(ConfirmExistingOutputs(jobs, asker));
  std::wstring d = Dest(0);
  EXPECT_EQ(d.find(L'/'), std::wstring::npos);
  EXPECT_EQ(d.find(L':', 2), std::wstring::npos);
  EXPECT_EQ(d[1], L':');
  EXPECT_EQ(d.compare(0, dir.Path().size(), dir.Path()), 0);
}

}  // namespace
