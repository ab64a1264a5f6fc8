#pragma once
// Reading a string value without leaving a key behind: the settings helper
// creates every key it opens, which under the uninstall keys would show an
// empty entry in the system's program list.
#include <windows.h>

#include "XString.h"

// The REG_SZ (or REG_EXPAND_SZ, unexpanded) value; empty when the key or the
// value is missing. view may add KEY_WOW64_64KEY or KEY_WOW64_32KEY.
XString ReadExistingString(HKEY hive, const wchar_t* path, const wchar_t* valueName,
                           REGSAM view = 0);
