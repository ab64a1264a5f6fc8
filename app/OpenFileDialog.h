#pragma once
// The open dialog that asks for video files when the program starts without
// any, with the folder it remembers between runs.
#include <windows.h>
#include <cstdint>

#include "SourceFileRecord.h"
#include "XLists.h"
#include "XString.h"

// REG_SZ directly under the settings root: the folder of the first file
// chosen last time, with its trailing backslash.
constexpr const wchar_t* kLastAccessedFolderValue = L"LastAccessedFolder";
constexpr const wchar_t* kSelectVideoFilesTitle = L"Trevalo Halberon: Select Video File(s)";
// OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY
constexpr uint32_t kSelectVideoFilesFlags = 0x81A04;

// Shows the open dialog (no owner) with the decoders' filters, starting in
// the remembered folder. True when files were chosen: each is appended to
// the list in the dialog's order and the first one's folder is remembered.
// False when cancelled; the list is then unchanged.
bool SelectVideoFiles(XKeyedList<SourceFileRecord>& list);

// What SelectVideoFiles does with the dialog's answer.
void AddChosenFiles(XKeyedList<SourceFileRecord>& list, const XStringList& paths);
