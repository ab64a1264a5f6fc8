#pragma once
// The common file and folder dialogs, each modal on the calling (UI) thread.
//
// Filter entries are texts "description\rpattern" (for example
// "DSP Effect Selections (*.dspeffect)\r*.dspeffect"); a pattern may hold
// several wildcards separated by ';'. The dialogs show the system's own
// messages (a file that must exist, the overwrite prompt); a cancelled dialog
// or a failing call answers false with an empty result.
#include <windows.h>
#include <commdlg.h>
#include <cstdint>

#include "XString.h"

class XByteBuffer;
class XStringList;

// The Windows major version, read once per process (6 or later selects the
// newer folder picker and the newer special-folder names).
uint32_t GetWindowsMajorVersion();
// Replaces the remembered version; tests use it to reach the older paths.
void SetWindowsMajorVersion(uint32_t major);

// Picks a folder. On Windows 6 or later the folder comes without a trailing
// backslash, on older Windows with one; callers accept both. COM must be
// started on the calling thread.
bool BrowseForFolder(XString& folder, const wchar_t* title, HWND owner);

// Picks one or several existing files. flags are OFN_ values (OFN_EXPLORER is
// always added). The filter list's items come first, then filterEntry; with
// neither, the one filter " \r*.*". With OFN_ALLOWMULTISELECT every chosen
// file is answered as its full path, in the dialog's order.
bool ShowOpenFileDialog(XStringList& paths, const wchar_t* title, uint32_t flags,
                        const wchar_t* filterEntry, const XStringList* filters,
                        const wchar_t* initialFolder, HWND owner);

// Picks the file an effect chain is saved to; a name without extension gets
// ".dspeffect".
bool ShowSaveDspSelectionsDialog(XString& path, HWND owner);

// ---- The pieces of the dialogs above, usable on their own ----

// The system's filter block: the filter list's items (then filterEntry, or
// the default filter when both are missing) as NUL-terminated texts closed by
// an extra NUL, every CR replaced by NUL. False when no block could be had.
bool MakeFilterBlock(XByteBuffer& block, const wchar_t* filterEntry, const XStringList* filters);
// Reads the open dialog's file buffer into full paths. Multi-select answers a
// folder followed by names (each joined to the folder with one backslash), or
// one full path when only one file was chosen.
void ReadOpenDialogResult(const wchar_t* buffer, size_t bufferUnits, bool multiSelect,
                          XStringList& paths);
// Gives a chosen effect-chain file name the extension "dspeffect" when it has
// none (after the name's own trailing dot when it ends with one).
void CompleteDspSelectionsPath(XString& path);
