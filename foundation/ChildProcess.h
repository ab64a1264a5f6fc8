#pragma once
// ChildProcess: one program started by this process, with its process and
// main-thread handles. The holder closes the handles when it goes; it never
// ends the child by itself (a program started and left to run stays).
//
// Every start goes through the process-wide child-start lock
// (ChildStartLock.h), so an inheritable handle made for one child cannot leak
// into another.
#include <windows.h>
#include <cstdint>

#include "Handle.h"
#include "XString.h"

// Creation flags for a console tool that writes to pipes (ffmpeg, ffprobe):
// no console at all, at normal priority. A console without a window would
// cost a console host process beside every child.
constexpr uint32_t kPipedToolFlags = DETACHED_PROCESS | NORMAL_PRIORITY_CLASS;

// The system's reason for refusing to start a program whose manifest asks
// for administrator rights (ERROR_ELEVATION_REQUIRED; not every set of
// headers names it).
constexpr DWORD kErrorElevationRequired = 740;

class XPipe;

// The standard handles a child gets; null ones are left without a handle.
// Given handles must be inheritable. The child inherits these and no other
// handle of the process: a host that loaded this code (a file manager with
// its own inheritable handles) keeps them to itself. They are still only
// made under the child-start lock, so that no other start takes them along.
struct ChildStdHandles {
  HANDLE input = nullptr;
  HANDLE output = nullptr;
  HANDLE error = nullptr;
};

// How a wait ended.
enum class ChildWait {
  Ended,     // the child has ended
  Other,     // the other handle waited on was signalled first
  TimedOut,  // neither within the time
  Failed,    // no child, or the wait itself failed
};

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess() = default;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ChildProcess(ChildProcess&&) noexcept = default;
  ChildProcess& operator=(ChildProcess&&) noexcept = default;

  // ---- Starting ----
  // CreateProcessW of a writable copy of the command line (no application
  // name, the caller's environment and folder) with the creation flags.
  // Without standard handles nothing is inherited; with them, only they are. A held child is let go
  // first (its handles closed). False when the system refused.
  bool Start(const XString& commandLine, uint32_t creationFlags,
             const ChildStdHandles* handles = nullptr);
  // Start with the child's standard output (and error, when given) on the
  // pipes' write ends; the write ends are made inheritable under the
  // child-start lock and closed right after the start, so the child holds
  // the only ones and each pipe breaks when the child ends.
  bool StartOnPipes(const XString& commandLine, uint32_t creationFlags, XPipe& output,
                    XPipe* error);
  // The system's error code of the last start it refused, as it stood right
  // after the refusal; 0 after a start that succeeded.
  DWORD StartError() const;

  // ---- Waiting ----
  // Waits for the child's end, or also for `other` (may be null) to be
  // signalled; INFINITE waits without limit.
  ChildWait Wait(DWORD timeoutMs, HANDLE other = nullptr) const;
  // True when a child is held and has ended.
  bool HasEnded() const;
  // The exit code of a child that has ended; false while it runs or when
  // none is held.
  bool GetExitCode(DWORD& code) const;

  // ---- Steering ----
  // Ends the child with the given exit code; it is gone once Wait says so.
  bool Terminate(uint32_t exitCode);
  // Suspends or resumes the main thread (the system counts suspensions).
  bool SuspendMainThread();
  bool ResumeMainThread();
  // The main thread's priority and the process's priority class.
  bool SetPriority(int threadPriority, DWORD priorityClass);

  // ---- The handles ----
  bool IsStarted() const;
  HANDLE ProcessHandle() const;  // null when none; still owned here
  DWORD ProcessId() const;       // 0 when none
  // Closes both handles; the child itself runs on.
  void Close();

 private:
  HandleHolder process_;
  HandleHolder thread_;
  DWORD processId_ = 0;
  DWORD startError_ = 0;
};
