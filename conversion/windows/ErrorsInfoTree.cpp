// The errors window's tree and tabs: filling the tree for a tab, the text
// copied from it, and its context menu with "Expand All" / "Collapse All".
#include "ErrorsInfoWindow.h"

#include "errors_info_res.h"

// ---- Tabs and tree ----

void frmErrorsInfo::_TabPage::OnSelChange(int index) {
  if (window) window->FillTree(index);
}

namespace {

// A request from the keyboard (Shift+F10 or the menu key) carries no point:
// both halves of it read 0xFFFF.
bool IsKeyboardRequest(int x, int y) { return x == -1 && y == -1; }

HTREEITEM NextItem(HWND tree, HTREEITEM item, UINT how) {
  return (HTREEITEM)SendMessageW(tree, TVM_GETNEXTITEM, how, (LPARAM)item);
}

// Where a keyboard menu opens: below the selected item's text when it is in
// view, else at the tree's top left corner.
POINT SelectedItemPoint(const XTreeView& tree) {
  POINT at = {0, 0};
  RECT r = {};
  XTreeItem selected = tree.GetSelection();
  *(HTREEITEM*)&r = selected.item;
  if (selected.item && SendMessageW(tree.tree, TVM_GETITEMRECT, TRUE, (LPARAM)&r)) {
    RECT client;
    GetClientRect(tree.tree, &client);
    if (r.bottom > client.top && r.top < client.bottom) at = {r.left, r.bottom};
  }
  ClientToScreen(tree.tree, &at);
  return at;
}

XString EntryHeader(int kind, const ConversionResult& entry) {
  XString header(kind == 0 ? L"Error" : L"Information");
  header += L" converting to ";
  header += entry.encoderName;
  header += L", '";
  header += entry.sourcePath;
  header += L"' to '";
  header += entry.destinationPath;
  header += L"'";
  return header;
}

}  // namespace

// A right click has already selected the item under it; the menu opens at
// the cursor. From the keyboard it opens at the selected item instead, where
// the user's attention is.
void frmErrorsInfo::_TreeView::OnContextMenu(int x, int y) {
  if (!window) return;
  POINT at;
  if (IsKeyboardRequest(x, y))
    at = SelectedItemPoint(*this);
  else
    GetCursorPos(&at);
  window->ShowTreeMenu(at);
}

// ---- Filling ----

void frmErrorsInfo::FillTree(int k) {
  int kind = k;
  if (!hasErrors && hasInformation) kind = k + 1;
  HWND t = tree.tree;
  SendMessageW(t, WM_SETREDRAW, FALSE, 0);
  SendMessageW(t, TVM_DELETEITEM, 0, (LPARAM)TVI_ROOT);
  SetDlgItemTextW(hwnd, IDC_EI_COPY, kind == 0 ? L"Copy Errors to Clipboard"
                                               : L"Copy Info to Clipboard");
  ConversionResultList* list = kind == 0 ? errorList : informationList;
  for (int64_t i = 0; list && i < list->GetCount(); ++i) {
    const ConversionResult* entry = list->GetAt(i);
    if (entry->lines.count == 0) continue;
    XTreeItem root = tree.InsertItem(EntryHeader(kind, *entry).GetText(), kind, kind, nullptr);
    for (int64_t j = 0; j < entry->lines.count; ++j)
      tree.InsertItem(entry->lines.GetAt(j)->GetText(), 2, 2, root.item);
    // The group ends with an empty line.
    tree.InsertItem(L"", 2, 2, root.item);
    SendMessageW(t, TVM_EXPAND, TVE_EXPAND, (LPARAM)root.item);
  }
  SendMessageW(t, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(t, nullptr, TRUE);
}

// ---- Copying ----

XString frmErrorsInfo::BuildClipboardText() {
  XString text;
  HWND t = tree.tree;
  for (HTREEITEM root = NextItem(t, nullptr, TVGN_ROOT); root; root = NextItem(t, root, TVGN_NEXT)) {
    if (!text.IsEmpty()) text += L"\r\n";
    text += XTreeItem{root, t}.GetText();
    for (HTREEITEM child = NextItem(t, root, TVGN_CHILD); child;
         child = NextItem(t, child, TVGN_NEXT)) {
      text += L"\r\n   ";
      text += XTreeItem{child, t}.GetText();
    }
  }
  return text;
}

// ---- The context menu ----

void frmErrorsInfo::ExpandAll(bool expand) {
  HWND t = tree.tree;
  SendMessageW(t, WM_SETREDRAW, FALSE, 0);
  for (HTREEITEM root = NextItem(t, nullptr, TVGN_ROOT); root; root = NextItem(t, root, TVGN_NEXT))
    SendMessageW(t, TVM_EXPAND, expand ? TVE_EXPAND : TVE_COLLAPSE, (LPARAM)root);
  SendMessageW(t, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(t, nullptr, TRUE);
}

void frmErrorsInfo::ShowTreeMenu(POINT at) {
  treeMenu.Clear();
  treeMenu.menuHandle = CreatePopupMenu();
  treeMenu.ownsMenu = 1;
  treeMenu.iconWidth = treeMenu.iconHeight = ScaleForDpi(16);
  if (!treeMenu.menuHandle) return;
  const int size = treeMenu.iconWidth;
  struct Entry {
    uint32_t id;
    const wchar_t* text;
    int icon;
  };
  // Each item is added at the top, so the list runs from the bottom up.
  const Entry entries[] = {{IDM_EI_COLLAPSEALL, L"Collapse All", IDI_EI_COLLAPSEALL},
                           {IDM_EI_EXPANDALL, L"Expand All", IDI_EI_EXPANDALL}};
  for (const Entry& e : entries) {
    MenuItemDesc desc;
    desc.text = e.text;
    desc.commandId = e.id;
    HICON icon = (HICON)LoadImageW(Module(), MAKEINTRESOURCEW(e.icon), IMAGE_ICON, size, size, 0);
    treeMenu.AddItem(desc, 0, icon);
    // The item's look keeps its own copy.
    if (icon) DestroyIcon(icon);
  }
  const uint32_t chosen = TrackPopupMenuAt(treeMenu.menuHandle, hwnd, at);
  if (chosen == IDM_EI_EXPANDALL) ExpandAll(true);
  if (chosen == IDM_EI_COLLAPSEALL) ExpandAll(false);
  treeMenu.Clear();
}
