#include "ListCellEditor.h"

#include <vector>

#include "XListView.h"
#include "XWindow.h"

ListCellEditor::~ListCellEditor() {
  Detach();
  // An EDIT still open would go on drawing with the font released below.
  if (edit && IsWindow(edit)) DestroyWindow(edit);
  edit = nullptr;
  font.Release();
}

// ---- Editing ----

void ListCellEditor::BeginEdit(int editRow, int editColumn, HWND listWindow, XListView* listOwner) {
  if (IsEditing()) CloseEdit(true);
  Detach();
  list = listWindow;
  owner = listOwner;
  if (!list || !owner) return;
  if (editRow < 0 || editRow >= owner->GetItemCount()) return;
  owner->SelectItem(editRow, true);

  RECT cell = {};
  cell.top = editColumn;
  cell.left = LVIR_LABEL;
  SendMessageW(list, LVM_GETSUBITEMRECT, editRow, (LPARAM)&cell);
  edit = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                         WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, cell.left, cell.top,
                         cell.right - cell.left, cell.bottom - cell.top, list, nullptr,
                         XWindow::Module(), nullptr);
  if (!edit) return;
  row = editRow;
  column = editColumn;
  font.Create(nullptr, nullptr, ScaleForDpi(13), RGB(0, 0, 0), false, false, false);
  SendMessageW(edit, WM_SETFONT, (WPARAM)font.font, TRUE);

  XString text = owner->GetItemText(row, column);
  SetWindowTextW(edit, text.GetText());
  SendMessageW(edit, EM_SETSEL, 0, -1);
  Attach(edit);
  SetFocus(edit);
}

void ListCellEditor::CommitEdit() {
  if (!owner || !edit || committing) return;
  if (row < 0 || row >= owner->GetItemCount()) return;
  committing = true;
  const int editRow = row, editColumn = column;
  XString before = owner->GetItemText(editRow, editColumn);
  int room = GetWindowTextLengthW(edit) + 10;
  std::vector<wchar_t> buffer(room, 0);
  GetWindowTextW(edit, buffer.data(), room);
  XString after(buffer.data());
  if (after != before) {
    owner->SetItemText(after.GetText(), editRow, editColumn);
    owner->OnCellChanged(editRow, editColumn, after);
  } else {
    owner->OnCellUnchanged(editRow, editColumn);
  }
  committing = false;
}

// The EDIT is unhooked before it is destroyed, so none of its last messages
// reach this object, and the key that closed it is claimed by the caller.
void ListCellEditor::CloseEdit(bool commit) {
  if (commit) CommitEdit();
  HWND closing = edit;
  edit = nullptr;
  row = -1;
  Detach();
  if (closing && IsWindow(closing)) DestroyWindow(closing);
}

// ---- The EDIT's messages ----

LRESULT ListCellEditor::OnMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam,
                                  uint32_t* handledFlag) {
  switch (message) {
    case WM_GETDLGCODE:
      *handledFlag = 1;
      return DLGC_WANTALLKEYS;
    case WM_MOUSEWHEEL:
      if (owner && owner->list) PostMessageW(owner->list, message, wParam, lParam);
      *handledFlag = 1;
      return 0;
    case WM_KEYDOWN:
      if (OnKeyDown(wParam, lParam)) *handledFlag = 1;
      return 0;
    case WM_NCDESTROY:
      // Destroyed with its list: the editor is idle, with nothing to store.
      edit = nullptr;
      row = -1;
      Detach();
      return 0;
  }
  return 0;
}

// True when the key was used up here; the EDIT then never sees it, which
// matters most when handling it destroyed the EDIT.
bool ListCellEditor::OnKeyDown(WPARAM key, LPARAM lParam) {
  switch (key) {
    case VK_RIGHT:
    case VK_LEFT:
      if (!CaretAllowsMove() || GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_SHIFT) < 0)
        return false;
      return MoveAcross(key == VK_RIGHT ? 1 : -1);
    case VK_DOWN:
    case VK_UP:
      MoveDown(key == VK_DOWN ? 1 : -1);
      return true;
    case VK_TAB:
      if (list) PostMessageW(GetParent(list), WM_KEYDOWN, VK_TAB, lParam);
      return false;
    case VK_RETURN:
      CommitAndAdvance();
      return true;
    case VK_ESCAPE: {
      CloseEdit(false);
      list = nullptr;
      return true;
    }
  }
  return false;
}

bool ListCellEditor::CaretAllowsMove() const {
  DWORD start = 0, end = 0;
  SendMessageW(edit, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
  if (start != end) return true;
  return (int)end == GetWindowTextLengthW(edit);
}

// The next editable column in the direction, in the same row.
bool ListCellEditor::MoveAcross(int direction) {
  if (!owner) return false;
  const int count = (int)owner->columns.GetCount();
  for (int c = column + direction; c >= 0 && c < count; c += direction) {
    if (!owner->CanEditInPlace(row, c)) continue;
    BeginEdit(row, c, list, owner);
    return true;
  }
  return false;
}

bool ListCellEditor::MoveDown(int direction) {
  if (!owner) return false;
  const int next = row + direction;
  if (next < 0 || next >= owner->GetItemCount()) return false;
  BeginEdit(next, column, list, owner);
  return true;
}

// Enter stores the cell and goes on to the next cell to edit: to the right
// when any column may be edited, else (or at the row's end) the next row's
// first editable cell, wrapping from the last row to the first.
void ListCellEditor::CommitAndAdvance() {
  XListView* listOwner = owner;
  HWND listWindow = list;
  const int doneRow = row, doneColumn = column;
  CloseEdit(true);
  list = nullptr;
  if (!listOwner || listOwner->editMode == 0 || doneRow < 0) return;
  if (listOwner->editMode == 2) {
    const int count = (int)listOwner->columns.GetCount();
    for (int c = doneColumn + 1; c < count; ++c) {
      if (!listOwner->CanEditInPlace(doneRow, c)) continue;
      listOwner->SelectItem(doneRow, true);
      BeginEdit(doneRow, c, listWindow, listOwner);
      return;
    }
  }
  const int rows = listOwner->GetItemCount();
  if (rows <= 0) return;
  const int next = doneRow + 1 < rows ? doneRow + 1 : 0;
  listOwner->SelectItem(next, true);
  listOwner->EditCell(next, -1);
}
