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
// EncodeJob part is built first and torn down last.
class EncoderSlot : public EncodeJob {
 public:
  uint8_t isCopy = 0;
  WorkerThread copyWorker;  // runs a plain copy; stop time-out 60000 ms
  XString jobEncoder;
  XString jobSettings;  // the encoder's settings string; its "cli_cmd" holds ffmpeg options
  XString jobEffects;   // the job's effect chain
  int32_t busy = 0;          // a job is assigned and not finished
  int32_t done = 0;          // a job has finished on this row since it was bound
  uint64_t jobSourceSize = 0;
  XString jobSourcePath;
  XString jobDestinationPath;
  std::atomic<uint8_t> copyPause{0};
  XEvent copyCancel;  // unnamed manual-reset event, set to cancel a copy
  int64_t finishedDurationMs = -1;  // -1 when nothing waits to be collected
  ResultHeader errorResult;
  ResultHeader informationResult;
  XString pendingStatus;
  // Set by a run, whose source may have further jobs: "Delete Source File"
  // is then only reported (sourceDeleteWanted) and the run deletes the
  // source once every job of it has succeeded. Clear: the slot deletes it.
  uint8_t deferSourceDelete = 0;
  int32_t runJobIndex = -1;        // the run's index of the job on this slot
  uint8_t jobSucceeded = 0;        // the last job ended without error or cancel
  uint8_t sourceDeleteWanted = 0;  // the last job succeeded and asked for its source's deletion

  EncoderSlot();
  // Both workers may read any of the slot's fields (the routines get the slot
  // as their argument), so both are stopped before anything is freed.
  ~EncoderSlot() override;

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
  // Starts a job on an idle slot; knownDurationMs as for EncodeJob::Start
  // (see KnownSourceDuration).
  void StartConversion(uint64_t sourceSize, const wchar_t* source, const wchar_t* destination,
                       bool copy, const wchar_t* encoder, const wchar_t* settings,
                       const wchar_t* effects, int64_t knownDurationMs = 0);
  // Every tick of the conversion window.
  void UpdateProgress(bool pause, bool cancel, int32_t level);
  // After the job's worker has ended.
  void FinishJob();
  // Owned by the slot, overwritten by the next call; null when no text waits.
  ResultHeader* TakeErrorResult();
  ResultHeader* TakeInformationResult();
  void ClearStatus();

  // The copy worker's routine; argument: the EncoderSlot.
  static uint32_t RunCopy(XEvent* stopEvent, void* slot);

 private:
  // A tick's step: the pending status becomes the row's, an empty one only
  // after it has waited kEmptyStatusDelayMs.
  void ShowPendingStatus();

  // What the row shows; the UI thread alone reads and writes these.
  uint8_t hidden = 0;        // the row is not in use
  int32_t shownPercent = -1;
  XString shownStatus;
  uint32_t emptySince = 0;   // tick count at which an empty pendingStatus began to wait
};
