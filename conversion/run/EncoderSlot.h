#pragma once
// An encoder slot: one row of a run, with the workers that run its job, and
// the texts it makes for a job: the job's ffmpeg option text, its status text
// and the rewording of the system texts that ffmpeg prints after a file name.
#include <windows.h>

#include <atomic>
#include <cstdint>

#include "ConversionRecords.h"
#include "SourceFileRecord.h"
#include "WorkerThread.h"
#include "XLists.h"
#include "XString.h"

// The option text of an ffmpeg job: the effects' "cli_cmd" options in chain
// order, then "-threads <n>" (processors capped at 4) unless an effect gave
// "-threads", then the encoder's own "cli_cmd" options; one blank between parts.
XString BuildJobOptions(const XString& effectChain, const XString& encoderSettings,
                        uint32_t processorCount);

// The processors the system reports (at least 1).
uint32_t GetProcessorCount();

// "Encoding '<destination's name without folder and extension>'".
XString EncodingStatusText(const XString& destination);

// Error texts with the system's file texts that the child prints replaced by
// the program's own advice.
XString RewordErrorText(const XString& text);

// The duration the examination found for a source (scan level 2), for
// StartConversion; 0 when it is not known.
int64_t KnownSourceDuration(const SourceFileRecord& source);

// How long an empty status waits before it reaches the row.
constexpr uint32_t kEmptyStatusDelayMs = 2000;

// One row of a run: what its row shows is kept here (whether it is in use,
// its status text and percent), the window's SlotRowView shows it. The
// EncodeJob part is built first and torn down last. The UI thread alone
// reads and writes the job's bookkeeping (busy, done, the run's job and what
// it left); the copy worker shares the pending status, under jobMutex, and
// the pause flag and cancel event.
class EncoderSlot : public EncodeJob {
 public:
  EncoderSlot();
  // Both workers may read any of the slot's fields (the routines get the slot
  // as their argument), so both are stopped before anything is freed.
  ~EncoderSlot() override;

  // ---- The row (UI thread) ----
  // Once per slot, from the run's preparation: the slot idle, its row in
  // use or not.
  void BindRow(bool hide);
  // What both workers tell as their last step, from their next start on.
  void SetEndNotice(const WorkerEndNotice& notice);
  // From the conversion window's initialisation: the row shown afresh (no
  // status, the bar from the next tick), a job that may already run left as
  // it is.
  void AttachRow(bool hide);
  // Puts the row in use or out of it; returns the new `hidden`.
  bool ShowRow(bool visible);
  // What the row shows, as the last tick left it (UI thread).
  bool RowHidden() const { return hidden != 0; }
  const XString& RowStatus() const { return shownStatus; }
  int32_t RowPercent() const { return shownPercent; }

  // ---- The job (UI thread) ----
  // Starts a job on an idle slot; knownDurationMs as for EncodeJob::Start
  // (see KnownSourceDuration).
  void StartConversion(uint64_t sourceSize, const wchar_t* source, const wchar_t* destination,
                       bool copy, const wchar_t* encoder, const wchar_t* settings,
                       const wchar_t* effects, int64_t knownDurationMs = 0);
  // Every tick of the conversion window.
  void UpdateProgress(bool pause, bool cancel, int32_t level);
  // After the job's worker has ended.
  void FinishJob();
  bool Busy() const { return busy != 0; }  // a job is assigned and not finished
  bool Done() const { return done != 0; }  // a job has finished since the row was bound
  bool IsCopy() const { return isCopy != 0; }
  // The job's worker (the copy worker for a copy, else the runner) has ended.
  bool WorkerEnded() const;
  uint64_t JobSourceSize() const { return jobSourceSize; }
  const XString& JobSourcePath() const { return jobSourcePath; }
  const XString& JobDestinationPath() const { return jobDestinationPath; }

  // ---- The run's job on this slot ----
  // Marks the next job as the run's job `index`, whose source may have
  // further jobs: "Delete Source File" is then only reported
  // (SourceDeleteWanted) and the run deletes the source once every job of it
  // has succeeded. A slot not given one deletes the source itself.
  void AssignRunJob(int32_t index);
  int32_t RunJobIndex() const { return runJobIndex; }  // -1 when none
  // The last job ended without error or cancel.
  bool JobSucceeded() const { return jobSucceeded != 0; }
  // The last job succeeded and asked for its source's deletion.
  bool SourceDeleteWanted() const { return sourceDeleteWanted != 0; }
  // The finished job's duration once, then -1 until the next one finishes.
  int64_t TakeFinishedDuration();

  // ---- Texts ----
  // Owned by the slot, overwritten by the next call; null when no text waits.
  ResultHeader* TakeErrorResult();
  ResultHeader* TakeInformationResult();
  // The status the row shows from a coming tick: from the UI thread, or
  // from the copy worker while it runs (the ticks read it under the lock
  // only then).
  void PostStatus(const XString& text);
  XString PendingStatus() const;
  void ClearStatus();

  // ---- The copy worker's side ----
  bool CopyCancelled() const;
  bool CopyPaused() const { return copyPause.load() != 0; }
  // The copy worker's routine; argument: the EncoderSlot.
  static uint32_t RunCopy(XEvent* stopEvent, void* slot);

  // ---- For tests: a job held without a worker ----
  // The slot takes the job as StartConversion does and is busy, but no
  // worker runs: the ticks keep the job while the runner counts as starting
  // its child, until ChildStartTried (a copy ends at the next tick).
  void HoldJob(uint64_t sourceSize, const wchar_t* source, const wchar_t* destination, bool copy,
               const wchar_t* effects);

 protected:
  WorkerThread copyWorker;  // runs a plain copy; stop time-out 60000 ms
  XEvent copyCancel;        // unnamed manual-reset event, set to cancel a copy

 private:
  // A tick's step: the pending status becomes the row's, an empty one only
  // after it has waited kEmptyStatusDelayMs.
  void ShowPendingStatus();

  uint8_t isCopy = 0;
  XString jobEncoder;
  XString jobSettings;  // the encoder's settings string; its "cli_cmd" holds ffmpeg options
  XString jobEffects;   // the job's effect chain
  int32_t busy = 0;
  int32_t done = 0;
  uint64_t jobSourceSize = 0;
  XString jobSourcePath;
  XString jobDestinationPath;
  std::atomic<uint8_t> copyPause{0};
  int64_t finishedDurationMs = -1;  // -1 when nothing waits to be collected
  ResultHeader errorResult;
  ResultHeader informationResult;
  XString pendingStatus;  // under jobMutex while a copy worker runs
  uint8_t deferSourceDelete = 0;
  int32_t runJobIndex = -1;
  uint8_t jobSucceeded = 0;
  uint8_t sourceDeleteWanted = 0;

  // What the row shows; the UI thread alone reads and writes these.
  uint8_t hidden = 0;        // the row is not in use
  int32_t shownPercent = -1;
  XString shownStatus;
  uint32_t emptySince = 0;   // tick count at which an empty pendingStatus began to wait
};
