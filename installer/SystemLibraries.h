#pragma once
// The functions the installer uses of system libraries that the system does
// not always map from its own folder (version, msimg32, comctl32). A setup
// runs from folders other programs of the user can write, so it never
// imports these: each is loaded on first use from the system folder (the
// common controls through the program's manifest, as ever).
#include <windows.h>
#include <commctrl.h>

// ---- version ----
DWORD SystemFileVersionInfoSize(const wchar_t* path);
bool SystemFileVersionInfo(const wchar_t* path, DWORD size, void* block);
bool SystemVersionValue(const void* block, const wchar_t* subBlock, void** value, UINT* length);

// ---- msimg32 ----
bool SystemGradientFill(HDC dc, TRIVERTEX* vertices, ULONG count, void* mesh, ULONG meshCount,
                        ULONG mode);

// ---- comctl32 ----
bool SystemInitCommonControls(const INITCOMMONCONTROLSEX* classes);
