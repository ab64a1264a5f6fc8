#pragma once
// Where the installer's libraries come from. A setup is started from
// folders any program of the user can write (a downloads folder): no
// library is ever taken from beside the program or the current folder.
#include <windows.h>

// Restricts the process's library search to the system folder; called as
// the program's first step. On systems without that call the current
// folder is at least taken out of the search.
void RestrictLibrarySearch();
// Loads an installed library by its full path: its own dependencies come
// from its folder and the system folder only.
HMODULE LoadInstalledLibrary(const wchar_t* path);
