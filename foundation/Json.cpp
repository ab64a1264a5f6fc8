// JSON value tree, reader and writer.
#include "Json.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// Escape table shared by both directions: the character and its letter.
struct EscapePair {
  wchar_t character;
  wchar_t letter;
};
// The slash entry matters only for reading: JsonUnescape accepts an escaped slash, while
// JsonEscape writes a slash as it is.
const EscapePair kEscapes[] = {
    {L'"', L'"'}, {L'\\', L'\\'}, {L'/', L'/'}, {8, L'b'},
    {12, L'f'},   {10, L'n'},     {13, L'r'},   {9, L't'},
};

}  // namespace

namespace JSON {

namespace {

struct Defaults {
  Object object;
  Array array;
  String string{L""};
  Number number{0.0};
  Boolean boolean{false};
  Null null;
};

// A local static is built on first call, so code that runs during the start-up of another source
// file already finds the defaults complete.
Defaults& TheDefaults() {
  static Defaults defaults;
  return defaults;
}

// Builds the defaults before the entry function runs.
Defaults& g_defaultsAtStart = TheDefaults();

XString MakeText(const std::wstring& s) { return XString(s.c_str()); }

}  // namespace

// These objects are shared by the whole process. Callers must not delete or change them, since a
// change would show up in every later lookup that falls back to the same default.
Object* DefaultObject() { return &TheDefaults().object; }
Array* DefaultArray() { return &TheDefaults().array; }
String* DefaultString() { return &TheDefaults().string; }
Number* DefaultNumber() { return &TheDefaults().number; }
Boolean* DefaultBoolean() { return &TheDefaults().boolean; }
Null* DefaultNull() { return &TheDefaults().null; }

AnyType::~AnyType() = default;

// A wrong type gives the shared default and not null, so lookups can be chained without checks:
// when "a" is missing, Get("a")->AsObject()->GetString("b") passes through the default Null and
// the default Object and ends as an empty text.
Object* AnyType::AsObject() {
  return Type() == kObject ? static_cast<Object*>(this) : DefaultObject();
}
Array* AnyType::AsArray() {
  return Type() == kArray ? static_cast<Array*>(this) : DefaultArray();
}
String* AnyType::AsString() {
  return Type() == kString ? static_cast<String*>(this) : DefaultString();
}
Number* AnyType::AsNumber() {
  return Type() == kNumber ? static_cast<Number*>(this) : DefaultNumber();
}

// The slot owns its value, so a value handed to an Object must not be deleted elsewhere.
MemberSlot::~MemberSlot() { delete value; }

// ---- Object ----

void Object::Add(const wchar_t* key, AnyType* value) {
  // No search for an existing key is made. A duplicate key gets a second slot: Find answers the
  // first one, while ToText writes both.
  MemberSlot* slot = members.AddNew();
  slot->value = value;
  *members.GetName(members.GetCount() - 1) = key ? key : L"";
}

// A lookup also moves members.current, so even reading an object that has members writes to it.
// Threads sharing such an object need a lock of their own.
MemberSlot* Object::Find(const wchar_t* key) {
  if (key) {
    for (int64_t i = 0; i < members.GetCount(); ++i) {
      const XString* name = members.GetName(i);
      if (name && *name == key) {
        members.current = members.GetAt(i);
        return members.current;
      }
    }
  }
  // The defaults are read from any thread: never write to a list that has no
  // current slot anyway.
  if (members.current) members.current = nullptr;
  return nullptr;
}

// A missing key and a slot emptied by JsonDeleteValue look the same here. The value returned still
// belongs to the object.
AnyType* Object::Get(const wchar_t* key) {
  MemberSlot* slot = Find(key);
  return slot && slot->value ? slot->value : DefaultNull();
}

// Nothing is converted: a member holding the number 5 gives an empty text, not "5".
XString Object::GetString(const wchar_t* key) { return Get(key)->AsString()->value; }

// The index is 0-based. An index out of range leaves members.current as it was, whereas a failed
// Find clears it.
AnyType* Object::GetValueAt(int64_t index) {
  if (index < 0 || index >= members.GetCount()) return DefaultNull();
  members.current = members.GetAt(index);
  AnyType* v = members.current->value;
  return v ? v : DefaultNull();
}

XString Object::GetKeyAt(int64_t index) const {
  if (index < 0 || index >= members.GetCount()) return XString();
  const XString* name = members.GetName(index);
  return name ? *name : XString();
}

XString Object::ToText() const {
  std::wstring out = L"{";
  for (int64_t i = 0; i < members.GetCount(); ++i) {
    if (i > 0) out += L',';
    out += L"\n    ";
    const XString* name = members.GetName(i);
    out += JsonQuote(name ? *name : XString()).GetText();
    out += L':';
    const AnyType* v = members.GetAt(i)->value;
    // Each level indents the finished text of its child, so a value nested three deep passes
    // through JsonIndent once per enclosing level.
    out += JsonIndent(v ? v->ToText() : XString(L"null")).GetText();
  }
  out += L"\n}";
  return MakeText(out);
}

// ---- Array ----

Array::~Array() {
  // The array owns its elements; they must be deleted before Free drops the pointers to them.
  for (int64_t i = 0; i < values.GetCount(); ++i) delete static_cast<AnyType*>(values.GetAt(i));
  values.Free();
}

void Array::Add(AnyType* value) { values.Add(value); }

// A null element and an index out of range both read as the default Null, so the result can be
// used without a check.
AnyType* Array::GetAt(int64_t index) {
  if (index < 0 || index >= values.GetCount()) return DefaultNull();
  AnyType* v = static_cast<AnyType*>(values.GetAt(index));
  return v ? v : DefaultNull();
}

XString Array::ToText() const {
  const int64_t n = values.GetCount();
  std::vector<XString> texts;
  texts.reserve((size_t)n);
  int64_t total = 0;
  bool multiLine = false;
  for (int64_t i = 0; i < n; ++i) {
    const AnyType* v = static_cast<const AnyType*>(values.GetAt(i));
    texts.emplace_back(v ? v->ToText() : XString(L"null"));
    // The 4 is an allowance per element for separators. Thirty-nine one-digit numbers add up to
    // 195 and stay on one line; forty reach 200 and are written one per line.
    total += texts.back().GetLength() + 4;
    // Line breaks inside strings are already escaped, so a real one comes from a nested object or
    // a nested multi-line array. An array holding an object is therefore always spread over
    // several lines.
    if (texts.back().FindChar(L'\n') != 0) multiLine = true;
  }
  std::wstring out = L"[";
  if (total < 200 && !multiLine) {
    for (int64_t i = 0; i < n; ++i) {
      if (i > 0) out += L", ";
      out += texts[(size_t)i].GetText();
    }
    out += L']';
  } else {
    for (int64_t i = 0; i < n; ++i) {
      if (i > 0) out += L',';
      out += L"\n    ";
      out += JsonIndent(texts[(size_t)i]).GetText();
    }
    out += L"\n]";
  }
  return MakeText(out);
}

// ---- Scalars ----

XString String::ToText() const { return JsonQuote(value); }

XString Number::ToText() const {
  const double v = value;
  // JSON has no text for these; null is what a reader can take back.
  if (!std::isfinite(v)) return XString(L"null");
  // Only values inside the 64-bit range may be truncated to it; every double
  // outside that range is a whole number and is written with all its digits.
  if (v <= -9.2e18 || v >= 9.2e18) return XString::FromFormat(L"%.0f", v);
  const int64_t whole = (int64_t)v;
  // Whole values are written without a point, so 3.0 becomes "3".
  if ((double)whole == v) return XString::FromInt64(whole);
  // Seven decimals; fewer for large values, where the scaled value would no
  // longer be a whole number that a double holds exactly (2^53) and the last
  // digits written would be noise, or would even leave the 64-bit range.
  int decimals = 7;
  // For 1234567890.5 the scaled value is about 1.23e16, above the limit; one step brings it to
  // 1.23e15, so six decimals are used.
  double scaled = std::fabs(v) * 1e7;
  while (decimals > 0 && scaled >= 9007199254740992.0) {
    --decimals;
    scaled /= 10.0;
  }
  return XString::FromDouble(v, decimals, false);
}

XString Boolean::ToText() const { return XString(value ? L"true" : L"false"); }

XString Null::ToText() const { return XString(L"null"); }

}  // namespace JSON

// The slot and its name stay in the object. Clearing the pointer keeps the slot's destructor from
// deleting the value twice, and ToText then writes null for this member.
void JsonDeleteValue(JSON::MemberSlot* slot) {
  if (!slot) return;
  delete slot->value;
  slot->value = nullptr;
}

// ---- Reader ----

namespace {

using namespace JSON;

inline bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

int HexValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

// The unit at a 1-based position, 0 past the end.
inline wchar_t At(const XString& t, int pos) {
  // The 0 equals no digit, bracket, comma or colon, so the parsers can test the current unit
  // without checking the length first.
  return pos >= 1 && pos <= t.GetLength() ? t.GetText()[pos - 1] : 0;
}

// Contract of the Parse functions: pos is 1-based and, on success, ends just past the value read.
// The caller owns the result; nullptr means failure, with pos left where reading stopped. depth
// counts the arrays and objects around the value.
AnyType* ParseValue(const XString& t, int& pos, int depth);

AnyType* ParseString(const XString& t, int& pos) {
  const int length = t.GetLength();
  const int start = pos + 1;
  int i = start;
  while (i <= length && At(t, i) != L'"') {
    // A backslash hides the next character, so \" does not end the string.
    i += (At(t, i) == L'\\' && i < length) ? 2 : 1;
  }
  // Mid takes the first and last position, both included. For "ab" in quotes at position 1, start
  // is 2, the loop stops at the closing quote at 4, Mid(2, 3) gives ab and pos becomes 5.
  const XString content = t.Mid(start, (i <= length ? i : length + 1) - 1);
  // An unclosed string runs to the end of the text.
  pos = i <= length ? i + 1 : length + 1;
  return new String(JsonUnescape(content).GetText());
}

AnyType* ParseNumber(const XString& t, int& pos) {
  const int length = t.GetLength();
  bool negative = false;
  if (At(t, pos) == L'-') {
    negative = true;
    ++pos;
  } else if (At(t, pos) == L'+') {
    ++pos;
  }
  if (pos > length) return new Null();
  double value = 0.0;
  bool anyDigit = false;
  while (IsDigit(At(t, pos))) {
    value = value * 10.0 + (At(t, pos) - L'0');
    anyDigit = true;
    ++pos;
  }
  // A sign without a digit gives a Null value and not a failure, so the caller carries on right
  // after the sign.
  if (!anyDigit) return new Null();
  if (At(t, pos) == L'.') {
    ++pos;
    double scale = 1.0;
    while (IsDigit(At(t, pos))) {
      scale *= 10.0;
      // Each digit is divided by its own power of ten: 2.75 is built as 2 + 7/10 + 5/100.
      value += (At(t, pos) - L'0') / scale;
      ++pos;
    }
  }
  // No exponent part: an 'e' ends the number and is left to the caller.
  return new Number(negative ? -value : value);
}

AnyType* ParseArray(const XString& t, int& pos, int depth) {
  ++pos;
  JsonSkipWhitespace(t, pos);
  Array* array = new Array();
  // The empty array needs its own test, because ParseValue cannot read a closing bracket. For the
  // same reason a comma right before the bracket makes the whole array fail.
  if (At(t, pos) == L']') {
    ++pos;
    return array;
  }
  for (;;) {
    AnyType* element = ParseValue(t, pos, depth + 1);
    if (!element) break;
    array->Add(element);
    JsonSkipWhitespace(t, pos);
    const wchar_t c = At(t, pos);
    if (c == L']') {
      ++pos;
      return array;
    }
    if (c != L',') break;
    ++pos;
  }
  // One bad element discards the whole array, including the elements already added, and the
  // failure passes up through all enclosing levels.
  delete array;
  return nullptr;
}

AnyType* ParseObject(const XString& t, int& pos, int depth) {
  ++pos;
  JsonSkipWhitespace(t, pos);
  Object* object = new Object();
  if (At(t, pos) == L'}') {
    ++pos;
    return object;
  }
  for (;;) {
    // The key is read as an ordinary value and refused afterwards unless it is a string.
    AnyType* key = ParseValue(t, pos, depth + 1);
    if (!key) break;
    if (key->Type() != kString) {
      delete key;
      break;
    }
    // The name is copied out before the key that holds it is deleted.
    XString name = static_cast<String*>(key)->value;
    delete key;
    JsonSkipWhitespace(t, pos);
    if (At(t, pos) != L':') break;
    ++pos;
    AnyType* value = ParseValue(t, pos, depth + 1);
    if (!value) break;
    // The object owns the value from here on, so a later failure frees it together with the
    // object.
    object->Add(name.GetText(), value);
    JsonSkipWhitespace(t, pos);
    const wchar_t c = At(t, pos);
    if (c == L'}') {
      ++pos;
      return object;
    }
    if (c != L',') break;
    ++pos;
  }
  delete object;
  return nullptr;
}

AnyType* ParseValue(const XString& t, int& pos, int depth) {
  JsonSkipWhitespace(t, pos);
  if (pos < 1 || pos > t.GetLength()) return nullptr;
  const wchar_t c = At(t, pos);
  if (c == L'"') return ParseString(t, pos);
  if (IsDigit(c) || c == L'-' || c == L'+') return ParseNumber(t, pos);
  if (c == L'[' || c == L'{') {
    // The outermost value has depth 0, so kJsonMaxDepth nested levels are accepted and one more
    // fails the text. This bounds the recursion and with it the stack used.
    if (depth >= kJsonMaxDepth) return nullptr;
    return c == L'[' ? ParseArray(t, pos, depth) : ParseObject(t, pos, depth);
  }
  if (JsonMatchLiteral(t, pos, L"true")) return new Boolean(true);
  if (JsonMatchLiteral(t, pos, L"false")) return new Boolean(false);
  if (JsonMatchLiteral(t, pos, L"null")) return new Null();
  return nullptr;
}

}  // namespace

// Text after the first value is ignored, as the end position is dropped here; use JsonParse when
// it matters. The caller deletes the result, which is nullptr when no value could be read.
JSON::AnyType* JsonParseText(const wchar_t* text) {
  const XString t(text);
  int pos = 1;
  return JsonParse(t, pos);
}

JSON::AnyType* JsonParse(const XString& text, int& position) {
  return ParseValue(text, position, 0);
}

void JsonSkipWhitespace(const XString& text, int& position) {
  if (position < 1) return;
  const int length = text.GetLength();
  while (position <= length) {
    const wchar_t c = text.GetText()[position - 1];
    // Every unit from 1 to 32 counts as white space, control characters included; a NUL ends the
    // run.
    if (c < 1 || c > 32) break;
    ++position;
  }
}

bool JsonMatchLiteral(const XString& text, int& position, const wchar_t* literal) {
  if (!literal) return false;
  const XString wanted(literal);
  const int n = wanted.GetLength();
  if (n == 0 || position < 1) return false;
  // Mid is clipped at the end of the text, so a short rest never matches.
  const XString here = text.Mid(position, position + n - 1);
  // Case is ignored, so TRUE matches true. The position moves only on a match, which lets
  // ParseValue try one literal after another from the same place.
  if (here.GetLength() != n || here.CompareNoCase(literal, 0) != 0) return false;
  position += n;
  return true;
}

XString JsonUnescape(const XString& text) {
  const wchar_t* p = text.GetText();
  const int length = text.GetLength();
  std::wstring out;
  out.reserve((size_t)length);
  for (int i = 0; i < length; ++i) {
    const wchar_t c = p[i];
    if (c != L'\\') {
      out += c;
      continue;
    }
    // A lone backslash at the end of the text is dropped.
    if (++i >= length) break;
    const wchar_t e = p[i];
    if (e == L'u' || e == L'U') {
      unsigned code = 0;
      // Reading stops at the first unit that is not a hex digit, so fewer than four are accepted:
      // both 0041 and a shorter 41 give 65, the letter A. A code of 0 is left out, since a NUL
      // would cut the text short when it is built from c_str().
      for (int k = 0; k < 4 && i + 1 < length && HexValue(p[i + 1]) >= 0; ++k) {
        code = code * 16 + (unsigned)HexValue(p[++i]);
      }
      // One code unit per escape, so surrogate pairs join by themselves.
      if (code != 0) out += (wchar_t)code;
      continue;
    }
    for (const EscapePair& pair : kEscapes) {
      if (pair.letter == e) {
        out += pair.character;
        break;
      }
    }
    // A letter not in the table drops both the backslash and the letter.
  }
  return XString(out.c_str());
}

XString JsonEscape(const XString& text) {
  const wchar_t* p = text.GetText();
  const int length = text.GetLength();
  std::wstring out;
  out.reserve((size_t)length + 8);
  for (int i = 0; i < length; ++i) {
    const wchar_t c = p[i];
    if (c >= 32 && c != L'"' && c != L'\\') {
      out += c;
      continue;
    }
    bool done = false;
    for (const EscapePair& pair : kEscapes) {
      if (pair.character == c && pair.character != L'/') {
        out += L'\\';
        out += pair.letter;
        done = true;
        break;
      }
    }
    if (!done) {
      wchar_t buf[8];
      static const wchar_t kHex[] = L"0123456789ABCDEF";
      buf[0] = L'\\';
      buf[1] = L'u';
      // Control characters without a short form are written as four hex digits, highest first: 31
      // becomes 001F.
      buf[2] = kHex[(c >> 12) & 15];
      buf[3] = kHex[(c >> 8) & 15];
      buf[4] = kHex[(c >> 4) & 15];
      buf[5] = kHex[c & 15];
      buf[6] = 0;
      out += buf;
    }
  }
  return XString(out.c_str());
}

XString JsonQuote(const XString& text) {
  std::wstring out = L"\"";
  out += JsonEscape(text).GetText();
  out += L'"';
  return XString(out.c_str());
}

XString JsonIndent(const XString& text) {
  const wchar_t* p = text.GetText();
  const int length = text.GetLength();
  std::wstring out;
  out.reserve((size_t)length + 16);
  for (int i = 0; i < length; ++i) {
    out += p[i];
    // The first line gets no indent, because the caller has already written what stands before it.
    // String contents are not affected, since JsonEscape leaves no real line break in them.
    if (p[i] == L'\n') out += L"    ";
  }
  return XString(out.c_str());
}
