#pragma once
// File-name legalisation: turns text expanded from a naming template into a
// path Windows can create.
#include "XString.h"

// The built-in replacement list, also the default text of the registry value
// "FileNameChrReplace": pairs of (character to look for, its replacement).
// A replacement '*' deletes the character.
extern const wchar_t kDefaultFileNameChrReplace[];

// Rewrites path in place:
// - characters named by pairs (null = the built-in list) are replaced, except
//   backslashes and the last '.' of the path; control characters become '_';
// - every component is cut to 254 characters, loses its leading dots and its
//   trailing dots and spaces, and a reserved device name (CON, PRN, AUX, NUL,
//   COM0-COM9, LPT0-LPT9 and COM or LPT with a superscript 1, 2 or 3, with or
//   without extension) gets a '_' after it;
// - repeated backslashes collapse;
// - with limitLength the path is shortened below 260 characters, keeping the
//   file name's extension and, where possible, 60 characters of its base name.
// With skipRoot the root (e.g. "C:\") is exempt from the character pass, so a
// drive's ':' survives.
void LegaliseFileName(XString& path, bool limitLength, const wchar_t* pairs, bool skipRoot);

// True when the component (length units of text, no backslash) names a
// device: its part before the first '.', trailing spaces ignored, is one of
// the reserved names in any ASCII case.
bool IsReservedDeviceName(const wchar_t* text, int length);
