#pragma once
// The server's process-wide state: its own module handle and the lock count
// that objects and the class factory's LockServer hold, which decides
// whether the library may be unloaded.
#include <windows.h>

#include "XString.h"

// ---- The module ----
// Stored by the library entry at process attach.
void SetExtensionModule(HMODULE module);
HMODULE ExtensionModule();
// The full path of the module's file; empty when it cannot be read.
XString GetModulePath(HMODULE module);
// The folder of the module's file, with a trailing backslash; the main
// program and ffprobe are looked for beside the server.
XString GetModuleFolder(HMODULE module);

// ---- The lock count ----
void LockServerModule();
void UnlockServerModule();
// True when no object and no LockServer lock is left.
bool ServerModuleIsIdle();
