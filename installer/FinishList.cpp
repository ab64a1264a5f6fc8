// The finish page's check list.
#include "FinishList.h"

#include <commctrl.h>

#include "XString.h"

// Attach comes before the other calls, since until then Count answers 0 and no row can be added.
void FinishList::Attach(HWND list) {
  list_ = list;
  ListView_SetExtendedListViewStyle(list_, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  RECT r;
  GetClientRect(list_, &r);
  LVCOLUMNW column = {};
  column.mask = LVCF_WIDTH;
  column.cx = r.right - r.left - 4;
  ListView_InsertColumn(list_, 0, &column);
  ShowWindow(list_, SW_SHOW);
}

void FinishList::AddRow(const wchar_t* text, bool checked) {
  LVITEMW item = {};
  item.mask = LVIF_TEXT;
  item.iItem = Count();
  item.pszText = const_cast<wchar_t*>(text);
  int row = int(SendMessageW(list_, LVM_INSERTITEMW, 0, LPARAM(&item)));
  ListView_SetCheckState(list_, row, checked ? TRUE : FALSE);
}

int FinishList::Count() const { return list_ ? ListView_GetItemCount(list_) : 0; }

// The row must exist: the macro subtracts one from the state image index, so a missing row would
// read as checked.
bool FinishList::IsChecked(int row) const { return ListView_GetCheckState(list_, row) != 0; }

void FinishList::MarkRow(int row, const wchar_t* state) {
  wchar_t text[512] = {};
  LVITEMW item = {};
  item.iSubItem = 0;
  item.pszText = text;
  item.cchTextMax = 512;
  SendMessageW(list_, LVM_GETITEMTEXTW, row, LPARAM(&item));
  XString shown(text);
  // Find counts from 1 and gives 0 for no match. In "Run Program: A  (in progress)" it gives 15,
  // so Left keeps 14 characters and the new mark replaces the old one.
  int at = shown.Find(L"  (");
  if (at) shown = shown.Left(at - 1);
  if (state && *state) shown += XString::FromFormat(L"  (%s)", state);
  item.pszText = shown.text;
  SendMessageW(list_, LVM_SETITEMTEXTW, row, LPARAM(&item));
}
