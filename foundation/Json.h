#pragma once
// A small JSON library: a tree of six kinds of value, a lenient recursive
// reader over an XString and a writer that indents with four spaces.
//
// The accessors never answer null: a missing or mistyped value reads as one of
// six shared defaults (an empty Object and Array, "", 0, false and null).
// Callers must neither change nor destroy what the accessors hand out.
#include <cstdint>

#include "XLists.h"
#include "XPtrArray.h"
#include "XString.h"

namespace JSON {

enum TypeId : int {
  kObject = 0,
  kArray = 1,
  kString = 2,
  kNumber = 3,
  kBoolean = 4,
  kNull = 5,
};

class Object;
class Array;
class String;
class Number;

class AnyType {
 public:
  virtual int Type() const = 0;
  // The value as JSON text; objects and long arrays take several lines (LF).
  virtual XString ToText() const = 0;
  virtual ~AnyType();

  // The value itself when it is of that kind, else the shared default.
  Object* AsObject();
  Array* AsArray();
  String* AsString();
  Number* AsNumber();
};

// One member slot of an Object: points to the member's value, which the slot
// owns.
struct MemberSlot {
  AnyType* value = nullptr;
  MemberSlot() = default;
  ~MemberSlot();
  MemberSlot(const MemberSlot&) = delete;
  MemberSlot& operator=(const MemberSlot&) = delete;
};

class Object : public AnyType {
 public:
  // Keys are the names; member order is insertion order; duplicates are kept.
  XKeyedList<MemberSlot> members;

  Object() = default;
  int Type() const override { return kObject; }
  XString ToText() const override;

  // Appends a member (a null key is the empty key); the object takes value.
  void Add(const wchar_t* key, AnyType* value);
  // The first member whose key matches exactly (case-sensitive), which becomes
  // the current slot; null (and no current slot) when there is none.
  MemberSlot* Find(const wchar_t* key);
  // The member's value, or the default Null.
  AnyType* Get(const wchar_t* key);
  // The member's text: "" when it is missing or not a String.
  XString GetString(const wchar_t* key);
  int64_t GetCount() const { return members.items.GetCount(); }
  // By 0-based index (the slot becomes current); the default Null or "" when
  // the index is out of range.
  AnyType* GetValueAt(int64_t index);
  XString GetKeyAt(int64_t index) const;
};

class Array : public AnyType {
 public:
  XPtrArray values;  // AnyType pointers, owned

  Array() = default;
  ~Array() override;
  Array(const Array&) = delete;
  Array& operator=(const Array&) = delete;
  int Type() const override { return kArray; }
  XString ToText() const override;

  // Appends an element; the array takes value.
  void Add(AnyType* value);
  int64_t GetCount() const { return values.GetCount(); }
  // The element, or the default Null when the index is out of range.
  AnyType* GetAt(int64_t index);
};

class String : public AnyType {
 public:
  XString value;  // unescaped

  explicit String(const wchar_t* text) : value(text) {}
  int Type() const override { return kString; }
  XString ToText() const override;
};

class Number : public AnyType {
 public:
  double value;

  explicit Number(double v) : value(v) {}
  int Type() const override { return kNumber; }
  XString ToText() const override;
};

class Boolean : public AnyType {
 public:
  uint8_t value;  // 0 false, 1 true

  explicit Boolean(bool v) : value(v ? 1 : 0) {}
  int Type() const override { return kBoolean; }
  XString ToText() const override;
};

class Null : public AnyType {
 public:
  Null() = default;
  int Type() const override { return kNull; }
  XString ToText() const override;
};

// The shared defaults the accessors answer with.
Object* DefaultObject();
Array* DefaultArray();
String* DefaultString();
Number* DefaultNumber();
Boolean* DefaultBoolean();
Null* DefaultNull();

}  // namespace JSON

// Destroys the value a member slot points to, if any, and clears the slot.
void JsonDeleteValue(JSON::MemberSlot* slot);

// Reads the first complete value of text (text after it is ignored); null when
// the text cannot be read as a value. The caller owns the result.
JSON::AnyType* JsonParseText(const wchar_t* text);
// Reads one value from position (1-based) and leaves position after what it
// consumed; null on failure (a partly built value is released).
JSON::AnyType* JsonParse(const XString& text, int& position);
// Advances over every character with a code from 1 to 32.
void JsonSkipWhitespace(const XString& text, int& position);
// True, and position moved past it, when the text at position starts with
// literal, ignoring ASCII case.
bool JsonMatchLiteral(const XString& text, int& position, const wchar_t* literal);
// Undoes the backslash escapes of a string's content.
XString JsonUnescape(const XString& text);

// Writer helpers.
XString JsonEscape(const XString& text);
XString JsonQuote(const XString& text);   // '"' + JsonEscape + '"'
XString JsonIndent(const XString& text);  // four spaces after every LF

// Nesting deeper than this is refused by the reader (null), so that hostile
// text cannot exhaust the stack.
constexpr int kJsonMaxDepth = 512;
