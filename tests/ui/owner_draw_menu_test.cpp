// OwnerDrawMenu: loading a menu resource, items and their records, the
// automatic ids, measuring and painting through the owner hook into a DIB,
// and one real showing of the menu under the test display.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>

#include "DpiScope.h"
#include "OwnerDrawMenu.h"
#include "UiTestSupport.h"
#include "XWindow.h"

namespace {

// Menu 300 of the test resources.
constexpr int kTestMenu = 300;
// Command ids of the items in the resource menu's popup. kPlaceholder marks the spot where a test
// inserts its own items before deleting it.
constexpr UINT kPlain = 31001, kChecked = 31002, kDisabled = 31003, kPlaceholder = 31009;
constexpr UINT kNestedOne = 31011, kNestedDisabled = 31012;

using trvtest::DpiScope;

// Looks the item up by position because separators share the id 0 and cannot be told apart by
// command. If the call fails, the expectation reports the position and the zeroed struct yields
// type 0.
UINT TypeAt(HMENU menu, UINT pos) {
  MENUITEMINFOW mii = {};
  mii.cbSize = sizeof mii;
  mii.fMask = MIIM_FTYPE;
  EXPECT_TRUE(GetMenuItemInfoW(menu, pos, TRUE, &mii)) << pos;
  return mii.fType;
}

// Returns 0 if the lookup fails, since the struct starts zeroed. That is also the id of a
// separator, so a 0 does not tell the two apart.
UINT IdAt(HMENU menu, UINT pos) {
  MENUITEMINFOW mii = {};
  mii.cbSize = sizeof mii;
  mii.fMask = MIIM_ID;
  GetMenuItemInfoW(menu, pos, TRUE, &mii);
  return mii.wID;
}

// Text beyond 127 characters is cut, and a failed call gives an empty string because the buffer
// starts zeroed.
std::wstring TextAt(HMENU menu, UINT pos) {
  wchar_t text[128] = {};
  GetMenuStringW(menu, pos, text, 128, MF_BYPOSITION);
  return text;
}

// A set hides duplicate ids, so a caller that needs one record per item must compare
// items.GetCount() as well.
std::set<uint32_t> RecordIds(OwnerDrawMenu& m) {
  std::set<uint32_t> ids;
  for (int64_t i = 0; i < m.items.GetCount(); ++i) ids.insert(m.items.GetAt(i)->commandId);
  return ids;
}

// Sends the hook a WM_MEASUREITEM for a menu item.
bool Measure(OwnerDrawMenu& m, UINT id, MEASUREITEMSTRUCT& mis) {
  mis = {};
  mis.CtlType = ODT_MENU;
  mis.itemID = id;
  // Starts non-zero so that a hook which returns 0 without writing the flag fails the comparison
  // below. The result and the flag must agree on whether the message was taken.
  uint32_t handled = 7;
  LRESULT r = m.OnOwnerMessage(nullptr, WM_MEASUREITEM, 0, (LPARAM)&mis, &handled);
  EXPECT_EQ(r != 0, handled != 0);
  return handled != 0;
}

// Sends the hook a WM_DRAWITEM painting into the DIB at rect.
bool Draw(OwnerDrawMenu& m, UINT id, uitest::Dib& dib, RECT rect, UINT itemState = 0) {
  DRAWITEMSTRUCT dis = {};
  dis.CtlType = ODT_MENU;
  dis.itemID = id;
  dis.itemAction = ODA_DRAWENTIRE;
  dis.itemState = itemState;
  // For menus, hwndItem carries the handle of the menu that holds the item, not a window.
  // GetSubMenu gives null here for a menu whose first entry opens no submenu.
  dis.hwndItem = (HWND)GetSubMenu(m.menuHandle, 0);
  dis.hDC = dib.dc;
  dis.rcItem = rect;
  // Non-zero for the same reason as in Measure: an untouched flag must not look like a refusal.
  uint32_t handled = 7;
  LRESULT r = m.OnOwnerMessage(nullptr, WM_DRAWITEM, 0, (LPARAM)&dis, &handled);
  EXPECT_EQ(r != 0, handled != 0);
  return handled != 0;
}

// Right and bottom are exclusive, as in GDI rectangles: {3, 2, 19, 18} covers 16 x 16 = 256
// pixels.
int CountColour(const uitest::Dib& dib, RECT area, COLORREF c) {
  int n = 0;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x)
      if (dib.At(x, y) == c) ++n;
  return n;
}

}  // namespace

TEST(OwnerDrawMenu, LoadMakesEveryItemBelowTheTopRowOwnerDrawnWithOneRecordEach) {
  // Fixes the scale for the test, since sizes and positions in pixels depend on it.
  DpiScope dpi(96);
  OwnerDrawMenu m;
  ASSERT_TRUE(m.Load(kTestMenu, 0, 0));
  ASSERT_NE(m.menuHandle, nullptr);
  EXPECT_EQ(m.ownsMenu, 1);
  EXPECT_EQ(TypeAt(m.menuHandle, 0) & MFT_OWNERDRAW, 0u) << "the top row stays as it is";

  HMENU popup = GetSubMenu(m.menuHandle, 0);
  HMENU nested = GetSubMenu(popup, 3);
  ASSERT_NE(nested, nullptr);
  // The entry at position 3 opens the nested menu and has a record too. Its id is read from the
  // menu because no constant names it, which makes 4 + 2 + 1 = 7 ids.
  std::set<uint32_t> expected = {kPlain, kChecked, kDisabled, kPlaceholder, kNestedOne,
                                 kNestedDisabled, IdAt(popup, 3)};
  for (HMENU menu : {popup, nested})
    for (int pos = 0; pos < GetMenuItemCount(menu); ++pos)
      EXPECT_NE(TypeAt(menu, pos) & MFT_OWNERDRAW, 0u) << pos;
  // Separators (three of them) have no record.
  EXPECT_EQ(m.items.GetCount(), 7);
  // Seven records and seven distinct ids together show that no item was recorded twice.
  EXPECT_EQ(RecordIds(m), expected);
  // Each record's look shows the item's text.
  OwnerDrawMenuItem* r = m.FindRecord(kNestedOne);
  ASSERT_NE(r, nullptr);
  // Asserted rather than expected, so that the test stops here instead of reading element 0 of an
  // empty list.
  ASSERT_EQ(r->look.texts.count, 2);
  EXPECT_STREQ(DrawList::At<DrawListTextElement>(r->look.texts, 0)->text.GetText(), L"Nested one");

  // The items as the menu holds them.
  MenuItemDesc s = m.GetItem(kChecked);
  EXPECT_EQ(s.commandId, kChecked);
  EXPECT_STREQ(s.text.GetText(), L"Checked item");
  EXPECT_EQ(s.checked, 1);
  EXPECT_EQ(s.disabled, 0);
  EXPECT_EQ(s.separator, 0);
  EXPECT_EQ(m.GetItemById(kNestedDisabled).disabled, 1);
  EXPECT_STREQ(m.GetItemById(0).text.GetText(), L"Top") << "id 0 is the item at position 0";
  MenuItemDesc none = m.GetItemById(39999);
  EXPECT_EQ(none.commandId, 0u);
  EXPECT_TRUE(none.text.IsEmpty());
  EXPECT_EQ(none.checked + none.disabled + none.separator, 0);

  // Loading again starts from scratch.
  ASSERT_TRUE(m.Load(kTestMenu, 20, 20));
  // 7 and not 14: the records of the first load must be gone before the second load adds its own.
  EXPECT_EQ(m.items.GetCount(), 7);
  EXPECT_EQ(m.iconWidth, 20);
}

TEST(OwnerDrawMenu, MissingResourceLeavesNoMenuAndTheHookIgnoresPainting) {
  OwnerDrawMenu m;
  EXPECT_FALSE(m.Load(399, 16, 16));
  EXPECT_EQ(m.menuHandle, nullptr);
  EXPECT_EQ(m.items.GetCount(), 0);
  uitest::Dib dib(50, 20);
  // menuHandle is null here, so Draw passes a null hwndItem. The hook must refuse the item without
  // relying on a menu.
  EXPECT_FALSE(Draw(m, kPlain, dib, {0, 0, 50, 20}));
  MEASUREITEMSTRUCT mis;
  EXPECT_FALSE(Measure(m, kPlain, mis));
}

TEST(OwnerDrawMenu, IconSizeFollowsTheScreenScale) {
  struct Case {
    int dpi, size;
  };
  // The size does not follow the scale smoothly. 16 * 110 / 96 is about 18, yet 110 dpi stays at
  // 16, while 120 dpi gives exactly 20. At 384 dpi the same sum gives 64, but the size stops at
  // 48.
  const Case cases[] = {{96, 16}, {110, 16}, {120, 20}, {144, 24}, {192, 32}, {288, 48}, {384, 48}};
  for (const Case& c : cases) {
    DpiScope dpi(c.dpi);
    OwnerDrawMenu m;
    m.ChooseIconSize();
    EXPECT_EQ(m.iconWidth, c.size) << c.dpi;
    EXPECT_EQ(m.iconHeight, c.size) << c.dpi;
    // Sizes given by the form are kept.
    ASSERT_TRUE(m.Load(kTestMenu, 18, 18));
    EXPECT_EQ(m.iconWidth, 18);
    EXPECT_EQ(m.iconHeight, 18);
  }
}

// The only test of this program that lets the menu pick ids.
TEST(OwnerDrawMenu, ItemsWithoutAnIdTakeConsecutiveAutomaticIdsFrom53000) {
  // Peeking uses up no id: the first insert below still gets 53000. The count belongs to the
  // process and not to one menu, so an automatic id taken earlier in the same run would shift
  // these figures.
  EXPECT_EQ(PeekAutomaticMenuId(), 53000u) << "a new process starts at 53000";
  OwnerDrawMenu m;
  m.menuHandle = CreatePopupMenu();
  MenuItemDesc a;
  a.text = L"First";
  MenuItemDesc b;
  b.text = L"Second";
  b.itemData = 0x1234567;
  // Neither description sets commandId, which is what asks for an automatic id. Position -1
  // appends, so the second item ends up at position 1.
  const uint32_t first = m.InsertItem(-1, 0, a);
  const uint32_t second = m.InsertItem(-1, 0, b);
  EXPECT_EQ(first, 53000u);
  EXPECT_EQ(second, 53001u);
  EXPECT_EQ(PeekAutomaticMenuId(), 53002u);
  ASSERT_EQ(GetMenuItemCount(m.menuHandle), 2);
  EXPECT_EQ(IdAt(m.menuHandle, 1), second);
  EXPECT_NE(TypeAt(m.menuHandle, 1) & MFT_OWNERDRAW, 0u);
  EXPECT_EQ(m.GetItemById(second).itemData, 0x1234567u);
  EXPECT_STREQ(m.GetItemById(second).text.GetText(), L"Second");
  EXPECT_EQ(m.items.GetCount(), 0) << "InsertItem keeps no record";
}

TEST(OwnerDrawMenu, AddItemInsertsBeforeACommandInAscendingOrder) {
  DpiScope dpi(96);
  OwnerDrawMenu m;
  ASSERT_TRUE(m.Load(kTestMenu, 0, 0));
  HMENU popup = GetSubMenu(m.menuHandle, 0);
  // Counted while the placeholder is still in the popup, which the positions worked out below
  // depend on.
  const int before = GetMenuItemCount(popup);
  for (int k = 1; k <= 3; ++k) {
    MenuItemDesc desc;
    wchar_t text[64];
    wsprintfW(text, L"Using %d %s", k, k == 1 ? L"Encoder" : L"Encoders");
    desc.text = text;
    desc.commandId = 12344 + k;
    desc.checked = k == 2 ? 1 : 0;
    // Inserting before the same neighbour each time keeps the order of the calls: 1 P, then 1 2 P,
    // then 1 2 3 P. Inserting at a fixed position would reverse it.
    EXPECT_EQ(m.AddItem(desc, kPlaceholder, nullptr), 12344u + k);
    EXPECT_EQ(desc.commandId, 12344u + k);
  }
  // With MF_BYCOMMAND the system also searches submenus, so the top-level handle is enough to
  // delete an item of the popup.
  EXPECT_TRUE(DeleteMenu(m.menuHandle, kPlaceholder, MF_BYCOMMAND));
  // Three items were added and the placeholder removed: before + 3 - 1.
  ASSERT_EQ(GetMenuItemCount(popup), before + 2);
  // Holds because the placeholder is the last item of the popup, so its old position goes to the
  // first inserted item.
  const int at = before - 1;  // where the placeholder stood
  EXPECT_EQ(TextAt(popup, at), L"Using 1 Encoder");
  EXPECT_EQ(TextAt(popup, at + 1), L"Using 2 Encoders");
  EXPECT_EQ(TextAt(popup, at + 2), L"Using 3 Encoders");
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(IdAt(popup, at + k - 1), 12344u + k);
    EXPECT_NE(TypeAt(popup, at + k - 1) & MFT_OWNERDRAW, 0u);
    EXPECT_NE(m.FindRecord(12344 + k), nullptr);
    EXPECT_EQ(m.IsItemChecked(12344 + k), k == 2) << k;
  }
  // The placeholder was deleted straight from the menu, behind the object's back, so its record is
  // still among the first 7.
  EXPECT_EQ(m.items.GetCount(), 7 + 3);

  // A separator at the end: owner-drawn, no record.
  m.AppendSeparator();
  // AppendSeparator works on menuHandle itself, so the separator is looked for in the top row and
  // not in the popup.
  const int last = GetMenuItemCount(m.menuHandle) - 1;
  EXPECT_EQ(TypeAt(m.menuHandle, last) & (MFT_SEPARATOR | MFT_OWNERDRAW),
            (UINT)(MFT_SEPARATOR | MFT_OWNERDRAW));
  EXPECT_EQ(m.items.GetCount(), 10);
}

TEST(OwnerDrawMenu, AddItemWithoutBeforeIdGoesToTheTopAndDisabledItemsAreGreyed) {
  OwnerDrawMenu m;
  m.menuHandle = CreatePopupMenu();
  // An item that is already there lets the test tell insertion at the top from appending.
  AppendMenuW(m.menuHandle, MF_STRING, 700, L"Old");
  MenuItemDesc desc;
  desc.text = L"New";
  desc.commandId = 701;
  desc.disabled = 1;
  EXPECT_EQ(m.AddItem(desc, 0, nullptr), 701u);
  EXPECT_EQ(IdAt(m.menuHandle, 0), 701u);
  EXPECT_NE(GetMenuState(m.menuHandle, 701, MF_BYCOMMAND) & MF_GRAYED, 0u);
  EXPECT_EQ(m.GetItemById(701).disabled, 1);
}

// The item draws its caption as the system's menus show it; the menu keeps
// the caption as it was given.
TEST(OwnerDrawMenu, CaptionsFollowTheMenuAmpersandRules) {
  // Pairs are read from the left: a double ampersand shows as one, and a single one is dropped. In
  // "&&&Open" the first two give "&" and the third vanishes, which leaves "&Open". A lone
  // ampersand at the end vanishes too.
  struct Case {
    const wchar_t* caption;
    const wchar_t* shown;
  } cases[] = {
      {L"Trim Start && Ending Spaces", L"Trim Start & Ending Spaces"},
      {L"View Current Error && Information Logs", L"View Current Error & Information Logs"},
      {L"Save &As", L"Save As"},
      {L"&&&Open", L"&Open"},
      {L"A &&&& B", L"A && B"},
      {L"Ends with &", L"Ends with "},
      {L"Plain", L"Plain"},
  };
  OwnerDrawMenu m;
  m.menuHandle = CreatePopupMenu();
  uint32_t id = 720;
  for (const Case& c : cases) {
    EXPECT_STREQ(MenuCaptionAsShown(c.caption).GetText(), c.shown) << c.caption;
    MenuItemDesc desc;
    desc.text = c.caption;
    // Gives the captions the ids 721 to 727, so that FindRecord and GetItemById find the item just
    // added and not an earlier one.
    desc.commandId = ++id;
    ASSERT_EQ(m.AddItem(desc, 0, nullptr), id);
    OwnerDrawMenuItem* r = m.FindRecord(id);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->look.texts.count, 2);
    for (int t = 0; t < 2; ++t)  // the enabled and the greyed text
      EXPECT_STREQ(DrawList::At<DrawListTextElement>(r->look.texts, t)->text.GetText(), c.shown) << c.caption;
    // Only the look has the ampersands resolved. The menu must keep them, or the mnemonic would be
    // lost and a later rebuild of the look would resolve the text a second time.
    EXPECT_STREQ(m.GetItemById(id).text.GetText(), c.caption);
  }
  // The item is measured by what it shows.
  MenuItemDesc marked, bare;
  marked.text = L"Save &As";
  marked.commandId = 790;
  bare.text = L"Save As";
  bare.commandId = 791;
  m.AddItem(marked, 0, nullptr);
  m.AddItem(bare, 0, nullptr);
  MEASUREITEMSTRUCT a = {}, b = {};
  ASSERT_TRUE(Measure(m, 790, a));
  ASSERT_TRUE(Measure(m, 791, b));
  EXPECT_EQ(a.itemWidth, b.itemWidth);
}

TEST(OwnerDrawMenu, AddItemWithoutAMenuReportsNothingInserted) {
  OwnerDrawMenu m;
  EXPECT_FALSE(m.Load(399, 16, 16));
  MenuItemDesc desc;
  desc.text = L"Nowhere";
  desc.commandId = 702;
  EXPECT_EQ(m.AddItem(desc, 0, nullptr), 0u);
  // AddItem writes the outcome back into the description, so after a failure the caller is not
  // left holding the id of an item that does not exist.
  EXPECT_EQ(desc.commandId, 0u);
  EXPECT_EQ(m.items.GetCount(), 0) << "no record for an item that is not there";
  EXPECT_EQ(m.InsertItem(0, 0, desc), 0u);
}

TEST(OwnerDrawMenu, AddItemBeforeAMissingCommandLandsAtTheEndOfTheMenu) {
  OwnerDrawMenu m;
  ASSERT_TRUE(m.Load(kTestMenu, 16, 16));
  MenuItemDesc desc;
  desc.text = L"Appended";
  desc.commandId = 704;
  // The system appends an item whose neighbour is not found.
  EXPECT_EQ(m.AddItem(desc, 39999, nullptr), 704u);
  // The end meant here is that of the top-level menu, not of the popup where the other commands
  // are. Unlike the loaded top row, the added item is owner-drawn.
  const int last = GetMenuItemCount(m.menuHandle) - 1;
  EXPECT_EQ(IdAt(m.menuHandle, last), 704u);
  EXPECT_NE(TypeAt(m.menuHandle, last) & MFT_OWNERDRAW, 0u);
  EXPECT_NE(m.FindRecord(704), nullptr);
}

TEST(OwnerDrawMenu, CheckMarksAreReadFromTheMenuAndUpdateItemRebuildsTheLook) {
  OwnerDrawMenu m;
  ASSERT_TRUE(m.Load(kTestMenu, 16, 16));
  EXPECT_TRUE(m.IsItemChecked(kChecked));
  EXPECT_FALSE(m.IsItemChecked(kPlain));
  EXPECT_FALSE(m.IsItemChecked(39999));
  // Changed through the system and not through the object, so a check state cached in the records
  // would give the old answers below.
  CheckMenuItem(m.menuHandle, kPlain, MF_BYCOMMAND | MF_CHECKED);
  CheckMenuItem(m.menuHandle, kChecked, MF_BYCOMMAND | MF_UNCHECKED);
  EXPECT_TRUE(m.IsItemChecked(kPlain));
  EXPECT_FALSE(m.IsItemChecked(kChecked));

  // A new text reaches the look once the item is updated.
  MENUITEMINFOW mii = {};
  mii.cbSize = sizeof mii;
  mii.fMask = MIIM_STRING;
  // dwTypeData is not const because the struct also serves for reading. SetMenuItemInfoW does not
  // write through it, so the cast on a literal does no harm.
  mii.dwTypeData = const_cast<wchar_t*>(L"Renamed");
  SetMenuItemInfoW(m.menuHandle, kNestedOne, FALSE, &mii);
  OwnerDrawMenuItem* r = m.FindRecord(kNestedOne);
  ASSERT_NE(r, nullptr);
  // The look was built when the record was made, so a change in the menu alone leaves the old
  // caption there.
  EXPECT_STREQ(DrawList::At<DrawListTextElement>(r->look.texts, 0)->text.GetText(), L"Nested one");
  HICON icon = uitest::MakeIcon(RGB(0, 200, 0), 16);
  // The record is rebuilt in place: `r`, fetched before the call, is used again afterwards to read
  // the new look.
  m.UpdateItem(kNestedOne, icon);
  EXPECT_STREQ(DrawList::At<DrawListTextElement>(r->look.texts, 0)->text.GetText(), L"Renamed");
  EXPECT_EQ(r->look.icons.count, 2) << "one copy for the normal look, one for the hot one";
  m.UpdateItem(39999, icon);  // no record: nothing happens
  EXPECT_EQ(m.items.GetCount(), 7);
  DestroyIcon(icon);
}

TEST(OwnerDrawMenu, MeasuringSeparatorsItemsAndOthers) {
  DpiScope dpi(96);
  OwnerDrawMenu m;
  ASSERT_TRUE(m.Load(kTestMenu, 0, 0));
  MEASUREITEMSTRUCT mis;
  ASSERT_TRUE(Measure(m, 0, mis)) << "separators have the id 0";
  EXPECT_EQ(mis.itemWidth, 0u);
  EXPECT_EQ(mis.itemHeight, 9u);

  ASSERT_TRUE(Measure(m, kPlain, mis));
  SIZE layout = {};
  // Serves as the reference for the hook's answer: the width is taken over as it is, and the
  // height is the larger of layout and icon, plus 2.
  m.FindRecord(kPlain)->look.Layout(&layout);
  EXPECT_EQ(mis.itemWidth, (UINT)layout.cx);
  // At 96 dpi the icon column takes 16 + 3 = 19 pixels, and the text begins 10 pixels further
  // right.
  EXPECT_GT(mis.itemWidth, 19u + 10u) << "the text starts right of the icon column";
  EXPECT_GE(mis.itemHeight, (UINT)m.iconHeight + 2);
  EXPECT_EQ(mis.itemHeight, (UINT)std::max<int>(layout.cy, m.iconHeight) + 2);
  // A longer text measures wider.
  MEASUREITEMSTRUCT longer;
  ASSERT_TRUE(Measure(m, kNestedDisabled, longer));
  EXPECT_GT(longer.itemWidth, mis.itemWidth);
  // A large icon column makes the items taller.
  OwnerDrawMenu big;
  ASSERT_TRUE(big.Load(kTestMenu, 48, 48));
  ASSERT_TRUE(Measure(big, kPlain, mis));
  // The layout is 2 + 48 = 50 high, which beats the icon height of 48, and the usual 2 are added
  // to make 52. The item is not checked, so room for the mark is kept in any case.
  EXPECT_EQ(mis.itemHeight, 2u + 48u + 2u) << "the check mark image sits 2 pixels down";

  EXPECT_FALSE(Measure(m, 39999, mis)) << "no record: left to the system";
  MEASUREITEMSTRUCT control = {};
  control.CtlType = ODT_BUTTON;
  control.itemID = kPlain;
  // Non-zero at first, so the 0 expected below must have been written by the hook. The button
  // carries the id of a real menu item, which leaves CtlType as the thing that sets it apart.
  uint32_t handled = 1;
  EXPECT_EQ(m.OnOwnerMessage(nullptr, WM_MEASUREITEM, 0, (LPARAM)&control, &handled), 0);
  EXPECT_EQ(handled, 0u);
  EXPECT_EQ(m.OnOwnerMessage(nullptr, WM_PAINT, 0, 0, &handled), 0);
  EXPECT_EQ(handled, 0u);
}

// Painting sets the look's minimum size to the item's rectangle; measuring
// again (every showing of the menu) must not come back larger.
TEST(OwnerDrawMenu, MeasuringAfterPaintingGivesTheSameSize) {
  DpiScope dpi(96);
  OwnerDrawMenu m;
  ASSERT_TRUE(m.Load(kTestMenu, 0, 0));
  MEASUREITEMSTRUCT first, again;
  ASSERT_TRUE(Measure(m, kPlain, first));
  uitest::Dib dib(300, 60);
  // The rectangle is deliberately larger than the measured item, by 20 pixels in height, so a
  // minimum size left over from painting would show in the second measurement.
  ASSERT_TRUE(Draw(m, kPlain, dib, {0, 0, 280, (LONG)first.itemHeight + 20}));
  ASSERT_TRUE(Measure(m, kPlain, again));
  EXPECT_EQ(again.itemWidth, first.itemWidth);
  EXPECT_EQ(again.itemHeight, first.itemHeight);
}

TEST(OwnerDrawMenu, SeparatorLineStartsTenPixelsRightOfTheIconColumn) {
  DpiScope dpi(96);
  OwnerDrawMenu m;
  ASSERT_TRUE(m.Load(kTestMenu, 16, 16));
  // Magenta does not occur in the look, so a pixel painted outside the rectangle stands out.
  uitest::Dib dib(240, 30, RGB(255, 0, 255));
  const RECT rc = {20, 10, 220, 19};  // 200 x 9
  ASSERT_TRUE(Draw(m, 0, dib, rc));
  EXPECT_GT(m.separatorLook.fills.count, 0) << "built on first use";
  // c is the icon size plus 3, and mid is the middle one of the 9 rows. The pixel positions below
  // add the rectangle's left edge of 20: the line starts at 20 + 19 + 10 = 49.
  const int c = 16 + 3, mid = 10 + 4;
  EXPECT_EQ(uitest::Hex(dib.At(20, mid)), "F8F8F8") << "icon column";
  EXPECT_EQ(uitest::Hex(dib.At(20 + 19, mid)), "F8F8F8");
  EXPECT_EQ(uitest::Hex(dib.At(20 + 20, mid)), "FFFFFF");
  EXPECT_EQ(uitest::Hex(dib.At(20 + c + 9, mid)), "FFFFFF");
  EXPECT_EQ(uitest::Hex(dib.At(20 + c + 10, mid)), "C4C4C4");
  EXPECT_EQ(uitest::Hex(dib.At(219, mid)), "C4C4C4");
  // The rows directly above and below are white, so the line is one pixel high.
  EXPECT_EQ(uitest::Hex(dib.At(120, mid - 1)), "FFFFFF");
  EXPECT_EQ(uitest::Hex(dib.At(120, mid + 1)), "FFFFFF");
  EXPECT_EQ(uitest::Hex(dib.At(19, mid)), "FF00FF") << "nothing outside the rectangle";
  EXPECT_EQ(uitest::Hex(dib.At(220, mid)), "FF00FF");
  EXPECT_EQ(uitest::Hex(dib.At(100, 9)), "FF00FF");
  EXPECT_EQ(uitest::Hex(dib.At(100, 19)), "FF00FF");

  // Without an icon column the line starts at x 10.
  OwnerDrawMenu plain;
  plain.menuHandle = CreatePopupMenu();
  plain.AppendSeparator();
  uitest::Dib flat(100, 9);
  ASSERT_TRUE(Draw(plain, 0, flat, {0, 0, 100, 9}));
  EXPECT_EQ(uitest::Hex(flat.At(9, 4)), "FFFFFF");
  EXPECT_EQ(uitest::Hex(flat.At(10, 4)), "C4C4C4");
  EXPECT_EQ(uitest::Hex(flat.At(0, 4)), "FFFFFF") << "no icon column";
}

TEST(OwnerDrawMenu, DisabledItemShowsGreyTextAndNoIcon) {
  DpiScope dpi(96);
  OwnerDrawMenu m;
  ASSERT_TRUE(m.Load(kTestMenu, 16, 16));
  HICON icon = uitest::MakeIcon(RGB(0, 200, 0), 16);
  m.UpdateItem(kDisabled, icon);
  m.UpdateItem(kPlain, icon);
  const int h = 22;
  const RECT area = {0, 0, 200, h};
  // Draw passes 0 or ODS_SELECTED but no disabled flag, so the hook has to learn from the menu
  // that the item is disabled.
  for (UINT state : {0u, (UINT)ODS_SELECTED}) {
    uitest::Dib dib(200, h);
    ASSERT_TRUE(Draw(m, kDisabled, dib, area, state));
    // The text starts at 16 + 3 + 10 = 29. The threshold is low because the number of pure grey
    // pixels depends on the font.
    EXPECT_GT(CountColour(dib, {29, 0, 200, h}, 0xC0C0C0), 10) << state;
    EXPECT_EQ(CountColour(dib, area, RGB(0, 0, 0)), 0) << state;
    EXPECT_EQ(CountColour(dib, area, RGB(0, 200, 0)), 0) << "no icon when disabled";
    // COLORREF literals hold blue, green and red in that order, so 0xEBD8A8 is blue EB, green D8
    // and red A8. The strings compared with uitest::Hex use the same order.
    EXPECT_EQ(CountColour(dib, area, 0xEBD8A8), 0) << "no hot frame when disabled";
    // The same item enabled: black text and the icon.
    uitest::Dib on(200, h);
    ASSERT_TRUE(Draw(m, kPlain, on, area, state));
    EXPECT_GT(CountColour(on, {29, 0, 200, h}, RGB(0, 0, 0)), 10);
    EXPECT_EQ(CountColour(on, area, 0xC0C0C0), 0);
    // The icon sits at (3, 2) and is one solid colour, so all 256 pixels must match. A shifted,
    // scaled or clipped icon would fail.
    EXPECT_EQ(CountColour(on, {3, 2, 19, 18}, RGB(0, 200, 0)), 16 * 16);
  }
  DestroyIcon(icon);
}

TEST(OwnerDrawMenu, HotItemShowsTheFrameAndGradient) {
  DpiScope dpi(96);
  OwnerDrawMenu m;
  ASSERT_TRUE(m.Load(kTestMenu, 16, 16));
  const RECT area = {0, 0, 200, 22};
  // The same item is drawn twice in the same area, so ODS_SELECTED accounts for the differences.
  uitest::Dib hot(200, 22), cold(200, 22);
  ASSERT_TRUE(Draw(m, kPlain, hot, area, ODS_SELECTED));
  ASSERT_TRUE(Draw(m, kPlain, cold, area, 0));
  // The frame starts at x 1 and ends at x 198, one pixel in from either side, but uses the full
  // height from row 0 to row 21.
  EXPECT_EQ(uitest::Hex(hot.At(1, 0)), "EBD8A8");
  EXPECT_EQ(uitest::Hex(hot.At(198, 21)), "EBD8A8");
  EXPECT_EQ(uitest::Hex(hot.At(3, 2)), "F7F4EC") << "the gradient's top row";
  EXPECT_EQ(uitest::Hex(hot.At(0, 5)), "F8F8F8") << "the column left of the frame";
  EXPECT_EQ(uitest::Hex(cold.At(1, 0)), "F8F8F8");
  EXPECT_EQ(uitest::Hex(cold.At(150, 2)), "FFFFFF");
}

TEST(OwnerDrawMenu, CheckedItemWithAnIconShowsBoxBracketsAndTick) {
  DpiScope dpi(96);
  OwnerDrawMenu m;
  ASSERT_TRUE(m.Load(kTestMenu, 16, 16));
  HICON icon = uitest::MakeIcon(RGB(0, 200, 0), 16);
  m.UpdateItem(kChecked, icon);
  // c is the icon size plus 3, as for separators. The right-hand parts are given relative to w and
  // the tick relative to the middle row, since they move with the item's size.
  const int w = 200, h = 22, c = 19, mid = h / 2;
  uitest::Dib dib(w, h);
  ASSERT_TRUE(Draw(m, kChecked, dib, {0, 0, w, h}));
  // The box round the icon.
  EXPECT_EQ(uitest::Hex(dib.At(1, 1)), "CDBA8A");
  EXPECT_EQ(uitest::Hex(dib.At(c + 1, 10)), "CDBA8A");
  EXPECT_EQ(uitest::Hex(dib.At(2, 10)), "EAE5DC");
  EXPECT_EQ(uitest::Hex(dib.At(c, 10)), "EAE5DC");
  EXPECT_EQ(CountColour(dib, {3, 2, 19, 18}, RGB(0, 200, 0)), 16 * 16) << "the icon over it";
  // Brackets round the text area, on a tinted background.
  EXPECT_EQ(uitest::Hex(dib.At(c + 5, 10)), "CDBA8A");
  EXPECT_EQ(uitest::Hex(dib.At(c + 6, 1)), "CDBA8A");
  EXPECT_EQ(uitest::Hex(dib.At(w - 2, 10)), "CDBA8A");
  EXPECT_EQ(uitest::Hex(dib.At(w - 3, h - 2)), "CDBA8A");
  EXPECT_EQ(uitest::Hex(dib.At(150, 3)), "FFF9F3");
  // The tick at the right end.
  EXPECT_EQ(uitest::Hex(dib.At(w - 11, mid + 3)), "000000");
  EXPECT_EQ(uitest::Hex(dib.At(w - 8, mid + 2)), "000000");
  // Unchecked, none of it.
  CheckMenuItem(m.menuHandle, kChecked, MF_BYCOMMAND | MF_UNCHECKED);
  uitest::Dib off(w, h);
  ASSERT_TRUE(Draw(m, kChecked, off, {0, 0, w, h}));
  EXPECT_EQ(CountColour(off, {0, 0, w, h}, 0xCDBA8A), 0);
  // The caption ends left of x 150, so black pixels in this part could only belong to the tick.
  EXPECT_EQ(CountColour(off, {150, 0, w, h}, RGB(0, 0, 0)), 0);
  EXPECT_EQ(CountColour(off, {0, 0, w, h}, 0xFFF9F3), 0);
  DestroyIcon(icon);
}

TEST(OwnerDrawMenu, CheckedItemWithoutAnIconGetsTheSystemCheckMark) {
  DpiScope dpi(96);
  OwnerDrawMenu m;
  ASSERT_TRUE(m.Load(kTestMenu, 16, 16));
  const int w = 200, h = 22;
  uitest::Dib dib(w, h);
  ASSERT_TRUE(Draw(m, kChecked, dib, {0, 0, w, h}));
  // The mark is ANDed into the icon column: dark pixels there, the column's
  // grey elsewhere, and none of the drawn check's box, brackets or tick.
  int dark = 0;
  for (int y = 2; y < 18; ++y)
    for (int x = 4; x < 20; ++x) {
      COLORREF p = dib.At(x, y);
      // All three channels must be in the lower half, which leaves out the column's F8F8F8.
      if (GetRValue(p) < 0x80 && GetGValue(p) < 0x80 && GetBValue(p) < 0x80) ++dark;
    }
  // The exact shape is the system's choice, so just a handful of dark pixels is asked for.
  EXPECT_GT(dark, 3);
  EXPECT_EQ(uitest::Hex(dib.At(1, 1)), "F8F8F8");
  EXPECT_EQ(CountColour(dib, {0, 0, w, h}, 0xCDBA8A), 0);
  EXPECT_EQ(CountColour(dib, {0, 0, w, h}, 0xFFF9F3), 0);
  EXPECT_EQ(CountColour(dib, {150, 0, w, h}, RGB(0, 0, 0)), 0);
  // Unchecked: the column is plain.
  uitest::Dib off(w, h);
  ASSERT_TRUE(Draw(m, kPlain, off, {0, 0, w, h}));
  // The columns 0 to 19 are compared in full, 20 * 22 = 440 pixels, so a single stray pixel of a
  // mark fails the test.
  EXPECT_EQ(CountColour(off, {0, 0, 20, h}, 0xF8F8F8), 20 * h);

  // In a menu without an icon size the drawn check is used instead.
  OwnerDrawMenu flat;
  flat.menuHandle = CreatePopupMenu();
  MenuItemDesc desc;
  desc.text = L"Flat";
  desc.commandId = 703;
  desc.checked = 1;
  ASSERT_EQ(flat.AddItem(desc, 0, nullptr), 703u);
  uitest::Dib tick(w, h);
  ASSERT_TRUE(Draw(flat, 703, tick, {0, 0, w, h}));
  EXPECT_EQ(uitest::Hex(tick.At(w - 11, h / 2 + 3)), "000000");
  EXPECT_EQ(uitest::Hex(tick.At(150, 3)), "FFF9F3");
}

TEST(OwnerDrawMenu, PaintedItemLandsAtItsRectangleThroughTheBackBuffer) {
  DpiScope dpi(96);
  OwnerDrawMenu m;
  ASSERT_TRUE(m.Load(kTestMenu, 16, 16));
  uitest::Dib dib(260, 80, RGB(255, 0, 255));
  // The right and bottom edges are exclusive: the last painted pixel is (229, 61), while x 230 and
  // y 62 must stay magenta.
  ASSERT_TRUE(Draw(m, kPlain, dib, {30, 40, 230, 62}));
  EXPECT_EQ(uitest::Hex(dib.At(30, 40)), "F8F8F8");
  EXPECT_EQ(uitest::Hex(dib.At(229, 61)), "FFFFFF");
  EXPECT_EQ(uitest::Hex(dib.At(29, 40)), "FF00FF");
  EXPECT_EQ(uitest::Hex(dib.At(230, 61)), "FF00FF");
  EXPECT_EQ(uitest::Hex(dib.At(30, 62)), "FF00FF");
  // The buffer needs the size of the item, 230 - 30 by 62 - 40, and not its position in the
  // target.
  EXPECT_GE(m.backBuffer.Width(), 200);
  EXPECT_GE(m.backBuffer.Height(), 22);
  // A smaller item later does not shrink the buffer; a taller one grows it.
  ASSERT_TRUE(Draw(m, kPlain, dib, {0, 0, 100, 10}));
  EXPECT_GE(m.backBuffer.Width(), 200);
  ASSERT_TRUE(Draw(m, kPlain, dib, {0, 0, 100, 30}));
  EXPECT_GE(m.backBuffer.Width(), 200);
  EXPECT_GE(m.backBuffer.Height(), 30);
}

TEST(OwnerDrawMenu, ClearAndDestructorDestroyAnOwnedMenuOnly) {
  // A copy of the handle, so that IsMenu can still be asked after the object has dropped its own.
  HMENU loaded = nullptr;
  {
    OwnerDrawMenu m;
    ASSERT_TRUE(m.Load(kTestMenu, 16, 16));
    loaded = m.menuHandle;
    uitest::Dib dib(100, 20);
    // Drawing a separator and an item first builds the separator look and the back buffer, so that
    // Clear has something to release.
    Draw(m, 0, dib, {0, 0, 100, 9});
    Draw(m, kPlain, dib, {0, 0, 100, 20});
    EXPECT_TRUE(IsMenu(loaded));
    m.Clear();
    EXPECT_FALSE(IsMenu(loaded));
    EXPECT_EQ(m.menuHandle, nullptr);
    EXPECT_EQ(m.items.GetCount(), 0);
    EXPECT_EQ(m.separatorLook.fills.count, 0);
    EXPECT_EQ(m.backBuffer.bitmap, nullptr);
    // Clear leaves the ownership flag alone, so the menu loaded next is destroyed by the object
    // again.
    EXPECT_EQ(m.ownsMenu, 1);
    ASSERT_TRUE(m.Load(kTestMenu, 16, 16));
    loaded = m.menuHandle;
  }
  EXPECT_FALSE(IsMenu(loaded)) << "the destructor destroys it";

  HMENU kept = CreatePopupMenu();
  {
    OwnerDrawMenu m;
    // Tells the object that the handle belongs to the test, which destroys it itself at the end.
    m.ownsMenu = 0;
    m.menuHandle = kept;
    m.Clear();
    EXPECT_EQ(m.menuHandle, nullptr);
    EXPECT_EQ(m.ownsMenu, 0) << "Clear keeps it";
    // Set once more because Clear dropped it. This way the destructor, too, meets a menu that it
    // must leave alive.
    m.menuHandle = kept;
  }
  EXPECT_TRUE(IsMenu(kept));
  DestroyMenu(kept);
}

// ---- The menu shown for real ----

namespace {

// Owner of the shown menu: passes its messages to the hook and counts those the hook took. The
// counters are atomic because the driver's thread reads `drawn` while the window's thread is still
// painting.
class MenuOwnerWindow : public XWindow {
 public:
  OwnerDrawMenu menu;
  std::atomic<int> measured{0}, drawn{0}, drawnHot{0};
  LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                    uint32_t* handledFlag) override {
    const LRESULT r = menu.OnOwnerMessage(window, message, wParam, lParam, handledFlag);
    if (*handledFlag) {
      if (message == WM_MEASUREITEM) ++measured;
      if (message == WM_DRAWITEM) {
        ++drawn;
        // lParam points to a DRAWITEMSTRUCT for this message alone, so the cast has to stay behind
        // the check.
        if (reinterpret_cast<DRAWITEMSTRUCT*>(lParam)->itemState & ODS_SELECTED) ++drawnHot;
      }
    }
    return r;
  }
};

// "#32768" is the system's window class for menus. The search goes on from the last hit because
// hidden menu windows may come first. It is not limited to this process.
HWND FindShownMenu() {
  HWND w = nullptr;
  while ((w = FindWindowExW(nullptr, w, L"#32768", nullptr)) != nullptr)
    if (IsWindowVisible(w)) return w;
  return nullptr;
}

// Waits on its own thread for the menu to show, notes some of its pixels and
// then sends the keys.
struct MenuDriver {
  // The thread uses `this`, so the driver must outlive it. Join has to run before the driver goes
  // away, as destroying a joinable std::thread ends the program.
  std::thread thread;
  std::atomic<bool> seen{false};
  // Plain fields written by the thread, so they may be read only after Join. CLR_INVALID means
  // that nothing has been sampled yet.
  COLORREF column = CLR_INVALID, hotFrame = CLR_INVALID;
  // Must be called before the menu is shown: TrackPopupMenu blocks its caller until the menu
  // closes, so the keys have to come from another thread.
  void Start(HWND owner, bool select, const std::atomic<int>* drawn, int items) {
    // The counter runs on across showings, so it is read here, before the menu opens. In the
    // second showing it already stands at 7 or more, and without this the wait would end at once.
    const int drawnBefore = drawn->load();
    thread = std::thread([this, owner, select, drawn, drawnBefore, items] {
      HWND shown = nullptr;
      // The unsigned difference stays right even when the tick count wraps round to 0.
      for (DWORD start = GetTickCount(); !shown && GetTickCount() - start < uitest::kDeadlineMs;) {
        Sleep(10);
        shown = FindShownMenu();
      }
      if (!shown) {
        // No menu appeared in time. This asks the owner to leave menu mode, so that a
        // TrackPopupMenu call still in progress can return, and `seen` stays false for the test to
        // report.
        PostMessageW(owner, WM_CANCELMODE, 0, 0);
        return;
      }
      seen = true;
      // A menu just shown may not be painted yet: on a busy machine a key can
      // reach it before its first paint, and the hot item is then drawn while
      // the rest of the menu is still blank. It is looked at once the owner
      // has drawn every item of this showing.
      for (DWORD start = GetTickCount();
           drawn->load() - drawnBefore < items && GetTickCount() - start < uitest::kDeadlineMs;)
        Sleep(10);
      if (select) {
        // Posted to the owner because the menu's modal loop runs on that window's thread and takes
        // keys from its message queue.
        PostMessageW(owner, WM_KEYDOWN, VK_DOWN, 0);
        // The first item turns hot once the menu has taken the key and
        // repainted: look for its frame until it shows.
        for (DWORD start = GetTickCount();
             hotFrame == CLR_INVALID && GetTickCount() - start < uitest::kDeadlineMs; Sleep(20))
          Sample(shown);
      } else {
        Sample(shown);
      }
      // A pause so the menu can be looked at on the test display.
      if (const char* hold = getenv("TRV_MENU_HOLD_MS")) Sleep(atoi(hold));
      if (select)
        PostMessageW(owner, WM_KEYDOWN, VK_RETURN, 0);
      else
        PostMessageW(owner, WM_KEYDOWN, VK_ESCAPE, 0);
    });
  }
  void Join() {
    if (thread.joinable()) thread.join();
  }
  // Reads the icon column's colour and looks for the hot item's frame.
  void Sample(HWND shown) {
    // Without a DC the fields keep their values, so the polling loop simply tries again.
    HDC dc = GetDC(shown);
    if (!dc) return;
    RECT r;
    GetClientRect(shown, &r);
    // x 6 lies well inside the icon column, which is 20 pixels wide at 96 dpi.
    column = GetPixel(dc, 6, r.bottom / 2);
    // The first item is within the top 40 rows. The break leaves just the inner loop, and the test
    // of hotFrame then ends the outer one.
    for (int y = 0; y < 40 && hotFrame == CLR_INVALID; ++y)
      for (int x = 0; x < r.right; ++x)
        if (GetPixel(dc, x, y) == 0xEBD8A8) {
          hotFrame = 0xEBD8A8;
          break;
        }
    ReleaseDC(shown, dc);
  }
};

}  // namespace

TEST(OwnerDrawMenuOnScreen, TheSystemMeasuresAndDrawsTheItemsThroughTheHook) {
  DpiScope dpi(96);
  MenuOwnerWindow w;
  RECT r = {60, 60, 260, 160};
  w.CreateWnd(r, WS_POPUP | WS_VISIBLE, 0, nullptr);
  ASSERT_NE(w.hwnd, nullptr);
  ASSERT_TRUE(w.menu.Load(kTestMenu, 0, 0));
  HICON icon = uitest::MakeIcon(RGB(0, 160, 0), 16);
  w.menu.UpdateItem(kChecked, icon);
  // A popup menu's owner should be in the foreground while the menu is tracked. The pumping
  // afterwards lets the activation and the first paint go through.
  SetForegroundWindow(w.hwnd);
  uitest::PumpFor(100);
  HMENU popup = GetSubMenu(w.menu.menuHandle, 0);

  // Down selects the first item, Enter chooses it.
  MenuDriver choose;
  choose.Start(w.hwnd, true, &w.drawn, 7);
  // TPM_RETURNCMD makes the call return the chosen id, or 0 if nothing was chosen, instead of a
  // mere success value.
  const BOOL chosen =
      TrackPopupMenu(popup, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, 80, 80, 0, w.hwnd, nullptr);
  // Waits for the thread to finish before its results are read and before the next showing starts.
  choose.Join();
  EXPECT_TRUE(choose.seen);
  EXPECT_EQ(chosen, (BOOL)kPlain);
  EXPECT_GE(w.measured.load(), 7) << "five items and two separators";
  EXPECT_GE(w.drawn.load(), 7);
  EXPECT_GE(w.drawnHot.load(), 1);
  EXPECT_EQ(uitest::Hex(choose.column), "F8F8F8") << "the icon column on the screen";
  EXPECT_EQ(uitest::Hex(choose.hotFrame), "EBD8A8") << "the hot item's frame on the screen";

  // Shown at the cursor and left with Esc: nothing chosen.
  MenuDriver leave;
  leave.Start(w.hwnd, false, &w.drawn, 7);
  EXPECT_EQ(TrackPopupMenuAtCursor(popup, w.hwnd), 0u);
  leave.Join();
  EXPECT_TRUE(leave.seen);
  DestroyIcon(icon);
  w.Destroy();
}
