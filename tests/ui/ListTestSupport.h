#pragma once
// Driving the list-control test forms as a user does: real key strokes
// through the system's input queue, served with the dialog manager's own
// keyboard handling (Tab, Enter, default button).
#include <windows.h>

#include <cwctype>

#include "MessagePump.h"
#include "UiTestSupport.h"
#include "WindowText.h"

namespace listtest {

using trvtest::PumpDialog;

// Serves the dialog for at least ms, and on while input still waits in this
// thread's queue: a busy machine may hand strokes over late.
inline void PumpDialogFor(HWND dialog, DWORD ms) {
  DWORD start = GetTickCount();
  for (;;) {
    PumpDialog(dialog);
    Sleep(5);
    const DWORD waited = GetTickCount() - start;
    if (waited < ms) continue;
    if (HIWORD(GetQueueStatus(QS_INPUT)) == 0 || waited > 10000) break;
  }
}

// Pumps until done() holds (or the time-out passes); answers done().
template <class F>
bool PumpUntil(HWND dialog, F done, DWORD timeoutMs = 3000) {
  DWORD start = GetTickCount();
  while (!done() && GetTickCount() - start < timeoutMs) {
    PumpDialog(dialog);
    Sleep(5);
  }
  return done();
}

inline void SendKey(WORD vk, bool up) {
  INPUT in = {};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.wScan = (WORD)MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
  in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  SendInput(1, &in, sizeof in);
}

// Marks the end of a stroke sequence: a message posted after the strokes
// arrives once the strokes before it have been served.
inline void Settle(HWND dialog) { PumpDialogFor(dialog, 60); }

// One key pressed and released, optionally with a modifier held.
inline void Press(HWND dialog, WORD vk, WORD modifier = 0) {
  if (modifier) SendKey(modifier, false);
  SendKey(vk, false);
  SendKey(vk, true);
  if (modifier) SendKey(modifier, true);
  Settle(dialog);
}

// Types letters, digits and spaces; capitals with Shift held.
inline void Type(HWND dialog, const wchar_t* text) {
  for (const wchar_t* p = text; *p; ++p) {
    SHORT scan = VkKeyScanW(*p);
    WORD vk = LOBYTE(scan);
    bool shift = (HIBYTE(scan) & 1) != 0;
    if (shift) SendKey(VK_SHIFT, false);
    SendKey(vk, false);
    SendKey(vk, true);
    if (shift) SendKey(VK_SHIFT, true);
    Settle(dialog);
  }
}

// Brings the dialog to the front so that its thread receives the strokes.
inline void Activate(HWND dialog) {
  SetForegroundWindow(dialog);
  SetActiveWindow(dialog);
  PumpDialogFor(dialog, 50);
}

using trvtest::WindowText;

inline std::pair<int, int> EditSelection(HWND edit) {
  DWORD s = 0, e = 0;
  SendMessageW(edit, EM_GETSEL, (WPARAM)&s, (LPARAM)&e);
  return {(int)s, (int)e};
}

}  // namespace listtest
