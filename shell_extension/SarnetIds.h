#pragma once
// The names and identifiers the server is known by in the registry and in
// its type library (Sarnet.idl holds the same identifiers).
#include <windows.h>

// {FED7043D-346A-414D-ACD7-550D052453E2}
const CLSID kTrvVideoShellClsid = {
    0xfed7043d, 0x346a, 0x414d, {0xac, 0xd7, 0x55, 0x0d, 0x05, 0x24, 0x53, 0xe2}};
// {627B1B3E-F003-4B78-861D-B599317A1A43}, version 1.0
const GUID kTrvShellTypeLibId = {
    0x627b1b3e, 0xf003, 0x4b78, {0x86, 0x1d, 0xb5, 0x99, 0x31, 0x7a, 0x1a, 0x43}};
constexpr WORD kTypeLibMajor = 1;
constexpr WORD kTypeLibMinor = 0;

constexpr wchar_t kClsidText[] = L"{FED7043D-346A-414D-ACD7-550D052453E2}";
constexpr wchar_t kTypeLibIdText[] = L"{627B1B3E-F003-4B78-861D-B599317A1A43}";
constexpr wchar_t kProgId[] = L"Sarnet.TrvVideoShell.1";
constexpr wchar_t kVersionIndependentProgId[] = L"Sarnet.TrvVideoShell";
constexpr wchar_t kClassDescription[] = L"TrvVideoShell Class";
constexpr wchar_t kThreadingModel[] = L"Apartment";

// Resource ids of the server's module.
#define IDS_PROJNAME 100
#define IDB_MENU_12 201
#define IDB_MENU_15 202
#define IDB_MENU_18 203
#define IDB_MENU_24 204
#define IDB_MENU_36 205
