#pragma once
// The installer's entry: gives the process its role (uninstaller,
// non-elevated parent, elevated child) and returns the exit code: for an
// install 0 when it succeeded, non-zero when it failed or was aborted; the
// uninstaller's 0.
#include <windows.h>

int InstallerMain(HINSTANCE instance, const wchar_t* commandLine);

// The elevated child's part: pre-scan, install worker and uninstall record.
// True when the install succeeded.
bool RunInstall();
// The parent's part: starts the elevated child with the exchange file and
// serves it until the child ends; the child's exit code.
int RunAsParent();
