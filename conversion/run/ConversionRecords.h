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
