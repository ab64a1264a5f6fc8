#pragma once
// Starting programs that are left to run: nothing waits for them and their
// handles are closed at once. Failure is reported by the result.
#include <windows.h>
#include <cstdint>

// CreateProcessW of a writable copy of the command line: no application name,
// no handle inheritance, the given creation flags, the caller's environment
// and folder. The child is never waited for; its handles are closed at once.
bool RunCommandLine(const wchar_t* commandLine, uint32_t creationFlags);
// "\"" program "\" " arguments, started without a console window at normal
// priority (CREATE_NO_WINDOW | NORMAL_PRIORITY_CLASS). The program path is
// given without quotes; the arguments are passed as they are.
bool RunProgram(const wchar_t* programPath, const wchar_t* arguments);
