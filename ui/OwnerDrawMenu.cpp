/*
 * Makes menu items owner-drawn and paints them from prebuilt draw lists. Loading a menu or adding
 * an item stores a record under its command id, holding a look whose elements carry state masks.
 * The owner window has to pass its measure and draw messages here; they find the record by id, fit
 * the look to the size wanted and paint it for the item's current state. Separators have no record
 * and share one look. Check marks and disabling are read from the menu at each drawing, while a
 * changed caption or icon needs UpdateItem.
 */
#include "OwnerDrawMenu.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "XWindow.h"

namespace {

// One counter serves all menus, atomic so that two threads asking at once get different ids.
std::atomic<LONG> g_nextAutomaticId{(LONG)kFirstAutomaticMenuId};

// Encoded draw-list coordinates: the far edge, the far edge less n, the middle.
constexpr int32_t kFar = (int32_t)DL_FAR;
// The distance is ORed into the flag bits, so it must not be negative or large enough to touch
// them.
inline int32_t FarLess(int n) { return (int32_t)(DL_FAR | DL_NEGATIVE | (uint32_t)n); }
inline int32_t MidPlus(int n) { return (int32_t)(DL_CENTRE | (uint32_t)n); }
constexpr int32_t kMid = (int32_t)DL_CENTRE;

// Item state bits given to a look before painting.
constexpr uint32_t kStateEnabled = 1, kStateDisabled = 2, kStateHot = 4, kStateCold = 8;
constexpr uint32_t kStateUnchecked = 16, kStateChecked = 32;
// Masks built from them.
constexpr uint32_t kMaskEnabled = kStateEnabled, kMaskDisabled = kStateDisabled;
constexpr uint32_t kMaskEnabledHot = kStateEnabled | kStateHot;
constexpr uint32_t kMaskEnabledCold = kStateEnabled | kStateCold;
constexpr uint32_t kMaskChecked = kStateChecked;

void AddFill(DrawList& look, int32_t l, int32_t t, int32_t r, int32_t b, COLORREF c, uint32_t mask) {
  DrawListFillElement e;
  e.left = l;
  e.top = t;
  e.right = r;
  e.bottom = b;
  e.colour = c;
  e.stateMask = mask;
  look.AddFillRect(e, 0);
}

void AddBox(DrawList& look, int32_t l, int32_t t, int32_t r, int32_t b, COLORREF fill,
            COLORREF outline, uint32_t mask) {
  DrawListBoxElement e;
  e.left = l;
  e.top = t;
  e.right = r;
  e.bottom = b;
  e.fillColour = fill;
  e.outlineColour = outline;
  e.cornerDiameter = 0;
  e.stateMask = mask;
  look.AddRoundBox(e, 0);
}

void AddLine(DrawList& look, int32_t x1, int32_t y1, int32_t x2, int32_t y2, COLORREF c, uint32_t mask) {
  DrawListLineElement e;
  e.x1 = x1;
  e.y1 = y1;
  e.x2 = x2;
  e.y2 = y2;
  e.colour = c;
  e.penWidth = 0;
  e.stateMask = mask;
  look.AddLine(e, 0);
}

// Reads an item's type bits; false when the item is not there.
bool ReadType(HMENU menu, UINT item, BOOL byPosition, UINT& type) {
  if (!menu) return false;
  wchar_t buffer[260];
  MENUITEMINFOW mii = {};
  mii.cbSize = sizeof mii;
  // MIIM_TYPE also brings the caption of a text item, so a buffer is supplied although only the
  // type bits are used.
  mii.fMask = MIIM_TYPE;
  mii.dwTypeData = buffer;
  mii.cch = 260;
  if (!GetMenuItemInfoW(menu, item, byPosition, &mii)) return false;
  type = mii.fType;
  return true;
}

bool IsSeparator(HMENU menu, UINT commandId) {
  UINT type = 0;
  // The lookup goes by command id and also reaches into submenus. An item that cannot be found
  // counts as no separator.
  return ReadType(menu, commandId, FALSE, type) && (type & MFT_SEPARATOR) != 0;
}

// Marks a look for a fresh layout that fills the given size exactly.
void FitLook(DrawList& look, int width, int height) {
  look.dirty = true;
  look.marginX = look.marginY = 0;
  look.minWidth = width;
  look.minHeight = height;
}

}  // namespace

uint32_t TakeAutomaticMenuId() {
  // fetch_add answers the value before the increment, so this is the id that PeekAutomaticMenuId
  // would have shown just before.
  return (uint32_t)g_nextAutomaticId.fetch_add(1);
}

uint32_t PeekAutomaticMenuId() { return (uint32_t)g_nextAutomaticId.load(); }

OwnerDrawMenu::~OwnerDrawMenu() { Clear(); }

bool OwnerDrawMenu::Load(int resourceId, int width, int height) {
  Clear();
  iconWidth = width;
  iconHeight = height;
  // The icon size must be settled before Prepare, because BuildItem works it into the coordinates
  // of each look.
  ChooseIconSize();
  menuHandle = LoadMenuW(XWindow::Module(), MAKEINTRESOURCEW(resourceId));
  if (!menuHandle) return false;
  Prepare(nullptr, true);
  return true;
}

void OwnerDrawMenu::ChooseIconSize() {
  // A height of 0 asks for the default size and replaces the width as well. A width of 0 with some
  // other height stays, and gives a menu without an icon column.
  if (iconHeight != 0) return;
  iconWidth = iconHeight = ScaledIconSize();
}

void OwnerDrawMenu::Prepare(XKeyedList<OwnerDrawMenuItem>* list, bool topLevel) {
  // A null list stands for this object's own records; the recursion passes the outer list on, so
  // one OnOwnerMessage can serve items at any depth.
  if (!list) list = &items;
  int count = menuHandle ? GetMenuItemCount(menuHandle) : 0;
  // GetMenuItemCount answers -1 on failure, which is treated as an empty menu.
  if (count < 0) count = 0;
  for (int pos = 0; pos < count; ++pos) {
    MENUITEMINFOW sub = {};
    sub.cbSize = sizeof sub;
    sub.fMask = MIIM_SUBMENU;
    if (GetMenuItemInfoW(menuHandle, (UINT)pos, TRUE, &sub) && sub.hSubMenu) {
      // The nested items' records land in the same list.
      OwnerDrawMenu nested;
      nested.menuHandle = sub.hSubMenu;
      // The submenu still belongs to its parent menu; with ownership set, the nested object's
      // destructor would destroy it at the end of this block.
      nested.ownsMenu = 0;
      nested.iconWidth = iconWidth;
      nested.iconHeight = iconHeight;
      nested.Prepare(list, false);
    }
    // At the top level only the submenus are entered: the entries themselves, such as those of a
    // menu bar, stay drawn by the system.
    if (topLevel) continue;
    MENUITEMINFOW mii = {};
    mii.cbSize = sizeof mii;
    mii.fMask = MIIM_FTYPE | MIIM_ID;
    if (!GetMenuItemInfoW(menuHandle, (UINT)pos, TRUE, &mii)) continue;
    mii.fType |= MFT_OWNERDRAW;
    // The mask is narrowed to the type so that writing back changes nothing else of the item.
    mii.fMask = MIIM_FTYPE;
    SetMenuItemInfoW(menuHandle, (UINT)pos, TRUE, &mii);
    if (mii.fType & MFT_SEPARATOR) continue;
    MenuItemDesc desc = GetItemById(mii.wID);
    OwnerDrawMenuItem* record = list->AddNew();
    // The record starts without an icon; UpdateItem can supply one later.
    record->commandId = mii.wID;
    BuildItem(desc, record->look, nullptr);
  }
}

MenuItemDesc OwnerDrawMenu::GetItem(uint32_t commandId) { return GetItemById(commandId); }

MenuItemDesc OwnerDrawMenu::GetItemById(uint32_t commandId) {
  MenuItemDesc desc;
  if (!menuHandle) return desc;
  // Id 0 does not search for a command: it reads the item at position 0.
  const UINT item = commandId ? commandId : 0;
  const BOOL byPosition = commandId ? FALSE : TRUE;
  wchar_t buffer[260] = {};
  MENUITEMINFOW mii = {};
  mii.cbSize = sizeof mii;
  mii.fMask = MIIM_STATE | MIIM_ID | MIIM_DATA | MIIM_STRING;
  mii.dwTypeData = buffer;
  mii.cch = 260;
  if (!GetMenuItemInfoW(menuHandle, item, byPosition, &mii)) return desc;
  // Captions longer than 259 characters are cut to what the buffer holds.
  buffer[259] = 0;
  desc.checked = (mii.fState & MFS_CHECKED) ? 1 : 0;
  desc.disabled = (mii.fState & (MFS_DISABLED | MFS_GRAYED)) ? 1 : 0;
  desc.commandId = mii.wID;
  desc.itemData = (uint64_t)mii.dwItemData;
  desc.text = buffer;
  UINT type = 0;
  // The mask above does not ask for the type bits, so they take a second query.
  if (ReadType(menuHandle, item, byPosition, type)) desc.separator = (type & MFT_SEPARATOR) ? 1 : 0;
  return desc;
}

bool OwnerDrawMenu::IsItemChecked(uint32_t commandId) { return GetItemById(commandId).checked != 0; }

uint32_t OwnerDrawMenu::MakeOwnerDrawn(int position, uint32_t commandId) {
  // The position counts only when the id is 0. The answer is the item's id, or 0 when the item is
  // not there.
  const UINT item = commandId ? commandId : (UINT)position;
  const BOOL byPosition = commandId ? FALSE : TRUE;
  MENUITEMINFOW mii = {};
  mii.cbSize = sizeof mii;
  mii.fMask = MIIM_ID | MIIM_FTYPE;
  if (!menuHandle || !GetMenuItemInfoW(menuHandle, item, byPosition, &mii)) return 0;
  mii.fType |= MFT_OWNERDRAW;
  SetMenuItemInfoW(menuHandle, item, byPosition, &mii);
  return mii.wID;
}

uint32_t OwnerDrawMenu::InsertItem(int position, uint32_t beforeId, const MenuItemDesc& desc) {
  if (!menuHandle) return 0;
  // A beforeId takes precedence over the position. Position -1 becomes the largest UINT, which
  // lies past the end and therefore appends; AppendSeparator relies on this.
  const UINT where = beforeId ? beforeId : (UINT)position;
  const BOOL byPosition = beforeId ? FALSE : TRUE;
  MENUITEMINFOW mii = {};
  mii.cbSize = sizeof mii;
  if (desc.separator) {
    mii.fMask = MIIM_TYPE;
    mii.fType = MFT_SEPARATOR | MFT_OWNERDRAW;
    InsertMenuItemW(menuHandle, where, byPosition, &mii);
    // A separator has no id to report, so 0 here does not mean failure as it does further down.
    return 0;
  }
  const uint32_t id = desc.commandId ? desc.commandId : TakeAutomaticMenuId();
  mii.fMask = MIIM_STATE | MIIM_ID | MIIM_DATA | MIIM_STRING;
  mii.fState = (desc.checked ? MFS_CHECKED : 0u) | (desc.disabled ? (MFS_DISABLED | MFS_GRAYED) : 0u);
  mii.wID = id;
  mii.dwItemData = (ULONG_PTR)desc.itemData;
  XString text = desc.text;
  mii.dwTypeData = const_cast<wchar_t*>(text.GetText());
  mii.cch = (UINT)text.GetLength();
  // A failed insertion must not look like an item that is there.
  if (!InsertMenuItemW(menuHandle, where, byPosition, &mii)) return 0;
  // The item goes in as a text item and is made owner-drawn afterwards. The menu thus keeps the
  // caption, and GetItemById can read it back for UpdateItem.
  MakeOwnerDrawn(position, id);
  return id;
}

uint32_t OwnerDrawMenu::AddItem(MenuItemDesc& desc, uint32_t beforeId, HICON icon) {
  // With beforeId 0 the item goes to the top of the menu, since position 0 is passed. The id in
  // use, chosen automatically if desc had none, is written back to desc.
  const uint32_t id = InsertItem(0, beforeId, desc);
  desc.commandId = id;
  if (id == 0) return 0;
  OwnerDrawMenuItem* record = items.AddNew();
  record->commandId = id;
  BuildItem(desc, record->look, icon);
  return id;
}

void OwnerDrawMenu::AppendSeparator() {
  MenuItemDesc desc;
  desc.separator = 1;
  InsertItem(-1, 0, desc);
}

OwnerDrawMenuItem* OwnerDrawMenu::FindRecord(uint32_t commandId) {
  for (int64_t i = 0; i < items.GetCount(); ++i)
    if (items.GetAt(i)->commandId == commandId) return items.GetAt(i);
  return nullptr;
}

void OwnerDrawMenu::UpdateItem(uint32_t commandId, HICON icon) {
  OwnerDrawMenuItem* record = FindRecord(commandId);
  if (!record) return;
  // The description is read afresh from the menu, so change the menu first and call this after.
  // The look is rebuilt from nothing: a null icon removes the one shown before.
  MenuItemDesc desc = GetItemById(commandId);
  BuildItem(desc, record->look, icon);
}

void OwnerDrawMenu::BuildItem(const MenuItemDesc& desc, DrawList& look, HICON icon) {
  look.Clear();
  // The width of the icon column: 16-pixel icons give 19 and put the text at 29; without icons it
  // is 0 and the text starts at 10.
  const int c = iconWidth != 0 ? iconWidth + 3 : 0;
  AddFill(look, 0, 0, kFar, kFar, RGB(255, 255, 255), 0);
  if (iconWidth != 0) AddFill(look, 0, 0, iconWidth + 4, kFar, 0xF8F8F8, 0);
  if (desc.separator) {
    AddLine(look, c + 10, kMid, kFar, kMid, 0xC4C4C4, 0);
    return;
  }
  // Without an icon in a menu with an icon column the system's check mark is used.
  const bool systemCheck = !icon && iconWidth != 0 && iconHeight != 0;
  if (!systemCheck) AddFill(look, c + 8, 2, FarLess(4), FarLess(2), 0xFFF9F3, kMaskChecked);
  AddBox(look, 1, 0, FarLess(1), kFar, 0xFFFAEE, 0xEBD8A8, kMaskEnabledHot);
  {
    DrawListGradientElement g;
    g.left = 3;
    g.top = 2;
    g.right = FarLess(3);
    g.bottom = FarLess(2);
    g.topLeft = 0xF7F4EC;
    g.topRight = 0xF7F4EC;
    g.bottomLeft = 0xF4EDDB;
    g.bottomRight = 0xF4EDDB;
    g.stateMask = kMaskEnabledHot;
    look.AddGradientBox(g, 0);
  }
  if (systemCheck) {
    DrawListBitmapElement b;
    b.image.Create(nullptr, iconWidth, iconHeight);
    if (b.image.memDC) {
      RECT all = {0, 0, iconWidth, iconHeight};
      // The mark is drawn on white because the bitmap is ANDed onto the item: white leaves the
      // background as it is and only the dark mark shows.
      FillRect(b.image.memDC, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
      RECT mark = {0, 0, GetSystemMetrics(SM_CXMENUCHECK), GetSystemMetrics(SM_CYMENUCHECK)};
      DrawFrameControl(b.image.memDC, &mark, DFC_MENU, DFCS_MENUCHECK);
    }
    b.x = 4;
    b.y = 2;
    b.rop = SRCAND;
    b.stateMask = kMaskChecked;
    look.AddBitmap(b, 0);
  }
  if (c != 0 && !systemCheck) {
    const COLORREF edge = 0xCDBA8A;
    // A checked item that has an icon gets a box round the icon column, and the lines below put a
    // pair of brackets round its text.
    AddBox(look, 1, 1, c + 2, FarLess(1), 0xEAE5DC, edge, kMaskChecked);
    AddLine(look, c + 5, 1, c + 5, FarLess(2), edge, kMaskChecked);
    AddLine(look, c + 5, 1, c + 7, 1, edge, kMaskChecked);
    AddLine(look, c + 5, FarLess(2), c + 7, FarLess(2), edge, kMaskChecked);
    AddLine(look, FarLess(2), 1, FarLess(2), FarLess(2), edge, kMaskChecked);
    AddLine(look, FarLess(2), 1, FarLess(4), 1, edge, kMaskChecked);
    AddLine(look, FarLess(2), FarLess(2), FarLess(4), FarLess(2), edge, kMaskChecked);
  }
  {
    DrawListTextElement t;
    t.x = c + 10;
    t.y = (int32_t)(DL_CENTRE | DL_LESS_HALF_SIZE);
    t.text = MenuCaptionAsShown(desc.text);
    t.height = ScaleForDpi(13);
    t.colour = RGB(0, 0, 0);
    // The caption is added twice, black for enabled and grey for disabled items, so a change of
    // state needs no rebuilding.
    t.stateMask = kMaskEnabled;
    look.AddText(t, 0);
    t.colour = 0xC0C0C0;
    t.stateMask = kMaskDisabled;
    look.AddText(t, 0);
  }
  if (icon) {
    DrawListIconElement e;
    e.icon = icon;  // AddIcon keeps its own copy; this one stays the caller's
    e.x = 3;
    e.y = 2;
    // The icon is added under the two enabled masks only; disabled items have no icon element of
    // their own.
    e.stateMask = kMaskEnabledCold;
    look.AddIcon(e, 0);
    e.stateMask = kMaskEnabledHot;
    look.AddIcon(e, 0);
    e.icon = nullptr;
  }
  if (!systemCheck) {
    // The tick at the right edge: a short stroke down and a longer one up, each drawn twice one
    // pixel apart to look thicker.
    AddLine(look, FarLess(11), MidPlus(3), FarLess(9), MidPlus(5), RGB(0, 0, 0), kMaskChecked);
    AddLine(look, FarLess(12), MidPlus(3), FarLess(10), MidPlus(5), RGB(0, 0, 0), kMaskChecked);
    AddLine(look, FarLess(10), MidPlus(4), FarLess(6), kMid, RGB(0, 0, 0), kMaskChecked);
    AddLine(look, FarLess(11), MidPlus(4), FarLess(7), kMid, RGB(0, 0, 0), kMaskChecked);
  }
}

void OwnerDrawMenu::Clear() {
  // DestroyMenu takes the submenus with it. A menu that is not owned is merely forgotten; the icon
  // size survives for the next use.
  if (menuHandle && ownsMenu) DestroyMenu(menuHandle);
  menuHandle = nullptr;
  items.Clear();
  separatorLook.Clear();
  backBuffer.Release();
}

LRESULT OwnerDrawMenu::OnOwnerMessage(HWND, UINT message, WPARAM, LPARAM lParam, uint32_t* handled) {
  *handled = 0;
  if (message == WM_MEASUREITEM) {
    MEASUREITEMSTRUCT* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    // Owner-drawn controls of the same window send this message too; they are left unhandled for
    // others to answer.
    if (!mis || mis->CtlType != ODT_MENU) return 0;
    if (IsSeparator(menuHandle, mis->itemID)) {
      mis->itemWidth = 0;
      mis->itemHeight = 9;
      *handled = 1;
      return TRUE;
    }
    OwnerDrawMenuItem* record = FindRecord(mis->itemID);
    if (!record) return 0;
    // The size painting left behind would come back grown by the system's
    // additions every time the menu is shown: measure the content alone.
    FitLook(record->look, 0, 0);
    SIZE size = {};
    record->look.Layout(&size);
    mis->itemWidth = (UINT)size.cx;
    // The row fits the taller of content and icon, plus 2 pixels: content of 17 with an icon of 24
    // gives 26.
    mis->itemHeight = (UINT)(std::max((int)size.cy, (int)iconHeight) + 2);
    *handled = 1;
    return TRUE;
  }
  if (message != WM_DRAWITEM || !menuHandle) return 0;
  DRAWITEMSTRUCT* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
  if (!dis || dis->CtlType != ODT_MENU) return 0;
  const RECT rc = dis->rcItem;
  const int width = rc.right - rc.left, height = rc.bottom - rc.top;
  if (IsSeparator(menuHandle, dis->itemID)) {
    // The separator look is built at the first drawing and kept until Clear; only its size is set
    // again each time.
    if (separatorLook.fills.count == 0) {
      MenuItemDesc desc;
      desc.separator = 1;
      BuildItem(desc, separatorLook, nullptr);
    }
    FitLook(separatorLook, width, height);
    separatorLook.Paint(dis->hDC, rc.left, rc.top);
    *handled = 1;
    return TRUE;
  }
  OwnerDrawMenuItem* record = FindRecord(dis->itemID);
  if (!record) return 0;
  MENUITEMINFOW mii = {};
  mii.cbSize = sizeof mii;
  mii.fMask = MIIM_STATE;
  UINT state = 0;
  if (GetMenuItemInfoW(menuHandle, dis->itemID, FALSE, &mii)) state = mii.fState;
  // The highlight comes from the draw message, the rest from the menu itself. One bit of each pair
  // is set: a selected, checked, enabled item gives 4 + 32 + 1 = 37.
  uint32_t word = (dis->itemState & ODS_SELECTED) ? kStateHot : kStateCold;
  word += (state & MFS_CHECKED) ? kStateChecked : kStateUnchecked;
  word += (state & (MFS_DISABLED | MFS_GRAYED)) ? kStateDisabled : kStateEnabled;
  record->look.stateWord = word;
  if (!backBuffer.bitmap || backBuffer.Width() < width || backBuffer.Height() < height) {
    // The buffer is shared by the items and only grows: 200 by 20 meeting an item of 150 by 30
    // becomes 200 by 30.
    const int w = std::max(width, backBuffer.bitmap ? backBuffer.Width() : 0);
    const int h = std::max(height, backBuffer.bitmap ? backBuffer.Height() : 0);
    backBuffer.Create(dis->hDC, w, h);
  }
  FitLook(record->look, width, height);
  if (backBuffer.memDC) {
    // Painting goes to the buffer and reaches the screen in a single copy, so the layers of the
    // look are not seen building up.
    record->look.Paint(backBuffer.memDC, 0, 0);
    BitBlt(dis->hDC, rc.left, rc.top, width, height, backBuffer.memDC, 0, 0, SRCCOPY);
  }
  *handled = 1;
  return TRUE;
}

uint32_t TrackPopupMenuAtCursor(HMENU menu, HWND owner) {
  POINT p = {};
  GetCursorPos(&p);
  return TrackPopupMenuAt(menu, owner, p);
}

uint32_t TrackPopupMenuAt(HMENU menu, HWND owner, POINT at) {
  const BOOL chosen =
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, at.x, at.y, 0, owner, nullptr);
  // TPM_RETURNCMD makes the call answer the chosen id instead of sending a command. 0 means that
  // nothing was chosen or the menu failed to open; negative values are reported as 0 too.
  return chosen > 0 ? (uint32_t)chosen : 0;
}

XString MenuCaptionAsShown(const XString& caption) {
  std::vector<wchar_t> shown;
  for (const wchar_t* c = caption.GetText(); *c; ++c) {
    // A single ampersand marks an access key and is dropped, a double one stands for itself:
    // "&Open" gives "Open" and "A && B" gives "A & B". At the end of the text c[1] is the
    // terminator, so a last lone ampersand simply disappears.
    if (*c != L'&') {
      shown.push_back(*c);
    } else if (c[1] == L'&') {
      shown.push_back(L'&');
      ++c;
    }
  }
  shown.push_back(L'\0');
  return XString(shown.data());
}
