#pragma once
// The waiting window of a first process while the elevated copy it started
// works: the run's caption and a heading. Silent runs show none.
#include <windows.h>

class ProgressDialog {
 public:
  // Shows the window (not in a silent run) with the heading.
  explicit ProgressDialog(const wchar_t* heading);
  ~ProgressDialog();  // closes it
  ProgressDialog(const ProgressDialog&) = delete;
  ProgressDialog& operator=(const ProgressDialog&) = delete;

  HWND Window() const { return window_; }

 private:
  HWND window_ = nullptr;
};
