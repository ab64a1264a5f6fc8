#pragma once
// The setup script's registry lines, written by the install worker and
// undone by the uninstaller, in the registry view the package's programs
// read: a package whose files go to the 64-bit folders writes into the
// 64-bit view, where its 64-bit programs and the 64-bit file manager look,
// although the engine itself is a 32-bit program.
#include <windows.h>
#include <cstdint>

#include "XString.h"

// KEY_WOW64_64KEY while the path macros name the 64-bit folders, else 0.
REGSAM ScriptRegistryView();

// Stores one value (creating its key) in that view; true when stored.
bool WriteScriptValue(HKEY hive, const XString& key, const XString& name, DWORD type,
                      const void* data, uint32_t size);

// Undoes one registry line of the uninstall record. A named value is deleted
// and its key stays. A line that wrote a key's default value made that key an
// entry of this install (a handler entry, for example): its value goes only
// while it still holds what the line wrote, so a program that took the entry
// over since keeps it, and the key and the parents it leaves empty go with it
// (never a key directly under the hive).
void RemoveScriptValue(HKEY hive, const XString& key, const XString& type, const XString& name,
                       const XString& data);
