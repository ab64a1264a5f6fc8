/*
 * Drives a window's taskbar button through one held ITaskbarList3 reference. Create and Attach
 * fill the holder, letting go of what it held before, and the destructor releases the rest.
 * ShowProgress and SetState pass straight to the shell and answer false while nothing is held.
 */
#include "TaskbarProgress.h"

namespace {

bool IsWindows7OrLater() {
  OSVERSIONINFOEXW wanted = {};
  wanted.dwOSVersionInfoSize = sizeof wanted;
  wanted.dwMajorVersion = 6;
  wanted.dwMinorVersion = 1;
  DWORDLONG mask = 0;
  mask = VerSetConditionMask(mask, VER_MAJORVERSION, VER_GREATER_EQUAL);
  mask = VerSetConditionMask(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
  return VerifyVersionInfoW(&wanted, VER_MAJORVERSION | VER_MINORVERSION, mask) != FALSE;
}

}  // namespace

bool TaskbarProgress::Create() {
  Release();
  if (!IsWindows7OrLater()) return false;
  void* made = nullptr;
  if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                              &made)) ||
      !made)
    return false;
  ITaskbarList3* taskbar = static_cast<ITaskbarList3*>(made);
  // The interface must be initialised before its other methods are used; on failure this reference
  // is dropped here, because list does not hold it yet.
  if (FAILED(taskbar->HrInit())) {
    taskbar->Release();
    return false;
  }
  list = taskbar;
  return true;
}

void TaskbarProgress::Attach(ITaskbarList3* made) {
  if (made == list) return;
  Release();
  list = made;
}

void TaskbarProgress::Release() {
  if (list) list->Release();
  list = nullptr;
}

bool TaskbarProgress::ShowProgress(HWND window, int64_t per10000, bool errors) {
  if (!list) return false;
  if (per10000 < 0) per10000 = 0;
  if (per10000 > 10000) per10000 = 10000;
  bool ok = SUCCEEDED(list->SetProgressValue(window, (ULONGLONG)per10000, 10000));
  // The call stands left of &&, so the error state is still requested when setting the value
  // failed.
  if (errors) ok = SUCCEEDED(list->SetProgressState(window, TBPF_ERROR)) && ok;
  return ok;
}

bool TaskbarProgress::SetState(HWND window, TBPFLAG state) {
  if (!list) return false;
  return SUCCEEDED(list->SetProgressState(window, state));
}
