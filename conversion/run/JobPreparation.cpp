/*
 * Turns a source list into finished jobs on a worker thread. Start hands the inputs to Routine,
 * whose Prepare waits for the sources' scan levels, then makes the jobs, their destinations, the
 * rule results and the scan of outputs, each stage working on what the one before left in result_.
 * A stop noticed during a wait or between slices makes Prepare return false, and ready_ then stays
 * false.
 */
#include "JobPreparation.h"

#include "ConditionalEncoding.h"
#include "Paths.h"

void JobPreparation::Start(const JobPreparationInputs& inputs) {
  // The old worker must have ended before its inputs, result and flag are replaced, since it uses
  // all three without a lock.
  Stop();
  inputs_ = inputs;
  result_.reset(new PreparedJobs());
  ready_.store(false);
  thread_.Start(Routine, this, 20000);
}

void JobPreparation::Stop() {
  // The worker looks at its stop event while a pause holds it, so a pause
  // never keeps it from stopping.
  thread_.Stop();
  if (thread_.thread) CloseHandle(thread_.thread);
  thread_.thread = nullptr;
}

bool JobPreparation::WaitReady(DWORD ms) {
  if (!thread_.thread) return false;
  // The thread also ends when it was stopped early, so an ended thread alone does not prove a
  // complete result.
  return WaitForSingleObject(thread_.thread, ms) == WAIT_OBJECT_0 && IsReady();
}

uint32_t JobPreparation::Routine(XEvent* stopEvent, void* preparation) {
  JobPreparation* p = static_cast<JobPreparation*>(preparation);
  if (p->Prepare(stopEvent)) p->ready_.store(true, std::memory_order_release);
  return 0;
}

bool JobPreparation::Prepare(XEvent* stopEvent) {
  if (!WaitForExamination(stopEvent)) return false;
  const XKeyedList<SourceFileRecord>& sources = *inputs_.sources;
  RunJobList& jobs = result_->jobs;
  BuildJobList(sources, *inputs_.settings, jobs);
  for (int64_t next = 0; next < jobs.GetCount();) {
    if (!HoldWhilePaused(stopEvent)) return false;
    // A slice handles at least 64 jobs even if its deadline has passed, so next moves on in each
    // round: 100 jobs take two slices at most.
    next = BuildJobDestinations(sources, jobs, next, GetTickCount() + kPreparationSliceMs,
                                inputs_.nameServices);
  }
  if (!HoldWhilePaused(stopEvent)) return false;
  // This needs the destinations built above, because the copy check compares them with the source
  // paths.
  ApplyConditionalEncoding();
  do {
    if (!HoldWhilePaused(stopEvent)) return false;
  } while (!result_->outputs.Step(jobs, GetTickCount() + kPreparationSliceMs));
  return true;
}

bool JobPreparation::WaitForExamination(XEvent* stopEvent) {
  const XKeyedList<SourceFileRecord>& sources = *inputs_.sources;
  for (int64_t next = 0;;) {
    const int64_t total = sources.GetCount();
    while (next < total && ReadScanLevel(*sources.GetAt(next)) >= inputs_.scanLevel) ++next;
    if (next >= total) return true;
    if (StopWithin(stopEvent, 10)) return false;
  }
}

bool JobPreparation::HoldWhilePaused(XEvent* stopEvent) {
  while (inputs_.pause && inputs_.pause->load() != 0)
    if (StopWithin(stopEvent, 10)) return false;
  return !StopWithin(stopEvent, 0);
}

bool JobPreparation::StopWithin(XEvent* stopEvent, DWORD ms) {
  if (!stopEvent || !stopEvent->handle) {
    Sleep(ms);
    return false;
  }
  return WaitForSingleObject(stopEvent->handle, ms) == WAIT_OBJECT_0;
}

void JobPreparation::ApplyConditionalEncoding() {
  ConditionRuleList rules;
  bool needsMedia = false;
  if (!ParseConditionalEncoding(inputs_.settings->effectChain.GetText(), rules, needsMedia)) return;
  RunJobList& jobs = result_->jobs;
  for (int64_t i = 0; i < jobs.GetCount(); ++i) {
    RunJob* job = jobs.GetAt(i);
    if (job->skip == 1) continue;
    const XString& source = inputs_.sources->GetAt(job->sourceIndex)->path;
    ApplyConditionalRules(*job, source, rules);
    // An output beside its source with the source's own extension is the
    // source itself: copying a file onto itself would only destroy it.
    if (job->skip != 1 && job->copyOnly && IsSameFile(job->destination, source)) {
      job->skip = 1;
      // The index is the job's place while skipped jobs are still in the list; removing them
      // shifts the places of later jobs.
      result_->copiesOntoSource.push_back(i);
    }
  }
}

void MoveJobs(RunJobList& from, RunJobList& to) {
  for (int64_t i = 0; i < from.GetCount(); ++i) to.Add(from.GetAt(i));
  // The items belong to `to` now: only the array of pointers goes.
  from.items.Free();
  from.current = nullptr;
}
