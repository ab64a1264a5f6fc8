#pragma once
// The text a window or control shows, read whole.
#include <windows.h>

#include <string>

namespace trvtest {

// The window's text at any length; empty for no window.
inline std::wstring WindowText(HWND w) {
  const int n = w ? GetWindowTextLengthW(w) : 0;
  if (n <= 0) return std::wstring();
  std::wstring s((size_t)n + 1, L'\0');
  s.resize((size_t)GetWindowTextW(w, &s[0], n + 1));
  return s;
}

}  // namespace trvtest
