// One row of the conversion window: it starts a job on its worker, follows it
// on the window's ticks, runs the job's after-conversion entries and hands
// its texts over.
#include "EncoderSlot.h"

#include <windows.h>

#include "CopyJob.h"
#include "DspEffectChain.h"
#include "OptionString.h"
#include "Paths.h"

namespace {

// An option string's "cli_cmd" item with the given quote token turned back
// into double quotes; empty when there is none.
XString CommandItem(const XString& settings, const wchar_t* quoteToken) {
  XKeyedStrings pairs;
  ParseOptions(pairs, settings.GetText(), 1);
  XString value;
  if (!pairs.Get(L"cli_cmd", value) || value.IsEmpty()) return XString();
  value.Replace(quoteToken, L"\"");
  return value;
}

void AppendPart(XString& text, const XString& part) {
  if (part.IsEmpty()) return;
  if (!text.IsEmpty()) text += L" ";
  text += part;
}

}  // namespace

XString BuildJobOptions(const XString& effectChain, const XString& encoderSettings,
                        uint32_t processorCount) {
  XString text;
  XKeyedStrings effects;
  ReadDspEffectChain(effectChain.GetText(), effects);
  for (int64_t i = 0; i < effects.GetCount(); ++i)
    AppendPart(text, CommandItem(*effects.values.GetAt(i), kOptQuoteCommand));
  // Only an effect's own thread option replaces the automatic one.
  if (text.Find(L"-threads") == 0) {
    uint32_t threads = processorCount > 4 ? 4 : processorCount;
    XString part;
    part.Format(L"-threads %u", threads);
    AppendPart(text, part);
  }
  AppendPart(text, CommandItem(encoderSettings, kOptQuote));
  return text;
}

uint32_t GetProcessorCount() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors ? info.dwNumberOfProcessors : 1;
}

XString EncodingStatusText(const XString& destination) {
  XString name;
  GetNameWithoutExtension(destination, name);
  XString status;
  status.Format(L"Encoding '%s'", name.GetText());
  return status;
}

XString RewordErrorText(const XString& text) {
  XString out = text;
  out.Replace(L"No such file or directory",
              L"Error writing to destination file (check location exists and Trevalo has write "
              L"access to folder)");
  out.Replace(L"Permission denied",
              L"Error overwriting destination file (check no other program has the file open "
              L"and the file is not read only)");
  return out;
}

int64_t KnownSourceDuration(const SourceFileRecord& source) {
  if (ReadScanLevel(source) < 2) return 0;
  uint64_t duration = source.durationMs;
  return duration > (uint64_t)INT64_MAX ? INT64_MAX : (int64_t)duration;
}

// ---- EncoderSlot ----

EncoderSlot::EncoderSlot() { copyCancel.Create(nullptr); }

EncoderSlot::~EncoderSlot() {
  // Before any member of the slot (or of its EncodeJob part) is destroyed.
  copyWorker.Stop();
  runner.Stop();
}

void EncoderSlot::BindRow(bool hide) {
  emptySince = 0;
  busy = 0;
  finishedDurationMs = -1;
  done = 0;
  copyPause = 0;
  AttachRow(hide);
}

void EncoderSlot::SetEndNotice(const WorkerEndNotice& notice) {
  runner.SetEndNotice(notice);
  copyWorker.SetEndNotice(notice);
}

void EncoderSlot::AttachRow(bool hide) {
  // The row shows the job's status and bar again from the next tick.
  shownPercent = -1;
  shownStatus = L"";
  ShowRow(!hide);
}

bool EncoderSlot::ShowRow(bool visible) {
  hidden = visible ? 0 : 1;
  return hidden != 0;
}

void EncoderSlot::StartConversion(uint64_t sourceSize, const wchar_t* source,
                                  const wchar_t* destination, bool copy, const wchar_t* encoder,
                                  const wchar_t* settings, const wchar_t* effects,
                                  int64_t knownDurationMs) {
  jobEncoder = encoder;
  jobSettings = settings;
  jobEffects = effects;
  shownPercent = -1;
  shownStatus = L"";  // the control keeps its text until the next tick

  if (copyWorker.thread) {
    copyWorker.Stop();
    CloseHandle(copyWorker.thread);
    copyWorker.thread = nullptr;
    copyWorker.stopEvent.Close();
  }
  jobSourceSize = sourceSize;
  jobSourcePath = source;
  jobDestinationPath = destination;
  isCopy = copy ? 1 : 0;
  copyPause = 0;
  jobSucceeded = sourceDeleteWanted = 0;
  if (copyCancel.handle) ResetEvent(copyCancel.handle);

  if (isCopy) {
    Reset();
    busy = 1;
    copyWorker.Start(RunCopy, this, 60000);
    return;
  }

  busy = 1;
  XString optionText = BuildJobOptions(jobEffects, jobSettings, GetProcessorCount());
  {
    XMutexLock lock(jobMutex);
    pendingStatus = EncodingStatusText(jobDestinationPath);
  }
  Start(optionText.GetText(), jobSourcePath.GetText(), jobDestinationPath.GetText(),
        jobEncoder.GetText(), knownDurationMs);
}

// Step 5 of a tick. The caller holds jobMutex when a worker can write the
// pending status.
void EncoderSlot::ShowPendingStatus() {
  if (pendingStatus == shownStatus) return;
  if (pendingStatus.IsEmpty()) {
    DWORD now = GetTickCount();
    if (emptySince == 0) emptySince = now ? now : 1;
    if ((DWORD)(now - emptySince) < kEmptyStatusDelayMs) return;
  } else {
    emptySince = 0;
  }
  shownStatus = pendingStatus;
}

void EncoderSlot::UpdateProgress(bool pause, bool cancel, int32_t level) {
  copyPause = pause ? 1 : 0;
  if (!isCopy) {
    SetPriorityLevel(level);
    RequestPause(pause);
    if (cancel) RequestCancel();
    if (busy && !Starting() && (!runner.thread || runner.HasEnded())) FinishJob();
  } else {
    if (busy && (!copyWorker.thread || copyWorker.HasEnded())) FinishJob();
  }
  if (busy && cancel && copyCancel.handle) SetEvent(copyCancel.handle);

  shownPercent = busy ? Percent() : (done ? 100 : 0);

  if (pause) return;
  // Only a running copy worker writes the pending status from its own
  // thread; otherwise the UI thread is its only writer and reads it without
  // the lock, which would cost a kernel call per slot on every tick.
  if (isCopy && busy) {
    XMutexLock lock(jobMutex);
    ShowPendingStatus();
  } else {
    ShowPendingStatus();
  }
}

void EncoderSlot::FinishJob() {
  bool cancelled = isCopy ? CopyCancelled() : CancelRequested();
  // Only a job that succeeded may touch its source.
  jobSucceeded = !Failed() && !cancelled ? 1 : 0;
  if (jobSucceeded) {
    XKeyedStrings effects;
    ReadDspEffectChain(jobEffects.GetText(), effects);
    for (int64_t i = 0; i < effects.GetCount(); ++i) {
      const XString& name = *effects.names.GetAt(i);
      if (name == L"Delete Source File") {
        if (deferSourceDelete) {
          sourceDeleteWanted = 1;
        } else if (!IsSameFile(jobSourcePath, jobDestinationPath)) {
          // Converted onto itself the source is the output now, however the
          // two names are spelt.
          DeleteFileRetry(jobSourcePath);
        }
      } else if (name == L"Preserve Source Attributes") {
        XFolderScan scan(jobSourcePath);
        if (scan.Next()) {
          WIN32_FILE_ATTRIBUTE_DATA data;
          data.dwFileAttributes = scan.findData.dwFileAttributes;
          data.ftCreationTime = scan.findData.ftCreationTime;
          data.ftLastAccessTime = scan.findData.ftLastAccessTime;
          data.ftLastWriteTime = scan.findData.ftLastWriteTime;
          data.nFileSizeHigh = scan.findData.nFileSizeHigh;
          data.nFileSizeLow = scan.findData.nFileSizeLow;
          RestoreFileAttributes(jobDestinationPath, data);
        }
      }
    }
  }
  busy = 0;
  {
    XMutexLock lock(jobMutex);
    pendingStatus = L"";
  }
  // A duration never found counts as none; -1 would mean nothing to collect.
  int64_t duration = DurationMs();
  finishedDurationMs = duration > 0 ? duration : 0;
  done = 1;
}

ResultHeader* EncoderSlot::TakeErrorResult() {
  XMutexLock lock(jobMutex);
  XString text = TakeErrors();
  if (text.IsEmpty()) return nullptr;
  errorResult.sourcePath = jobSourcePath;
  errorResult.destinationPath = jobDestinationPath;
  errorResult.text = RewordErrorText(text);
  return &errorResult;
}

ResultHeader* EncoderSlot::TakeInformationResult() {
  XMutexLock lock(jobMutex);
  XString text = TakeInformation();
  if (text.IsEmpty()) return nullptr;
  informationResult.sourcePath = jobSourcePath;
  informationResult.destinationPath = jobDestinationPath;
  informationResult.text = text;
  return &informationResult;
}

void EncoderSlot::PostStatus(const XString& text) {
  XMutexLock lock(jobMutex);
  pendingStatus = text;
}

XString EncoderSlot::PendingStatus() const {
  XMutexLock lock(jobMutex);
  return pendingStatus;
}

void EncoderSlot::ClearStatus() {
  {
    XMutexLock lock(jobMutex);
    pendingStatus = L"";
  }
  shownStatus = L"";
}

bool EncoderSlot::WorkerEnded() const {
  return isCopy ? copyWorker.HasEnded() : RunnerEnded();
}

void EncoderSlot::AssignRunJob(int32_t index) {
  deferSourceDelete = 1;
  runJobIndex = index;
}

int64_t EncoderSlot::TakeFinishedDuration() {
  int64_t duration = finishedDurationMs;
  finishedDurationMs = -1;
  return duration;
}

bool EncoderSlot::CopyCancelled() const { return IsSignalled(&copyCancel); }

void EncoderSlot::HoldJob(uint64_t sourceSize, const wchar_t* source, const wchar_t* destination,
                          bool copy, const wchar_t* effects) {
  jobEffects = effects;
  jobSourceSize = sourceSize;
  jobSourcePath = source;
  jobDestinationPath = destination;
  isCopy = copy ? 1 : 0;
  jobSucceeded = sourceDeleteWanted = 0;
  busy = 1;
  if (!copy) MarkStarting();
}

namespace {

// The slot's side of a copy: its cancel event and its worker's stop event
// end the copy, its pause flag holds it, its percent and pending status show it.
class SlotCopyControl : public CopyControl {
 public:
  SlotCopyControl(EncoderSlot& slot, XEvent* stopEvent) : slot_(slot), stop_(stopEvent) {}
  bool Stopped() override { return slot_.CopyCancelled() || IsSignalled(stop_); }
  bool Paused() override { return slot_.CopyPaused(); }
  void Progress(int32_t percent) override { slot_.SetPercent(percent); }
  void Status(const XString& text) override { slot_.PostStatus(text); }

 private:
  EncoderSlot& slot_;
  XEvent* stop_;
};

}  // namespace

uint32_t EncoderSlot::RunCopy(XEvent* stopEvent, void* argument) {
  EncoderSlot* slot = static_cast<EncoderSlot*>(argument);
  SlotCopyControl control(*slot, stopEvent);
  const XString error = RunCopyJob(slot->jobSourcePath, slot->jobDestinationPath, control);
  if (!error.IsEmpty()) slot->AddError(error.GetText());
  return 0;
}
