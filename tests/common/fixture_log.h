#pragma once
// Shared by the test plug-ins: appends one line per call to the file named by
// the environment variable TRV_PLUGIN_LOG, so a test can read the order in
// which the host called in, even after the library has been unloaded.
#include <windows.h>
#include <cstdio>
#include <cstring>

inline void FixtureLog(const char* text) {
  wchar_t path[1024];
  DWORD n = GetEnvironmentVariableW(L"TRV_PLUGIN_LOG", path, 1024);
  if (n == 0 || n >= 1024) return;
  HANDLE h = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  DWORD w = 0;
  WriteFile(h, text, (DWORD)strlen(text), &w, nullptr);
  WriteFile(h, "\n", 1, &w, nullptr);
  CloseHandle(h);
}

// The wide text as UTF-8, for log lines.
inline void FixtureLogWide(const char* prefix, const wchar_t* text) {
  char buf[2048];
  int len = (int)strlen(prefix);
  if (len > 1000) len = 1000;
  memcpy(buf, prefix, len);
  int got = text ? WideCharToMultiByte(CP_UTF8, 0, text, -1, buf + len, 1000, nullptr, nullptr) : 0;
  if (got <= 0) buf[len] = 0;
  FixtureLog(buf);
}

#define FIXTURE_EXPORT extern "C" __declspec(dllexport)
