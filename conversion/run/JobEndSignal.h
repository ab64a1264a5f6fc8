#pragma once
// The end of a slot's job, told at once to whoever shows the run: the next
// job then goes out as soon as a slot is free rather than at the next tick.
// The slots' workers raise it as their last step; the one who shows the run
// gives it what to do (have a tick run soon) and takes that away before it
// goes. Ends raised before the tick that takes them make one call.
#include <windows.h>

#include <atomic>

#include "WorkerThread.h"
#include "XMutex.h"

class JobEndSignal {
 public:
  // Called on a worker's thread; it must not block (post, set an event).
  typedef void (*Handler)(void* context);

  JobEndSignal() = default;
  JobEndSignal(const JobEndSignal&) = delete;
  JobEndSignal& operator=(const JobEndSignal&) = delete;

  // A null handler tells nobody. Once this returns, no call of the previous
  // handler is still running.
  void SetHandler(Handler handler, void* context);
  // Worker threads: a job has ended.
  void Raise();
  // The tick, before it looks at the slots: the ends raised so far are seen
  // by it, the next one calls the handler again.
  void Rearm() { raised_.store(false); }
  // What a slot's workers are given, so that their end raises this signal.
  WorkerEndNotice Notice();

 private:
  static void RaiseFromWorker(void* signal);

  XMutex lock_;  // held around a call of the handler and its change
  Handler handler_ = nullptr;
  void* context_ = nullptr;
  std::atomic<bool> raised_{false};
};
