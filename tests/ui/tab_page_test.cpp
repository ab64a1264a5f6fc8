// The tab control wrapper on a real tab control of a test form whose pages
// are child windows, switched by clicks on the tabs and by the arrow keys.
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ControlDriving.h"
#include "ControlTestIds.h"
#include "XTabPage.h"
#include "XWindow.h"

using uitest::PumpDialog;

namespace {

// Puts a semicolon between entries only: "changing 0" and "change 1" become "changing 0;change 1",
// and an empty list gives an empty string.
std::string Joined(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& e : v) s += (s.empty() ? "" : ";") + e;
  return s;
}

// Logs both notifications in one list, so their order can be checked as well. The changing entry
// carries the tab being left, the change entry the tab arrived at.
class RecordingTabs : public XTabPage {
 public:
  std::vector<std::string> events;
  void OnSelChange(int index) override { events.push_back("change " + std::to_string(index)); }
  void OnSelChanging(int index) override { events.push_back("changing " + std::to_string(index)); }
};

using TabForm = uitest::OneControlForm<RecordingTabs>;

class TabPageTest : public ::testing::Test {
 protected:
  TabForm form;
  // Bound to the control inside the form, so form must stay declared above it.
  RecordingTabs& tabs = form.control;
  HWND dialog = nullptr;
  HWND tab = nullptr;
  HWND pages[2] = {};  // the third tab has no page window

  void SetUp() override {
    // The common control classes must be registered before a dialog that uses them is created.
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_TAB_CLASSES | ICC_TREEVIEW_CLASSES};
    InitCommonControlsEx(&icc);
    ASSERT_EQ(1, form.ShowDialog(IDD_TREE_FORM, nullptr, false));
    dialog = form.hwnd;
    tab = GetDlgItem(dialog, IDC_TEST_TABS);
    ASSERT_NE(nullptr, tab);
    // The dialog has to be on screen: IsWindowVisible also looks at the parents, so under a hidden
    // dialog no page would count as shown.
    SetWindowPos(dialog, HWND_TOP, 60, 60, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    SetForegroundWindow(dialog);
    tabs.Attach(tab, &form);
    tabs.AddPage(L"Errors", -1);
    tabs.AddPage(L"Information", -1);
    tabs.AddPage(L"Empty", -1);
    const wchar_t* texts[2] = {L"The errors page", L"The information page"};
    for (int i = 0; i < 2; ++i) {
      // Created hidden and only 10 by 10, so the visibility and size checked later must come from
      // the wrapper. The parent is the dialog, not the tab control.
      pages[i] = CreateWindowExW(0, L"STATIC", texts[i], WS_CHILD | WS_BORDER, 0, 0, 10, 10, dialog,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
      // Above the tab control, as a form's page windows are.
      SetWindowPos(pages[i], HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
      tabs.SetPageWindow(i, pages[i]);
    }
    tabs.ShowSelectedPage();
    PumpDialog(dialog);
  }
  void TearDown() override { form.Destroy(); }

  // Clicks the middle of the tab's rectangle, which the control gives in its own client
  // coordinates.
  void ClickTab(int index) {
    RECT r;
    SendMessageW(tab, TCM_GETITEMRECT, index, (LPARAM)&r);
    uitest::ClickAt(dialog, tab, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  }
  std::vector<bool> Shown() { return {IsWindowVisible(pages[0]) != 0, IsWindowVisible(pages[1]) != 0}; }
};

}  // namespace

TEST_F(TabPageTest, AddedTabsStartWithoutValuesOrPages) {
  // A second wrapper on a control that already has three tabs. Its lists start empty, so the new
  // tab is entry 0 there but index 3 in the control.
  XTabPage fresh;
  fresh.Attach(tab, &form);
  int before = (int)SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0);
  fresh.AddPage(L"Fourth", 2);
  EXPECT_EQ(before + 1, (int)SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0));
  ASSERT_EQ(1, fresh.pageValues.GetCount());
  ASSERT_EQ(1, fresh.pageWindows.GetCount());
  EXPECT_EQ(nullptr, fresh.pageValues.GetAt(0));
  EXPECT_EQ(nullptr, fresh.pageWindows.GetAt(0));
  TCITEMW item = {};
  wchar_t text[32] = {};
  item.mask = TCIF_TEXT | TCIF_IMAGE;
  item.pszText = text;
  item.cchTextMax = 32;
  SendMessageW(tab, TCM_GETITEMW, before, (LPARAM)&item);
  EXPECT_STREQ(L"Fourth", text);
  EXPECT_EQ(2, item.iImage);

  // Without a tab control nothing is added and nothing is claimed.
  XTabPage none;
  none.AddPage(L"x", -1);
  EXPECT_EQ(0, none.pageWindows.GetCount());
  EXPECT_EQ(-1, none.GetCurSel());
  // A hand-made selection notice from the real tab control, given to a wrapper that is attached to
  // nothing.
  NMHDR h = {tab, IDC_TEST_TABS, (UINT)TCN_SELCHANGE};
  // Starts at 7 so that the 0 checked below must have been written by the call.
  uint32_t handled = 7;
  none.OnOwnerMessage(dialog, WM_NOTIFY, IDC_TEST_TABS, (LPARAM)&h, &handled);
  EXPECT_EQ(0u, handled);
}

TEST_F(TabPageTest, PageFillsTheTabsDisplayArea) {
  RECT expected;
  GetWindowRect(tab, &expected);
  MapWindowPoints(nullptr, dialog, (POINT*)&expected, 2);
  // With FALSE the message turns the control's window rectangle into its display area. Both
  // rectangles are compared in dialog coordinates, the ones a child page is placed in.
  SendMessageW(tab, TCM_ADJUSTRECT, FALSE, (LPARAM)&expected);
  RECT placed;
  GetWindowRect(pages[0], &placed);
  MapWindowPoints(nullptr, dialog, (POINT*)&placed, 2);
  EXPECT_EQ(expected.left, placed.left);
  EXPECT_EQ(expected.top, placed.top);
  EXPECT_EQ(expected.right, placed.right);
  EXPECT_EQ(expected.bottom, placed.bottom);
  EXPECT_EQ((std::vector<bool>{true, false}), Shown());
}

// Exactly one page is shown after each switch; a tab without a page window
// leaves the pages as they were.
TEST_F(TabPageTest, SwitchingTabsShowsTheChosenPage) {
  // Each step starts from the tab the previous one selected, so the order of the rows matters.
  // After tab 2, which has no page, page 1 is still showing; the click on tab 0 must hide it
  // although tab 1 is not the one being left.
  struct Step {
    int click;
    std::vector<bool> shown;
    const char* events;
  };
  const Step steps[] = {
      {1, {false, true}, "changing 0;change 1"},
      {2, {false, true}, "changing 1;change 2"},
      {0, {true, false}, "changing 2;change 0"},
      {1, {false, true}, "changing 0;change 1"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.click);
    // Leaves only this step's two events to compare.
    tabs.events.clear();
    ClickTab(s.click);
    EXPECT_EQ(s.click, tabs.GetCurSel());
    EXPECT_EQ(s.shown, Shown());
    EXPECT_EQ(s.events, Joined(tabs.events));
  }
  uitest::HoldForScreenshot(dialog);
}

TEST_F(TabPageTest, ArrowKeysSwitchTabsToo) {
  // Arrow keys go to the focused window. The log is cleared after the focus change, so it holds
  // only what the key causes: a move from tab 0 to tab 1.
  SetFocus(tab);
  tabs.events.clear();
  uitest::PressKey(dialog, VK_RIGHT);
  EXPECT_EQ(1, tabs.GetCurSel());
  EXPECT_EQ((std::vector<bool>{false, true}), Shown());
  EXPECT_EQ("changing 0;change 1", Joined(tabs.events));
}
