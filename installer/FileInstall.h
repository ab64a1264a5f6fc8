#pragma once
// Installing one file of the package: version check, the Retry/Cancel box,
// replacement at the next restart when the file is in use; the libraries
// installed are registered at the end; installed programs get App Paths.
#include <windows.h>
#include <cstdint>

#include "XLists.h"
#include "XString.h"

struct FileVersion {
  uint32_t major = 0;  // most significant 32 bits of the fixed file version
  uint32_t minor = 0;  // least significant 32 bits
  bool IsZero() const { return major == 0 && minor == 0; }
};
bool operator==(const FileVersion& a, const FileVersion& b);
bool operator<(const FileVersion& a, const FileVersion& b);

// The version resource's file version; 0.0 for a missing file or one without.
FileVersion GetFileVersion(const wchar_t* path);

// Installs the archive entry at the destination (macros expanded); abort is
// set when the user cancelled or the entry could not be unpacked.
void InstallFile(const wchar_t* entryName, const wchar_t* destination, bool& abort, HWND owner);
// Stages the source as destination + "-BNWTMP" and asks Windows to put it in
// place at the next restart; sets restartRequired.
bool ReplaceFileAtReboot(const wchar_t* source, const wchar_t* destination);

// The libraries (".dll", ".ocx") installed by this run, in install order.
XStringList& DllRegistrationList();
void QueueForRegistration(const wchar_t* path);
// Calls each library's DllRegisterServer (regsvr32 /s for one that this
// process cannot load), then empties the list.
void RegisterDlls();

// For a destination ending in ".exe": the App Paths key of its file name.
void RegisterAppPath(const wchar_t* destination);
constexpr wchar_t kAppPathsKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
