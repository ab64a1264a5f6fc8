#include "FormValues.h"

namespace {

int HexDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

// The pair starting at 1-based position `pos`; stops at the first character
// that is no hex digit, and GetAt gives 0 past the end, which stops it too.
int ReadHexPair(const XString& line, int pos) {
  int value = 0;
  for (int i = pos; i < pos + 2; ++i) {
    int digit = HexDigit(line.GetAt(i));
    if (digit < 0) break;
    value = value * 16 + digit;
  }
  return value;
}

}  // namespace

int32_t ReadFormNumber(const XString& line) {
  int len = line.GetLength();
  int i = 1;
  while (i <= len && (line.GetAt(i) == L' ' || line.GetAt(i) == L'\t')) ++i;
  bool negative = false;
  if (i <= len && (line.GetAt(i) == L'-' || line.GetAt(i) == L'+')) {
    negative = line.GetAt(i) == L'-';
    ++i;
  }
  uint64_t value = 0;
  for (; i <= len; ++i) {
    wchar_t c = line.GetAt(i);
    if (c < L'0' || c > L'9') break;
    value = value * 10 + uint64_t(c - L'0');
  }
  // An overlong number wraps to 32 bits, as the page's integer fields do.
  uint32_t cut = uint32_t(negative ? 0 - value : value);
  return int32_t(cut);
}

bool ReadFormTruth(const XString& line, const wchar_t* word) {
  return line.CompareNoCase(word) == 0;
}

FormColour ReadFormColour(const XString& line) {
  FormColour colour;
  colour.red = ReadHexPair(line, 1);
  colour.green = ReadHexPair(line, 3);
  colour.blue = ReadHexPair(line, 5);
  return colour;
}
