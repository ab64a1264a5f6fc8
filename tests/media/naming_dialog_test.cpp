// The Dynamic Naming dialog, opened on a thread of its own and driven from
// the test thread as a user drives it: typing into the fields, the insert
// menus, the location buttons, OK with its refusals, and the ways out.
#include <windows.h>

#include <atomic>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "DialogThread.h"
#include "DpiScope.h"
#include "MenuTestSupport.h"
#include "NamingDialog.h"
#include "Waiting.h"
#include "WindowText.h"
#include "naming_dialog_res.h"

using trvtest::DialogThread;
using trvtest::DpiScope;

namespace {

std::wstring Text(const XString& s) { return s.GetText(); }

using trvtest::WaitUntil;

using trvtest::WindowText;

// A message box owned by the dialog (another #32770 of the dialog's thread).
HWND FindOwnedMessageBox(HWND owner) {
  // Carries the owner into the enumeration callback and the result out of it, since the callback
  // only gets one LPARAM.
  struct Search {
    HWND owner;
    HWND found;
  } s = {owner, nullptr};
  EnumThreadWindows(
      GetWindowThreadProcessId(owner, nullptr),
      [](HWND w, LPARAM p) -> BOOL {
        Search* s = reinterpret_cast<Search*>(p);
        wchar_t cls[16] = {};
        GetClassNameW(w, cls, 16);
        // The dialog itself has class #32770 too, so it is ruled out by handle. The owner test
        // leaves out unrelated dialogs of the thread, and the visibility test a box that is not
        // shown yet. The folder picker is found by the same conditions.
        if (lstrcmpW(cls, L"#32770") == 0 && w != s->owner && GetWindow(w, GW_OWNER) == s->owner &&
            IsWindowVisible(w)) {
          s->found = w;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&s));
  return s.found;
}

// The message text of a message box: its static text control.
std::wstring MessageBoxText(HWND box) {
  // A message box may hold its picture in a Static control as well, so the longest text is taken
  // rather than the first.
  std::wstring text;
  for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    wchar_t cls[16] = {};
    GetClassNameW(c, cls, 16);
    const std::wstring t = WindowText(c);
    if (lstrcmpiW(cls, L"Static") == 0 && t.size() > text.size()) text = t;
  }
  return text;
}

// One modal run of the dialog with the given incoming template.
class NamingDialogRun {
 public:
  // Starts the dialog on its own thread and returns once its window is found. If none appears
  // `dialog` is null, which the tests check before they do anything else.
  explicit NamingDialogRun(const std::wstring& incoming)
      : value_(incoming.c_str()),
        thread_([this] {
          // Built, shown and destroyed on the one thread, because a window's messages are handled
          // only by the thread that created it.
          dlgNaming dialog(value_);
          result_ = dialog.ShowModal(nullptr);
          // Only a positive result takes the template over. After Cancel, with result 0, value_
          // still holds the incoming text, and that is what the tests compare.
          if (result_ > 0) value_ = dialog.templateText;
        }) {
    dialog = thread_.WaitForDialog();
  }

  HWND dialog = nullptr;
  HWND Item(int id) const { return GetDlgItem(dialog, id); }
  std::wstring ItemText(int id) const { return WindowText(Item(id)); }
  // Types a whole text over a field's text, as pasting it over a selection
  // of everything does (the edit reports the change itself).
  void SetItemText(int id, const std::wstring& text) {
    // The range 0 to -1 selects the whole text, so the replacement leaves nothing of the old one.
    SendMessageW(Item(id), EM_SETSEL, 0, -1);
    SendMessageW(Item(id), EM_REPLACESEL, TRUE, (LPARAM)text.c_str());
  }
  void Post(int commandId) {
    // Posted, not sent: OK can raise a message box and the insert buttons open a menu. Each runs
    // its own message loop, and a sent command would block the test thread until that loop ended.
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(commandId, BN_CLICKED), (LPARAM)Item(commandId));
  }
  // Waits for the dialog's thread to finish. Call it before Value(), because value_ is written by
  // that thread and has no lock.
  bool Ended(DWORD timeoutMs = 10000) { return thread_.Finish(timeoutMs); }
  // Asks without waiting, for use in loops that must keep driving the dialog.
  bool Returned() const { return thread_.Returned(); }
  bool StillOpen() const { return !thread_.Returned() && IsWindow(dialog); }
  INT_PTR Result() const { return result_; }
  std::wstring Value() const { return Text(value_); }

  // The message box OK raises: waits for it, reads its text and dismisses it.
  std::wstring DismissMessageBox() {
    HWND box = nullptr;
    WaitUntil([&] { return (box = FindOwnedMessageBox(dialog)) != nullptr; }, 10000);
    // A box that never came yields a text that matches no expected message, so the test fails with
    // a readable difference.
    if (!box) return L"(no message box)";
    const std::wstring caption = WindowText(box);
    const std::wstring text = MessageBoxText(box);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    // Later steps need the dialog itself to answer, so the box must be gone before this returns.
    WaitUntil([&] { return !IsWindow(box); }, 10000);
    // Caption and text are joined with a bar, so that one comparison covers both.
    return caption + L"|" + text;
  }

 private:
  XString value_;
  // Written by the dialog's thread and read by the test's, hence atomic. The -2 stays until
  // ShowModal returns and cannot be taken for the 0 of Cancel or the 1 of OK.
  std::atomic<INT_PTR> result_{-2};
  // Must stay the last member. Members are built in the order of their declaration, so value_ and
  // result_ exist before the thread uses them, and the thread object is destroyed before they are.
  DialogThread thread_;
};

// Holds a dialog for screenshots taken from outside when TRV_SHOT_HOLD_MS is
// set; 0 otherwise.
DWORD ShotHoldMs() {
  wchar_t text[32] = {};
  if (!GetEnvironmentVariableW(L"TRV_SHOT_HOLD_MS", text, 32)) return 0;
  // Text that is no number gives 0, and the Sleep that takes this value then does not hold the
  // dialog.
  return (DWORD)_wtoi(text);
}

// In the form DismissMessageBox returns: the caption, a bar, the text.
constexpr const wchar_t kRefusedNoDynamic[] =
    L"Trevalo|Naming has to be formed using dynamic items (such as [title]) otherwise every "
    L"video will have the same filename.";

}  // namespace

// ---- The texts and rules behind the dialog ----

TEST(NamingDialogRules, AnIncomingTemplateSplitsIntoItsTwoFields) {
  // Without a separator the whole text is the base and the naming gets its default. With one, only
  // an empty side is filled in, so "{_._}[artist]" keeps its naming and gets "[origdrive]" as its
  // base.
  struct Case {
    const wchar_t* incoming;
    const wchar_t* base;
    const wchar_t* naming;
  } cases[] = {
      {L"D:\\Out\\{_._}[title]", L"D:\\Out\\", L"[title]"},
      {L"D:\\Videos", L"D:\\Videos", L"[origpath]\\[origfilename]"},
      {L"", L"[origdrive]", L"[origpath]\\[origfilename]"},
      {L"{_._}[artist]", L"[origdrive]", L"[artist]"},
  };
  for (const Case& c : cases) {
    XString base, naming;
    SplitForNamingDialog(c.incoming, base, naming);
    EXPECT_EQ(Text(base), c.base) << c.incoming;
    EXPECT_EQ(Text(naming), c.naming) << c.incoming;
  }
}

TEST(NamingDialogRules, TheTwoFieldsJoinWithOneBackslashAndTheSeparator) {
  // "[origdrive]" in any case of letters is joined without a backslash. Every other base here ends
  // in exactly one, even the empty one, which becomes "\". An empty naming leaves the separator
  // out as well.
  struct Case {
    const wchar_t* base;
    const wchar_t* naming;
    const wchar_t* stored;
  } cases[] = {
      {L"C:\\Out", L"[title]", L"C:\\Out\\{_._}[title]"},
      {L"C:\\Out\\", L"[title]", L"C:\\Out\\{_._}[title]"},
      {L"[origdrive]", L"[title]", L"[origdrive]{_._}[title]"},
      {L"[OrigDrive]", L"[title]", L"[OrigDrive]{_._}[title]"},
      {L"", L"[title]", L"\\{_._}[title]"},
      {L"C:\\Out", L"", L"C:\\Out\\"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Text(JoinNamingFields(c.base, c.naming)), c.stored) << c.base << " + " << c.naming;
}

TEST(NamingDialogRules, OnlyTheFourDynamicItemsInExactCaseCount) {
  EXPECT_TRUE(HasDynamicNamingItem(L"x{_._}[title]"));
  EXPECT_TRUE(HasDynamicNamingItem(L"[track] a"));
  EXPECT_TRUE(HasDynamicNamingItem(L"[unique]"));
  // The item counts wherever it stands in the template, so one in the base location is enough.
  EXPECT_TRUE(HasDynamicNamingItem(L"C:\\[origfilename]\\"));
  EXPECT_FALSE(HasDynamicNamingItem(L"C:\\Out\\{_._}[TITLE]"));
  // Items such as [artist] and [origpath] may be the same for many videos, so they do not make a
  // naming dynamic.
  EXPECT_FALSE(HasDynamicNamingItem(L"[artist]\\[origpath]"));
  EXPECT_FALSE(HasDynamicNamingItem(L""));
}

TEST(NamingDialogRules, AnItemGoesInAtTheSelectionStartLimitedToTheText) {
  // A start beyond the end is drawn back to it: 9 in "AB" inserts at 2, and the caret lands at 2 +
  // 3 = 5. A start of -1 inserts after the first character, or at 0 when the text is empty.
  struct Case {
    const wchar_t* text;
    int start;
    const wchar_t* result;
    int caret;
  } cases[] = {
      {L"AB", 1, L"A[x]B", 4},  {L"AB", 0, L"[x]AB", 3},  {L"AB", 2, L"AB[x]", 5},
      {L"AB", 9, L"AB[x]", 5},  {L"AB", -1, L"A[x]B", 4}, {L"", -1, L"[x]", 3},
      {L"", 5, L"[x]", 3},
  };
  for (const Case& c : cases) {
    XString text = c.text;
    EXPECT_EQ(InsertNamingItem(text, c.start, L"[x]"), c.caret) << c.text << " at " << c.start;
    EXPECT_EQ(Text(text), c.result) << c.text << " at " << c.start;
  }
}

TEST(NamingDialogRules, TheInsertMenusHoldTheirItemsInOrder) {
  int count = 0;
  const NamingInsertItem* tags = NamingInsertItems(IDC_NAMING_ADD_TAG, count);
  ASSERT_EQ(count, 14);
  EXPECT_STREQ(tags[0].caption, L"Artist");
  EXPECT_STREQ(tags[13].text, L"[tags]tagname,delimiter[]");
  const NamingInsertItem* properties = NamingInsertItems(IDC_NAMING_ADD_PROPERTY, count);
  ASSERT_EQ(count, 12);
  EXPECT_STREQ(properties[11].text, L"[origfilename]");
  const NamingInsertItem* actions = NamingInsertItems(IDC_NAMING_ACTIONS, count);
  ASSERT_EQ(count, 18);
  // The doubled ampersand is shown as a single one in a menu. One alone would underline the next
  // character instead.
  EXPECT_STREQ(actions[4].caption, L"Trim Start && Ending Spaces");
  EXPECT_STREQ(actions[17].text, L"[WORD]string,word count to extract[]");
  const NamingInsertItem* examples = NamingInsertItems(IDC_NAMING_EXAMPLES, count);
  ASSERT_EQ(count, 3);
  EXPECT_STREQ(examples[2].text, L"[GRAB]1,1,[author][]\\[author]\\[origfilename]");
  // A button without an insert menu gives null and also sets the count to 0, so a count left from
  // an earlier call does not survive.
  EXPECT_EQ(NamingInsertItems(IDC_NAMING_SET, count), nullptr);
  EXPECT_EQ(count, 0);
}

TEST(NamingDialogRules, TheExampleSetHoldsTheFixedFieldsAndTheGivenTime) {
  // A fixed moment makes the time fields predictable: 29 February 2024 is a Thursday, day 4
  // counted from Sunday, and hour 13 has to come out as 01 PM.
  SYSTEMTIME now = {};
  now.wYear = 2024;
  now.wMonth = 2;
  now.wDay = 29;
  now.wDayOfWeek = 4;
  now.wHour = 13;
  now.wMinute = 5;
  now.wSecond = 9;
  XTagSet tags;
  BuildNamingExampleTags(tags, now);
  ASSERT_EQ(tags.GetCount(), 43);
  EXPECT_EQ(Text(tags.GetValue(L"copyright")), L"(c) Some Company");
  // Several values of one field are kept in one string with a carriage return between them.
  EXPECT_EQ(Text(tags.GetValue(L"artist")), L"Artist\rArtist2");
  EXPECT_EQ(Text(tags.GetValue(L"origpath")), L"Folder1\\Folder2\\Folder3");
  EXPECT_EQ(Text(tags.GetValue(L"day_of_week")), L"4");
  EXPECT_EQ(Text(tags.GetValue(L"now_year")), L"2024");
  EXPECT_EQ(Text(tags.GetValue(L"time")), L"01:05:09 PM");
  EXPECT_EQ(Text(tags.GetValue(L"k_bitrate")), L"128");
  EXPECT_EQ(Text(NamingExampleText(L"[origpath]\\[origfilename]", now)),
            L"Folder1\\Folder2\\Folder3\\A Filename");
  // The empty brackets close [UPPER], so only the title is put in capitals. The colon, which a
  // file name cannot hold, comes out as a semicolon.
  EXPECT_EQ(Text(NamingExampleText(L"[UPPER][title][]: [now_year]", now)), L"TITLE; 2024");
}

// ---- The dialog on the screen ----

TEST(NamingDialog, OpensWithTheIncomingFieldsAndTheirExample) {
  DpiScope dpi(96);
  NamingDialogRun run(L"D:\\Out\\{_._}[title] - [UPPER][author][]");
  ASSERT_NE(run.dialog, nullptr);
  EXPECT_EQ(run.ItemText(IDC_NAMING_BASE), L"D:\\Out\\");
  EXPECT_EQ(run.ItemText(IDC_NAMING_TEMPLATE), L"[title] - [UPPER][author][]");
  EXPECT_EQ(run.ItemText(IDC_NAMING_EXAMPLE), L"Title - AUTHOR");
  EXPECT_EQ(GetWindowLongW(run.dialog, GWL_STYLE) & WS_CAPTION, 0) << "the banner is the title bar";
  // The size is given in dialog units. MapDialogRect turns it into pixels with the dialog's own
  // font, so the comparison does not depend on the font's measurements.
  RECT client, units = {0, 0, 388, 309};
  GetClientRect(run.dialog, &client);
  MapDialogRect(run.dialog, &units);
  EXPECT_EQ(client.right, units.right);
  EXPECT_EQ(client.bottom, units.bottom);
  const LONG exampleStyle = GetWindowLongW(run.Item(IDC_NAMING_EXAMPLE), GWL_STYLE);
  // Both bits are compared, because a plain test for non-zero would pass with only one of them
  // set.
  EXPECT_EQ(exampleStyle & (ES_READONLY | ES_MULTILINE), ES_READONLY | ES_MULTILINE);
  // The painted parts away from any text: the outer frame line, the banner
  // band beside the tab, and the white background under the buttons.
  RedrawWindow(run.dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  // RDW_UPDATENOW has the window painted before RedrawWindow returns, so the pixels can be read at
  // once.
  HDC dc = GetDC(run.dialog);
  EXPECT_EQ(GetPixel(dc, 0, client.bottom / 2), (COLORREF)0x808080);
  EXPECT_EQ(GetPixel(dc, 12, 10), (COLORREF)0xF6F6F6);
  EXPECT_EQ(GetPixel(dc, 12, client.bottom - 8), (COLORREF)0xFFFFFF);
  ReleaseDC(run.dialog, dc);
  // The dialog runs on its own thread and goes on painting while the test thread sleeps.
  Sleep(ShotHoldMs());
  run.Post(IDCANCEL);
  EXPECT_TRUE(run.Ended());
}

TEST(NamingDialog, ATemplateWithoutSeparatorOrAnEmptyOneGetsTheDefaults) {
  DpiScope dpi(96);
  {
    // The inner block ends the first run before the second dialog is opened.
    NamingDialogRun run(L"D:\\Videos");
    ASSERT_NE(run.dialog, nullptr);
    EXPECT_EQ(run.ItemText(IDC_NAMING_BASE), L"D:\\Videos");
    EXPECT_EQ(run.ItemText(IDC_NAMING_TEMPLATE), L"[origpath]\\[origfilename]");
    EXPECT_EQ(run.ItemText(IDC_NAMING_EXAMPLE), L"Folder1\\Folder2\\Folder3\\A Filename");
    run.Post(IDCANCEL);
    EXPECT_TRUE(run.Ended());
  }
  NamingDialogRun run(L"");
  ASSERT_NE(run.dialog, nullptr);
  EXPECT_EQ(run.ItemText(IDC_NAMING_BASE), L"[origdrive]");
  EXPECT_EQ(run.ItemText(IDC_NAMING_TEMPLATE), L"[origpath]\\[origfilename]");
  run.Post(IDCANCEL);
  EXPECT_TRUE(run.Ended());
  // The defaults shown in the fields do not reach the caller: the value is still the empty
  // incoming text.
  EXPECT_EQ(run.Value(), L"") << "Cancel hands nothing back";
}

TEST(NamingDialog, TheExampleFollowsEveryEditOfTheNaming) {
  DpiScope dpi(96);
  NamingDialogRun run(L"C:\\{_._}[title]");
  ASSERT_NE(run.dialog, nullptr);
  run.SetItemText(IDC_NAMING_TEMPLATE, L"[artist] - [album artist]");
  EXPECT_EQ(run.ItemText(IDC_NAMING_EXAMPLE), L"Artist - Album Artist");
  // Keystrokes at the end of the text.
  HWND edit = run.Item(IDC_NAMING_TEMPLATE);
  // A position beyond the text is limited to its end by the edit control, so the exact length need
  // not be known.
  SendMessageW(edit, EM_SETSEL, 100, 100);
  // Each character is sent, not posted, so the edit has handled it before the next one goes out
  // and before the texts are read.
  for (wchar_t c : std::wstring(L" [year]")) SendMessageW(edit, WM_CHAR, c, 0);
  EXPECT_EQ(run.ItemText(IDC_NAMING_TEMPLATE), L"[artist] - [album artist] [year]");
  EXPECT_EQ(run.ItemText(IDC_NAMING_EXAMPLE), L"Artist - Album Artist 2011 08 12");
  // Takes away the closing bracket, which leaves "[year" as an item never closed.
  SendMessageW(edit, WM_CHAR, VK_BACK, 0);
  SYSTEMTIME now;
  GetSystemTime(&now);
  // The expected text comes from the same function the rules tests check directly. The comparison
  // after it makes sure the example really changed, so a stale one cannot pass.
  const std::wstring unclosed = Text(NamingExampleText(L"[artist] - [album artist] [year", now));
  EXPECT_NE(unclosed, L"Artist - Album Artist 2011 08 12");
  EXPECT_EQ(run.ItemText(IDC_NAMING_EXAMPLE), unclosed);
  // The base location is no part of the example.
  run.SetItemText(IDC_NAMING_BASE, L"E:\\Elsewhere");
  EXPECT_EQ(run.ItemText(IDC_NAMING_EXAMPLE), unclosed);
  run.Post(IDCANCEL);
  EXPECT_TRUE(run.Ended());
}

namespace {

// Waits for the insert menu, reads its items, then moves down `downs` items
// and chooses (downs > 0) or closes the menu with Escape (downs 0).
trvtest::SeenMenuItems DriveInsertMenu(NamingDialogRun& run, int buttonId, int downs) {
  // Stays empty when no menu appears in time, so the callers' checks on the number of items fail.
  trvtest::SeenMenuItems seen;
  run.Post(buttonId);
  HWND menu = nullptr;
  WaitUntil([&] { return (menu = trvtest::ShownPopupMenu()) != nullptr; }, 10000);
  if (!menu) return seen;
  // Asks the menu's window for its menu handle. The items must be read now, as the menu is closed
  // by the keys below.
  HMENU handle = (HMENU)SendMessageW(menu, MN_GETHMENU, 0, 0);
  seen = trvtest::ReadMenuItems(handle, nullptr);
  // The keys go to the dialog's queue, from which the menu's own loop takes them. No item is
  // selected at first, so one step down reaches the first item and `downs` counts from 1.
  for (int i = 0; i < downs; ++i) PostMessageW(run.dialog, WM_KEYDOWN, VK_DOWN, 0);
  PostMessageW(run.dialog, WM_KEYDOWN, downs > 0 ? VK_RETURN : VK_ESCAPE, 0);
  WaitUntil([&] { return trvtest::ShownPopupMenu() == nullptr; }, 10000);
  // The dialog has finished the command once it answers again.
  SendMessageW(run.dialog, WM_NULL, 0, 0);
  return seen;
}

// Equal start and end mean a bare caret with nothing selected.
std::pair<DWORD, DWORD> Selection(HWND edit) {
  DWORD start = 0, end = 0;
  SendMessageW(edit, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
  return {start, end};
}

}  // namespace

TEST(NamingDialog, AddTagShowsItsItemsAndInsertsTheChosenOneAtTheCaret) {
  DpiScope dpi(96);
  NamingDialogRun run(L"C:\\{_._}[title]");
  ASSERT_NE(run.dialog, nullptr);
  HWND edit = run.Item(IDC_NAMING_TEMPLATE);
  run.SetItemText(IDC_NAMING_TEMPLATE, L"AB");
  SendMessageW(edit, EM_SETSEL, 1, 1);
  // The caret stands between A and B, and one step down chooses "Artist".
  const trvtest::SeenMenuItems seen = DriveInsertMenu(run, IDC_NAMING_ADD_TAG, 1);
  ASSERT_EQ(seen.texts.size(), 14u) << "the placeholder is gone";
  EXPECT_EQ(seen.texts[0], L"Artist");
  EXPECT_EQ(seen.texts[12], L"User defined tag");
  EXPECT_EQ(seen.notOwnerDrawn, 0);
  EXPECT_EQ(run.ItemText(IDC_NAMING_TEMPLATE), L"A[artist]B");
  // The caret follows the inserted item: 1 + 8 characters of "[artist]" = 9.
  EXPECT_EQ(Selection(edit), std::make_pair(DWORD(9), DWORD(9)));
  EXPECT_EQ(run.ItemText(IDC_NAMING_EXAMPLE), L"AArtistB");
  run.Post(IDCANCEL);
  EXPECT_TRUE(run.Ended());
}

TEST(NamingDialog, AnInsertedItemLeavesTheSelectedTextInPlace) {
  DpiScope dpi(96);
  NamingDialogRun run(L"C:\\{_._}[title]");
  ASSERT_NE(run.dialog, nullptr);
  HWND edit = run.Item(IDC_NAMING_TEMPLATE);
  run.SetItemText(IDC_NAMING_TEMPLATE, L"ABCD");
  // Selects "BC". The item goes in at the start of the selection and must not replace it, unlike
  // typing or pasting.
  SendMessageW(edit, EM_SETSEL, 1, 3);
  // "Add Property", the last item: "Source Filename".
  const trvtest::SeenMenuItems seen = DriveInsertMenu(run, IDC_NAMING_ADD_PROPERTY, 12);
  ASSERT_EQ(seen.texts.size(), 12u);
  EXPECT_EQ(seen.texts[11], L"Source Filename");
  EXPECT_EQ(run.ItemText(IDC_NAMING_TEMPLATE), L"A[origfilename]BCD");
  // The caret is at 1 + 14 characters of "[origfilename]" = 15, and the selection is gone.
  EXPECT_EQ(Selection(edit), std::make_pair(DWORD(15), DWORD(15)));
  GUITHREADINFO gui = {};
  gui.cbSize = sizeof gui;
  // GetFocus tells only about the calling thread, so the focus of the dialog's thread has to be
  // asked for this way.
  GetGUIThreadInfo(GetWindowThreadProcessId(run.dialog, nullptr), &gui);
  EXPECT_EQ(gui.hwndFocus, edit) << "the naming field has the focus";
  // A function: "Uppercase string" at the end.
  SendMessageW(edit, EM_SETSEL, 18, 18);
  // Position 18 is the end of the text: 1 + 14 + 3 characters. "string" in the inserted function
  // is sample text, and the example shows it in capitals.
  DriveInsertMenu(run, IDC_NAMING_ACTIONS, 1);
  EXPECT_EQ(run.ItemText(IDC_NAMING_TEMPLATE), L"A[origfilename]BCD[UPPER]string[]");
  EXPECT_EQ(run.ItemText(IDC_NAMING_EXAMPLE), L"AA FilenameBCDSTRING");
  run.Post(IDCANCEL);
  EXPECT_TRUE(run.Ended());
}

TEST(NamingDialog, ExamplesReplaceTheWholeNamingAndEscapeChangesNothing) {
  DpiScope dpi(96);
  NamingDialogRun run(L"C:\\{_._}[title]");
  ASSERT_NE(run.dialog, nullptr);
  run.SetItemText(IDC_NAMING_TEMPLATE, L"keep [artist]");
  // Zero steps means Escape: the menu is read and closed without a choice.
  const trvtest::SeenMenuItems none = DriveInsertMenu(run, IDC_NAMING_EXAMPLES, 0);
  ASSERT_EQ(none.texts.size(), 3u);
  EXPECT_EQ(none.texts[1], L"Remove First Two Source Folders");
  EXPECT_EQ(run.ItemText(IDC_NAMING_TEMPLATE), L"keep [artist]");
  // Unlike the other menus this one replaces the field's text, so "keep [artist]" must be gone.
  DriveInsertMenu(run, IDC_NAMING_EXAMPLES, 2);
  EXPECT_EQ(run.ItemText(IDC_NAMING_TEMPLATE),
            L"[TRIMFIRSTFOLDER][TRIMFIRSTFOLDER][origpath][][]\\[origfilename]");
  // Each of the two nested functions takes one folder off the front: Folder1\Folder2\Folder3
  // becomes Folder2\Folder3 and then Folder3.
  EXPECT_EQ(run.ItemText(IDC_NAMING_EXAMPLE), L"Folder3\\A Filename");
  DriveInsertMenu(run, IDC_NAMING_EXAMPLES, 3);
  EXPECT_EQ(run.ItemText(IDC_NAMING_TEMPLATE), L"[GRAB]1,1,[author][]\\[author]\\[origfilename]");
  // The function takes one character from position 1 of "Author", which gives the folder "A".
  EXPECT_EQ(run.ItemText(IDC_NAMING_EXAMPLE), L"A\\Author\\A Filename");
  run.Post(IDCANCEL);
  EXPECT_TRUE(run.Ended());
}

TEST(NamingDialog, ACancelledFolderPickerLeavesTheBaseLocation) {
  DpiScope dpi(96);
  NamingDialogRun run(L"C:\\Out\\{_._}[title]");
  ASSERT_NE(run.dialog, nullptr);
  run.Post(IDC_NAMING_SET);
  HWND picker = nullptr;
  // The picker is also a visible #32770 window owned by the dialog, so the search for message
  // boxes finds it.
  WaitUntil([&] { return (picker = FindOwnedMessageBox(run.dialog)) != nullptr; }, 15000);
  ASSERT_NE(picker, nullptr) << "the folder picker opens over the dialog";
  PostMessageW(picker, WM_COMMAND, IDCANCEL, 0);
  WaitUntil([&] { return !IsWindow(picker); }, 10000);
  // The reply shows that the dialog's thread answers messages again, so the base field is read
  // after the picker has closed.
  SendMessageW(run.dialog, WM_NULL, 0, 0);
  EXPECT_EQ(run.ItemText(IDC_NAMING_BASE), L"C:\\Out\\");
  run.Post(IDCANCEL);
  EXPECT_TRUE(run.Ended());
}

TEST(NamingDialog, AsSourceDriveSetsTheBaseLocation) {
  DpiScope dpi(96);
  NamingDialogRun run(L"C:\\Out\\{_._}[title]");
  ASSERT_NE(run.dialog, nullptr);
  // Sending the click is fine here, since this button opens nothing that would hold up the reply.
  // The field is set by the time the call returns.
  SendMessageW(run.Item(IDC_NAMING_SOURCE_DRIVE), BM_CLICK, 0, 0);
  EXPECT_EQ(run.ItemText(IDC_NAMING_BASE), L"[origdrive]");
  run.Post(IDOK);
  ASSERT_TRUE(run.Ended());
  EXPECT_EQ(run.Result(), 1);
  EXPECT_EQ(run.Value(), L"[origdrive]{_._}[title]");
}

// OK with the fields as typed: what it stores, or that it refuses.
struct OkCase {
  // Becomes part of the test's name, so it must be unique and made of letters, digits and
  // underscores only.
  const char* name;
  const wchar_t* base;
  const wchar_t* naming;
  const wchar_t* stored;  // null: refused
};

class NamingDialogOk : public ::testing::TestWithParam<OkCase> {};

TEST_P(NamingDialogOk, StoresOrRefusesTheFields) {
  DpiScope dpi(96);
  const OkCase& c = GetParam();
  // Differs from all the stored results below, so a template left unchanged cannot be taken for
  // one that was stored.
  const std::wstring incoming = L"Z:\\Before\\{_._}[title]";
  NamingDialogRun run(incoming);
  ASSERT_NE(run.dialog, nullptr);
  run.SetItemText(IDC_NAMING_BASE, c.base);
  run.SetItemText(IDC_NAMING_TEMPLATE, c.naming);
  run.Post(IDOK);
  if (c.stored) {
    ASSERT_TRUE(run.Ended());
    EXPECT_EQ(run.Result(), 1);
    EXPECT_EQ(run.Value(), c.stored);
    return;
  }
  EXPECT_EQ(run.DismissMessageBox(), kRefusedNoDynamic);
  EXPECT_TRUE(run.StillOpen()) << "a refused OK keeps the dialog open";
  EXPECT_EQ(run.ItemText(IDC_NAMING_TEMPLATE), c.naming) << "and the fields as they were";
  // The dialog is left through Cancel to show that the refused OK has not already changed the
  // template.
  run.Post(IDCANCEL);
  ASSERT_TRUE(run.Ended());
  EXPECT_EQ(run.Result(), 0);
  EXPECT_EQ(run.Value(), incoming);
}

// The rule is applied to the joined template, not to the naming alone. An empty naming therefore
// passes with "[origfilename]" in the base and is refused with "C:\Out".
INSTANTIATE_TEST_SUITE_P(
    Cases, NamingDialogOk,
    ::testing::Values(
        OkCase{"FolderGetsOneBackslash", L"C:\\Out", L"[title]", L"C:\\Out\\{_._}[title]"},
        OkCase{"TrailingBackslashKept", L"C:\\Out\\", L"[title]", L"C:\\Out\\{_._}[title]"},
        OkCase{"SourceDrive", L"[origdrive]", L"[origpath]\\[origfilename]",
               L"[origdrive]{_._}[origpath]\\[origfilename]"},
        OkCase{"EmptyBase", L"", L"[unique]", L"\\{_._}[unique]"},
        OkCase{"EmptyNamingWithDynamicBase", L"C:\\[origfilename]", L"", L"C:\\[origfilename]\\"},
        OkCase{"EmptyNamingRefused", L"C:\\Out", L"", nullptr},
        OkCase{"UpperCaseTitleRefused", L"C:\\Out", L"[TITLE]", nullptr},
        OkCase{"NoDynamicItemRefused", L"C:\\Out", L"[artist]\\[origpath]", nullptr}),
    [](const ::testing::TestParamInfo<OkCase>& info) { return std::string(info.param.name); });

TEST(NamingDialog, AFieldLongerThanOkTakesIsRefusedNotCut) {
  DpiScope dpi(96);
  const std::wstring incoming = L"C:\\{_._}[title]";
  NamingDialogRun run(incoming);
  ASSERT_NE(run.dialog, nullptr);
  // "[title]" has 7 characters and the filling makes up the rest, so the text is exactly at the
  // limit and dynamic as well. One more letter is then the only reason to refuse it.
  const std::wstring longest = L"[title]" + std::wstring(kNamingFieldMaxLength - 7, L'a');
  run.SetItemText(IDC_NAMING_TEMPLATE, longest + L"b");
  ASSERT_EQ(run.ItemText(IDC_NAMING_TEMPLATE).size(), (size_t)kNamingFieldMaxLength + 1);
  run.Post(IDOK);
  const std::wstring message = run.DismissMessageBox();
  EXPECT_EQ(message.find(L"Trevalo|"), 0u) << message;
  EXPECT_NE(message.find(L"9998"), std::wstring::npos);
  EXPECT_TRUE(run.StillOpen());
  EXPECT_EQ(run.ItemText(IDC_NAMING_TEMPLATE), longest + L"b") << "nothing was cut";
  // The same for the base location.
  run.SetItemText(IDC_NAMING_TEMPLATE, L"[title]");
  // The naming is made valid first, so that the refusal can only come from the base location.
  run.SetItemText(IDC_NAMING_BASE, std::wstring(kNamingFieldMaxLength + 1, L'x'));
  run.Post(IDOK);
  EXPECT_NE(run.DismissMessageBox().find(L"9998"), std::wstring::npos);
  EXPECT_TRUE(run.StillOpen());
  // At the limit both are taken whole.
  run.SetItemText(IDC_NAMING_BASE, L"C:\\");
  // The limit itself is still allowed; only one character more is refused.
  run.SetItemText(IDC_NAMING_TEMPLATE, longest);
  run.Post(IDOK);
  ASSERT_TRUE(run.Ended());
  EXPECT_EQ(run.Result(), 1);
  EXPECT_EQ(run.Value(), L"C:\\{_._}" + longest);
}

TEST(NamingDialog, TheSeparatorTypedIntoTheBaseLocationIsRefused) {
  DpiScope dpi(96);
  const std::wstring incoming = L"C:\\{_._}[title]";
  NamingDialogRun run(incoming);
  ASSERT_NE(run.dialog, nullptr);
  // A template is split at its first separator. If this were stored, "C:\A{_._}B\{_._}[title]"
  // would come back with the base "C:\A" and the rest as naming.
  run.SetItemText(IDC_NAMING_BASE, L"C:\\A{_._}B");
  run.Post(IDOK);
  EXPECT_NE(run.DismissMessageBox().find(L"{_._}"), std::wstring::npos);
  EXPECT_TRUE(run.StillOpen());
  // In the naming it splits nothing: what follows the first separator is
  // the naming, whole.
  run.SetItemText(IDC_NAMING_BASE, L"C:\\A");
  run.SetItemText(IDC_NAMING_TEMPLATE, L"[title]{_._}x");
  run.Post(IDOK);
  ASSERT_TRUE(run.Ended());
  EXPECT_EQ(run.Result(), 1);
  EXPECT_EQ(run.Value(), L"C:\\A\\{_._}[title]{_._}x");
  XString base, naming;
  // Reads the stored text back, to show that a second separator survives the way out and in again.
  SplitForNamingDialog(run.Value().c_str(), base, naming);
  EXPECT_EQ(Text(naming), L"[title]{_._}x");
}

TEST(NamingDialog, CancelAndCloseLeaveTheTemplateUnchanged) {
  DpiScope dpi(96);
  const std::wstring incoming = L"C:\\In\\{_._}[title]";
  {
    NamingDialogRun run(incoming);
    ASSERT_NE(run.dialog, nullptr);
    // OK would accept this edit, so the unchanged value shows that leaving the dialog dropped it.
    run.SetItemText(IDC_NAMING_TEMPLATE, L"[unique]");
    SendMessageW(run.Item(IDCANCEL), BM_CLICK, 0, 0);
    ASSERT_TRUE(run.Ended());
    EXPECT_EQ(run.Result(), 0);
    EXPECT_EQ(run.Value(), incoming);
  }
  NamingDialogRun run(incoming);
  ASSERT_NE(run.dialog, nullptr);
  run.SetItemText(IDC_NAMING_TEMPLATE, L"[unique]");
  // The same end by another way: the message that closes a window, with no button involved.
  PostMessageW(run.dialog, WM_CLOSE, 0, 0);
  ASSERT_TRUE(run.Ended());
  EXPECT_EQ(run.Result(), 0);
  EXPECT_EQ(run.Value(), incoming);
}

namespace {

// The banner's owner-drawn button whose text is `text` (a static control).
HWND BannerButton(HWND dialog, const wchar_t* text) {
  // Looks through the dialog's direct children only and wants the exact text. Null means there is
  // no such button.
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    wchar_t cls[16] = {};
    GetClassNameW(c, cls, 16);
    if (lstrcmpiW(cls, L"Static") == 0 && WindowText(c) == text) return c;
  }
  return nullptr;
}

}  // namespace

TEST(NamingDialog, TheBannersCloseButtonEndsTheDialogWithoutTakingTheEdit) {
  DpiScope dpi(96);
  const std::wstring incoming = L"C:\\In\\{_._}[title]";
  NamingDialogRun run(incoming);
  ASSERT_NE(run.dialog, nullptr);
  run.SetItemText(IDC_NAMING_TEMPLATE, L"[unique]");
  HWND close = BannerButton(run.dialog, L"Close");
  ASSERT_NE(close, nullptr);
  HWND help = BannerButton(run.dialog, L"Help");
  ASSERT_NE(help, nullptr);
  // Without WS_TABSTOP the Tab key passes over both banner buttons.
  EXPECT_EQ(GetWindowLongW(close, GWL_STYLE) & WS_TABSTOP, 0);
  EXPECT_EQ(GetWindowLongW(help, GWL_STYLE) & WS_TABSTOP, 0);
  RECT r, client;
  GetWindowRect(close, &r);
  GetClientRect(run.dialog, &client);
  // The centre is needed twice: in screen coordinates for the pointer and in the dialog's own
  // coordinates for the mouse messages.
  POINT on = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  POINT inDialog = on;
  ScreenToClient(run.dialog, &inDialog);
  EXPECT_GT(inDialog.x, client.right - 60) << "at the banner's right end";
  EXPECT_LT(inDialog.y, 40);
  // Pressed and released over the button, the pointer held there.
  const DWORD limit = 10000;
  SetCursorPos(on.x, on.y);
  const DWORD t0 = GetTickCount();
  bool down = false, up = false;
  // Press and release are spaced out by time, at 300 and 700 ms, and the pointer is put back in
  // every round in case something moves it. The unsigned difference of tick counts stays right
  // when the counter wraps round.
  while (!run.Returned() && GetTickCount() - t0 < limit) {
    SetCursorPos(on.x, on.y);
    if (!down && GetTickCount() - t0 > 300) {
      // Goes to the dialog and not to the button's window, with the position in the dialog's
      // client coordinates.
      PostMessageW(run.dialog, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(inDialog.x, inDialog.y));
      down = true;
    } else if (down && !up && GetTickCount() - t0 > 700) {
      PostMessageW(run.dialog, WM_LBUTTONUP, 0, MAKELPARAM(inDialog.x, inDialog.y));
      up = true;
    }
    Sleep(20);
  }
  ASSERT_TRUE(run.Ended()) << "the 500 ms timer ends the dialog after the click";
  EXPECT_EQ(run.Result(), 0);
  EXPECT_EQ(run.Value(), incoming);
}

TEST(NamingDialog, APressInTheTopBandDragsTheWindow) {
  DpiScope dpi(96);
  NamingDialogRun run(L"C:\\{_._}[title]");
  ASSERT_NE(run.dialog, nullptr);
  // Gives the test the dialog's own object, so that the state of its drag can be read between the
  // messages.
  dlgNaming* dialog = static_cast<dlgNaming*>(XWindow::FromHandle(run.dialog));
  ASSERT_NE(dialog, nullptr);
  RECT before;
  GetWindowRect(run.dialog, &before);
  // In the banner, left of the title and away from the buttons. The display
  // may hand the dialog's thread a moved pointer late: press again until
  // the press starts where the pointer is.
  const POINT press = {before.left + 30, before.top + 8};
  const POINT to = {press.x + 40, press.y + 25};
  WaitUntil(
      [&] {
        // Ends a drag left from an earlier round, so that each press starts from a clean state.
        SendMessageW(run.dialog, WM_LBUTTONUP, 0, MAKELPARAM(30, 8));
        SetCursorPos(press.x, press.y);
        Sleep(50);
        SendMessageW(run.dialog, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 8));
        // The drag must have begun at the pointer's present place. With an older place as its
        // start, the distance moved later would be wrong.
        return dialog->drag.Dragging() && dialog->drag.Last().x == press.x && dialog->drag.Last().y == press.y;
      },
      10000);
  ASSERT_TRUE(dialog->drag.Dragging());
  GUITHREADINFO gui = {};
  gui.cbSize = sizeof gui;
  GetGUIThreadInfo(GetWindowThreadProcessId(run.dialog, nullptr), &gui);
  EXPECT_EQ(gui.hwndCapture, run.dialog) << "the dialog holds the mouse while dragging";
  // The pointer must have settled at its new place before the move is
  // reported: a warp still on its way would be read as a second move.
  int steady = 0;
  WaitUntil(
      [&] {
        SetCursorPos(to.x, to.y);
        Sleep(50);
        POINT now;
        GetCursorPos(&now);
        // Counts readings in a row, 50 ms apart, and one miss starts again from 0. Three hits are
        // taken as settled.
        steady = now.x == to.x && now.y == to.y ? steady + 1 : 0;
        return steady >= 3;
      },
      10000);
  WaitUntil(
      [&] {
        // The message still carries 30, 8, yet the drag must arrive at `to`: it follows the
        // pointer's position and not the one in the message.
        SendMessageW(run.dialog, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(30, 8));
        return dialog->drag.Last().x == to.x && dialog->drag.Last().y == to.y;
      },
      10000);
  // 30 + 40 and 8 + 25: the press position moved by the same distance as the pointer.
  SendMessageW(run.dialog, WM_LBUTTONUP, 0, MAKELPARAM(70, 33));
  EXPECT_FALSE(dialog->drag.Dragging());
  // The move reaches the window rectangle the system reports on its own
  // time on a busy display: wait for it rather than read it once.
  RECT after;
  WaitUntil(
      [&] {
        GetWindowRect(run.dialog, &after);
        // The window has to move exactly as far as the pointer did, 40 to the right and 25 down.
        return after.left - before.left == to.x - press.x && after.top - before.top == to.y - press.y;
      },
      10000);
  EXPECT_EQ(after.left - before.left, to.x - press.x);
  EXPECT_EQ(after.top - before.top, to.y - press.y);
  EXPECT_EQ(after.right - after.left, before.right - before.left) << "the size stays";
  // Below the band a press starts no drag.
  SendMessageW(run.dialog, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 200));
  EXPECT_FALSE(dialog->drag.Dragging());
  SendMessageW(run.dialog, WM_LBUTTONUP, 0, MAKELPARAM(30, 200));
  run.Post(IDCANCEL);
  EXPECT_TRUE(run.Ended());
}
