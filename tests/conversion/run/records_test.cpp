// The conversion engine's records as the conversion window's lists destroy
// them: an encoder slot stops both its workers before anything they read goes,
// and clearing the result and job lists releases every record.
#include <windows.h>
#include <psapi.h>

#include <atomic>
#include <string>

#include <gtest/gtest.h>

#include "EncoderSlot.h"

namespace {

// A slot whose workers run the test's own routines.
class ProbedSlot : public EncoderSlot {
 public:
  void StartOnCopyWorker(WorkerRoutine routine, void* argument) { copyWorker.Start(routine, argument, 60000); }
  void StartOnRunner(WorkerRoutine routine, void* argument) { runner.Start(routine, argument, 10000); }
  HANDLE CopyWorkerThread() const { return copyWorker.thread; }
  HANDLE RunnerThread() const { return runner.thread; }
  HANDLE CopyCancelEvent() const { return copyCancel.handle; }
  const ResultHeader* errorResult = nullptr;  // as the last TakeErrorResult left it
};

// What a winding-down worker saw of its slot.
struct SlotProbe {
  ProbedSlot* slot = nullptr;
  std::atomic<int> sawStop{0};
  std::atomic<int> slotIntact{0};
  std::atomic<int> finished{0};
};

std::wstring LongText(wchar_t c) { return std::wstring(300, c); }

// Like a copy worker finishing its current block: once asked to stop it still
// takes a moment, then uses the slot's cancel event and texts.
uint32_t WindDownRoutine(XEvent* stop, void* arg) {
  SlotProbe* p = static_cast<SlotProbe*>(arg);
  while (!IsSignalled(stop)) Sleep(1);
  p->sawStop = 1;
  Sleep(150);
  ProbedSlot* s = p->slot;
  bool eventOpen = s->CopyCancelEvent() && WaitForSingleObject(s->CopyCancelEvent(), 0) != WAIT_FAILED;
  bool textsThere = s->JobSourcePath() == LongText(L's').c_str() &&
                    s->errorResult->text == LongText(L'e').c_str() &&
                    s->PendingStatus() == L"Encoding 'clip'";
  p->slotIntact = eventOpen && textsThere;
  p->finished = 1;
  return 0;
}

void FillSlot(ProbedSlot* s) {
  s->HoldJob(1000, LongText(L's').c_str(), LongText(L'd').c_str(), false, L"");
  s->AddError(LongText(L'e').c_str());
  s->errorResult = s->TakeErrorResult();
  s->PostStatus(XString(L"Encoding 'clip'"));
  s->AddError(L"an error");
  s->Log(L"a line");
}

// Which of the slot's workers runs the winding-down routine.
struct TeardownCase {
  const char* name;
  bool copyWorker;
  bool runner;
};

class EncoderSlotTeardown : public ::testing::TestWithParam<TeardownCase> {};

TEST_P(EncoderSlotTeardown, StopsBothWorkersBeforeFreeing) {
  const TeardownCase& c = GetParam();
  SlotProbe copyProbe, runnerProbe;
  {
    XKeyedList<ProbedSlot> slots;
    ProbedSlot* s = slots.AddNew();
    FillSlot(s);
    copyProbe.slot = runnerProbe.slot = s;
    if (c.copyWorker) s->StartOnCopyWorker(WindDownRoutine, &copyProbe);
    if (c.runner) s->StartOnRunner(WindDownRoutine, &runnerProbe);
    if (c.copyWorker) {
      ASSERT_NE(s->CopyWorkerThread(), nullptr);
    }
    if (c.runner) {
      ASSERT_NE(s->RunnerThread(), nullptr);
    }
    Sleep(20);
    slots.Clear();  // destroys the slot while its workers run
    EXPECT_EQ(slots.GetCount(), 0);
    EXPECT_EQ(slots.current, nullptr);
  }
  if (c.copyWorker) {
    EXPECT_EQ(copyProbe.sawStop.load(), 1);
    EXPECT_EQ(copyProbe.finished.load(), 1) << "the slot was gone before its copy worker ended";
    EXPECT_EQ(copyProbe.slotIntact.load(), 1) << "the copy worker found its slot partly freed";
  }
  if (c.runner) {
    EXPECT_EQ(runnerProbe.sawStop.load(), 1);
    EXPECT_EQ(runnerProbe.finished.load(), 1) << "the slot was gone before its runner ended";
    EXPECT_EQ(runnerProbe.slotIntact.load(), 1) << "the runner found its slot partly freed";
  }
}

INSTANTIATE_TEST_SUITE_P(Workers, EncoderSlotTeardown,
                         ::testing::Values(TeardownCase{"CopyWorker", true, false},
                                           TeardownCase{"Runner", false, true},
                                           TeardownCase{"Both", true, true}),
                         [](const ::testing::TestParamInfo<TeardownCase>& i) { return i.param.name; });

TEST(EncoderSlotTeardown, IdleSlotAndEndedWorkersGoWithoutWaiting) {
  XKeyedList<ProbedSlot> slots;
  for (int i = 0; i < kEncoderSlotCount; ++i) FillSlot(slots.AddNew());
  slots.GetAt(3)->StartOnCopyWorker(NoOp, nullptr);
  slots.GetAt(5)->StartOnRunner(NoOp, nullptr);
  WaitForSingleObject(slots.GetAt(3)->CopyWorkerThread(), 5000);
  WaitForSingleObject(slots.GetAt(5)->RunnerThread(), 5000);
  EXPECT_NE(slots.GetAt(0)->CopyCancelEvent(), nullptr) << "the cancel event is made with the slot";
  DWORD t0 = GetTickCount();
  slots.Clear();
  // Well below the shortest stop time-out (the runner's 10 s), which is
  // what a slot that waited for its workers would take, and far above what
  // a busy machine adds to sixteen slots that wait for nothing.
  EXPECT_LT(GetTickCount() - t0, 5000u);
  EXPECT_EQ(slots.GetCount(), 0);
}

// A job whose runner runs the test's own routine once its own run has ended.
class ProbedJob : public EncodeJob {
 public:
  void StartOnRunner(WorkerRoutine routine, void* argument) { runner.Start(routine, argument, 10000); }
  bool LockReady() const { return jobMutex.IsReady(); }
  XMutex& Lock() const { return jobMutex; }
};

// A runner that keeps using the job's fields until it is told to stop.
struct JobProbe {
  ProbedJob* job = nullptr;
  std::atomic<int> finished{0};
  std::atomic<int> intact{0};
};

uint32_t JobRoutine(XEvent* stop, void* arg) {
  JobProbe* p = static_cast<JobProbe*>(arg);
  while (!IsSignalled(stop)) Sleep(1);
  Sleep(100);
  XMutexLock lock(p->job->Lock());
  p->intact = p->job->LockReady() && p->job->LogLines().GetCount() == 1 &&
              p->job->SourcePath() == LongText(L'x').c_str();
  p->finished = 1;
  return 0;
}

TEST(EncodeJobTeardown, StopsTheRunnerFirst) {
  JobProbe probe;
  ProbedJob* job = new ProbedJob;
  // A source that is not there: the job's own run ends at once.
  job->Start(L"", LongText(L'x').c_str(), L"", L"");
  const DWORD t0 = GetTickCount();
  while (!job->RunnerEnded() && GetTickCount() - t0 < 30000) Sleep(5);
  ASSERT_TRUE(job->RunnerEnded());
  job->Reset();
  job->Log(L"line");
  probe.job = job;
  job->StartOnRunner(JobRoutine, &probe);
  Sleep(20);
  delete job;
  EXPECT_EQ(probe.finished.load(), 1);
  EXPECT_EQ(probe.intact.load(), 1);
}

size_t PrivateBytes() {
  PROCESS_MEMORY_COUNTERS_EX pmc = {};
  pmc.cb = sizeof pmc;
  GetProcessMemoryInfo(GetCurrentProcess(), (PROCESS_MEMORY_COUNTERS*)&pmc, sizeof pmc);
  return pmc.PrivateUsage;
}

// Rounds of filling and clearing the two lists with large texts: a record whose
// texts or lines were not released would cost about 100 MB per round.
TEST(RecordLists, ClearReleasesEveryRecord) {
  const std::wstring big(64 * 1024, L'z');
  XKeyedList<ConversionResult> results;
  XOwnedList<ConversionJob> jobs;
  auto round = [&] {
    for (int i = 0; i < 50; ++i) {
      ConversionResult* r = results.AddNew();
      r->encoderName = big.c_str();
      r->sourcePath = big.c_str();
      r->destinationPath = big.c_str();
      for (int k = 0; k < 4; ++k) r->lines.Add(big.c_str());
      ConversionJob* j = jobs.AddNew();
      XString* texts[] = {&j->destination,     &j->encoderName,  &j->outputExtension,
                          &j->encoderSettings, &j->effectChain,  &j->outputFolder,
                          &j->namingTemplate};
      for (XString* t : texts) *t = big.c_str();
    }
    EXPECT_EQ(results.GetCount(), 50);
    EXPECT_EQ(jobs.GetCount(), 50);
    results.Clear();
    jobs.Clear();
    EXPECT_EQ(results.GetCount(), 0);
    EXPECT_EQ(results.current, nullptr);
    EXPECT_EQ(jobs.GetCount(), 0);
    EXPECT_EQ(jobs.current, nullptr);
  };
  round();
  round();
  size_t before = PrivateBytes();
  for (int i = 0; i < 20; ++i) round();
  size_t after = PrivateBytes();
  EXPECT_LT(after, before + 64u * 1024 * 1024) << "cleared records kept their memory";
}

TEST(RecordLists, RemovingTheCurrentJobLeavesNoCurrent) {
  XOwnedList<ConversionJob> jobs;
  jobs.AddNew()->destination = L"a";
  ConversionJob* last = jobs.AddNew();
  last->destination = L"b";
  EXPECT_EQ(jobs.current, last);
  jobs.RemoveAt(1);
  EXPECT_EQ(jobs.current, nullptr);
  ASSERT_EQ(jobs.GetCount(), 1);
  EXPECT_TRUE(jobs.GetAt(0)->destination == L"a");
  jobs.RemoveAt(1);  // past the end: nothing
  EXPECT_EQ(jobs.GetCount(), 1);
}

}  // namespace
