#pragma once
// Administrator rights and the elevated relaunch of the program.
#include <windows.h>

#include "XString.h"

class ExchangeFile;

// True when this process may create a file in the program files folder:
// probed with a new file of a unique name that only this call creates (and
// then deletes), so no file of anyone else is touched.
bool HasAdminRights();
// The process's cached version record.
const OSVERSIONINFOW& GetWindowsVersion();
bool IsWindowsXpOrLater();

// The running program's full path.
XString GetOwnProgramPath();
// The command line without the program path (past its closing quote when it
// starts with one, else past the first blank), trimmed.
XString CommandLineArguments(const wchar_t* commandLine);

// Starts the program again with "runas" (the default verb when this process
// has the rights already) and waits for it, serving the exchange file (may
// be null) once a second; the waiting window (may be null) is hidden after
// five seconds. False when the child could not be started; exitCode gets the
// child's exit code.
bool RunElevatedAndWait(const wchar_t* program, const wchar_t* parameters, ExchangeFile* exchange,
                        HWND waitingWindow, DWORD* exitCode);
