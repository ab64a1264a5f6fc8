#pragma once
// A media file's tags and their serialised form.
//
// XTagSet holds XTagEntry items (name, text value, binary payload) in the order
// they were added. Several entries may share a name; lookups give the first.
// Names compare ASCII case-insensitively (A-Z only, same length). A value with
// several values keeps them in one text separated by CR.
//
// TagBlock layout (little-endian, texts UTF-16LE, no header or padding):
//   u32 count, then per entry
//   u32 S = 4 + 2 x (name units + 1) + 2 x (value units + 1) + payload bytes,
//   name + 0x0000, value + 0x0000, payload.
#include <cstdint>

#include "XLists.h"
#include "XPtrArray.h"
#include "XString.h"

class XTagEntry {
 public:
  XString name;      // as the source gave it, e.g. "album artist"
  XString value;     // CR-separated when the tag has several values
  XByteBuffer data;  // binary payload (a picture, ...); empty for text tags

  XTagEntry() = default;
  ~XTagEntry();
  XTagEntry(const XTagEntry&) = delete;
  XTagEntry& operator=(const XTagEntry&) = delete;
};

// Sizes of the TagBlock format.
namespace TagBlock {
constexpr int64_t kCountBytes = 4;      // the entry count in front
constexpr int64_t kEntrySizeBytes = 4;  // the size field of each entry
}  // namespace TagBlock

class XTagSet {
 public:
  // The keyed list's names are kept one per entry but always empty; every
  // operation reads the entries' own name fields.
  XKeyedList<XTagEntry> entries;

  XTagSet() = default;
  ~XTagSet() = default;
  XTagSet(const XTagSet&) = delete;
  XTagSet& operator=(const XTagSet&) = delete;

  int64_t GetCount() const { return entries.GetCount(); }
  XTagEntry* GetAt(int64_t index) const { return entries.GetAt(index); }
  // Deletes every entry and clears the current item.
  void Clear() { entries.Clear(); }

  // Appends an empty entry, which becomes current.
  XTagEntry* NewEntry();
  // Appends name = value without looking for an entry of that name.
  void Add(const wchar_t* name, const wchar_t* value);
  // First entry of that name (it becomes current), or null.
  XTagEntry* Find(const wchar_t* name);
  XTagEntry* Find(const wchar_t* name) const;
  // The found entry's whole value (every CR-separated value), or empty.
  XString GetValue(const wchar_t* name) const;
  // Appends a copy of each of other's entries whose name is not here yet.
  void Merge(const XTagSet& other);
  // Deletes the entry at the 0-based index; other indexes do nothing.
  void Remove(int64_t index);

  // Writes the whole set as one TagBlock into out (resized to fit exactly).
  void Serialise(XByteBuffer& out) const;
  // Appends the entries of a TagBlock. Reading stops silently at the first
  // inconsistent entry and never touches a byte at or past blockSize.
  void Deserialise(const void* block, int64_t blockSize);
};

// ASCII case-insensitive equality of two whole tag names.
bool SameTagName(const wchar_t* a, const wchar_t* b);
