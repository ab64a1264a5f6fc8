#pragma once
// XString: the program-wide UTF-16 text type.
//
// Holds UTF-16 code units (wchar_t, 16 bits under MinGW), keeps up to 128 units
// (NUL included) inside the object, counts its size including the terminating
// NUL (an empty string has size 1) and carries a 64-bit item-data word that
// lists use to attach a value to a text. Positions are 1-based; 0 means not
// found or out of range. Every text argument may be null unless said otherwise.
// Case folding is ASCII only and numbers are locale-independent.
#include <cstdarg>
#include <cstddef>
#include <cstdint>

class XByteBuffer;

// Copies count units from src to dst; a count of XSTR_LAST (-12345) copies the
// text's length plus its NUL. A null src copies nothing.
void CopyChars(wchar_t* dst, const wchar_t* src, int count);

// Sentinel: the last character where a position is expected (GetAt,
// DeleteChar, ReverseFindChar), the end for InsertChar, and "length + NUL" for
// CopyChars.
constexpr int XSTR_LAST = -12345;

class XString {
 public:
  // Fields are public: windows and lists fill buffers directly (after
  // SetCapacity) and read size and itemData without calls.
  wchar_t* text;           // inlineBuffer while capacity is 128, else a heap block
  int32_t size;            // units including the NUL; length is size - 1
  uint64_t itemData;       // value carried with the text; see the rules below
  wchar_t inlineBuffer[128];
  char* ansiCache;         // system-code-page form, made by GetAnsi
  int64_t ansiCacheSize;   // byte size of ansiCache (0 while null)
  int32_t capacity;        // units that text can hold

  // itemData: 0 after every constructor except the copy constructor, which
  // copies it; Assign and the assignment operators never change it.
  XString();
  XString(const wchar_t* s);
  XString(const XString& other);
  ~XString();

  void FreeAnsiCache();

  // Assigns size units (NUL included) from s; size 0 measures s. A null s
  // empties the string. The last of the size units is always made the NUL.
  void Assign(const wchar_t* s, int sizeUnits = 0);
  // Fresh block of exactly n units (at least 1); content undefined until
  // overwritten; then set `size` yourself (or call Assign).
  void SetCapacity(int n);
  // Room for sizeUnits units; grows to sizeUnits + spare, keeping the text.
  void Reserve(int sizeUnits, int spare);

  XString& operator=(const wchar_t* s);      // Assign (s, 0)
  XString& operator=(const XString& other);  // Assign (other.text, other.size)
  XString& operator=(const char* ansi);      // AssignAnsi
  XString& operator=(std::nullptr_t) { Assign(nullptr, 0); return *this; }
  // Like operator= but measures other's text, so it stops at the first NUL.
  XString& AssignText(const XString& other);
  // Converts an 8-bit text in the system code page and assigns it.
  XString& AssignAnsi(const char* ansi);

  // From UTF-8 (utf8 set) or the system code page; null gives the empty text.
  static XString FromMultiByte(const char* bytes, bool utf8);
  // From a counted run of system-code-page bytes (no NUL needed).
  static XString FromAnsiBytes(const void* bytes, uint64_t count);
  static XString FromByteBuffer(const XByteBuffer& buffer);

  // Access and comparison.
  const wchar_t* GetText() const { return text; }
  int GetLength() const { return size - 1; }
  bool IsEmpty() const { return size <= 1; }
  wchar_t GetAt(int pos) const;  // XSTR_LAST = last character; 0 when out of range
  // System-code-page form, valid until the next GetAnsi or destruction.
  const char* GetAnsi();
  bool operator==(const wchar_t* s) const;  // null gives false
  bool operator!=(const wchar_t* s) const;  // null gives true
  bool operator==(const XString& s) const { return *this == s.text; }
  bool operator!=(const XString& s) const { return *this != s.text; }
  // -1, 0 or 1, ASCII case-insensitive. maxLen 0: whole strings; -1: at most
  // the text's length (prefix test); n > 0: at most n units. null gives 1.
  int CompareNoCase(const wchar_t* s, int maxLen = 0) const;

  // Search and extraction.
  int Find(const wchar_t* s, int start = 1, bool caseInsensitive = false) const;
  int FindChar(wchar_t c, int start = 1) const;
  int ReverseFindChar(wchar_t c) const;
  // Last occurrence at or before start (XSTR_LAST = the last character).
  int ReverseFindChar(wchar_t c, int start) const;
  XString Mid(int from, int to) const;  // inclusive; to clipped to the length
  XString Left(int n) const;
  XString Right(int n) const;
  XString From(int pos) const;
  // Splits at the marker "{_._}": first gets the text before it, second the
  // text after it; without the marker first gets the whole text.
  void SplitOutputTemplate(XString& first, XString& second) const;
  XString ToUpper() const;  // ASCII only
  XString ToLower() const;  // ASCII only

  // Editing in place.
  void Append(const wchar_t* s);      // grows with spare (new size) / 3
  void AppendText(const wchar_t* s);  // grows with spare 25
  XString& operator+=(const wchar_t* s);
  XString& operator+=(const XString& s);
  void Insert(const wchar_t* s, int pos);  // pos = length + 1 appends
  void InsertChar(wchar_t c, int pos);     // XSTR_LAST = at the end
  void Delete(int from, int to);           // inclusive positions
  void DropLeft(int n);
  void DropRight(int n);
  wchar_t DeleteChar(int pos);  // XSTR_LAST = the last; returns the removed unit or 0
  void Replace(const wchar_t* find, const wchar_t* replacement, bool caseInsensitive = false);
  void SetLength(int n);  // cut, or pad with spaces
  void SetLength(int n, wchar_t fill, bool pad);
  void TrimLeft();   // spaces (U+0020) only
  void TrimRight();  // spaces (U+0020) only

  void CopyTo(wchar_t* dst) const;  // size units (text and NUL)
  void CopyAnsiTo(char* dst);       // GetAnsi form with its NUL
  int64_t HexToInt() const;

  // Numbers to text (locale-independent; itemData of the result is 0).
  static XString FromInt(int32_t v);
  static XString FromInt64(int64_t v);
  static XString Int64ToText(int64_t v);
  static XString FromUInt64(uint64_t v);
  static XString FromHex(uint64_t v);       // always 16 upper-case digits
  static XString FromHexShort(uint64_t v);  // no leading zeros, at least one digit
  // Fixed-point with `decimals` decimals, rounded by adding 0.49; unless
  // keepZeros, trailing zeros and then a trailing '.' are removed.
  static XString FromDouble(double v, int decimals, bool keepZeros);

  // Text to numbers (never fail; what cannot be read gives 0).
  int64_t ToInt() const;
  int32_t ToInt32() const;  // ToInt cut to 32 bits
  static double ToDouble(const wchar_t* s);
  double ToDouble() const { return ToDouble(text); }

  // printf-style formatting with the platform's wide conventions (%s takes a
  // wide text). Format/FormatArgs replace the string's text.
  XString& Format(const wchar_t* format, ...);
  static XString FromFormat(const wchar_t* format, ...);
  XString& FormatArgs(const wchar_t* format, va_list args);
  // The string's own reduced formatter (%d %i %u %x %X %f %s %%, zero-padded
  // widths); FormatArgs falls back to it for results of 100M units or more.
  XString& FormatSimple(const wchar_t* format, va_list args);

 private:
  void FreeBuffer();
  void TakeBlock(int newCapacity);  // new block without copying
};

// The same split as XString::SplitOutputTemplate, for a text given as a string.
void SplitOutputTemplate(const XString& text, XString& first, XString& second);
