#pragma once
// Waiting for something another thread or process does, with a time limit.
#include <windows.h>

#include <functional>

namespace trvtest {

// The bound of a wait for something that must happen: it only keeps a
// failing test from hanging, a busy machine may take long.
constexpr DWORD kWaitLimitMs = 60000;

// Polls until the condition holds; false when it never did within the time.
inline bool WaitUntil(const std::function<bool()>& holds, DWORD timeoutMs = kWaitLimitMs) {
  const DWORD start = GetTickCount();
  while (!holds()) {
    if (GetTickCount() - start >= timeoutMs) return false;
    Sleep(10);
  }
  return true;
}

}  // namespace trvtest
