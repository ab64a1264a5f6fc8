#pragma once
// The plain progress window of an install or uninstall run: the project's
// name, the current action, a progress bar and, for an install, a Cancel
// button that asks "Cancel Install?" and, answered Yes, aborts the install.
// Silent runs show none.
#include <windows.h>

#include "WorkerThread.h"

class ProgressDialog {
 public:
  // Shows the window (not in a silent run) with the heading.
  explicit ProgressDialog(const wchar_t* heading, bool cancellable = false);
  ~ProgressDialog();  // closes it
  ProgressDialog(const ProgressDialog&) = delete;
  ProgressDialog& operator=(const ProgressDialog&) = delete;

  HWND Window() const { return window_; }
  // Shows the action and progress of the installer state when they changed.
  void Refresh();

 private:
  HWND window_ = nullptr;
  HWND action_ = nullptr;
  HWND bar_ = nullptr;
};

// The Cancel button's id.
constexpr int kProgressCancelId = 1003;

// Runs the routine on a worker thread (owner of its boxes: the progress
// window) and keeps the window current until it ends; a silent run shows no
// window.
void RunWithProgress(WorkerRoutine routine, const wchar_t* heading, bool cancellable = false);
