// The plug-in library's entry and its four exports. The host binds them by
// name and keeps each instance as an opaque pointer; every call comes on the
// host's UI thread. Each runs with the library's own manifest active, so the
// pages it makes get common controls 6 in a host that has none.
#include <windows.h>

#include <new>

#include "CliEncoder.h"
#include "ModuleActivation.h"

namespace {

// The library's own module, kept by the entry on every call.
HMODULE PluginModule = nullptr;

XString PluginPath() {
  wchar_t buffer[MAX_PATH * 4] = {};
  const DWORD n = GetModuleFileNameW(PluginModule, buffer, MAX_PATH * 4);
  return (n == 0 || n >= MAX_PATH * 4) ? XString() : XString(buffer);
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD, LPVOID) {
  PluginModule = module;
  return TRUE;
}

extern "C" __declspec(dllexport) void* ENC_Create(const TraceCtx* trace) {
  ModuleActivation activation;
  return new (std::nothrow) clEncoder(trace, PluginPath());
}

extern "C" __declspec(dllexport) int ENC_Destroy(void* instance) {
  ModuleActivation activation;
  delete static_cast<clEncoder*>(instance);
  return 1;
}

extern "C" __declspec(dllexport) const wchar_t* ENC_RemoveConfigBit(void* instance,
                                                                   HWND parentOrPeek) {
  if (!instance) return nullptr;
  ModuleActivation activation;
  return static_cast<clEncoder*>(instance)->RemoveConfigBit(parentOrPeek);
}

extern "C" __declspec(dllexport) HWND ENC_ShowConfigBit(void* instance, HWND parent, int x, int y,
                                                       const wchar_t* settingsText) {
  if (!instance) return nullptr;
  ModuleActivation activation;
  return static_cast<clEncoder*>(instance)->ShowConfigBit(parent, x, y, settingsText);
}
