#pragma once
// XListView: wrapper of a report-style list view that a form holds in its
// dialog template. It sees the list's own messages through subclassing and
// the notifications the list sends to its form through the form's OnMessage
// (OnOwnerMessage), and turns both into virtual handlers that a form's list
// class overrides. On top of the list it adds check toggling for all
// selected rows at once, Ctrl+A, F2 editing, per-column minimum widths and an
// in-place cell editor.
#include <windows.h>
#include <commctrl.h>
#include <cstdint>

#include "ListCellEditor.h"
#include "XPtrArray.h"
#include "XString.h"
#include "XSubClassCtrl.h"

// EditCell's row meaning "the list's selection mark".
constexpr int LISTVIEW_SELECTION_MARK = -123;

class XListView : public XSubClassCtrl {
 public:
  typedef ListCellEditor clValueControl;

  HWND list = nullptr;
  uint8_t bulkUpdate = 0;  // while set, LVN_ITEMCHANGED is ignored
  XPtrArray columns;       // minimum width of each column (0 = none)
  uint32_t editMode = 0;   // 0 the list's own label editing, 1 first column in place, 2 any column
  clValueControl editor;

  XListView() = default;
  ~XListView() override;

  // Handlers; each base does nothing, refuses nothing and allows everything.
  LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                    uint32_t* handledFlag) override;
  virtual int GetItemHeight();  // 0 keeps the list's own row height
  virtual bool IsCellEditable(int row, int column);
  virtual void OnItemChanged(int item, int subItem, UINT changed, UINT oldState, UINT newState);
  virtual void OnSelectionChanged(int item, int subItem, bool selected);
  virtual void OnCheckChanged(int item, bool checked);
  virtual bool OnBeginLabelEdit(int item);  // true refuses the edit
  virtual void OnLabelEdited(int item, const XString& text);
  virtual void OnCellChanged(int row, int column, const XString& text);
  virtual void OnLabelEditCancelled(int item);
  virtual void OnCellUnchanged(int row, int column);
  virtual void OnBeginDrag(NMLISTVIEW* info);
  virtual void OnKeyDown(UINT key);
  virtual bool CanEditByKey();
  virtual bool CanSelectAll();
  virtual void GetInfoTip(XString& text, int item);
  virtual bool OnMarqueeBegin();  // true refuses the marquee
  virtual void OnColumnClick(int column);
  virtual void OnClick(int item, int subItem, POINT point);
  virtual void OnLButtonDown(int item, POINT point, uint32_t* handledFlag);
  virtual void OnDoubleClick(int item, int subItem, POINT point);
  virtual void OnRightClick(int item, int subItem, POINT point);
  virtual void OnRightDoubleClick(int item, int subItem, POINT point);
  // The request's screen point; -1, -1 for a request from the keyboard.
  virtual void OnContextMenu(int x, int y, HWND listWindow);
  virtual void OnColumnResized(int column);
  virtual void OnColumnsReordered();
  virtual void OnDrawItem(DRAWITEMSTRUCT* dis);
  virtual void OnVScroll(int code, int position);

  // The list and its columns.
  void Attach(HWND listWindow);
  void InsertColumn(const wchar_t* text, int width, int format);
  void SetColumnMinWidth(int column, int width);
  int GetColumnMinWidth(int column) const;
  int GetItemCount() const;

  // Cell texts; a failed read gives an empty text, never a cut one.
  void SetItemText(const wchar_t* text, int row, int column);
  XString GetItemText(int row, int column) const;

  // Selection and check boxes.
  int GetFirstSelected() const;
  void GetSelectedItems(XPtrArray& out) const;
  void SelectItem(int row, bool exclusive);
  bool IsItemChecked(int row) const;
  void SetItemChecked(int row, bool checked);
  int HitTestCursor() const;
  // Where a context menu opens for a request at x, y: that point, or for a
  // request from the keyboard below the selected row when it is in view,
  // else the list's top left corner (screen coordinates).
  POINT ContextMenuPoint(int x, int y) const;
  int CheckBoxColumnLeft() const;
  bool HandleCheckBoxClick();

  // Editing.
  void EditCell(int row, int column);
  bool CanEditInPlace(int row, int column);  // the mode's column rule and IsCellEditable
  int FirstEditableColumn(int row);
  void EndEdit();
  void DeleteAllItems();

  // The form's messages.
  LRESULT OnOwnerMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                         uint32_t* handled);

 private:
  bool HasExStyle(DWORD exStyle) const;
  bool HasStyle(DWORD style) const;
  void ToggleSelectedChecks();
  void SetSelectedChecks(bool checked);
  bool OnButtonDown(LPARAM lParam);
  void SelectAll();
  LRESULT OnHeaderNotify(NMHDR* header, uint32_t* handled);
  LRESULT OnOwnHeaderNotify(NMHDR* header, uint32_t* handledFlag);
  bool RefuseNarrowerThanMinimum(const NMHEADERW* info);
  LRESULT OnListNotify(NMHDR* header, uint32_t* handled);
  void OnItemChangedNotify(const NMLISTVIEW* info);
  void OnKeyDownNotify(UINT key);
  void OnInfoTip(NMLVGETINFOTIPW* tip);
  void OnEndLabelEdit(const NMLVDISPINFOW* info);
};

// The list's redrawing off and its change events suppressed while a form
// changes many rows; repainted once at the end.
class ListViewBulkUpdate {
 public:
  explicit ListViewBulkUpdate(XListView& view);
  ~ListViewBulkUpdate();
  ListViewBulkUpdate(const ListViewBulkUpdate&) = delete;
  ListViewBulkUpdate& operator=(const ListViewBulkUpdate&) = delete;

 private:
  XListView& view_;
};

// A report list asks its owner for the row height only while it is
// owner-drawn fixed, when its size changes. It is made so for one change of
// size and back, and then draws its own rows again, at the height it was
// given.
void AskListRowHeight(HWND list);
