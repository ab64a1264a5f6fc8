#pragma once
// Small icons of the file and encoder lists: a source file shows the shell's
// icon for its type; an encoder shows the .ico file beside its plug-in, else
// the shell's icon for the encoder's output extension. Indexes refer to the
// system image list of small icons (GetSystemSmallImageList). UI thread only.
#include <windows.h>
#include <cstdint>

#include "Bitmaps.h"
#include "XString.h"

// One-entry cache that the caller keeps while it fills one list.
struct FileIconCache {
  XString unused;         // not read by the lookup
  XString lastExtension;  // empty at first
  int32_t index = -1;     // valid only while lastExtension is not empty
};

// Small-icon index of a file (by its extension, or a name that is an
// extension itself, like ".mkv"); -1 when none.
int32_t IconIndexForFile(FileIconCache& cache, const wchar_t* name);
// Small-icon index of an encoder: the .ico beside its DLL when present, else
// the shell's icon for the output extension; -1 when none.
int32_t IconIndexForEncoder(const wchar_t* outputExtension, const wchar_t* encoderDllPath);
// Fills the holder with the encoder's icon at the screen's small-icon size:
// the .ico beside its DLL, else the shell's icon for the output extension,
// else the program's own icon (resource kProgramIconId).
void LoadIconForEncoder(IconHolder& holder, const wchar_t* outputExtension,
                        const wchar_t* encoderDllPath);

// The program's own icon resource.
constexpr int kProgramIconId = 101;
