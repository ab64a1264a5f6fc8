#pragma once
// What DllRegisterServer writes under HKEY_CLASSES_ROOT and what
// DllUnregisterServer takes away again: the two ProgIDs, the class key with
// its subkeys, and the type library embedded in the server.
//
// Unregistration removes the class key whole, but the "CLSID" key above it
// never; a ProgID key goes only once its own values and subkeys are gone,
// so what others added beneath it stays.
#include <windows.h>

#include "XString.h"

// serverPath: the full path of the server's file.
HRESULT RegisterServer(const XString& serverPath);
HRESULT UnregisterServer(const XString& serverPath);
