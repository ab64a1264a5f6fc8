#pragma once
// A user's click on a button, sent or posted to the window that owns it.
#include <windows.h>

namespace trvtest {

// Clicks the button now, as the user would; returns once it is handled.
inline void Click(HWND button) { SendMessageW(button, BM_CLICK, 0, 0); }
inline void Click(HWND dialog, int id) { Click(GetDlgItem(dialog, id)); }

// Posts the button's click report to its window, for a window whose thread
// the test must not wait on.
inline void PostClick(HWND window, int id) {
  PostMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(window, id)));
}

}  // namespace trvtest
