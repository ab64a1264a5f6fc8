#pragma once
// Worker threads with a named stop event: started with a routine and its
// argument, stopped by setting the event and waiting for the routine's end.
#include <windows.h>
#include <atomic>
#include <cstdint>
#include <memory>

#include "XEvent.h"

// The routine of a worker: its own handle of the stop event, and the starter's
// argument. The result is ignored.
typedef uint32_t (*WorkerRoutine)(XEvent* stopEvent, void* argument);

// A routine that does nothing.
uint32_t NoOp(XEvent* stopEvent, void* argument);

// Told on the worker's own thread as its last step, once HasEnded says so,
// so that its owner need not poll for the end. The call must not block.
struct WorkerEndNotice {
  void (*call)(void* context) = nullptr;
  void* context = nullptr;
};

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
  // The notice that the threads of later Starts give at their end; none by default.
  void SetEndNotice(const WorkerEndNotice& notice) { endNotice_ = notice; }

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
  WorkerEndNotice endNotice_;
};
