// A library that a test plug-in imports, to see where the loader looks for it.
// On load it logs the loading thread's error mode, which the host sets while
// it binds a plug-in.
#include <cstdio>

#include "fixture_log.h"

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    char line[64];
    snprintf(line, sizeof line, "trvdep:attach mode %lu", (unsigned long)GetThreadErrorMode());
    FixtureLog(line);
  }
  return TRUE;
}

extern "C" __declspec(dllexport) int TrvDepValue() { return 42; }
