// Starting, waiting for, steering and ending one child program.
#include "ChildProcess.h"

#include "ChildStartLock.h"
#include "XPipe.h"

namespace {

// The write end of a pipe for a child; closed again by CloseChildWriteHandle.
HANDLE ChildEnd(XPipe* pipe) {
  if (!pipe) return nullptr;
  // The child's start lists its handles, so other starts need not wait.
  HANDLE end = pipe->GetListedChildWriteHandle();
  return end == INVALID_HANDLE_VALUE ? nullptr : end;
}

// The attribute list that limits what a child inherits to its standard
// handles; empty (and not used) when none is given.
class InheritList {
 public:
  explicit InheritList(const ChildStdHandles& handles) {
    for (HANDLE h : {handles.input, handles.output, handles.error}) Add(h);
    if (count_ == 0) return;
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    list_ = static_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(HeapAlloc(GetProcessHeap(), 0, size));
    if (!list_) return;
    if (!InitializeProcThreadAttributeList(list_, 1, 0, &size)) {
      HeapFree(GetProcessHeap(), 0, list_);
      list_ = nullptr;
      return;
    }
    ready_ = UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_,
                                       count_ * sizeof(HANDLE), nullptr, nullptr) != 0;
  }
  ~InheritList() {
    if (!list_) return;
    DeleteProcThreadAttributeList(list_);
    HeapFree(GetProcessHeap(), 0, list_);
  }
  InheritList(const InheritList&) = delete;
  InheritList& operator=(const InheritList&) = delete;

  // False when the list could not be made: the start is then refused rather
  // than made with everything inheritable.
  bool IsReady() const { return count_ == 0 || ready_; }
  LPPROC_THREAD_ATTRIBUTE_LIST Get() const { return count_ ? list_ : nullptr; }

 private:
  // The system refuses a list that names a handle twice (output and error
  // on one pipe, for instance).
  void Add(HANDLE h) {
    if (!IsUsableHandle(h)) return;
    for (DWORD i = 0; i < count_; ++i)
      if (handles_[i] == h) return;
    handles_[count_++] = h;
  }

  HANDLE handles_[3] = {};
  DWORD count_ = 0;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
  bool ready_ = false;
};

}  // namespace

bool ChildProcess::Start(const XString& commandLine, uint32_t creationFlags,
                         const ChildStdHandles* handles) {
  Close();
  startError_ = 0;
  // CreateProcessW may write into the command line, so it gets a copy.
  XString buffer(commandLine);
  STARTUPINFOEXW six;
  ZeroMemory(&six, sizeof six);
  STARTUPINFOW& si = six.StartupInfo;
  si.cb = sizeof si;
  ChildStdHandles none;
  InheritList inherit(handles ? *handles : none);
  if (!inherit.IsReady()) {
    startError_ = GetLastError();
    return false;
  }
  if (handles) {
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = handles->input;
    si.hStdOutput = handles->output;
    si.hStdError = handles->error;
  }
  if (inherit.Get()) {
    si.cb = sizeof six;
    six.lpAttributeList = inherit.Get();
    creationFlags |= EXTENDED_STARTUPINFO_PRESENT;
  }
  PROCESS_INFORMATION pi;
  ZeroMemory(&pi, sizeof pi);
  BOOL ok;
  {
    // Every start here inherits only the handles it lists (or none), so it
    // waits only for a start that inherits everything. Under Wine creating a
    // process takes some 80 ms: the encoders' children start side by side.
    ChildStartSharedLock childStart;
    ok = CreateProcessW(nullptr, buffer.text, nullptr, nullptr, inherit.Get() ? TRUE : FALSE,
                        creationFlags, nullptr, nullptr, &si, &pi);
    // Read before releasing the lock, which may set it again.
    if (!ok) startError_ = GetLastError();
  }
  if (!ok) return false;
  process_.Reset(pi.hProcess);
  thread_.Reset(pi.hThread);
  processId_ = pi.dwProcessId;
  return true;
}

bool ChildProcess::StartOnPipes(const XString& commandLine, uint32_t creationFlags,
                                XPipe& output, XPipe* error) {
  ChildStdHandles handles;
  handles.output = ChildEnd(&output);
  handles.error = ChildEnd(error);
  bool ready = handles.output && (!error || handles.error);
  bool started = ready && Start(commandLine, creationFlags, &handles);
  // The child must hold the only write ends, or the pipes never break.
  if (error) error->CloseChildWriteHandle();
  output.CloseChildWriteHandle();
  return started;
}

DWORD ChildProcess::StartError() const { return startError_; }

ChildWait ChildProcess::Wait(DWORD timeoutMs, HANDLE other) const {
  if (!process_.IsSet()) return ChildWait::Failed;
  HANDLE waitOn[2] = {process_.Get(), other};
  DWORD count = IsUsableHandle(other) ? 2 : 1;
  DWORD result = WaitForMultipleObjects(count, waitOn, FALSE, timeoutMs);
  if (result == WAIT_OBJECT_0) return ChildWait::Ended;
  if (result == WAIT_OBJECT_0 + 1) return ChildWait::Other;
  if (result == WAIT_TIMEOUT) return ChildWait::TimedOut;
  return ChildWait::Failed;
}

bool ChildProcess::HasEnded() const { return Wait(0) == ChildWait::Ended; }

bool ChildProcess::GetExitCode(DWORD& code) const {
  if (!HasEnded()) return false;
  return GetExitCodeProcess(process_.Get(), &code) != 0;
}

bool ChildProcess::Terminate(uint32_t exitCode) {
  return process_.IsSet() && TerminateProcess(process_.Get(), exitCode) != 0;
}

bool ChildProcess::SuspendMainThread() {
  return thread_.IsSet() && SuspendThread(thread_.Get()) != (DWORD)-1;
}

bool ChildProcess::ResumeMainThread() {
  return thread_.IsSet() && ResumeThread(thread_.Get()) != (DWORD)-1;
}

bool ChildProcess::SetPriority(int threadPriority, DWORD priorityClass) {
  if (!process_.IsSet()) return false;
  bool threadSet = SetThreadPriority(thread_.Get(), threadPriority) != 0;
  bool classSet = SetPriorityClass(process_.Get(), priorityClass) != 0;
  return threadSet && classSet;
}

bool ChildProcess::IsStarted() const { return process_.IsSet(); }

HANDLE ChildProcess::ProcessHandle() const { return process_.Get(); }

DWORD ChildProcess::ProcessId() const { return process_.IsSet() ? processId_ : 0; }

void ChildProcess::Close() {
  thread_.Reset();
  process_.Reset();
  processId_ = 0;
}
