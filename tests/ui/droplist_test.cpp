// Drop lists attached to the combos of a real dialog under the test display:
// entries, texts, completion typed through the keyboard, Enter and Tab,
// the notifications and their order, the busy flag, painting and its cache.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ControlTestIds.h"
#include "ListTestSupport.h"
#include "WideText.h"
#include "XDropList.h"
#include "XWindow.h"

namespace {

using listtest::EditSelection;
using listtest::Press;
using listtest::PumpDialogFor;
using listtest::WindowText;
using listtest::Type;

using trvtest::Narrow;

// Writes each slot call into a log as the list's name, a colon and the event, so a test compares
// plain strings to see which list was called, with what text and in what order.
class RecordingDropList : public XDropList {
 public:
  // Not owned. Both lists of a DropForm point at the same vector, which is what makes the order
  // between the two lists visible. While it is null nothing is recorded.
  std::vector<std::string>* log = nullptr;
  std::string name;
  // Runs inside OnChanged, after the call is recorded and before OnTextChanged is due, so a test
  // can send messages in the middle of a notification.
  std::function<void()> duringChange;
  void Rec(const std::string& s) {
    if (log) log->push_back(name + ":" + s);
  }
  void OnChanged() override {
    Rec("changed");
    if (duringChange) duringChange();
  }
  void OnTextChanged(const XString& t) override { Rec("text " + Narrow(t.GetText())); }
  void OnDropDown() override { Rec("dropdown"); }
  void OnCloseUp() override { Rec("closeup"); }
};

// A dialog whose owner hook offers every message to its two drop lists.
class DropForm : public XWindow {
 public:
  // The lists are declared before the log they point at, so the log is destroyed first. The
  // destructor therefore has to take the window down while all the members are still alive.
  RecordingDropList editable, fixed;
  std::vector<std::string> log;
  int okPressed = 0;

  DropForm() {
    editable.log = fixed.log = &log;
    editable.name = "edit";
    fixed.name = "fixed";
  }
  // Destroy has to run here and not be left to the base destructor: by then the lists and the log
  // are gone, and a virtual call would no longer reach the OnDestroy below.
  ~DropForm() override { Destroy(); }
  void OnInit() override {
    editable.Attach(GetDlgItem(IDC_DROP_EDITABLE));
    fixed.Attach(GetDlgItem(IDC_DROP_FIXED));
    handled = 0;
  }
  void OnDestroy() override {
    editable.Detach();
    fixed.Detach();
  }
  // Only counts, so a test can prove that Enter was used up by a drop list and did not press the
  // dialog's OK.
  void OnOk() override { okPressed++; }
  // A list claims a message by leaving *h nonzero, and the first claim ends the search with that
  // list's result. The editable list is asked first; if neither claims, the result is 0 and *h
  // stays 0.
  LRESULT OnMessage(HWND w, UINT m, WPARAM wp, LPARAM lp, uint32_t* h) override {
    LRESULT r = editable.OnOwnerMessage(w, m, wp, lp, h);
    if (*h) return r;
    r = fixed.OnOwnerMessage(w, m, wp, lp, h);
    if (*h) return r;
    return 0;
  }
};

class DropListTest : public ::testing::Test {
 protected:
  DropForm form;
  HWND dlg = nullptr;
  HWND editField = nullptr;

  // Both lists get the same four entries at indexes 0 to 3. Their order matters to the tests: "mp"
  // fits both "MP4 video" and "mpeg stream", and the earlier one has to win.
  void SetUp() override {
    ASSERT_EQ(1, form.ShowDialog(IDD_DROPLIST_FORM, nullptr, false));
    dlg = form.hwnd;
    ShowWindow(dlg, SW_SHOW);
    listtest::Activate(dlg);
    editField = form.editable.editField;
    ASSERT_NE(editField, nullptr);
    for (const wchar_t* t : {L"Matroska", L"MP4 video", L"mpeg stream", L"WebM"}) {
      form.editable.AddIconItem(t, nullptr, -1);
      form.fixed.AddIconItem(t, nullptr, -1);
    }
  }
  // The log is cleared after the pump, so whatever the focus change itself recorded does not count
  // as an effect of the keys that follow.
  void FocusEdit() {
    SetFocus(editField);
    PumpDialogFor(dlg, 30);
    form.log.clear();
  }
};

TEST_F(DropListTest, AttachSetsHeightsFontAndSubclassesTheEditField) {
  EXPECT_EQ(form.editable.controlId, IDC_DROP_EDITABLE);
  EXPECT_EQ(SendMessageW(form.editable.combo, CB_GETITEMHEIGHT, 0, 0), ScaleForDpi(18));
  // The window the list hooks is the edit field inside the combo, not the combo. That is why the
  // fixed list, though attached, has a null hwnd below.
  EXPECT_EQ(form.editable.hwnd, editField);
  EXPECT_EQ(form.fixed.editField, nullptr);  // a drop-down list has no edit field
  EXPECT_EQ(form.fixed.hwnd, nullptr);
  EXPECT_EQ((HFONT)SendMessageW(editField, WM_GETFONT, 0, 0), form.editable.font.font);
  EXPECT_EQ(form.editable.textIndent, ScaleForDpi(26));
}

TEST_F(DropListTest, AddItemIndexesAndRemoval) {
  XDropList& l = form.fixed;
  // With four entries present, -1 appends at index 4. The insert at 0 then makes six, so the next
  // append lands at 6 and the total is seven.
  EXPECT_EQ(l.AddItem(L"Last", -1), 4);
  EXPECT_EQ(l.AddItem(L"First", 0), 0);
  EXPECT_EQ(l.AddItem(L"Beyond", 99), 6);  // past the end appends
  ASSERT_EQ(SendMessageW(l.combo, CB_GETCOUNT, 0, 0), 7);
  const char* expected[] = {"First", "Matroska", "MP4 video", "mpeg stream", "WebM", "Last", "Beyond"};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(Narrow(l.GetItemText(i).GetText()), expected[i]) << i;
    // The text GetItemText returns and the one in the item record are checked separately, since
    // both must stay in step when an insert at the front shifts every index.
    EXPECT_EQ(Narrow(l.items[i]->text.GetText()), expected[i]) << i;
  }
  EXPECT_TRUE(l.GetItemText(-1).IsEmpty());
  EXPECT_TRUE(l.GetItemText(7).IsEmpty());
  // Seven entries end at index 6, so 7 is the nearest index past the end. Bad indexes are ignored
  // and leave the count alone.
  l.RemoveItem(7);
  l.RemoveItem(-1);
  EXPECT_EQ(l.GetCount(), 7);
  l.RemoveItem(0);
  EXPECT_EQ(l.GetCount(), 6);
  EXPECT_EQ(SendMessageW(l.combo, CB_GETCOUNT, 0, 0), 6);
  EXPECT_EQ(Narrow(l.GetItemText(0).GetText()), "Matroska");
  // The new record is the one the caller fills.
  l.AddItem(L"Filled", 1);
  // After an insert in the middle, current must point at the new record at index 1 and not at the
  // last one, or the caller would fill another entry.
  EXPECT_EQ(l.items.current, l.items[1]);
}

TEST_F(DropListTest, SetTextSelectsTheExactEntryWithoutNotifying) {
  // The cases build on each other. The match ignores case but needs the whole text, and "nothing"
  // fits no entry, so the selection of the case before it, "MP4 video", stays.
  struct Case {
    const wchar_t* text;
    const char* selected;
  } cases[] = {{L"WebM", "WebM"}, {L"webm", "WebM"}, {L"MP4 video", "MP4 video"}, {L"nothing", "MP4 video"}};
  form.log.clear();
  for (const Case& c : cases) {
    form.fixed.SetText(c.text);
    EXPECT_EQ(Narrow(form.fixed.GetText(false).GetText()), c.selected) << Narrow(c.text);
    // Without an edit field the edit's text is the selection's.
    EXPECT_EQ(Narrow(form.fixed.GetText(true).GetText()), c.selected);
  }
  EXPECT_TRUE(form.log.empty());
  // With an edit field the two kinds of text part: GetText(true) reads what the field shows,
  // GetText(false) the selected entry, which is empty because the free text matches none.
  form.editable.SetText(L"free text");
  EXPECT_EQ(WindowText(editField), L"free text");
  EXPECT_EQ(Narrow(form.editable.GetText(true).GetText()), "free text");
  EXPECT_TRUE(form.editable.GetText(false).IsEmpty());  // no entry selected
}

TEST_F(DropListTest, TypingCompletesFromTheFirstMatchingEntry) {
  // The completion is worked out anew after each key, and the added tail is left selected so that
  // the next key replaces it. Typing MPE first shows "MP4 video" after two letters; the E
  // overwrites the tail, "MPE" now fits "mpeg stream", and the field holds "MPEg stream" with 3 to
  // 11 selected.
  struct Case {
    const wchar_t* typed;
    const wchar_t* shown;
    int selStart, selEnd;
  } cases[] = {
      {L"mp", L"mp4 video", 2, 9},          // typed letters kept as typed
      {L"MPE", L"MPEg stream", 3, 11},      // first match in entry order
      {L"ma", L"matroska", 2, 8},
      {L"zz", L"zz", 2, 2},                 // no match: as typed
      {L"webm", L"webm", 4, 4},             // a whole entry: nothing left to offer
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.typed));
    FocusEdit();
    // Emptied for each case, as the text left by the previous one would otherwise become part of
    // the prefix.
    SetWindowTextW(editField, L"");
    Type(dlg, c.typed);
    EXPECT_EQ(WindowText(editField), c.shown);
    EXPECT_EQ(EditSelection(editField), std::make_pair(c.selStart, c.selEnd));
    // A completion is pending just when there is a selected tail. "webm" matches a whole entry,
    // leaves nothing to add and so counts as not pending.
    EXPECT_EQ(form.editable.HasPendingCompletion(), c.selStart != c.selEnd);
  }
}

TEST_F(DropListTest, BackspaceDoesNotBringTheCompletionBack) {
  FocusEdit();
  Type(dlg, L"mp");
  ASSERT_EQ(WindowText(editField), L"mp4 video");
  // Backspace deletes the selected tail and leaves "mp", which still fits "MP4 video". Completing
  // after a deletion would put the tail straight back, and the user could never shorten the text.
  Press(dlg, VK_BACK);
  EXPECT_EQ(WindowText(editField), L"mp");
  EXPECT_FALSE(form.editable.HasPendingCompletion());
}

TEST_F(DropListTest, EnterAcceptsTheCompletionThenMovesOn) {
  FocusEdit();
  Type(dlg, L"we");
  ASSERT_EQ(WindowText(editField), L"webM");
  // The first Enter is spent on the completion: the text stays, the selection collapses and the
  // focus does not move. With nothing pending, the second one moves to the next control.
  Press(dlg, VK_RETURN);
  EXPECT_EQ(WindowText(editField), L"webM");
  EXPECT_EQ(EditSelection(editField).first, EditSelection(editField).second);
  EXPECT_EQ(GetFocus(), editField);
  Press(dlg, VK_RETURN);
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, IDC_DROP_AFTER));
  EXPECT_EQ(WindowText(editField), L"webM");
  EXPECT_EQ(form.okPressed, 0);  // the dialog never saw Enter
}

// Tab removes a selected tail only while it is still the untouched offer. A selection at the end
// of the text is not enough, as the user may have made it, and deleting that would lose typed
// text.
TEST_F(DropListTest, TabbingOutDropsOnlyTheOfferedCompletion) {
  struct Case {
    const char* name;
    const wchar_t* initial;
    // Receives the dialog handle and brings the edit field into the state in which Tab is pressed.
    std::function<void(HWND)> act;
    const wchar_t* after;
  } cases[] = {
      {"offered tail", L"", [](HWND d) { Type(d, L"mp"); }, L"mp"},
      {"accepted with Enter", L"",
       [](HWND d) {
         Type(d, L"mp");
         Press(d, VK_RETURN);
       },
       L"mp4 video"},
      {"user's own selection", L"keep this",
       [](HWND d) {
         // End followed by four Shift+Left selects "this", positions 5 to 9. It looks just like an
         // offered tail but was never offered, so it has to survive.
         Press(d, VK_END);
         for (int i = 0; i < 4; ++i) Press(d, VK_LEFT, VK_SHIFT);
       },
       L"keep this"},
      {"completion widened by the user", L"",
       [](HWND d) {
         Type(d, L"mp");
         // Changing the selection by one character makes it the user's own, so the whole "mp4
         // video" is kept although it began as an offer.
         Press(d, VK_LEFT, VK_SHIFT);
       },
       L"mp4 video"},
      {"all selected", L"webm file", [](HWND d) { Press(d, 'A', VK_CONTROL); }, L"webm file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FocusEdit();
    SetWindowTextW(editField, c.initial);
    c.act(dlg);
    Press(dlg, VK_TAB);
    EXPECT_NE(GetFocus(), editField);
    EXPECT_EQ(WindowText(editField), c.after);
  }
}

TEST_F(DropListTest, NotificationsCallTheSlotsInOrder) {
  FocusEdit();
  // No entry starts with z, so no completion alters the text and OnTextChanged reports exactly
  // what was typed.
  Type(dlg, L"z");
  std::vector<std::string> typed = {"edit:changed", "edit:text z"};
  EXPECT_EQ(form.log, typed);

  SetFocus(form.fixed.combo);
  PumpDialogFor(dlg, 30);
  // Starts from index 0, so that one Down must land on "MP4 video" at index 1.
  form.fixed.SetText(L"Matroska");
  form.log.clear();
  Press(dlg, VK_DOWN);  // a closed drop-down list moves its selection
  std::vector<std::string> moved = {"fixed:changed", "fixed:text MP4 video"};
  EXPECT_EQ(form.log, moved);

  form.log.clear();
  Press(dlg, VK_F4);
  Press(dlg, VK_ESCAPE);
  // Other calls may be recorded between opening and closing, so just the first and the last are
  // checked, and the size check keeps them from being the same record.
  ASSERT_GE(form.log.size(), 2u);
  EXPECT_EQ(form.log.front(), "fixed:dropdown");
  EXPECT_EQ(form.log.back(), "fixed:closeup");
}

// The busy flag is shared between the lists: while one is inside a slot, a notification for the
// other is dropped too. Painting must not depend on the flag, nor clear it when it is done.
TEST_F(DropListTest, NotificationsDuringASlotCallNoSlot) {
  HWND fixedCombo = form.fixed.combo;
  int paintsClaimed = 0;
  // Captures locals by reference while the form outlives the test body, so it has to be reset
  // before the test returns.
  form.editable.duringChange = [&] {
    // SendMessageW returns after the dialog has handled the message, so this passes through
    // DropForm::OnMessage while the editable list is still inside OnChanged.
    SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDC_DROP_FIXED, CBN_SELCHANGE), (LPARAM)fixedCombo);
    // Painting goes on while the flag is set.
    HDC dc = GetDC(fixedCombo);
    DRAWITEMSTRUCT dis = {};
    dis.CtlType = ODT_COMBOBOX;
    dis.hwndItem = fixedCombo;
    dis.hDC = dc;
    dis.itemID = 0;
    dis.rcItem = {0, 0, 60, 18};
    uint32_t h = 0;
    form.fixed.OnOwnerMessage(dlg, WM_DRAWITEM, 0, (LPARAM)&dis, &h);
    // Adds up the claim flag, so the final 1 shows both that the slot ran once and that the paint
    // inside it was accepted.
    paintsClaimed += h;
    ReleaseDC(fixedCombo, dc);
    // The nested paint left the flag set for the rest of the slot.
    SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDC_DROP_FIXED, CBN_SELCHANGE), (LPARAM)fixedCombo);
  };
  form.log.clear();
  SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDC_DROP_EDITABLE, CBN_SELCHANGE),
               (LPARAM)form.editable.combo);
  // The message is sent by hand and no entry is selected, so the reported text is empty and the
  // record ends after the space.
  std::vector<std::string> only = {"edit:changed", "edit:text "};
  EXPECT_EQ(form.log, only);
  EXPECT_EQ(paintsClaimed, 1);
  // Outside a slot the other list hears it again.
  form.editable.duringChange = nullptr;
  form.log.clear();
  SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDC_DROP_FIXED, CBN_SELCHANGE), (LPARAM)fixedCombo);
  std::vector<std::string> heard = {"fixed:changed", "fixed:text "};
  EXPECT_EQ(form.log, heard);
}

// A list answers when both the control id and the control type fit; one of them alone is not
// enough.
TEST_F(DropListTest, MeasureItemIsAnsweredForItsOwnControlOnly) {
  struct Case {
    UINT id, type;
    bool claimed;
  } cases[] = {{IDC_DROP_FIXED, ODT_COMBOBOX, true}, {IDC_DROP_EDITABLE, ODT_COMBOBOX, false},
               {IDC_DROP_FIXED, ODT_LISTBOX, false}};
  for (const Case& c : cases) {
    MEASUREITEMSTRUCT mis = {};
    mis.CtlID = c.id;
    mis.CtlType = c.type;
    mis.itemHeight = 3;
    // The stale 9 here and the height of 3 above are deliberate: a refused message must reset the
    // flag to 0 yet leave the structure as it was.
    uint32_t h = 9;
    form.fixed.OnOwnerMessage(dlg, WM_MEASUREITEM, c.id, (LPARAM)&mis, &h);
    EXPECT_EQ(h != 0, c.claimed) << c.id;
    EXPECT_EQ(mis.itemHeight, c.claimed ? (UINT)ScaleForDpi(18) : 3u);
  }
}

// Paints one entry into a white 32-bit bitmap.
COLORREF PaintedAt(XDropList& l, int id, UINT state, int x, int y) {
  uitest::Dib dib(80, 20);
  DRAWITEMSTRUCT dis = {};
  dis.CtlType = ODT_COMBOBOX;
  dis.hwndItem = l.combo;
  dis.hDC = dib.dc;
  // An id of -1 becomes the largest UINT, the value Windows passes when there is no entry to draw.
  dis.itemID = (UINT)id;
  dis.itemState = state;
  dis.rcItem = {0, 0, 80, 20};
  l.PaintItem(dis);
  return dib.At(x, y);
}

TEST_F(DropListTest, PaintingFollowsTheEntryStateAndTheDisabledLook) {
  XDropList& l = form.fixed;
  l.AddItem(L"plain", 0);
  DrawList& look = l.items[0]->look;
  // Green covers the whole entry, and two squares lie over it on conditions: one at x 0 to 10 for
  // an entry selected in the open list, one at x 10 to 20 for focus. Sampling at x 5 and x 15 thus
  // tells which conditions held.
  look.AddFillRect(uitest::Fill(0, 0, DL_FAR, DL_FAR, 0x00FF00), 0);
  look.AddFillRect(uitest::Fill(0, 0, 10, 10, 0x0000FF, XDROP_SELECTED | XDROP_IN_LIST), 0);
  look.AddFillRect(uitest::Fill(10, 0, 20, 10, 0xFF0000, XDROP_FOCUS), 0);
  DrawListTextElement label;
  label.x = 30, label.y = 2, label.text = L"plain", label.colour = 0x123456;
  look.AddText(label, 0);
  struct Case {
    UINT state;
    COLORREF left, middle;
  } cases[] = {
      {ODS_SELECTED, 0x0000FF, 0x00FF00},
      {ODS_SELECTED | ODS_COMBOBOXEDIT, 0x00FF00, 0x00FF00},  // the selection field
      {ODS_FOCUS, 0x00FF00, 0xFF0000},
      {0, 0x00FF00, 0x00FF00},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(uitest::Hex(PaintedAt(l, 0, c.state, 5, 5)), uitest::Hex(c.left)) << c.state;
    EXPECT_EQ(uitest::Hex(PaintedAt(l, 0, c.state, 15, 5)), uitest::Hex(c.middle)) << c.state;
  }
  // Bad ids paint the window colour.
  EXPECT_EQ(uitest::Hex(PaintedAt(l, 99, 0, 5, 5)), uitest::Hex(GetSysColor(COLOR_WINDOW)));
  EXPECT_EQ(uitest::Hex(PaintedAt(l, -1, 0, 5, 5)), uitest::Hex(GetSysColor(COLOR_WINDOW)));

  // Disabled without a disabled text: the normal look, first text greyed for
  // the paint only.
  EnableWindow(l.combo, FALSE);
  EXPECT_EQ(uitest::Hex(PaintedAt(l, 0, 0, 5, 5)), uitest::Hex(0x00FF00));
  // Greying changes the colour in the stored text element itself, so it has to be put back after
  // the paint, or the entry would stay grey once the combo is enabled.
  EXPECT_EQ(DrawList::At<DrawListTextElement>(look.texts, 0)->colour, 0x123456u);
  // With a disabled text, the disabled look.
  DrawList& grey = l.items[0]->disabledLook;
  // A text is what switches to this look, not just any element: with the fill alone the entry
  // still paints green, and it turns grey once the label is added.
  grey.AddFillRect(uitest::Fill(0, 0, DL_FAR, DL_FAR, 0x808080), 0);
  EXPECT_EQ(uitest::Hex(PaintedAt(l, 0, 0, 5, 5)), uitest::Hex(0x00FF00));  // no text yet
  grey.AddText(label, 0);
  EXPECT_EQ(uitest::Hex(PaintedAt(l, 0, 0, 5, 5)), uitest::Hex(0x808080));
  EnableWindow(l.combo, TRUE);
  EXPECT_EQ(uitest::Hex(PaintedAt(l, 0, 0, 5, 5)), uitest::Hex(0x00FF00));
}

TEST_F(DropListTest, IconEntryLookHasItsElementsInOrder) {
  HICON icon = uitest::MakeIcon(0x0000FF, 16);
  form.fixed.AddIconItem(L"with icon", icon, 0);
  DestroyIcon(icon);  // the entry keeps its own copy
  DrawList& look = form.fixed.items[0]->look;
  EXPECT_EQ(look.fills.count, 1);
  EXPECT_EQ(look.boxes.count, 1);
  EXPECT_EQ(look.gradients.count, 1);
  ASSERT_EQ(look.icons.count, 1);
  ASSERT_EQ(look.texts.count, 1);
  auto* box = DrawList::At<DrawListBoxElement>(look.boxes, 0);
  EXPECT_EQ(box->stateMask, XDROP_SELECTED);
  EXPECT_EQ(box->outlineColour, 0xDDAC84u);
  auto* text = DrawList::At<DrawListTextElement>(look.texts, 0);
  EXPECT_EQ(text->x, ScaleForDpi(26));
  EXPECT_EQ(text->height, ScaleForDpi(13));
  EXPECT_EQ(Narrow(text->text.GetText()), "with icon");
  // The source icon is already destroyed here, so a live handle proves that the element holds a
  // copy.
  EXPECT_TRUE(uitest::IconAlive(DrawList::At<DrawListIconElement>(look.icons, 0)->icon));
  // Layers in the order the elements were added.
  EXPECT_LT(DrawList::At<DrawListFillElement>(look.fills, 0)->layer, box->layer);
  EXPECT_LT(box->layer, text->layer);
  EXPECT_EQ(form.fixed.items[0]->disabledLook.texts.count, 0);
  // Selected in the open list: the entry's frame colour shows at its left edge.
  EXPECT_EQ(uitest::Hex(PaintedAt(form.fixed, 0, ODS_SELECTED, 1, 10)), uitest::Hex(0xDDAC84));
  // The same pixel as above, now unselected, shows the background, so the frame belongs to the
  // selected state alone.
  EXPECT_EQ(uitest::Hex(PaintedAt(form.fixed, 0, 0, 1, 10)), uitest::Hex(GetSysColor(COLOR_WINDOW)));
  // The icon sits 4 pixels in, centred on the entry's height.
  EXPECT_EQ(uitest::Hex(PaintedAt(form.fixed, 0, 0, 4 + 8, 10)), uitest::Hex(0x0000FF));
}

// The cache is replaced when either side is too small, and the new one takes the entry's exact
// size, not the larger of old and new. After 200 by 18, an entry of 150 by 26 is too tall, so the
// width shrinks to 150; 120 by 18 then fits and changes nothing. The cases must run in this order.
TEST_F(DropListTest, ItemCacheGrowsOnlyWhenAnEntryDoesNotFit) {
  HWND c = form.fixed.combo;
  struct Case {
    int w, h, cacheW, cacheH;
  } cases[] = {{200, 18, 200, 18}, {150, 26, 150, 26}, {120, 18, 150, 26}, {150, 26, 150, 26}};
  HDC dc = GetDC(c);
  for (const Case& k : cases) {
    DRAWITEMSTRUCT dis = {};
    dis.CtlType = ODT_COMBOBOX;
    dis.hwndItem = c;
    dis.hDC = dc;
    dis.itemID = 1;
    dis.rcItem = {0, 0, k.w, k.h};
    uint32_t h = 0;
    EXPECT_EQ(form.fixed.OnOwnerMessage(dlg, WM_DRAWITEM, IDC_DROP_FIXED, (LPARAM)&dis, &h), 1);
    EXPECT_EQ(h, 1u);
    EXPECT_EQ(form.fixed.itemCache.Width(), k.cacheW) << k.w << "x" << k.h;
    EXPECT_EQ(form.fixed.itemCache.Height(), k.cacheH) << k.w << "x" << k.h;
  }
  // Another combo's paint is not claimed.
  DRAWITEMSTRUCT other = {};
  other.hwndItem = form.editable.combo;
  other.hDC = dc;
  other.rcItem = {0, 0, 10, 10};
  uint32_t h = 0;
  form.fixed.OnOwnerMessage(dlg, WM_DRAWITEM, IDC_DROP_EDITABLE, (LPARAM)&other, &h);
  EXPECT_EQ(h, 0u);
  ReleaseDC(c, dc);
}

TEST_F(DropListTest, DetachDestroysTheComboAndForgetsTheEntries) {
  // The handle is saved first because it is still needed after Detach to show that the window
  // itself is gone.
  HWND c = form.fixed.combo;
  form.fixed.Detach();
  EXPECT_FALSE(IsWindow(c));
  EXPECT_EQ(form.fixed.GetCount(), 0);
  EXPECT_TRUE(form.fixed.GetText(false).IsEmpty());
  EXPECT_EQ(form.fixed.AddItem(L"x", -1), 0);  // records only; no combo to hold it
  uint32_t h = 7;
  // A detached list still takes owner messages without harm: it claims nothing and clears the
  // stale 7.
  EXPECT_EQ(form.fixed.OnOwnerMessage(dlg, WM_COMMAND, 0, 0, &h), 0);
  EXPECT_EQ(h, 0u);
  // The edit field is a child of the combo, so destroying the combo must take it along.
  HWND e = form.editable.editField;
  form.editable.Detach();
  EXPECT_EQ(form.editable.hwnd, nullptr);
  EXPECT_FALSE(IsWindow(e));
}

}  // namespace

// The settings pages' bindings: entries 16 px96 high, their own indent, and
// a list made at run time with an id of its own that its hook answers.
TEST_F(DropListTest, PageBindingsAndRunTimeListsMeasureTheirOwnEntries) {
  XDropList attached;
  // For a child window the menu argument carries the control id, here 4321.
  HWND combo = CreateWindowExW(0, L"COMBOBOX", L"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST |
                                   CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                               10, 120, 120, 200, dlg, (HMENU)(intptr_t)4321, nullptr, nullptr);
  // These arguments give a text indent of 4 and entries 16 high, against the 26 and 18 that the
  // one-argument Attach gives in the dialog.
  attached.Attach(combo, 4, false);
  EXPECT_EQ(attached.textIndent, ScaleForDpi(4));
  EXPECT_EQ(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0), ScaleForDpi(16));
  // Detach destroys the combo even when the caller created it, so attaching hands the window over.
  attached.Detach();
  EXPECT_FALSE(IsWindow(combo));

  XDropList made;
  made.CreateCombo(10, 150, 140, 20, dlg);
  ASSERT_NE(made.combo, nullptr);
  EXPECT_EQ(GetParent(made.combo), dlg);
  EXPECT_EQ((LONG)made.controlId, GetWindowLongW(made.combo, GWL_ID));
  EXPECT_TRUE(GetWindowLongW(made.combo, GWL_STYLE) & CBS_OWNERDRAWFIXED);
  EXPECT_EQ((HFONT)SendMessageW(made.combo, WM_GETFONT, 0, 0), made.font.font);
  EXPECT_EQ(made.editField, nullptr);
  MEASUREITEMSTRUCT mis = {};
  mis.CtlID = (UINT)made.controlId;
  mis.CtlType = ODT_COMBOBOX;
  uint32_t h = 0;
  // The dialog's hook knows just its own two lists, so the message is handed to this one directly,
  // as the owner of a run-time list has to do.
  made.OnOwnerMessage(dlg, WM_MEASUREITEM, mis.CtlID, (LPARAM)&mis, &h);
  EXPECT_EQ(h, 1u);
  EXPECT_EQ(mis.itemHeight, (UINT)ScaleForDpi(16));
  made.AddIconItem(L"One", nullptr, -1);
  EXPECT_EQ(SendMessageW(made.combo, CB_GETCOUNT, 0, 0), 1);
  HWND madeWindow = made.combo;
  // The earlier window is destroyed and its entry "One" is not carried over, so a caller has to
  // fill the list again.
  made.CreateCombo(10, 150, 140, 20, dlg);  // a second call replaces the first list
  EXPECT_FALSE(IsWindow(madeWindow));
  EXPECT_EQ(made.GetCount(), 0);
}
