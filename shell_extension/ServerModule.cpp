// Module handle and lock count of the in-process server.
#include "ServerModule.h"

#include <atomic>

#include "Paths.h"

namespace {

HMODULE extensionModule = nullptr;
std::atomic<long> lockCount{0};

}  // namespace

void SetExtensionModule(HMODULE module) { extensionModule = module; }

HMODULE ExtensionModule() { return extensionModule; }

XString GetModulePath(HMODULE module) {
  // Long-path installs need more than MAX_PATH; the system cuts the name
  // silently when the buffer is short, so it grows until the name fits.
  XString path;
  for (DWORD units = MAX_PATH;; units *= 2) {
    path.SetCapacity((int)units);
    DWORD n = GetModuleFileNameW(module, path.text, units);
    if (n == 0) return XString();
    if (n < units) {
      path.size = (int32_t)n + 1;
      break;
    }
    if (units >= 32768) return XString();
  }
  return path;
}

XString GetModuleFolder(HMODULE module) {
  XString path = GetModulePath(module);
  if (path.IsEmpty()) return path;
  XString folder;
  GetFolder(path, folder);
  return folder;
}

void LockServerModule() { ++lockCount; }

void UnlockServerModule() { --lockCount; }

bool ServerModuleIsIdle() { return lockCount.load() == 0; }
