#pragma once
// Running programs for the script: here with the install's rights, or handed
// to the parent process to run as the logged-on user.
#include <windows.h>
#include <cstdint>

#include "XString.h"

// Starts the command line as a child program (no application name, normal
// priority, no handle inherited); waits without limit when asked. False when
// it could not be started; the system's error code is then in lastError
// (when given).
bool ExecuteCommandLine(const wchar_t* commandLine, bool wait, DWORD* lastError = nullptr,
                        DWORD* exitCode = nullptr);
// Starts the program with the verb "runas"; waits when asked.
bool RunAsAdministrator(const wchar_t* program, const wchar_t* parameters, bool wait);
// 1-based position of the 8-bit text in the bytes (a-z folded to capitals on
// both sides); 0 when absent.
uint64_t ContainsTextNoCase(const char* text, const uint8_t* bytes, uint64_t count);
// The command line of a program: its path in double quotes, then a blank and
// the parameters when there are any.
XString ProgramCommandLine(const wchar_t* program, const wchar_t* parameters);
// True when the program may run as the logged-on user: a program file whose
// manifest does not ask for administrator rights, or a document.
bool MayRunAsUser(const XString& program, const XString& parameters);

// Runs a program of the script: "<TempInstall>\entry" is unpacked from the
// package first; with mayDefer a program that needs no administrator rights
// goes to the parent (" -RUNELEVATED" in the parameters keeps it here).
// Failures are told to the user unless the run is silent. exitCode (when
// given) receives the exit code of a program waited for here, or 1 when it
// could not be unpacked or started.
void RunSetupFile(const wchar_t* program, const wchar_t* parameters, bool wait, bool mayDefer,
                  HWND owner, DWORD* exitCode = nullptr);
