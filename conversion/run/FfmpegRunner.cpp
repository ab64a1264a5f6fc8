// The ffmpeg runner: one job as a hidden ffmpeg child with a progress file,
// pause, priority and cancel, and its output moved into place at the end.
#include "FfmpegRunner.h"

#include <windows.h>

#include <atomic>

#include "ChildProcess.h"
#include "CodecDiscovery.h"
#include "Examine.h"
#include "Paths.h"
#include "Progress.h"
#include "WorkerThread.h"
#include "TempFile.h"
#include "XFile.h"
#include "XMutex.h"
#include "XPipe.h"

// ---- Pure pieces ----

XString FormatFfmpegCommandLine(const XString& folder, const XString& program,
                                const XString& source, const XString& options,
                                const XString& progressPath, const XString& outputPath) {
  XString line;
  line.Format(
      L"\"%s%s\" -i \"%s\" %s -y -ignore_unknown -hide_banner -progress \"%s\" -loglevel 16 "
      L"\"%s\"",
      folder.GetText(), program.GetText(), source.GetText(), options.GetText(),
      progressPath.GetText(), outputPath.GetText());
  return line;
}

XString ResolveFfmpegProgram(const XString& folder, const XString& program) {
  if (program.CompareNoCase(L"ffmpeg-lgpl.exe") != 0) return program;
  XString sibling = folder;
  sibling += program;
  sibling.Replace(L"-lgpl.exe", L"-gpl.exe");
  if (!PathExists(sibling)) return program;
  XString name;
  GetFileName(sibling, name);
  return name;
}

bool IsProgramFolderFileName(const XString& program) {
  if (program.IsEmpty()) return false;
  for (const wchar_t* c = program.GetText(); *c; ++c)
    if (*c == L'\\' || *c == L'/' || *c == L':') return false;
  return program.Find(L"..") == 0;
}

XString MergeFilterOptionText(const wchar_t* name, const XString& text) {
  std::vector<CommandToken> tokens = SplitCommandTokens(text);
  XString option = L"-";
  option += name;

  // Each match is the option token and, when one follows that is not itself
  // an option, its value token.
  struct Match {
    int start, end;
  };
  std::vector<Match> matches;
  XString joined;
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].value.CompareNoCase(option.GetText()) != 0) continue;
    Match m = {tokens[i].start, tokens[i].end};
    if (i + 1 < tokens.size() && tokens[i + 1].value.GetAt(1) != L'-') {
      const XString& v = tokens[i + 1].value;
      if (!v.IsEmpty()) {
        if (!joined.IsEmpty()) joined += L", ";
        joined += v;
      }
      m.end = tokens[i + 1].end;
      ++i;
    }
    matches.push_back(m);
  }
  if (matches.size() < 2 || joined.IsEmpty()) return text;

  // Splice: the first match becomes the merged option, the others go with
  // the blanks before them; everything else stays as written.
  const wchar_t* s = text.GetText();
  XString out;
  int pos = 0;
  for (size_t k = 0; k < matches.size(); ++k) {
    int cut = matches[k].start;
    if (k > 0) {
      while (cut > pos && (s[cut - 1] == L' ' || s[cut - 1] == L'\t')) --cut;
    }
    if (cut > pos) out += text.Mid(pos + 1, cut);
    if (k == 0) {
      XString merged = L"-";
      merged += name;
      merged += L" ";
      merged += QuoteArgument(joined);
      out += merged;
    }
    pos = matches[k].end;
  }
  if (pos < text.GetLength()) out += text.From(pos + 1);
  return out;
}

XString RewriteFilterOptions(const XString& options) {
  XString padded = L" ";
  padded += options;
  padded += L" ";
  padded.Replace(L" -filter:v ", L" -vf ");
  padded.Replace(L" -filter:a ", L" -af ");
  XString text = padded.Mid(2, padded.GetLength() - 1);
  text = MergeFilterOptionText(L"vf", text);
  return MergeFilterOptionText(L"af", text);
}

XString EncodeJob::MergeFilterOptions(const wchar_t* name, const XString& text) {
  return MergeFilterOptionText(name, text);
}

bool HandleProgressText(EncodeJob& job, const XString& text, int64_t* outTimeMs) {
  bool finished = false;
  XStringList lines;
  SplitText(lines, text.GetText(), L"\n");
  for (int64_t i = 0; i < lines.GetCount(); ++i) {
    XString line = *lines.GetAt(i);
    line.Replace(L"\r", L"");
    if (line.Left(12) == L"out_time_ms=") {
      int64_t ms = line.From(13).ToInt() / 1000;
      if (outTimeMs && ms >= 0) *outTimeMs = ms;
      int64_t duration = job.DurationMs();
      if (duration >= 0 && ms >= 0) job.SetPercent(JobPercent(ms, duration));
    } else if (line.Left(4) == L"fps=") {
      job.SetFps(line.From(5).ToDouble());
    } else if (line == L"progress=end") {
      finished = true;
    }
  }
  return finished;
}

PriorityRow PriorityForLevel(int32_t level) {
  switch (level) {
    case 1: return {THREAD_PRIORITY_ABOVE_NORMAL, NORMAL_PRIORITY_CLASS};
    case 2: return {THREAD_PRIORITY_BELOW_NORMAL, NORMAL_PRIORITY_CLASS};
    case 3: return {THREAD_PRIORITY_IDLE, IDLE_PRIORITY_CLASS};
    default: return {THREAD_PRIORITY_NORMAL, NORMAL_PRIORITY_CLASS};
  }
}

bool ReserveTemporaryOutput(const XString& destination, XString& temporaryPath) {
  temporaryPath = L"";
  XString extension;
  GetExtension(destination, extension);
  if (extension == L".") extension = L"";
  XString base = destination.Left(destination.GetLength() - extension.GetLength());
  uint32_t seed = GetTickCount() ^ (GetCurrentThreadId() * 2654435761u) ^ GetCurrentProcessId();
  for (uint32_t i = 0; i < 200; ++i) {
    XString candidate;
    candidate.Format(L"%s.~trv%04x%s", base.GetText(), (unsigned)((seed + i * 40503u) & 0xFFFF),
                     extension.GetText());
    XString longName;
    MakeLongPath(longName, candidate, kLongPathLimitFile);
    HANDLE h = CreateFileW(longName.text, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
      temporaryPath = candidate;
      return true;
    }
    DWORD e = GetLastError();
    if (e != ERROR_FILE_EXISTS && e != ERROR_ALREADY_EXISTS) return false;
  }
  return false;
}

bool MoveOutputIntoPlace(const XString& temporaryPath, const XString& destination) {
  if (temporaryPath.IsEmpty() || destination.IsEmpty()) return false;
  XString a, b;
  MakeLongPath(a, temporaryPath, kLongPathLimit);
  MakeLongPath(b, destination, kLongPathLimit);
  return MoveFileExW(a.text, b.text, MOVEFILE_REPLACE_EXISTING) != 0;
}

XString ExitCodeErrorText(int64_t exitCode) {
  XString text;
  text.Format(L"Error converting file (ffmpeg ended with exit code %d)", (int)exitCode);
  return text;
}

XString MissingSourceErrorText(const XString& sourcePath) {
  XString text(sourcePath);
  text += L": Source file not found";
  return text;
}

// ---- Reading the child's output ----

namespace {

bool StartsWithNoCase(const XString& text, const wchar_t* prefix) {
  XString p = prefix;
  return text.Left(p.GetLength()).CompareNoCase(prefix) == 0;
}

void SplitPipeText(XString text, XStringList& lines) {
  text.Replace(L"\r", L"");
  SplitText(lines, text.GetText(), L"\n");
}

}  // namespace

bool EncodeJob::ScanOutput(XPipe& standardOutput, XPipe& standardError) {
  XString errText = standardError.ReadText(nullptr);
  if (!errText.IsEmpty()) {
    XStringList lines;
    SplitPipeText(errText, lines);
    for (int64_t i = 0; i < lines.GetCount(); ++i) {
      XString line = *lines.GetAt(i);
      line.TrimLeft();
      line.TrimRight();
      if (line.IsEmpty()) continue;
      // Progress chatter some encoders print even at the error level.
      if (StartsWithNoCase(line, L"x265 [info]:") || StartsWithNoCase(line, L"encoded ")) continue;
      // The child only knows the temporary output; the user knows the destination.
      {
        XMutexLock lock(jobMutex);
        if (!temporaryPath.IsEmpty()) line.Replace(temporaryPath.GetText(), destinationPath.GetText(), true);
      }
      AddError(line.GetText());
    }
  }
  XString outText = standardOutput.ReadText(nullptr);
  if (!outText.IsEmpty()) {
    XStringList lines;
    SplitPipeText(outText, lines);
    for (int64_t i = 0; i < lines.GetCount(); ++i)
      if (!lines.GetAt(i)->IsEmpty()) Log(lines.GetAt(i)->GetText());
  }
  return !errText.IsEmpty() || !outText.IsEmpty();
}

// ---- The routine ----

namespace {

// The most of the progress file read in one go.
constexpr uint64_t kProgressChunk = 1u << 20;

// The length of the bytes up to and with their last line feed; 0 when none.
uint64_t WholeLineLength(const uint8_t* bytes, uint64_t count) {
  while (count > 0 && bytes[count - 1] != '\n') --count;
  return count;
}

// Reads what the child appended to its progress file since the last pass.
class ProgressReader {
 public:
  XFile file;
  uint64_t consumed = 0;
  // "progress=end" was read: the child finished its work. It writes that
  // line only then, so a run cut short never shows it.
  bool finished = false;
  // The last position the child reported, in ms; -1 before the first.
  int64_t outTimeMs = -1;

  // Only whole lines are handled; a line still being written waits for the
  // next pass.
  void Poll(EncodeJob& job) { ReadFresh(job, false); }
  // Once the child has ended: everything left, a last line without its line
  // feed as well.
  void ReadRest(EncodeJob& job) {
    while (ReadFresh(job, true)) {
    }
  }

 private:
  // Answers whether anything was handled.
  bool ReadFresh(EncodeJob& job, bool takeAll) {
    if (!file.IsOpen()) return false;
    uint64_t size = file.GetSize();
    if (size <= consumed) return false;
    uint64_t fresh = size - consumed < kProgressChunk ? size - consumed : kProgressChunk;
    XByteBuffer buffer;
    if (!buffer.Resize(fresh, false, false) || !file.Seek(consumed)) return false;
    uint8_t failed = 0;
    uint32_t got = file.Read(buffer.data, (uint32_t)fresh, &failed);
    if (failed || got != fresh) return false;
    uint64_t whole = WholeLineLength(buffer.data, fresh);
    // A single line longer than the buffer is taken as it is.
    if (whole == 0 && (takeAll || fresh == kProgressChunk)) whole = fresh;
    if (whole == 0) return false;
    if (HandleProgressText(job, XString::FromAnsiBytes(buffer.data, whole), &outTimeMs))
      finished = true;
    consumed += whole;
    return true;
  }
};

// Runners that have not yet tried to start their ffmpeg child. Starting a
// child takes the process-wide child-start lock for as long as the system
// needs to create the process, so a probe started meanwhile would hold up the
// encodes of the other slots that were handed jobs in the same tick.
std::atomic<int32_t> encodesStarting{0};

class EncodeStartingScope {
 public:
  EncodeStartingScope() { ++encodesStarting; }
  ~EncodeStartingScope() { Done(); }
  void Done() {
    if (!counted_) return;
    counted_ = false;
    --encodesStarting;
  }

 private:
  bool counted_ = true;
};

// How long a probe gives way to the encodes being started, at most.
constexpr DWORD kProbeYieldMs = 3000;

// The probe of a source whose duration was not handed in; it runs beside
// the child, so the job does not wait for it before the child starts.
uint32_t ProbeDuration(XEvent* stopEvent, void* argument) {
  EncodeJob* job = static_cast<EncodeJob*>(argument);
  const DWORD yieldStart = GetTickCount();
  while (encodesStarting.load() > 0 && (DWORD)(GetTickCount() - yieldStart) < kProbeYieldMs) {
    if (stopEvent && WaitForSingleObject(stopEvent->handle, 5) == WAIT_OBJECT_0) return 0;
    if (!stopEvent) Sleep(5);
  }
  uint64_t duration = 0;
  ProbeMediaFile(job->SourcePath().GetText(), stopEvent ? stopEvent->handle : nullptr, duration,
                 nullptr);
  // Nothing found keeps the duration unknown, so progress lines are ignored
  // instead of being divided by 1.
  if (duration > 0 && duration <= (uint64_t)INT64_MAX && !IsSignalled(stopEvent))
    job->SetDurationMs((int64_t)duration);
  return 0;
}

// Everything one run holds. Members go in reverse order: the probe is
// stopped first, the progress file is closed before it is deleted, and the
// pipes outlive the child's handles.
struct JobRun {
  EncodeJob& job;
  XEvent* stopEvent;
  HANDLE stopHandle;
  bool durationKnown;
  XPipe outPipe, errPipe;
  XTempFile progressFile;
  ProgressReader progress;
  XString temporary;  // the run's own output beside the destination
  ChildProcess child;
  DWORD childStartTick = 0;
  WorkerThread probe;
  uint8_t pausedNow = 0;
  int32_t levelNow = 0;
  uint32_t quietPasses = 0;  // passes since the pipes last gave output
  bool terminated = false;  // this runner ended the child
  bool ended = false;       // the child ended by itself while the loop ran

  JobRun(EncodeJob& j, XEvent* stop)
      : job(j),
        stopEvent(stop),
        stopHandle(stop ? stop->handle : nullptr),
        durationKnown(j.DurationMs() > 0) {}
};

// ---- Start ----

// The pipes, the progress file and the reserved output; false (with an
// error text where the user needs one) when the run cannot go on.
bool OpenRun(JobRun& run) {
  EncodeJob& job = run.job;
  if (!run.durationKnown) job.SetDurationMs(-1);
  if (IsSignalled(run.stopEvent)) return false;
  // The child would only say "No such file or directory" after the path,
  // which the user is shown as a fault of the destination.
  if (!PathExists(job.SourcePath())) {
    job.AddError(MissingSourceErrorText(job.SourcePath()).GetText());
    return false;
  }
  if (!run.outPipe.Create(false)) {
    job.AddError(L"Error creating StdOut Pipe");
    return false;
  }
  if (!run.errPipe.Create(false)) {
    job.AddError(L"Error creating StdErr Pipe");
    return false;
  }
  // The progress file; without it the job runs without progress.
  run.progressFile.Create("_tr", nullptr);
  run.progress.file.name = run.progressFile.path;
  run.progress.file.Open(GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, false, true);

  // The output goes to a file of its own beside the destination, so a
  // failed or cancelled run never touches what stands there now (which may
  // be the source itself).
  XString destinationFolder;
  GetFolder(job.DestinationPath(), destinationFolder);
  CreateFolderTree(destinationFolder);
  if (!ReserveTemporaryOutput(job.DestinationPath(), run.temporary)) {
    job.AddError(L"Error creating destination file (check Trevalo has write access to folder)");
    return false;
  }
  job.SetTemporaryPath(run.temporary);
  return true;
}

// The child's command line, logged as the job's first line. False, with the
// job's error, when the encoder names a program outside the program folder.
bool PrepareCommand(JobRun& run, XString& command) {
  EncodeJob& job = run.job;
  job.SetOptions(RewriteFilterOptions(job.Options()));
  XString folder = MediaProgramFolder();
  XString program;
  ReadEncoderInfo(job.EncoderName().GetText(), &program);
  // A missing description names no program: that fails as a start failure.
  if (!program.IsEmpty() && !IsProgramFolderFileName(program)) {
    job.AddError(kProgramOutsideError);
    return false;
  }
  program = ResolveFfmpegProgram(folder, program);
  command = FormatFfmpegCommandLine(folder, program, job.SourcePath(), job.Options(),
                                    run.progressFile.path, run.temporary);
  job.Log(command.GetText());
  return true;
}

bool StartChild(JobRun& run, EncodeStartingScope& startingScope) {
  XString command;
  if (!PrepareCommand(run, command)) {
    startingScope.Done();
    run.job.ChildStartTried();
    DeleteFileRetry(run.temporary);
    return false;
  }
  bool started = run.child.StartOnPipes(command, kPipedToolFlags,
                                        run.outPipe, &run.errPipe);
  startingScope.Done();
  run.job.ChildStartTried();
  if (!started) {
    run.job.AddError(L"Error running Halberon ffmpeg");
    DeleteFileRetry(run.temporary);
    return false;
  }
  run.job.Log(L"Encoding loop...");
  run.childStartTick = GetTickCount();
  return true;
}

// ---- The loop ----

void ApplyPause(JobRun& run) {
  uint8_t wantPause = run.job.PauseRequested() ? 1 : 0;
  if (wantPause == run.pausedNow) return;
  run.pausedNow = wantPause;
  if (run.pausedNow) {
    run.child.SuspendMainThread();
  } else {
    run.child.ResumeMainThread();
  }
}

void ApplyPriority(JobRun& run) {
  int32_t wantLevel = run.job.PriorityLevel();
  if (wantLevel == run.levelNow) return;
  run.levelNow = wantLevel;
  PriorityRow row = PriorityForLevel(run.levelNow);
  run.child.SetPriority(row.threadPriority, row.priorityClass);
}

// Every look at the pipes asks the system twice per pipe, and ffmpeg at the
// error level mostly says nothing: quiet pipes are looked at less often. A
// burst of errors fills the pipe for at most that long before it is read.
void ScanOutputWhenDue(JobRun& run) {
  if (run.quietPasses > 0 && run.quietPasses < kQuietPipePasses) {
    ++run.quietPasses;
    return;
  }
  if (run.job.ScanOutput(run.outPipe, run.errPipe)) {
    run.quietPasses = 0;
  } else {
    run.quietPasses = 1;
  }
}

// The probe of an unknown duration, once the child has run kProbeDelayMs.
void StartDueProbe(JobRun& run) {
  if (run.durationKnown || run.probe.thread) return;
  if ((DWORD)(GetTickCount() - run.childStartTick) < kProbeDelayMs) return;
  run.probe.Start(ProbeDuration, &run.job, 10000);
}

// One pass of the loop; false when the loop is over. lookAgain: the child
// and the stop event may have changed since the last look.
bool LoopPass(JobRun& run, bool lookAgain) {
  EncodeJob& job = run.job;
  if (lookAgain && IsSignalled(run.stopEvent)) return false;
  if (lookAgain && run.child.HasEnded()) {
    run.progress.ReadRest(job);
    job.SetPercent(100);
    run.ended = true;
    return false;
  }
  run.progress.Poll(job);
  if (job.CancelRequested()) {
    job.RequestPause(false);
    run.terminated = true;
    run.child.Terminate(0);
    return false;
  }
  ApplyPause(run);
  ApplyPriority(run);
  ScanOutputWhenDue(run);
  StartDueProbe(run);
  return true;
}

void RunLoop(JobRun& run) {
  // A pass's wait that timed out has just seen the child alive and the stop
  // event clear, so the next pass need not ask the system again.
  bool lookAgain = true;
  while (LoopPass(run, lookAgain)) {
    // Wakes at once when the child ends or the worker is stopped.
    lookAgain = run.child.Wait(kRunnerPollMs, run.stopHandle) != ChildWait::TimedOut;
  }
}

// ---- Finish ----

// Ends a child that is still running and takes its last output.
void EndChild(JobRun& run) {
  EncodeJob& job = run.job;
  // A suspended child could not end.
  if (run.pausedNow) run.child.ResumeMainThread();
  job.Log(L"Encoding loop exit");
  DWORD waitStart = GetTickCount();
  while (!run.child.HasEnded() && (DWORD)(GetTickCount() - waitStart) <= kEndWaitMs) {
    job.ScanOutput(run.outPipe, run.errPipe);
    if (!run.terminated) {
      run.terminated = true;
      run.child.Terminate(0);
    }
    run.child.Wait(kRunnerPollMs);
  }
  job.ScanOutput(run.outPipe, run.errPipe);
  job.SetFps(0);
}

// A child that ended by itself is judged by its exit code and by its
// progress stream: ffmpeg can fail without printing a line at the error
// level, and a child ended from outside may report 0 (under Wine a signal
// gives 0, and any program may call TerminateProcess with 0).
void JudgeEnd(JobRun& run) {
  EncodeJob& job = run.job;
  DWORD code = 0;
  if (!run.ended || run.terminated || !run.child.GetExitCode(code)) return;
  job.SetExitCode((int64_t)(int32_t)code);
  if (job.CancelRequested()) return;
  // The code is reported only when the child said nothing itself.
  if (code != 0 && !job.Failed()) job.AddError(ExitCodeErrorText((int32_t)code).GetText());
  if (code == 0 && !run.progress.finished) job.AddError(kUnfinishedError);
}

// A job that ran to its end keeps the duration its probe found; one whose
// probe found none, had not ended by then or never started takes the
// position its child reached, which is the media time the job converted.
// A cancelled or stopped job does not wait for anything.
void SettleDuration(JobRun& run) {
  EncodeJob& job = run.job;
  run.probe.Stop();
  if (run.durationKnown || job.DurationMs() > 0) return;
  if (!run.ended || run.terminated || job.CancelRequested()) return;
  if (run.progress.outTimeMs > 0) job.SetDurationMs(run.progress.outTimeMs);
}

bool OutputWritten(const XString& path) {
  XFolderScan scan(path);
  return scan.Next() && scan.GetSize() > 0;
}

// Moves the output onto the destination; an error text, and the output
// deleted, when it cannot.
void PlaceOutput(JobRun& run) {
  EncodeJob& job = run.job;
  // A read-only destination stays, as it would if the child had written
  // to it itself (some file systems let a replacing move through).
  XString longDestination;
  MakeLongPath(longDestination, job.DestinationPath(), kLongPathLimit);
  DWORD attributes = GetFileAttributesW(longDestination.text);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
    job.AddError(kOverwriteError);
    DeleteFileRetry(run.temporary);
  } else if (!MoveOutputIntoPlace(run.temporary, job.DestinationPath())) {
    DWORD e = GetLastError();
    // A destination that is read-only or held open by another program.
    job.AddError(e == ERROR_ACCESS_DENIED || e == ERROR_SHARING_VIOLATION
                     ? kOverwriteError
                     : L"Error moving temporary file to destination file");
    DeleteFileRetry(run.temporary);
  }
}

// The output of a successful run goes into place; any other run's output
// is deleted.
void FinishOutput(JobRun& run) {
  EncodeJob& job = run.job;
  bool succeeded = run.ended && !run.terminated && !job.Failed() && !job.CancelRequested();
  if (succeeded && !OutputWritten(run.temporary)) {
    job.AddError(kNoOutputError);
    succeeded = false;
  }
  if (succeeded) {
    PlaceOutput(run);
  } else {
    DeleteFileRetry(run.temporary);
  }
}

void RunJob(EncodeJob& job, XEvent* stopEvent) {
  EncodeStartingScope startingScope;
  JobRun run(job, stopEvent);
  if (!OpenRun(run)) return;
  if (!StartChild(run, startingScope)) return;
  RunLoop(run);
  EndChild(run);
  JudgeEnd(run);
  run.child.Close();
  SettleDuration(run);
  FinishOutput(run);
  job.Log(L"Encoding exit");
}

}  // namespace

uint32_t EncodeJob::RunFfmpeg(XEvent* stopEvent, void* argument) {
  EncodeJob* job = static_cast<EncodeJob*>(argument);
  if (!job) return 0;
  RunJob(*job, stopEvent);
  job->ChildStartTried();
  return 0;
}
