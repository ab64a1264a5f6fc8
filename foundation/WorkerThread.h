#pragma once
// Worker threads with a named stop event, and the small owners of the kernel
// objects that the rest of the system locks and signals.
#include <windows.h>
#include <cstdint>

// Holder of an event handle (manual reset, created not signalled).
class XEvent {
 public:
  HANDLE handle = nullptr;
  uint8_t existed = 0;  // the last Create found an event of that name already there

  XEvent() = default;
  ~XEvent() { Close(); }
  XEvent(const XEvent&) = delete;
  XEvent& operator=(const XEvent&) = delete;

  // Closes a held handle, then creates (or opens, when the name exists) the event.
  void Create(const wchar_t* name);
  void Close();
};

// True when the handle is set and a zero wait on it succeeds.
bool IsSignalled(const XEvent* ev);
bool IsSignalled(const HANDLE* handle);

// Holder of a kernel mutex, created not owned. A kernel mutex may be taken again
// by the thread that owns it; each take needs its release.
class XMutex {
 public:
  HANDLE handle = nullptr;
  uint8_t locked = 0;   // this holder currently owns the mutex through Lock
  uint8_t existed = 0;  // a named mutex of that name already existed

  explicit XMutex(const wchar_t* name = nullptr);
  ~XMutex() { Close(); }
  XMutex(const XMutex&) = delete;
  XMutex& operator=(const XMutex&) = delete;

  // Waits without time-out; an abandoned mutex counts as taken.
  DWORD Lock();
  void Unlock();
  void Close();
};

// Scope lock on the handle of an XMutex (the handle is not owned here).
class XMutexLock {
 public:
  HANDLE handle = nullptr;
  uint8_t locked = 0;

  explicit XMutexLock(XMutex& mutex);
  ~XMutexLock() { Unlock(); }
  XMutexLock(const XMutexLock&) = delete;
  XMutexLock& operator=(const XMutexLock&) = delete;

  void Unlock();
};

// The routine of a worker: its own handle of the stop event, and the starter's
// argument. The result is ignored.
typedef uint32_t (*WorkerRoutine)(XEvent* stopEvent, void* argument);

// A routine that does nothing (the finalize worker).
uint32_t NoOp(XEvent* stopEvent, void* argument);

class WorkerThread {
 public:
  XEvent stopEvent;          // the starter's handle of the stop event
  HANDLE thread = nullptr;   // null when none
  uint32_t stopTimeout = 0;  // ms the routine is given to end; 0 = no limit
  uint8_t suspended = 0;     // set by owners that hold the thread suspended

  WorkerThread() = default;
  ~WorkerThread();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Stops and releases a previous thread, makes a fresh uniquely named stop
  // event and starts the routine. Success shows as a non-null `thread`.
  void Start(WorkerRoutine routine, void* argument, uint32_t stopTimeout);

  // Sets the stop event and waits in 25 ms steps until the thread has ended.
  // A routine that overruns `stopTimeout` is neither suspended nor killed: it
  // may hold a lock, and its owner frees what it uses once Stop returns, so
  // Stop keeps waiting for it (every routine returns at its next event test)
  // and only reports the overrun to the debugger.
  void Stop();

  // True when a thread is held and has ended.
  bool HasEnded() const;

  static unsigned __stdcall ThreadEntry(void* startBlock);
};

// Declared for completeness; no deliverable creates one.
class XNetThrottle {
 public:
  virtual ~XNetThrottle() = default;
  virtual void Begin() {}
  virtual void End() {}
  // Sleeps the given time unless it is 0; always true.
  virtual bool Pause(uint32_t milliseconds);
};
