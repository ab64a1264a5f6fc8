#pragma once
// The check list of a finish page: one row per optional action, shown by a
// list view with check boxes.
#include <windows.h>

class FinishList {
 public:
  // Takes the list control of the dialog and shows it with one column.
  void Attach(HWND list);
  void AddRow(const wchar_t* text, bool checked);
  int Count() const;
  bool IsChecked(int row) const;
  // Marks the row as in progress or done (shown after its text).
  void MarkRow(int row, const wchar_t* state);
  HWND Window() const { return list_; }

 private:
  HWND list_ = nullptr;
};
