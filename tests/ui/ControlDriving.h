#pragma once
// Drives the controls of a modeless test form as a user does: keys go to the
// focused window and pass the dialog manager as in a modal dialog's loop,
// clicks put the real cursor where they land.
#include <windows.h>

#include <cstdlib>
#include <string>

#include "MessagePump.h"
#include "XWindow.h"

namespace uitest {

// A test form whose one control sees the form's messages first, as the
// controls of a real form do.
template <class Control>
class OneControlForm : public XWindow {
 public:
  Control control;
  LRESULT OnMessage(HWND w, UINT m, WPARAM wp, LPARAM lp, uint32_t* handledFlag) override {
    return control.OnOwnerMessage(w, m, wp, lp, handledFlag);
  }
};

using trvtest::PumpDialog;

// Holds the modifier keys down in this thread's key state while it lives.
class HeldKeys {
 public:
  explicit HeldKeys(bool control, bool shift = false) {
    GetKeyboardState(saved_);
    BYTE now[256];
    memcpy(now, saved_, sizeof now);
    if (control) now[VK_CONTROL] = now[VK_LCONTROL] = 0x80;
    if (shift) now[VK_SHIFT] = now[VK_LSHIFT] = 0x80;
    SetKeyboardState(now);
  }
  ~HeldKeys() { SetKeyboardState(saved_); }
  HeldKeys(const HeldKeys&) = delete;
  HeldKeys& operator=(const HeldKeys&) = delete;

 private:
  BYTE saved_[256];
};

// One key press and release at the focused window, with the character the
// key types, then the queue served.
inline void PressKey(HWND dialog, WPARAM vk) {
  HWND focus = GetFocus();
  UINT scan = MapVirtualKeyW((UINT)vk, 0);
  PostMessageW(focus, WM_KEYDOWN, vk, 1 | (scan << 16));
  PostMessageW(focus, WM_KEYUP, vk, 1 | (scan << 16) | 0xC0000000u);
  PumpDialog(dialog);
  PumpDialog(dialog);
}

// Characters typed into the focused window.
inline void TypeText(HWND dialog, const std::wstring& text) {
  for (wchar_t c : text) PostMessageW(GetFocus(), WM_CHAR, c, 1);
  PumpDialog(dialog);
}

// Puts the cursor at a client point of the window and waits until the system
// reports it there twice in a row: a move still queued from an earlier test
// could otherwise put it back.
inline POINT MoveCursorToClient(HWND window, POINT client) {
  POINT screen = client;
  ClientToScreen(window, &screen);
  int steady = 0;
  for (int i = 0; i < 100 && steady < 2; ++i) {
    SetCursorPos(screen.x, screen.y);
    PumpDialog(GetAncestor(window, GA_ROOT));
    Sleep(20);
    POINT now;
    GetCursorPos(&now);
    steady = (now.x == screen.x && now.y == screen.y) ? steady + 1 : 0;
  }
  return screen;
}

// A left click at a client point of the window.
inline void ClickAt(HWND dialog, HWND window, POINT client, UINT down = WM_LBUTTONDOWN,
                    UINT up = WM_LBUTTONUP, WPARAM button = MK_LBUTTON) {
  MoveCursorToClient(window, client);
  PostMessageW(window, down, button, MAKELPARAM(client.x, client.y));
  PostMessageW(window, up, 0, MAKELPARAM(client.x, client.y));
  PumpDialog(dialog);
  PumpDialog(dialog);
}

// With TRV_SHOT_WAIT set the form stays on screen that many milliseconds
// (6000 by default) so that a screenshot can be taken of it.
inline void HoldForScreenshot(HWND dialog) {
  const char* hold = getenv("TRV_SHOT_WAIT");
  if (!hold) return;
  int ms = atoi(hold) > 0 ? atoi(hold) : 6000;
  DWORD start = GetTickCount();
  while (GetTickCount() - start < (DWORD)ms) {
    PumpDialog(dialog);
    Sleep(20);
  }
}

}  // namespace uitest
