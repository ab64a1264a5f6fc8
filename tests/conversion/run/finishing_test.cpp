// The end of a run: the finished texts and steps, the after-conversion action
// through the replaceable power requests (never the real ones here), the
// shutdown privilege in the real process token and the skip of the finished
// message in the real registry.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "ConversionRecords.h"
#include "Finishing.h"
#include "FinishingSupport.h"
#include "Registry.h"
#include "XStringText.h"

namespace {

using finishtest::InstalledPowerActions;
using finishtest::RecordingPowerActions;
using finishtest::ShutdownPrivilegeEnabled;
using finishtest::TestSettingsRoot;
using trvtest::W;

// Turns the privilege off again so that enabling it can be seen.
void DisableShutdownPrivilege() {
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token));
  TOKEN_PRIVILEGES off = {};
  off.PrivilegeCount = 1;
  ASSERT_TRUE(LookupPrivilegeValueW(nullptr, SE_SHUTDOWN_NAME, &off.Privileges[0].Luid));
  off.Privileges[0].Attributes = 0;
  EXPECT_TRUE(AdjustTokenPrivileges(token, FALSE, &off, 0, nullptr, nullptr));
  CloseHandle(token);
}

// ---- The action choice ----

TEST(AfterConversionChoice, CommandsMapToActionsAndBack) {
  const int commands[6] = {40007, 40008, 40009, 40010, 40011, 40023};
  for (uint32_t action = 0; action < 6; ++action) {
    EXPECT_EQ(AfterConversionActionForCommand(commands[action]), (int32_t)action);
    EXPECT_EQ(AfterConversionCommandForAction(action), commands[action]);
  }
  EXPECT_EQ(AfterConversionActionForCommand(40021), -1);
  EXPECT_EQ(AfterConversionActionForCommand(40012), -1);
  EXPECT_EQ(AfterConversionCommandForAction(6), 0);
}

// ---- Power requests ----

TEST(AfterConversionAction, EachActionReachesTheOneRequestWithThePrivilegeEnabled) {
  InstalledPowerActions installed;
  for (uint32_t action = 1; action <= 5; ++action) {
    DisableShutdownPrivilege();
    ASSERT_FALSE(ShutdownPrivilegeEnabled());
    EXPECT_TRUE(RunAfterConversionAction(action));
  }
  EXPECT_EQ(installed.recorder.requests, (std::vector<uint32_t>{1, 2, 3, 4, 5}));
  // The privilege was asked for before every request.
  EXPECT_EQ(installed.recorder.privilegeEnabled, (std::vector<bool>(5, true)));
}

TEST(AfterConversionAction, NothingChosenRequestsNothing) {
  InstalledPowerActions installed;
  EXPECT_FALSE(RunAfterConversionAction(kAfterNothing));
  EXPECT_TRUE(installed.recorder.requests.empty());
}

TEST(AfterConversionAction, RestoringTheSystemsRequestsDropsTheRecorder) {
  RecordingPowerActions recorder;
  SystemPowerActions* system = SetSystemPowerActions(&recorder);
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(SetSystemPowerActions(nullptr), &recorder);
  // What is installed now is the system's again, not the recorder.
  EXPECT_EQ(SetSystemPowerActions(system), system);
}

TEST(ShutdownPrivilege, IsEnabledInTheProcessToken) {
  DisableShutdownPrivilege();
  ASSERT_FALSE(ShutdownPrivilegeEnabled());
  EXPECT_TRUE(EnableShutdownPrivilege());
  EXPECT_TRUE(ShutdownPrivilegeEnabled());
  // Asking again while it is enabled succeeds too.
  EXPECT_TRUE(EnableShutdownPrivilege());
}

// ---- Skip Finished Message ----

TEST(SkipFinishedMessage, ToggleWritesTheValue) {
  TestSettingsRoot root;
  EXPECT_EQ(ReadSkipFinishedMessage(), 0u);
  EXPECT_EQ(ToggleSkipFinishedMessage(0), 1u);
  DWORD v = 9;
  ASSERT_TRUE(root.ReadDword(L"WkvSkipedFinish", v));
  EXPECT_EQ(v, 1u);
  EXPECT_EQ(ReadSkipFinishedMessage(), 1u);
  EXPECT_EQ(ToggleSkipFinishedMessage(7), 0u);
  ASSERT_TRUE(root.ReadDword(L"WkvSkipedFinish", v));
  EXPECT_EQ(v, 0u);
}

// ---- Finishing texts and steps ----

TEST(FinishingTexts, LinesTitleAndCompletedTime) {
  EXPECT_EQ(W(ConvertedFilesLine(1, L"Enc")), L"Converted 1 File to Enc");
  EXPECT_EQ(W(ConvertedFilesLine(3, L"[Tandrel]")), L"Converted 3 Files to [Tandrel]");
  EXPECT_EQ(W(ConvertedFilesLine(0, L"Enc")), L"Converted 0 Files to Enc");
  EXPECT_EQ(W(FinishedWindowTitle()), L"[Finished] Trevalo Halberon");
  EXPECT_EQ(W(FinalizingStatusText()), L"Finalizing DSP Effects...");
  const struct {
    uint32_t ms;
    const wchar_t* text;
  } completed[] = {
      {0, L"Completed in less than 1 Second"},
      {999, L"Completed in less than 1 Second"},
      {1000, L"Completed in 1 Second"},
      {45999, L"Completed in 45 Seconds"},
      {3600500, L"Completed in 1 Hour 0 Minutes"},
      {5 * 86400000u + 3 * 3600000u, L"Completed in 5 Days 3 Hours"},
  };
  for (const auto& c : completed) EXPECT_EQ(W(CompletedInText(c.ms)), c.text) << c.ms;
}

TEST(FinishingSteps, FinalizeOnlyOnTheFirstPassWithAnEffectChain) {
  EXPECT_EQ(FinishNextState(XString(L" -dspeffect1=\"x=\""), false), 2u);
  EXPECT_EQ(FinishNextState(XString(L" -dspeffect1=\"x=\""), true), 3u);
  EXPECT_EQ(FinishNextState(XString(), false), 3u);
  EXPECT_EQ(FinishNextState(XString(), true), 3u);
  EXPECT_FALSE(CloseAtOnceWhenFinished(0, 0));
  EXPECT_TRUE(CloseAtOnceWhenFinished(1, 0));
  EXPECT_TRUE(CloseAtOnceWhenFinished(0, 1));
  EXPECT_TRUE(CloseAtOnceWhenFinished(1, 4));
}

}  // namespace
