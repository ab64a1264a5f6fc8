#pragma once
// Worker threads with a named stop event, and the small owners of the kernel
// objects that the rest of the system locks and signals.
#include <windows.h>
#include <atomic>
#include <cstdint>
#include <memory>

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

// Holder of a mutex, created not owned. The thread that owns it may take it
// again; each take needs its release. A named mutex is a kernel mutex that
// other processes share; so is an unnamed one made waitable, for users that
// wait on its handle together with other objects. Any other unnamed mutex is
// a lock of this process that costs no system call unless another thread
// holds it: the conversion window and its workers take their locks many
// times a second.
class XMutex {
 public:
  HANDLE handle = nullptr;  // the kernel mutex; null for a lock of this process
  uint8_t locked = 0;       // this holder currently owns the mutex through Lock
  uint8_t existed = 0;      // a named mutex of that name already existed

  static constexpr bool kWaitable = true;

  explicit XMutex(const wchar_t* name = nullptr, bool waitable = false);
  ~XMutex();
  XMutex(const XMutex&) = delete;
  XMutex& operator=(const XMutex&) = delete;

  // False once closed, or when the kernel mutex could not be made.
  bool IsReady() const { return handle != nullptr || local_; }
  // Waits without time-out; an abandoned kernel mutex counts as taken.
  // WAIT_OBJECT_0 (or WAIT_ABANDONED) once taken; 0 when not ready.
  DWORD Lock();
  // Takes the mutex only when that needs no wait; true when taken.
  bool TryLock();
  void Unlock();
  void Close();

 private:
  friend class XMutexLock;
  // Take and release without touching `locked`, for scope locks.
  DWORD Acquire();
  void Release();

  CRITICAL_SECTION section_;
  bool local_ = false;  // section_ is the lock
};

// Scope lock on an XMutex (which is not owned here).
class XMutexLock {
 public:
  uint8_t locked = 0;

  explicit XMutexLock(XMutex& mutex);
  ~XMutexLock() { Unlock(); }
  XMutexLock(const XMutexLock&) = delete;
  XMutexLock& operator=(const XMutexLock&) = delete;

  void Unlock();

 private:
  XMutex* mutex_;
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

  // True when a thread is held and its routine has returned. Asked on every
  // tick for every slot: it reads a flag that the thread sets as its last
  // step rather than asking the system.
  bool HasEnded() const;

  static unsigned __stdcall ThreadEntry(void* startBlock);

 private:
  // Shared with the thread, which may outlive a holder that stopped itself.
  std::shared_ptr<std::atomic<bool>> routineDone_;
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
