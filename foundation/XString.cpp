// The program-wide UTF-16 string: storage, editing, search and code-page
// conversions. Number conversions and formatting are in XStringNumbers.cpp.
#include "XString.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "XPtrArray.h"

namespace {

int MeasureUnits(const wchar_t* s) {
  int n = 0;
  while (s[n]) ++n;
  return n;
}

// ASCII upper and lower case letters lie 32 apart. Folding maps one unit to one unit, so lengths
// and positions stay the same.
inline wchar_t FoldLower(wchar_t c) { return (c >= L'A' && c <= L'Z') ? wchar_t(c + 32) : c; }
inline wchar_t FoldUpper(wchar_t c) { return (c >= L'a' && c <= L'z') ? wchar_t(c - 32) : c; }

const wchar_t kTemplateMarker[] = L"{_._}";

}  // namespace

void CopyChars(wchar_t* dst, const wchar_t* src, int count) {
  if (!dst || !src) return;
  if (count == XSTR_LAST) count = MeasureUnits(src) + 1;
  if (count <= 0) return;
  // memmove allows dst and src to overlap, as when text is shifted within one buffer.
  memmove(dst, src, size_t(count) * sizeof(wchar_t));
}

// ---- construction and storage ------------------------------------------

XString::XString()
    : text(inlineBuffer), size(1), itemData(0), ansiCache(nullptr), ansiCacheSize(0), capacity(128) {
  inlineBuffer[0] = 0;
}

XString::XString(const wchar_t* s) : XString() { Assign(s, 0); }

XString::XString(const XString& other) : XString() {
  // Copied by hand because Assign leaves itemData alone.
  itemData = other.itemData;
  Assign(other.text, other.size);
}

XString::~XString() {
  FreeBuffer();
  text = inlineBuffer;
  capacity = 128;
  size = 1;
  inlineBuffer[0] = 0;
  FreeAnsiCache();
}

void XString::FreeAnsiCache() {
  delete[] ansiCache;
  ansiCache = nullptr;
  ansiCacheSize = 0;
}

void XString::FreeBuffer() {
  if (text != inlineBuffer) delete[] text;
  // capacity is not updated here. Each caller sets it right afterwards, otherwise it would
  // describe the freed block.
  text = inlineBuffer;
}

void XString::TakeBlock(int newCapacity) {
  if (newCapacity < 1) newCapacity = 1;
  // A request for exactly 128 units is served by the inline buffer. The old text is lost and size
  // is left stale, so callers must write both text and size.
  wchar_t* block = (newCapacity == 128) ? inlineBuffer : new wchar_t[newCapacity];
  if (text != inlineBuffer) delete[] text;
  text = block;
  capacity = newCapacity;
}

void XString::Assign(const wchar_t* s, int sizeUnits) {
  if (!s) {
    size = 1;
    text[0] = 0;
    return;
  }
  // The measured size includes the NUL, so an empty s gives 1 and the write at sizeUnits - 1 below
  // stays in range.
  if (sizeUnits <= 0) sizeUnits = MeasureUnits(s) + 1;
  if (capacity < sizeUnits) {
    // Copy before the old block goes: s may point into it.
    wchar_t* block = new wchar_t[sizeUnits];
    memcpy(block, s, size_t(sizeUnits) * sizeof(wchar_t));
    FreeBuffer();
    text = block;
    capacity = sizeUnits;
  } else {
    // s may be part of this string's own text, so the ranges can overlap.
    memmove(text, s, size_t(sizeUnits) * sizeof(wchar_t));
  }
  // With an explicit size the last unit is overwritten even if it held a character: "abcd" with
  // size 3 becomes "ab".
  text[sizeUnits - 1] = 0;
  size = sizeUnits;
}

void XString::SetCapacity(int n) {
  if (n < 1) n = 1;
  TakeBlock(n);
  size = 1;
  text[0] = 0;
}

void XString::Reserve(int sizeUnits, int spare) {
  if (capacity >= sizeUnits) return;
  int newCapacity = sizeUnits + (spare > 0 ? spare : 0);
  wchar_t* block = new wchar_t[newCapacity];
  // Copies size units, so the NUL comes along and size stays correct without an update.
  memcpy(block, text, size_t(size) * sizeof(wchar_t));
  FreeBuffer();
  text = block;
  capacity = newCapacity;
}

XString& XString::operator=(const wchar_t* s) {
  Assign(s, 0);
  return *this;
}

XString& XString::operator=(const XString& other) {
  if (&other != this) Assign(other.text, other.size);
  return *this;
}

XString& XString::operator=(const char* ansi) { return AssignAnsi(ansi); }

XString& XString::AssignText(const XString& other) {
  // Size 0 makes Assign measure the text, which also repairs a stale size after the buffer was
  // filled directly.
  if (&other != this) Assign(other.text, 0);
  return *this;
}

XString& XString::AssignAnsi(const char* ansi) {
  if (!ansi) {
    Assign(nullptr, 0);
    return *this;
  }
  // Length -1 makes the API read up to the NUL and count it in the result, so need is already a
  // size in this class's sense.
  int need = MultiByteToWideChar(CP_ACP, 0, ansi, -1, nullptr, 0);
  if (need <= 0) {
    Assign(nullptr, 0);
    return *this;
  }
  // The old text is about to be overwritten, so a block without copying is enough.
  if (capacity < need) TakeBlock(need);
  int got = MultiByteToWideChar(CP_ACP, 0, ansi, -1, text, need);
  if (got <= 0) got = 1;
  text[got - 1] = 0;
  size = got;
  return *this;
}

XString XString::FromMultiByte(const char* bytes, bool utf8) {
  XString r;
  if (!bytes) return r;
  if (!utf8) {
    r.AssignAnsi(bytes);
    return r;
  }
  size_t n = strlen(bytes);
  // Keeps the + 3 below within the range of int.
  if (n > size_t(0x7FFFFFF0)) return r;
  // UTF-8 never yields more UTF-16 units than it has bytes (four bytes give at most two), so the
  // byte count plus NUL is always enough and no measuring call is needed.
  int cap = int(n) + 3;
  // Up to 128 units the inline buffer of the fresh string already has the room.
  if (cap > 128) r.TakeBlock(cap);
  memset(r.text, 0, size_t(cap) * sizeof(wchar_t));
  int got = MultiByteToWideChar(CP_UTF8, 0, bytes, -1, r.text, cap - 1);
  if (got <= 0) {
    r.size = 1;
    r.text[0] = 0;
  } else {
    r.text[got - 1] = 0;
    r.size = got;
  }
  return r;
}

XString XString::FromAnsiBytes(const void* bytes, uint64_t count) {
  XString r;
  if (!bytes && count) return r;
  // Guards the + 1 below from wrapping to 0.
  if (count >= uint64_t(SIZE_MAX)) return r;
  char* temp = static_cast<char*>(malloc(size_t(count) + 1));
  if (!temp) return r;
  if (count) memcpy(temp, bytes, size_t(count));
  // AssignAnsi reads up to a NUL, which a counted run need not have. A zero byte inside the run
  // therefore ends the text early.
  temp[count] = 0;
  r.AssignAnsi(temp);
  free(temp);
  return r;
}

XString XString::FromByteBuffer(const XByteBuffer& buffer) {
  return FromAnsiBytes(buffer.data, buffer.data ? buffer.size : 0);
}

// ---- access and comparison ---------------------------------------------

wchar_t XString::GetAt(int pos) const {
  int len = size - 1;
  if (pos == XSTR_LAST) pos = len;
  // For an empty string XSTR_LAST becomes position 0 and is turned away here too.
  if (pos < 1 || pos > len) return 0;
  return text[pos - 1];
}

const char* XString::GetAnsi() {
  // The conversion is repeated on every call because text can be changed directly, with nothing to
  // mark the cache as stale.
  int bytes = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (bytes < 0) bytes = 0;
  int64_t need = int64_t(bytes) + 4;
  // The buffer is reused only when the needed size is exactly the same; otherwise it is replaced
  // and pointers returned earlier become invalid.
  if (need != ansiCacheSize || !ansiCache) {
    FreeAnsiCache();
    ansiCache = new char[size_t(need)];
    ansiCacheSize = need;
  }
  ansiCache[0] = 0;
  if (bytes > 0) WideCharToMultiByte(CP_ACP, 0, text, -1, ansiCache, int(need), nullptr, nullptr);
  return ansiCache;
}

bool XString::operator==(const wchar_t* s) const {
  if (!s) return false;
  const wchar_t* t = text;
  // Stops at the first difference or at the end of this text. The texts are equal only if both
  // stand on their NUL then.
  while (*t && *t == *s) {
    ++t;
    ++s;
  }
  return *t == *s;
}

bool XString::operator!=(const wchar_t* s) const { return !(*this == s); }

int XString::CompareNoCase(const wchar_t* s, int maxLen) const {
  if (!s) return 1;
  if (size <= 1) return s[0] ? -1 : 0;
  int limit = 0;  // 0: no limit
  if (maxLen > 0) limit = maxLen;
  else if (maxLen == -1) limit = MeasureUnits(s);
  for (int i = 0;; ++i) {
    // Tested before the units are read, so a prefix test ends in time: "Readme" against "READ"
    // with maxLen -1 has limit 4 and returns 0 at i = 4.
    if (limit > 0 && i == limit) return 0;
    wchar_t a = FoldLower(text[i]);
    wchar_t b = FoldLower(s[i]);
    if (a != b) return a > b ? 1 : -1;
    if (a == 0) return 0;
  }
}

// ---- search and extraction ---------------------------------------------

int XString::Find(const wchar_t* s, int start, bool caseInsensitive) const {
  int len = size - 1;
  if (!s || start < 1 || start > len) return 0;
  if (caseInsensitive) {
    // Both sides are folded into copies and searched exactly. Folding keeps every position, so the
    // result is valid for the original text.
    XString hay = ToUpper();
    XString needle(s);
    XString upNeedle = needle.ToUpper();
    return hay.Find(upNeedle.text, start, false);
  }
  for (int i = start; i <= len; ++i) {
    const wchar_t* h = text + (i - 1);
    int k = 0;
    while (s[k] && h[k] == s[k]) ++k;
    // An empty s matches at once and returns start.
    if (!s[k]) return i;
    if (!h[k]) return 0;  // the rest of the string is shorter than the text
  }
  return 0;
}

int XString::FindChar(wchar_t c, int start) const {
  wchar_t one[2] = {c, 0};
  return Find(one, start, false);
}

int XString::ReverseFindChar(wchar_t c) const {
  for (int i = size - 1; i >= 1; --i)
    if (text[i - 1] == c) return i;
  return 0;
}

int XString::ReverseFindChar(wchar_t c, int start) const {
  int len = size - 1;
  if (start == XSTR_LAST) start = len;
  if (start < 1 || start > len) return 0;
  for (int i = start; i >= 1; --i)
    if (text[i - 1] == c) return i;
  return 0;
}

XString XString::Mid(int from, int to) const {
  // A range outside the text returns this empty string. In "abcdef", Mid(2, 4) has n = 3 and gives
  // "bcd" with size 4.
  XString r;
  int len = size - 1;
  int end = to < len ? to : len;
  if (from >= 1 && from <= len && end >= from) {
    int n = end - from + 1;
    if (n + 1 > 128) r.TakeBlock(n + 1);
    memcpy(r.text, text + (from - 1), size_t(n) * sizeof(wchar_t));
    r.text[n] = 0;
    r.size = n + 1;
  }
  return r;
}

XString XString::Left(int n) const { return Mid(1, n); }

XString XString::Right(int n) const {
  int len = size - 1;
  // Computed in 64 bits because an extreme n could overflow int. For length 5 and n = 2 it gives
  // 4; an n of 0 or less ends at length + 1, where Mid returns the empty text.
  int64_t from = int64_t(len) + 1 - int64_t(n);
  if (from < 1) from = 1;
  if (from > int64_t(len) + 1) from = int64_t(len) + 1;
  return Mid(int(from), len);
}

XString XString::From(int pos) const { return Mid(pos, size - 1); }

void XString::SplitOutputTemplate(XString& first, XString& second) const {
  // Work from a copy: either output may be this very string.
  XString source(*this);
  XString a, b;
  int k = source.Find(kTemplateMarker, 1, false);
  if (k > 0) {
    a = source.Left(k - 1);
    // The marker is five units long. In "ab{_._}cd" it is found at 3, so Left(2) gives "ab" and
    // From(8) gives "cd". A marker at the very end leaves second empty.
    b = source.From(k + 5);
  } else {
    a = source;
  }
  first.Assign(a.text, a.size);
  second.Assign(b.text, b.size);
}

void SplitOutputTemplate(const XString& text, XString& first, XString& second) {
  text.SplitOutputTemplate(first, second);
}

XString XString::ToUpper() const {
  XString r;
  // Assign is used instead of the copy constructor, so the result has itemData 0.
  r.Assign(text, size);
  for (int i = 0; i < r.size - 1; ++i) r.text[i] = FoldUpper(r.text[i]);
  return r;
}

XString XString::ToLower() const {
  XString r;
  r.Assign(text, size);
  for (int i = 0; i < r.size - 1; ++i) r.text[i] = FoldLower(r.text[i]);
  return r;
}

// ---- editing -------------------------------------------------------------

namespace {
// True when s points into the string's current block, which growing frees.
inline bool PointsInto(const XString& str, const wchar_t* s) {
  // Compared as integers, since ordering pointers into unrelated blocks is not defined by the
  // language.
  uintptr_t p = reinterpret_cast<uintptr_t>(s);
  uintptr_t b = reinterpret_cast<uintptr_t>(str.text);
  return p >= b && p < b + uintptr_t(str.capacity) * sizeof(wchar_t);
}
}  // namespace

void XString::Append(const wchar_t* s) {
  if (!s || !s[0]) return;
  // The copy has a buffer of its own, so the repeated call does not come back here. Without it,
  // growing would free s before it is read.
  if (PointsInto(*this, s)) {
    XString copy(s);
    Append(copy.text);
    return;
  }
  int n = MeasureUnits(s);
  int newSize = size + n;
  // size already counts the NUL, so size + n is the full new size. With size 120 and n = 30 the
  // new capacity is 150 + 50 = 200.
  Reserve(newSize, newSize / 3);
  // Starts on the old NUL and brings the new one along.
  memcpy(text + size - 1, s, size_t(n + 1) * sizeof(wchar_t));
  size = newSize;
}

void XString::AppendText(const wchar_t* s) {
  if (!s) return;
  if (PointsInto(*this, s)) {
    XString copy(s);
    AppendText(copy.text);
    return;
  }
  int n = MeasureUnits(s);
  Reserve(size + n, 25);
  memcpy(text + size - 1, s, size_t(n + 1) * sizeof(wchar_t));
  size += n;
}

XString& XString::operator+=(const wchar_t* s) {
  AppendText(s);
  return *this;
}

XString& XString::operator+=(const XString& s) {
  // Appending a string to itself works because AppendText notices that the text is its own.
  AppendText(s.text);
  return *this;
}

void XString::Insert(const wchar_t* s, int pos) {
  if (!s || !s[0]) return;
  if (PointsInto(*this, s)) {
    XString copy(s);
    Insert(copy.text, pos);
    return;
  }
  int n = MeasureUnits(s);
  Reserve(size + n, 32);
  if (pos < 1 || pos > size) return;
  // The tail moves with its NUL. Inserting "cd" at 3 in "abef" shifts three units ("ef" and NUL)
  // by two.
  memmove(text + (pos - 1) + n, text + (pos - 1), size_t(size - (pos - 1)) * sizeof(wchar_t));
  memcpy(text + (pos - 1), s, size_t(n) * sizeof(wchar_t));
  size += n;
}

void XString::InsertChar(wchar_t c, int pos) {
  Reserve(size + 1, 32);
  // The end is the NUL's position, so the new character lands before it.
  if (pos == XSTR_LAST) pos = size;
  if (pos < 1 || pos > size) return;
  memmove(text + pos, text + (pos - 1), size_t(size - (pos - 1)) * sizeof(wchar_t));
  text[pos - 1] = c;
  ++size;
}

void XString::Delete(int from, int to) {
  int len = size - 1;
  if (from < 1 || from > len) return;
  if (to > len) to = len;  // an end past the text cuts to the end
  int count = to - from + 1;
  if (count < 1) return;
  // Closes the gap with the tail and its NUL. Delete(2, 3) on "abcdef" moves four units and leaves
  // "adef" with size 5.
  memmove(text + (from - 1), text + to, size_t(size - to) * sizeof(wchar_t));
  size -= count;
  text[size - 1] = 0;
}

void XString::DropLeft(int n) {
  if (n <= 0) return;
  int len = size - 1;
  if (n >= len) {
    size = 1;
    text[0] = 0;
    return;
  }
  // size - n units include the NUL, so no separate terminator is needed.
  memmove(text, text + n, size_t(size - n) * sizeof(wchar_t));
  size -= n;
}

void XString::DropRight(int n) {
  int len = size - 1;
  int64_t from = int64_t(len) + 1 - int64_t(n);
  if (from < 1) from = 1;
  // Taken when n is 0 or negative, and for an empty string.
  if (from > len) return;
  Delete(int(from), len);
}

wchar_t XString::DeleteChar(int pos) {
  int len = size - 1;
  if (pos == XSTR_LAST) pos = len;
  if (pos < 1 || pos > len) return 0;
  wchar_t c = text[pos - 1];
  Delete(pos, pos);
  return c;
}

void XString::Replace(const wchar_t* find, const wchar_t* replacement, bool caseInsensitive) {
  if (!find || !find[0]) return;
  // Private copies: either argument may point into this string.
  XString what(find);
  XString with(replacement ? replacement : L"");
  int n = what.GetLength();
  int m = with.GetLength();
  if (!caseInsensitive) {
    int pos = 1;
    for (;;) {
      int k = Find(what.text, pos, false);
      if (k == 0) break;
      Delete(k, k + n - 1);
      Insert(with.text, k);
      // The search goes on behind the replacement, so inserted text is never searched again and
      // replacing "a" by "aa" ends.
      pos = k + m;
    }
    return;
  }
  // An upper-case twin is searched while the original is edited. Both get the same edits at the
  // same positions, so a position found in one holds in the other, and the text need not be folded
  // again for each match.
  XString upper = ToUpper();
  XString upWhat = what.ToUpper();
  int pos = 1;
  for (;;) {
    int k = upper.Find(upWhat.text, pos, false);
    if (k == 0) break;
    upper.Delete(k, k + n - 1);
    upper.Insert(with.text, k);
    Delete(k, k + n - 1);
    Insert(with.text, k);
    pos = k + m;
  }
}

void XString::SetLength(int n) { SetLength(n, L' ', true); }

void XString::SetLength(int n, wchar_t fill, bool pad) {
  if (n < 0) return;
  int len = size - 1;
  // Without pad the call can only shorten.
  if (!pad && n >= len) return;
  Reserve(n + 1, 0);
  // Runs only when growing; the first fill unit replaces the old NUL.
  for (int i = len; i < n; ++i) text[i] = fill;
  text[n] = 0;
  size = n + 1;
}

void XString::TrimLeft() {
  int n = 0;
  while (n < size - 1 && text[n] == L' ') ++n;
  DropLeft(n);
}

void XString::TrimRight() {
  while (size > 1 && text[size - 2] == L' ') {
    --size;
    text[size - 1] = 0;
  }
}

void XString::CopyTo(wchar_t* dst) const {
  // dst must have room for size units and must not overlap the text.
  if (dst) memcpy(dst, text, size_t(size) * sizeof(wchar_t));
}

void XString::CopyAnsiTo(char* dst) {
  if (!dst) return;
  const char* a = GetAnsi();
  strcpy(dst, a);
}

int64_t XString::HexToInt() const {
  uint64_t value = 0;
  for (int i = 0; i < size - 1; ++i) {
    wchar_t c = FoldUpper(text[i]);
    int digit;
    if (c >= L'0' && c <= L'9') digit = c - L'0';
    else if (c >= L'A' && c <= L'F') digit = c - L'A' + 10;
    else break;
    // "1F" gives 1 * 16 + 15 = 31. Past 16 digits the highest ones drop out of the 64 bits, and
    // sixteen F digits come back as -1.
    value = value * 16 + uint64_t(digit);
  }
  return int64_t(value);
}
