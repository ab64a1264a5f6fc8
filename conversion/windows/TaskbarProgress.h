#pragma once
// The conversion window's progress on its taskbar button.
#include <windows.h>
#include <shobjidl.h>

#include <cstdint>

// The taskbar button's progress. Empty until the shell has announced the
// button ("TaskbarButtonCreated"); every call on an empty holder does nothing.
class TaskbarProgress {
 public:
  ITaskbarList3* list = nullptr;

  TaskbarProgress() = default;
  ~TaskbarProgress() { Release(); }
  TaskbarProgress(const TaskbarProgress&) = delete;
  TaskbarProgress& operator=(const TaskbarProgress&) = delete;

  // Drops the interface held so far and, on Windows 6.1 or later, makes a new
  // in-process TaskbarList and initialises it. False (and empty) when none
  // could be made. COM must be started on the calling thread.
  bool Create();
  // Takes over an interface the caller made, with its reference; the one
  // held so far is released.
  void Attach(ITaskbarList3* made);
  void Release();
  bool IsSet() const { return list != nullptr; }
  explicit operator bool() const { return list != nullptr; }

  // The run's progress on the button (per10000 clamped to 0..10000), and the
  // error state when the run has collected errors. False when empty or when
  // the shell refused.
  bool ShowProgress(HWND window, int64_t per10000, bool errors);
  // TBPF_PAUSED while paused, TBPF_NORMAL when resumed.
  bool SetState(HWND window, TBPFLAG state);
};
