#pragma once
// The preparation of a run's jobs on a worker thread of its own, so that a
// list of thousands of files never holds the thread that shows the run. Once
// every source is examined as far as the run wants, the worker builds the
// job list, then every job's output name, then applies the conditional rules
// and checks for outputs that are taken, in job order. It holds between
// steps while the run's pause is set. Nothing it makes is seen before it has
// ended; the question about taken outputs is left to the one who takes its
// result, on that one's own thread.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "JobBuilder.h"
#include "OverwriteCheck.h"
#include "SourceFileRecord.h"
#include "WorkerThread.h"
#include "XLists.h"

// How long the worker goes between looks at its stop event and the pause, in ms.
constexpr DWORD kPreparationSliceMs = 40;

// What the worker reads, lent for its life; nothing of it is written while it runs.
struct JobPreparationInputs {
  const XKeyedList<SourceFileRecord>* sources = nullptr;
  const JobRunValues* settings = nullptr;
  OutputNameServices* nameServices = nullptr;  // may be null; used by the worker alone
  int32_t scanLevel = 1;                       // every source examined at least this far first
  const std::atomic<uint8_t>* pause = nullptr;  // non-zero: the worker holds
};

// What the worker made.
struct PreparedJobs {
  RunJobList jobs;  // with their output names and the conditional rules applied
  // Existing outputs and outputs claimed by an earlier job, in job order
  // (its Items).
  ExistingOutputScan outputs;
  // Copy jobs the rules left out because their destination is their source.
  std::vector<int64_t> copiesOntoSource;
};

class JobPreparation {
 public:
  JobPreparation() = default;
  ~JobPreparation() { Stop(); }
  JobPreparation(const JobPreparation&) = delete;
  JobPreparation& operator=(const JobPreparation&) = delete;

  // Starts the worker; a previous one is stopped first and its result dropped.
  // The inputs' lists must not change until the worker is stopped or ready.
  void Start(const JobPreparationInputs& inputs);
  // Stops the worker and waits for its end (at once when it has ended).
  void Stop();

  bool IsStarted() const { return thread_.thread != nullptr; }
  // True once the worker has prepared every job and ended.
  bool IsReady() const { return ready_.load(std::memory_order_acquire); }
  // Waits up to ms for the worker to be ready.
  bool WaitReady(DWORD ms);
  // The worker's result; only once IsReady. The taker may use it up.
  PreparedJobs& Result() { return *result_; }

 private:
  static uint32_t Routine(XEvent* stopEvent, void* preparation);
  bool Prepare(XEvent* stopEvent);
  // False when the stop event was set.
  bool WaitForExamination(XEvent* stopEvent);
  bool HoldWhilePaused(XEvent* stopEvent);
  // Waits ms or until the stop event is set; true when it is.
  static bool StopWithin(XEvent* stopEvent, DWORD ms);
  void ApplyConditionalEncoding();

  JobPreparationInputs inputs_;
  std::unique_ptr<PreparedJobs> result_{new PreparedJobs()};  // the worker's alone until ready_
  std::atomic<bool> ready_{false};
  WorkerThread thread_;
};

// Moves every job of from to the end of to, in order; from is left empty.
void MoveJobs(RunJobList& from, RunJobList& to);
