#pragma once
// Wide text as bytes, for test messages, logs and the files tests write.
#include <windows.h>

#include <string>

namespace trvtest {

// The text in a code page (the whole string, embedded NULs too).
inline std::string Encoded(const std::wstring& w, UINT codePage) {
  if (w.empty()) return std::string();
  const int n = WideCharToMultiByte(codePage, 0, w.c_str(), (int)w.size(), nullptr, 0, nullptr, nullptr);
  std::string s(n > 0 ? (size_t)n : 0, '\0');
  if (n > 0) WideCharToMultiByte(codePage, 0, w.c_str(), (int)w.size(), &s[0], n, nullptr, nullptr);
  return s;
}

// UTF-8, as gtest prints it.
inline std::string Narrow(const std::wstring& w) { return Encoded(w, CP_UTF8); }
inline std::string Narrow(const wchar_t* w) { return w ? Narrow(std::wstring(w)) : std::string(); }

// The ANSI code page's bytes, as programs read a narrow text file.
inline std::string AnsiText(const std::wstring& w) { return Encoded(w, CP_ACP); }

}  // namespace trvtest
