/*
 * Shows name and value rows in an owner-drawn list box, with an editor placed over the selected
 * row. InsertRow turns each row description into a stored row and a DrawList; painting then
 * refreshes the texts and picks the visible elements through a state word. Two hooks drive it:
 * OnOwnerMessage takes what the dialog receives about the list, such as drawing, measuring,
 * commands and drags, while OnMessage takes the list box's own messages. Rows and list box strings
 * are parallel by index, so each insertion, deletion or move has to change both. Editing is ended
 * before rows change places, since the editor remembers a row index.
 */
#include "XValueList.h"

#include <commctrl.h>

#include <vector>

#include "ShellOpen.h"
#include "XWindow.h"

namespace {

// Set while a value list's owner hook runs; nested owner messages other than
// painting and measuring are then left to the dialog.
bool ownerHookBusy = false;

// Restores the former value instead of clearing the flag, so that a nested WM_DRAWITEM does not
// unlock the hook while the outer message is still being handled. The flag is shared by all value
// lists and is not atomic, so their owner hooks must run on one thread.
class OwnerHookScope {
 public:
  OwnerHookScope() : previous_(ownerHookBusy) { ownerHookBusy = true; }
  ~OwnerHookScope() { ownerHookBusy = previous_; }
  OwnerHookScope(const OwnerHookScope&) = delete;
  OwnerHookScope& operator=(const OwnerHookScope&) = delete;

 private:
  bool previous_;
};

// LBS_NOTIFY is what makes the list box send the LBN_SELCHANGE and LBN_DBLCLK codes that
// OnListCommand needs. With LBS_OWNERDRAWFIXED the height is asked for once, during creation, and
// holds for all rows.
constexpr DWORD kListStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY |
                             LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT |
                             LBS_WANTKEYBOARDINPUT;

constexpr int32_t kFar = (int32_t)DL_FAR;
constexpr int32_t kCentred = (int32_t)(DL_CENTRE | DL_LESS_HALF_SIZE);
// Gives a position n pixels in from the far edge, which lets a look follow the row's width without
// being rebuilt. Keep n small: it shares the number with the flag bits.
int32_t FarLess(int n) { return (int32_t)(DL_FAR | DL_NEGATIVE) + n; }

DrawListTextElement TextAt(int32_t x, const XString& text, int height, COLORREF colour) {
  DrawListTextElement t;
  t.x = x, t.y = kCentred, t.text = text, t.height = height, t.colour = colour;
  return t;
}

// Without a dc the screen's is borrowed and released again; a dc passed in stays with the caller.
int MeasureWith(HDC dc, int height, bool bold, const XString& text) {
  FontHolder f;
  f.Create(nullptr, nullptr, height, 0, bold, false, false);
  HDC target = dc ? dc : GetDC(nullptr);
  int w = f.MeasureText(target, text.GetText(), false, 0);
  if (!dc) ReleaseDC(nullptr, target);
  return w;
}

}  // namespace

// The description owns its icon. BuildLook gives the row a copy, so the description may be
// destroyed right after InsertRow.
XValueListRowInfo::~XValueListRowInfo() {
  if (icon) DestroyIcon(icon);
}

// ---- Life ----

XValueList::~XValueList() {
  Destroy();
  for (IconHolder& i : checkIcons) i.Release();
  backBuffer.Release();
  font.Release();
  XSubClassCtrl::Detach();
}

// Position and size come in dialog units. The owner must already be forwarding its messages to
// OnOwnerMessage, because WM_MEASUREITEM arrives inside CreateWindowExW, before listWindow is set;
// rowHeight therefore has to be ready by then.
void XValueList::Create(int x, int y, int width, int height, HWND ownerDialog) {
  owner = ownerDialog;
  rowHeight = ScaleForDpi(21);
  defaultValueX = 150, defaultNameX = 28, nameFontHeight = valueFontHeight = 13;
  // While this is 0, OnOwnerMessage treats no message as a drag notification.
  dragMessage = 0;
  int px = XWindow::DialogUnitsToPixelsX(x, owner), py = XWindow::DialogUnitsToPixelsY(y, owner);
  int pw = XWindow::DialogUnitsToPixelsX(width, owner);
  int ph = XWindow::DialogUnitsToPixelsY(height, owner);
  // The list box measures its rows while it is made, with control id 0.
  controlId = 0;
  listWindow = CreateWindowExW(WS_EX_CLIENTEDGE, L"LISTBOX", L"", kListStyle, px, py, pw, ph, owner,
                               nullptr, XWindow::Module(), nullptr);
  if (!listWindow) return;
  // The definite id replaces the 0 used during creation, in the field and in the window alike,
  // since drag and measure messages are matched against it.
  controlId = (int32_t)(uint32_t)((uintptr_t)listWindow + GetTickCount());
  SetWindowLongW(listWindow, GWL_ID, controlId);
  font.Create(nullptr, nullptr, ScaleCoordinate(valueFontHeight), 0, false, false, false);
  SendMessageW(listWindow, WM_SETFONT, (WPARAM)font.font, TRUE);
  XSubClassCtrl::Attach(listWindow);
}

// The order matters: editing ends while its row and window still exist, the hook is detached
// before the window goes, and the rows are cleared before the check icons whose handles their
// looks share. The check icons are gone afterwards, so they must be set again before the list is
// refilled.
void XValueList::Destroy() {
  editor.EndEdit();
  XSubClassCtrl::Detach();
  if (listWindow) DestroyWindow(listWindow);
  listWindow = nullptr;
  rows.Clear();
  backBuffer.Release();
  for (IconHolder& i : checkIcons) i.Release();
}

// Fills four neighbouring slots: checked, unchecked, checked disabled, unchecked disabled. Check
// boxes use slots 0 to 3 and radio buttons 4 to 7. A null disabled icon leaves its slot as it was.
// Set the icons before inserting rows, because AddCheckIcons takes the handles when a row is
// built.
void XValueList::SetIcons(int first, HICON checked, HICON unchecked, HICON checkedDisabled,
                          HICON uncheckedDisabled) {
  checkIcons[first].CopyHIcon(checked);
  checkIcons[first + 1].CopyHIcon(unchecked);
  if (checkedDisabled) checkIcons[first + 2].CopyHIcon(checkedDisabled);
  if (uncheckedDisabled) checkIcons[first + 3].CopyHIcon(uncheckedDisabled);
}

void XValueList::SetCheckIcons(HICON checked, HICON unchecked, HICON checkedDisabled,
                               HICON uncheckedDisabled) {
  SetIcons(0, checked, unchecked, checkedDisabled, uncheckedDisabled);
}

void XValueList::SetRadioIcons(HICON checked, HICON unchecked, HICON checkedDisabled,
                               HICON uncheckedDisabled) {
  SetIcons(4, checked, unchecked, checkedDisabled, uncheckedDisabled);
}

// Scales only the low 16 bits and keeps the upper ones, where a coordinate may carry placement
// flags. If ScaleForDpi turns 150 into 225, then 0x10096 becomes 0x100E1.
int32_t XValueList::ScaleCoordinate(int32_t v) {
  uint32_t u = (uint32_t)v;
  return (int32_t)((uint32_t)ScaleForDpi((int)(u & 0xFFFF)) + (u & 0xFFFF0000u));
}

// ---- Rows ----

void XValueList::InsertRow(const XValueListRowInfo& info, int index) {
  editor.EndEdit();
  // An index out of range appends the row; -1 means the end to the list box as well.
  if (index < 0 || index > GetCount()) index = -1;
  XValueListRow& row = *rows.InsertNew(index);
  row.name = info.name;
  // Zero in nameX, checkX or valueX selects the default column, so a row cannot ask for column 0
  // itself.
  row.nameX = ScaleCoordinate(info.nameX ? info.nameX : defaultNameX);
  row.value = info.value;
  row.kind = info.kind;
  row.disabled = info.disabled;
  row.choices.Clear();
  row.choices.AddList(info.choices);
  row.lines = info.lines;
  row.buttonText = info.buttonText;
  row.onButton = info.onButton;
  row.onChange = info.onChange;
  row.checkX = ScaleCoordinate(info.checkX ? info.checkX : defaultNameX);
  row.valueWidth = ScaleCoordinate(info.valueWidth);
  row.valueX = ScaleCoordinate(info.valueX ? info.valueX : defaultValueX);
  row.trustedLink = info.trustedLink;
  BuildLook(row, info);
  if (!listWindow) return;
  // The list box keeps a plain string beside the drawn look: name "Port" and value "80" give
  // "Port: 80". The row is stored before this string is added, so the item already has its data
  // when the list box asks for it to be drawn.
  XString itemText(row.name);
  if (!row.name.IsEmpty() && !row.value.IsEmpty()) itemText += L": ";
  itemText += row.value;
  SendMessageW(listWindow, LB_INSERTSTRING, index, (LPARAM)itemText.GetText());
}

// Builds the look once, from the background up to the focus frame; later changes of state only
// alter the state word. The name must remain the first text and the value the second, because
// RefreshTexts finds them by those positions. Colours are COLORREF values, blue in the high byte,
// so 0xFF0000 is blue.
void XValueList::BuildLook(XValueListRow& row, const XValueListRowInfo& info) {
  DrawList& look = row.look;
  bool check = row.kind == VL_CHECK || row.kind == VL_RADIO;
  if (row.kind == VL_HEADER) {
    DrawListGradientElement band;
    band.right = kFar, band.bottom = kFar;
    band.topLeft = 0xFFFFFF, band.topRight = 0xF5EEDD, band.bottomLeft = 0xFFFFFF,
    band.bottomRight = 0xFFFAEE;
    look.AddGradientBox(band, 0);
  } else {
    DrawListFillElement back;
    back.right = kFar, back.bottom = kFar, back.colour = backColour;
    look.AddFillRect(back, 0);
  }
  DrawListBoxElement frame;
  frame.left = 1, frame.right = kFar, frame.bottom = kFar;
  frame.fillColour = 0xFFFAEE, frame.outlineColour = 0xEBD8A8, frame.stateMask = VLS_SELECTED;
  look.AddRoundBox(frame, 0);
  DrawListGradientElement fill;
  fill.left = 3, fill.top = 2, fill.right = FarLess(3), fill.bottom = FarLess(2);
  fill.topLeft = fill.topRight = 0xF7F4EC;
  fill.bottomLeft = fill.bottomRight = 0xF4EDDB;
  fill.stateMask = VLS_SELECTED;
  look.AddGradientBox(fill, 0);
  if (info.icon) {
    DrawListIconElement icon;
    icon.icon = info.icon;  // copied by AddIcon
    icon.x = ScaleCoordinate(info.iconX), icon.y = kCentred;
    look.AddIcon(icon, 0);
  }
  int nameHeight = ScaleCoordinate(info.nameHeight ? info.nameHeight : nameFontHeight);
  DrawListTextElement name = TextAt(row.nameX, check ? XString() : row.name, nameHeight, info.nameColour);
  name.bold = info.nameBold, name.italic = info.nameItalic, name.underline = info.nameUnderline;
  // Keeps a long name out of the value column: with unscaled defaults the limit is 150 - 28 = 122
  // pixels.
  if (!info.value.IsEmpty() && !check) name.widthLimit = row.valueX - row.nameX;
  name.stateMask = VLS_ALWAYS;
  look.AddText(name, 0);
  if (row.kind == VL_SECTION) {
    // The line starts 4 pixels after the measured end of the name and runs to 4 pixels before the
    // right edge.
    int w = MeasureWith(nullptr, ScaleCoordinate(nameFontHeight), info.nameBold, row.name);
    DrawListGradientElement rule;
    rule.left = row.nameX + w + 4, rule.top = (int32_t)DL_CENTRE;
    rule.right = FarLess(4), rule.bottom = (int32_t)DL_CENTRE + 1;
    rule.topLeft = rule.bottomLeft = 0x808080;
    rule.topRight = rule.bottomRight = 0xFFFFFF;
    look.AddGradientBox(rule, 0);
  }
  int valueHeight = ScaleCoordinate(valueFontHeight);
  bool link = row.kind == VL_LINK;
  // For check and radio rows the value holds the state, not something to read, so its text is left
  // blank here and RefreshTexts leaves it so.
  DrawListTextElement value =
      TextAt(row.valueX, check ? XString() : row.value, valueHeight, link ? 0xFF0000 : info.valueColour);
  value.underline = link;
  // Hides the drawn value while the editor stands on the row, as StateWord then omits this bit.
  value.stateMask = VLS_NOT_EDITED;
  look.AddText(value, 0);
  if (!row.buttonText.IsEmpty()) {
    XString caption(L"[ ");
    caption += row.buttonText;
    caption += L" ]";
    // With a valueWidth the caption is placed against the right end of the value field; without
    // one, 4 pixels from the row's right edge.
    int32_t x = row.valueWidth ? (int32_t)DL_LESS_SIZE + row.valueX + row.valueWidth
                               : (int32_t)(DL_FAR | DL_LESS_SIZE | DL_NEGATIVE) + 4;
    DrawListTextElement enabled = TextAt(x, caption, valueHeight, 0x000080);
    // A selected, enabled row shows no drawn caption, which leaves the place to the editor's
    // button. The grey caption below is for disabled rows, selected or not.
    enabled.stateMask = VLS_ENABLED | VLS_NOT_SELECTED;
    look.AddText(enabled, 0);
    DrawListTextElement greyed = TextAt(x, caption, valueHeight, 0xC0C0C0);
    greyed.stateMask = VLS_DISABLED;
    look.AddText(greyed, 0);
  }
  if (row.kind == VL_CHECK) AddCheckIcons(row, 0);
  if (row.kind == VL_RADIO) AddCheckIcons(row, 4);
  DrawListFrameElement focus;
  focus.left = 3, focus.top = 2, focus.right = FarLess(2), focus.bottom = FarLess(2);
  focus.focus = true, focus.stateMask = VLS_FOCUS;
  look.AddFrameRect(focus, 0);
}

// The icons are the list's own, shared by every row, not copies.
void XValueList::AddCheckIcons(XValueListRow& row, int first) {
  bool onGrey = checkIcons[first + 2].icon != nullptr;
  bool offGrey = checkIcons[first + 3].icon != nullptr;
  // When a disabled icon is missing, the normal icon's mask drops VLS_ENABLED, so that icon serves
  // disabled rows too. With both present, enabled and disabled rows each get their own.
  struct Pick {
    int index;
    uint32_t mask;
  } picks[] = {{first, VLS_CHECKED | (onGrey ? VLS_ENABLED : 0u)},
               {first + 1, VLS_UNCHECKED | (offGrey ? VLS_ENABLED : 0u)},
               {first + 2, VLS_CHECKED | VLS_DISABLED},
               {first + 3, VLS_UNCHECKED | VLS_DISABLED}};
  for (const Pick& p : picks) {
    if (!checkIcons[p.index].icon) continue;
    DrawListIconElement e;
    e.sourceIcon = checkIcons[p.index].icon;
    e.x = row.checkX, e.y = kCentred, e.stateMask = p.mask;
    row.look.AddIcon(e, 0);
  }
}

// Deleting the selected row passes the selection to the row that moves up into its place: remove
// row 2 of 5 and the new row 2 is selected. If it was the last row, nothing is selected
// afterwards. The string goes before the row, so the list box never holds an item without data.
void XValueList::DeleteRow(int i) {
  if (!Row(i)) return;
  bool selected = i == GetSelection();
  if (selected) editor.EndEdit();
  if (listWindow) SendMessageW(listWindow, LB_DELETESTRING, i, 0);
  rows.RemoveAt(i);
  if (selected && i < GetCount()) SetSelection(i);
}

void XValueList::RemoveAllRows() {
  editor.EndEdit();
  if (listWindow) SendMessageW(listWindow, LB_RESETCONTENT, 0, 0);
  rows.Clear();
}

// ---- Selection and state ----

int XValueList::GetSelection() const {
  if (!listWindow) return -1;
  LRESULT i = SendMessageW(listWindow, LB_GETCURSEL, 0, 0);
  // LB_ERR means no selection. An index beyond the rows is treated the same way, so callers may
  // use a non-negative result on rows directly.
  if (i == LB_ERR || i < 0 || i >= GetCount()) return -1;
  return (int)i;
}

// Accepts -1 to clear the selection and ignores other indexes out of range. LB_SETCURSEL sends no
// LBN_SELCHANGE, so the editor and the OnSelectionChanged slot are brought up to date here by
// hand.
void XValueList::SetSelection(int i) {
  if (i < -1 || i >= GetCount()) return;
  editor.EndEdit();
  if (listWindow) SendMessageW(listWindow, LB_SETCURSEL, i, 0);
  EditSelection();
  OnSelectionChanged();
}

void XValueList::EditSelection() {
  int i = GetSelection();
  if (i >= 0) editor.BeginEdit(i, listWindow, ScaleForDpi(defaultValueX), this);
  else editor.EndEdit();
  Invalidate(false);
}

// A check row is on when its value is a nonzero number. A radio row's value is its group number,
// negative while chosen: in group 3, "-3" is the chosen row and "3" any other. Group 0 therefore
// cannot show a choice.
bool XValueList::IsRowChecked(int i) const {
  XValueListRow* row = Row(i);
  if (!row) return false;
  if (row->kind == VL_CHECK) return row->value.ToInt() != 0;
  if (row->kind == VL_RADIO) return row->value.ToInt() < 0;
  return false;
}

// Changes the state without calling onChange; the click and space handlers do that after it.
void XValueList::SetRowChecked(bool checked, int i) {
  XValueListRow* row = Row(i);
  if (!row) return;
  if (row->kind == VL_CHECK) {
    row->value = checked ? L"1" : L"";
  } else if (row->kind == VL_RADIO && checked) {
    int64_t g = row->value.ToInt();
    if (g < 0) g = -g;
    // The loop also covers the row itself, so its value is positive afterwards whatever it was
    // before. In group 3, a row holding -3 becomes 3 here and -3 again below, and a row holding 3
    // simply becomes -3.
    for (int k = 0; k < GetCount(); ++k) {
      XValueListRow* other = rows[k];
      if (other->kind == VL_RADIO && other->value.ToInt() == -g) other->value = XString::FromInt64(g);
    }
    row->value = XString::FromInt64(-row->value.ToInt());
  } else if (row->kind == VL_RADIO) {
    int64_t v = row->value.ToInt();
    if (v < 0) row->value = XString::FromInt64(-v);
  }
  Invalidate(false);
}

// The editor's windows have update regions of their own, so they are invalidated separately from
// the list.
void XValueList::Invalidate(bool erase) {
  if (listWindow) InvalidateRect(listWindow, nullptr, erase);
  if (editor.edit) InvalidateRect(editor.edit, nullptr, FALSE);
  if (editor.button) InvalidateRect(editor.button, nullptr, FALSE);
}

int XValueList::ItemFromCursor() const {
  if (!listWindow || GetCount() == 0) return -1;
  POINT p;
  // The cursor may be over the editor, a child of the list, and still count as being on a row.
  GetCursorPos(&p);
  HWND under = WindowFromPoint(p);
  if (under != listWindow && !IsChild(listWindow, under)) return -1;
  ScreenToClient(listWindow, &p);
  int h = (int)SendMessageW(listWindow, LB_GETITEMHEIGHT, 0, 0);
  if (h <= 0) h = rowHeight > 0 ? rowHeight : 1;
  // Counts from the first visible row: y 50 with height 21 and top row 3 gives 2 + 3 = 5. The
  // result is then clamped, so the empty space below the rows answers with the last one.
  int i = p.y / h + (int)SendMessageW(listWindow, LB_GETTOPINDEX, 0, 0);
  if (i < 0) i = 0;
  if (i > GetCount() - 1) i = GetCount() - 1;
  return i;
}

// ---- Painting ----

uint32_t XValueList::StateWord(int i, UINT itemState) const {
  const XValueListRow* row = rows[i];
  uint32_t s = VLS_ALWAYS;
  s |= row->disabled ? VLS_DISABLED : VLS_ENABLED;
  s |= (itemState & ODS_SELECTED) ? VLS_SELECTED : VLS_NOT_SELECTED;
  s |= (itemState & ODS_FOCUS) ? VLS_FOCUS : VLS_NO_FOCUS;
  if (editor.row != i) s |= VLS_NOT_EDITED;
  if (row->kind == VL_CHECK || row->kind == VL_RADIO) s |= IsRowChecked(i) ? VLS_CHECKED : VLS_UNCHECKED;
  return s;
}

// The name and the value's first line are read at every paint; the value
// leaves room for the button caption while the row is not selected.
void XValueList::RefreshTexts(XValueListRow& row, HDC dc, int width, bool selected) {
  DrawList& look = row.look;
  if (row.kind == VL_FIXED_TEXT || look.texts.count < 2) return;
  DrawList::At<DrawListTextElement>(look.texts, 0)->text = row.name;
  DrawListTextElement* value = DrawList::At<DrawListTextElement>(look.texts, 1);
  if (row.kind != VL_CHECK && row.kind != VL_RADIO) {
    // FindChar counts from 1 and gives 0 when nothing is found. For "ab\rcd" it gives 3, so
    // Left(2) yields "ab" and the shown text is "ab...".
    int cr = row.value.FindChar(L'\r');
    value->text = cr ? row.value.Left(cr - 1) : row.value;
    if (cr) value->text += L"...";
  }
  int room = width - DrawList::Resolve(value->x, width, 0);
  if (!row.buttonText.IsEmpty() && !selected) {
    XString caption(L"[ ");
    caption += row.buttonText;
    caption += L" ]";
    // The room ends at the value field if it has a width, otherwise at the row's edge. With 250
    // pixels left and a caption 40 wide, the value gets 250 - 47 = 203.
    int base = row.valueWidth ? row.valueWidth : room;
    room = base - (MeasureWith(dc, ScaleCoordinate(valueFontHeight), false, caption) + 7);
  }
  value->widthLimit = room;
}

void XValueList::PaintRow(const DRAWITEMSTRUCT& item) {
  const RECT& r = item.rcItem;
  int w = r.right - r.left, h = r.bottom - r.top;
  int i = (int)item.itemID;
  // An empty list box that gets the focus asks for item -1 to be drawn; that and an index past the
  // rows get only the background.
  if (i < 0 || i >= GetCount()) {
    BrushHolder brush;
    brush.Create(backColour, nullptr);
    FillRect(item.hDC, &r, brush.brush);
    return;
  }
  XValueListRow& row = *rows[i];
  DrawList& look = row.look;
  // A disabled row is painted grey; its own colours come back afterwards.
  COLORREF kept[64];
  // At most 64 texts are greyed, the capacity of kept. The colours are saved before painting and
  // put back after it, so enabling the row later needs no rebuilt look.
  int64_t greyed = row.disabled ? (look.texts.count < 64 ? look.texts.count : 64) : 0;
  for (int64_t k = 0; k < greyed; ++k) {
    DrawListTextElement* t = DrawList::At<DrawListTextElement>(look.texts, k);
    kept[k] = t->colour;
    t->colour = 0xC0C0C0;
  }
  RefreshTexts(row, item.hDC, w, (item.itemState & ODS_SELECTED) != 0);
  look.stateWord = StateWord(i, item.itemState);
  look.marginX = look.marginY = 0;
  look.minWidth = w, look.minHeight = h;
  look.dirty = true;
  look.Paint(item.hDC, r.left, r.top);
  for (int64_t k = 0; k < greyed; ++k) DrawList::At<DrawListTextElement>(look.texts, k)->colour = kept[k];
}

void XValueList::DrawRow(const DRAWITEMSTRUCT& item) {
  int w = item.rcItem.right - item.rcItem.left, h = item.rcItem.bottom - item.rcItem.top;
  if (w <= 0 || h <= 0) return;
  // The buffer is replaced only when it is too small, so it can be larger than the row. The row is
  // drawn at its origin, and just w by h pixels are copied to the screen in one step, which avoids
  // flicker.
  if (!backBuffer.bitmap || backBuffer.Width() < w || backBuffer.Height() < h)
    backBuffer.Create(item.hDC, w, h);
  if (!backBuffer.memDC) return;
  DRAWITEMSTRUCT copy = item;
  copy.hDC = backBuffer.memDC;
  copy.rcItem = {0, 0, w, h};
  PaintRow(copy);
  backBuffer.Blit(item.hDC, item.rcItem.left, item.rcItem.top, w, h, 0, 0, SRCCOPY);
}

// ---- The owner form's hook ----

bool XValueList::RowZeroIsHeader() const { return GetCount() > 0 && rows[0]->kind == VL_HEADER; }

// Answers the notifications of a common-controls drag list. True means *result is the reply; false
// leaves the message unhandled. A header in row 0 is kept on top: it cannot be dragged, and
// nothing may be dropped before it.
bool XValueList::OnDragMessage(int code, LRESULT* result) {
  POINT cursor;
  GetCursorPos(&cursor);
  switch (code) {
    case DL_BEGINDRAG: {
      int i = LBItemFromPt(listWindow, cursor, FALSE);
      if (i < 0 || (i == 0 && RowZeroIsHeader())) return false;
      dragFrom = i;
      *result = TRUE;
      return true;
    }
    case DL_DRAGGING: {
      int i = LBItemFromPt(listWindow, cursor, TRUE);
      // The target is the row before which the dragged one would land. Dropping row 2 before row 2
      // or before row 3 changes nothing, so neither gets a mark. A cursor off the items gives -1,
      // which the drop turns into the end of the list.
      if (dragFrom != -1 && i != dragFrom && i != dragFrom + 1) {
        if (i >= 0) DrawInsert(owner, listWindow, i);
        dropAllowed = !(i == 0 && RowZeroIsHeader());
        *result = dropAllowed ? DL_MOVECURSOR : DL_STOPCURSOR;
      } else {
        DrawInsert(owner, listWindow, -1);
        dropAllowed = 0;
        *result = 0;
      }
      return true;
    }
    case DL_CANCELDRAG:
      DrawInsert(owner, listWindow, -1);
      dragFrom = -1;
      return false;
    case DL_DROPPED: {
      int i = LBItemFromPt(listWindow, cursor, FALSE);
      if (i == -1) i = GetCount();
      if (i != dragFrom && dropAllowed && i >= 0 && dragFrom >= 0 && dragFrom < GetCount()) {
        editor.EndEdit();
        int from = dragFrom;
        rows.Move(from, i);
        // The list box's strings follow the rows, however long they are.
        const LRESULT n = SendMessageW(listWindow, LB_GETTEXTLEN, from, 0);
        std::vector<wchar_t> text(n > 0 ? (size_t)n + 1 : 1, L'\0');
        if (n > 0) SendMessageW(listWindow, LB_GETTEXT, from, (LPARAM)text.data());
        SendMessageW(listWindow, LB_DELETESTRING, from, 0);
        // Removing the string shifts later ones down by one. With 5 rows, moving row 1 before row
        // 4 deletes string 1 and inserts it at 3. When the target is the last place, -1 appends
        // it.
        int to = from < i ? i - 1 : i;
        SendMessageW(listWindow, LB_INSERTSTRING, to < GetCount() - 1 ? to : -1, (LPARAM)text.data());
        Invalidate(true);
        SetSelection(to);
      }
      DrawInsert(owner, listWindow, -1);
      dragFrom = -1;
      return false;
    }
  }
  return false;
}

void XValueList::OpenLink(const XValueListRow& row) {
  // A row's value may come from a settings or data file: unless the program
  // built the link itself, only web and mail addresses are opened, never
  // programs or documents.
  OpenWithShell(row.value.GetText(), row.trustedLink ? ShellSource::Program : ShellSource::DataFile);
  MessageBeep(0);
}

void XValueList::OnListCommand(int code) {
  if (code == LBN_DBLCLK) {
    int i = GetSelection();
    if (i < 0) return;
    if (rows[i]->kind == VL_LINK) OpenLink(*rows[i]);
    // Runs for each kind of row, for a link after it has been passed to the shell.
    OnRowDoubleClick(i);
  } else if (code == LBN_SELCHANGE) {
    EditSelection();
    OnSelectionChanged();
  }
}

// Works from the cursor position, because WM_PARENTNOTIFY reports the click to the owner. A check
// row that is already selected and has no button toggles from a click anywhere on it; otherwise
// the click must hit the icon.
void XValueList::OnClickInList() {
  int i = ItemFromCursor();
  XValueListRow* row = Row(i);
  if (!row || row->disabled || (row->kind != VL_CHECK && row->kind != VL_RADIO)) return;
  POINT p;
  GetCursorPos(&p);
  ScreenToClient(listWindow, &p);
  RECT item = {};
  SendMessageW(listWindow, LB_GETITEMRECT, i, (LPARAM)&item);
  if (p.x >= item.right) return;
  bool check = row->kind == VL_CHECK;
  int iconWidth = IconHolder::IconWidth(checkIcons[check ? 0 : 4].icon);
  bool anywhere = check && i == GetSelection() && row->buttonText.IsEmpty();
  bool onIcon = p.x >= row->checkX && p.x <= row->checkX + iconWidth && iconWidth > 0;
  if (!anywhere && !onIcon) return;
  // A click turns a check row over but only ever switches a radio row on; choosing another row of
  // the group is what switches it off.
  SetRowChecked(check ? !IsRowChecked(i) : true, i);
  if (row->onChange) row->onChange(this);
}

LRESULT XValueList::OnOwnerMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam,
                                   uint32_t* handledFlag) {
  *handledFlag = 0;
  // WM_MEASUREITEM passes without a window because it arrives while Create is still making the
  // list box.
  if (!listWindow && message != WM_MEASUREITEM) return 0;
  // Painting and measuring must still work when a handler's own calls make the list box redraw, so
  // those two are let through.
  if (ownerHookBusy && message != WM_DRAWITEM && message != WM_MEASUREITEM) return 0;
  OwnerHookScope busy;
  LRESULT result = 0;
  if (dragMessage && message == dragMessage && (int32_t)wParam == controlId && lParam) {
    if (OnDragMessage(((DRAGLISTINFO*)lParam)->uNotification, &result)) *handledFlag = 1;
    return result;
  }
  switch (message) {
    case WM_DRAWITEM: {
      const DRAWITEMSTRUCT* item = (const DRAWITEMSTRUCT*)lParam;
      if (!listWindow || !item || item->hwndItem != listWindow) return 0;
      *handledFlag = 1;
      DrawRow(*item);
      return 1;
    }
    case WM_MEASUREITEM: {
      MEASUREITEMSTRUCT* m = (MEASUREITEMSTRUCT*)lParam;
      if (!m || (int32_t)m->CtlID != controlId || m->CtlType != ODT_LISTBOX) return 0;
      m->itemHeight = rowHeight;
      *handledFlag = 1;
      return 1;
    }
    case WM_COMMAND:
      // Commands and clicks are acted on but left unhandled, so the dialog can respond to them as
      // well.
      if ((HWND)lParam == listWindow) OnListCommand(HIWORD(wParam));
      return 0;
    case WM_PARENTNOTIFY:
      if (LOWORD(wParam) == WM_LBUTTONDOWN) OnClickInList();
      return 0;
  }
  return 0;
}

// ---- The list box's own messages ----

void XValueList::ToggleBySpace() {
  int i = GetSelection();
  XValueListRow* row = Row(i);
  if (!row || row->disabled) return;
  if (row->kind == VL_CHECK) SetRowChecked(!IsRowChecked(i), i);
  else if (row->kind == VL_RADIO) SetRowChecked(true, i);
  else return;
  if (row->onChange) row->onChange(this);
}

// Arrow keys act on key down, paging keys on key up, so holding Page Down moves one page when it
// is released. SetSelection ignores an index past the end, so Down on the last row stays there.
void XValueList::Navigate(UINT message, WPARAM key) {
  int sel = GetSelection(), last = GetCount() - 1;
  if (message == WM_KEYDOWN) {
    if (key == VK_DOWN) SetSelection(sel + 1);
    if (key == VK_UP) SetSelection(sel - 1);
    return;
  }
  RECT client = {};
  GetClientRect(listWindow, &client);
  // Counts whole rows in view: 210 pixels at height 21 make a page of 10.
  int page = rowHeight > 0 ? (client.bottom - client.top) / rowHeight : 1;
  if (key == VK_END) SetSelection(last);
  if (key == VK_HOME) SetSelection(0);
  if (key == VK_NEXT) SetSelection(sel + page < last ? sel + page : last);
  if (key == VK_PRIOR) SetSelection(sel - page > 0 ? sel - page : 0);
}

LRESULT XValueList::OnMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam,
                              uint32_t* handledFlag) {
  switch (message) {
    case WM_COMMAND: {
      // Only here: asking the list for its selection is itself a message to
      // this hook, so a lookup on every message would recurse without end.
      XValueListRow* row = Row(GetSelection());
      if (!row) break;
      // The editor's windows are children of the list box, so their commands arrive here and not
      // at the dialog. StoreEdit runs first so that the callback reads the new value from the row.
      if (editor.button && (HWND)lParam == editor.button && row->onButton) {
        editor.StoreEdit();
        row->onButton(this);
      } else if (editor.edit && (HWND)lParam == editor.edit && row->onChange &&
                 (HIWORD(wParam) == EN_CHANGE || HIWORD(wParam) == CBN_SELCHANGE)) {
        editor.StoreEdit();
        row->onChange(this);
      }
      break;
    }
    case WM_SETFOCUS:
      // Focus coming back from the editor's own windows does not start a new edit; focus from
      // elsewhere does.
      if (wParam && IsWindow((HWND)wParam) && !IsChild(listWindow, (HWND)wParam)) EditSelection();
      break;
    case WM_ERASEBKGND: {
      RECT client;
      GetClientRect(listWindow, &client);
      BrushHolder brush;
      brush.Create(backColour, nullptr);
      // Covers the area below the last row, which no WM_DRAWITEM reaches.
      FillRect((HDC)wParam, &client, brush.brush);
      *handledFlag = 1;
      break;
    }
    case WM_KEYDOWN:
      switch (wParam) {
        case VK_TAB:
          PostMessageW(GetParent(listWindow), WM_KEYDOWN, VK_TAB, lParam);
          break;
        case VK_SPACE:
          ToggleBySpace();
          *handledFlag = 1;
          break;
        case VK_DOWN:
        case VK_UP:
          Navigate(message, wParam);
          *handledFlag = 1;
          break;
        case VK_SHIFT: case VK_CONTROL: case VK_PRIOR: case VK_NEXT:
        // Paging keys are claimed on key down so that the list box does not move its selection by
        // itself; Navigate moves it on key up.
        case VK_END: case VK_HOME: case VK_LEFT: case VK_RIGHT:
          *handledFlag = 1;
          break;
      }
      break;
    case WM_KEYUP:
      if (wParam == VK_TAB) {
        PostMessageW(GetParent(listWindow), WM_KEYUP, VK_TAB, lParam);
      } else if (wParam == VK_END || wParam == VK_HOME || wParam == VK_NEXT || wParam == VK_PRIOR) {
        Navigate(message, wParam);
        *handledFlag = 1;
      }
      break;
    case WM_VSCROLL:
    case WM_MOUSEWHEEL:
      // Scrolling moves the rows, so the list and the editor's windows are repainted together.
      Invalidate(false);
      break;
    case WM_RBUTTONDOWN:
      // The posted left press lets the list box select the row under the cursor, as a normal click
      // would.
      PostMessageW(listWindow, WM_LBUTTONDOWN, wParam, lParam);
      break;
    case WM_RBUTTONUP: {
      // The posted left press may have begun a drag; with dragFrom at -1 a drop moves nothing.
      dragFrom = -1;
      POINT p;
      GetCursorPos(&p);
      OnRightClick(p.x, p.y);
      break;
    }
  }
  return 0;
}

// ---- Slots ----

void XValueList::OnSelectionChanged() {}
void XValueList::OnRowEdited(int) {}
// Receives the cursor position in screen coordinates.
void XValueList::OnRightClick(int, int) {}
void XValueList::OnRowDoubleClick(int) {}
