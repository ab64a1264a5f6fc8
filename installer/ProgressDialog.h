#pragma once
// The waiting window of a first process while the elevated copy it started
// works: the run's caption and a heading. Silent runs show none.
#include <windows.h>

class ProgressDialog {
 public:
  ProgressDialog() = default;
  ~ProgressDialog();  // closes it
  ProgressDialog(const ProgressDialog&) = delete;
  ProgressDialog& operator=(const ProgressDialog&) = delete;

  // Shows the window with the heading; false when none is shown (a silent
  // run, or it could not be made).
  bool Show(const wchar_t* heading);

  HWND Window() const { return window_; }

 private:
  HWND window_ = nullptr;
};
