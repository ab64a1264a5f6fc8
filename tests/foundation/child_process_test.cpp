// One child program held by ChildProcess: starting it alone or on pipes,
// waiting for it (alone and together with another handle), its exit code,
// ending it, suspending its main thread, its priority, and what the holder
// does when it goes. All with real child programs of the test suite.
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#include "../common/TestSupport.h"
#include "ChildProcess.h"
#include "ChildStartLock.h"
#include "XPipe.h"

namespace {

// How long a test waits for something that must happen; reaching it means a hang.
constexpr DWORD kHangGuardMs = 60000;

XString Command(const wchar_t* child, const std::wstring& arguments) {
  std::wstring line = L"\"" + trvtest::BinDir() + child + L".exe\" " + arguments;
  return XString(line.c_str());
}

// A named event the silent child waits for before it ends.
class ExitSignal {
 public:
  ExitSignal() {
    static std::atomic<int> serial{0};
    name_ = L"evtTrvChildTest-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(++serial);
    handle_ = CreateEventW(nullptr, TRUE, FALSE, name_.c_str());
  }
  ~ExitSignal() { CloseHandle(handle_); }
  const std::wstring& Name() const { return name_; }
  HANDLE Get() const { return handle_; }

 private:
  std::wstring name_;
  HANDLE handle_;
};

// Reads a pipe until it has been quiet for quietMs; answers the bytes taken
// and whether it fell quiet before the guard ran out.
bool DrainUntilQuiet(XPipe& pipe, DWORD quietMs, size_t& taken) {
  DWORD start = GetTickCount(), lastByte = GetTickCount();
  taken = 0;
  while (GetTickCount() - start < kHangGuardMs) {
    XByteBuffer* b = pipe.ReadAvailable(nullptr);
    if (b->writePos > 0) {
      taken += (size_t)b->writePos;
      lastByte = GetTickCount();
    } else if (GetTickCount() - lastByte >= quietMs) {
      return true;
    }
    Sleep(10);
  }
  return false;
}

// Waits until the pipe gives at least one byte.
bool WaitForBytes(XPipe& pipe) {
  DWORD start = GetTickCount();
  while (GetTickCount() - start < kHangGuardMs) {
    if (pipe.ReadAvailable(nullptr)->writePos > 0) return true;
    Sleep(10);
  }
  return false;
}

class ExitCodes : public ::testing::TestWithParam<DWORD> {};

TEST_P(ExitCodes, AreReadOnceTheChildHasEnded) {
  ChildProcess child;
  ASSERT_TRUE(child.Start(Command(L"child_process_child", L"exit " + std::to_wstring(GetParam())),
                          CREATE_NO_WINDOW));
  EXPECT_TRUE(child.IsStarted());
  EXPECT_NE(child.ProcessId(), 0u);
  ASSERT_EQ(child.Wait(kHangGuardMs), ChildWait::Ended);
  EXPECT_TRUE(child.HasEnded());
  DWORD code = 12345;
  ASSERT_TRUE(child.GetExitCode(code));
  EXPECT_EQ(code, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Codes, ExitCodes, ::testing::Values(0u, 1u, 3u, 200u));

TEST(ChildProcessTest, NothingHeldAnswersFalseEverywhere) {
  ChildProcess child;
  EXPECT_FALSE(child.Start(XString(L"\"C:\\no such folder\\nothing.exe\" -a"), CREATE_NO_WINDOW));
  EXPECT_FALSE(child.IsStarted());
  EXPECT_EQ(child.ProcessHandle(), nullptr);
  EXPECT_EQ(child.ProcessId(), 0u);
  EXPECT_EQ(child.Wait(0), ChildWait::Failed);
  EXPECT_FALSE(child.HasEnded());
  DWORD code = 5;
  EXPECT_FALSE(child.GetExitCode(code));
  EXPECT_FALSE(child.Terminate(1));
  EXPECT_FALSE(child.SuspendMainThread());
  EXPECT_FALSE(child.ResumeMainThread());
  EXPECT_FALSE(child.SetPriority(THREAD_PRIORITY_NORMAL, NORMAL_PRIORITY_CLASS));
}

// The reason the system gave stays readable after the start returned (an
// installer tells a program that needs elevation by it), and a start that
// succeeds leaves none behind.
TEST(ChildProcessTest, ARefusedStartKeepsTheSystemsReason) {
  trvtest::ScratchDir dir;
  ChildProcess child;
  const std::wstring absent = L"\"" + (dir / L"absent.exe") + L"\"";
  EXPECT_FALSE(child.Start(XString(absent.c_str()), CREATE_NO_WINDOW));
  EXPECT_EQ(child.StartError(), (DWORD)ERROR_FILE_NOT_FOUND);
  ASSERT_TRUE(child.Start(Command(L"child_process_child", L"exit 0"), CREATE_NO_WINDOW));
  EXPECT_EQ(child.StartError(), 0u);
  EXPECT_EQ(child.Wait(kHangGuardMs), ChildWait::Ended);
}

TEST(ChildProcessTest, WaitsForTheChildOrTheOtherHandle) {
  ExitSignal exit;
  HANDLE other = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ChildProcess child;
  ASSERT_TRUE(child.Start(Command(L"pipe_silent_child", exit.Name()), CREATE_NO_WINDOW));
  // The child only ends when told to, so these answers cannot race its end.
  EXPECT_EQ(child.Wait(50, other), ChildWait::TimedOut);
  EXPECT_FALSE(child.HasEnded());
  DWORD code = 0;
  EXPECT_FALSE(child.GetExitCode(code)) << "an exit code while the child runs";
  SetEvent(other);
  EXPECT_EQ(child.Wait(kHangGuardMs, other), ChildWait::Other);
  EXPECT_EQ(child.Wait(0), ChildWait::TimedOut) << "the other handle is not the child";
  SetEvent(exit.Get());
  EXPECT_EQ(child.Wait(kHangGuardMs), ChildWait::Ended);
  // An ended child is found first, whatever else is signalled.
  EXPECT_EQ(child.Wait(0, other), ChildWait::Ended);
  CloseHandle(other);
}

TEST(ChildProcessTest, TerminateEndsTheChildWithTheGivenCode) {
  ExitSignal exit;
  ChildProcess child;
  ASSERT_TRUE(child.Start(Command(L"pipe_silent_child", exit.Name()), CREATE_NO_WINDOW));
  ASSERT_TRUE(child.Terminate(7));
  ASSERT_EQ(child.Wait(kHangGuardMs), ChildWait::Ended);
  DWORD code = 0;
  ASSERT_TRUE(child.GetExitCode(code));
  EXPECT_EQ(code, 7u);
}

TEST(ChildProcessTest, StartOnPipesGivesTheChildTheOnlyWriteEnds) {
  XPipe out, err;
  ASSERT_TRUE(out.Create(false));
  ASSERT_TRUE(err.Create(false));
  ChildProcess child;
  ASSERT_TRUE(child.StartOnPipes(Command(L"pipe_writer_child", L"70000"), CREATE_NO_WINDOW, out, &err));
  EXPECT_EQ(out.childWriteHandle, INVALID_HANDLE_VALUE);
  EXPECT_EQ(err.childWriteHandle, INVALID_HANDLE_VALUE);
  // The child-start lock was given back.
  std::atomic<int> took{0};
  std::thread t([&] {
    ChildStartLock lock;
    took = 1;
  });
  t.join();
  EXPECT_EQ(took.load(), 1);
  // Each pipe breaks once the child has ended and everything was read.
  std::string outBytes, errBytes;
  bool outBroken = false, errBroken = false;
  DWORD start = GetTickCount();
  while (!(outBroken && errBroken) && GetTickCount() - start < kHangGuardMs) {
    uint8_t broken = 0;
    XByteBuffer* b = out.ReadAvailable(&broken);
    outBytes.append((const char*)b->data, (size_t)b->writePos);
    outBroken = outBroken || broken;
    b = err.ReadAvailable(&broken);
    errBytes.append((const char*)b->data, (size_t)b->writePos);
    errBroken = errBroken || broken;
    Sleep(5);
  }
  EXPECT_TRUE(outBroken && errBroken) << "a pipe is held open by someone else";
  EXPECT_EQ(outBytes.size(), 70000u);
  EXPECT_EQ(errBytes, "done\n");
  EXPECT_TRUE(child.HasEnded());
}

// Children whose starts list their handles start side by side: while one
// pipe's inheritable copy is open (under the shared lock), another child
// starts on its own pipe without waiting and does not take that copy with
// it, and only a start that inherits everything waits for the copy to go.
TEST(ChildProcessTest, ListedStartsRunSideBySideAndHoldOffAnInheritAllStart) {
  XPipe held;
  ASSERT_TRUE(held.Create(false));
  ASSERT_NE(held.GetListedChildWriteHandle(), INVALID_HANDLE_VALUE);

  ExitSignal exit;
  ChildProcess other;
  XPipe otherOut;
  ASSERT_TRUE(otherOut.Create(false));
  std::atomic<int> started{0};
  std::thread starter([&] {
    started = other.StartOnPipes(Command(L"pipe_silent_child", exit.Name()), CREATE_NO_WINDOW,
                                 otherOut, nullptr) ? 1 : -1;
  });
  const DWORD t0 = GetTickCount();
  while (started.load() == 0 && GetTickCount() - t0 < kHangGuardMs) Sleep(5);
  if (started.load() == 0) held.CloseChildWriteHandle();  // frees a start that waits for it
  starter.join();
  ASSERT_EQ(started.load(), 1) << "the start waited for the other pipe's open copy";
  ASSERT_NE(held.childWriteHandle, INVALID_HANDLE_VALUE);

  std::atomic<int> exclusiveTook{0};
  std::thread exclusive([&] {
    ChildStartLock lock;
    exclusiveTook = 1;
  });
  Sleep(300);
  EXPECT_EQ(exclusiveTook.load(), 0) << "an inherit-all start did not wait for the open copy";
  held.CloseChildWriteHandle();
  exclusive.join();
  EXPECT_EQ(exclusiveTook.load(), 1);

  // The other child, still running, does not hold the copy: with it closed
  // the pipe is broken at once.
  EXPECT_FALSE(other.HasEnded());
  uint8_t broken = 0;
  held.ReadAvailable(&broken);
  EXPECT_EQ(broken, 1) << "the other child inherited this pipe's write end";
  SetEvent(exit.Get());
  EXPECT_EQ(other.Wait(kHangGuardMs), ChildWait::Ended);
}

// An inheritable handle of the parent that is not one of the child's pipes
// stays with the parent: the child cannot set the parent's event through it.
// Started with plain inheritance, the same child does set it.
TEST(ChildProcessTest, AChildOnPipesInheritsNoOtherHandle) {
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  HandleHolder ev(CreateEventW(&sa, TRUE, FALSE, nullptr));
  ASSERT_TRUE(ev.IsSet());
  const std::wstring value = std::to_wstring((ULONG_PTR)ev.Get());

  XPipe out;
  ASSERT_TRUE(out.Create(false));
  ChildProcess child;
  ASSERT_TRUE(child.StartOnPipes(Command(L"child_process_child", L"setevent " + value),
                                 CREATE_NO_WINDOW, out, nullptr));
  ASSERT_EQ(ChildWait::Ended, child.Wait(kHangGuardMs));
  DWORD code = 0;
  ASSERT_TRUE(child.GetExitCode(code));
  EXPECT_NE(0u, code);
  EXPECT_EQ((DWORD)WAIT_TIMEOUT, WaitForSingleObject(ev.Get(), 0));

  XString line = Command(L"child_process_child", L"setevent " + value);
  STARTUPINFOW si = {sizeof si};
  PROCESS_INFORMATION pi = {};
  ASSERT_TRUE(CreateProcessW(nullptr, line.text, nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                             nullptr, &si, &pi));
  HandleHolder process(pi.hProcess), thread(pi.hThread);
  ASSERT_EQ((DWORD)WAIT_OBJECT_0, WaitForSingleObject(process.Get(), kHangGuardMs));
  EXPECT_EQ((DWORD)WAIT_OBJECT_0, WaitForSingleObject(ev.Get(), 0));
}

TEST(ChildProcessTest, StartOnPipesWithoutAWriteEndStartsNothing) {
  XPipe out;  // never created: there is no write end to give
  ChildProcess child;
  EXPECT_FALSE(child.StartOnPipes(Command(L"child_process_child", L"exit 0"), CREATE_NO_WINDOW, out, nullptr));
  EXPECT_FALSE(child.IsStarted());
}

TEST(ChildProcessTest, SuspendedMainThreadWritesNothingUntilResumed) {
  XPipe out;
  ASSERT_TRUE(out.Create(false));
  ChildProcess child;
  ASSERT_TRUE(child.StartOnPipes(Command(L"child_process_child", L"tick"), CREATE_NO_WINDOW, out, nullptr));
  ASSERT_TRUE(WaitForBytes(out)) << "the ticking child wrote nothing";
  ASSERT_TRUE(child.SuspendMainThread());
  // A suspension may take effect a moment after the call: the pipe must
  // fall quiet (a running child writes every 10 ms) and then stay so.
  size_t taken = 0;
  ASSERT_TRUE(DrainUntilQuiet(out, 500, taken)) << "the child kept writing while suspended";
  Sleep(500);
  EXPECT_EQ(out.ReadAvailable(nullptr)->writePos, 0u) << "a suspended child wrote";
  ASSERT_TRUE(child.ResumeMainThread());
  EXPECT_TRUE(WaitForBytes(out)) << "the child did not go on after the resume";
  ASSERT_TRUE(child.Terminate(0));
  EXPECT_EQ(child.Wait(kHangGuardMs), ChildWait::Ended);
}

struct PriorityCase {
  int threadPriority;
  DWORD priorityClass;
};

class ChildPriority : public ::testing::TestWithParam<PriorityCase> {};

TEST_P(ChildPriority, IsTheClassTheProcessReports) {
  ExitSignal exit;
  ChildProcess child;
  ASSERT_TRUE(child.Start(Command(L"pipe_silent_child", exit.Name()), CREATE_NO_WINDOW));
  EXPECT_TRUE(child.SetPriority(GetParam().threadPriority, GetParam().priorityClass));
  EXPECT_EQ(GetPriorityClass(child.ProcessHandle()), GetParam().priorityClass);
  SetEvent(exit.Get());
  EXPECT_EQ(child.Wait(kHangGuardMs), ChildWait::Ended);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, ChildPriority,
    ::testing::Values(PriorityCase{THREAD_PRIORITY_IDLE, IDLE_PRIORITY_CLASS},
                      PriorityCase{THREAD_PRIORITY_BELOW_NORMAL, BELOW_NORMAL_PRIORITY_CLASS},
                      PriorityCase{THREAD_PRIORITY_ABOVE_NORMAL, NORMAL_PRIORITY_CLASS},
                      PriorityCase{THREAD_PRIORITY_NORMAL, ABOVE_NORMAL_PRIORITY_CLASS}));

TEST(ChildProcessTest, TheHolderClosesItsHandlesButLeavesTheChildRunning) {
  ExitSignal exit;
  DWORD id = 0;
  HANDLE handle = nullptr;
  {
    ChildProcess child;
    ASSERT_TRUE(child.Start(Command(L"pipe_silent_child", exit.Name()), CREATE_NO_WINDOW));
    id = child.ProcessId();
    handle = child.ProcessHandle();
  }
  DWORD flags = 0;
  EXPECT_FALSE(GetHandleInformation(handle, &flags)) << "the process handle was left open";
  HANDLE again = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, id);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(WaitForSingleObject(again, 0), (DWORD)WAIT_TIMEOUT) << "the child was ended";
  SetEvent(exit.Get());
  EXPECT_EQ(WaitForSingleObject(again, kHangGuardMs), WAIT_OBJECT_0);
  CloseHandle(again);
}

TEST(ChildProcessTest, MovingHandsTheChildOver) {
  ExitSignal exit;
  ChildProcess first;
  ASSERT_TRUE(first.Start(Command(L"pipe_silent_child", exit.Name()), CREATE_NO_WINDOW));
  DWORD id = first.ProcessId();
  ChildProcess second(std::move(first));
  EXPECT_FALSE(first.IsStarted());
  EXPECT_EQ(first.ProcessId(), 0u);
  EXPECT_EQ(second.ProcessId(), id);
  ChildProcess third;
  third = std::move(second);
  EXPECT_EQ(third.ProcessId(), id);
  ASSERT_TRUE(third.Terminate(4));
  EXPECT_EQ(third.Wait(kHangGuardMs), ChildWait::Ended);
}

}  // namespace
