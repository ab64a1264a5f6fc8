#pragma once
// The system image list of small icons and a file's small shell icon in an
// icon holder. They sit beside the window framework because the icon belongs
// to an IconHolder; the lookups themselves are the foundation's (Process.h).
#include <windows.h>
#include <commctrl.h>

#include "Bitmaps.h"

// The system's image list of small icons, asked for through the root of the
// drive Windows lives on ("C:\" when that cannot be found). It belongs to the
// system and is never destroyed by the program; null on failure.
HIMAGELIST GetSystemSmallImageList();

// Empties the holder, then gives it its own copy of the small shell icon of
// the file on disk (GetShellIconHandle with kShellIconRealFile). A file the
// shell cannot answer for leaves the holder empty.
IconHolder& LoadShellIcon(IconHolder& holder, const wchar_t* path);
