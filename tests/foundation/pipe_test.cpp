// The child-process output pipe with real child programs of the test suite
// (children/pipe_writer_child.cpp and children/pipe_silent_child.cpp).
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../common/TestSupport.h"
#include "ChildStartLock.h"
#include "XPipe.h"

namespace {

// How long a test waits for something that must happen; reaching it means a
// hang, never a slow machine.
constexpr DWORD kHangGuardMs = 60000;

std::wstring Child(const wchar_t* name) { return trvtest::BinDir() + name + L".exe"; }

// A named event the children wait for before they end.
class ExitSignal {
 public:
  ExitSignal() {
    static std::atomic<int> serial{0};
    name_ = "evtTrvPipeTest-" + std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(++serial);
    handle_ = CreateEventA(nullptr, TRUE, FALSE, name_.c_str());
  }
  ~ExitSignal() { CloseHandle(handle_); }
  std::wstring Name() const { return std::wstring(name_.begin(), name_.end()); }
  void Set() { SetEvent(handle_); }

 private:
  std::string name_;
  HANDLE handle_;
};

// A started child: its process handle, or null.
struct Started {
  HANDLE process = nullptr;
  ~Started() {
    if (process) {
      if (WaitForSingleObject(process, 0) != WAIT_OBJECT_0) TerminateProcess(process, 9);
      CloseHandle(process);
    }
  }
  bool Ended(DWORD ms = 0) const { return WaitForSingleObject(process, ms) == WAIT_OBJECT_0; }
};

// The way every runner of the system starts a child on a pipe: the write end's
// inheritable copy goes to the child's standard output (and error, unless a
// second pipe takes it) and is closed right after CreateProcess.
bool StartOnPipe(const std::wstring& commandLine, XPipe& out, XPipe* err, Started& started,
                 DWORD pauseBeforeStart = 0) {
  if (!out.Create(false)) return false;
  if (err && !err->Create(false)) return false;
  if (out.writeHandle == INVALID_HANDLE_VALUE) return false;
  HANDLE w = out.GetChildWriteHandle();
  HANDLE e = err ? err->GetChildWriteHandle() : w;
  if (w == INVALID_HANDLE_VALUE || e == INVALID_HANDLE_VALUE) return false;
  if (pauseBeforeStart) Sleep(pauseBeforeStart);
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = w;
  si.hStdError = e;
  PROCESS_INFORMATION pi = {};
  std::vector<wchar_t> cmd(commandLine.begin(), commandLine.end());
  cmd.push_back(0);
  BOOL ok = CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE,
                           CREATE_NO_WINDOW | NORMAL_PRIORITY_CLASS, nullptr, nullptr, &si, &pi);
  out.CloseChildWriteHandle();
  if (err) err->CloseChildWriteHandle();
  if (!ok) return false;
  CloseHandle(pi.hThread);
  started.process = pi.hProcess;
  return true;
}

std::wstring WriterCommand(unsigned long long count, const ExitSignal* signal = nullptr) {
  std::wstring c = L"\"" + Child(L"pipe_writer_child") + L"\" " + std::to_wstring(count);
  if (signal) c += L" " + signal->Name();
  return c;
}

std::wstring SilentCommand(const ExitSignal& signal) {
  return L"\"" + Child(L"pipe_silent_child") + L"\" " + signal.Name();
}

bool PatternOk(const std::string& bytes) {
  for (size_t i = 0; i < bytes.size(); ++i)
    if ((unsigned char)bytes[i] != (unsigned char)((i * 7 + 3) % 251)) return false;
  return true;
}

// Polls until the pipe breaks (or the time runs out); everything read is
// appended to out. Answers whether it broke.
bool DrainUntilBroken(XPipe& pipe, std::string& out, DWORD timeoutMs = kHangGuardMs) {
  DWORD t0 = GetTickCount();
  for (;;) {
    uint8_t broken = 7;
    XByteBuffer* b = pipe.ReadAvailable(&broken);
    EXPECT_EQ(b, &pipe.data);
    out.append(reinterpret_cast<const char*>(b->data), (size_t)b->writePos);
    if (broken) return true;
    if (GetTickCount() - t0 > timeoutMs) return false;
    Sleep(5);
  }
}

TEST(XPipeTest, NewPipeHoldsNothing) {
  XPipe p;
  EXPECT_EQ(p.readHandle, INVALID_HANDLE_VALUE);
  EXPECT_EQ(p.writeHandle, INVALID_HANDLE_VALUE);
  EXPECT_EQ(p.reader.handle, INVALID_HANDLE_VALUE);
  EXPECT_EQ(p.writer.handle, INVALID_HANDLE_VALUE);
  EXPECT_EQ(p.data.data, nullptr);
  uint8_t broken = 0;
  XByteBuffer* b = p.ReadAvailable(&broken);
  EXPECT_EQ(broken, 1);
  EXPECT_EQ(b->writePos, 0u);
  EXPECT_EQ(p.GetChildWriteHandle(), INVALID_HANDLE_VALUE);
  p.Close();  // nothing to close
  EXPECT_EQ(p.readHandle, INVALID_HANDLE_VALUE);
}

TEST(XPipeTest, CreateAttachesBothEndsWithoutBoxes) {
  XPipe p;
  ASSERT_TRUE(p.Create(false));
  EXPECT_NE(p.readHandle, INVALID_HANDLE_VALUE);
  EXPECT_NE(p.writeHandle, INVALID_HANDLE_VALUE);
  EXPECT_EQ(p.reader.handle, p.readHandle);
  EXPECT_EQ(p.writer.handle, p.writeHandle);
  EXPECT_EQ(p.reader.ownsHandle, 0);
  EXPECT_EQ(p.reader.showErrors, 0);
  DWORD flags = 1;
  ASSERT_TRUE(GetHandleInformation(p.writeHandle, &flags));
  EXPECT_EQ(flags & HANDLE_FLAG_INHERIT, 0u) << "both ends start not inheritable";
  // Bytes written into the parent's own write end arrive at the read end.
  DWORD w = 0;
  ASSERT_TRUE(WriteFile(p.writeHandle, "hello", 5, &w, nullptr));
  uint8_t broken = 1;
  XByteBuffer* b = p.ReadAvailable(&broken);
  EXPECT_EQ(broken, 0);
  ASSERT_EQ(b->writePos, 5u);
  EXPECT_EQ(std::string((const char*)b->data, 5), "hello");
  EXPECT_GE(b->capacity, 15u) << "room for three times the new amount";
  // Each call starts again at position 0.
  WriteFile(p.writeHandle, "ab", 2, &w, nullptr);
  XString t = p.ReadText(&broken);
  EXPECT_STREQ(t.GetText(), L"ab");
  EXPECT_TRUE(p.ReadText(&broken).IsEmpty());
  EXPECT_EQ(broken, 0);
  p.Close();
  EXPECT_EQ(p.readHandle, INVALID_HANDLE_VALUE);
  EXPECT_EQ(p.writeHandle, INVALID_HANDLE_VALUE);
  EXPECT_EQ(p.reader.handle, INVALID_HANDLE_VALUE);
  EXPECT_EQ(p.writer.handle, INVALID_HANDLE_VALUE);
}

TEST(XPipeTest, ChildWriteHandleOnlyOnce) {
  XPipe p;
  ASSERT_TRUE(p.Create(false));
  HANDLE original = p.writeHandle;
  HANDLE copy = p.GetChildWriteHandle();
  ASSERT_NE(copy, INVALID_HANDLE_VALUE);
  EXPECT_EQ(p.writeHandle, INVALID_HANDLE_VALUE);
  EXPECT_EQ(p.writer.handle, INVALID_HANDLE_VALUE);
  DWORD flags = 0;
  ASSERT_TRUE(GetHandleInformation(copy, &flags));
  EXPECT_NE(flags & HANDLE_FLAG_INHERIT, 0u);
  if (copy != original) {
    EXPECT_FALSE(GetHandleInformation(original, &flags)) << "source closed";
  }
  EXPECT_EQ(p.GetChildWriteHandle(), INVALID_HANDLE_VALUE) << "the write end is already gone";
  p.CloseChildWriteHandle();
  EXPECT_EQ(p.childWriteHandle, INVALID_HANDLE_VALUE);
  // With the last write end gone the pipe is broken.
  uint8_t broken = 0;
  p.ReadAvailable(&broken);
  EXPECT_EQ(broken, 1);
  // The child-start lock was given back: another thread can take it at once.
  std::atomic<int> took{0};
  std::thread t([&] {
    ChildStartLock lock;
    took = 1;
  });
  t.join();
  EXPECT_EQ(took.load(), 1);
}

// A child that writes far more than one pipe buffer, read by one poll after it
// has filled the buffer and by a loop afterwards.
struct WriterCase {
  const char* name;
  unsigned long long bytes;
  DWORD firstPollAfterMs;
};

class XPipeWriter : public ::testing::TestWithParam<WriterCase> {};

TEST_P(XPipeWriter, ReadsEverythingThenBreaksWhenTheChildEnds) {
  const WriterCase& c = GetParam();
  ExitSignal exit;
  XPipe out, err;
  Started child;
  ASSERT_TRUE(StartOnPipe(WriterCommand(c.bytes, &exit), out, &err, child))
      << "could not start the writer child";
  Sleep(c.firstPollAfterMs);
  std::string got, errText;
  // While the child lives the pipe is never broken, also once all data is in.
  DWORD t0 = GetTickCount();
  while (got.size() < c.bytes && GetTickCount() - t0 < kHangGuardMs) {
    uint8_t broken = 7;
    XByteBuffer* b = out.ReadAvailable(&broken);
    ASSERT_EQ(broken, 0);
    EXPECT_LE(b->writePos, b->size);
    got.append((const char*)b->data, (size_t)b->writePos);
    Sleep(2);
  }
  ASSERT_EQ(got.size(), c.bytes);
  EXPECT_TRUE(PatternOk(got));
  uint8_t broken = 7;
  EXPECT_EQ(out.ReadAvailable(&broken)->writePos, 0u);
  EXPECT_EQ(broken, 0);
  EXPECT_FALSE(child.Ended());
  exit.Set();
  ASSERT_TRUE(child.Ended(kHangGuardMs));
  DWORD code = 99;
  GetExitCodeProcess(child.process, &code);
  EXPECT_EQ(code, 0u);
  EXPECT_TRUE(DrainUntilBroken(out, got));
  EXPECT_EQ(got.size(), c.bytes);
  EXPECT_TRUE(DrainUntilBroken(err, errText));
  EXPECT_EQ(errText, "done\n");
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, XPipeWriter,
    ::testing::Values(WriterCase{"JustOver64KiB", 65 * 1024 + 7, 0},
                      WriterCase{"BurstBetweenPolls", 300 * 1000, 400},
                      WriterCase{"FourMiB", 4 * 1024 * 1024, 50}),
    [](const ::testing::TestParamInfo<WriterCase>& i) { return i.param.name; });

TEST(XPipeTest, WriterThatEndsAtOnceLeavesAllItsBytes) {
  XPipe out;
  Started child;
  const unsigned long long bytes = 200 * 1024;
  // Two polls far apart: the child blocks on the full pipe in between, and
  // one ReadAvailable takes whatever has become available over several reads.
  ASSERT_TRUE(StartOnPipe(WriterCommand(bytes), out, nullptr, child));
  Sleep(300);
  std::string got;
  uint8_t broken = 0;
  XByteBuffer* b = out.ReadAvailable(&broken);
  got.append((const char*)b->data, (size_t)b->writePos);
  EXPECT_GT(got.size(), 0u);
  ASSERT_TRUE(DrainUntilBroken(out, got));
  // stdout and stderr share the one pipe here: the data, then "done\n".
  ASSERT_EQ(got.size(), bytes + 5);
  EXPECT_TRUE(PatternOk(got.substr(0, bytes)));
  EXPECT_EQ(got.substr(bytes), "done\n");
}

TEST(XPipeTest, SilentChildGivesNothingAndBreaksOnlyAtItsEnd) {
  ExitSignal exit;
  XPipe out;
  Started child;
  ASSERT_TRUE(StartOnPipe(SilentCommand(exit), out, nullptr, child));
  for (int i = 0; i < 20; ++i) {
    uint8_t broken = 7;
    XByteBuffer* b = out.ReadAvailable(&broken);
    EXPECT_EQ(b->writePos, 0u);
    EXPECT_EQ(broken, 0) << "broken while the child still runs";
    Sleep(10);
  }
  EXPECT_FALSE(child.Ended());
  exit.Set();
  ASSERT_TRUE(child.Ended(kHangGuardMs));
  std::string got;
  EXPECT_TRUE(DrainUntilBroken(out, got));
  EXPECT_TRUE(got.empty());
}

// Children started on two threads at once: each pipe breaks when its own
// child ends, however the starts interleave.
TEST(XPipeTest, TwoChildrenAtOnceEachPipeBreaksWithItsOwnChild) {
  for (int round = 0; round < 6; ++round) {
    ExitSignal exitA, exitB;
    XPipe pipeA, pipeB;
    Started childA, childB;
    std::atomic<int> okA{0}, okB{0};
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread ta([&] {
      WaitForSingleObject(go, INFINITE);
      okA = StartOnPipe(WriterCommand(70000, &exitA), pipeA, nullptr, childA, round % 3);
    });
    std::thread tb([&] {
      WaitForSingleObject(go, INFINITE);
      okB = StartOnPipe(SilentCommand(exitB), pipeB, nullptr, childB, (round + 1) % 3);
    });
    SetEvent(go);
    ta.join();
    tb.join();
    CloseHandle(go);
    ASSERT_TRUE(okA && okB);

    std::string gotA, gotB;
    // A (which both writes and ends first) breaks while B still runs.
    exitA.Set();
    ASSERT_TRUE(DrainUntilBroken(pipeA, gotA)) << "pipe A held open by another child";
    EXPECT_EQ(gotA.size(), 70000u + 5);
    EXPECT_FALSE(childB.Ended());
    uint8_t broken = 7;
    pipeB.ReadAvailable(&broken);
    EXPECT_EQ(broken, 0) << "pipe B broke with A's child";
    exitB.Set();
    ASSERT_TRUE(childB.Ended(kHangGuardMs));
    EXPECT_TRUE(DrainUntilBroken(pipeB, gotB));
    EXPECT_TRUE(gotB.empty());
  }
}

// While one thread holds a child's inheritable write end and has not started
// its child yet, another thread's child start must wait: otherwise the second
// child inherits the first pipe's write end and keeps that pipe open.
TEST(ChildStartLockTest, OtherStartsWaitUntilTheCopyIsClosed) {
  struct Other {
    const char* name;
    bool viaPipe;  // through XPipe, or through ChildStartLock around CreateProcess
  };
  const Other others[] = {{"XPipe", true}, {"ChildStartLock", false}};
  for (const Other& other : others) {
    SCOPED_TRACE(other.name);
    ExitSignal exitLong;
    XPipe shortPipe, longPipe;
    Started shortChild, longChild;
    ASSERT_TRUE(shortPipe.Create(false));
    HANDLE w = shortPipe.GetChildWriteHandle();
    ASSERT_NE(w, INVALID_HANDLE_VALUE);

    std::atomic<int> longStarted{0};
    std::thread t([&] {
      if (other.viaPipe) {
        longStarted = StartOnPipe(SilentCommand(exitLong), longPipe, nullptr, longChild) ? 1 : -1;
        return;
      }
      // A child that inherits handles without a pipe of its own.
      ChildStartLock lock;
      std::wstring cmd = SilentCommand(exitLong);
      std::vector<wchar_t> buf(cmd.begin(), cmd.end());
      buf.push_back(0);
      STARTUPINFOW si = {};
      si.cb = sizeof si;
      PROCESS_INFORMATION pi = {};
      if (CreateProcessW(nullptr, buf.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                         nullptr, &si, &pi)) {
        CloseHandle(pi.hThread);
        longChild.process = pi.hProcess;
        longStarted = 1;
      } else {
        longStarted = -1;
      }
    });
    Sleep(300);
    EXPECT_EQ(longStarted.load(), 0) << "a child was started while this pipe's copy was open";

    // The short child: writes a little and ends at once.
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = si.hStdError = w;
    PROCESS_INFORMATION pi = {};
    std::wstring cmd = WriterCommand(1000);
    std::vector<wchar_t> buf(cmd.begin(), cmd.end());
    buf.push_back(0);
    BOOL ok = CreateProcessW(nullptr, buf.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                             nullptr, nullptr, &si, &pi);
    shortPipe.CloseChildWriteHandle();
    ASSERT_TRUE(ok);
    CloseHandle(pi.hThread);
    shortChild.process = pi.hProcess;
    t.join();
    ASSERT_EQ(longStarted.load(), 1);

    std::string got;
    ASSERT_TRUE(shortChild.Ended(kHangGuardMs));
    EXPECT_TRUE(DrainUntilBroken(shortPipe, got))
        << "the long-running child holds the short child's pipe open";
    EXPECT_EQ(got.size(), 1005u);
    EXPECT_FALSE(longChild.Ended());
    exitLong.Set();
    EXPECT_TRUE(longChild.Ended(kHangGuardMs));
  }
}

// One thread that prepares two pipes for one child takes the lock twice.
TEST(ChildStartLockTest, ReentrantOnOneThreadAndFreedByClose) {
  XPipe a, b;
  ASSERT_TRUE(a.Create(false));
  ASSERT_TRUE(b.Create(false));
  ASSERT_NE(a.GetChildWriteHandle(), INVALID_HANDLE_VALUE);
  ASSERT_NE(b.GetChildWriteHandle(), INVALID_HANDLE_VALUE);
  std::atomic<int> took{0};
  std::thread t([&] {
    ChildStartLock lock;
    took = 1;
  });
  Sleep(100);
  EXPECT_EQ(took.load(), 0);
  a.CloseChildWriteHandle();
  Sleep(100);
  EXPECT_EQ(took.load(), 0) << "released while the second copy is still open";
  b.Close();  // a start abandoned on the way: Close gives the lock back too
  t.join();
  EXPECT_EQ(took.load(), 1);
}

}  // namespace
