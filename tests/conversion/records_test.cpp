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

// What a winding-down worker saw of its slot.
struct SlotProbe {
  EncoderSlot* slot = nullptr;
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
  EncoderSlot* s = p->slot;
  bool eventOpen = s->copyCancel.handle && WaitForSingleObject(s->copyCancel.handle, 0) != WAIT_FAILED;
  bool textsThere = s->jobSourcePath == LongText(L's').c_str() &&
                    s->errorResult.text == LongText(L'e').c_str() &&
                    s->pendingStatus == L"Encoding 'clip'";
  p->slotIntact = eventOpen && textsThere;
  p->finished = 1;
  return 0;
}

void FillSlot(EncoderSlot* s) {
  s->jobSourcePath = LongText(L's').c_str();
  s->jobDestinationPath = LongText(L'd').c_str();
  s->errorResult.text = LongText(L'e').c_str();
  s->pendingStatus = L"Encoding 'clip'";
  s->errors.Add(L"an error");
  s->log.Add(L"[date time] a line");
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
    XKeyedList<EncoderSlot> slots;
    EncoderSlot* s = slots.AddNew();
    FillSlot(s);
    copyProbe.slot = runnerProbe.slot = s;
    if (c.copyWorker) s->copyWorker.Start(WindDownRoutine, &copyProbe, 60000);
    if (c.runner) s->runner.Start(WindDownRoutine, &runnerProbe, 10000);
    if (c.copyWorker) {
      ASSERT_NE(s->copyWorker.thread, nullptr);
    }
    if (c.runner) {
      ASSERT_NE(s->runner.thread, nullptr);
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
  XKeyedList<EncoderSlot> slots;
  for (int i = 0; i < kEncoderSlotCount; ++i) FillSlot(slots.AddNew());
  slots.GetAt(3)->copyWorker.Start(NoOp, nullptr, 60000);
  slots.GetAt(5)->runner.Start(NoOp, nullptr, 10000);
  WaitForSingleObject(slots.GetAt(3)->copyWorker.thread, 5000);
  WaitForSingleObject(slots.GetAt(5)->runner.thread, 5000);
  EXPECT_NE(slots.GetAt(0)->copyCancel.handle, nullptr) << "the cancel event is made with the slot";
  DWORD t0 = GetTickCount();
  slots.Clear();
  // Well below the shortest stop time-out (the runner's 10 s), which is
  // what a slot that waited for its workers would take, and far above what
  // a busy machine adds to sixteen slots that wait for nothing.
  EXPECT_LT(GetTickCount() - t0, 5000u);
  EXPECT_EQ(slots.GetCount(), 0);
}

// A runner that keeps using the job's fields until it is told to stop.
struct JobProbe {
  EncodeJob* job = nullptr;
  std::atomic<int> finished{0};
  std::atomic<int> intact{0};
};

uint32_t JobRoutine(XEvent* stop, void* arg) {
  JobProbe* p = static_cast<JobProbe*>(arg);
  while (!IsSignalled(stop)) Sleep(1);
  Sleep(100);
  XMutexLock lock(p->job->jobMutex);
  p->intact = p->job->jobMutex.IsReady() && p->job->log.GetCount() == 1 &&
              p->job->sourcePath == LongText(L'x').c_str();
  p->finished = 1;
  return 0;
}

TEST(EncodeJobTeardown, StopsTheRunnerFirst) {
  JobProbe probe;
  EncodeJob* job = new EncodeJob;
  job->sourcePath = LongText(L'x').c_str();
  job->log.Add(L"line");
  probe.job = job;
  job->runner.Start(JobRoutine, &probe, 10000);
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
