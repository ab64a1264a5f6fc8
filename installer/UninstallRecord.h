#pragma once
// The uninstall record of an install: a copy of the engine and of the script
// in the shared uninstall folder, and the Windows uninstall entry that names
// them.
#include "XString.h"

constexpr wchar_t kUninstallKeyRoot[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// kUninstallKeyRoot + project.
XString UninstallKeyPath(const wchar_t* project);
// "<Program Files>DalquistUninstall\" expanded.
XString UninstallFolder();
// The record path of a project in the uninstall folder.
XString UninstallRecordPath(const wchar_t* project);
// The uninstaller copy of a project in the uninstall folder.
XString UninstallerCopyPath(const wchar_t* project);

// Writes the copy, the record and the registry entry, once per process and
// only when the script allows uninstalling.
void WriteUninstallRecord();
// Forgets that the record was written (tests run several installs).
void ResetUninstallRecordWritten();

// The record path of a command line or uninstall string, after
// "<uninstall>" or "--uninstall=": in quotes, up to the closing quote (more
// options may follow); without them, the rest of the text.
XString UninstallRecordPathFrom(const wchar_t* text);
// The project of a record's file name: the text after its first "-".
XString ProjectFromRecordPath(const wchar_t* path);
// "InstallTo" of the project's uninstall entry with a trailing backslash;
// "Q:\invalid\" when it is missing, so nothing of a real folder is touched.
XString InstallFolderFromRegistry(const wchar_t* project);
