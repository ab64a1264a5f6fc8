#pragma once
// The conversion engine's records: the ffmpeg job an encoder slot runs, what
// a finished slot hands over, the error and information entries, and the
// jobs of a run. The slot itself is declared in EncoderSlot.h.
#include <windows.h>

#include <atomic>
#include <cstdint>

#include "WorkerThread.h"
#include "XLists.h"
#include "XMutex.h"
#include "XPipe.h"
#include "XString.h"

// The number of encoder slots of a run: the rows of the conversion window.
constexpr int32_t kEncoderSlotCount = 16;

// The part of an encoder slot that the ffmpeg runner works on. Words that the
// UI thread writes and the runner reads (or the other way round) are atomics;
// the lists and the temporary path go under jobMutex, fps under fpsMutex.
// The job's texts are set by Start, and while a runner runs only the runner
// changes them.
class EncodeJob {
 public:
  EncodeJob() = default;
  // Stops the runner before anything it reads goes.
  virtual ~EncodeJob();
  EncodeJob(const EncodeJob&) = delete;
  EncodeJob& operator=(const EncodeJob&) = delete;

  // ---- The job (UI thread) ----
  // Starts the runner on a new job (an earlier run is cancelled and awaited).
  // A known duration above 0 spares the runner its own probe of the source.
  void Start(const wchar_t* optionText, const wchar_t* source, const wchar_t* destination,
             const wchar_t* encoder, int64_t knownDurationMs = 0);
  // Clears the job's flags, progress and lists.
  void Reset();

  // ---- Requests: the ticks ask, the runner follows ----
  void RequestCancel();
  void RequestPause(bool pause);
  // 0 normal, 1 above normal, 2 below normal, 3 idle.
  void SetPriorityLevel(int32_t level);
  bool CancelRequested() const;
  bool PauseRequested() const;
  int32_t PriorityLevel() const;

  // ---- Progress: the runner reports, any thread reads ----
  // Progress of the running job; may exceed 100.
  int32_t Percent() const;
  void SetPercent(int32_t percent);
  // Frames per second last reported by the child.
  double Fps() const;
  void SetFps(double fps);
  // Source duration: handed in when the source was already examined, else
  // -1 until the runner's probe has found one (it stays -1 when none is found).
  int64_t DurationMs() const;
  void SetDurationMs(int64_t durationMs);
  // Set by every error text: the job has failed.
  bool Failed() const;
  // The child's exit code once it has ended by itself; -1 otherwise.
  int64_t ExitCode() const;
  void SetExitCode(int64_t code);
  // From Start until the runner has tried to start the child.
  bool Starting() const;
  void ChildStartTried();

  // ---- The runner thread ----
  // True when a runner is held and its routine has returned.
  bool RunnerEnded() const;
  void StopRunner();

  // ---- What the job works on ----
  const XString& SourcePath() const;
  const XString& DestinationPath() const;  // where the output stands at the end
  const XString& EncoderName() const;
  const XString& Options() const;          // the ffmpeg option text of the job
  void SetOptions(const XString& options);
  // The run's own output: a unique file beside the destination with the same
  // extension, moved into place only when the job succeeds. Empty until the
  // runner has reserved it.
  XString TemporaryPath() const;
  void SetTemporaryPath(const XString& path);

  // ---- Texts: any thread ----
  void Log(const wchar_t* text);
  void AddError(const wchar_t* text);  // each text at most once
  void AddInformation(const wchar_t* text);
  // The list joined with CR LF, the list emptied.
  XString TakeErrors();
  XString TakeInformation();
  // The log lines, the log emptied.
  XStringList TakeLog();
  // Copies of the lists as they stand.
  XStringList LogLines() const;
  XStringList ErrorLines() const;

  // ---- The runner's routine and its pieces ----
  // The runner's routine; argument: the EncodeJob.
  static uint32_t RunFfmpeg(XEvent* stopEvent, void* job);
  // Takes what the child wrote to its two pipes since the last call: error
  // lines become error texts, output lines log lines. True when either
  // pipe gave anything.
  bool ScanOutput(XPipe& standardOutput, XPipe& standardError);
  // Joins every option of the name into one; see FfmpegRunner.h.
  static XString MergeFilterOptions(const wchar_t* name, const XString& text);

 protected:
  // Guards the lists, the temporary path and the slot's pending status.
  mutable XMutex jobMutex;
  WorkerThread runner;  // runs RunFfmpeg; stop time-out 10000 ms
  // As Start does until the runner has tried to start the child.
  void MarkStarting() { starting = 1; }

 private:
  std::atomic<int64_t> durationMs{0};
  std::atomic<uint8_t> errorFlag{0};
  std::atomic<int32_t> percent{0};
  mutable XMutex fpsMutex;  // guards fps
  double fps = 0;
  XString options;
  std::atomic<uint8_t> starting{0};
  std::atomic<uint8_t> cancelRequest{0};
  std::atomic<int32_t> priorityLevel{0};
  std::atomic<uint8_t> pauseRequest{0};
  XString sourcePath;
  XString destinationPath;
  XString encoderName;
  XStringList errors;
  XStringList information;
  XStringList log;
  XString temporaryPath;
  std::atomic<int64_t> exitCode{-1};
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
