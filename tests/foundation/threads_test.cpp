// Worker threads with named stop events, and the mutex and event holders,
// with real threads and real kernel objects.
#include <windows.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "WorkerThread.h"
#include "XEvent.h"
#include "XMutex.h"
#include "XNetThrottle.h"

namespace {

// A routine that tests its stop event at the head of every pass.
struct PollState {
  DWORD passMs = 0;
  std::atomic<long> passes{0};
  std::atomic<long> passesAtStop{-1};
};

uint32_t PollingRoutine(XEvent* stop, void* arg) {
  PollState* s = static_cast<PollState*>(arg);
  for (;;) {
    if (IsSignalled(stop)) {
      s->passesAtStop = s->passes.load();
      return 0;
    }
    ++s->passes;
    Sleep(s->passMs);
  }
}

// The name of a named kernel object (the part after the last backslash).
std::wstring KernelObjectName(HANDLE h) {
  typedef LONG(WINAPI * QueryObjectFn)(HANDLE, int, void*, ULONG, ULONG*);
  QueryObjectFn query =
      (QueryObjectFn)(void*)GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryObject");
  if (!query) return std::wstring();
  struct NameInfo {
    USHORT length;
    USHORT maximumLength;
    wchar_t* buffer;
  };
  alignas(8) unsigned char buf[2048] = {};
  ULONG got = 0;
  if (query(h, 1 /* ObjectNameInformation */, buf, sizeof buf, &got) < 0) return std::wstring();
  NameInfo* info = reinterpret_cast<NameInfo*>(buf);
  std::wstring full(info->buffer, info->length / sizeof(wchar_t));
  size_t slash = full.find_last_of(L'\\');
  return slash == std::wstring::npos ? full : full.substr(slash + 1);
}

// Far beyond any scheduling delay of a busy machine: only a wait for
// something that never comes reaches it.
constexpr DWORD kHangMs = 10000;

// Waits until the routine has counted at least n passes; false when it never does.
bool WaitForPasses(const PollState& s, long n) {
  for (DWORD start = GetTickCount(); s.passes.load() < n; Sleep(1))
    if (GetTickCount() - start > kHangMs) return false;
  return true;
}

// Reads the routine's pass count the moment a worker's stop event is set. A
// count read before calling Stop would let the routine run any number of
// passes while the caller waits to be scheduled.
class PassesAtStopEvent {
 public:
  PassesAtStopEvent(HANDLE stopEvent, const PollState& s) {
    DuplicateHandle(GetCurrentProcess(), stopEvent, GetCurrentProcess(), &event_, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    watcher_ = std::thread([this, &s] {
      SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
      if (WaitForSingleObject(event_, INFINITE) == WAIT_OBJECT_0) passes_ = s.passes.load();
    });
  }
  ~PassesAtStopEvent() {
    if (watcher_.joinable()) {
      SetEvent(event_);
      watcher_.join();
    }
    if (event_) CloseHandle(event_);
  }
  // The count seen once the event was set (waits for the watcher); -1 when none was.
  long Get() {
    if (watcher_.joinable()) watcher_.join();
    return passes_.load();
  }

 private:
  HANDLE event_ = nullptr;
  std::atomic<long> passes_{-1};
  std::thread watcher_;
};

std::wstring StopName(DWORD tick) {
  wchar_t name[64];
  _snwprintf(name, 64, L"REZUZAR-%d", (int)tick);
  return name;
}

// The names REZUZAR-<t0> .. REZUZAR-<t0 + span - 1> are taken before the
// workers start: every other one by an event, the rest by mutexes (a name
// held by another kind of object is as taken as one held by an event).
TEST(WorkerThreadNames, UniqueEvenWhenPreCreated) {
  const DWORD span = 3000;
  DWORD t0 = GetTickCount();
  std::vector<HANDLE> taken;
  for (DWORD k = 0; k < span; ++k) {
    std::wstring n = StopName(t0 + k);
    SetLastError(0);
    HANDLE h = (k % 2) ? CreateMutexW(nullptr, FALSE, n.c_str())
                       : CreateEventW(nullptr, TRUE, FALSE, n.c_str());
    const DWORD err = GetLastError();
    // Other test programs of the suite may run workers at the same time: a
    // name one of them holds already is as taken as ours, but its object is
    // not ours to signal, so only objects made here are kept.
    if (!h) {
      ASSERT_EQ(err, (DWORD)ERROR_INVALID_HANDLE) << "name: " << k;
    } else if (err == ERROR_ALREADY_EXISTS) {
      CloseHandle(h);
      h = nullptr;
    }
    taken.push_back(h);
  }

  PollState a, b;
  a.passMs = b.passMs = 5;
  WorkerThread wa, wb;  // started in the same millisecond or nearly
  wa.Start(PollingRoutine, &a, 5000);
  wb.Start(PollingRoutine, &b, 5000);
  ASSERT_NE(wa.thread, nullptr);
  ASSERT_NE(wb.thread, nullptr);
  ASSERT_NE(wa.stopEvent.handle, nullptr);
  ASSERT_NE(wb.stopEvent.handle, nullptr);
  EXPECT_FALSE(wa.stopEvent.existed);

  // Each worker's event carries a name of the form, outside the taken range,
  // and the two differ.
  std::wstring na = KernelObjectName(wa.stopEvent.handle);
  std::wstring nb = KernelObjectName(wb.stopEvent.handle);
  ASSERT_EQ(na.rfind(L"REZUZAR-", 0), 0u) << "name: " << std::string(na.begin(), na.end());
  ASSERT_EQ(nb.rfind(L"REZUZAR-", 0), 0u);
  EXPECT_NE(na, nb);
  for (const std::wstring& n : {na, nb}) {
    DWORD number = (DWORD)_wtoi(n.c_str() + 8);
    EXPECT_EQ(StopName(number), n);
    EXPECT_GE(number - t0, span) << "a taken name was used";
  }

  // Setting every taken event reaches neither worker.
  for (DWORD k = 0; k < span; k += 2)
    if (taken[k]) SetEvent(taken[k]);
  Sleep(100);
  EXPECT_FALSE(wa.HasEnded());
  EXPECT_FALSE(wb.HasEnded());
  for (DWORD k = 0; k < span; k += 2)
    if (taken[k]) ResetEvent(taken[k]);

  // Stopping one worker stops only that one and signals none of the taken events.
  wa.Stop();
  EXPECT_TRUE(wa.HasEnded());
  EXPECT_FALSE(wb.HasEnded());
  for (DWORD k = 0; k < span; k += 2)
    if (taken[k]) {
      EXPECT_NE(WaitForSingleObject(taken[k], 0), WAIT_OBJECT_0);
    }
  wb.Stop();
  EXPECT_TRUE(wb.HasEnded());
  for (HANDLE h : taken)
    if (h) CloseHandle(h);
}

TEST(WorkerThreadNames, RoutineGetsItsOwnHandleOfTheStarterEvent) {
  struct Seen {
    HANDLE handle = nullptr;
    uint8_t existed = 0;
    std::atomic<int> filled{0};
  } seen;
  WorkerThread w;
  w.Start([](XEvent* stop, void* arg) -> uint32_t {
            Seen* s = static_cast<Seen*>(arg);
            s->handle = stop->handle;
            s->existed = stop->existed;
            s->filled = 1;
            while (!IsSignalled(stop)) Sleep(1);
            return 0;
          },
          &seen, 0);
  for (DWORD start = GetTickCount(); !seen.filled.load() && GetTickCount() - start < kHangMs;)
    Sleep(1);
  ASSERT_EQ(seen.filled.load(), 1) << "the routine never ran";
  ASSERT_NE(seen.handle, nullptr);
  EXPECT_NE(seen.handle, w.stopEvent.handle);
  EXPECT_TRUE(seen.existed) << "the thread opens the starter's event by name";
  w.Stop();
  EXPECT_TRUE(w.HasEnded());
  // The thread's handle went with it; the starter's stays until the next Start.
  EXPECT_NE(WaitForSingleObject(w.stopEvent.handle, 0), WAIT_FAILED);
}

struct PassCase {
  const char* name;
  DWORD passMs;
};

class WorkerThreadStop : public ::testing::TestWithParam<PassCase> {};

TEST_P(WorkerThreadStop, EndsAPollingRoutineWithinOnePass) {
  PollState s;
  s.passMs = GetParam().passMs;
  WorkerThread w;
  w.Start(PollingRoutine, &s, 20000);
  ASSERT_NE(w.stopEvent.handle, nullptr);
  PassesAtStopEvent atEvent(w.stopEvent.handle, s);
  ASSERT_TRUE(WaitForPasses(s, 2)) << "the routine is polling";
  const long before = s.passes.load();
  DWORD t0 = GetTickCount();
  w.Stop();
  DWORD took = GetTickCount() - t0;
  ASSERT_TRUE(w.HasEnded()) << "Stop came back before the routine ended";
  const long requested = atEvent.Get();
  ASSERT_GE(requested, before) << "Stop set no stop event";
  EXPECT_GE(s.passesAtStop.load(), requested);
  // The pass that was running when the event was set may still count itself;
  // none after it starts.
  EXPECT_LE(s.passesAtStop.load() - requested, 1) << "more than one pass ran after the stop request";
  // Stop waits for the routine, not for its time limit.
  EXPECT_LT(took, w.stopTimeout);
}

INSTANTIATE_TEST_SUITE_P(Passes, WorkerThreadStop,
                         ::testing::Values(PassCase{"Tight", 1}, PassCase{"Short", 10},
                                           PassCase{"Long", 80}),
                         [](const ::testing::TestParamInfo<PassCase>& i) { return i.param.name; });

struct TryTake {
  XMutex* mutex;
  bool taken;
};

DWORD WINAPI TryTakeThread(void* p) {
  TryTake* a = static_cast<TryTake*>(p);
  a->taken = a->mutex->TryLock();
  if (a->taken) a->mutex->Unlock();
  return 0;
}

// Whether another thread could take the mutex right now.
bool TakenByOtherThread(XMutex& mutex) {
  TryTake arg{&mutex, false};
  HANDLE t = CreateThread(nullptr, 0, TryTakeThread, &arg, 0, nullptr);
  WaitForSingleObject(t, INFINITE);
  CloseHandle(t);
  return arg.taken;
}

// A routine that holds its owner's mutex and goes on for a while after the
// stop request, far beyond its time-out, then writes into its argument.
struct OverrunState {
  XMutex ownerLock;
  DWORD overrunMs = 600;
  std::atomic<int> finished{0};
  std::atomic<int> sawStop{0};
  int payload[64] = {};
};

uint32_t OverrunningRoutine(XEvent* stop, void* arg) {
  OverrunState* s = static_cast<OverrunState*>(arg);
  XMutexLock lock(s->ownerLock);
  while (!IsSignalled(stop)) Sleep(2);
  s->sawStop = 1;
  Sleep(s->overrunMs);
  for (int i = 0; i < 64; ++i) s->payload[i] = i + 1;
  s->finished = 1;
  return 0;
}

enum class EndBy { Stop, Destructor, NextStart };

struct OverrunCase {
  const char* name;
  EndBy by;
  uint32_t timeout;
};

class WorkerThreadOverrun : public ::testing::TestWithParam<OverrunCase> {};

TEST_P(WorkerThreadOverrun, IsNeitherKilledNorFreedWhileItRuns) {
  const OverrunCase& c = GetParam();
  OverrunState* s = new OverrunState;
  DWORD exitCode = 12345;
  {
    WorkerThread* w = new WorkerThread;
    w->Start(OverrunningRoutine, s, c.timeout);
    ASSERT_NE(w->thread, nullptr);
    Sleep(30);
    HANDLE thread = nullptr;
    DuplicateHandle(GetCurrentProcess(), w->thread, GetCurrentProcess(), &thread, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    DWORD t0 = GetTickCount();
    switch (c.by) {
      case EndBy::Stop: w->Stop(); break;
      case EndBy::Destructor: delete w; w = nullptr; break;
      case EndBy::NextStart: w->Start(NoOp, nullptr, 0); break;
    }
    DWORD took = GetTickCount() - t0;
    // Everything the routine uses is still there when the owner gets control back.
    EXPECT_EQ(s->finished.load(), 1) << "control came back while the routine still ran";
    EXPECT_GE(took + 50, s->overrunMs);
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
    // Should the check above fail, the routine still gets its data until it ends.
    WaitForSingleObject(thread, 10000);
    GetExitCodeThread(thread, &exitCode);
    CloseHandle(thread);
    delete w;
  }
  EXPECT_EQ(exitCode, 0u) << "the worker was not allowed to return by itself";
  // A killed holder would have left the mutex abandoned.
  EXPECT_TRUE(TakenByOtherThread(s->ownerLock)) << "the holder left the lock taken";
  for (int i = 0; i < 64; ++i) EXPECT_EQ(s->payload[i], i + 1);
  delete s;
}

INSTANTIATE_TEST_SUITE_P(
    Ends, WorkerThreadOverrun,
    ::testing::Values(OverrunCase{"StopWithTimeout", EndBy::Stop, 100},
                      OverrunCase{"StopNoLimit", EndBy::Stop, 0},
                      OverrunCase{"DestructorWithTimeout", EndBy::Destructor, 100},
                      OverrunCase{"NextStartWithTimeout", EndBy::NextStart, 100}),
    [](const ::testing::TestParamInfo<OverrunCase>& i) { return i.param.name; });

TEST(WorkerThreadStopSuspended, ResumesTheThreadFirst) {
  PollState s;
  s.passMs = 5;
  WorkerThread w;
  w.Start(PollingRoutine, &s, 5000);
  Sleep(30);
  ASSERT_NE(SuspendThread(w.thread), (DWORD)-1);
  ASSERT_NE(SuspendThread(w.thread), (DWORD)-1);  // twice: still must come back
  w.suspended = 1;
  DWORD t0 = GetTickCount();
  w.Stop();
  EXPECT_LT(GetTickCount() - t0, kHangMs);
  EXPECT_TRUE(w.HasEnded());
  EXPECT_EQ(w.suspended, 0);
}

// A thread that cannot be resumed through the handle held (ResumeThread
// fails) must not keep Stop spinning: Stop sets the event and waits as usual.
TEST(WorkerThreadStopSuspended, AFailingResumeDoesNotHang) {
  PollState s;
  s.passMs = 5;
  WorkerThread w;
  w.Start(PollingRoutine, &s, 5000);
  ASSERT_NE(w.thread, nullptr);
  HANDLE full = w.thread;
  HANDLE limited = nullptr;
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), full, GetCurrentProcess(), &limited,
                              SYNCHRONIZE | THREAD_QUERY_LIMITED_INFORMATION, FALSE, 0));
  ASSERT_EQ(ResumeThread(limited), (DWORD)-1) << "the handle must lack the resume right";
  w.thread = limited;
  w.suspended = 1;
  DWORD t0 = GetTickCount();
  w.Stop();
  EXPECT_LT(GetTickCount() - t0, kHangMs);
  EXPECT_EQ(w.suspended, 0);
  EXPECT_EQ(WaitForSingleObject(full, 0), WAIT_OBJECT_0);
  CloseHandle(full);
}

// What a worker's end notice sees: it comes on the worker's own thread,
// after the routine has returned and HasEnded says so, once per start.
struct EndNoticeProbe {
  WorkerThread* worker = nullptr;
  std::atomic<int> routinesDone{0};
  int routinesDoneAtNotice = -1;
  bool endedAtNotice = false;
  DWORD noticeThread = 0;
  HANDLE told = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  ~EndNoticeProbe() { CloseHandle(told); }
};

uint32_t CountingRoutine(XEvent*, void* argument) {
  ++static_cast<EndNoticeProbe*>(argument)->routinesDone;
  return 0;
}

void RecordEndNotice(void* argument) {
  EndNoticeProbe* p = static_cast<EndNoticeProbe*>(argument);
  p->routinesDoneAtNotice = p->routinesDone.load();
  p->endedAtNotice = p->worker->HasEnded();
  p->noticeThread = GetCurrentThreadId();
  SetEvent(p->told);
}

TEST(WorkerThreadEndNotice, ComesAfterTheRoutineOnItsThreadForEveryStart) {
  EndNoticeProbe probe;
  WorkerThread w;
  probe.worker = &w;
  WorkerEndNotice notice;
  notice.call = &RecordEndNotice;
  notice.context = &probe;
  w.SetEndNotice(notice);
  for (int start = 1; start <= 2; ++start) {
    w.Start(CountingRoutine, &probe, 0);
    ASSERT_NE(w.thread, nullptr);
    const DWORD workerId = GetThreadId(w.thread);
    ASSERT_EQ(WaitForSingleObject(probe.told, kHangMs), WAIT_OBJECT_0) << "start " << start;
    EXPECT_EQ(probe.routinesDoneAtNotice, start);
    EXPECT_TRUE(probe.endedAtNotice) << "the notice came before HasEnded said so";
    EXPECT_EQ(probe.noticeThread, workerId);
  }
  // Without a notice nothing is told.
  w.SetEndNotice(WorkerEndNotice());
  w.Start(CountingRoutine, &probe, 0);
  ASSERT_EQ(WaitForSingleObject(w.thread, kHangMs), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(probe.told, 0), (DWORD)WAIT_TIMEOUT);
  EXPECT_EQ(probe.routinesDone.load(), 3);
}

TEST(WorkerThreadLifecycle, NeverStartedAndEndedThreadsGoAtOnce) {
  {
    WorkerThread idle;
    EXPECT_EQ(idle.thread, nullptr);
    EXPECT_EQ(idle.stopEvent.handle, nullptr);
    EXPECT_EQ(idle.stopTimeout, 0u);
    EXPECT_EQ(idle.suspended, 0);
    idle.Stop();  // nothing held: nothing happens
  }
  WorkerThread* w = new WorkerThread;
  w->Start(NoOp, nullptr, 0);
  ASSERT_NE(w->thread, nullptr);
  ASSERT_EQ(WaitForSingleObject(w->thread, 5000), WAIT_OBJECT_0);
  HANDLE ev = nullptr;
  DuplicateHandle(GetCurrentProcess(), w->stopEvent.handle, GetCurrentProcess(), &ev, 0, FALSE,
                  DUPLICATE_SAME_ACCESS);
  DWORD t0 = GetTickCount();
  delete w;
  EXPECT_LT(GetTickCount() - t0, 200u) << "an ended thread is not waited for";
  // The destructor set the event on its way (Stop), proving it was the worker's.
  EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_OBJECT_0);
  CloseHandle(ev);
}

TEST(WorkerThreadLifecycle, RestartStopsThePreviousRoutineAndMakesANewEvent) {
  PollState first, second;
  first.passMs = second.passMs = 5;
  WorkerThread w;
  w.Start(PollingRoutine, &first, 5000);
  HANDLE firstThread = nullptr, firstEvent = nullptr;
  DuplicateHandle(GetCurrentProcess(), w.thread, GetCurrentProcess(), &firstThread, 0, FALSE,
                  DUPLICATE_SAME_ACCESS);
  DuplicateHandle(GetCurrentProcess(), w.stopEvent.handle, GetCurrentProcess(), &firstEvent, 0,
                  FALSE, DUPLICATE_SAME_ACCESS);
  Sleep(20);
  w.Start(PollingRoutine, &second, 5000);
  EXPECT_EQ(WaitForSingleObject(firstThread, 0), WAIT_OBJECT_0);
  EXPECT_GE(first.passesAtStop.load(), 0);
  EXPECT_EQ(WaitForSingleObject(firstEvent, 0), WAIT_OBJECT_0);
  EXPECT_NE(WaitForSingleObject(w.stopEvent.handle, 0), WAIT_OBJECT_0) << "the new event starts unset";
  EXPECT_FALSE(w.HasEnded());
  w.Stop();
  EXPECT_TRUE(w.HasEnded());
  CloseHandle(firstThread);
  CloseHandle(firstEvent);
}

TEST(IsSignalledTest, NullAndSetAndUnset) {
  XEvent none;
  EXPECT_FALSE(IsSignalled(&none));
  EXPECT_FALSE(IsSignalled(static_cast<XEvent*>(nullptr)));
  HANDLE nullHandle = nullptr;
  EXPECT_FALSE(IsSignalled(&nullHandle));
  XEvent ev;
  ev.Create(nullptr);
  ASSERT_NE(ev.handle, nullptr);
  EXPECT_FALSE(IsSignalled(&ev));
  SetEvent(ev.handle);
  EXPECT_TRUE(IsSignalled(&ev));
  EXPECT_TRUE(IsSignalled(&ev)) << "manual reset: stays set";
  EXPECT_TRUE(IsSignalled(&ev.handle));
}

TEST(XEventTest, NamedEventReportsThatItExisted) {
  std::wstring name = L"evtTrvThreadsTest-" + std::to_wstring(GetCurrentProcessId());
  XEvent a, b;
  a.Create(name.c_str());
  EXPECT_FALSE(a.existed);
  b.Create(name.c_str());
  EXPECT_TRUE(b.existed);
  SetEvent(a.handle);
  EXPECT_TRUE(IsSignalled(&b)) << "the second holder opened the same event";
  b.Close();
  EXPECT_EQ(b.handle, nullptr);
  b.Create(nullptr);  // a new unnamed one replaces it
  EXPECT_FALSE(b.existed);
  EXPECT_FALSE(IsSignalled(&b));
}

// The lock of this process and the waitable kernel mutex behave alike.
struct MutexKind {
  const char* name;
  bool waitable;
};

class XMutexKinds : public ::testing::TestWithParam<MutexKind> {};

TEST_P(XMutexKinds, RecursiveLockNeedsEachRelease) {
  XMutex m(nullptr, GetParam().waitable);
  ASSERT_TRUE(m.IsReady());
  EXPECT_EQ(m.handle != nullptr, GetParam().waitable) << "only a waitable one has a handle";
  EXPECT_FALSE(m.existed);
  EXPECT_EQ(m.Lock(), WAIT_OBJECT_0);
  EXPECT_EQ(m.locked, 1);
  {
    XMutexLock inner(m);  // the owner takes it again
    EXPECT_EQ(inner.locked, 1);
    EXPECT_FALSE(TakenByOtherThread(m));
  }
  EXPECT_EQ(m.locked, 1) << "the scope lock is not the holder's own take";
  EXPECT_FALSE(TakenByOtherThread(m)) << "one release is still owed";
  m.Unlock();
  EXPECT_EQ(m.locked, 0);
  EXPECT_TRUE(TakenByOtherThread(m));
}

TEST_P(XMutexKinds, ScopeLockReleasesOnceAndCloseMakesItInert) {
  XMutex m(nullptr, GetParam().waitable);
  {
    XMutexLock lock(m);
    lock.Unlock();
    EXPECT_EQ(lock.locked, 0);
    EXPECT_TRUE(TakenByOtherThread(m));
    // The destructor must not release a second time (that would fail quietly,
    // but a lock taken meanwhile by the owner would be lost).
    m.Lock();
  }
  EXPECT_FALSE(TakenByOtherThread(m)) << "the scope lock released a lock it no longer held";
  m.Unlock();
  m.Lock();
  m.Close();
  EXPECT_FALSE(m.IsReady());
  EXPECT_EQ(m.handle, nullptr);
  EXPECT_EQ(m.locked, 0);
  EXPECT_EQ(m.Lock(), 0u) << "closed: nothing to wait for";
  EXPECT_FALSE(m.TryLock());
  XMutexLock none(m);  // a scope lock on a closed mutex locks nothing
  EXPECT_EQ(none.locked, 1);
}

// Two threads that count under the lock lose no count.
TEST_P(XMutexKinds, KeepsOtherThreadsOut) {
  XMutex m(nullptr, GetParam().waitable);
  struct Shared {
    XMutex* m;
    volatile long count;
  } shared{&m, 0};
  auto routine = [&shared] {
    for (int i = 0; i < 4000; ++i) {
      XMutexLock lock(*shared.m);
      long v = shared.count;
      // Gives the other thread its chance inside the locked part.
      if ((i & 63) == 0) SwitchToThread();
      shared.count = v + 1;
    }
  };
  std::thread a(routine), b(routine);
  a.join();
  b.join();
  EXPECT_EQ(shared.count, 8000);
}

INSTANTIATE_TEST_SUITE_P(Kinds, XMutexKinds,
                         ::testing::Values(MutexKind{"OfThisProcess", false},
                                           MutexKind{"Waitable", true}),
                         [](const ::testing::TestParamInfo<MutexKind>& i) {
                           return i.param.name;
                         });

TEST(XMutexTest, NamedMutexReportsThatItExisted) {
  std::wstring name = L"mutTrvThreadsTest-" + std::to_wstring(GetCurrentProcessId());
  XMutex a(name.c_str());
  XMutex b(name.c_str());
  EXPECT_FALSE(a.existed);
  EXPECT_TRUE(b.existed);
  a.Lock();
  EXPECT_FALSE(TakenByOtherThread(b));
  a.Unlock();
}

TEST(XNetThrottleTest, PauseSleepsUnlessZero) {
  XNetThrottle t;
  t.Begin();
  t.End();
  DWORD t0 = GetTickCount();
  EXPECT_TRUE(t.Pause(0));
  EXPECT_TRUE(t.Pause(60));
  EXPECT_GE(GetTickCount() - t0, 45u);
}

}  // namespace
