// The overwrite window: what it lists and what each answer does to the
// jobs. The tests drive the real dialog by messages from the test thread
// while the check runs on a thread of its own.
#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Clicks.h"
#include "DpiScope.h"
#include "DriveDate.h"
#include "OverwriteCheck.h"
#include "OverwriteSupport.h"
#include "OverwriteWindow.h"
#include "MenuTestSupport.h"
#include "TestSupport.h"
#include "Waiting.h"
#include "overwrite_res.h"

namespace {

using overwritetest::AddJob;
using overwritetest::RunSetup;
using overwritetest::Touch;
using trvtest::ScratchDir;

// ---- The real window, driven by messages ----

const wchar_t kTitle[] = L"Trevalo: Confirm File Replace";

// Waits for a visible overwrite window other than `previous`.
HWND WaitForWindow(HWND previous, DWORD timeoutMs = 10000) {
  DWORD start = GetTickCount();
  while (GetTickCount() - start < timeoutMs) {
    HWND w = FindWindowW(L"#32770", kTitle);
    if (w && w != previous && IsWindowVisible(w)) {
      Sleep(100);  // let WM_SHOWWINDOW fill the rows
      return w;
    }
    Sleep(20);
  }
  return nullptr;
}

using trvtest::WaitUntil;

HWND ListOf(HWND dialog) { return GetDlgItem(dialog, IDC_OW_LIST); }

// The row's text; empty when the row or the list is gone.
std::wstring RowText(HWND list, int row) {
  std::vector<wchar_t> buffer(8192, 0);
  LVITEMW item = {};
  item.pszText = buffer.data();
  item.cchTextMax = (int)buffer.size();
  SendMessageW(list, LVM_GETITEMTEXTW, row, (LPARAM)&item);
  return buffer.data();
}

std::vector<std::wstring> Rows(HWND dialog) {
  HWND list = ListOf(dialog);
  std::vector<std::wstring> rows;
  int n = (int)SendMessageW(list, LVM_GETITEMCOUNT, 0, 0);
  for (int i = 0; i < n; ++i) rows.push_back(RowText(list, i));
  return rows;
}

bool Checked(HWND dialog, int row) {
  UINT state = (UINT)SendMessageW(ListOf(dialog), LVM_GETITEMSTATE, row, LVIS_STATEIMAGEMASK);
  return (state >> 12) == 2;
}

void SetChecked(HWND dialog, int row, bool on) {
  LVITEMW item = {};
  item.stateMask = LVIS_STATEIMAGEMASK;
  item.state = INDEXTOSTATEIMAGEMASK(on ? 2 : 1);
  SendMessageW(ListOf(dialog), LVM_SETITEMSTATE, row, (LPARAM)&item);
}

// The row focused and selected, and the selection mark on it, as a click or
// an arrow key leaves it.
void SelectRow(HWND dialog, int row) {
  HWND list = ListOf(dialog);
  LVITEMW item = {};
  item.stateMask = LVIS_FOCUSED | LVIS_SELECTED;
  item.state = LVIS_FOCUSED | LVIS_SELECTED;
  SendMessageW(list, LVM_SETITEMSTATE, row, (LPARAM)&item);
  SendMessageW(list, LVM_SETSELECTIONMARK, 0, row);
}

// The cell editor's EDIT over the list; null while none is open.
HWND CellEditor(HWND dialog) { return FindWindowExW(ListOf(dialog), nullptr, L"Edit", nullptr); }

// A key pressed at a window of the dialog, through the dialog's own loop.
void PostKey(HWND window, WPARAM vk) {
  UINT scan = MapVirtualKeyW((UINT)vk, 0);
  PostMessageW(window, WM_KEYDOWN, vk, 1 | (scan << 16));
  PostMessageW(window, WM_KEYUP, vk, 1 | (scan << 16) | 0xC0000000u);
}

void TypeText(HWND window, const std::wstring& text) {
  for (wchar_t c : text) PostMessageW(window, WM_CHAR, c, 1);
}

// F2 on the row, which opens the cell editor over it; the editor or null.
HWND EditRow(HWND dialog, int row) {
  SelectRow(dialog, row);
  PostKey(ListOf(dialog), VK_F2);
  HWND edit = nullptr;
  WaitUntil([&] { return (edit = CellEditor(dialog)) != nullptr; });
  return edit;
}

// F2 on the row, the new text put into the editor, Enter.
void RenameRow(HWND dialog, int row, const std::wstring& text) {
  HWND list = ListOf(dialog);
  SelectRow(dialog, row);
  SendMessageW(list, WM_KEYDOWN, VK_F2, 0);
  HWND edit = CellEditor(dialog);
  ASSERT_NE(edit, nullptr);
  SendMessageW(edit, WM_SETTEXT, 0, (LPARAM)text.c_str());
  SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
  SendMessageW(edit, WM_CHAR, VK_RETURN, 0);
}

using trvtest::Click;

// Runs the check with the real window on a thread of its own.
struct CheckRun {
  RunJobList& jobs;
  std::atomic<int> result{-1};
  std::thread thread;
  explicit CheckRun(RunJobList& j) : jobs(j) {
    thread = std::thread([this] {
      OverwriteWindowAsker window;
      result = ConfirmExistingOutputs(jobs, window) ? 1 : 0;
    });
  }
  int Wait() {
    thread.join();
    return result;
  }
  // A failed test may leave a window open: close every one so the run ends.
  ~CheckRun() {
    if (!thread.joinable()) return;
    while (result < 0) {
      HWND w = FindWindowW(L"#32770", L"Trevalo: Confirm File Replace");
      if (w) PostMessageW(w, WM_CLOSE, 0, 0);
      Sleep(50);
    }
    thread.join();
  }
};

// A run whose check shows the real window. The check ends before the jobs
// and the folder go.
class WindowRun : public RunSetup {
 public:
  // Starts the check; its window, null when none came.
  HWND Open() {
    check_.reset(new CheckRun(jobs));
    return WaitForWindow(nullptr);
  }
  // The check's result: 1 confirmed, 0 cancelled.
  int Wait() { return check_->Wait(); }

 private:
  std::unique_ptr<CheckRun> check_;
};

class OverwriteWindow : public ::testing::Test, protected WindowRun {};

std::wstring NoExt(const std::wstring& p) { return p.substr(0, p.rfind(L'.')); }

frmOverwrite* FormOf(HWND dialog) { return static_cast<frmOverwrite*>(XWindow::FromHandle(dialog)); }

TEST_F(OverwriteWindow, ListsExistingOutputsCheckedAndOverwriteKeepsThem) {
  Existing({L"a.mp4", L"b.mkv"});
  Jobs({L"a.mp4", L"fresh.mp4", L"b.mkv", L"A.MP4"});  // the last claimed by the first job
  HWND w = Open();
  ASSERT_NE(w, nullptr);
  std::vector<std::wstring> rows = Rows(w);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], NoExt(dir / L"a.mp4"));
  EXPECT_EQ(rows[1], NoExt(dir / L"b.mkv"));
  EXPECT_EQ(rows[2], NoExt(dir / L"A.MP4"));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(Checked(w, i));
  if (GetEnvironmentVariableW(L"TRV_SHOT_WAIT", nullptr, 0)) Sleep(6000);
  // The claimed row must be skipped or renamed; skip it.
  SetChecked(w, 2, false);
  Click(w, IDC_OW_OVERWRITE);
  EXPECT_EQ(Wait(), 1);
  EXPECT_EQ(jobs.GetAt(0)->skip, 0u);
  EXPECT_EQ(Dest(0), dir / L"a.mp4");
  EXPECT_EQ(jobs.GetAt(2)->skip, 0u);
  EXPECT_EQ(jobs.GetAt(3)->skip, 1u);
}

TEST_F(OverwriteWindow, RemovedCheckMarkSkipsOnlyThatJob) {
  Existing({L"a.mp4", L"b.mp4"});
  Jobs({L"a.mp4", L"b.mp4"});
  HWND w = Open();
  ASSERT_NE(w, nullptr);
  SetChecked(w, 0, false);
  Click(w, IDC_OW_OVERWRITE);
  EXPECT_EQ(Wait(), 1);
  EXPECT_EQ(jobs.GetAt(0)->skip, 1u);
  EXPECT_EQ(jobs.GetAt(1)->skip, 0u);
}

// The window shown again because its owner is restored keeps what the user
// did to its rows.
TEST_F(OverwriteWindow, ShownAgainWithItsOwnerKeepsTheRows) {
  Existing({L"a.mp4", L"b.mp4"});
  Jobs({L"a.mp4", L"b.mp4"});
  HWND w = Open();
  ASSERT_NE(w, nullptr);
  SetChecked(w, 0, false);
  RenameRow(w, 1, dir / L"renamed");
  SendMessageW(w, WM_SHOWWINDOW, TRUE, SW_PARENTOPENING);
  std::vector<std::wstring> rows = Rows(w);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_FALSE(Checked(w, 0));
  EXPECT_EQ(rows[1], dir / L"renamed");
  Click(w, IDC_OW_OVERWRITE);
  EXPECT_EQ(Wait(), 1);
  EXPECT_EQ(jobs.GetAt(0)->skip, 1u);
  EXPECT_EQ(Dest(1), dir / L"renamed.mp4");
}

TEST_F(OverwriteWindow, NoToAllSkipsEveryListedJobAfterShowingIt) {
  Existing({L"a.mp4", L"b.mp4"});
  Jobs({L"a.mp4", L"fresh.mp4", L"b.mp4"});
  HWND w = Open();
  ASSERT_NE(w, nullptr);
  DWORD start = GetTickCount();
  PostMessageW(w, WM_COMMAND, MAKEWPARAM(IDC_OW_NOTOALL, BN_CLICKED),
               (LPARAM)GetDlgItem(w, IDC_OW_NOTOALL));
  EXPECT_EQ(Wait(), 1);
  EXPECT_GE(GetTickCount() - start, 480u);
  EXPECT_EQ(jobs.GetAt(0)->skip, 1u);
  EXPECT_EQ(jobs.GetAt(1)->skip, 0u);
  EXPECT_EQ(jobs.GetAt(2)->skip, 1u);
}

TEST_F(OverwriteWindow, CancelAndCloseEndTheRunWithJobsUnchanged) {
  // A fresh run for each way out; the fixture's own stays unused.
  for (int how = 0; how < 3; ++how) {
    SCOPED_TRACE(how);
    WindowRun run;
    run.Existing({L"a.mp4"});
    run.Jobs({L"a.mp4"});
    HWND w = run.Open();
    ASSERT_NE(w, nullptr);
    SetChecked(w, 0, false);
    if (how == 0) Click(w, IDC_OW_CANCEL);
    if (how == 1) PostMessageW(w, WM_CLOSE, 0, 0);
    if (how == 2) PostMessageW(w, WM_COMMAND, IDCANCEL, 0);  // Esc
    EXPECT_EQ(run.Wait(), 0);
    EXPECT_EQ(run.jobs.GetAt(0)->skip, 0u);
    EXPECT_EQ(run.Dest(0), run.dir / L"a.mp4");
  }
}

TEST_F(OverwriteWindow, RenameWithF2GivesTheNewNameAndTheOldExtension) {
  Existing({L"a.mp4"});
  Jobs({L"a.mp4"});
  HWND w = Open();
  ASSERT_NE(w, nullptr);
  RenameRow(w, 0, NoExt(dir / L"b.mp4"));
  EXPECT_EQ(Rows(w)[0], NoExt(dir / L"b.mp4"));
  Click(w, IDC_OW_OVERWRITE);
  EXPECT_EQ(Wait(), 1);
  EXPECT_EQ(Dest(0), dir / L"b.mp4");
}

// The typed name is checked again: the window comes back listing it.
TEST_F(OverwriteWindow, RenameToAnExistingNameBringsTheWindowBack) {
  Existing({L"a.mp4", L"taken.mp4"});
  Jobs({L"a.mp4", L"c.mp4"});
  HWND w = Open();
  ASSERT_NE(w, nullptr);
  RenameRow(w, 0, NoExt(dir / L"taken.mp4"));
  Click(w, IDC_OW_OVERWRITE);
  HWND again = WaitForWindow(w);
  ASSERT_NE(again, nullptr);
  std::vector<std::wstring> rows = Rows(again);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], NoExt(dir / L"taken.mp4"));
  // Now to another job's output: asked again once more.
  RenameRow(again, 0, NoExt(dir / L"C.mp4"));
  Click(again, IDC_OW_OVERWRITE);
  HWND third = WaitForWindow(again);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(Rows(third)[0], NoExt(dir / L"C.mp4"));
  RenameRow(third, 0, NoExt(dir / L"free.mp4"));
  Click(third, IDC_OW_OVERWRITE);
  EXPECT_EQ(Wait(), 1);
  EXPECT_EQ(Dest(0), dir / L"free.mp4");
  EXPECT_EQ(Dest(1), dir / L"c.mp4");
}

TEST_F(OverwriteWindow, UniqueFilenamesAppendDateAndTime) {
  Existing({L"a.mp4"});
  Jobs({L"a.mp4"});
  HWND w = Open();
  ASSERT_NE(w, nullptr);
  SendMessageW(w, WM_COMMAND, IDM_OW_UNIQUENAMES, 0);
  std::wstring row = Rows(w)[0];
  std::wstring base = NoExt(dir / L"a.mp4") + L" - ";
  ASSERT_EQ(row.compare(0, base.size(), base), 0) << row;
  Click(w, IDC_OW_OVERWRITE);
  EXPECT_EQ(Wait(), 1);
  std::wstring d = Dest(0);
  EXPECT_EQ(d.substr(d.size() - 4), L".mp4");
  EXPECT_EQ(d.find(L':', 2), std::wstring::npos) << d;
  EXPECT_EQ(d.find(L'/'), std::wstring::npos) << d;
}

TEST_F(OverwriteWindow, UncheckAllAndCheckAll) {
  Existing({L"a.mp4", L"b.mp4"});
  Jobs({L"a.mp4", L"b.mp4"});
  HWND w = Open();
  ASSERT_NE(w, nullptr);
  SendMessageW(w, WM_COMMAND, IDM_OW_UNCHECKALL, 0);
  EXPECT_FALSE(Checked(w, 0));
  EXPECT_FALSE(Checked(w, 1));
  SendMessageW(w, WM_COMMAND, IDM_OW_CHECKALL, 0);
  EXPECT_TRUE(Checked(w, 0));
  EXPECT_TRUE(Checked(w, 1));
  Click(w, IDC_OW_OVERWRITE);
  EXPECT_EQ(Wait(), 1);
}

TEST_F(OverwriteWindow, HintFollowsTheWidth) {
  Existing({L"a.mp4"});
  Jobs({L"a.mp4"});
  HWND w = Open();
  ASSERT_NE(w, nullptr);
  HWND hint = GetDlgItem(w, IDC_OW_HINT);
  RECT r;
  GetWindowRect(w, &r);
  SetWindowPos(w, nullptr, 0, 0, 500, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_FALSE(IsWindowVisible(hint));
  SetWindowPos(w, nullptr, 0, 0, 900, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_TRUE(IsWindowVisible(hint));
  Click(w, IDC_OW_CANCEL);
  EXPECT_EQ(Wait(), 0);
}

// ---- The rows: their height and renaming in the list's cell editor ----

// Rows are 18 pixels high at 96 dots per inch, scaled to the screen, whether
// that is above or below the height the list would choose by itself.
TEST_F(OverwriteWindow, RowsAreEighteenPixelsScaledToTheScreen) {
  for (int dpi : {96, 144, 72}) {
    SCOPED_TRACE(dpi);
    trvtest::DpiScope scale(dpi);
    WindowRun run;
    run.Existing({L"a.mp4", L"b.mp4"});
    run.Jobs({L"a.mp4", L"b.mp4"});
    HWND w = run.Open();
    ASSERT_NE(w, nullptr);
    HWND list = ListOf(w);
    RECT first = {}, second = {};
    first.left = second.left = LVIR_BOUNDS;
    ASSERT_TRUE(SendMessageW(list, LVM_GETITEMRECT, 0, (LPARAM)&first));
    ASSERT_TRUE(SendMessageW(list, LVM_GETITEMRECT, 1, (LPARAM)&second));
    EXPECT_EQ(first.bottom - first.top, ScaleForDpi(18));
    EXPECT_EQ(second.top - first.top, ScaleForDpi(18));
    // The list still draws its own rows, check boxes included.
    EXPECT_FALSE(GetWindowLongW(list, GWL_STYLE) & LVS_OWNERDRAWFIXED);
    Click(w, IDC_OW_CANCEL);
    EXPECT_EQ(run.Wait(), 0);
  }
}

// F2 opens the list's cell editor, not the list's own label editor, holding
// the row's text; what is typed is stored with Enter, and Enter stays with
// the editor rather than pressing "Overwrite".
TEST_F(OverwriteWindow, F2EditsInTheCellEditorAndEnterStoresTheName) {
  Existing({L"a.mp4", L"b.mp4"});
  Jobs({L"a.mp4", L"b.mp4"});
  HWND w = Open();
  ASSERT_NE(w, nullptr);
  HWND edit = EditRow(w, 0);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(SendMessageW(ListOf(w), LVM_GETEDITCONTROL, 0, 0), 0);
  frmOverwrite* form = FormOf(w);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->_lstView.editor.edit, edit);
  wchar_t shown[MAX_PATH] = {};
  GetWindowTextW(edit, shown, MAX_PATH);
  EXPECT_EQ(std::wstring(shown), NoExt(dir / L"a.mp4"));

  const std::wstring typed = NoExt(dir / L"renamed.mp4");
  TypeText(edit, typed);  // the whole text is selected: typing replaces it
  PostKey(edit, VK_RETURN);
  EXPECT_TRUE(WaitUntil([&] { return RowText(ListOf(w), 0) == typed; })) << RowText(ListOf(w), 0);
  EXPECT_TRUE(IsWindowVisible(w));
  EXPECT_EQ(RowText(ListOf(w), 1), NoExt(dir / L"b.mp4"));
  Click(w, IDC_OW_OVERWRITE);
  EXPECT_EQ(Wait(), 1);
  EXPECT_EQ(Dest(0), dir / L"renamed.mp4");
  EXPECT_EQ(Dest(1), dir / L"b.mp4");
}

// Esc closes the editor and leaves the row as it was; it does not cancel the
// window.
TEST_F(OverwriteWindow, EscInTheCellEditorLeavesTheName) {
  Existing({L"a.mp4"});
  Jobs({L"a.mp4"});
  HWND w = Open();
  ASSERT_NE(w, nullptr);
  HWND edit = EditRow(w, 0);
  ASSERT_NE(edit, nullptr);
  TypeText(edit, L"other");
  EXPECT_TRUE(WaitUntil([&] { return GetWindowTextLengthW(edit) == 5; }));
  PostKey(edit, VK_ESCAPE);
  EXPECT_TRUE(WaitUntil([&] { return CellEditor(w) == nullptr; }));
  EXPECT_EQ(RowText(ListOf(w), 0), NoExt(dir / L"a.mp4"));
  EXPECT_TRUE(IsWindowVisible(w));
  Click(w, IDC_OW_OVERWRITE);
  EXPECT_EQ(Wait(), 1);
  EXPECT_EQ(Dest(0), dir / L"a.mp4");
}

// A path longer than the list's 999-character reads, typed in the editor,
// is stored and given to the job whole.
TEST_F(OverwriteWindow, PathLongerThan999CharactersIsEditedInFull) {
  Existing({L"a.mp4"});
  Jobs({L"a.mp4"});
  HWND w = Open();
  ASSERT_NE(w, nullptr);
  std::wstring typed = dir.Path();
  while (typed.size() < 1100) typed += L"folder0123456789\\";
  typed += L"clip";
  HWND edit = EditRow(w, 0);
  ASSERT_NE(edit, nullptr);
  TypeText(edit, typed);
  PostKey(edit, VK_RETURN);
  EXPECT_TRUE(WaitUntil([&] { return RowText(ListOf(w), 0) == typed; })) << RowText(ListOf(w), 0).size();
  Click(w, IDC_OW_OVERWRITE);
  EXPECT_EQ(Wait(), 1);
  EXPECT_EQ(Dest(0).size(), typed.size() + 4);
  EXPECT_EQ(Dest(0), typed + L".mp4");
}

// ---- The list's context menu, opened and chosen from like the user does ----


struct SeenMenu : trvtest::SeenMenuItems {
  bool shown = false;
  int checkGreenOnScreen = 0;
  HMENU handle = nullptr;
};

// Opens the list's context menu with a right-click message, notes what it
// holds while it is open and then presses the keys (the menu's own
// navigation skips the separator).
SeenMenu OpenMenuAndPress(HWND dialog, const std::vector<WPARAM>& keys) {
  SeenMenu seen;
  HWND list = GetDlgItem(dialog, IDC_OW_LIST);
  RECT r;
  GetWindowRect(list, &r);
  SetForegroundWindow(dialog);
  SetCursorPos(r.left + 60, r.top + 40);
  PostMessageW(list, WM_CONTEXTMENU, (WPARAM)list, MAKELPARAM(r.left + 60, r.top + 40));
  HWND popup = nullptr;
  for (int i = 0; i < 500 && !popup; ++i) {
    Sleep(10);
    popup = trvtest::ShownPopupMenu();
  }
  if (!popup) return seen;
  seen.shown = true;
  Sleep(200);  // painted
  if (const char* hold = getenv("TRV_SHOT_WAIT")) Sleep(atoi(hold) > 0 ? atoi(hold) : 6000);
  HMENU menu = (HMENU)SendMessageW(popup, MN_GETHMENU, 0, 0);
  seen.handle = menu;
  frmOverwrite* form = FormOf(dialog);
  static_cast<trvtest::SeenMenuItems&>(seen) =
      trvtest::ReadMenuItems(menu, form ? &form->contextMenu : nullptr);
  // The check mark's green of the first item's icon on the screen, read
  // again until the menu has painted it (a busy machine paints late); after
  // ten seconds the last reading stands.
  for (int attempt = 0; attempt < 100 && seen.checkGreenOnScreen <= 5; ++attempt) {
    if (attempt > 0) Sleep(100);
    seen.checkGreenOnScreen = 0;
    if (HDC dc = GetDC(popup)) {
      const int column = ScaleForDpi(16) + 6;
      for (int y = 0; y < ScaleForDpi(16) + 6; ++y)
        for (int x = 0; x < column; ++x) {
          const COLORREF c = GetPixel(dc, x, y);
          if (GetGValue(c) > GetRValue(c) + 40 && GetGValue(c) > GetBValue(c) + 40) ++seen.checkGreenOnScreen;
        }
      ReleaseDC(popup, dc);
    }
  }
  for (WPARAM k : keys) {
    PostMessageW(dialog, WM_KEYDOWN, k, 0);
    Sleep(100);
  }
  for (int i = 0; i < 300 && trvtest::ShownPopupMenu(); ++i) Sleep(10);
  Sleep(100);
  return seen;
}

TEST_F(OverwriteWindow, ContextMenuIsOwnerDrawnWithItsIcons) {
  Existing({L"a.mp4"});
  Jobs({L"a.mp4"});
  HWND w = Open();
  ASSERT_NE(w, nullptr);
  SeenMenu seen = OpenMenuAndPress(w, {VK_ESCAPE});
  ASSERT_TRUE(seen.shown);
  const std::vector<UINT> ids = {IDM_OW_CHECKALL, IDM_OW_UNCHECKALL, 0, IDM_OW_UNIQUENAMES};
  EXPECT_EQ(seen.ids, ids);
  ASSERT_EQ(seen.texts.size(), 4u);
  EXPECT_EQ(seen.texts[0], L"Check All");
  EXPECT_EQ(seen.texts[1], L"Uncheck All");
  EXPECT_EQ(seen.texts[3], L"Give All Unique Filenames (Append Time & Date)");
  EXPECT_EQ(seen.notOwnerDrawn, 0);
  // Cold and hot look each carry the icon; the last item has none.
  const std::vector<int64_t> icons = {2, 2, 0};
  EXPECT_EQ(seen.iconElements, icons);
  EXPECT_GT(seen.checkGreenOnScreen, 5) << "the check-all icon painted on the screen";
  // Left with Esc: nothing changed, and the menu is gone with its records.
  EXPECT_TRUE(Checked(w, 0));
  EXPECT_EQ(Rows(w)[0], NoExt(dir / L"a.mp4"));
  EXPECT_FALSE(IsMenu(seen.handle));
  frmOverwrite* form = FormOf(w);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->contextMenu.items.GetCount(), 0);
  Click(w, IDC_OW_CANCEL);
  EXPECT_EQ(Wait(), 0);
}

// The menu key (a request at -1, -1) opens the menu below the selected row,
// wherever the cursor is; a click opens it at the click.
TEST_F(OverwriteWindow, KeyboardMenuOpensAtTheSelectedRow) {
  Existing({L"a.mp4", L"b.mp4", L"c.mp4"});
  Jobs({L"a.mp4", L"b.mp4", L"c.mp4"});
  HWND w = Open();
  ASSERT_NE(w, nullptr);
  HWND list = GetDlgItem(w, IDC_OW_LIST);
  SelectRow(w, 2);
  RECT row = {};
  row.left = LVIR_LABEL;
  ASSERT_TRUE(SendMessageW(list, LVM_GETITEMRECT, 2, (LPARAM)&row));
  POINT below = {row.left, row.bottom};
  ClientToScreen(list, &below);
  RECT r;
  GetWindowRect(list, &r);
  const POINT click = {r.left + 90, r.top + 30};
  struct Case {
    LPARAM at;
    POINT expected;
  } cases[] = {{(LPARAM)(DWORD)0xFFFFFFFF, below}, {MAKELPARAM(click.x, click.y), click}};
  for (const Case& c : cases) {
    SetForegroundWindow(w);
    SetCursorPos(5, 5);
    PostMessageW(list, WM_CONTEXTMENU, (WPARAM)list, c.at);
    HWND popup = nullptr;
    for (int i = 0; i < 500 && !popup; ++i) {
      Sleep(10);
      popup = trvtest::ShownPopupMenu();
    }
    ASSERT_NE(popup, nullptr);
    RECT shown;
    GetWindowRect(popup, &shown);
    EXPECT_EQ(shown.left, c.expected.x);
    EXPECT_EQ(shown.top, c.expected.y);
    PostMessageW(w, WM_KEYDOWN, VK_ESCAPE, 0);
    for (int i = 0; i < 500 && trvtest::ShownPopupMenu(); ++i) Sleep(10);
  }
  Click(w, IDC_OW_CANCEL);
  EXPECT_EQ(Wait(), 0);
}

TEST_F(OverwriteWindow, ContextMenuChecksAndUnchecksEveryRow) {
  Existing({L"a.mp4", L"b.mp4"});
  Jobs({L"a.mp4", L"b.mp4"});
  HWND w = Open();
  ASSERT_NE(w, nullptr);
  // "Uncheck All" is the second item, "Check All" the first.
  ASSERT_TRUE(OpenMenuAndPress(w, {VK_DOWN, VK_DOWN, VK_RETURN}).shown);
  EXPECT_FALSE(Checked(w, 0));
  EXPECT_FALSE(Checked(w, 1));
  SetChecked(w, 1, true);
  ASSERT_TRUE(OpenMenuAndPress(w, {VK_DOWN, VK_DOWN, VK_RETURN}).shown);
  EXPECT_FALSE(Checked(w, 1));
  ASSERT_TRUE(OpenMenuAndPress(w, {VK_DOWN, VK_RETURN}).shown);
  EXPECT_TRUE(Checked(w, 0));
  EXPECT_TRUE(Checked(w, 1));
  Click(w, IDC_OW_OVERWRITE);
  EXPECT_EQ(Wait(), 1);
  EXPECT_EQ(jobs.GetAt(0)->skip, 0u);
  EXPECT_EQ(jobs.GetAt(1)->skip, 0u);
}

// The suffix is the user's short date and 24-hour time as the foundation
// formats them.
TEST_F(OverwriteWindow, ContextMenuUniqueNamesTakeTheFoundationsDateAndTime) {
  Existing({L"a.mp4"});
  Jobs({L"a.mp4"});
  HWND w = Open();
  ASSERT_NE(w, nullptr);
  SYSTEMTIME before, after;
  GetLocalTime(&before);
  ASSERT_TRUE(OpenMenuAndPress(w, {VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}).shown);
  GetLocalTime(&after);
  auto expected = [&](const SYSTEMTIME& t) {
    return NoExt(dir / L"a.mp4") + L" - " + FormatShortDate(t).GetText() + L" " +
           FormatTime24(t).GetText();
  };
  const std::wstring row = Rows(w)[0];
  EXPECT_TRUE(row == expected(before) || row == expected(after)) << row;
  Click(w, IDC_OW_OVERWRITE);
  EXPECT_EQ(Wait(), 1);
  std::wstring d = Dest(0);
  EXPECT_EQ(d.substr(d.size() - 4), L".mp4");
  EXPECT_EQ(d.find(L':', 2), std::wstring::npos) << d;
}

TEST_F(OverwriteWindow, UniqueSuffixIsShortDateAndTwentyFourHourTime) {
  SYSTEMTIME t = {};
  t.wYear = 2026;
  t.wMonth = 3;
  t.wDay = 5;
  t.wHour = 17;
  t.wMinute = 8;
  t.wSecond = 9;
  const std::wstring suffix = frmOverwrite::UniqueSuffix(t).GetText();
  EXPECT_EQ(suffix, std::wstring(L" - ") + FormatShortDate(t).GetText() + L" " +
                        FormatTime24(t).GetText());
  EXPECT_NE(suffix.find(L"17"), std::wstring::npos) << suffix;
}

// A dot in a folder name starts no extension: the row shows the whole path
// and an unchanged row gives the listed file back, asked about only once.
TEST_F(OverwriteWindow, DotInAFolderNameIsNoExtension) {
  struct Case {
    const wchar_t* path;
    const wchar_t* shown;
  } cases[] = {
      {L"D:\\Out.v1\\clip", L"D:\\Out.v1\\clip"},
      {L"D:\\Out.v1\\clip.mkv", L"D:\\Out.v1\\clip"},
      {L"D:\\Out\\a.b.mp4", L"D:\\Out\\a.b"},
      {L"clip", L"clip"},
      {L"a.mp4", L"a"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(std::wstring(frmOverwrite::WithoutExtension(c.path).GetText()), c.shown) << c.path;

  const std::wstring folder = dir / L"Out.v1";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  Touch(folder + L"\\clip");
  Touch(folder + L"\\other");
  Touch(folder + L"\\a.mp4");
  AddJob(jobs, folder + L"\\clip");
  AddJob(jobs, folder + L"\\other");
  AddJob(jobs, folder + L"\\a.mp4");
  HWND w = Open();
  ASSERT_NE(w, nullptr);
  std::vector<std::wstring> rows = Rows(w);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], folder + L"\\clip");
  EXPECT_EQ(rows[1], folder + L"\\other");
  EXPECT_EQ(rows[2], folder + L"\\a");
  RenameRow(w, 1, folder + L"\\renamed");
  Click(w, IDC_OW_OVERWRITE);
  EXPECT_EQ(WaitForWindow(w, 1500), nullptr) << "asked again about an unchanged name";
  EXPECT_EQ(Wait(), 1);
  EXPECT_EQ(Dest(0), folder + L"\\clip");
  EXPECT_EQ(Dest(1), folder + L"\\renamed");
  EXPECT_EQ(Dest(2), folder + L"\\a.mp4");
}

}  // namespace
