#pragma once
// The uninstaller: removes what the script of an uninstall record installed,
// keeping files that another installed project's record also lists.
#include <windows.h>
#include <cstdint>

#include "XEvent.h"
#include "XString.h"

// The uninstaller role, for the command line's arguments. Its exit code is
// 0, or non-zero when it could not run: a record that cannot be read (told
// to the user unless silent) or an elevated copy without the rights.
int UninstallerMain(const wchar_t* arguments);
// The worker's routine; argument: the window owning its message boxes.
uint32_t UninstallWorker(XEvent* stopEvent, void* ownerWindow);

// DllUnregisterServer of a ".dll" or ".ocx" (regsvr32 /u /s when this
// process cannot load it).
void UnregisterLibrary(const wchar_t* path);
// For a ".exe": deletes its App Paths key.
void RemoveAppPath(const wchar_t* path);
// Removes the folder and its parents while they are empty, never a drive
// root or one of the system's own folders.
void RemoveEmptyFolders(const wchar_t* folder);
void DropTrailingBackslash(XString& text);
