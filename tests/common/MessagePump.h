#pragma once
// Serving this thread's waiting messages, as a window's message loop does.
#include <windows.h>

namespace trvtest {

// Dispatches every message waiting in this thread's queue.
inline void Pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

// Serves the waiting messages the way a modeless dialog's loop does,
// offering each to the dialog manager first.
inline void PumpDialog(HWND dialog) {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (dialog && IsWindow(dialog) && IsDialogMessageW(dialog, &m)) continue;
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

// Pumps `rounds` times with a short pause between, so that messages the
// first ones post are served too.
inline void PumpRounds(int rounds) {
  for (int i = 0; i < rounds; ++i) {
    Pump();
    Sleep(10);
  }
}

}  // namespace trvtest
