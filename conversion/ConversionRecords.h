#pragma once
// The conversion engine's records that the conversion window keeps in owning
// lists: an encoder slot with its workers, what a finished slot hands over,
// the error and information entries, and the jobs of a run.
#include "WorkerThread.h"
#include "XLists.h"
#include "XString.h"

// The part of an encoder slot that the ffmpeg runner works on.
class EncodeJob {
 public:
  XMutex jobMutex;     // guards errors, information and log
  XMutex fpsMutex;     // guards the child's frames per second
  WorkerThread runner;  // runs the ffmpeg child; stop time-out 10000 ms
  XString options;
  XString sourcePath;
  XString destinationPath;
  XString encoderName;
  XStringList errors;
  XStringList information;
  XStringList log;

  EncodeJob() = default;
  // Stops the runner before anything it reads goes.
  virtual ~EncodeJob();
  EncodeJob(const EncodeJob&) = delete;
  EncodeJob& operator=(const EncodeJob&) = delete;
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
  WorkerThread copyWorker;  // runs a plain copy; stop time-out 60000 ms
  XString jobEncoder;
  XString jobSettings;
  XString jobEffects;
  XString jobSourcePath;
  XString jobDestinationPath;
  XEvent copyCancel;  // unnamed manual-reset event, set to cancel a copy
  ResultHeader errorResult;
  ResultHeader informationResult;
  XString shownStatus;
  XString pendingStatus;

  EncoderSlot();
  // Both workers may read any of the slot's fields (the routines get the slot
  // as their argument), so both are stopped before anything is freed.
  ~EncoderSlot() override;
};
