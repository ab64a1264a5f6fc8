// The list view wrapper and its cell editor on a real report list of a test
// form, driven by keys, typing and clicks, with the stored cells read back.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ControlDriving.h"
#include "ControlTestIds.h"
#include "WideText.h"
#include "WindowText.h"
#include "XListView.h"
#include "XWindow.h"

using uitest::HeldKeys;
using uitest::PressKey;
using uitest::PumpDialog;
using uitest::TypeText;

namespace {

using trvtest::Narrow;

std::string Joined(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& e : v) s += (s.empty() ? "" : ";") + e;
  return s;
}

// Records the handlers it is given, in order. Cells in `locked` and columns
// in `lockedColumns` may not be edited.
class RecordingList : public XListView {
 public:
  std::vector<std::string> events;
  std::set<std::pair<int, int>> locked;
  std::set<int> lockedColumns;
  bool allowKeyEdit = true;
  bool allowSelectAll = true;
  bool recordItemChanges = false;
  std::wstring tip;
  int itemHeight = 0;

  void Add(const std::string& e) { events.push_back(e); }
  bool IsCellEditable(int row, int column) override {
    return !lockedColumns.count(column) && !locked.count({row, column});
  }
  void OnCellChanged(int row, int column, const XString& text) override {
    Add("changed " + std::to_string(row) + " " + std::to_string(column) + " " + Narrow(text.GetText()));
  }
  void OnCellUnchanged(int row, int column) override {
    Add("unchanged " + std::to_string(row) + " " + std::to_string(column));
  }
  void OnLabelEdited(int item, const XString& text) override {
    Add("label " + std::to_string(item) + " " + Narrow(text.GetText()));
  }
  void OnLabelEditCancelled(int item) override { Add("labelcancel " + std::to_string(item)); }
  void OnSelectionChanged(int item, int, bool selected) override {
    Add("sel " + std::to_string(item) + " " + std::to_string(selected));
  }
  void OnCheckChanged(int item, bool checked) override {
    Add("check " + std::to_string(item) + " " + std::to_string(checked));
  }
  void OnItemChanged(int item, int, UINT, UINT, UINT) override {
    if (recordItemChanges) Add("item " + std::to_string(item));
  }
  bool CanEditByKey() override { return allowKeyEdit; }
  bool CanSelectAll() override { return allowSelectAll; }
  void GetInfoTip(XString& text, int item) override {
    Add("tip " + std::to_string(item));
    text = tip.c_str();
  }
  int GetItemHeight() override { return itemHeight; }
  void OnColumnResized(int column) override { Add("resized " + std::to_string(column)); }
  void OnContextMenu(int x, int y, HWND) override {
    Add("menu " + std::to_string(x) + " " + std::to_string(y));
  }
  void OnKeyDown(UINT key) override { Add("key " + std::to_string(key)); }
  void OnLButtonDown(int item, POINT, uint32_t*) override { Add("down " + std::to_string(item)); }
};

using ListForm = uitest::OneControlForm<RecordingList>;

// Keys that reached an EDIT window after it was destroyed, and every key the
// EDIT windows' own procedure was given. The EDIT class's procedure is
// replaced while a test runs, so the cell editor's EDITs report to it.
std::vector<WPARAM> g_keysAfterDestroy;
std::vector<WPARAM> g_keysSeenByEdits;
WNDPROC g_editClassProc = nullptr;

LRESULT CALLBACK SpyEditProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_KEYDOWN) {
    if (!IsWindow(h)) {
      g_keysAfterDestroy.push_back(w);
      return 0;
    }
    g_keysSeenByEdits.push_back(w);
  }
  return CallWindowProcW(g_editClassProc, h, m, w, l);
}

constexpr int kRows = 4;
constexpr int kColumns = 3;

class ListViewTest : public ::testing::Test {
 protected:
  ListForm form;
  RecordingList& view = form.control;
  HWND dialog = nullptr;
  HWND list = nullptr;

  void SetUp() override {
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&icc);
    SpyOnEdits();
    ASSERT_EQ(1, form.ShowDialog(IDD_LIST_FORM, nullptr, false));
    dialog = form.hwnd;
    list = GetDlgItem(dialog, IDC_TEST_LIST);
    ASSERT_NE(nullptr, list);
    SetWindowPos(dialog, HWND_TOP, 60, 60, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    SetForegroundWindow(dialog);
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES);
    view.Attach(list);
    for (int c = 0; c < kColumns; ++c) view.InsertColumn((L"Column " + std::to_wstring(c)).c_str(), 100, 0);
    for (int r = 0; r < kRows; ++r) {
      LVITEMW item = {};
      item.mask = LVIF_TEXT;
      item.iItem = r;
      std::wstring t = Cell(r, 0);
      item.pszText = const_cast<wchar_t*>(t.c_str());
      SendMessageW(list, LVM_INSERTITEMW, 0, (LPARAM)&item);
      for (int c = 1; c < kColumns; ++c) view.SetItemText(Cell(r, c).c_str(), r, c);
    }
    SetFocus(list);
    PumpDialog(dialog);
    view.events.clear();
  }

  void TearDown() override {
    form.Destroy();
    SetClassLongPtrW(spyAnchor_, GCLP_WNDPROC, (LONG_PTR)g_editClassProc);
    DestroyWindow(spyAnchor_);
  }

  static std::wstring Cell(int r, int c) { return L"r" + std::to_wstring(r) + L"c" + std::to_wstring(c); }
  std::string Text(int r, int c) { return Narrow(view.GetItemText(r, c).GetText()); }

  std::set<int> Selected() {
    XPtrArray rows;
    view.GetSelectedItems(rows);
    std::set<int> s;
    for (int64_t i = 0; i < rows.GetCount(); ++i) s.insert((int)(intptr_t)rows.GetAt(i));
    return s;
  }
  std::set<int> Checked() {
    std::set<int> s;
    for (int r = 0; r < kRows; ++r)
      if (view.IsItemChecked(r)) s.insert(r);
    return s;
  }

  // The open cell editor's EDIT: the one EDIT child of the list.
  HWND OpenEdit() { return FindWindowExW(list, nullptr, L"EDIT", nullptr); }
  std::string EditText() { return Narrow(trvtest::WindowText(OpenEdit())); }

  POINT CellCentre(int r, int c) {
    RECT rc = {};
    rc.top = c;
    rc.left = LVIR_LABEL;
    SendMessageW(list, LVM_GETSUBITEMRECT, r, (LPARAM)&rc);
    return {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
  }
  void ClickCell(int r, int c) { uitest::ClickAt(dialog, list, CellCentre(r, c)); }

  // Opens the editor as a user does: the row selected, then F2.
  void StartEditWithF2(int row) {
    view.SelectItem(row, true);
    SetFocus(list);
    PressKey(dialog, VK_F2);
  }

 private:
  HWND spyAnchor_ = nullptr;
  void SpyOnEdits() {
    g_keysAfterDestroy.clear();
    g_keysSeenByEdits.clear();
    spyAnchor_ = CreateWindowExW(0, L"EDIT", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    g_editClassProc = (WNDPROC)SetClassLongPtrW(spyAnchor_, GCLP_WNDPROC, (LONG_PTR)SpyEditProc);
  }
};

}  // namespace

// ---- Cells and columns ----

TEST_F(ListViewTest, ColumnsAndCellTextsRoundTrip) {
  EXPECT_EQ(kColumns, view.columns.GetCount());
  HWND header = (HWND)SendMessageW(list, LVM_GETHEADER, 0, 0);
  EXPECT_EQ(kColumns, (int)SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
  for (int c = 0; c < kColumns; ++c) EXPECT_EQ(0, view.GetColumnMinWidth(c));
  EXPECT_EQ("r2c1", Text(2, 1));
  view.SetItemText(L"changed", 2, 1);
  EXPECT_EQ("changed", Text(2, 1));
  EXPECT_EQ("", Text(kRows + 5, 0));  // a failed read is empty
}

// A long path read back from a cell is whole, however long it is.
TEST_F(ListViewTest, LongCellTextIsReadWhole) {
  for (int length : {998, 999, 1000, 1023, 1024, 3000, 40000}) {
    std::wstring path = L"C:\\" + std::wstring(length - 3, L'p');
    view.SetItemText(path.c_str(), 1, 1);
    XString back = view.GetItemText(1, 1);
    EXPECT_EQ(length, back.GetLength()) << length;
    EXPECT_TRUE(back == path.c_str()) << length;
  }
}

// ---- The cell editor ----

namespace {
struct KeyStep {
  const wchar_t* typed;  // typed before the key; null types nothing
  WPARAM key;
};
struct EditCase {
  const char* name;
  uint32_t mode;
  std::vector<int> lockedColumns;
  int startRow, startColumn;  // opened with EditCell
  std::vector<KeyStep> steps;
  const char* events;         // the handlers raised, in order
  int endRow, endColumn;      // the cell being edited afterwards; -1 none
  std::vector<std::pair<std::pair<int, int>, const char*>> cells;  // cells read back
};
}  // namespace

TEST_F(ListViewTest, CellEditorKeysStoreAndMove) {
  const EditCase cases[] = {
      {"enter stores and goes to the next row", 1, {}, 1, 0, {{L"new", VK_RETURN}},
       "changed 1 0 new", 2, 0, {{{1, 0}, "new"}}},
      {"enter with any column goes right", 2, {}, 1, 0, {{nullptr, VK_RETURN}},
       "unchanged 1 0", 1, 1, {{{1, 0}, "r1c0"}}},
      {"enter skips a locked column to the next row", 2, {2}, 1, 1, {{L"x", VK_RETURN}},
       "changed 1 1 x", 2, 0, {{{1, 1}, "x"}}},
      {"enter in the last cell continues in row 0", 2, {}, 3, 2, {{L"end", VK_RETURN}},
       "changed 3 2 end", 0, 0, {{{3, 2}, "end"}}},
      {"enter in the last row, first column only, continues in row 0", 1, {}, 3, 0,
       {{nullptr, VK_RETURN}}, "unchanged 3 0", 0, 0, {}},
      {"esc keeps the cell and raises nothing", 2, {}, 2, 1, {{L"zzz", VK_ESCAPE}}, "", -1, -1,
       {{{2, 1}, "r2c1"}}},
      {"down stores and edits the row below", 2, {}, 1, 1, {{L"d", VK_DOWN}}, "changed 1 1 d", 2,
       1, {{{1, 1}, "d"}}},
      {"up in the first row stays", 2, {}, 0, 1, {{nullptr, VK_UP}}, "", 0, 1, {}},
      {"down in the last row stays", 2, {}, 3, 1, {{nullptr, VK_DOWN}}, "", 3, 1, {}},
      {"up then down", 2, {}, 2, 0, {{L"u", VK_UP}, {L"w", VK_DOWN}},
       "changed 2 0 u;changed 1 0 w", 2, 0, {{{2, 0}, "u"}, {{1, 0}, "w"}}},
      {"right skips a locked column", 2, {1}, 0, 0, {{nullptr, VK_RIGHT}}, "unchanged 0 0", 0, 2,
       {}},
      {"right at the last column stays", 2, {}, 0, 2, {{nullptr, VK_RIGHT}}, "", 0, 2, {}},
      {"left at the first column stays", 2, {}, 0, 0, {{nullptr, VK_LEFT}}, "", 0, 0, {}},
      {"left goes to the previous column", 2, {}, 0, 2, {{L"l", VK_LEFT}}, "changed 0 2 l", 0, 1,
       {{{0, 2}, "l"}}},
      {"first column only: right stays", 1, {}, 0, 0, {{nullptr, VK_RIGHT}}, "", 0, 0, {}},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    view.EndEdit();
    for (int r = 0; r < kRows; ++r)
      for (int col = 0; col < kColumns; ++col) view.SetItemText(Cell(r, col).c_str(), r, col);
    view.editMode = c.mode;
    view.lockedColumns = std::set<int>(c.lockedColumns.begin(), c.lockedColumns.end());
    view.EditCell(c.startRow, c.startColumn);
    PumpDialog(dialog);
    ASSERT_NE(nullptr, OpenEdit());
    ASSERT_EQ(OpenEdit(), GetFocus());
    view.events.clear();
    g_keysSeenByEdits.clear();
    for (const KeyStep& s : c.steps) {
      if (s.typed) TypeText(dialog, s.typed);
      PressKey(dialog, s.key);
    }
    std::vector<std::string> raised;
    for (const std::string& e : view.events)
      if (e.rfind("changed", 0) == 0 || e.rfind("unchanged", 0) == 0) raised.push_back(e);
    EXPECT_EQ(c.events, Joined(raised));
    EXPECT_EQ(c.endRow, view.editor.row);
    if (c.endRow >= 0) {
      EXPECT_EQ(c.endColumn, view.editor.column);
      ASSERT_NE(nullptr, OpenEdit());
      EXPECT_EQ(OpenEdit(), GetFocus());
      EXPECT_EQ(Text(c.endRow, c.endColumn), EditText());
      EXPECT_EQ(std::set<int>{c.endRow}, Selected());
    } else {
      EXPECT_EQ(nullptr, OpenEdit());
      EXPECT_EQ(nullptr, view.editor.edit);
    }
    for (const auto& cell : c.cells) EXPECT_EQ(cell.second, Text(cell.first.first, cell.first.second));
    // No key ever reaches an EDIT that its handling destroyed, and the keys
    // that move or close the editor are kept from the EDIT.
    EXPECT_TRUE(g_keysAfterDestroy.empty());
    for (WPARAM k : g_keysSeenByEdits) {
      EXPECT_NE((WPARAM)VK_RETURN, k);
      EXPECT_NE((WPARAM)VK_ESCAPE, k);
      EXPECT_NE((WPARAM)VK_UP, k);
      EXPECT_NE((WPARAM)VK_DOWN, k);
    }
  }
}

// With the caret inside the text the arrows move the caret, not the editor.
TEST_F(ListViewTest, ArrowInsideTheTextMovesTheCaret) {
  view.editMode = 2;
  view.EditCell(1, 1);
  HWND edit = OpenEdit();
  ASSERT_NE(nullptr, edit);
  SendMessageW(edit, EM_SETSEL, 1, 1);
  PressKey(dialog, VK_RIGHT);
  EXPECT_EQ(1, view.editor.column);
  EXPECT_EQ(edit, OpenEdit());
  DWORD start = 0, end = 0;
  SendMessageW(edit, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
  EXPECT_EQ(2u, start);
  EXPECT_EQ(2u, end);
  // Shift+Right extends the selection inside the cell.
  {
    HeldKeys shift(false, true);
    SendMessageW(edit, EM_SETSEL, 4, 4);
    PressKey(dialog, VK_RIGHT);
  }
  EXPECT_EQ(1, view.editor.column);
}

// A long path edited in its cell is stored whole.
TEST_F(ListViewTest, LongTextEditedInPlaceIsStoredWhole) {
  std::wstring path = L"D:\\" + std::wstring(1500, L'v') + L"\\clip.mp4";
  view.SetItemText(path.c_str(), 2, 0);
  view.editMode = 1;
  StartEditWithF2(2);
  ASSERT_NE(nullptr, OpenEdit());
  EXPECT_EQ((int)path.size(), GetWindowTextLengthW(OpenEdit()));
  PressKey(dialog, VK_END);
  TypeText(dialog, L"x");
  PressKey(dialog, VK_RETURN);
  XString stored = view.GetItemText(2, 0);
  EXPECT_TRUE(stored == (path + L"x").c_str());
  EXPECT_EQ(1, std::count_if(view.events.begin(), view.events.end(),
                             [](const std::string& e) { return e.rfind("changed 2 0 ", 0) == 0; }));
}

TEST_F(ListViewTest, F2EditsTheSelectedRowsFirstEditableCell) {
  view.editMode = 2;
  view.locked = {{2, 0}};
  StartEditWithF2(2);
  EXPECT_EQ(2, view.editor.row);
  EXPECT_EQ(1, view.editor.column);
  EXPECT_EQ("r2c1", EditText());
  // All of the text is selected, so typing replaces it.
  TypeText(dialog, L"typed");
  PressKey(dialog, VK_RETURN);
  EXPECT_EQ("typed", Text(2, 1));
  EXPECT_EQ(2, view.editor.row);  // went on to the right
  EXPECT_EQ(2, view.editor.column);
  PressKey(dialog, VK_ESCAPE);

  // Refused by the list class, or a row with nothing editable: no editor.
  view.allowKeyEdit = false;
  StartEditWithF2(1);
  EXPECT_EQ(nullptr, OpenEdit());
  view.allowKeyEdit = true;
  view.lockedColumns = {0, 1, 2};
  StartEditWithF2(1);
  EXPECT_EQ(nullptr, OpenEdit());
  // The key still reaches the list class.
  EXPECT_EQ("key 113", view.events.back());
}

// F2 on a list that edits its own labels: the list's label editor, and the
// text the user typed stored in the first column.
TEST_F(ListViewTest, F2LabelEditingStoresTheLabel) {
  view.editMode = 0;
  StartEditWithF2(1);
  EXPECT_EQ(nullptr, (HWND)SendMessageW(list, LVM_GETEDITCONTROL, 0, 0));  // not a label-editing list
  SetWindowLongW(list, GWL_STYLE, GetWindowLongW(list, GWL_STYLE) | LVS_EDITLABELS);
  StartEditWithF2(1);
  HWND label = (HWND)SendMessageW(list, LVM_GETEDITCONTROL, 0, 0);
  ASSERT_NE(nullptr, label);
  SetWindowTextW(label, L"renamed");
  PressKey(dialog, VK_RETURN);
  EXPECT_EQ("renamed", Text(1, 0));
  EXPECT_NE(view.events.end(), std::find(view.events.begin(), view.events.end(), "label 1 renamed"));

  view.events.clear();
  StartEditWithF2(2);
  label = (HWND)SendMessageW(list, LVM_GETEDITCONTROL, 0, 0);
  ASSERT_NE(nullptr, label);
  SetWindowTextW(label, L"dropped");
  PressKey(dialog, VK_ESCAPE);
  EXPECT_EQ("r2c0", Text(2, 0));
  EXPECT_NE(view.events.end(), std::find(view.events.begin(), view.events.end(), "labelcancel 2"));
}

// Tab hands the key to the form, which moves on to its next control.
TEST_F(ListViewTest, TabLeavesTheEditorForTheNextControl) {
  view.editMode = 2;
  StartEditWithF2(0);
  ASSERT_NE(nullptr, OpenEdit());
  PressKey(dialog, VK_TAB);
  PumpDialog(dialog);
  EXPECT_EQ(GetDlgItem(dialog, IDC_TEST_AFTER_LIST), GetFocus());
  EXPECT_TRUE(g_keysAfterDestroy.empty());
}

TEST_F(ListViewTest, MouseWheelInTheEditorScrollsTheList) {
  for (int r = kRows; r < 40; ++r) {
    LVITEMW item = {};
    item.mask = LVIF_TEXT;
    item.iItem = r;
    item.pszText = const_cast<wchar_t*>(L"more");
    SendMessageW(list, LVM_INSERTITEMW, 0, (LPARAM)&item);
  }
  view.editMode = 2;
  view.EditCell(0, 0);
  ASSERT_NE(nullptr, OpenEdit());
  EXPECT_EQ(0, (int)SendMessageW(list, LVM_GETTOPINDEX, 0, 0));
  RECT r;
  GetWindowRect(list, &r);
  SendMessageW(OpenEdit(), WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)(short)-WHEEL_DELTA),
               MAKELPARAM(r.left + 20, r.top + 40));
  PumpDialog(dialog);
  EXPECT_GT((int)SendMessageW(list, LVM_GETTOPINDEX, 0, 0), 0);
}

TEST_F(ListViewTest, DeleteAllItemsCommitsTheOpenEdit) {
  view.editMode = 2;
  view.EditCell(1, 2);
  TypeText(dialog, L"kept");
  view.events.clear();
  view.DeleteAllItems();
  EXPECT_EQ("changed 1 2 kept", Joined(view.events));
  EXPECT_EQ(0, view.GetItemCount());
  EXPECT_EQ(nullptr, OpenEdit());
  EXPECT_EQ(-1, view.editor.row);
}

// ---- Clicks on rows ----

TEST_F(ListViewTest, SecondClickOnASelectedRowEditsTheCell) {
  view.editMode = 2;
  ClickCell(2, 1);
  EXPECT_EQ(std::set<int>{2}, Selected());
  EXPECT_EQ(nullptr, OpenEdit());
  EXPECT_EQ(list, GetFocus());
  ClickCell(2, 1);
  ASSERT_NE(nullptr, OpenEdit());
  EXPECT_EQ(2, view.editor.row);
  EXPECT_EQ(1, view.editor.column);
  RECT editRect, cellRect = {};
  GetWindowRect(OpenEdit(), &editRect);
  MapWindowPoints(nullptr, list, (POINT*)&editRect, 2);
  cellRect.top = 1;
  cellRect.left = LVIR_LABEL;
  SendMessageW(list, LVM_GETSUBITEMRECT, 2, (LPARAM)&cellRect);
  EXPECT_EQ(cellRect.left, editRect.left);
  EXPECT_EQ(cellRect.top, editRect.top);
  uitest::HoldForScreenshot(dialog);

  // A click elsewhere stores the open edit first.
  TypeText(dialog, L"clicked");
  ClickCell(0, 0);
  EXPECT_EQ("clicked", Text(2, 1));
  EXPECT_EQ(nullptr, OpenEdit());
  EXPECT_EQ(std::set<int>{0}, Selected());
}

TEST_F(ListViewTest, ClicksThatDoNotEdit) {
  // First column only: a click on another column never edits.
  view.editMode = 1;
  ClickCell(1, 1);
  ClickCell(1, 1);
  EXPECT_EQ(nullptr, OpenEdit());
  // A locked cell is not edited.
  view.editMode = 2;
  view.locked = {{1, 2}};
  ClickCell(1, 2);
  ClickCell(1, 2);
  EXPECT_EQ(nullptr, OpenEdit());
  // With Ctrl held the list extends its selection itself.
  view.SelectItem(0, true);
  {
    HeldKeys ctrl(true);
    uitest::ClickAt(dialog, list, CellCentre(3, 1), WM_LBUTTONDOWN, WM_LBUTTONUP,
                    MK_LBUTTON | MK_CONTROL);
  }
  EXPECT_EQ(nullptr, OpenEdit());
  EXPECT_EQ(2u, Selected().size());
}

// ---- Check boxes ----

namespace {
struct CheckClickCase {
  const char* name;
  std::vector<int> selectedBefore, checkedBefore;
  int row;
  int offset;  // pixels right of the first column's left edge
  std::set<int> selectedAfter, checkedAfter;
  bool checksChanged;
};
}  // namespace

TEST_F(ListViewTest, ClickInTheCheckBandSetsTheSelectedRows) {
  const CheckClickCase cases[] = {
      {"left edge of an unselected row", {0}, {}, 1, 0, {1}, {1}, true},
      {"last pixel of the band", {0}, {}, 1, 20, {1}, {1}, true},
      {"unchecks a checked row", {}, {1, 2}, 1, 5, {1}, {2}, true},
      {"one of several selected rows checks all", {0, 1, 2}, {}, 1, 5, {0, 1, 2}, {0, 1, 2}, true},
      {"a checked one of several unchecks all", {0, 1, 2}, {0, 1}, 1, 5, {0, 1, 2}, {}, true},
      {"a pixel past the band", {0, 1, 2}, {}, 1, 21, {}, {}, false},
  };
  for (const CheckClickCase& c : cases) {
    SCOPED_TRACE(c.name);
    view.SelectItem(-1, true);
    for (int r = 0; r < kRows; ++r) view.SetItemChecked(r, false);
    for (int r : c.selectedBefore) view.SelectItem(r, false);
    for (int r : c.checkedBefore) view.SetItemChecked(r, true);
    PumpDialog(dialog);
    view.events.clear();
    POINT p = CellCentre(c.row, 0);
    p.x = view.CheckBoxColumnLeft() + c.offset;
    uitest::ClickAt(dialog, list, p);
    EXPECT_EQ(c.checkedAfter, Checked());
    if (c.checksChanged) {
      EXPECT_EQ(c.selectedAfter, Selected());
    }
    bool anyCheckEvent = false;
    for (const std::string& e : view.events) anyCheckEvent |= e.rfind("check", 0) == 0;
    EXPECT_EQ(c.checksChanged, anyCheckEvent);
    // A click outside the band is an ordinary click on the row.
    bool rowClick = std::find(view.events.begin(), view.events.end(), "down " + std::to_string(c.row)) !=
                    view.events.end();
    EXPECT_EQ(!c.checksChanged, rowClick);
  }
  uitest::HoldForScreenshot(dialog);
}

TEST_F(ListViewTest, CheckBandFollowsTheFirstColumnWhenItIsMovedRight) {
  int order[kColumns] = {1, 0, 2};
  SendMessageW(list, LVM_SETCOLUMNORDERARRAY, kColumns, (LPARAM)order);
  EXPECT_EQ(100, view.CheckBoxColumnLeft());
  POINT p = CellCentre(2, 0);
  p.x = view.CheckBoxColumnLeft() + 3;
  uitest::ClickAt(dialog, list, p);
  EXPECT_EQ(std::set<int>{2}, Checked());
}

TEST_F(ListViewTest, SpaceSetsAllSelectedRowsToOneState) {
  view.SelectItem(0, true);
  view.SelectItem(2, false);
  view.SetItemChecked(2, true);
  SetFocus(list);
  PressKey(dialog, VK_SPACE);
  EXPECT_EQ((std::set<int>{0, 2}), Checked());
  PressKey(dialog, VK_SPACE);
  EXPECT_EQ(std::set<int>{}, Checked());
  EXPECT_NE(view.events.end(), std::find(view.events.begin(), view.events.end(), "check 0 1"));
  EXPECT_NE(view.events.end(), std::find(view.events.begin(), view.events.end(), "check 2 0"));

  // Nothing selected: the key is used up and the focused row keeps its box.
  view.SelectItem(-1, true);
  LVITEMW focus = {};
  focus.stateMask = LVIS_FOCUSED;
  focus.state = LVIS_FOCUSED;
  SendMessageW(list, LVM_SETITEMSTATE, 1, (LPARAM)&focus);
  PressKey(dialog, VK_SPACE);
  EXPECT_EQ(std::set<int>{}, Checked());
}

// ---- Ctrl+A ----

namespace {
struct SelectAllCase {
  const char* name;
  bool allow;
  bool singleSelection;
  std::set<int> selectedAfter;
  const char* events;
};
}  // namespace

TEST_F(ListViewTest, CtrlASelectsEveryRowInOneBulkUpdate) {
  const SelectAllCase cases[] = {
      {"allowed", true, false, {0, 1, 2, 3}, "sel 0 1;sel 1 1;sel 2 1;sel 3 1;key 65"},
      {"refused by the list class", false, false, {1}, "key 65"},
      {"single-selection list", true, true, {1}, "key 65"},
  };
  for (const SelectAllCase& c : cases) {
    SCOPED_TRACE(c.name);
    LONG style = GetWindowLongW(list, GWL_STYLE) & ~LVS_SINGLESEL;
    SetWindowLongW(list, GWL_STYLE, style | (c.singleSelection ? LVS_SINGLESEL : 0));
    view.allowSelectAll = c.allow;
    view.SelectItem(1, true);
    SetFocus(list);
    PumpDialog(dialog);
    view.events.clear();
    view.recordItemChanges = true;
    {
      HeldKeys ctrl(true);
      PressKey(dialog, 'A');
    }
    view.recordItemChanges = false;
    EXPECT_EQ(c.selectedAfter, Selected());
    // Only the selection events of the bulk update: the list's own change
    // notifications are not passed on while it runs.
    EXPECT_EQ(c.events, Joined(view.events));
    EXPECT_EQ(0, view.bulkUpdate);
  }
}

// ---- Columns ----

namespace {
struct DragCase {
  int target;    // width the divider is dragged to
  int expected;  // width afterwards
};
}  // namespace

TEST_F(ListViewTest, ColumnDraggedBelowItsMinimumStaysAtTheMinimum) {
  view.SetColumnMinWidth(1, 60);
  EXPECT_EQ(60, view.GetColumnMinWidth(1));
  HWND header = (HWND)SendMessageW(list, LVM_GETHEADER, 0, 0);
  const DragCase cases[] = {{40, 60}, {80, 80}, {20, 60}};
  for (const DragCase& c : cases) {
    SCOPED_TRACE(c.target);
    SendMessageW(list, LVM_SETCOLUMNWIDTH, 1, 100);
    PumpDialog(dialog);
    view.events.clear();
    RECT item;
    SendMessageW(header, HDM_GETITEMRECT, 1, (LPARAM)&item);
    int y = (item.top + item.bottom) / 2;
    // Grabbed a pixel left of the divider, so dropped a pixel left of the
    // new edge.
    const int end = item.left + c.target - 1;
    uitest::MoveCursorToClient(header, {item.right - 1, y});
    PostMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(item.right - 1, y));
    PumpDialog(dialog);
    for (int x = item.right - 1; x >= end; x -= 5) {
      PostMessageW(header, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y));
      PumpDialog(dialog);
    }
    PostMessageW(header, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(end, y));
    PostMessageW(header, WM_LBUTTONUP, 0, MAKELPARAM(end, y));
    PumpDialog(dialog);
    PumpDialog(dialog);
    EXPECT_EQ(c.expected, (int)SendMessageW(list, LVM_GETCOLUMNWIDTH, 1, 0));
    EXPECT_NE(view.events.end(), std::find(view.events.begin(), view.events.end(), "resized 1"));
  }
  // Set from code the minimum holds too; other columns have none.
  SendMessageW(list, LVM_SETCOLUMNWIDTH, 1, 10);
  EXPECT_EQ(60, (int)SendMessageW(list, LVM_GETCOLUMNWIDTH, 1, 0));
  SendMessageW(list, LVM_SETCOLUMNWIDTH, 2, 10);
  EXPECT_EQ(10, (int)SendMessageW(list, LVM_GETCOLUMNWIDTH, 2, 0));
}

// ---- Notifications the form passes on ----

TEST_F(ListViewTest, InfoTipIsCutToTheBufferWithItsNul) {
  struct TipCase {
    const wchar_t* tip;
    int room;
    const char* expected;
  };
  const TipCase cases[] = {{L"0123456789", 8, "0123456"}, {L"abc", 8, "abc"}, {L"", 8, ""},
                           {L"xyz", 1, ""}};
  for (const TipCase& c : cases) {
    SCOPED_TRACE(c.room);
    view.tip = c.tip;
    wchar_t buffer[16];
    for (wchar_t& ch : buffer) ch = L'#';
    NMLVGETINFOTIPW tip = {};
    tip.hdr.hwndFrom = list;
    tip.hdr.idFrom = IDC_TEST_LIST;
    tip.hdr.code = LVN_GETINFOTIPW;
    tip.pszText = buffer;
    tip.cchTextMax = c.room;
    tip.iItem = 2;
    view.events.clear();
    SendMessageW(dialog, WM_NOTIFY, IDC_TEST_LIST, (LPARAM)&tip);
    EXPECT_EQ("tip 2", Joined(view.events));
    EXPECT_EQ(c.expected, Narrow(buffer));
    EXPECT_EQ(L'#', buffer[c.room]);  // nothing written past the buffer
  }
}

TEST_F(ListViewTest, ItemHeightAndContextMenuFromTheForm) {
  MEASUREITEMSTRUCT mis = {};
  mis.CtlType = ODT_LISTVIEW;
  mis.CtlID = IDC_TEST_LIST;
  mis.itemHeight = 11;
  SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 77);
  SendMessageW(dialog, WM_MEASUREITEM, IDC_TEST_LIST, (LPARAM)&mis);
  EXPECT_EQ(11u, mis.itemHeight);  // 0 keeps the list's own height
  view.itemHeight = 30;
  EXPECT_EQ(TRUE, SendMessageW(dialog, WM_MEASUREITEM, IDC_TEST_LIST, (LPARAM)&mis));
  EXPECT_EQ(30u, mis.itemHeight);
  EXPECT_EQ(TRUE, GetWindowLongPtrW(dialog, DWLP_MSGRESULT));

  // The point is read signed: screens left of or above the main one, and the
  // keyboard's -1, -1 in the low 32 bits of a 64-bit LPARAM.
  struct Case {
    LPARAM at;
    const char* seen;
  } cases[] = {
      {MAKELPARAM(300, 200), "menu 300 200"},
      {MAKELPARAM((WORD)-20, (WORD)-5), "menu -20 -5"},
      {(LPARAM)(DWORD)0xFFFFFFFF, "menu -1 -1"},
      {(LPARAM)-1, "menu -1 -1"},
  };
  for (const Case& c : cases) {
    view.events.clear();
    SendMessageW(dialog, WM_CONTEXTMENU, (WPARAM)list, c.at);
    SendMessageW(dialog, WM_CONTEXTMENU, (WPARAM)dialog, MAKELPARAM(5, 5));
    EXPECT_EQ(c.seen, Joined(view.events));
  }
}

// A click's menu opens where the click was; a keyboard request's below the
// selected row, or at the list's corner when no row is selected.
TEST_F(ListViewTest, ContextMenuPointFollowsTheClickOrTheSelectedRow) {
  POINT corner = {0, 0};
  ClientToScreen(list, &corner);
  struct Case {
    int selected;  // -1: none
    int x, y;
  } cases[] = {{3, 300, 200}, {3, -20, -5}, {3, -1, -1}, {0, -1, -1}, {kRows - 1, -1, -1}, {-1, -1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selected * 1000 + c.x);
    LVITEMW none = {};
    none.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(list, LVM_SETITEMSTATE, (WPARAM)-1, (LPARAM)&none);
    if (c.selected >= 0) view.SelectItem(c.selected, true);
    PumpDialog(dialog);
    POINT want = {c.x, c.y};
    const bool keyboard = c.x == -1 && c.y == -1;
    if (keyboard && c.selected < 0) want = corner;
    if (keyboard && c.selected >= 0) {
      RECT r = {};
      r.left = LVIR_LABEL;
      ASSERT_TRUE(SendMessageW(list, LVM_GETITEMRECT, c.selected, (LPARAM)&r));
      want = {r.left, r.bottom};
      ClientToScreen(list, &want);
      EXPECT_GT(want.y, corner.y) << "below the row, not at the corner";
    }
    const POINT at = view.ContextMenuPoint(c.x, c.y);
    EXPECT_EQ(at.x, want.x);
    EXPECT_EQ(at.y, want.y);
  }
}

TEST_F(ListViewTest, CheckChangesAreReported) {
  view.SetItemChecked(3, true);
  view.SetItemChecked(3, false);
  PumpDialog(dialog);
  EXPECT_EQ("check 3 1;check 3 0", Joined(view.events));
}

// ---- Notification results ----

namespace {
class NotifiedList : public RecordingList {
 public:
  bool refuse = false;
  bool OnBeginLabelEdit(int item) override {
    Add("beginlabel " + std::to_string(item));
    return refuse;
  }
  bool OnMarqueeBegin() override {
    Add("marquee");
    return refuse;
  }
  void OnColumnClick(int column) override { Add("columnclick " + std::to_string(column)); }
  void OnClick(int item, int subItem, POINT p) override {
    Add("click " + std::to_string(item) + " " + std::to_string(subItem) + " " + std::to_string(p.x));
  }
  void OnDoubleClick(int item, int, POINT) override { Add("dblclick " + std::to_string(item)); }
  void OnRightClick(int item, int, POINT) override { Add("rclick " + std::to_string(item)); }
  void OnRightDoubleClick(int item, int, POINT) override { Add("rdblclick " + std::to_string(item)); }
  void OnBeginDrag(NMLISTVIEW* info) override { Add("drag " + std::to_string(info->iItem)); }
};

using NotifiedForm = uitest::OneControlForm<NotifiedList>;

}  // namespace

// What each notification raises and what the list is answered; a result of
// 0 from the form also stands for "not claimed".
TEST(XListViewNotify, EachNotificationReachesItsHandlerWithItsResult) {
  struct Case {
    UINT code;
    bool refuse;
    LRESULT result;
    const char* events;
  };
  const Case cases[] = {
      {LVN_BEGINLABELEDITW, false, 0, "beginlabel 2"},
      {LVN_BEGINLABELEDITW, true, 1, "beginlabel 2"},
      {LVN_MARQUEEBEGIN, false, 0, "marquee"},
      {LVN_MARQUEEBEGIN, true, 1, "marquee"},
      {LVN_COLUMNCLICK, false, 0, "columnclick 1"},
      {LVN_BEGINDRAG, false, 0, "drag 2"},
      {NM_CLICK, false, 0, "click 2 1 33"},
      {NM_DBLCLK, false, 0, "dblclick 2"},
      {NM_RCLICK, false, 0, "rclick 2"},
      {NM_RDBLCLK, false, 0, "rdblclick 2"},
  };
  NotifiedForm form;
  ASSERT_EQ(1, form.ShowDialog(IDD_LIST_FORM, nullptr, false));
  HWND list = GetDlgItem(form.hwnd, IDC_TEST_LIST);
  form.control.Attach(list);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    form.control.refuse = c.refuse;
    form.control.events.clear();
    NMITEMACTIVATE n = {};  // begins with the NMLISTVIEW fields every code reads
    n.hdr.hwndFrom = list;
    n.hdr.idFrom = IDC_TEST_LIST;
    n.hdr.code = c.code;
    n.iItem = 2;
    n.iSubItem = 1;
    n.ptAction = {33, 44};
    NMLVDISPINFOW disp = {};
    disp.hdr = n.hdr;
    disp.item.iItem = 2;
    LPARAM l = c.code == LVN_BEGINLABELEDITW ? (LPARAM)&disp : (LPARAM)&n;
    EXPECT_EQ(c.result, SendMessageW(form.hwnd, WM_NOTIFY, IDC_TEST_LIST, l));
    EXPECT_EQ(c.events, Joined(form.control.events));
  }
  // From another control nothing is raised.
  form.control.events.clear();
  NMHDR other = {GetDlgItem(form.hwnd, IDOK), IDOK, (UINT)NM_CLICK};
  SendMessageW(form.hwnd, WM_NOTIFY, IDOK, (LPARAM)&other);
  EXPECT_EQ("", Joined(form.control.events));
  form.Destroy();
}

// Without a list every operation does nothing and reads give nothing.
TEST(XListViewNotify, WithoutAListNothingHappens) {
  XListView view;
  view.InsertColumn(L"x", 10, 0);
  view.SetItemText(L"x", 0, 0);
  EXPECT_EQ(0, view.columns.GetCount());
  EXPECT_TRUE(view.GetItemText(0, 0).IsEmpty());
  EXPECT_EQ(-1, view.GetFirstSelected());
  EXPECT_EQ(-1, view.HitTestCursor());
  EXPECT_EQ(0, view.CheckBoxColumnLeft());
  EXPECT_FALSE(view.HandleCheckBoxClick());
  view.editMode = 2;
  view.EditCell(0, 0);
  EXPECT_FALSE(view.editor.IsEditing());
  uint32_t handled = 0;
  MEASUREITEMSTRUCT mis = {ODT_LISTVIEW};
  view.OnOwnerMessage(nullptr, WM_MEASUREITEM, 0, (LPARAM)&mis, &handled);
  EXPECT_EQ(0u, handled);
}

// The editor's EDIT goes with the wrapper, so it never outlives its font.
TEST_F(ListViewTest, DestroyingTheWrapperClosesAnOpenEdit) {
  auto* other = new XListView;
  view.Detach();
  other->Attach(list);
  for (int c = 0; c < kColumns; ++c) other->columns.Add(nullptr);  // the columns it finds
  other->editMode = 1;
  other->EditCell(1, 0);
  HWND edit = OpenEdit();
  ASSERT_NE(nullptr, edit);
  delete other;
  EXPECT_FALSE(IsWindow(edit));
  EXPECT_EQ(nullptr, OpenEdit());
  EXPECT_EQ("r1c0", Text(1, 0));
}

// A form closed while a cell is edited leaves the wrapper without a list and
// the editor idle; nothing is stored or raised afterwards.
TEST_F(ListViewTest, FormClosedDuringAnEditLeavesTheWrapperIdle) {
  view.editMode = 2;
  view.EditCell(1, 1);
  ASSERT_TRUE(view.editor.IsEditing());
  TypeText(dialog, L"lost with the form");
  view.events.clear();
  form.Destroy();
  EXPECT_EQ(nullptr, view.list);
  EXPECT_EQ(nullptr, view.hwnd);
  EXPECT_FALSE(view.editor.IsEditing());
  EXPECT_EQ(-1, view.editor.row);
  EXPECT_EQ(nullptr, view.editor.hwnd);
  view.EndEdit();
  view.DeleteAllItems();
  EXPECT_EQ("", Joined(view.events));
}
