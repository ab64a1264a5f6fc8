// Option strings and the program's command line.
#include "OptionString.h"

#include <windows.h>

#include "Paths.h"

namespace {

// Smallest non-zero position of the three, or 0 when all are 0.
int FirstFound(int a, int b, int c) {
  int best = a;
  if (b != 0 && (best == 0 || b < best)) best = b;
  if (c != 0 && (best == 0 || c < best)) best = c;
  return best;
}

}  // namespace

void ParseOptions(XKeyedStrings& pairs, const wchar_t* text, int start) {
  XString s(text);  // work on a copy: text may belong to one of the lists
  pairs.names.Clear();
  pairs.values.Clear();
  const int length = s.GetLength();
  int pos = start;
  for (;;) {
    const int dash = s.FindChar(L'-', pos);
    if (dash == 0) break;
    int nameStart = dash + 1;
    if (s.GetAt(nameStart) == L'-') ++nameStart;  // --name is the same as -name
    int nameEnd = FirstFound(s.FindChar(L'"', nameStart), s.FindChar(L'=', nameStart),
                             s.FindChar(L' ', nameStart));
    if (nameEnd == 0) nameEnd = length + 1;
    if (nameEnd - 1 < nameStart) {  // empty name: skip it
      pos = nameEnd + 1;
      continue;
    }
    XString name = s.Mid(nameStart, nameEnd - 1);
    XString value;
    pos = nameEnd;
    while (pos <= length && (s.GetAt(pos) == L' ' || s.GetAt(pos) == L'=')) ++pos;
    if (pos > length || s.GetAt(pos) == L'-') {
      // Bare flag; a dash here starts the next item, so a negative number
      // must be quoted.
    } else if (s.GetAt(pos) == L'"') {
      ++pos;
      const int closing = s.FindChar(L'"', pos);
      if (closing != 0) {
        value = s.Mid(pos, closing - 1);
        pos = closing + 1;
      }
    } else {
      int end = s.FindChar(L' ', pos);
      if (end == 0) end = length + 1;
      value = s.Mid(pos, end - 1);
      pos = end + 1;
    }
    pairs.names.Add(name.GetText(), 0);
    pairs.values.Add(value.GetText(), 0);
  }
}

void ParseCommandLineText(XKeyedStrings& pairs, const wchar_t* commandLine) {
  XString line(commandLine);
  int start = 1;
  if (line.GetLength() >= 1 && line.GetAt(1) == L'"') {
    const int closing = line.FindChar(L'"', 2);
    if (closing != 0) start = closing + 1;
  }
  ParseOptions(pairs, line.GetText(), start);
}

ParseCommandLine::ParseCommandLine() { ParseCommandLineText(*this, GetCommandLineW()); }

ParseCommandLine::ParseCommandLine(const wchar_t* commandLine) {
  ParseCommandLineText(*this, commandLine);
}

XString CleanProgramPath(const wchar_t* moduleName) {
  XString path(moduleName);
  if (path.GetLength() >= 1 && path.GetAt(1) == L'"') {
    path.DropLeft(1);
    const int next = path.FindChar(L'"', 1);
    if (next != 0) path = path.Left(next - 1);
  }
  return path;
}

XString GetProgramPath() {
  // A name that does not fit is cut by the system, which then answers the
  // buffer size; the buffer grows until the whole name fits.
  DWORD units = 1000;
  for (;;) {
    XString buffer;
    buffer.SetCapacity((int)units);
    const DWORD n = GetModuleFileNameW(nullptr, buffer.text, units);
    if (n == 0) return XString();
    if (n < units || units >= 32768) {
      const DWORD kept = n < units ? n : units - 1;
      buffer.text[kept] = 0;
      buffer.size = (int32_t)kept + 1;
      return CleanProgramPath(buffer.GetText());
    }
    units = units * 4 > 32768 ? 32768 : units * 4;
  }
}

void GetProgramFolder(XString& out) {
  GetFolder(GetProgramPath(), out);
}

XString EncoderFromProfileEntry(const wchar_t* text) {
  XString result(text);
  if (result.GetLength() >= 1 && result.GetAt(XSTR_LAST) == L'"') result.DropRight(1);
  const int q = result.ReverseFindChar(L'"');
  if (q != 0) result = result.From(q + 1);
  return result;
}
