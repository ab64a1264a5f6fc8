// Worker threads with a named stop event.
#include "WorkerThread.h"

#include <process.h>
#include <cstdio>
#include <cstring>

namespace {

// Handed to the new thread, which frees it when its routine has returned.
struct StartBlock {
  wchar_t name[100];
  WorkerRoutine routine;
  void* argument;
  std::shared_ptr<std::atomic<bool>> done;  // set once the routine has returned
  WorkerEndNotice endNotice;
};

}  // namespace

uint32_t NoOp(XEvent*, void*) { return 0; }

WorkerThread::~WorkerThread() {
  if (thread) {
    Stop();
    CloseHandle(thread);
    thread = nullptr;
  }
  stopEvent.Close();
}

void WorkerThread::Start(WorkerRoutine routine, void* argument, uint32_t timeout) {
  if (thread) {
    Stop();
    CloseHandle(thread);
    thread = nullptr;
  }
  stopEvent.Close();
  suspended = 0;
  stopTimeout = timeout;

  StartBlock* block = new StartBlock;
  block->name[0] = 0;
  block->routine = routine;
  block->argument = argument;
  routineDone_ = std::make_shared<std::atomic<bool>>(false);
  block->done = routineDone_;
  block->endNotice = endNotice_;

  // The name must be one that no other kernel object uses right now: a name
  // already taken by an event opens that event (existed), one taken by another
  // kind of object fails; both move on to the next number. The tick count is
  // read again for every try.
  wchar_t name[100];
  for (uint32_t i = 0; i < 100000; ++i) {
    _snwprintf(name, 100, L"REZUZAR-%d", (int)(GetTickCount() + i));
    name[99] = 0;
    stopEvent.Create(name);
    if (stopEvent.existed) continue;
    if (!stopEvent.handle && GetLastError() == ERROR_INVALID_HANDLE) continue;
    break;
  }
  if (stopEvent.existed) stopEvent.Close();
  if (stopEvent.handle) wcscpy(block->name, name);

  uintptr_t h = _beginthreadex(nullptr, 0, &WorkerThread::ThreadEntry, block, 0, nullptr);
  thread = (HANDLE)h;
  if (!thread) delete block;
}

void WorkerThread::Stop() {
  if (!thread) return;
  // Waiting for ourselves would never end.
  if (GetThreadId(thread) == GetCurrentThreadId()) return;
  if (suspended) {
    // Resume fully: a worker left suspended could be holding a lock. A
    // failing call (-1) ends the loop instead of spinning for ever; the wait
    // below then still waits for the thread.
    DWORD previous;
    do {
      previous = ResumeThread(thread);
    } while (previous != (DWORD)-1 && previous > 1);
    suspended = 0;
  }
  if (stopEvent.handle) SetEvent(stopEvent.handle);

  DWORD start = GetTickCount();
  if (WaitForSingleObject(thread, 25) != WAIT_TIMEOUT) return;
  bool reported = false;
  for (;;) {
    if (stopTimeout && !reported && (DWORD)(GetTickCount() - start) > stopTimeout) {
      // Past the time-out the routine is still not interrupted: it may hold its
      // owner's mutex or a machine-wide one, and the owner frees what it uses
      // as soon as Stop returns.
      OutputDebugStringW(L"WorkerThread: routine overran its stop time-out; still waiting\n");
      reported = true;
    }
    if (WaitForSingleObject(thread, 25) != WAIT_TIMEOUT) return;
  }
}

bool WorkerThread::HasEnded() const {
  return thread && routineDone_ && routineDone_->load();
}

unsigned __stdcall WorkerThread::ThreadEntry(void* param) {
  StartBlock* block = static_cast<StartBlock*>(param);
  // The thread's own handle of the event; the starter's keeps the event alive.
  XEvent ev;
  if (block->name[0]) {
    SetLastError(0);
    ev.handle = CreateEventW(nullptr, TRUE, FALSE, block->name);
    ev.existed = GetLastError() == ERROR_ALREADY_EXISTS;
  }
  block->routine(&ev, block->argument);
  std::shared_ptr<std::atomic<bool>> done = block->done;
  const WorkerEndNotice notice = block->endNotice;
  delete block;
  ev.Close();
  done->store(true);
  // After the flag: whoever the notice wakes finds the worker ended.
  if (notice.call) notice.call(notice.context);
  return 0;
}
