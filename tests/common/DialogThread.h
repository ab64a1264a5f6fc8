#pragma once
// Runs a modal dialog call on a thread of its own (with COM started there, as
// on the UI thread) so that a test can find the dialog and drive it by
// messages, and makes sure the call ends.
#include <windows.h>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace trvtest {

// Control ids of the common open and save dialogs.
const UINT kDialogIdFileNameCombo = 0x47C;  // cmb13
const UINT kDialogIdFileNameEdit = 0x480;   // edt1
const UINT kDialogIdFileTypes = 0x470;      // cmb1

class DialogThread {
 public:
  explicit DialogThread(std::function<void()> call) : state_(std::make_shared<State>()) {
    state_->call = std::move(call);
    state_->started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::shared_ptr<State>* arg = new std::shared_ptr<State>(state_);
    thread_ = CreateThread(nullptr, 0, &DialogThread::Run, arg, 0, nullptr);
    WaitForSingleObject(state_->started, 10000);
  }
  ~DialogThread() {
    if (!Finish(20000)) ADD_FAILURE() << "the dialog thread did not end";
    if (thread_) CloseHandle(thread_);
  }

  // The visible dialog window of the thread (the topmost one when a message
  // box sits on the dialog), or null after the deadline.
  HWND WaitForDialog(DWORD timeoutMs = 30000) {
    DWORD t0 = GetTickCount();
    for (;;) {
      HWND w = FindDialog();
      if (w) {
        Sleep(150);  // let the dialog finish its initialisation
        return w;
      }
      if (GetTickCount() - t0 > timeoutMs || WaitForSingleObject(thread_, 0) == WAIT_OBJECT_0)
        return nullptr;
      Sleep(20);
    }
  }

  // True when the call returned within the time; otherwise every window of
  // the thread is cancelled and closed until it ends or the grace runs out.
  bool Finish(DWORD timeoutMs) {
    if (!thread_) return true;
    if (WaitForSingleObject(thread_, timeoutMs) == WAIT_OBJECT_0) return true;
    for (int i = 0; i < 50; ++i) {
      EnumThreadWindows(state_->threadId, CloseWindowProc, 0);
      if (WaitForSingleObject(thread_, 100) == WAIT_OBJECT_0) return false;
    }
    return false;  // left running; the state it uses is kept alive by the thread
  }

  bool Returned() const { return WaitForSingleObject(thread_, 0) == WAIT_OBJECT_0; }

 private:
  struct State {
    std::function<void()> call;
    HANDLE started = nullptr;
    DWORD threadId = 0;
    ~State() { CloseHandle(started); }
  };

  static DWORD WINAPI Run(void* p) {
    std::shared_ptr<State> state = *static_cast<std::shared_ptr<State>*>(p);
    delete static_cast<std::shared_ptr<State>*>(p);
    state->threadId = GetCurrentThreadId();
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    SetEvent(state->started);
    state->call();
    CoUninitialize();
    return 0;
  }

  static BOOL CALLBACK CloseWindowProc(HWND w, LPARAM) {
    PostMessageW(w, WM_COMMAND, IDCANCEL, 0);
    PostMessageW(w, WM_CLOSE, 0, 0);
    return TRUE;
  }

  static BOOL CALLBACK FindDialogProc(HWND w, LPARAM p) {
    wchar_t cls[32];
    GetClassNameW(w, cls, 32);
    if (wcscmp(cls, L"#32770") == 0 && IsWindowVisible(w)) {
      *reinterpret_cast<HWND*>(p) = w;
      return FALSE;
    }
    return TRUE;
  }

  HWND FindDialog() const {
    HWND found = nullptr;
    EnumThreadWindows(state_->threadId, FindDialogProc, reinterpret_cast<LPARAM>(&found));
    return found;
  }

  std::shared_ptr<State> state_;
  HANDLE thread_ = nullptr;
};

}  // namespace trvtest
