#pragma once
// Answers a dialog that a window's thread is waiting in: a thread of the
// test finds the first visible top-level window of this process that has the
// control (passing over any window that has `skipControlId`, the form that
// opened it), waits for it to settle and acts on it.
#include <windows.h>

#include <functional>
#include <thread>

namespace trvtest {

class DialogAnswer {
 public:
  DialogAnswer(int controlId, int skipControlId, std::function<void(HWND)> act)
      : thread_([=] {
          for (DWORD t = GetTickCount(); GetTickCount() - t < 20000; Sleep(50)) {
            HWND found = Find(controlId, skipControlId);
            if (!found) continue;
            Sleep(200);
            act(found);
            return;
          }
        }) {}
  ~DialogAnswer() { thread_.join(); }
  DialogAnswer(const DialogAnswer&) = delete;
  DialogAnswer& operator=(const DialogAnswer&) = delete;

 private:
  static HWND Find(int controlId, int skipControlId) {
    struct S {
      int id, skip;
      HWND found;
    } s = {controlId, skipControlId, nullptr};
    EnumWindows(
        [](HWND w, LPARAM p) -> BOOL {
          S* s = reinterpret_cast<S*>(p);
          DWORD pid = 0;
          GetWindowThreadProcessId(w, &pid);
          if (pid != GetCurrentProcessId() || !IsWindowVisible(w) || GetDlgItem(w, s->skip))
            return TRUE;
          if (!GetDlgItem(w, s->id)) return TRUE;
          s->found = w;
          return FALSE;
        },
        (LPARAM)&s);
    return s.found;
  }
  std::thread thread_;
};

}  // namespace trvtest
