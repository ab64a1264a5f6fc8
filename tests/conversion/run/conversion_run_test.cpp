// The conversion run driven without a window: the test thread ticks it as
// the window's timer would. The encoder program is missing, so every job
// fails at once on its slot's worker; what is looked at is the state
// machine: the counts, the order in which jobs go out, the slots a lowered
// encoder count leaves idle, the pause of the examination and the records
// collected.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "CodecSettings.h"
#include "ConversionRun.h"
#include "Examine.h"
#include "Registry.h"
#include "RunSupport.h"
#include "TestSupport.h"

namespace {

class RunWithoutWindow : public runtest::MissingEncoderRun {
 protected:
  RunWithoutWindow() : MissingEncoderRun(L"convrun", L"RunEnc") {}

  // Ticks until the step is one of the wanted ones; false after 60 s (a run
  // of failing jobs takes well under a second per job).
  static bool TickUntil(ConversionRun& run, std::set<RunTickStep> wanted, RunTick* last = nullptr,
                        bool paused = false) {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < 60000) {
      const RunTick tick = run.Tick(paused);
      if (last) *last = tick;
      if (wanted.count(tick.step)) return true;
      Sleep(20);
    }
    return false;
  }
  // The run's outputs go into folder (with its backslash), named by naming.
  bool WriteOutput(const std::wstring& folder, const wchar_t* naming) {
    return WriteOutputSettings(values.codecEntry.GetText(), XString((folder + L"{_._}" + naming).c_str()),
                               XString());
  }
  static int IdleWantedSlots(ConversionRun& run) {
    int idle = 0;
    for (int32_t i = 0; i < run.WantedEncoders() && i < run.RowsInUse(); ++i)
      if (!run.Slot(i)->Busy()) ++idle;
    return idle;
  }
};

TEST_F(RunWithoutWindow, PreparesCountsAndHiddenSlots) {
  AddSources(3);
  list.GetAt(1)->skip = 1;
  ConversionRun run(list, values);
  run.Prepare(8);
  EXPECT_EQ(run.State(), (uint32_t)kStateExamining);
  EXPECT_EQ(run.JobCount(), 2);
  EXPECT_EQ(run.MaxEncoders(), 8);
  // Two encoders by default, and two files leave that as it is.
  EXPECT_EQ(run.WantedEncoders(), 2);
  EXPECT_EQ(run.RowsInUse(), 2);
  ASSERT_EQ(run.Slots().GetCount(), kEncoderSlotCount);
  for (int32_t i = 0; i < kEncoderSlotCount; ++i)
    EXPECT_EQ(run.Slot(i)->RowHidden(), i >= 2) << i;
  EXPECT_STREQ(run.CodecName().GetText(), L"RunEnc");
  EXPECT_STREQ(run.OutputExtension().GetText(), L".mp4");

  ConversionRun many(list, values);
  many.Prepare(64);
  EXPECT_EQ(many.MaxEncoders(), kEncoderSlotCount);
  ConversionRun one(list, values);
  one.Prepare(1);
  EXPECT_EQ(one.MaxEncoders(), 1);
}

// Jobs go out in list order to the lowest idle slot, in the tick that built
// them or freed the slot: after no converting tick is a wanted slot idle
// while jobs wait. Every ended job is counted once and leaves its error.
TEST_F(RunWithoutWindow, DispatchesInOrderInTheTickThatFreesASlot) {
  const int kJobs = 8;
  AddSources(kJobs);
  ConversionRun run(list, values);
  run.Prepare(4);
  run.StartExamining();
  std::vector<std::wstring> started;
  std::wstring seen[kEncoderSlotCount];
  int waitedTicks = 0, ticks = 0;
  bool built = false, ended = false;
  const DWORD begin = GetTickCount();
  while (!ended && GetTickCount() - begin < 60000) {
    const RunTick tick = run.Tick(false);
    built = built || tick.jobsBuilt;
    ended = tick.step == kTickAllJobsEnded;
    for (int32_t i = 0; i < kEncoderSlotCount; ++i) {
      const std::wstring path = run.Slot(i)->JobSourcePath().GetText();
      if (run.Slot(i)->Busy() && path != seen[i]) {
        seen[i] = path;
        started.push_back(path);
        EXPECT_LT(i, run.WantedEncoders()) << "a slot beyond the wanted count took a job";
      }
    }
    if (tick.step == kTickConverting) {
      ++ticks;
      if (run.NextJob() < (int32_t)run.Jobs().GetCount() && IdleWantedSlots(run) > 0)
        ++waitedTicks;
    }
    Sleep(20);
  }
  ASSERT_TRUE(ended);
  EXPECT_TRUE(built);
  EXPECT_EQ(waitedTicks, 0) << "of " << ticks << " converting ticks";
  ASSERT_EQ((int)started.size(), kJobs);
  for (int i = 0; i < kJobs; ++i)
    EXPECT_EQ(started[i], dir / (L"source " + std::to_wstring(i) + L".avi")) << i;
  EXPECT_EQ(run.NextJob(), kJobs);
  EXPECT_EQ(run.CurrentFileNumber(), 1 + kJobs);
  EXPECT_EQ(run.WorkDone(), 1000 * kJobs);
  EXPECT_EQ(run.TotalWork(), 1000 * kJobs);
  EXPECT_EQ(run.ErrorResults().GetCount(), kJobs);
  EXPECT_EQ(run.State(), (uint32_t)kStateConverting);
  EXPECT_EQ(run.Finish(false), (uint32_t)kStateFinished);
  EXPECT_EQ(run.OverallProgress(), 10000);
}

// Ticked only when a job's end is told (and until its jobs are built): each
// end brings the tick that finishes the job and hands the next one to the
// freed slot, so the run gets to its end with no tick of a timer, and after
// every such tick no wanted slot is idle while jobs wait.
TEST_F(RunWithoutWindow, JobEndsAloneBringTheTicksThatDispatchAndEnd) {
  const int kJobs = 6;
  AddSources(kJobs);
  ConversionRun run(list, values);
  HANDLE told = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  ASSERT_NE(told, nullptr);
  run.SetJobEndHandler([](void* event) { SetEvent(static_cast<HANDLE>(event)); }, told);
  run.Prepare(4);
  run.StartExamining();
  RunTick tick;
  ASSERT_TRUE(TickUntil(run, {kTickConverting, kTickAllJobsEnded}, &tick));
  int waitedTicks = 0;
  bool toldEveryTime = true;
  while (tick.step != kTickAllJobsEnded) {
    ASSERT_EQ(tick.step, kTickConverting);
    // A run of failing jobs ends each within a second; a minute means the
    // end was never told.
    if (WaitForSingleObject(told, 60000) != WAIT_OBJECT_0) {
      toldEveryTime = false;
      break;
    }
    tick = run.Tick(false);
    if (tick.step == kTickConverting && run.NextJob() < (int32_t)run.Jobs().GetCount() &&
        IdleWantedSlots(run) > 0)
      ++waitedTicks;
  }
  EXPECT_TRUE(toldEveryTime) << "a job ended without its end being told";
  EXPECT_EQ(tick.step, kTickAllJobsEnded);
  EXPECT_EQ(waitedTicks, 0);
  EXPECT_EQ(run.NextJob(), kJobs);
  EXPECT_EQ(run.CurrentFileNumber(), 1 + kJobs);
  EXPECT_EQ(run.ErrorResults().GetCount(), kJobs);
  // Once taken away, the handler is no longer called.
  run.SetJobEndHandler(nullptr, nullptr);
  CloseHandle(told);
}

// A count lowered while jobs run: the slots above it finish their job and
// take no other; the rows stay shown.
TEST_F(RunWithoutWindow, LoweredEncoderCountLeavesTheHigherSlotsIdle) {
  const int kJobs = 6;
  AddSources(kJobs);
  ConversionRun run(list, values);
  run.Prepare(4);
  run.StartExamining();
  RunTick tick;
  ASSERT_TRUE(TickUntil(run, {kTickConverting, kTickAllJobsEnded}, &tick));
  ASSERT_TRUE(tick.jobsBuilt);
  // The tick that built the jobs gave one to each of the two slots.
  ASSERT_TRUE(run.Slot(0)->Busy());
  ASSERT_TRUE(run.Slot(1)->Busy());
  const std::wstring secondSlotJob = run.Slot(1)->JobSourcePath().GetText();
  run.SetWantedEncoders(1);
  EXPECT_EQ(run.WantedEncoders(), 1);
  ASSERT_TRUE(TickUntil(run, {kTickAllJobsEnded}));
  EXPECT_EQ(run.Slot(1)->JobSourcePath().GetText(), secondSlotJob);
  EXPECT_TRUE(run.Slot(1)->Done()) << "its job ran to its end";
  EXPECT_FALSE(run.Slot(1)->CancelRequested());
  EXPECT_EQ(run.RowsInUse(), 2);
  EXPECT_FALSE(run.Slot(1)->RowHidden());
  EXPECT_EQ(run.NextJob(), kJobs);
  EXPECT_EQ(run.CurrentFileNumber(), 1 + kJobs);
  // A count outside 1..maxEncoders is not taken.
  run.SetWantedEncoders(0);
  run.SetWantedEncoders(run.MaxEncoders() + 1);
  EXPECT_EQ(run.WantedEncoders(), 1);
}

// A raised count shows the added rows in the next tick.
TEST_F(RunWithoutWindow, RaisedEncoderCountShowsRowsAtTheNextTick) {
  AddSources(1);
  ConversionRun run(list, values);
  run.Prepare(4);
  ASSERT_EQ(run.WantedEncoders(), 1) << "one source file caps the count";
  EXPECT_TRUE(run.Slot(0)->RowHidden()) << "one encoder shows no row";
  run.SetWantedEncoders(3);
  const RunTick tick = run.Tick(true);
  EXPECT_TRUE(tick.rowsAdded);
  EXPECT_EQ(run.RowsInUse(), 3);
  for (int32_t i = 0; i < kEncoderSlotCount; ++i)
    EXPECT_EQ(run.Slot(i)->RowHidden(), i >= 3) << i;
  EXPECT_FALSE(run.Tick(true).rowsAdded);
}

// A list longer than one slice of the job preparation is prepared over as
// many ticks as it needs, each reporting the examination, and comes out
// whole and in list order; the first jobs go out in the tick that built them.
TEST_F(RunWithoutWindow, LongListIsPreparedInOrderOverTicks) {
  const int kSources = 3 * 64 + 5;
  AddSources(kSources);
  ConversionRun run(list, values);
  run.Prepare(4);
  run.StartExamining();
  RunTick tick;
  const DWORD start = GetTickCount();
  bool onlyExamining = true;
  while (GetTickCount() - start < 60000) {
    tick = run.Tick(false);
    if (tick.jobsBuilt) break;
    onlyExamining = onlyExamining && tick.step == kTickExamining;
    Sleep(5);
  }
  ASSERT_TRUE(tick.jobsBuilt);
  EXPECT_TRUE(onlyExamining) << "a tick before the jobs were built reported something else";
  EXPECT_EQ(run.State(), (uint32_t)kStateConverting);
  ASSERT_EQ(run.Jobs().GetCount(), kSources);
  EXPECT_EQ(run.JobCount(), kSources);
  for (int i = 0; i < kSources; ++i) {
    EXPECT_EQ(run.Jobs().GetAt(i)->sourceIndex, i);
    const std::wstring destination = run.Jobs().GetAt(i)->destination.GetText();
    EXPECT_NE(destination.find(L"source " + std::to_wstring(i) + L".mp4"), std::wstring::npos)
        << destination;
  }
  EXPECT_EQ(IdleWantedSlots(run), 0) << "the tick that built the jobs left a slot idle";
  run.StartCancelling();
  ASSERT_TRUE(TickUntil(run, {kTickCancelSettled}));
}

// Paused ticks hold the pre-scan between files; an unpaused one lets it go
// on, and the run then builds and runs its jobs.
TEST_F(RunWithoutWindow, PausedTicksHoldTheExamination) {
  AddSources(3);
  ConversionRun run(list, values);
  run.Prepare(4);
  // Paused before the pre-scan starts: it waits before its first file.
  EXPECT_EQ(run.Tick(true).step, kTickIdle);
  EXPECT_TRUE(run.PrescanHeld());
  run.StartExamining();
  const DWORD start = GetTickCount();
  while (!run.PrescanWaiting() && GetTickCount() - start < 30000) Sleep(5);
  ASSERT_TRUE(run.PrescanWaiting());
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(run.Tick(true).step, kTickIdle);
    Sleep(20);
  }
  EXPECT_EQ(run.State(), (uint32_t)kStateExamining);
  EXPECT_EQ(run.ExaminedCount(), 0);
  for (int64_t i = 0; i < list.GetCount(); ++i) EXPECT_EQ(ReadScanLevel(*list.GetAt(i)), 0);
  run.Resume(GetTickCount());
  EXPECT_FALSE(run.PrescanHeld());
  ASSERT_TRUE(TickUntil(run, {kTickAllJobsEnded}));
  EXPECT_EQ(run.ExaminedCount(), 3);
  EXPECT_EQ(run.CurrentFileNumber(), 4);
}

// Sources that List & Rename examined for their sizes alone (its template
// used no tags) are examined again once the run's template needs their
// tags, and no name is built before: every output is named with its title.
TEST_F(RunWithoutWindow, SourcesExaminedForSizesAloneAreExaminedAgainForTheirTags) {
  const std::wstring probe = dir / L"ffprobe.exe";
  ASSERT_TRUE(CreateHardLinkW(probe.c_str(), (trvtest::ToolsDir() + L"ffprobe.exe").c_str(), nullptr) ||
              CopyFileW((trvtest::ToolsDir() + L"ffprobe.exe").c_str(), probe.c_str(), FALSE));
  const std::wstring tagged = dir / L"tagged.mkv";
  ASSERT_TRUE(trvtest::MakeClip(tagged, 1.0, L"-c:v mjpeg -metadata title=Orig"));
  const int kClips = 30;
  std::vector<std::wstring> names;
  for (int i = 0; i < kClips; ++i) {
    names.push_back((i < 10 ? L"c0" : L"c") + std::to_wstring(i));
    const std::wstring path = dir / (names.back() + L".mkv");
    ASSERT_TRUE(CopyFileW(tagged.c_str(), path.c_str(), FALSE));
    list.AddNew()->path = path.c_str();
  }
  // What List & Rename's pre-scan leaves behind under "[origfilename]".
  PrescanRequest sizesOnly;
  sizesOnly.list = &list;
  ProbeFiles(nullptr, sizesOnly, 1, nullptr);
  for (int64_t i = 0; i < list.GetCount(); ++i) ASSERT_EQ(ReadScanLevel(*list.GetAt(i)), 1);

  const std::wstring out = dir / L"out\\";
  ASSERT_TRUE(WriteOutputSettings(values.codecEntry.GetText(),
                                  XString((out + L"{_._}[title] [origfilename]").c_str()), XString()));
  ConversionRun run(list, values);
  ASSERT_TRUE(runtest::RunToTheEnd(run));
  ASSERT_EQ(run.Jobs().GetCount(), kClips);
  for (int i = 0; i < kClips; ++i)
    EXPECT_EQ(std::wstring(run.Jobs().GetAt(i)->destination.GetText()),
              out + L"Orig " + names[i] + L".mp4");
}

// Started ahead of any window, a short list's first jobs are out before the
// first tick, which reports the jobs as built; the ticks then carry the run
// to its end with every job taken once.
TEST_F(RunWithoutWindow, StartAheadHandsOutTheFirstJobsBeforeAnyTick) {
  const int kJobs = 5;
  AddSources(kJobs);
  ConversionRun run(list, values);
  ASSERT_TRUE(run.StartAhead(4, 10000));
  EXPECT_TRUE(run.IsPrepared());
  EXPECT_EQ(run.State(), (uint32_t)kStateConverting);
  ASSERT_EQ(run.NextJob(), run.WantedEncoders());
  for (int32_t i = 0; i < run.WantedEncoders(); ++i) {
    // A slot stays busy until a tick collects its job, however fast it failed.
    EXPECT_TRUE(run.Slot(i)->Busy()) << i;
    EXPECT_STREQ(run.Slot(i)->JobSourcePath().GetText(),
                 (dir / (L"source " + std::to_wstring(i) + L".avi")).c_str());
  }
  RunTick tick = run.Tick(false);
  EXPECT_TRUE(tick.jobsBuilt);
  EXPECT_FALSE(run.Tick(false).jobsBuilt) << "reported once";
  ASSERT_TRUE(TickUntil(run, {kTickAllJobsEnded}, &tick));
  EXPECT_FALSE(tick.jobsBuilt);
  EXPECT_EQ(run.NextJob(), kJobs);
  EXPECT_EQ(run.CurrentFileNumber(), 1 + kJobs);
  EXPECT_EQ(run.ErrorResults().GetCount(), kJobs);
}

// What the start ahead leaves to the window's ticks: an examination that
// outlasts its time (here a pre-scan held by a paused tick), and an
// existing output, whose question needs the window as its owner.
TEST_F(RunWithoutWindow, StartAheadLeavesLongExaminationsAndQuestionsToTheTicks) {
  struct Asker : OverwriteAsker {
    int asked = 0;
    INT_PTR Ask(OverwriteItemList&) override { return ++asked, 1; }
  };
  for (const bool existingOutput : {false, true}) {
    SCOPED_TRACE(existingOutput ? "existing output" : "held examination");
    list.Clear();
    AddSources(3);
    const std::wstring earlier = dir / L"source 1.mp4";
    if (existingOutput) ASSERT_TRUE(trvtest::WriteBytes(earlier, "earlier"));
    Asker asker;
    ConversionRun run(list, values);
    if (!existingOutput) run.Tick(true);
    EXPECT_FALSE(run.StartAhead(4, existingOutput ? 10000 : 200));
    EXPECT_EQ(run.State(), (uint32_t)kStateExamining);
    EXPECT_EQ(run.NextJob(), 0);
    EXPECT_FALSE(run.AnySlotBusy());
    run.SetOverwriteAsker(&asker);
    RunTick tick;
    bool built = false;
    const DWORD start = GetTickCount();
    while (tick.step != kTickAllJobsEnded && GetTickCount() - start < 60000) {
      tick = run.Tick(false);
      built = built || tick.jobsBuilt;
      Sleep(20);
    }
    ASSERT_EQ(tick.step, kTickAllJobsEnded);
    EXPECT_TRUE(built);
    EXPECT_EQ(asker.asked, existingOutput ? 1 : 0);
    EXPECT_EQ(run.CurrentFileNumber(), 4);
    DeleteFileW(earlier.c_str());
  }
}

// The "[unique]" counter the names have drawn so far.
uint32_t UniqueCounter() { return RegReadDword(L"Unique", nullptr, nullptr); }

// An asker that notes the thread it is asked on and the listed outputs, and
// answers as told.
struct NotingAsker : OverwriteAsker {
  std::function<INT_PTR(OverwriteItemList&)> answer;
  std::vector<DWORD> threads;
  std::vector<std::vector<std::wstring>> rounds;
  INT_PTR Ask(OverwriteItemList& items) override {
    threads.push_back(GetCurrentThreadId());
    rounds.emplace_back();
    for (int64_t i = 0; i < items.GetCount(); ++i) rounds.back().push_back(items.GetAt(i)->existing.GetText());
    return answer(items);
  }
};

// The names of a list longer than several slices are built without a tick:
// the "[unique]" counter reaches the number of jobs before the first tick.
// They are built one after the other in job order, so that the numbers rise
// with the jobs; the jobs come out whole and in list order.
TEST_F(RunWithoutWindow, NamesAreBuiltWithoutATickInJobOrder) {
  const int kSources = 3 * 64 + 5;
  AddSources(kSources);
  const std::wstring out = dir / L"out\\";
  ASSERT_TRUE(WriteOutput(out, L"[origfilename] [unique]"));
  const uint32_t before = UniqueCounter();
  ConversionRun run(list, values);
  run.Prepare(4);
  run.StartExamining();
  const DWORD start = GetTickCount();
  while (UniqueCounter() - before < (uint32_t)kSources && GetTickCount() - start < 60000) Sleep(5);
  ASSERT_EQ(UniqueCounter() - before, (uint32_t)kSources) << "the names waited for a tick";
  RunTick tick;
  ASSERT_TRUE(TickUntil(run, {kTickAllJobsEnded}, &tick));
  ASSERT_EQ(run.Jobs().GetCount(), kSources);
  long long previous = -1;
  for (int i = 0; i < kSources; ++i) {
    const std::wstring stem = L"source " + std::to_wstring(i);
    EXPECT_EQ(run.Jobs().GetAt(i)->sourceIndex, i);
    const std::wstring destination = run.Jobs().GetAt(i)->destination.GetText();
    ASSERT_EQ(destination.rfind(out + stem + L" ", 0), 0u) << destination;
    const long long number = std::stoll(destination.substr(out.size() + stem.size() + 1));
    EXPECT_GT(number, previous) << destination;
    previous = number;
  }
}

// Taken outputs are put to the asker on the ticking thread, after every name
// is built, listed in job order; its answers reach the jobs, and nothing goes
// out before it has answered. Cancelled, the run ends with no job started.
TEST_F(RunWithoutWindow, TakenOutputsAreAskedOnTheTickingThreadBeforeAnyJob) {
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancelled" : "answered");
    list.Clear();
    const int kSources = 2 * 64 + 3;
    AddSources(kSources);
    const std::wstring out = dir / L"taken\\";
    CreateDirectoryW(out.c_str(), nullptr);
    ASSERT_TRUE(WriteOutput(out, L"[origfilename]"));
    for (const int taken : {130, 3, 77})
      ASSERT_TRUE(trvtest::WriteBytes(out + L"source " + std::to_wstring(taken) + L".mp4", "x"));
    ConversionRun run(list, values);
    NotingAsker asker;
    bool anyBusyWhenAsked = false;
    asker.answer = [&](OverwriteItemList& items) -> INT_PTR {
      anyBusyWhenAsked = run.AnySlotBusy() || run.NextJob() != 0;
      if (cancel) return 0;
      items.GetAt(0)->skip = 1;                                    // source 3
      items.GetAt(1)->newName = (out + L"renamed.mp4").c_str();    // source 77
      return 1;
    };
    run.SetOverwriteAsker(&asker);
    run.Prepare(4);
    run.StartExamining();
    RunTick tick;
    ASSERT_TRUE(TickUntil(run, {kTickConverting, kTickAllJobsEnded, kTickOverwriteCancelled}, &tick));
    ASSERT_EQ(asker.rounds.size(), 1u);
    EXPECT_EQ(asker.threads[0], GetCurrentThreadId());
    EXPECT_FALSE(anyBusyWhenAsked);
    const std::vector<std::wstring> expected = {out + L"source 3.mp4", out + L"source 77.mp4",
                                                out + L"source 130.mp4"};
    EXPECT_EQ(asker.rounds[0], expected);
    if (cancel) {
      EXPECT_EQ(tick.step, kTickOverwriteCancelled);
      EXPECT_EQ(run.State(), (uint32_t)kStateFinished);
      EXPECT_EQ(run.NextJob(), 0);
      EXPECT_FALSE(run.AnySlotBusy());
      continue;
    }
    ASSERT_TRUE(tick.jobsBuilt);
    ASSERT_EQ(run.Jobs().GetCount(), kSources - 1);
    EXPECT_EQ(run.JobCount(), kSources - 1);
    for (int64_t i = 0; i < run.Jobs().GetCount(); ++i) {
      const RunJob* job = run.Jobs().GetAt(i);
      EXPECT_NE(job->sourceIndex, 3) << "the skipped job is gone";
      if (job->sourceIndex == 77) EXPECT_STREQ(job->destination.GetText(), (out + L"renamed.mp4").c_str());
    }
    ASSERT_TRUE(TickUntil(run, {kTickAllJobsEnded}));
  }
}

// Cancel while the names are being built stops the preparation and waits
// for it: no name is built after it returns, no job is taken or started, and
// the run settles. A paused tick holds the preparation between slices.
TEST_F(RunWithoutWindow, CancelDuringThePreparationStopsItAndStartsNothing) {
  const int kSources = 2000;
  AddSources(kSources);
  ASSERT_TRUE(WriteOutput(dir / L"out\\", L"[origfilename] [unique]"));
  const uint32_t before = UniqueCounter();
  ConversionRun run(list, values);
  run.Prepare(4);
  run.StartExamining();
  const DWORD start = GetTickCount();
  while (UniqueCounter() == before && GetTickCount() - start < 60000) Sleep(1);
  ASSERT_NE(UniqueCounter(), before) << "no name was built";
  // Held: the slice under way ends and the next one waits.
  EXPECT_EQ(run.Tick(true).step, kTickIdle);
  run.StartCancelling();
  const uint32_t named = UniqueCounter() - before;
  EXPECT_LT(named, (uint32_t)kSources) << "the preparation ran to its end";
  ASSERT_TRUE(TickUntil(run, {kTickCancelSettled}));
  EXPECT_EQ(UniqueCounter() - before, named) << "a name was built after Cancel returned";
  EXPECT_EQ(run.Jobs().GetCount(), 0);
  EXPECT_EQ(run.NextJob(), 0);
  EXPECT_FALSE(run.AnySlotBusy());
}

// Cancelling: once every slot is idle the tick says the run may close.
TEST_F(RunWithoutWindow, CancelSettlesWhenEverySlotIsIdle) {
  AddSources(4);
  ConversionRun run(list, values);
  run.Prepare(4);
  run.StartExamining();
  ASSERT_TRUE(TickUntil(run, {kTickConverting, kTickAllJobsEnded}));
  run.StartCancelling();
  EXPECT_EQ(run.State(), (uint32_t)kStateCancelling);
  ASSERT_TRUE(TickUntil(run, {kTickCancelSettled}));
  EXPECT_FALSE(run.AnySlotBusy());
  EXPECT_LT(run.NextJob(), 4) << "no job goes out once cancelling";
}

}  // namespace
