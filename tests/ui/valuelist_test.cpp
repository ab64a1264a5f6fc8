// The value list on a real dialog under the test display, with its in-place
// editors: typing, Enter, Tab, the arrows, completion, check and radio rows
// by click and Space, link rows, the side button, dragging rows, and the
// editor's placement on its row.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "ControlTestIds.h"
#include "ListTestSupport.h"
#include "ShellOpen.h"
#include "XStringText.h"
#include "XValueList.h"
#include "XWindow.h"

namespace {

using listtest::EditSelection;
using listtest::Press;
using listtest::PumpDialogFor;
using listtest::WindowText;
using listtest::Type;

using trvtest::W;

// Row callbacks are plain functions; they record into these.
int gChanges = 0, gButtons = 0;
std::wstring gValueAtButton;
void CountChange(XValueList*) { gChanges++; }
void CountButton(XValueList* l) {
  gButtons++;
  gValueAtButton = W(l->Row(l->GetSelection())->value);
}

struct RowDesc {
  uint32_t kind;
  const wchar_t* name;
  const wchar_t* value;
  uint32_t lines = 0;
  std::vector<const wchar_t*> choices = {};
  const wchar_t* button = nullptr;
  bool disabled = false;
};

// The list with a count of the messages its hook sees, and of the button
// messages among them (a click has arrived once its message has).
class CountingValueList : public XValueList {
 public:
  int hookCalls = 0;
  int buttonMessages = 0;
  LRESULT OnMessage(HWND w, UINT m, WPARAM wp, LPARAM lp, uint32_t* h) override {
    ++hookCalls;
    if (m == WM_LBUTTONDOWN || m == WM_LBUTTONUP) ++buttonMessages;
    return XValueList::OnMessage(w, m, wp, lp, h);
  }
};

class ValueForm : public XWindow {
 public:
  CountingValueList list;
  HICON on = uitest::MakeIcon(0x0000FF, 13), off = uitest::MakeIcon(0x00FF00, 13);
  ~ValueForm() override {
    Destroy();
    DestroyIcon(on);
    DestroyIcon(off);
  }
  void OnInit() override {
    InitCommonControls();
    list.Create(9, 25, 320, 150, hwnd);
    MakeDragList(list.listWindow);
    list.dragMessage = RegisterWindowMessageW(DRAGLISTMSGSTRING);
    list.SetCheckIcons(on, off, nullptr, nullptr);
    list.SetRadioIcons(on, off, nullptr, nullptr);
    handled = 0;
  }
  void OnDestroy() override { list.Destroy(); }
  LRESULT OnMessage(HWND w, UINT m, WPARAM wp, LPARAM lp, uint32_t* h) override {
    return list.OnOwnerMessage(w, m, wp, lp, h);
  }
  void Add(const RowDesc& d) {
    XValueListRowInfo info;
    info.kind = d.kind;
    info.name = d.name;
    info.value = d.value;
    info.lines = d.lines;
    info.disabled = d.disabled;
    for (const wchar_t* c : d.choices) info.choices.Add(c);
    if (d.button) info.buttonText = d.button, info.onButton = CountButton;
    info.onChange = CountChange;
    list.InsertRow(info, -1);
  }
};

class ValueListTest : public ::testing::Test {
 protected:
  ValueForm form;
  HWND dlg = nullptr;
  HWND lb = nullptr;
  CountingValueList& list = form.list;

  void SetUp() override {
    gChanges = gButtons = 0;
    ASSERT_EQ(1, form.ShowDialog(IDD_VALUELIST_FORM, nullptr, false));
    dlg = form.hwnd;
    ShowWindow(dlg, SW_SHOW);
    listtest::Activate(dlg);
    lb = list.listWindow;
    ASSERT_NE(lb, nullptr);
    form.Add({VL_HEADER, L"Output", L""});                                           // 0
    form.Add({VL_TEXT, L"Title", L"hello"});                                          // 1
    form.Add({VL_TEXT, L"Notes", L"one\r\ntwo", 3});                                  // 2
    form.Add({VL_EDIT_CHOICE, L"Format", L"", 0, {L"Abc", L"abd"}});                  // 3
    form.Add({VL_FIXED_CHOICE, L"Codec", L"none", 0, {L"x264", L"x265", L"x265"}});   // 4
    form.Add({VL_CHECK, L"Enable", L""});                                             // 5
    form.Add({VL_PLAIN, L"Effect", L"gain 3", 0, {}, L"Settings"});                   // 6
    form.Add({VL_TEXT, L"Locked", L"fixed", 0, {}, L"More", true});                   // 7
    form.Add({VL_RADIO, L"Fast", L"1"});                                              // 8
    form.Add({VL_RADIO, L"Slow", L"-1"});                                             // 9
    PumpDialogFor(dlg, 30);
  }
  void Select(int i) {
    list.SetSelection(i);
    PumpDialogFor(dlg, 30);
  }
  POINT RowPoint(int i, int x) {
    RECT r;
    SendMessageW(lb, LB_GETITEMRECT, i, (LPARAM)&r);
    POINT p = {r.left + x, (r.top + r.bottom) / 2};
    ClientToScreen(lb, &p);
    return p;
  }
  void Mouse(POINT p, DWORD flags) {
    // The cursor must stay where it was put: a move still queued from
    // earlier input could put it back before the button arrives.
    for (int steady = 0, i = 0; steady < 2 && i < 200; ++i) {
      SetCursorPos(p.x, p.y);
      PumpDialogFor(dlg, 20);
      POINT now;
      GetCursorPos(&now);
      steady = now.x == p.x && now.y == p.y ? steady + 1 : 0;
    }
    INPUT in = {};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = flags;
    const int before = list.buttonMessages;
    SendInput(1, &in, sizeof in);
    // A busy machine may deliver the input late: a button waits for its
    // message to reach the list (a click on an editor never does).
    if (flags & (MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_LEFTUP))
      listtest::PumpUntil(dlg, [&] { return list.buttonMessages != before; }, 10000);
    PumpDialogFor(dlg, 40);
  }
  void Click(POINT p) {
    Mouse(p, MOUSEEVENTF_LEFTDOWN);
    Mouse(p, MOUSEEVENTF_LEFTUP);
  }
  // Drags row `from` by the mouse and drops it just above row `to`.
  void Drag(int from, int to) {
    Mouse(RowPoint(from, 60), MOUSEEVENTF_LEFTDOWN);
    POINT mid = RowPoint((from + to) / 2, 60);
    Mouse(mid, MOUSEEVENTF_MOVE);
    POINT target = RowPoint(to, 60);
    target.y -= 3;
    Mouse(target, MOUSEEVENTF_MOVE);
    Mouse(target, MOUSEEVENTF_LEFTUP);
  }
  std::wstring ListBoxText(int i) {
    const LRESULT n = SendMessageW(lb, LB_GETTEXTLEN, i, 0);
    if (n < 0) return L"<none>";
    std::vector<wchar_t> text((size_t)n + 1, L'\0');
    SendMessageW(lb, LB_GETTEXT, i, (LPARAM)text.data());
    return text.data();
  }
};

TEST_F(ValueListTest, CreationMeasuresRowsAndNamesItems) {
  EXPECT_EQ(SendMessageW(lb, LB_GETITEMHEIGHT, 0, 0), ScaleForDpi(21));
  EXPECT_EQ(GetWindowLongW(lb, GWL_ID), list.controlId);
  EXPECT_EQ(SendMessageW(lb, LB_GETCOUNT, 0, 0), 10);
  wchar_t text[64] = {};
  SendMessageW(lb, LB_GETTEXT, 1, (LPARAM)text);
  EXPECT_EQ(std::wstring(text), L"Title: hello");
  SendMessageW(lb, LB_GETTEXT, 0, (LPARAM)text);
  EXPECT_EQ(std::wstring(text), L"Output");
}

TEST_F(ValueListTest, TypingAndEnterStoreTheValueAndKeepTheButton) {
  // A text row with a side button.
  XValueListRowInfo info;
  info.kind = VL_TEXT, info.name = L"Label", info.value = L"old", info.buttonText = L"Pick";
  info.onButton = CountButton, info.onChange = CountChange;
  list.InsertRow(info, 1);
  Select(1);
  ASSERT_NE(list.editor.edit, nullptr);
  EXPECT_EQ(GetFocus(), list.editor.edit);
  EXPECT_EQ(gChanges, 1);  // setting the editor's text reports a change once
  ASSERT_NE(list.editor.button, nullptr);
  EXPECT_EQ(WindowText(list.editor.button), L"Pick");
  Type(dlg, L"new");
  EXPECT_EQ(WindowText(list.editor.edit), L"new");
  EXPECT_EQ(W(list.Row(1)->value), L"new");  // each change is stored for the callback
  Press(dlg, VK_ESCAPE);                     // stores nothing, cancels nothing
  ASSERT_NE(list.editor.edit, nullptr);
  Press(dlg, VK_RETURN);
  EXPECT_EQ(list.editor.edit, nullptr);
  EXPECT_EQ(list.editor.row, -1);
  EXPECT_EQ(GetFocus(), lb);
  EXPECT_EQ(W(list.Row(1)->value), L"new");
  ASSERT_NE(list.editor.button, nullptr);  // stays until the next EndEdit
  SendMessageW(list.editor.button, BM_CLICK, 0, 0);
  PumpDialogFor(dlg, 30);
  EXPECT_EQ(gButtons, 1);
  EXPECT_EQ(gValueAtButton, L"new");
  Select(2);
  EXPECT_FALSE(IsWindow(nullptr));
  EXPECT_EQ(list.editor.row, 2);
}

TEST_F(ValueListTest, ArrowsMoveBetweenRowsFromTheEditors) {
  struct Case {
    int from;
    WORD key;
    bool selectText;
    int caretAt;  // -1: leave the editor's own selection
    int to;
  } cases[] = {
      {1, VK_DOWN, false, -1, 2},  // single line: always moves
      {2, VK_UP, false, 0, 1},     // multi-line, first line, nothing selected
      {2, VK_UP, true, -1, 2},     // text selected: the caret moves instead
      {2, VK_DOWN, false, 0, 2},   // not on the last line
      {2, VK_DOWN, false, 7, 3},   // on the last line
      {1, VK_UP, false, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from * 100 + c.key);
    Select(c.from);
    ASSERT_NE(list.editor.edit, nullptr);
    if (!c.selectText) SendMessageW(list.editor.edit, EM_SETSEL, c.caretAt < 0 ? 0 : c.caretAt, c.caretAt < 0 ? 0 : c.caretAt);
    Press(dlg, c.key);
    EXPECT_EQ(list.GetSelection(), c.to);
  }
  // From the list box itself, Up on the first row clears the selection.
  Select(0);
  EXPECT_EQ(GetFocus(), lb);
  Press(dlg, VK_UP);
  EXPECT_EQ(list.GetSelection(), -1);
}

TEST_F(ValueListTest, EditableChoiceCompletesAndDropsOnlyItsOwnOffer) {
  Select(3);
  HWND inner = GetWindow(list.editor.edit, GW_CHILD);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(list.editor.hwnd, inner);
  EXPECT_EQ(GetFocus(), inner);
  Type(dlg, L"ab");
  EXPECT_EQ(WindowText(inner), L"abc");  // first match in list order, typed case kept
  EXPECT_EQ(EditSelection(inner), std::make_pair(2, 3));
  SetFocus(GetDlgItem(dlg, IDC_VALUE_AFTER));
  PumpDialogFor(dlg, 30);
  EXPECT_EQ(WindowText(inner), L"ab");

  // A selection the user made is left alone.
  SetFocus(inner);
  SetWindowTextW(inner, L"keep this");
  Press(dlg, VK_END);
  for (int i = 0; i < 4; ++i) Press(dlg, VK_LEFT, VK_SHIFT);
  EXPECT_EQ(EditSelection(inner), std::make_pair(5, 9));
  SetFocus(GetDlgItem(dlg, IDC_VALUE_AFTER));
  PumpDialogFor(dlg, 30);
  EXPECT_EQ(WindowText(inner), L"keep this");
  Select(1);
  EXPECT_EQ(W(list.Row(3)->value), L"keep this");
}

TEST_F(ValueListTest, FixedChoiceOpensOnItsValueAndStoresTheChoice) {
  struct Case {
    const wchar_t* value;
    int selected;
  } cases[] = {{L"none", 0}, {L"x265", 2}, {L"x264", 0}};
  for (const Case& c : cases) {
    Select(1);  // an open editor would store its own choice over the value
    list.Row(4)->value = c.value;
    Select(4);
    ASSERT_NE(list.editor.edit, nullptr);
    EXPECT_EQ(SendMessageW(list.editor.edit, CB_GETCURSEL, 0, 0), c.selected) << c.value;
  }
  Press(dlg, VK_DOWN, 0);  // Down goes to the next row, not into the combo
  EXPECT_EQ(list.GetSelection(), 5);
  Select(4);
  SendMessageW(list.editor.edit, CB_SETCURSEL, 1, 0);
  Press(dlg, VK_RETURN);
  EXPECT_EQ(list.editor.edit, nullptr);
  EXPECT_EQ(W(list.Row(4)->value), L"x265");
}

// The hook asks the list box for its selection only where it needs it: every
// such question is one more message to the hook itself.
TEST_F(ValueListTest, TheHookSeesEachMessageOnce) {
  Select(4);
  const UINT messages[] = {LB_GETCURSEL, LB_GETCOUNT, WM_GETDLGCODE, WM_MOUSEMOVE};
  for (UINT m : messages) {
    list.hookCalls = 0;
    SendMessageW(lb, m, 0, 0);
    EXPECT_EQ(list.hookCalls, 1) << std::hex << m;
  }
  EXPECT_EQ(list.GetSelection(), 4);
}

TEST_F(ValueListTest, CheckAndRadioRowsByClickAndSpace) {
  Select(1);
  // An unselected check row: a click on its icon toggles, elsewhere only selects.
  int iconX = list.Row(5)->checkX + 4;
  Click(RowPoint(5, 200));
  EXPECT_EQ(list.GetSelection(), 5);
  EXPECT_FALSE(list.IsRowChecked(5));
  Select(1);
  gChanges = 0;
  Click(RowPoint(5, iconX));
  EXPECT_TRUE(list.IsRowChecked(5));
  EXPECT_EQ(W(list.Row(5)->value), L"1");
  EXPECT_EQ(gChanges, 1);
  // The selected row without a button toggles wherever it is clicked.
  Click(RowPoint(5, 200));
  EXPECT_FALSE(list.IsRowChecked(5));
  Press(dlg, VK_SPACE);
  EXPECT_TRUE(list.IsRowChecked(5));
  // Radio rows of one group: checking one clears the other.
  EXPECT_TRUE(list.IsRowChecked(9));
  Select(8);
  Press(dlg, VK_SPACE);
  EXPECT_TRUE(list.IsRowChecked(8));
  EXPECT_FALSE(list.IsRowChecked(9));
  EXPECT_EQ(W(list.Row(8)->value), L"-1");
  EXPECT_EQ(W(list.Row(9)->value), L"1");
  // A disabled row toggles by neither.
  XValueListRowInfo info;
  info.kind = VL_CHECK, info.name = L"Off", info.disabled = 1;
  list.InsertRow(info, -1);
  Select(10);
  Press(dlg, VK_SPACE);
  Click(RowPoint(10, iconX));
  EXPECT_FALSE(list.IsRowChecked(10));
  EXPECT_FALSE(list.IsRowChecked(-1));
  EXPECT_FALSE(list.IsRowChecked(1));
}

class RecordingShell : public ShellServices {
 public:
  std::vector<std::wstring> opened;
  INT_PTR Execute(const wchar_t* file, const wchar_t*, int) override {
    opened.push_back(file);
    return 42;
  }
};

TEST_F(ValueListTest, LinkRowsOpenOnlyAddressesFromData) {
  RecordingShell shell;
  ShellServices* previous = SetShellServices(&shell);
  struct Case {
    const wchar_t* value;
    bool trusted;
    bool opens;
  } cases[] = {{L"calc.exe", false, false},
               {L"C:\\docs\\readme.txt", false, false},
               {L"https://example.org/help", false, true},
               {L"mailto:team@example.org", false, true},
               {L"C:\\docs\\readme.txt", true, true}};
  for (const Case& c : cases) {
    shell.opened.clear();
    XValueListRowInfo info;
    info.kind = VL_LINK, info.name = L"Link", info.value = c.value, info.trustedLink = c.trusted;
    list.InsertRow(info, 0);
    Select(0);
    SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(0, LBN_DBLCLK), (LPARAM)lb);
    EXPECT_EQ(shell.opened.size(), c.opens ? 1u : 0u) << c.value;
    list.DeleteRow(0);
  }
  SetShellServices(previous);
}

TEST_F(ValueListTest, DisabledRowGetsNoEditorAndNoButton) {
  Select(7);
  EXPECT_EQ(list.editor.edit, nullptr);
  EXPECT_EQ(list.editor.button, nullptr);
  EXPECT_EQ(GetFocus(), lb);
  // A plain row shows only its button.
  Select(6);
  EXPECT_EQ(list.editor.edit, nullptr);
  ASSERT_NE(list.editor.button, nullptr);
  EXPECT_EQ(list.editor.row, -1);
}

TEST_F(ValueListTest, EditorsSitOnTheirRow) {
  int h = ScaleForDpi(21);
  struct Case {
    int at;  // where the multi-line row is put
    uint32_t lines;
  } cases[] = {{0, 3}, {0, 0}, {1, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at * 10 + c.lines);
    list.RemoveAllRows();
    for (int i = 0; i < 12; ++i) form.Add({VL_TEXT, L"Row", L"text"});
    list.Row(c.at)->lines = c.lines;
    Select(c.at);
    ASSERT_NE(list.editor.edit, nullptr);
    RECT item, own;
    SendMessageW(lb, LB_GETITEMRECT, c.at, (LPARAM)&item);
    GetWindowRect(list.editor.edit, &own);
    MapWindowPoints(nullptr, lb, (POINT*)&own, 2);
    int rowTop = item.top + (item.bottom - item.top) / 2 - h / 2;
    if (c.lines > 1) {
      // Its first line on the row: nothing above the list's top is cut off.
      EXPECT_EQ(own.top, rowTop);
      EXPECT_EQ(own.bottom - own.top, h * 3);
    } else {
      EXPECT_EQ((own.top + own.bottom) / 2, (item.top + item.bottom) / 2);
    }
  }
  // Near the bottom a multi-line editor moves up to stay inside the list.
  RECT client;
  GetClientRect(lb, &client);
  int lastVisible = client.bottom / (int)SendMessageW(lb, LB_GETITEMHEIGHT, 0, 0) - 1;
  list.Row(lastVisible)->lines = 3;
  Select(lastVisible);
  RECT own;
  GetWindowRect(list.editor.edit, &own);
  MapWindowPoints(nullptr, lb, (POINT*)&own, 2);
  EXPECT_LE(own.bottom, client.bottom);
}

TEST_F(ValueListTest, DraggingRowsReordersThem) {
  struct Case {
    int from, to;  // drop on the row `to`; -1 below the list
    const wchar_t* movedName;
    int movedTo;
  } cases[] = {
      {3, 6, L"Format", 5},  // down: lands above the mark and stays selected
      {6, 2, L"Effect", 2},  // up
      {0, 4, L"Output", 0},  // the header cannot be dragged
      {4, 0, nullptr, -1},   // nor dropped above
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from * 10 + c.to);
    std::vector<std::wstring> before;
    for (int i = 0; i < list.GetCount(); ++i) before.push_back(W(list.Row(i)->name));
    Drag(c.from, c.to);
    if (c.movedName && c.movedTo != c.from) {
      EXPECT_EQ(W(list.Row(c.movedTo)->name), c.movedName);
      EXPECT_EQ(list.GetSelection(), c.movedTo);
    } else {
      for (int i = 0; i < list.GetCount(); ++i) EXPECT_EQ(W(list.Row(i)->name), before[i]) << i;
    }
    EXPECT_EQ(list.dragFrom, -1);
    EXPECT_EQ(ListBoxText(0), L"Output");
  }
}

// The list box's own text of a row (what accessibility tools read) moves
// with the row whole, however long its value.
TEST_F(ValueListTest, ADraggedRowKeepsItsWholeText) {
  for (size_t length : {5u, 1023u, 1024u, 5000u}) {
    SCOPED_TRACE(length);
    // The press on the same row as the last one must not make a double click.
    PumpDialogFor(dlg, GetDoubleClickTime() + 100);
    list.RemoveAllRows();
    const std::wstring value(length, L'v');
    form.Add({VL_PLAIN, L"First", L"1"});
    form.Add({VL_PLAIN, L"Second", L"2"});
    form.Add({VL_PLAIN, L"Long", value.c_str()});
    PumpDialogFor(dlg, 30);
    Drag(2, 0);
    ASSERT_EQ(W(list.Row(0)->name), L"Long");
    EXPECT_EQ(ListBoxText(0), L"Long: " + value);
    EXPECT_EQ(ListBoxText(1), L"First: 1");
    EXPECT_EQ(ListBoxText(2), L"Second: 2");
  }
}

TEST_F(ValueListTest, PaintingShowsTheFirstLineOfAValue) {
  struct Case {
    const wchar_t* value;
    const wchar_t* shown;
  } cases[] = {{L"one\r\ntwo", L"one..."}, {L"\rtail", L"..."}, {L"plain", L"plain"}};
  for (const Case& c : cases) {
    list.Row(6)->value = c.value;
    list.Invalidate(true);
    UpdateWindow(lb);
    EXPECT_EQ(W(DrawList::At<DrawListTextElement>(list.Row(6)->look.texts, 1)->text), c.shown);
  }
  // Painting leaves a disabled row's own colours in place.
  EXPECT_EQ(DrawList::At<DrawListTextElement>(list.Row(7)->look.texts, 0)->colour, 0u);
}

TEST_F(ValueListTest, DeleteRowReselectsAndDestroyEndsTheEdit) {
  Select(1);
  SetWindowTextW(list.editor.edit, L"kept");
  list.DeleteRow(3);  // not the selected row: the edit goes on
  EXPECT_EQ(list.editor.row, 1);
  list.DeleteRow(1);  // the selected row: its successor is selected
  EXPECT_EQ(list.GetCount(), 8);
  EXPECT_EQ(list.GetSelection(), 1);
  EXPECT_EQ(W(list.Row(1)->name), L"Notes");
  list.DeleteRow(99);
  EXPECT_EQ(list.GetCount(), 8);
  Select(1);
  SetWindowTextW(list.editor.edit, L"stored");
  list.Destroy();
  EXPECT_EQ(list.listWindow, nullptr);
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.GetSelection(), -1);
}

}  // namespace
