// The conversion window's end: its position in the real registry and where
// it is moved back to, and which records its closing steps leave for the
// errors window after the after-conversion action.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "ConversionRecords.h"
#include "FinishingSupport.h"
#include "Registry.h"
#include "WindowFinishing.h"

namespace {

using finishtest::InstalledPowerActions;
using finishtest::TestSettingsRoot;

// The window is a visible top-level one with a caption, so it can be maximised and minimised like
// a real one, and 300 by 200 is its outer size, the size GetWindowRect reports. It returns null on
// failure, so each caller asserts before using it. The caller also destroys it.
HWND MakeWindow(int x, int y) {
  return CreateWindowExW(0, L"STATIC", L"finishing", WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y, 300,
                         200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

// AddNew hands back the record it has made inside the list, so filling it through the pointer is
// enough and nothing is added afterwards.
void AddResult(XKeyedList<ConversionResult>& list, const wchar_t* source) {
  ConversionResult* r = list.AddNew();
  r->encoderName = L"Enc";
  r->sourcePath = source;
  r->lines.Add(L"text");
}

// ---- Window position ----

TEST(WindowPosition, StoredAsLeftAndTopAndMovedBackTo) {
  TestSettingsRoot root;
  HWND window = MakeWindow(123, 77);
  ASSERT_NE(window, nullptr);
  RECT r;
  // The expected place is read back from the window instead of assumed to be 123, 77, so the test
  // still holds if the system puts the window elsewhere.
  GetWindowRect(window, &r);
  ASSERT_TRUE(StoreWindowPosition(window));
  DWORD x = 0, y = 0;
  ASSERT_TRUE(root.ReadDword(L"Wkv-X", x));
  ASSERT_TRUE(root.ReadDword(L"Wkv-Y", y));
  // Registry values are unsigned while window coordinates are signed, hence the cast before
  // comparing.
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
  // A left edge of -40 is stored as the DWORD 4294967256 (0xFFFFFFD8) and has to come back as -40,
  // not as a huge positive number.
  HWND window = MakeWindow(-40, 60);
  ASSERT_NE(window, nullptr);
  RECT r;
  GetWindowRect(window, &r);
  // Without a negative left edge the rest of the test would prove nothing about the sign.
  ASSERT_LT(r.left, 0);
  ASSERT_TRUE(StoreWindowPosition(window));
  DWORD x = 0;
  ASSERT_TRUE(root.ReadDword(L"Wkv-X", x));
  EXPECT_EQ(x, (DWORD)r.left);
  int32_t readX = 0, readY = 0;
  ReadStoredWindowPosition(readX, readY);
  EXPECT_EQ(readX, r.left);
  EXPECT_EQ(readY, r.top);
  DestroyWindow(window);
}

TEST(WindowPosition, MaximisedOrMinimisedWindowKeepsTheStoredPlace) {
  TestSettingsRoot root;
  // 55 and 66 differ from the window's own 200 and 150, so a store that wrongly went through would
  // show in the values.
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
    // Restoring between the rounds makes the minimise step start from a normal window, not from a
    // maximised one.
    ShowWindow(window, SW_RESTORE);
  }
  DestroyWindow(window);
}

struct PlaceCase {
  const char* name;
  int32_t x, y;
  bool usable;
};

// Each place is judged for a window of 300 by 200. At x = -100 the middle is at 50, still on the
// screen, so the place is used. At x = -5000 the middle is at -4850, left of the monitors, so it
// is refused. A zero in either coordinate refuses the whole place, even when the other one is
// good.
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
  // The check and the move are asked separately and must agree, as the window has the same 300 by
  // 200 size that is passed here.
  EXPECT_EQ(StoredPositionUsable(c.x, c.y, 300, 200), c.usable);
  EXPECT_EQ(MoveToStoredPosition(window), c.usable);
  RECT r;
  GetWindowRect(window, &r);
  // A refused place must leave the window exactly where it was created, at 150, 120.
  EXPECT_EQ(r.left, c.usable ? c.x : 150);
  EXPECT_EQ(r.top, c.usable ? c.y : 120);
  DestroyWindow(window);
}

INSTANTIATE_TEST_SUITE_P(Cases, StoredPlace, ::testing::ValuesIn(kPlaceCases),
                         [](const ::testing::TestParamInfo<PlaceCase>& i) { return i.param.name; });

// ---- What is left for the errors window ----

struct CloseCase {
  const char* name;
  int displayInfo;     // -1: value missing
  int noDisplayError;  // -1: value missing
  int errors, information;
  bool showsWindow;
  int errorsLeft, informationLeft;
};

// The window is shown exactly when a record is left in either list. With both settings at 1, the 2
// errors go and the 3 information records stay, so the information alone makes the answer true.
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
  // A case value of -1 writes nothing, which tests the behaviour with the registry value absent. 0
  // writes a real zero, which must act the same.
  if (c.displayInfo >= 0) root.WriteDword(L"Wkv-DisplayInfo", (DWORD)c.displayInfo);
  if (c.noDisplayError >= 0) root.WriteDword(L"Wkv-NoDisplayError", (DWORD)c.noDisplayError);
  XKeyedList<ConversionResult> errors, information;
  for (int i = 0; i < c.errors; ++i) AddResult(errors, L"C:\\e.avi");
  for (int i = 0; i < c.information; ++i) AddResult(information, L"C:\\i.avi");
  // This must be in place before the closing steps run, because the action is kAfterTurnOff and
  // its request is read from this recorder.
  InstalledPowerActions installed;
  HWND window = MakeWindow(210, 170);
  ASSERT_NE(window, nullptr);

  // Both lists are changed in place: unwanted records are removed from them, so the counts below
  // are what the errors window would get.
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
  // The null window only skips storing the position. The error is still kept by default, so the
  // answer is true.
  EXPECT_TRUE(RunClosingSteps(nullptr, kAfterNothing, errors, information));
  EXPECT_TRUE(installed.recorder.requests.empty());
  DWORD x = 0;
  EXPECT_FALSE(root.ReadDword(L"Wkv-X", x));  // no window: no position
}

}  // namespace
