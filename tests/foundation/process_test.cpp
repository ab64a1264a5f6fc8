// Starting programs that are left to run, with real child processes.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Process.h"
#include "TestSupport.h"

namespace {

// ---- Starting programs ----

// Runs the echo child through `start` and answers the command line it saw.
template <class Start>
std::wstring EchoedCommandLine(const trvtest::ScratchDir& dir, Start start, bool* started) {
  std::wstring echo = dir / L"echo.txt";
  DeleteFileW(echo.c_str());
  SetEnvironmentVariableW(L"TRV_ECHO_FILE", echo.c_str());
  *started = start();
  SetEnvironmentVariableW(L"TRV_ECHO_FILE", nullptr);
  if (!*started) return std::wstring();
  // The child renames its finished file into place; right after the rename
  // the file can still be held by the renaming call, so read until it gives
  // its bytes.
  std::string bytes;
  for (DWORD t0 = GetTickCount(); bytes.empty() && GetTickCount() - t0 < 60000;) {
    if (trvtest::FileExists(echo)) bytes = trvtest::ReadBytes(echo);
    if (bytes.empty()) Sleep(25);
  }
  return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
}

// A copy of the echo child in a folder and under a name with blanks.
std::wstring CopyEchoChild(const trvtest::ScratchDir& dir) {
  std::wstring folder = dir / L"Program Files x";
  CreateDirectoryW(folder.c_str(), nullptr);
  std::wstring exe = folder + L"\\echo child.exe";
  std::wstring source = trvtest::BinDir() + L"cmdline_echo_child.exe";
  EXPECT_TRUE(CopyFileW(source.c_str(), exe.c_str(), FALSE)) << "missing " << std::string(source.begin(), source.end());
  return exe;
}

TEST(RunProgramTest, QuotesTheProgramPathAndPassesArgumentsUnchanged) {
  trvtest::ScratchDir dir(L"trv-run");
  std::wstring exe = CopyEchoChild(dir);
  const wchar_t* args = L"-list_to_conv=\"C:\\a b\\list.txt\"  -x  tail ";
  bool started = false;
  std::wstring seen =
      EchoedCommandLine(dir, [&] { return RunProgram(exe.c_str(), args); }, &started);
  ASSERT_TRUE(started);
  EXPECT_EQ(L"\"" + exe + L"\" " + args, seen);
}

TEST(RunProgramTest, EmptyArgumentsStillGiveTheBlank) {
  trvtest::ScratchDir dir(L"trv-run");
  std::wstring exe = CopyEchoChild(dir);
  bool started = false;
  std::wstring seen = EchoedCommandLine(dir, [&] { return RunProgram(exe.c_str(), L""); }, &started);
  ASSERT_TRUE(started);
  EXPECT_EQ(L"\"" + exe + L"\" ", seen);
}

// A child that is held until the test lets it go: the call has returned
// while the child still runs, so it did not wait for the child's end.
TEST(RunCommandLineTest, StartsTheCommandLineAsGivenWithoutWaiting) {
  trvtest::ScratchDir dir(L"trv-run");
  std::wstring exe = CopyEchoChild(dir);
  std::wstring holdName = L"trv-echo-wait-" + std::to_wstring(GetCurrentProcessId());
  HANDLE hold = CreateEventW(nullptr, TRUE, FALSE, holdName.c_str());
  ASSERT_NE(nullptr, hold);
  SetEnvironmentVariableW(L"TRV_ECHO_HOLD", holdName.c_str());
  std::wstring line = L"\"" + exe + L"\" one \"two three\"";
  bool started = false;
  size_t runningAfterReturn = 0;
  std::wstring seen = EchoedCommandLine(
      dir,
      [&] {
        bool ok = RunCommandLine(line.c_str(), NORMAL_PRIORITY_CLASS);
        runningAfterReturn = trvtest::ChildProcessIds(L"echo child.exe").size();
        return ok;
      },
      &started);
  SetEnvironmentVariableW(L"TRV_ECHO_HOLD", nullptr);
  SetEvent(hold);
  CloseHandle(hold);
  ASSERT_TRUE(started);
  EXPECT_EQ(line, seen);
  EXPECT_GE(runningAfterReturn, 1u) << "the call waited for the child's end";
}

TEST(RunCommandLineTest, AProgramThatDoesNotExistIsNotStarted) {
  EXPECT_FALSE(RunCommandLine(L"\"C:\\no such folder\\nothing.exe\" -a", NORMAL_PRIORITY_CLASS));
  EXPECT_FALSE(RunProgram(L"C:\\no such folder\\nothing.exe", L"-a"));
  EXPECT_FALSE(RunCommandLine(L"", NORMAL_PRIORITY_CLASS));
  EXPECT_FALSE(RunCommandLine(nullptr, NORMAL_PRIORITY_CLASS));
}

TEST(RunCommandLineTest, TheChildInheritsNoHandle) {
  // An inheritable handle of ours must not reach a child started here: the
  // child would keep a pipe's write end open after we close ours.
  trvtest::ScratchDir dir(L"trv-run");
  std::wstring exe = CopyEchoChild(dir);
  std::wstring holdName = L"trv-echo-hold-" + std::to_wstring(GetCurrentProcessId());
  HANDLE hold = CreateEventW(nullptr, TRUE, FALSE, holdName.c_str());
  ASSERT_NE(nullptr, hold);
  SetEnvironmentVariableW(L"TRV_ECHO_HOLD", holdName.c_str());
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, &sa, 0));
  bool started = false;
  std::wstring line = L"\"" + exe + L"\"";
  std::wstring seen = EchoedCommandLine(
      dir, [&] { return RunCommandLine(line.c_str(), CREATE_NO_WINDOW); }, &started);
  SetEnvironmentVariableW(L"TRV_ECHO_HOLD", nullptr);
  ASSERT_TRUE(started);
  EXPECT_EQ(line, seen);  // the child is running now, waiting for the event
  CloseHandle(writeEnd);
  // With no other write end the pipe is broken while the child still runs.
  DWORD avail = 0;
  EXPECT_FALSE(PeekNamedPipe(readEnd, nullptr, 0, nullptr, &avail, nullptr));
  SetEvent(hold);
  CloseHandle(readEnd);
  CloseHandle(hold);
}

}  // namespace
