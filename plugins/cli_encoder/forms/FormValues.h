#pragma once
// How one argument line of a form description reads as a value.
#include <cstdint>

#include "XString.h"

// A colour as the description writes it (RRGGBB), one channel per byte.
struct FormColour {
  int red = 0;
  int green = 0;
  int blue = 0;
  // The Windows colour word 0x00BBGGRR, without needing the platform header.
  uint32_t ToColorRef() const { return uint32_t(red) | uint32_t(green) << 8 | uint32_t(blue) << 16; }
};

// Decimal integer: leading blanks skipped, an optional sign, digits up to the
// first other character; no digits reads as 0.
int32_t ReadFormNumber(const XString& line);
// True only when the whole line is `word`, ASCII case-insensitively.
bool ReadFormTruth(const XString& line, const wchar_t* word);
// Six hexadecimal digits RRGGBB; each pair is read up to its first non-digit
// and a missing or empty pair is 0.
FormColour ReadFormColour(const XString& line);
