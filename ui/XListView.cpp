/*
 * Turns the messages of a list-view control into calls of virtual handlers. They come in on two
 * ways: OnMessage gets what is sent to the list itself, including its header's notifications, and
 * OnOwnerMessage gets what the form receives about the list. Cells are edited by the control's own
 * label editor when editMode is 0 and by the editor member otherwise. The columns array holds one
 * minimum width per column and also serves as the column count, so columns have to be added with
 * InsertColumn after Attach, which empties it. While bulkUpdate is set, item changes reach no
 * handler.
 */
#include "XListView.h"

#include <vector>

#include "GrowingTextRead.h"

namespace {

// Index of the state image in LVIS_STATEIMAGEMASK: 1 unchecked, 2 checked.
int StateImageOf(UINT state) { return (int)((state & LVIS_STATEIMAGEMASK) >> 12); }

// How far left of column 0 a click still counts as the check box: the box is
// drawn in a fixed cell at the left of the first column.
constexpr int kCheckBoxBand = 20;

// GetKeyState is negative while a key is down. OnButtonDown leaves clicks with Ctrl or Shift to
// the list, which extends the selection with them.
bool ModifierDown() {
  return GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_SHIFT) < 0 ||
         GetKeyState(VK_LCONTROL) < 0 || GetKeyState(VK_RCONTROL) < 0 ||
         GetKeyState(VK_LSHIFT) < 0 || GetKeyState(VK_RSHIFT) < 0;
}

}  // namespace

XListView::~XListView() {
  Detach();
  list = nullptr;
}

// ---- Handlers with their base behaviour ----

int XListView::GetItemHeight() { return 0; }
// Asked through CanEditInPlace, which has already refused columns other than 0 when editMode is 1.
bool XListView::IsCellEditable(int, int) { return true; }
void XListView::OnItemChanged(int, int, UINT, UINT, UINT) {}
void XListView::OnSelectionChanged(int, int, bool) {}
void XListView::OnCheckChanged(int, bool) {}
// Becomes the answer to LVN_BEGINLABELEDIT, where TRUE stops the edit, so false lets it start.
bool XListView::OnBeginLabelEdit(int) { return false; }
void XListView::OnLabelEdited(int, const XString&) {}
void XListView::OnCellChanged(int, int, const XString&) {}
void XListView::OnLabelEditCancelled(int) {}
void XListView::OnCellUnchanged(int, int) {}
void XListView::OnBeginDrag(NMLISTVIEW*) {}
void XListView::OnKeyDown(UINT) {}
// Asked before F2 starts an edit; the next handler is asked in the same way before Ctrl+A selects
// the rows.
bool XListView::CanEditByKey() { return true; }
bool XListView::CanSelectAll() { return true; }
void XListView::GetInfoTip(XString& text, int) { text = L""; }
// A nonzero answer to LVN_MARQUEEBEGIN refuses the selection rectangle, so false allows it.
bool XListView::OnMarqueeBegin() { return false; }
void XListView::OnColumnClick(int) {}
void XListView::OnClick(int, int, POINT) {}
// A handler that sets the flag claims the click: the list does not get it and no cell edit starts.
void XListView::OnLButtonDown(int, POINT, uint32_t*) {}
void XListView::OnDoubleClick(int, int, POINT) {}
void XListView::OnRightClick(int, int, POINT) {}
void XListView::OnRightDoubleClick(int, int, POINT) {}
void XListView::OnContextMenu(int, int, HWND) {}
void XListView::OnColumnResized(int) {}
void XListView::OnColumnsReordered() {}
void XListView::OnDrawItem(DRAWITEMSTRUCT*) {}
void XListView::OnVScroll(int, int) {}

// ---- The list and its columns ----

void XListView::Attach(HWND listWindow) {
  list = listWindow;
  // Minimum widths belong to one list and are dropped here. Columns the window already has are not
  // counted.
  columns.Free();
  XSubClassCtrl::Attach(listWindow);
}

// The new column goes behind those added before, so its index in the list, its subitem number and
// its slot in columns are the same.
void XListView::InsertColumn(const wchar_t* text, int width, int format) {
  if (!list) return;
  int index = (int)columns.GetCount();
  LVCOLUMNW c = {};
  c.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
  c.fmt = format;
  c.cx = width;
  c.pszText = const_cast<wchar_t*>(text ? text : L"");
  c.iSubItem = index;
  SendMessageW(list, LVM_INSERTCOLUMNW, index, (LPARAM)&c);
  // The slot of the new column; null reads back as a minimum width of 0, which refuses nothing.
  columns.Add(nullptr);
}

// The width is kept in the pointer value itself, so there is nothing to allocate or free. A
// negative width counts as 0.
void XListView::SetColumnMinWidth(int column, int width) {
  if (column < 0 || column >= columns.GetCount()) return;
  columns.SetAt(column, (void*)(intptr_t)(width > 0 ? width : 0));
}

int XListView::GetColumnMinWidth(int column) const {
  if (column < 0 || column >= columns.GetCount()) return 0;
  return (int)(intptr_t)columns.GetAt(column);
}

int XListView::GetItemCount() const {
  return list ? (int)SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) : 0;
}

// True when at least one of the given bits is set, not necessarily the whole set; HasStyle works
// the same way.
bool XListView::HasExStyle(DWORD exStyle) const {
  return list && (SendMessageW(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & exStyle) != 0;
}

bool XListView::HasStyle(DWORD style) const {
  return list && (GetWindowLongW(list, GWL_STYLE) & style) != 0;
}

// ---- Cell texts ----

void XListView::SetItemText(const wchar_t* text, int row, int column) {
  if (!list) return;
  LVITEMW item = {};
  item.mask = LVIF_TEXT;
  item.iItem = row;
  item.iSubItem = column;
  // A null text empties the cell. The cast is needed because LVITEMW also serves for reading;
  // setting a text does not write to the buffer.
  item.pszText = const_cast<wchar_t*>(text ? text : L"");
  SendMessageW(list, LVM_SETITEMW, 0, (LPARAM)&item);
}

XString XListView::GetItemText(int row, int column) const {
  if (!list) return XString();
  // LVM_GETITEMW cuts a long text to cchTextMax without telling its full length, so the read goes
  // through ReadGrowingText, which supplies the buffer and its room.
  return ReadGrowingText([&](wchar_t* buffer, int room, const wchar_t** text) {
    LVITEMW item = {};
    item.mask = LVIF_TEXT;
    item.iItem = row;
    item.iSubItem = column;
    item.pszText = buffer;
    item.cchTextMax = room;
    if (!SendMessageW(list, LVM_GETITEMW, 0, (LPARAM)&item)) return false;
    *text = item.pszText;  // the list may answer with its own storage
    return true;
  });
}

// ---- Selection and check boxes ----

int XListView::GetFirstSelected() const {
  if (!list) return -1;
  // The search begins after the given row, so -1 includes row 0. The answer is -1 when nothing is
  // selected.
  return (int)SendMessageW(list, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED);
}

// Gives the screen position for a context menu. A mouse position is returned as it came; -1, -1
// from the keyboard becomes the lower left corner of the label of the focused selected row, or
// else of the first selected one. Without such a row in view, the menu opens at the list's upper
// left corner.
POINT XListView::ContextMenuPoint(int x, int y) const {
  if (x != -1 || y != -1) return POINT{x, y};
  POINT at = {0, 0};
  if (!list) return at;
  int row = (int)SendMessageW(list, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_FOCUSED | LVNI_SELECTED);
  if (row < 0) row = GetFirstSelected();
  RECT r = {};
  // The message reads from left which rectangle is wanted and then overwrites it with the result.
  r.left = LVIR_LABEL;
  if (row >= 0 && SendMessageW(list, LVM_GETITEMRECT, row, (LPARAM)&r)) {
    RECT client;
    GetClientRect(list, &client);
    // A row counts when part of its height is in view. With a client area from 0 to 200, a row at
    // 190 to 208 is used and one at 220 to 238 is not.
    if (r.bottom > client.top && r.top < client.bottom) at = {r.left, r.bottom};
  }
  ClientToScreen(list, &at);
  return at;
}

// Replaces the content of out with the selected row numbers in ascending order, kept as pointer
// values and not as addresses. Each row found is the start of the next search, which excludes it.
void XListView::GetSelectedItems(XPtrArray& out) const {
  out.Free();
  if (!list) return;
  int row = -1;
  while ((row = (int)SendMessageW(list, LVM_GETNEXTITEM, (WPARAM)row, LVNI_SELECTED)) >= 0)
    out.Add((void*)(intptr_t)row);
}

// Without exclusive the row is added to the selection and nothing else changes. With it the walk
// over the rows also takes focus, cut and drop marks from the others, so a row that does not exist
// clears the selection. The changes come back as LVN_ITEMCHANGED and so reach the handlers, unless
// bulkUpdate is set.
void XListView::SelectItem(int row, bool exclusive) {
  if (!list) return;
  LVITEMW item = {};
  if (!exclusive) {
    item.stateMask = LVIS_SELECTED;
    item.state = LVIS_SELECTED;
    SendMessageW(list, LVM_SETITEMSTATE, row, (LPARAM)&item);
    return;
  }
  int count = GetItemCount();
  item.stateMask = LVIS_FOCUSED | LVIS_SELECTED | LVIS_CUT | LVIS_DROPHILITED;
  for (int i = 0; i < count; ++i) {
    item.state = i == row ? (LVIS_FOCUSED | LVIS_SELECTED) : 0;
    SendMessageW(list, LVM_SETITEMSTATE, i, (LPARAM)&item);
  }
  // F2 edits at the selection mark, so it follows the one selected row.
  SendMessageW(list, LVM_SETSELECTIONMARK, 0, row);
  // FALSE asks for the whole row in view, so a row showing in part is scrolled too.
  SendMessageW(list, LVM_ENSUREVISIBLE, row, FALSE);
}

bool XListView::IsItemChecked(int row) const {
  if (!list) return false;
  // The image index sits in bits 12 to 15: 0x2000 gives 2, checked, and 0x1000 gives 1. A list
  // without check boxes has 0 there, which counts as not checked.
  UINT state = (UINT)SendMessageW(list, LVM_GETITEMSTATE, row, LVIS_STATEIMAGEMASK);
  return StateImageOf(state) == 2;
}

// The mask limits the change to the check box, so selection and focus stay. The list reports the
// change, which leads to OnCheckChanged. Row -1 would set the box of every row, as
// LVM_SETITEMSTATE takes -1 for the whole list.
void XListView::SetItemChecked(int row, bool checked) {
  if (!list) return;
  LVITEMW item = {};
  item.stateMask = LVIS_STATEIMAGEMASK;
  item.state = INDEXTOSTATEIMAGEMASK(checked ? 2 : 1);
  SendMessageW(list, LVM_SETITEMSTATE, row, (LPARAM)&item);
}

// Uses the cursor's position at the time of the call, not that of the message being handled. Gives
// -1 when no row is hit.
int XListView::HitTestCursor() const {
  if (!list) return -1;
  LVHITTESTINFO hit = {};
  GetCursorPos(&hit.pt);
  ScreenToClient(list, &hit.pt);
  return (int)SendMessageW(list, LVM_HITTEST, 0, (LPARAM)&hit);
}

// Column 0 can be dragged away from the left edge, so the widths of the columns shown before it
// are added up. With the order 2, 0, 1 and column 2 being 80 wide, it begins at 80.
int XListView::CheckBoxColumnLeft() const {
  if (!list) return 0;
  int count = (int)columns.GetCount();
  if (count <= 0) return 0;
  std::vector<int> order(count, 0);
  if (!SendMessageW(list, LVM_GETCOLUMNORDERARRAY, count, (LPARAM)order.data())) return 0;
  int left = 0;
  for (int i = 0; i < count && order[i] != 0; ++i)
    left += (int)SendMessageW(list, LVM_GETCOLUMNWIDTH, order[i], 0);
  RECT bounds = {};
  bounds.left = LVIR_BOUNDS;
  // The left edge of row 0 goes negative as the list scrolls sideways: scrolled by 30, the 80
  // becomes 50. In an empty list the message fails and the sum stays, but there is no row to click
  // either.
  if (SendMessageW(list, LVM_GETITEMRECT, 0, (LPARAM)&bounds)) left += bounds.left;
  return left;
}

// Sets the check boxes itself for a click in the band at the left of column 0, from 0 to
// kCheckBoxBand inclusive. Returns false for other clicks, which OnButtonDown then treats as
// selection or editing.
bool XListView::HandleCheckBoxClick() {
  if (!HasExStyle(LVS_EX_CHECKBOXES)) return false;
  POINT cursor;
  GetCursorPos(&cursor);
  ScreenToClient(list, &cursor);
  int offset = cursor.x - CheckBoxColumnLeft();
  if (offset < 0 || offset > kCheckBoxBand) return false;
  int row = HitTestCursor();
  if (row < 0) return false;
  UINT state = (UINT)SendMessageW(list, LVM_GETITEMSTATE, row, LVIS_SELECTED | LVIS_STATEIMAGEMASK);
  // A box in a selected row acts on the whole selection; one in an unselected row makes that row
  // the selection first, so no other box changes.
  if (!(state & LVIS_SELECTED)) SelectItem(row, true);
  // The clicked row decides for the whole selection: if it was unchecked, the selected rows all
  // become checked. The state was read before SelectItem, which leaves the check bits alone.
  SetSelectedChecks(StateImageOf(state) == 1);
  return true;
}

// Collects the rows before changing a box, so a handler that alters the selection in
// OnCheckChanged does not disturb the walk.
void XListView::SetSelectedChecks(bool checked) {
  XPtrArray rows;
  GetSelectedItems(rows);
  for (int64_t i = 0; i < rows.GetCount(); ++i) SetItemChecked((int)(intptr_t)rows.GetAt(i), checked);
}

// The first selected row decides: with row 3 checked and row 5 not, both end up unchecked.
void XListView::ToggleSelectedChecks() {
  int first = GetFirstSelected();
  if (first < 0) return;
  UINT state = (UINT)SendMessageW(list, LVM_GETITEMSTATE, first, LVIS_STATEIMAGEMASK);
  SetSelectedChecks(StateImageOf(state) == 1);
}

// ---- Editing ----

// In-place editing of the first column only keeps every move in column 0.
bool XListView::CanEditInPlace(int row, int column) {
  if (editMode == 1 && column != 0) return false;
  return IsCellEditable(row, column);
}

// Goes by column index, not by the order on the screen. Gives -1 when no cell of the row may be
// edited.
int XListView::FirstEditableColumn(int row) {
  int count = (int)columns.GetCount();
  for (int c = 0; c < count; ++c)
    if (CanEditInPlace(row, c)) return c;
  return -1;
}

// LISTVIEW_SELECTION_MARK as the row means the row of the selection mark, and -1 as the column
// means the first editable one. Another column is taken as given, without asking IsCellEditable,
// so the caller has to check it.
void XListView::EditCell(int row, int column) {
  if (!list) return;
  if (row == LISTVIEW_SELECTION_MARK) row = (int)SendMessageW(list, LVM_GETSELECTIONMARK, 0, 0);
  // Also catches a list without a selection mark, for which the message gives -1.
  if (row < 0 || row >= GetItemCount()) return;
  if (editMode == 0) {
    // The control's own editor knows just the label, so the column is ignored. It needs the list
    // to have the focus, and its result arrives as LVN_ENDLABELEDITW.
    SendMessageW(list, LVM_EDITLABELW, row, 0);
    return;
  }
  if (column == -1) column = FirstEditableColumn(row);
  if (column < 0) return;
  editor.BeginEdit(row, column, list, this);
}

// Closes an open edit while the editor still has its list, then unhooks the editor. It may also be
// called when nothing is being edited.
void XListView::EndEdit() {
  if (editor.IsEditing()) editor.CloseEdit(true);
  editor.Detach();
  editor.list = nullptr;
}

void XListView::DeleteAllItems() {
  // The edit ends first, while the row it belongs to still exists.
  EndEdit();
  if (list) SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
}

// ---- The list's own messages ----

LRESULT XListView::OnMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam,
                             uint32_t* handledFlag) {
  switch (message) {
    case WM_KEYDOWN:
      // Space is claimed with or without check boxes. Passed on, the list would toggle the focused
      // row's box itself, on top of the change made here.
      if (wParam == VK_SPACE) {
        if (HasExStyle(LVS_EX_CHECKBOXES)) ToggleSelectedChecks();
        *handledFlag = 1;
      }
      return 0;
    case WM_LBUTTONDOWN:
      if (OnButtonDown(lParam)) *handledFlag = 1;
      return 0;
    case WM_VSCROLL:
      // The low word is the scroll request, the high word the thumb position. The flag stays
      // clear, so the list still scrolls.
      OnVScroll(LOWORD(wParam), HIWORD(wParam));
      return 0;
    case WM_NOTIFY:
      return OnOwnHeaderNotify((NMHDR*)lParam, handledFlag);
    case WM_NCDESTROY:
      // The form went first: the wrapper is left without a list.
      Detach();
      list = nullptr;
      return 0;
  }
  return 0;
}

// Not every list passes its header's width changes on to the form, so the
// minimum widths are also kept here, where the header reports to the list.
LRESULT XListView::OnOwnHeaderNotify(NMHDR* header, uint32_t* handledFlag) {
  // Other children of the list, such as its tooltip, can notify it too, so the sender is compared
  // with the header.
  if (!header || header->hwndFrom != (HWND)SendMessageW(list, LVM_GETHEADER, 0, 0)) return 0;
  if (header->code != HDN_ITEMCHANGINGW && header->code != HDN_ITEMCHANGINGA) return 0;
  // The two forms agree up to the fields read here (mask and width).
  if (!RefuseNarrowerThanMinimum((const NMHEADERW*)header)) return 0;
  *handledFlag = 1;
  return TRUE;
}

// A first click selects a row, a second click on the selected row edits the
// cell under it. True claims the click.
bool XListView::OnButtonDown(LPARAM lParam) {
  // The order matters: the check box comes first, then the OnLButtonDown handler, then cell
  // editing, and a step that claims the click ends the chain.
  if (HandleCheckBoxClick()) return true;
  POINT point = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
  uint32_t flag = 0;
  OnLButtonDown(HitTestCursor(), point, &flag);
  if (editMode == 0 || flag) return flag != 0;
  // An edit still open in another cell is finished before the click selects a row or opens a new
  // one.
  EndEdit();
  if (ModifierDown()) return false;
  LVHITTESTINFO hit = {};
  hit.pt = point;
  // Unlike LVM_HITTEST as used in HitTestCursor, this also tells the column under the point.
  if (SendMessageW(list, LVM_SUBITEMHITTEST, 0, (LPARAM)&hit) < 0 || hit.iItem < 0) return false;
  // A click on a cell that may not be edited goes on to the list, which selects the row in its
  // usual way.
  if (!CanEditInPlace(hit.iItem, hit.iSubItem)) return false;
  if (SendMessageW(list, LVM_GETITEMSTATE, hit.iItem, LVIS_SELECTED) & LVIS_SELECTED) {
    editor.BeginEdit(hit.iItem, hit.iSubItem, list, this);
  } else {
    SelectItem(hit.iItem, true);
    // The click is claimed, so the list would not take the focus itself.
    SetFocus(list);
  }
  return true;
}

// ---- The form's messages ----

LRESULT XListView::OnOwnerMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam,
                                  uint32_t* handled) {
  if (!list) return 0;
  int id = GetDlgCtrlID(list);
  switch (message) {
    case WM_MEASUREITEM: {
      MEASUREITEMSTRUCT* mis = (MEASUREITEMSTRUCT*)lParam;
      // MEASUREITEMSTRUCT has no window handle, so the control id has to identify the list.
      if ((int)wParam != id || !mis || mis->CtlType != ODT_LISTVIEW) return 0;
      int h = GetItemHeight();
      // A height of 0 from the handler leaves the row height to the list.
      if (h == 0) return 0;
      mis->itemHeight = h;
      *handled = 1;
      return TRUE;
    }
    case WM_DRAWITEM: {
      DRAWITEMSTRUCT* dis = (DRAWITEMSTRUCT*)lParam;
      // An itemID of -1 or one past the last row is not passed on, so OnDrawItem can rely on an
      // existing row.
      if ((int)wParam == id && dis && dis->hwndItem == list && (int)dis->itemID >= 0 &&
          (int)dis->itemID < GetItemCount())
        OnDrawItem(dis);
      return 0;
    }
    case WM_CONTEXTMENU:
      // Signed: screens left of or above the main one have negative
      // coordinates, and a keyboard request comes as -1, -1 (in the low 32
      // bits only, on a 64-bit system).
      if ((HWND)wParam == list) OnContextMenu((short)LOWORD(lParam), (short)HIWORD(lParam), list);
      return 0;
    case WM_NOTIFY: {
      NMHDR* header = (NMHDR*)lParam;
      if (!header) return 0;
      if (header->hwndFrom == list) return OnListNotify(header, handled);
      HWND columnHeader = (HWND)SendMessageW(list, LVM_GETHEADER, 0, 0);
      if (columnHeader && header->hwndFrom == columnHeader) return OnHeaderNotify(header, handled);
      return 0;
    }
  }
  return 0;
}

LRESULT XListView::OnHeaderNotify(NMHDR* header, uint32_t* handled) {
  NMHEADERW* info = (NMHEADERW*)header;
  switch (header->code) {
    case HDN_ENDTRACKW:
      OnColumnResized(info->iItem);
      return 0;
    // The header moves the column after this notification returns 0, so the order array still
    // holds the old order while OnColumnsReordered runs.
    case HDN_ENDDRAG:
      OnColumnsReordered();
      return 0;
    case HDN_ITEMCHANGINGW:
      if (!RefuseNarrowerThanMinimum(info)) return 0;
      *handled = 1;
      return TRUE;
  }
  return 0;
}

// A width change below the column's minimum is refused and the column is set
// to its minimum instead. True when the change was refused.
bool XListView::RefuseNarrowerThanMinimum(const NMHEADERW* info) {
  // A change that carries more than the width is let through without a check.
  if (!info->pitem || info->pitem->mask != HDI_WIDTH) return false;
  int minimum = GetColumnMinWidth(info->iItem);
  if (info->pitem->cxy >= minimum) return false;
  // This raises the same notification again, now with the minimum itself, which passes the test
  // above, so it does not repeat. With a minimum of 60, a drag to 45 is refused, 60 is set, and 60
  // >= 60 is accepted.
  SendMessageW(list, LVM_SETCOLUMNWIDTH, info->iItem, minimum);
  return true;
}

LRESULT XListView::OnListNotify(NMHDR* header, uint32_t* handled) {
  // Valid just for the NM_ mouse codes at the end, the one place where it is read; the other codes
  // come with other structures.
  NMITEMACTIVATE* act = (NMITEMACTIVATE*)header;
  switch (header->code) {
    case LVN_ENDLABELEDITW: {
      NMLVDISPINFOW* info = (NMLVDISPINFOW*)header;
      if (info->item.iItem == -1) return 0;
      OnEndLabelEdit(info);
      *handled = 1;
      return 0;
    }
    case LVN_BEGINLABELEDITW: {
      NMLVDISPINFOW* info = (NMLVDISPINFOW*)header;
      if (info->item.iItem == -1) return 0;
      *handled = 1;
      return OnBeginLabelEdit(info->item.iItem) ? TRUE : FALSE;
    }
    case LVN_GETINFOTIPW:
      OnInfoTip((NMLVGETINFOTIPW*)header);
      *handled = 1;
      return 0;
    case LVN_MARQUEEBEGIN:
      *handled = 1;
      return OnMarqueeBegin() ? 1 : 0;
    case LVN_KEYDOWN:
      OnKeyDownNotify(((NMLVKEYDOWN*)header)->wVKey);
      return 0;
    case LVN_BEGINDRAG:
      OnBeginDrag((NMLISTVIEW*)header);
      return 0;
    case LVN_COLUMNCLICK:
      OnColumnClick(((NMLISTVIEW*)header)->iSubItem);
      return 0;
    case LVN_ITEMCHANGED:
      // Dropped without setting the flag. Code that sets bulkUpdate has to report to the handlers
      // itself if they need to know, as SelectAll does.
      if (bulkUpdate) return 0;
      OnItemChangedNotify((NMLISTVIEW*)header);
      *handled = 1;
      return 0;
    case NM_CLICK:
      OnClick(act->iItem, act->iSubItem, act->ptAction);
      return 0;
    case NM_DBLCLK:
      OnDoubleClick(act->iItem, act->iSubItem, act->ptAction);
      return 0;
    case NM_RCLICK:
      OnRightClick(act->iItem, act->iSubItem, act->ptAction);
      return 0;
    case NM_RDBLCLK:
      OnRightDoubleClick(act->iItem, act->iSubItem, act->ptAction);
      return 0;
  }
  return 0;
}

// A null text means the user cancelled. Otherwise the text is stored here, since the 0 returned
// for the notification keeps the list from storing it, and the handler runs afterwards, when the
// row already has the new label.
void XListView::OnEndLabelEdit(const NMLVDISPINFOW* info) {
  if (!info->item.pszText) {
    OnLabelEditCancelled(info->item.iItem);
    return;
  }
  XString text(info->item.pszText);
  SetItemText(text.GetText(), info->item.iItem, 0);
  OnLabelEdited(info->item.iItem, text);
}

void XListView::OnInfoTip(NMLVGETINFOTIPW* tip) {
  XString text;
  GetInfoTip(text, tip->iItem);
  if (!tip->pszText || tip->cchTextMax <= 0) return;
  int length = text.GetLength();
  // Leaves room for the closing zero: with cchTextMax 80, a text of 100 characters is cut to 79
  // and the zero goes to index 79.
  if (length > tip->cchTextMax - 1) length = tip->cchTextMax - 1;
  memcpy(tip->pszText, text.GetText(), length * sizeof(wchar_t));
  tip->pszText[length] = 0;
}

// OnItemChanged hears of each change passed on; the two narrower handlers run for pure state
// changes in which their bits differ. From 0x1000 to 0x2000 the difference touches the image bits
// and image 2 reports the row as checked. A new row that gets its first box goes from 0 to 0x1000
// and is reported as unchecked.
void XListView::OnItemChangedNotify(const NMLISTVIEW* info) {
  OnItemChanged(info->iItem, info->iSubItem, info->uChanged, info->uOldState, info->uNewState);
  if (info->uChanged != LVIF_STATE) return;
  if ((info->uOldState ^ info->uNewState) & LVIS_SELECTED)
    OnSelectionChanged(info->iItem, info->iSubItem, (info->uNewState & LVIS_SELECTED) != 0);
  if ((info->uOldState ^ info->uNewState) & LVIS_STATEIMAGEMASK)
    OnCheckChanged(info->iItem, StateImageOf(info->uNewState) != 1);
}

// F2 needs the label-edit style or an in-place mode, and Ctrl+A a list that allows several
// selected rows. OnKeyDown is called in either case, after the built-in action.
void XListView::OnKeyDownNotify(UINT key) {
  if (key == VK_F2 && (HasStyle(LVS_EDITLABELS) || editMode != 0) && CanEditByKey())
    EditCell(LISTVIEW_SELECTION_MARK, -1);
  if (key == 'A' && GetKeyState(VK_CONTROL) < 0 && !HasStyle(LVS_SINGLESEL) && CanSelectAll())
    SelectAll();
  OnKeyDown(key);
}

void XListView::SelectAll() {
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  // Keeps the list's own change notifications from the handlers. OnSelectionChanged is called by
  // hand below instead, also for rows that were selected before; OnItemChanged is not called.
  bulkUpdate = 1;
  int count = GetItemCount();
  for (int row = 0; row < count; ++row) {
    SelectItem(row, false);
    OnSelectionChanged(row, 0, true);
  }
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  bulkUpdate = 0;
  // Nothing was drawn while redrawing was off, so the whole list is painted again.
  InvalidateRect(list, nullptr, TRUE);
}

// Silences drawing and item-change handlers for the lifetime of the object. The view must keep its
// list until then. Scopes do not nest: bulkUpdate is a plain flag, so the end of an inner scope,
// or a SelectAll inside one, switches both back on for the outer.
ListViewBulkUpdate::ListViewBulkUpdate(XListView& view) : view_(view) {
  SendMessageW(view_.list, WM_SETREDRAW, FALSE, 0);
  view_.bulkUpdate = 1;
}

ListViewBulkUpdate::~ListViewBulkUpdate() {
  view_.bulkUpdate = 0;
  SendMessageW(view_.list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(view_.list, nullptr, TRUE);
}

// Makes the list ask for its row height again. A list view sends WM_MEASUREITEM when it is resized
// with the owner-draw style, so the style is lent for the time of a resize. The form has to pass
// its messages to OnOwnerMessage by then, where GetItemHeight gives the answer.
void AskListRowHeight(HWND list) {
  const LONG style = GetWindowLongW(list, GWL_STYLE);
  SetWindowLongW(list, GWL_STYLE, style | LVS_OWNERDRAWFIXED);
  RECT r;
  GetWindowRect(list, &r);
  const int width = r.right - r.left, height = r.bottom - r.top;
  const UINT flags = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
  // One pixel wider and back again, because setting the present size would change nothing and
  // cause no measuring.
  SetWindowPos(list, nullptr, 0, 0, width + 1, height, flags);
  SetWindowPos(list, nullptr, 0, 0, width, height, flags);
  // With the old style back, a list that was not owner-drawn paints its rows itself again, at the
  // height just measured.
  SetWindowLongW(list, GWL_STYLE, style);
}
