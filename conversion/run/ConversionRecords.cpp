// The conversion engine's records destroyed by the conversion window's lists,
// and the job part of an encoder slot that both threads share.
#include "ConversionRecords.h"

#include "Formatting.h"

EncodeJob::~EncodeJob() {
  runner.Stop();
  // The members go in reverse order: the lists, the texts, the runner's thread
  // and stop-event handles, then both mutexes.
}

void EncodeJob::Reset() {
  errorFlag = 0;
  {
    XMutexLock lock(fpsMutex);
    fps = 0;
  }
  percent = 0;
  cancelRequest = 0;
  {
    XMutexLock lock(jobMutex);
    errors.Clear();
    information.Clear();
    log.Clear();
  }
  pauseRequest = 0;
  durationMs = 0;
  exitCode = -1;
}

void EncodeJob::Start(const wchar_t* optionText, const wchar_t* source,
                      const wchar_t* destination, const wchar_t* encoder,
                      int64_t knownDurationMs) {
  starting = 0;
  // An earlier run still going reads these texts: it is cancelled and awaited
  // before they change.
  if (runner.thread && !runner.HasEnded()) {
    cancelRequest = 1;
    while (!runner.HasEnded()) Sleep(25);
  }
  options = optionText;
  sourcePath = source;
  destinationPath = destination;
  encoderName = encoder;
  temporaryPath = L"";
  Reset();
  durationMs = knownDurationMs > 0 ? knownDurationMs : -1;
  starting = 1;
  priorityLevel = 0;  // the window's current level arrives with the next tick
  runner.Start(RunFfmpeg, this, 10000);
  if (!runner.thread) {
    AddError(L"Error running Halberon ffmpeg");
    starting = 0;
  }
}

void EncodeJob::Log(const wchar_t* text) {
  SYSTEMTIME now;
  GetSystemTime(&now);
  XString date = FormatDatePicture(now, GetShortDatePicture().GetText());
  XString time = FormatTimePicture(now, L"HH':'mm':'ss");
  XString line;
  line.Format(L"[%s %s] %s", date.GetText(), time.GetText(), text ? text : L"");
  XMutexLock lock(jobMutex);
  log.Add(line.GetText());
}

void EncodeJob::AddError(const wchar_t* text) {
  XMutexLock lock(jobMutex);
  if (!errors.Contains(text)) errors.Add(text);
  errorFlag = 1;
  Log(text);
}

XString EncodeJob::TakeErrors() {
  XString text = JoinLines(errors);
  errors.Clear();
  return text;
}

XString EncodeJob::TakeInformation() {
  XString text = JoinLines(information);
  information.Clear();
  return text;
}
