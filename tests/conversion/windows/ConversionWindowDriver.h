#pragma once
// Helpers for tests that drive a conversion window from inside its own modal
// loop: a thread timer runs a callback on the UI thread while the window's
// dialog (or a box or window it shows) pumps messages.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>

#include "CodecDiscovery.h"
#include "CodecSettings.h"
#include "ConversionWindow.h"
#include "Registry.h"
#include "RunSupport.h"
#include "SavedDword.h"
#include "TestSupport.h"
#include "WindowText.h"
#include "XWindow.h"

namespace convtest {

using trvtest::kProductKey;

using trvtest::SavedDword;

inline DWORD ReadProductDword(const wchar_t* name, DWORD missing = 0xFFFFFFFF) {
  DWORD value = 0, size = sizeof value;
  if (RegGetValueW(HKEY_CURRENT_USER, kProductKey, name, RRF_RT_REG_DWORD, nullptr, &value,
                   &size) != ERROR_SUCCESS)
    return missing;
  return value;
}

// The conversion window that is open, if any.
inline frmConverting* OpenConversionWindow() {
  XMutexLock lock(WindowListMutex());
  for (int64_t i = 0; i < WindowList().count; ++i) {
    frmConverting* w = dynamic_cast<frmConverting*>(static_cast<XWindow*>(WindowList().data[i]));
    if (w && w->hwnd) return w;
  }
  return nullptr;
}

inline ConversionRunValues RunValues(const wchar_t* codecEntry) {
  ConversionRunValues values;
  values.codecEntry = codecEntry;
  return values;
}

// Makes a conversion window over the list and runs it modally; the caller
// looks at the ended window and deletes it.
inline frmConverting* ShowConversionWindow(XKeyedList<SourceFileRecord>& list,
                                           const ConversionRunValues& values) {
  frmConverting* window = new frmConverting(list, values);
  EXPECT_TRUE(window->ShowModal());
  return window;
}

// A message box owned by the window (a dialog of the thread that is not one
// of the program's forms).
inline HWND FindOwnedMessageBox(HWND owner) {
  struct Search {
    HWND owner;
    HWND found;
  } s = {owner, nullptr};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND w, LPARAM p) -> BOOL {
        Search* s = reinterpret_cast<Search*>(p);
        wchar_t cls[16] = {};
        GetClassNameW(w, cls, 16);
        if (lstrcmpW(cls, L"#32770") == 0 && GetWindow(w, GW_OWNER) == s->owner &&
            !XWindow::FromHandle(w) && IsWindowVisible(w)) {
          s->found = w;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&s));
  return s.found;
}

using trvtest::WindowText;

// Runs `step` every `periodMs` on the UI thread until it returns true.
class UiTicker {
 public:
  UiTicker(std::function<bool()> step, UINT periodMs = 100) : step_(std::move(step)) {
    current_ = this;
    timer_ = ::SetTimer(nullptr, 0, periodMs, &UiTicker::Tick);
  }
  ~UiTicker() {
    ::KillTimer(nullptr, timer_);
    current_ = nullptr;
  }

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    UiTicker* t = current_;
    if (!t || t->done_ || t->inStep_) return;
    // A step that pumps (SendMessage to a box, a modal window) must not
    // run itself again inside.
    t->inStep_ = true;
    t->done_ = t->step_();
    t->inStep_ = false;
  }
  static inline UiTicker* current_ = nullptr;
  std::function<bool()> step_;
  UINT_PTR timer_ = 0;
  bool done_ = false;
  bool inStep_ = false;
};

// While it lives, every conversion window of this thread starts paused: its
// Pause button is clicked as soon as its initialisation has returned, before
// the first tick. A run whose jobs all end at once would otherwise be over
// before a test's first look at it.
class PauseOnStart {
 public:
  PauseOnStart() {
    hook_ = SetWindowsHookExW(WH_CALLWNDPROCRET, &PauseOnStart::AfterMessage, nullptr,
                              GetCurrentThreadId());
  }
  ~PauseOnStart() {
    if (hook_) UnhookWindowsHookEx(hook_);
  }
  PauseOnStart(const PauseOnStart&) = delete;
  PauseOnStart& operator=(const PauseOnStart&) = delete;
  bool IsSet() const { return hook_ != nullptr; }

 private:
  static LRESULT CALLBACK AfterMessage(int code, WPARAM wParam, LPARAM lParam) {
    const CWPRETSTRUCT* m = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && m->message == WM_INITDIALOG &&
        dynamic_cast<frmConverting*>(XWindow::FromHandle(m->hwnd))) {
      HWND pause = GetDlgItem(m->hwnd, 1054);
      if (pause && SendMessageW(pause, BM_GETCHECK, 0, 0) != BST_CHECKED)
        SendMessageW(pause, BM_CLICK, 0, 0);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }
  HHOOK hook_ = nullptr;
};

// Holds a window for screenshots taken from outside when TRV_SHOT_HOLD_MS is
// set; 0 otherwise.
inline DWORD ShotHoldMs() {
  wchar_t text[32] = {};
  if (!GetEnvironmentVariableW(L"TRV_SHOT_HOLD_MS", text, 32)) return 0;
  return (DWORD)_wtoi(text);
}

}  // namespace convtest
