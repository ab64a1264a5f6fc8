#pragma once
// The conversion engine's records that the conversion window keeps in owning
// lists: an encoder slot with its workers, what a finished slot hands over,
// the error and information entries, and the jobs of a run.
#include <windows.h>

#include <atomic>
#include <cstdint>

#include "WorkerThread.h"
#include "XLists.h"
#include "XMutex.h"
#include "XPipe.h"
#include "XString.h"

class frmConverting;

// The number of encoder slots of a run: the rows of the conversion window.
constexpr int32_t kEncoderSlotCount = 16;

// The part of an encoder slot that the ffmpeg runner works on. Words that the
// UI thread writes and the runner reads (or the other way round) are atomics;
// the lists go under jobMutex, fps under fpsMutex.
class EncodeJob {
 public:
  XMutex jobMutex;                      // guards errors, information, log and the slot's pendingStatus
  // Source duration: handed in when the source was already examined, else
  // -1 until the runner's probe has found one (it stays -1 when none is found).
  std::atomic<int64_t> durationMs{0};
  std::atomic<uint8_t> errorFlag{0};    // set by every error text: the job has failed
  std::atomic<int32_t> percent{0};      // progress of the running job; may exceed 100
  XMutex fpsMutex;                      // guards fps
  double fps = 0;                       // frames per second last reported by the child
  WorkerThread runner;                  // runs RunFfmpeg; stop time-out 10000 ms
  XString options;                      // the ffmpeg option text of the job
  std::atomic<uint8_t> starting{0};     // set by Start until the runner has tried to start the child
  std::atomic<uint8_t> cancelRequest{0};
  std::atomic<int32_t> priorityLevel{0};  // 0 normal, 1 above normal, 2 below normal, 3 idle
  std::atomic<uint8_t> pauseRequest{0};
  XString sourcePath;
  XString destinationPath;              // where the output stands at the end
  XString encoderName;
  XStringList errors;                   // each text at most once
  XStringList information;
  XStringList log;
  // The run's own output: a unique file beside destinationPath with the same
  // extension, moved into place only when the job succeeds. Empty until the
  // runner has reserved it.
  XString temporaryPath;
  // The child's exit code once it has ended by itself; -1 otherwise.
  std::atomic<int64_t> exitCode{-1};

  EncodeJob() = default;
  // Stops the runner before anything it reads goes.
  virtual ~EncodeJob();
  EncodeJob(const EncodeJob&) = delete;
  EncodeJob& operator=(const EncodeJob&) = delete;

  // Starts the runner on a new job (an earlier run is cancelled and awaited).
  // A known duration above 0 spares the runner its own probe of the source.
  void Start(const wchar_t* optionText, const wchar_t* source, const wchar_t* destination,
             const wchar_t* encoder, int64_t knownDurationMs = 0);
  // Clears the job's flags, progress and lists.
  void Reset();
  // Both callable from any thread.
  void Log(const wchar_t* text);
  void AddError(const wchar_t* text);
  // The list joined with CR LF, the list emptied; the caller holds jobMutex.
  XString TakeErrors();
  XString TakeInformation();

  // The runner's routine; argument: the EncodeJob.
  static uint32_t RunFfmpeg(XEvent* stopEvent, void* job);
  // Takes what the child wrote to its two pipes since the last call: error
  // lines become error texts, output lines log lines. True when either
  // pipe gave anything.
  bool ScanOutput(XPipe& standardOutput, XPipe& standardError);
  // Joins every option of the name into one; see FfmpegRunner.h.
  static XString MergeFilterOptions(const wchar_t* name, const XString& text);
};

// What a finished slot hands to the conversion window.
struct ResultHeader {
  XString sourcePath;
  XString destinationPath;
  XString text;  // the job's texts joined with CR LF
};

// One entry of the conversion window's error or information list.
struct ConversionResult {
  XString encoderName;
  XString sourcePath;
  XString destinationPath;
  XStringList lines;  // destroyed first
};

// One unit of work of a run.
struct ConversionJob {
  XString destination;
  XString encoderName;
  XString outputExtension;
  XString encoderSettings;
  XString effectChain;
  XString outputFolder;
  XString namingTemplate;
};

// One row of the conversion window; the EncodeJob part is built first and
// torn down last.
class EncoderSlot : public EncodeJob {
 public:
  uint8_t isCopy = 0;
  WorkerThread copyWorker;  // runs a plain copy; stop time-out 60000 ms
  frmConverting* window = nullptr;  // lent; never freed here
  HWND dialog = nullptr;            // the window's dialog, parent of the row's controls
  XString jobEncoder;
  XString jobSettings;  // the encoder's settings string; its "cli_cmd" holds ffmpeg options
  XString jobEffects;   // the job's effect chain
  int32_t statusControlId = 0;
  int32_t labelControlId = 0;
  int32_t barX = 0;
  int32_t barY = 0;
  int32_t barWidth = 0;   // size of the window's row-bar bitmap
  int32_t barHeight = 0;
  uint8_t hidden = 0;
  int32_t busy = 0;          // a job is assigned and not finished
  int32_t done = 0;          // a job has finished on this row since it was bound
  int32_t shownPercent = -1;
  uint64_t jobSourceSize = 0;
  XString jobSourcePath;
  XString jobDestinationPath;
  std::atomic<uint8_t> copyPause{0};
  XEvent copyCancel;  // unnamed manual-reset event, set to cancel a copy
  int64_t finishedDurationMs = -1;  // -1 when nothing waits to be collected
  ResultHeader errorResult;
  ResultHeader informationResult;
  XString shownStatus;
  XString pendingStatus;
  uint32_t emptySince = 0;  // tick count at which an empty pendingStatus began to wait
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

  // Once per slot, from the run's preparation: the slot idle, bound to the
  // controls given.
  void BindProgressControls(frmConverting* owner, HWND dialogWindow, int32_t statusId,
                            int32_t labelId, int32_t x, int32_t y, bool hide,
                            int32_t barW = 0, int32_t barH = 0);
  // From the conversion window's initialisation: the row's controls, with
  // a job that may already run left as it is.
  void AttachProgressControls(frmConverting* owner, HWND dialogWindow, int32_t statusId,
                              int32_t labelId, int32_t x, int32_t y, bool hide,
                              int32_t barW = 0, int32_t barH = 0);
  // Shows or hides the row; returns the new `hidden`.
  bool ShowRow(bool visible);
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
  void InvalidateProgress();

  // The copy worker's routine; argument: the EncoderSlot.
  static uint32_t RunCopy(XEvent* stopEvent, void* slot);
};
