#pragma once
// The in-place cell editor of a report list: one EDIT window laid over one
// cell, moved between cells with the arrow keys, Enter and Tab. The list view
// wrapper knows it as XListView::clValueControl.
#include <windows.h>
#include <cstdint>

#include "GdiHolders.h"
#include "XSubClassCtrl.h"

class XListView;

class ListCellEditor : public XSubClassCtrl {
 public:
  int32_t row = -1;  // the row being edited; -1 while idle
  int32_t column = 0;
  HWND edit = nullptr;  // the EDIT window; null while idle
  HWND list = nullptr;  // the list it edits over
  FontHolder font;
  XListView* owner = nullptr;

  ListCellEditor() = default;
  ~ListCellEditor() override;

  // Editing.
  void BeginEdit(int editRow, int editColumn, HWND listWindow, XListView* listOwner);
  void CommitEdit();
  void CloseEdit(bool commit);  // commits when asked, destroys the EDIT, detaches
  bool IsEditing() const { return edit != nullptr; }

  // The EDIT's messages.
  LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                    uint32_t* handledFlag) override;

 private:
  bool OnKeyDown(WPARAM key, LPARAM lParam);
  bool MoveAcross(int direction);
  bool MoveDown(int direction);
  void CommitAndAdvance();
  bool CaretAllowsMove() const;
  bool committing = false;  // a change handler that ends the edit must not commit twice
};
