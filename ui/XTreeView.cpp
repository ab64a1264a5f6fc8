/*
 * Translates WM_NOTIFY and WM_CONTEXTMENU messages forwarded by the form into virtual calls, and
 * wraps the tree-view messages that insert an item, read its text and find the selection. Attach
 * has to run first: while tree is null, messages are ignored and the item calls return an
 * XTreeItem whose item is null. The handled flag is cleared for each message, and stays 0 for a
 * click that no handler claims and for a context-menu request.
 */
#include "XTreeView.h"

#include "GrowingTextRead.h"

// ---- XTreeItem ----

XString XTreeItem::GetText() const {
  if (!item || !tree) return XString();
  // The lambda is one read attempt with the buffer offered by ReadGrowingText; false reports that
  // the control refused the request.
  return ReadGrowingText([&](wchar_t* buffer, int room, const wchar_t** text) {
    TVITEMW info = {};
    info.mask = TVIF_TEXT;
    info.hItem = item;
    info.pszText = buffer;
    info.cchTextMax = room;
    if (!SendMessageW(tree, TVM_GETITEMW, 0, (LPARAM)&info)) return false;
    *text = info.pszText;  // the tree may answer with its own storage
    return true;
  });
}

// ---- Handlers with their base behaviour ----

void XTreeView::OnItemExpanded(UINT, XTreeItem) {}
// The base leaves *refuse at the false that OnNotify gave it, so the expansion goes ahead.
void XTreeView::OnItemExpanding(UINT, XTreeItem, bool*) {}
void XTreeView::OnSelChanged(XTreeItem, XTreeItem, UINT) {}
void XTreeView::OnSelChanging(XTreeItem, XTreeItem, UINT, bool*) {}
void XTreeView::OnClick(bool*) {}
void XTreeView::OnDoubleClick(bool*) {}
void XTreeView::OnRightClick(bool*) {}
void XTreeView::OnRightDoubleClick(bool*) {}
void XTreeView::OnContextMenu(int, int) {}
void XTreeView::OnSpaceKey() {}

// ---- The tree and its items ----

void XTreeView::Attach(HWND treeWindow, XWindow* form) {
  tree = treeWindow;
  owner = form;
}

// Appends the item after its last sibling. The result's item stays null when no tree is attached
// or the insertion fails; check it before using it as a parent, because a null parent means top
// level.
XTreeItem XTreeView::InsertItem(const wchar_t* text, int image, int selectedImage,
                                HTREEITEM parent) {
  XTreeItem made;
  made.tree = tree;
  if (!tree) return made;
  TVINSERTSTRUCTW insert = {};
  insert.hParent = parent ? parent : TVI_ROOT;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_PARAM;
  insert.item.pszText = const_cast<wchar_t*>(text ? text : L"");
  insert.item.lParam = 0;
  // Sent with its mask bit, -1 would be I_IMAGECALLBACK, and the control would ask its parent for
  // the image by notification.
  if (image != -1) {
    insert.item.mask |= TVIF_IMAGE;
    insert.item.iImage = image;
  }
  if (selectedImage != -1) {
    insert.item.mask |= TVIF_SELECTEDIMAGE;
    insert.item.iSelectedImage = selectedImage;
  }
  made.item = (HTREEITEM)SendMessageW(tree, TVM_INSERTITEMW, 0, (LPARAM)&insert);
  return made;
}

XTreeItem XTreeView::GetSelection() const {
  XTreeItem selected;
  selected.tree = tree;
  if (tree) selected.item = (HTREEITEM)SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0);
  return selected;
}

// ---- The form's messages ----

LRESULT XTreeView::OnOwnerMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam,
                                  uint32_t* handled) {
  *handled = 0;
  if (!tree) return 0;
  if (message == WM_NOTIFY && lParam && ((NMHDR*)lParam)->hwndFrom == tree)
    return OnNotify((NMHDR*)lParam, handled);
  if (message == WM_CONTEXTMENU && (HWND)wParam == tree) OnContextMenuRequest(lParam);
  return 0;
}

LRESULT XTreeView::OnNotify(NMHDR* header, uint32_t* handled) {
  NMTREEVIEWW* info = (NMTREEVIEWW*)header;
  XTreeItem newItem{info->itemNew.hItem, tree};
  XTreeItem oldItem{info->itemOld.hItem, tree};
  bool refuse = false;
  switch (header->code) {
    case TVN_ITEMEXPANDEDW:
      *handled = 1;
      OnItemExpanded(info->action, newItem);
      return 0;
    case TVN_ITEMEXPANDINGW:
      *handled = 1;
      OnItemExpanding(info->action, newItem, &refuse);
      return refuse ? 1 : 0;
    case TVN_SELCHANGEDW:
      *handled = 1;
      OnSelChanged(newItem, oldItem, info->action);
      return 0;
    case TVN_SELCHANGINGW:
      *handled = 1;
      OnSelChanging(newItem, oldItem, info->action, &refuse);
      return refuse ? 1 : 0;
    case NM_CLICK:
      return ClickResult(&XTreeView::OnClick, handled);
    case NM_DBLCLK:
      return ClickResult(&XTreeView::OnDoubleClick, handled);
    case NM_RCLICK:
      return ClickResult(&XTreeView::OnRightClick, handled);
    case NM_RDBLCLK:
      return ClickResult(&XTreeView::OnRightDoubleClick, handled);
    case TVN_KEYDOWN:
      // Other keys leave handled at 0. For the space key, the 1 returned below also keeps the
      // character out of the tree's incremental search.
      if (((NMTVKEYDOWN*)header)->wVKey != VK_SPACE) return 0;
      *handled = 1;
      OnSpaceKey();
      return 1;
  }
  return 0;
}

// A click counts as handled only when the handler sets claim; otherwise both results stay 0 and
// the tree's default action follows.
LRESULT XTreeView::ClickResult(void (XTreeView::*handler)(bool*), uint32_t* handled) {
  bool claim = false;
  (this->*handler)(&claim);
  if (!claim) return 0;
  *handled = 1;
  return 1;
}

// A right click selects the item under it before the menu opens, so the menu
// acts on what the user pointed at. A request from the keyboard (no point)
// keeps the selection.
void XTreeView::OnContextMenuRequest(LPARAM lParam) {
  // Signed: screens left of or above the main one have negative
  // coordinates, and a keyboard request comes as -1, -1 (in the low 32 bits
  // only, on a 64-bit system).
  const int x = (short)LOWORD(lParam);
  const int y = (short)HIWORD(lParam);
  if (x != -1 || y != -1) {
    TVHITTESTINFO hit = {};
    hit.pt.x = x;
    hit.pt.y = y;
    ScreenToClient(tree, &hit.pt);
    HTREEITEM item = (HTREEITEM)SendMessageW(tree, TVM_HITTEST, 0, (LPARAM)&hit);
    // TVHT_ONITEM covers the icon, label and state image, so a click beside the label keeps the
    // old selection. Selecting here raises the selection notifications first, and an OnSelChanging
    // that refuses leaves the menu with the former item.
    if (item && (hit.flags & TVHT_ONITEM)) SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)item);
  }
  OnContextMenu(x, y);
}
