#pragma once
// XTreeView: wrapper of a tree-view control that a form holds in its dialog
// template. The control is not subclassed: the form's OnMessage hands the
// form's messages to OnOwnerMessage, which turns the tree's notifications and
// context-menu requests into virtual handlers. XTreeItem names one item
// together with its tree.
#include <windows.h>
#include <commctrl.h>

#include "XString.h"

class XWindow;

struct XTreeItem {
  HTREEITEM item = nullptr;
  HWND tree = nullptr;

  // The item's whole text; empty when the item or tree is null or the read fails.
  XString GetText() const;
};

class XTreeView {
 public:
  HWND tree = nullptr;
  XWindow* owner = nullptr;  // the form, for handlers that need it

  XTreeView() = default;
  virtual ~XTreeView() = default;
  XTreeView(const XTreeView&) = delete;
  XTreeView& operator=(const XTreeView&) = delete;

  // Handlers; each base does nothing. A handler that sets *refuse (false on
  // entry) refuses the change or claims the click.
  virtual void OnItemExpanded(UINT action, XTreeItem item);
  virtual void OnItemExpanding(UINT action, XTreeItem item, bool* refuse);
  virtual void OnSelChanged(XTreeItem newItem, XTreeItem oldItem, UINT action);
  virtual void OnSelChanging(XTreeItem newItem, XTreeItem oldItem, UINT action, bool* refuse);
  virtual void OnClick(bool* claim);
  virtual void OnDoubleClick(bool* claim);
  virtual void OnRightClick(bool* claim);
  virtual void OnRightDoubleClick(bool* claim);
  virtual void OnContextMenu(int x, int y);  // screen point of the request
  virtual void OnSpaceKey();

  // The tree and its items.
  void Attach(HWND treeWindow, XWindow* form);
  // image / selectedImage -1: none given; parent null: a top-level item.
  XTreeItem InsertItem(const wchar_t* text, int image, int selectedImage, HTREEITEM parent);
  XTreeItem GetSelection() const;

  // The form's messages.
  LRESULT OnOwnerMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                         uint32_t* handled);

 private:
  LRESULT OnNotify(NMHDR* header, uint32_t* handled);
  LRESULT ClickResult(void (XTreeView::*handler)(bool*), uint32_t* handled);
  void OnContextMenuRequest(LPARAM lParam);
};
