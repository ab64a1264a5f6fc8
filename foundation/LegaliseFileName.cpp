// File-name legalisation.
#include "LegaliseFileName.h"

#include "Paths.h"
#include "XPtrArray.h"

const wchar_t kDefaultFileNameChrReplace[] =
    L"\"'"
    L">\u00BB"
    L"<\u00AB"
    L"?\u00BF"
    L":;"
    L"\\-"
    L"/-"
    L"*-"
    L"|-";

namespace {

// Paths below this length need no long form anywhere.
constexpr int kClassicPathLimit = 260;
// Longest component the file system takes comfortably.
constexpr int kMaxComponent = 254;
// Base-name length that shortening keeps before it cuts into folders.
constexpr int kKeepBaseName = 60;

wchar_t FoldAscii(wchar_t c) { return (c >= L'A' && c <= L'Z') ? (wchar_t)(c + 32) : c; }

bool SameNoCase(const wchar_t* a, const char* b, int n) {
  for (int i = 0; i < n; ++i)
    if (FoldAscii(a[i]) != (wchar_t)b[i]) return false;
  return true;
}

// The port numbers Windows maps to devices after COM and LPT: 0 to 9 and the
// superscript one, two and three of the Latin-1 range.
bool IsPortDigit(wchar_t c) {
  return (c >= L'0' && c <= L'9') || c == L'\u00B9' || c == L'\u00B2' || c == L'\u00B3';
}

// Length of the device word at the start of a component, or 0 when the
// component is not a device name. Windows ignores the extension and trailing
// spaces of the base name when it maps names to devices.
int ReservedWordLength(const wchar_t* t, int len) {
  int base = 0;
  while (base < len && t[base] != L'.') ++base;
  while (base > 0 && t[base - 1] == L' ') --base;
  if (base == 3) {
    static const char* const kThree[] = {"con", "prn", "aux", "nul"};
    for (const char* w : kThree)
      if (SameNoCase(t, w, 3)) return 3;
  } else if (base == 4 && IsPortDigit(t[3])) {
    if (SameNoCase(t, "com", 3) || SameNoCase(t, "lpt", 3)) return 4;
  }
  return 0;
}

void TrimTrailingDotsAndSpaces(XString& s) {
  int n = s.GetLength();
  while (n > 0 && (s.text[n - 1] == L'.' || s.text[n - 1] == L' ')) --n;
  if (n < s.GetLength()) s.SetLength(n);
}

// A component may not end in a dot or a blank (Windows would drop them, so
// the name created would differ from the name asked for) and may not name a
// device.
void CleanComponentEnd(XString& c) {
  TrimTrailingDotsAndSpaces(c);
  int word = ReservedWordLength(c.text, c.GetLength());
  if (word) c.Insert(L"_", word + 1);
}

// The pieces of a path part that has no drive or server root of its own (a
// relative path, or the relative "root" GetRootLength finds in one) get the
// same end cleaning as components.
void CleanRelativePieces(XString& path) {
  if (path.GetLength() >= 2 && path.text[0] == L'\\' && path.text[1] == L'\\') return;
  XString result;
  int start = 1;
  const int len = path.GetLength();
  for (;;) {
    int slash = path.FindChar(L'\\', start);
    int end = slash ? slash - 1 : len;
    XString piece = path.Mid(start, end);
    if (!piece.FindChar(L':')) CleanComponentEnd(piece);
    result.AppendText(piece.text);
    if (!slash) break;
    result.AppendText(L"\\");
    start = slash + 1;
    if (start > len) break;
  }
  path = result;
}

// The replacement for c from a pair list, or false when no pair names it. A
// last character without a partner pairs with the terminator (0).
bool FindReplacement(const wchar_t* pairs, wchar_t c, wchar_t& repl) {
  for (const wchar_t* p = pairs; p[0]; p += 2) {
    if (p[0] == c) {
      repl = p[1];
      return true;
    }
    if (!p[1]) break;
  }
  return false;
}

wchar_t Printable(wchar_t c) { return c < 32 ? L'_' : c; }

}  // namespace

bool IsReservedDeviceName(const wchar_t* text, int length) {
  return text && ReservedWordLength(text, length) != 0;
}

void LegaliseFileName(XString& path, bool limitLength, const wchar_t* pairs, bool skipRoot) {
  if (!pairs) pairs = kDefaultFileNameChrReplace;
  const int start = skipRoot ? GetRootLength(path) : 1;
  int lastDot = path.ReverseFindChar(L'.');

  // Character pass.
  for (int pos = start; pos <= path.GetLength();) {
    wchar_t c = path.text[pos - 1];
    wchar_t repl = 0;
    if (c == L'\\') {
      ++pos;
    } else if (!FindReplacement(pairs, c, repl)) {
      path.text[pos - 1] = Printable(c);
      ++pos;
    } else if (c == L'.' && pos == lastDot) {
      ++pos;  // the extension's dot survives
    } else if (repl == L'*') {
      path.Delete(pos, pos);
      lastDot = path.ReverseFindChar(L'.');
    } else {
      path.text[pos - 1] = Printable(repl);
      ++pos;
    }
  }

  // Split into root and components (file name collected first).
  XPtrArray parts;
  for (;;) {
    XString* part = new XString();
    SplitLastComponent(*part, path);
    if (part->IsEmpty()) {
      delete part;
      break;
    }
    parts.Add(part);
  }
  CleanRelativePieces(path);
  if (path.GetAt(XSTR_LAST) != L'\\') path.AppendText(L"\\");

  for (int64_t i = parts.GetCount() - 1; i >= 0; --i) {
    XString& c = *(XString*)parts.GetAt(i);
    const bool isFile = i == 0;
    if (!isFile) {
      if (c.GetLength() > kMaxComponent) c.SetLength(kMaxComponent);
    } else if (c.GetLength() > kMaxComponent) {
      XString ext, name;
      GetExtension(c, ext);
      GetNameWithoutExtension(c, name);
      int width = kMaxComponent - ext.GetLength();
      name.SetLength(width < 1 ? 1 : width);
      name.AppendText(ext.text);
      c = name;
    }
    int dots = 0;
    while (dots < c.GetLength() && c.text[dots] == L'.') ++dots;
    if (dots) c.DropLeft(dots);
    CleanComponentEnd(c);
    path.AppendText(c.text);
    if (!isFile) path.AppendText(L"\\");
    delete &c;
  }

  // Shortening below the classic limit: the innermost folder shrinks first
  // while the base name is short; a long base name shrinks down to 60.
  if (limitLength) {
    while (path.GetLength() >= kClassicPathLimit) {
      int lastSlash = path.ReverseFindChar(L'\\');
      int dotPos = path.ReverseFindChar(L'.');
      int rootEnd = GetRootLength(path) - 1;
      if (!lastSlash || !rootEnd) break;
      if (!dotPos || dotPos < lastSlash) dotPos = path.GetLength();
      int baseLen = dotPos - lastSlash - 1;
      if (lastSlash != rootEnd && baseLen <= kKeepBaseName) {
        // Cut the innermost folder from its end; never leave it ending in a
        // dot or blank or naming a device.
        do {
          path.Delete(lastSlash - 1, lastSlash - 1);
          --lastSlash;
          int prev = lastSlash > 1 ? path.ReverseFindChar(L'\\', lastSlash - 1) : 0;
          if (!prev) break;
          wchar_t last = path.text[lastSlash - 2];
          if (last == L'\\') break;  // used up: the file moves up next time
          if (last != L'.' && last != L' ' &&
              !ReservedWordLength(path.text + prev, lastSlash - prev - 1))
            break;
        } while (true);
      } else {
        // Cut the base name from its end, keeping the extension (or, without
        // one, the last character); never leave a device name.
        bool stop = false;
        do {
          if (baseLen <= 1) {
            stop = true;
            break;
          }
          path.Delete(dotPos - 1, dotPos - 1);
          --dotPos;
          --baseLen;
        } while (ReservedWordLength(path.text + lastSlash, path.GetLength() - lastSlash));
        if (stop) break;
      }
    }
  }

  // Collapse repeated backslashes after the root (a UNC path keeps its own pair).
  {
    int root = GetRootLength(path);
    int pos = root == 1 ? 1 : root - 1;
    while (pos < path.GetLength()) {
      if (path.text[pos - 1] == L'\\' && path.text[pos] == L'\\')
        path.Delete(pos + 1, pos + 1);
      else
        ++pos;
    }
  }

  // No folder may end in a dot or a blank.
  while (path.Find(L".\\") || path.Find(L" \\")) {
    path.Replace(L".\\", L"\\");
    path.Replace(L" \\", L"\\");
  }

  // A trailing backslash outside the kept root goes; an empty text stays empty.
  if (path.GetLength() >= start && path.GetAt(XSTR_LAST) == L'\\') path.DeleteChar(XSTR_LAST);
}
