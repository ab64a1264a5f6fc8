// The conversion engine's records destroyed by the conversion window's lists,
// and the job part of an encoder slot that both threads share.
#include "ConversionRecords.h"

#include <utility>

#include "Formatting.h"

EncodeJob::~EncodeJob() {
  // A derived class's own members are already gone here, so anything of theirs that the runner
  // uses needs StopRunner earlier, in the derived destructor.
  runner.Stop();
  // The members go in reverse order: the lists, the texts, the fps mutex,
  // the runner's thread and stop-event handles, then the job's mutex.
}

// The two mutexes are taken one after the other and never together, so no lock order arises. The
// job's texts, the priority and the starting flag are left to Start.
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
    // The wait has no time limit and blocks the calling thread until the old routine returns,
    // looking again every 25 ms.
    cancelRequest = 1;
    while (!runner.HasEnded()) Sleep(25);
  }
  options = optionText;
  sourcePath = source;
  destinationPath = destination;
  encoderName = encoder;
  temporaryPath = L"";
  // This has to follow the wait, because it clears the cancel request that ended the old run; the
  // new runner would otherwise find it set.
  Reset();
  // Set after Reset, which puts 0 here. A known 180000 is kept, while 0 or less becomes -1 for
  // unknown.
  durationMs = knownDurationMs > 0 ? knownDurationMs : -1;
  // The flag goes up before the thread exists, since the runner may lower it at once and a later
  // write here would raise it again.
  starting = 1;
  priorityLevel = 0;  // the window's current level arrives with the next tick
  runner.Start(RunFfmpeg, this, 10000);
  if (!runner.thread) {
    AddError(L"Error running Halberon ffmpeg");
    starting = 0;
  }
}

// The stamp is in UTC. The line is built before the lock is taken, so other threads wait only for
// the adding; a null text logs an empty message.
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

// Log takes jobMutex again on the same thread, so the mutex must allow repeated entry. A repeated
// text is listed once but logged each time.
void EncodeJob::AddError(const wchar_t* text) {
  XMutexLock lock(jobMutex);
  if (!errors.Contains(text)) errors.Add(text);
  errorFlag = 1;
  Log(text);
}

// Joining and clearing share one lock, so a text added by the runner in between cannot be lost.
// errorFlag stays set, and Failed still answers true after the list is taken.
XString EncodeJob::TakeErrors() {
  XMutexLock lock(jobMutex);
  XString text = JoinLines(errors);
  errors.Clear();
  return text;
}

XString EncodeJob::TakeInformation() {
  XMutexLock lock(jobMutex);
  XString text = JoinLines(information);
  information.Clear();
  return text;
}

void EncodeJob::AddInformation(const wchar_t* text) {
  XMutexLock lock(jobMutex);
  information.Add(text);
}

XStringList EncodeJob::TakeLog() {
  XMutexLock lock(jobMutex);
  XStringList lines(std::move(log));
  return lines;
}

namespace {

// The caller must hold jobMutex during the copy; the returned list can then be read without it.
XStringList CopyLines(const XStringList& list) {
  XStringList lines;
  for (int64_t i = 0; i < list.GetCount(); ++i) lines.Add(*list.GetAt(i));
  return lines;
}

}  // namespace

XStringList EncodeJob::LogLines() const {
  XMutexLock lock(jobMutex);
  return CopyLines(log);
}

XStringList EncodeJob::ErrorLines() const {
  XMutexLock lock(jobMutex);
  return CopyLines(errors);
}

// ---- Requests ----

void EncodeJob::RequestCancel() { cancelRequest = 1; }
void EncodeJob::RequestPause(bool pause) { pauseRequest = pause ? 1 : 0; }
void EncodeJob::SetPriorityLevel(int32_t level) { priorityLevel = level; }
bool EncodeJob::CancelRequested() const { return cancelRequest.load() != 0; }
bool EncodeJob::PauseRequested() const { return pauseRequest.load() != 0; }
int32_t EncodeJob::PriorityLevel() const { return priorityLevel.load(); }

// ---- Progress ----

int32_t EncodeJob::Percent() const { return percent.load(); }
void EncodeJob::SetPercent(int32_t value) { percent = value; }

// fps has a mutex of its own, so reading it does not wait for work on the lists.
double EncodeJob::Fps() const {
  XMutexLock lock(fpsMutex);
  return fps;
}

void EncodeJob::SetFps(double value) {
  XMutexLock lock(fpsMutex);
  fps = value;
}

int64_t EncodeJob::DurationMs() const { return durationMs.load(); }
void EncodeJob::SetDurationMs(int64_t value) { durationMs = value; }
bool EncodeJob::Failed() const { return errorFlag.load() != 0; }
int64_t EncodeJob::ExitCode() const { return exitCode.load(); }
void EncodeJob::SetExitCode(int64_t code) { exitCode = code; }
bool EncodeJob::Starting() const { return starting.load() != 0; }
void EncodeJob::ChildStartTried() { starting = 0; }

// ---- The runner thread ----

bool EncodeJob::RunnerEnded() const { return runner.HasEnded(); }
void EncodeJob::StopRunner() { runner.Stop(); }

// ---- What the job works on ----

const XString& EncodeJob::SourcePath() const { return sourcePath; }
// These getters return references without a lock, which holds only because Start changes the texts
// after the previous runner has ended.
const XString& EncodeJob::DestinationPath() const { return destinationPath; }
const XString& EncodeJob::EncoderName() const { return encoderName; }
const XString& EncodeJob::Options() const { return options; }
void EncodeJob::SetOptions(const XString& text) { options = text; }

// Returned by value, because the runner may set the path while another thread is reading it.
XString EncodeJob::TemporaryPath() const {
  XMutexLock lock(jobMutex);
  return temporaryPath;
}

void EncodeJob::SetTemporaryPath(const XString& path) {
  XMutexLock lock(jobMutex);
  temporaryPath = path;
}
