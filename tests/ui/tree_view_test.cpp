// The tree view wrapper on a real tree of a test form: items and their texts,
// selection and expansion that a handler may refuse, clicks, the space key
// and the context menu, driven by keys and clicks.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ControlDriving.h"
#include "ControlTestIds.h"
#include "XStringText.h"
#include "XTreeView.h"
#include "XWindow.h"

using uitest::PressKey;
using uitest::PumpDialog;

namespace {

using trvtest::Narrow;

// The separator goes in front of an element once something has been collected, so {"a", "b"} gives
// "a;b" and an empty vector gives "".
std::string Joined(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& e : v) s += (s.empty() ? "" : ";") + e;
  return s;
}

// Each override logs one string and answers with the public flags, without calling the base. A
// test sets the flags first, drives the tree, then compares the log.
class RecordingTree : public XTreeView {
 public:
  std::vector<std::string> events;
  bool refuseSelection = false;
  bool refuseExpanding = false;
  bool claimClicks = false;

  // The number is the TVE_ action code. TVE_EXPAND is 2, so opening Second logs "expanded 2
  // Second".
  void OnItemExpanded(UINT action, XTreeItem item) override {
    events.push_back("expanded " + std::to_string(action) + " " + Narrow(item.GetText()));
  }
  void OnItemExpanding(UINT action, XTreeItem item, bool* refuse) override {
    events.push_back("expanding " + std::to_string(action) + " " + Narrow(item.GetText()));
    *refuse = refuseExpanding;
  }
  void OnSelChanged(XTreeItem newItem, XTreeItem oldItem, UINT) override {
    events.push_back("selchanged " + Narrow(newItem.GetText()) + " from " + Narrow(oldItem.GetText()));
  }
  void OnSelChanging(XTreeItem newItem, XTreeItem oldItem, UINT, bool* refuse) override {
    events.push_back("selchanging " + Narrow(newItem.GetText()) + " from " + Narrow(oldItem.GetText()));
    *refuse = refuseSelection;
  }
  // The four click handlers share claimClicks, so one flag decides whether the tree's own handling
  // is suppressed for all of them.
  void OnClick(bool* claim) override {
    events.push_back("click");
    *claim = claimClicks;
  }
  void OnDoubleClick(bool* claim) override {
    events.push_back("dblclick");
    *claim = claimClicks;
  }
  void OnRightClick(bool* claim) override {
    events.push_back("rclick");
    *claim = claimClicks;
  }
  void OnRightDoubleClick(bool* claim) override {
    events.push_back("rdblclick");
    *claim = claimClicks;
  }
  // Notes what is selected while the menu would open.
  void OnContextMenu(int x, int y) override {
    // The selection is read at this moment and not afterwards, so the entry shows whether it had
    // already moved when the menu was asked for.
    events.push_back("menu " + std::to_string(x) + " " + std::to_string(y) + " on " +
                     Narrow(GetSelection().GetText()));
  }
  void OnSpaceKey() override { events.push_back("space"); }
};

using TreeForm = uitest::OneControlForm<RecordingTree>;

// Each test starts with First, Second with its collapsed Child, and Third, where First is selected
// and the event log is empty. While Second stays collapsed, Down from First reaches Second and
// Third is the last visible row.
class TreeViewTest : public ::testing::Test {
 protected:
  // The form must stay declared above the reference, which is bound to its control during member
  // initialisation.
  TreeForm form;
  RecordingTree& view = form.control;
  HWND dialog = nullptr;
  HWND tree = nullptr;
  XTreeItem first, second, child, third;

  void SetUp() override {
    // A common control's window class has to be registered before a window of that class can be
    // created, so this comes before the dialog.
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_TREEVIEW_CLASSES | ICC_TAB_CLASSES};
    InitCommonControlsEx(&icc);
    ASSERT_EQ(1, form.ShowDialog(IDD_TREE_FORM, nullptr, false));
    dialog = form.hwnd;
    tree = GetDlgItem(dialog, IDC_TEST_TREE);
    ASSERT_NE(nullptr, tree);
    // Clicks and menu requests work with real screen positions, so the dialog is shown in front at
    // a fixed place, with its size unchanged.
    SetWindowPos(dialog, HWND_TOP, 60, 60, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    SetForegroundWindow(dialog);
    view.Attach(tree, &form);
    first = view.InsertItem(L"First", -1, -1, nullptr);
    second = view.InsertItem(L"Second", -1, -1, nullptr);
    child = view.InsertItem(L"Child", -1, -1, second.item);
    third = view.InsertItem(L"Third", -1, -1, nullptr);
    SetFocus(tree);
    // Done last, because it also clears whatever the inserts and the focus change have logged.
    Select(first);
  }
  void TearDown() override { form.Destroy(); }

  // The message raises the same selection notifications as a user's change, so refuseSelection
  // applies here too. The queue is pumped before the log is cleared, so that late events do not
  // leak into the test.
  void Select(const XTreeItem& item) {
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)item.item);
    PumpDialog(dialog);
    view.events.clear();
  }
  bool Expanded(const XTreeItem& item) {
    // The reply may carry other state bits as well, so it is masked before the comparison.
    return (SendMessageW(tree, TVM_GETITEMSTATE, (WPARAM)item.item, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
  }
  POINT ItemCentre(const XTreeItem& item) {
    // The message takes its input in its output buffer: the item handle is written over the start
    // of the rectangle, and the tree then replaces it with the coordinates. The handle must be
    // stored again before each request.
    RECT r = {};
    *(HTREEITEM*)&r = item.item;
    // TRUE asks for the rectangle of the text alone, so the centre falls on the label and not on
    // the indent or the blank part of the row. The result is in client coordinates of the tree.
    SendMessageW(tree, TVM_GETITEMRECT, TRUE, (LPARAM)&r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // Whole strings are compared, so "click" is not found in "rclick" or "dblclick".
  bool Has(const std::string& e) {
    return std::find(view.events.begin(), view.events.end(), e) != view.events.end();
  }
};

}  // namespace

TEST_F(TreeViewTest, InsertedItemsKeepTheirTextsImagesAndParents) {
  EXPECT_EQ(tree, first.tree);
  EXPECT_EQ("Child", Narrow(child.GetText()));
  EXPECT_EQ(second.item, (HTREEITEM)SendMessageW(tree, TVM_GETNEXTITEM, TVGN_PARENT, (LPARAM)child.item));
  // The count covers items under collapsed parents too: three at the root and Child.
  EXPECT_EQ(4, (int)SendMessageW(tree, TVM_GETCOUNT, 0, 0));

  // The two image numbers differ, so swapping the normal and the selected image would be noticed.
  XTreeItem pictured = view.InsertItem(L"Pictured", 3, 5, nullptr);
  TVITEMW info = {};
  info.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
  info.hItem = pictured.item;
  SendMessageW(tree, TVM_GETITEMW, 0, (LPARAM)&info);
  EXPECT_EQ(3, info.iImage);
  EXPECT_EQ(5, info.iSelectedImage);
  EXPECT_EQ(0, info.lParam);

  // Without a tree or an item there is no text.
  EXPECT_EQ("", Narrow(XTreeItem{}.GetText()));
  // Here the tree is valid and just the item is missing, which tests the second half of the
  // condition separately.
  EXPECT_EQ("", Narrow(XTreeItem{nullptr, tree}.GetText()));
  XTreeView detached;
  // A view that was never attached hands back an item with a null handle.
  EXPECT_EQ(nullptr, detached.InsertItem(L"x", -1, -1, nullptr).item);
}

// A long message text is read back whole.
TEST_F(TreeViewTest, LongItemTextIsReadWhole) {
  // The lengths lie just below and at 1000 and 1024, then far above. The prefix counts too: for
  // 999, two characters and 997 letters.
  for (int length : {999, 1000, 1023, 1024, 3000, 40000}) {
    std::wstring text = L"E:" + std::wstring(length - 2, L'm');
    XTreeItem item = view.InsertItem(text.c_str(), -1, -1, second.item);
    XString back = item.GetText();
    EXPECT_EQ(length, back.GetLength()) << length;
    EXPECT_TRUE(back == text.c_str()) << length;
  }
}

TEST_F(TreeViewTest, SelectionChangeByKeyboardCanBeRefused) {
  struct Case {
    bool refuse;
    const char* selectedAfter;
    const char* events;
  };
  const Case cases[] = {
      {true, "First", "selchanging Second from First"},
      {false, "Second", "selchanging Second from First;selchanged Second from First"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refuse);
    // The refusal flag of the previous case is still set here. That does no harm, since after a
    // refusal First is still the selected item and nothing has to change.
    Select(first);
    view.refuseSelection = c.refuse;
    PressKey(dialog, VK_DOWN);
    EXPECT_EQ(c.selectedAfter, Narrow(view.GetSelection().GetText()));
    std::vector<std::string> selection;
    // Other events may be logged along with the key, so just the entries that begin with "sel" are
    // compared, in their order.
    for (const std::string& e : view.events)
      if (e.rfind("sel", 0) == 0) selection.push_back(e);
    EXPECT_EQ(c.events, Joined(selection));
  }
}

TEST_F(TreeViewTest, ExpansionByKeyboardCanBeRefused) {
  Select(second);
  view.refuseExpanding = true;
  // Right opens a collapsed item but moves to the child of an open one. The refused press must
  // therefore leave Second closed for the next press to open it.
  PressKey(dialog, VK_RIGHT);
  EXPECT_FALSE(Expanded(second));
  EXPECT_TRUE(Has("expanding 2 Second"));
  EXPECT_FALSE(Has("expanded 2 Second"));

  view.refuseExpanding = false;
  view.events.clear();
  PressKey(dialog, VK_RIGHT);
  EXPECT_TRUE(Expanded(second));
  // The whole log is compared, so each notification has to arrive exactly once and the question
  // before the report.
  EXPECT_EQ("expanding 2 Second;expanded 2 Second", Joined(view.events));
}

TEST_F(TreeViewTest, SpaceKeyIsTakenByTheTreeClass) {
  PressKey(dialog, VK_SPACE);
  EXPECT_EQ("space", Joined(view.events));
  view.events.clear();
  PressKey(dialog, VK_END);  // other keys go on to the tree
  // End moves the selection to the last visible item, which shows that the key did reach the tree.
  EXPECT_EQ("Third", Narrow(view.GetSelection().GetText()));
  EXPECT_FALSE(Has("space"));
}

TEST_F(TreeViewTest, ClickOnAnItemReachesTheHandler) {
  uitest::ClickAt(dialog, tree, ItemCentre(third));
  EXPECT_TRUE(Has("click"));
  EXPECT_EQ("Third", Narrow(view.GetSelection().GetText()));
  uitest::HoldForScreenshot(dialog);
}

// Each notification's result to the tree, and whether the form's dialog
// processing still sees it.
TEST_F(TreeViewTest, NotificationResults) {
  struct Case {
    UINT code;
    WORD key;          // for TVN_KEYDOWN
    bool handlerSets;  // the refuse or claim flag
    LRESULT result;
    const char* event;
  };
  const Case cases[] = {
      {TVN_SELCHANGINGW, 0, true, 1, "selchanging Third from First"},
      {TVN_SELCHANGINGW, 0, false, 0, "selchanging Third from First"},
      {TVN_ITEMEXPANDINGW, 0, true, 1, "expanding 2 Third"},
      {TVN_ITEMEXPANDINGW, 0, false, 0, "expanding 2 Third"},
      {NM_CLICK, 0, true, 1, "click"},
      {NM_CLICK, 0, false, 0, "click"},
      {NM_DBLCLK, 0, true, 1, "dblclick"},
      {NM_RCLICK, 0, true, 1, "rclick"},
      {NM_RDBLCLK, 0, false, 0, "rdblclick"},
      {TVN_KEYDOWN, VK_SPACE, false, 1, "space"},
      {TVN_KEYDOWN, VK_RETURN, false, 0, ""},
  };
  for (const Case& c : cases) {
    // The codes are unsigned but defined as negative numbers. The cast keeps the trace readable:
    // NM_CLICK appears as -2.
    SCOPED_TRACE(std::to_string((int)c.code) + " " + std::to_string(c.handlerSets));
    // One notification is sent per case, so setting all three flags together affects just the
    // handler being tested.
    view.refuseSelection = view.refuseExpanding = view.claimClicks = c.handlerSets;
    view.events.clear();
    // The notification is built by hand and sent to the dialog, so the tree itself neither selects
    // nor expands anything, and the cases do not depend on each other.
    NMTREEVIEWW tv = {};
    tv.hdr.hwndFrom = tree;
    tv.hdr.idFrom = IDC_TEST_TREE;
    tv.hdr.code = c.code;
    tv.action = TVE_EXPAND;
    tv.itemNew.hItem = third.item;
    tv.itemOld.hItem = first.item;
    NMTVKEYDOWN key = {};
    // Key notifications use another structure. Both begin with the same header, so it is copied
    // and the address of the matching structure is sent.
    key.hdr = tv.hdr;
    key.wVKey = c.key;
    LPARAM l = c.code == TVN_KEYDOWN ? (LPARAM)&key : (LPARAM)&tv;
    // No case expects 55, so a value left over from here would fail the comparison.
    SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 55);
    LRESULT r = SendMessageW(dialog, WM_NOTIFY, IDC_TEST_TREE, l);
    EXPECT_EQ(c.result, r);
    EXPECT_EQ(c.event, Joined(view.events));
  }
}

// The context menu acts on the item that was right-clicked.
TEST_F(TreeViewTest, RightClickSelectsTheItemBeforeTheMenu) {
  struct Case {
    const char* name;
    bool onItem;  // on Third, else below the last item
    LPARAM keyboard;  // 0: a right click; else the point-less value of a keyboard request
    const char* selectedInMenu;
    const char* before;  // what the handlers saw before the menu
  };
  const Case cases[] = {
      {"on an item", true, 0, "Third", "selchanging Third from First;selchanged Third from First;"},
      {"on empty space", false, 0, "First", ""},
      {"from the keyboard", false, (LPARAM)-1, "First", ""},
      // What a 64-bit system hands over: -1, -1 in the low 32 bits only.
      {"from the keyboard, 64-bit form", false, (LPARAM)MAKELPARAM(-1, -1), "First", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first case leaves Third selected, so the start is restored for each case.
    Select(first);
    POINT p = ItemCentre(third);
    // Third is the last visible item, so a point this far below its centre is on empty space.
    if (!c.onItem) p.y += 60;
    POINT screen = uitest::MoveCursorToClient(tree, p);
    // A mouse request carries the cursor's screen position; a keyboard request carries the value
    // of the case, which stands for no position.
    LPARAM at = c.keyboard ? c.keyboard : MAKELPARAM(screen.x, screen.y);
    // The tree's default handling hands the request on to the form.
    PostMessageW(tree, WM_CONTEXTMENU, (WPARAM)tree, at);
    PumpDialog(dialog);
    // For a keyboard case this gives "menu -1 -1 on First"; a click puts its screen coordinates
    // there and the selection events in front.
    std::string expected = std::string(c.before) + "menu " + std::to_string(c.keyboard ? -1 : screen.x) + " " +
                           std::to_string(c.keyboard ? -1 : screen.y) + " on " + c.selectedInMenu;
    EXPECT_EQ(expected, Joined(view.events));
    EXPECT_EQ(c.selectedInMenu, Narrow(view.GetSelection().GetText()));
  }
}

// The mouse's own right click goes the same way.
TEST_F(TreeViewTest, RealRightClickOpensTheMenuOnTheItem) {
  uitest::ClickAt(dialog, tree, ItemCentre(second), WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON);
  PumpDialog(dialog);
  EXPECT_TRUE(Has("rclick"));
  bool menuOnSecond = false;
  // Coordinates are left open: an entry counts if it starts with "menu " and names Second as the
  // item selected at that time.
  for (const std::string& e : view.events) menuOnSecond |= e.rfind("menu ", 0) == 0 && e.find(" on Second") != std::string::npos;
  EXPECT_TRUE(menuOnSecond) << Joined(view.events);
}
