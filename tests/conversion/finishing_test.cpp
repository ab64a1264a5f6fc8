// The end of a run: the finished texts and steps, the after-conversion action
// through the replaceable power requests (never the real ones here), the
// shutdown privilege in the real process token, the window position in the
// real registry, and which records are left for the errors window.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "ConversionRecords.h"
#include "Finishing.h"
#include "WindowFinishing.h"
#include "Registry.h"
#include "XStringText.h"

namespace {

using trvtest::W;

// Points the settings root at a key of this test binary's own and removes it
// afterwards, so that the product's own values are never touched.
class TestSettingsRoot {
 public:
  // The current root and hive are read before the new root is set, because the destructor needs
  // both to put them back. The process id in the key name keeps two runs of the tests at the same
  // time out of each other's values.
  TestSettingsRoot() {
    savedRoot_ = GetRegistryRootPath();
    savedHive_ = GetRegistryDefaultHive();
    name_ = L"TrevaloVideoTest-Finishing-" + std::to_wstring(GetCurrentProcessId());
    path_ = L"Software\\Morvane\\" + name_;
    SetRegistryRoot(HKEY_CURRENT_USER, path_.c_str());
  }
  // The test key goes first, then the earlier root returns. An empty saved path takes the overload
  // without arguments instead of being passed on as a path.
  ~TestSettingsRoot() {
    DeleteKeyTree(HKEY_CURRENT_USER, L"Software\\Morvane", name_.c_str());
    if (savedRoot_.IsEmpty())
      SetRegistryRoot();
    else
      SetRegistryRoot(savedHive_, savedRoot_.GetText());
  }
  const wchar_t* Path() const { return path_.c_str(); }

  // Straight from the registry, not through the helper under test.
  bool ReadDword(const wchar_t* name, DWORD& value) const {
    // RegGetValueW reads the size as the room in the buffer and writes back what it used. With the
    // type filter, a value that is missing or is not a DWORD gives false, which the tests use to
    // prove that nothing was stored.
    DWORD size = sizeof value;
    return RegGetValueW(HKEY_CURRENT_USER, path_.c_str(), name, RRF_RT_REG_DWORD, nullptr, &value,
                        &size) == ERROR_SUCCESS;
  }
  // Returns void because ASSERT_EQ leaves a function with a plain return. A failure here ends this
  // helper alone; the calling test runs on.
  void WriteDword(const wchar_t* name, DWORD value) const {
    HKEY key = nullptr;
    // Creates the key or opens the existing one, so a test can write a setting before the code
    // under test has stored anything.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, name, 0, REG_DWORD, (const BYTE*)&value, sizeof value);
    RegCloseKey(key);
  }

 private:
  XString savedRoot_;
  HKEY savedHive_ = nullptr;
  std::wstring name_;
  std::wstring path_;
};

// Whether SeShutdownPrivilege is enabled in the process token right now.
bool ShutdownPrivilegeEnabled() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  LUID luid;
  bool enabled = false;
  if (LookupPrivilegeValueW(nullptr, SE_SHUTDOWN_NAME, &luid)) {
    DWORD size = 0;
    // The first call passes no buffer and is expected to fail; its purpose is to learn the size
    // for the second call.
    GetTokenInformation(token, TokenPrivileges, nullptr, 0, &size);
    // At least one byte is allocated, so data() has real storage behind it even if no size came
    // back.
    std::vector<BYTE> buffer(size ? size : 1);
    if (GetTokenInformation(token, TokenPrivileges, buffer.data(), size, &size)) {
      const TOKEN_PRIVILEGES* list = (const TOKEN_PRIVILEGES*)buffer.data();
      // The LUID was looked up by name because its number can differ between system starts. Both
      // halves must match. A privilege that is not in the list at all leaves the result false, the
      // same as one that is present but disabled.
      for (DWORD i = 0; i < list->PrivilegeCount; ++i)
        if (list->Privileges[i].Luid.LowPart == luid.LowPart &&
            list->Privileges[i].Luid.HighPart == luid.HighPart)
          enabled = (list->Privileges[i].Attributes & SE_PRIVILEGE_ENABLED) != 0;
    }
  }
  CloseHandle(token);
  return enabled;
}

// Turns the privilege off again so that enabling it can be seen.
void DisableShutdownPrivilege() {
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token));
  TOKEN_PRIVILEGES off = {};
  off.PrivilegeCount = 1;
  ASSERT_TRUE(LookupPrivilegeValueW(nullptr, SE_SHUTDOWN_NAME, &off.Privileges[0].Luid));
  // Zero attributes disable the privilege but leave it in the token. Removing it instead would be
  // permanent for this process, and no later step could enable it again.
  off.Privileges[0].Attributes = 0;
  // AdjustTokenPrivileges can report success without having changed the privilege, so callers
  // check with ShutdownPrivilegeEnabled() before they go on.
  EXPECT_TRUE(AdjustTokenPrivileges(token, FALSE, &off, 0, nullptr, nullptr));
  CloseHandle(token);
}

// Records the requests instead of making them, and whether the process could
// have shut the machine down at that moment.
class RecordingPowerActions : public SystemPowerActions {
 public:
  std::vector<uint32_t> requests;
  // Runs parallel to requests: entry i tells whether the privilege was enabled when request i
  // arrived.
  std::vector<bool> privilegeEnabled;
  void Request(uint32_t action) override {
    requests.push_back(action);
    privilegeEnabled.push_back(ShutdownPrivilegeEnabled());
  }
};

// Installs the recorder for one scope. The destructor body runs before the members are destroyed,
// so the previous actions are back in place before the recorder they replace is gone.
class InstalledPowerActions {
 public:
  RecordingPowerActions recorder;
  InstalledPowerActions() { previous_ = SetSystemPowerActions(&recorder); }
  ~InstalledPowerActions() { SetSystemPowerActions(previous_); }

 private:
  SystemPowerActions* previous_ = nullptr;
};

// The size of 300 by 200 is relied on elsewhere: the move test checks the width, and the stored
// place cases pass the same size to StoredPositionUsable.
HWND MakeWindow(int x, int y) {
  return CreateWindowExW(0, L"STATIC", L"finishing", WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y, 300,
                         200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

void AddResult(XKeyedList<ConversionResult>& list, const wchar_t* source) {
  ConversionResult* r = list.AddNew();
  r->encoderName = L"Enc";
  r->sourcePath = source;
  r->lines.Add(L"text");
}

// ---- The action choice ----

TEST(AfterConversionChoice, CommandsMapToActionsAndBack) {
  // The index is the action number. The commands are not one unbroken run: action 4 is 40011 but
  // action 5 is 40023, so 40012 must give -1 and not action 5.
  const int commands[6] = {40007, 40008, 40009, 40010, 40011, 40023};
  for (uint32_t action = 0; action < 6; ++action) {
    EXPECT_EQ(AfterConversionActionForCommand(commands[action]), (int32_t)action);
    EXPECT_EQ(AfterConversionCommandForAction(action), commands[action]);
  }
  EXPECT_EQ(AfterConversionActionForCommand(40021), -1);
  EXPECT_EQ(AfterConversionActionForCommand(40012), -1);
  // The two directions report a miss differently: an unknown command gives -1, since 0 is a valid
  // action, while an unknown action gives command 0.
  EXPECT_EQ(AfterConversionCommandForAction(6), 0);
}

// ---- Power requests ----

TEST(AfterConversionAction, EachActionReachesTheOneRequestWithThePrivilegeEnabled) {
  InstalledPowerActions installed;
  for (uint32_t action = 1; action <= 5; ++action) {
    // Turned off again in every round. Otherwise the first action would leave the privilege
    // enabled and the later ones would pass without having asked for it.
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
  // The setter returns what was installed before, so each call both changes the actions and shows
  // the previous ones. Passing null brings back the system's own.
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

// ---- Window position ----

TEST(WindowPosition, StoredAsLeftAndTopAndMovedBackTo) {
  TestSettingsRoot root;
  HWND window = MakeWindow(123, 77);
  ASSERT_NE(window, nullptr);
  RECT r;
  // The expected place is read from the window and not taken from the numbers given to MakeWindow,
  // so the test compares with where the window really is.
  GetWindowRect(window, &r);
  ASSERT_TRUE(StoreWindowPosition(window));
  DWORD x = 0, y = 0;
  ASSERT_TRUE(root.ReadDword(L"Wkv-X", x));
  ASSERT_TRUE(root.ReadDword(L"Wkv-Y", y));
  EXPECT_EQ((LONG)x, r.left);
  EXPECT_EQ((LONG)y, r.top);

  // Another window starts elsewhere and is moved to the stored place.
  HWND next = MakeWindow(300, 250);
  ASSERT_NE(next, nullptr);
  ASSERT_TRUE(MoveToStoredPosition(next));
  RECT moved;
  GetWindowRect(next, &moved);
  EXPECT_EQ(moved.left, r.left);
  EXPECT_EQ(moved.top, r.top);
  EXPECT_EQ(moved.right - moved.left, 300);  // its size is kept
  DestroyWindow(next);
  DestroyWindow(window);
}

TEST(WindowPosition, LeftOfThePrimaryScreenIsStoredSigned) {
  TestSettingsRoot root;
  HWND window = MakeWindow(-40, 60);
  ASSERT_NE(window, nullptr);
  RECT r;
  GetWindowRect(window, &r);
  // Makes sure the window really lies left of zero; otherwise the signed case would not be tested.
  ASSERT_LT(r.left, 0);
  ASSERT_TRUE(StoreWindowPosition(window));
  DWORD x = 0;
  ASSERT_TRUE(root.ReadDword(L"Wkv-X", x));
  // The registry value is an unsigned DWORD holding the same bits: a left edge of -40 is stored as
  // 4294967256 and must read back as -40.
  EXPECT_EQ(x, (DWORD)r.left);
  int32_t readX = 0, readY = 0;
  ReadStoredWindowPosition(readX, readY);
  EXPECT_EQ(readX, r.left);
  EXPECT_EQ(readY, r.top);
  DestroyWindow(window);
}

TEST(WindowPosition, MaximisedOrMinimisedWindowKeepsTheStoredPlace) {
  TestSettingsRoot root;
  // These places differ from the window's own 200, 150, so a store that went ahead by mistake
  // would show.
  root.WriteDword(L"Wkv-X", 55);
  root.WriteDword(L"Wkv-Y", 66);
  HWND window = MakeWindow(200, 150);
  ASSERT_NE(window, nullptr);
  for (int show : {SW_MAXIMIZE, SW_MINIMIZE}) {
    ShowWindow(window, show);
    EXPECT_FALSE(StoreWindowPosition(window)) << show;
    DWORD x = 0, y = 0;
    ASSERT_TRUE(root.ReadDword(L"Wkv-X", x));
    ASSERT_TRUE(root.ReadDword(L"Wkv-Y", y));
    EXPECT_EQ(x, 55u) << show;
    EXPECT_EQ(y, 66u) << show;
    // Back to the normal state, so that minimising does not start from a maximised window.
    ShowWindow(window, SW_RESTORE);
  }
  DestroyWindow(window);
}

struct PlaceCase {
  // Becomes the last part of the test's name, so it must be unique in the table and made of
  // letters and digits.
  const char* name;
  int32_t x, y;
  bool usable;
};

// The cases assume a window 300 wide. At x = -100 its centre is at -100 + 150 = 50, still on the
// screen, so the place is used; at -5000 the centre is at -4850. A zero in either coordinate is
// refused although 0, 80 would be visible.
const PlaceCase kPlaceCases[] = {
    {"OnScreen", 100, 80, true},
    {"ZeroXIsIgnored", 0, 80, false},
    {"ZeroYIsIgnored", 100, 0, false},
    {"RightOfThePrimaryScreen", 100000, 80, false},
    {"BelowThePrimaryScreen", 100, 100000, false},
    {"CentreLeftOfEveryMonitor", -5000, 80, false},
    {"PartlyOffTheLeftEdge", -100, 80, true},
};

class StoredPlace : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(StoredPlace, IsUsedOnlyWhenTheWindowLandsOnAMonitor) {
  const PlaceCase& c = GetParam();
  TestSettingsRoot root;
  root.WriteDword(L"Wkv-X", (DWORD)c.x);
  root.WriteDword(L"Wkv-Y", (DWORD)c.y);
  HWND window = MakeWindow(150, 120);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(StoredPositionUsable(c.x, c.y, 300, 200), c.usable);
  EXPECT_EQ(MoveToStoredPosition(window), c.usable);
  RECT r;
  GetWindowRect(window, &r);
  // A refused place must leave the window where it was created, at 150, 120.
  EXPECT_EQ(r.left, c.usable ? c.x : 150);
  EXPECT_EQ(r.top, c.usable ? c.y : 120);
  DestroyWindow(window);
}

INSTANTIATE_TEST_SUITE_P(Cases, StoredPlace, ::testing::ValuesIn(kPlaceCases),
                         [](const ::testing::TestParamInfo<PlaceCase>& i) { return i.param.name; });

// ---- What is left for the errors window ----

struct CloseCase {
  const char* name;
  // With -1 the value is not written at all, which keeps a missing setting apart from an explicit
  // 0.
  int displayInfo;     // -1: value missing
  int noDisplayError;  // -1: value missing
  int errors, information;
  bool showsWindow;
  int errorsLeft, informationLeft;
};

// The window is expected exactly when a record is left. In BothSettingsTogether the 2 errors are
// dropped and the 3 information records stay, so it still shows.
const CloseCase kCloseCases[] = {
    {"NothingCollected", -1, -1, 0, 0, false, 0, 0},
    {"ErrorsShownByDefault", -1, -1, 2, 0, true, 2, 0},
    {"NoDisplayErrorDropsErrors", -1, 1, 2, 0, false, 0, 0},
    {"InformationDroppedByDefault", -1, -1, 0, 3, false, 0, 0},
    {"InformationShownWhenAsked", 1, -1, 0, 3, true, 0, 3},
    {"BothSettingsTogether", 1, 1, 2, 3, true, 0, 3},
    {"ExplicitZerosAreTheDefaults", 0, 0, 1, 1, true, 1, 0},
};

class ClosingSteps : public ::testing::TestWithParam<CloseCase> {};

TEST_P(ClosingSteps, LeaveTheWantedRecordsAfterTheActionAndPosition) {
  const CloseCase& c = GetParam();
  TestSettingsRoot root;
  if (c.displayInfo >= 0) root.WriteDword(L"Wkv-DisplayInfo", (DWORD)c.displayInfo);
  if (c.noDisplayError >= 0) root.WriteDword(L"Wkv-NoDisplayError", (DWORD)c.noDisplayError);
  XKeyedList<ConversionResult> errors, information;
  for (int i = 0; i < c.errors; ++i) AddResult(errors, L"C:\\e.avi");
  for (int i = 0; i < c.information; ++i) AddResult(information, L"C:\\i.avi");
  // Must be in place before the closing steps run, because they are given a real turn-off action.
  InstalledPowerActions installed;
  HWND window = MakeWindow(210, 170);
  ASSERT_NE(window, nullptr);

  // Unwanted records are removed from the lists passed in, so the counts are checked on the same
  // objects afterwards.
  EXPECT_EQ(RunClosingSteps(window, kAfterTurnOff, errors, information), c.showsWindow);
  EXPECT_EQ(errors.GetCount(), c.errorsLeft);
  EXPECT_EQ(information.GetCount(), c.informationLeft);
  // The shutdown was requested before anything could be shown, and the
  // position was stored.
  EXPECT_EQ(installed.recorder.requests, (std::vector<uint32_t>{kAfterTurnOff}));
  RECT r;
  GetWindowRect(window, &r);
  DWORD x = 0;
  ASSERT_TRUE(root.ReadDword(L"Wkv-X", x));
  EXPECT_EQ((LONG)x, r.left);
  DestroyWindow(window);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClosingSteps, ::testing::ValuesIn(kCloseCases),
                         [](const ::testing::TestParamInfo<CloseCase>& i) { return i.param.name; });

TEST(ClosingSteps, NoActionRequestsNothing) {
  TestSettingsRoot root;
  InstalledPowerActions installed;
  XKeyedList<ConversionResult> errors, information;
  AddResult(errors, L"C:\\e.avi");
  // A null window is accepted and skips storing the position; the one error is still kept, hence
  // true.
  EXPECT_TRUE(RunClosingSteps(nullptr, kAfterNothing, errors, information));
  EXPECT_TRUE(installed.recorder.requests.empty());
  DWORD x = 0;
  EXPECT_FALSE(root.ReadDword(L"Wkv-X", x));  // no window: no position
}

// ---- Skip Finished Message ----

TEST(SkipFinishedMessage, ToggleWritesTheValue) {
  TestSettingsRoot root;
  // The key is new and holds no value yet, so this checks the default.
  EXPECT_EQ(ReadSkipFinishedMessage(), 0u);
  EXPECT_EQ(ToggleSkipFinishedMessage(0), 1u);
  DWORD v = 9;
  ASSERT_TRUE(root.ReadDword(L"WkvSkipedFinish", v));
  EXPECT_EQ(v, 1u);
  EXPECT_EQ(ReadSkipFinishedMessage(), 1u);
  // The argument is the current value and the result is the new one. Any nonzero value counts as
  // on, so 7 turns to 0 and not to some other number.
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
  // Times are cut, not rounded: 45999 ms gives 45 seconds. Longer times show two units, even when
  // the second is zero, as 3600500 ms does with 0 minutes.
  for (const auto& c : completed) EXPECT_EQ(W(CompletedInText(c.ms)), c.text) << c.ms;
}

TEST(FinishingSteps, FinalizeOnlyOnTheFirstPassWithAnEffectChain) {
  // State 2 needs both a non-empty effect chain and false as the second argument; each other
  // combination goes straight to 3.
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
