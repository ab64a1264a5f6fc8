#include "TagSet.h"

#include <cstring>

namespace {

inline wchar_t FoldAscii(wchar_t c) { return (c >= L'A' && c <= L'Z') ? wchar_t(c + 32) : c; }

inline uint32_t ReadU32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline void WriteU32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

// Writes the units of a text and its NUL as UTF-16LE; returns the byte count.
uint64_t WriteText(uint8_t* p, const XString& s) {
  uint64_t n = uint64_t(s.size);
  for (uint64_t i = 0; i < n; ++i) {
    uint16_t u = uint16_t(i + 1 < n ? s.text[i] : 0);
    p[2 * i] = uint8_t(u);
    p[2 * i + 1] = uint8_t(u >> 8);
  }
  return 2 * n;
}

// Reads a UTF-16LE text that starts at `from` and must end before `end`.
// Returns the bytes taken including the terminator, or -1 when no terminator
// lies inside the range (out then holds the units that did fit).
int64_t ReadText(const uint8_t* block, int64_t from, int64_t end, XString& out) {
  int64_t units = 0;
  int64_t p = from;
  bool terminated = false;
  while (p + 2 <= end) {
    uint16_t u = uint16_t(block[p] | (block[p + 1] << 8));
    if (u == 0) {
      terminated = true;
      break;
    }
    ++units;
    p += 2;
  }
  // A text is at most 2^31 - 2 units; a longer run is cut there.
  if (units > 0x7FFFFFFD) units = 0x7FFFFFFD;
  out.SetCapacity(int(units + 1));
  for (int64_t i = 0; i < units; ++i)
    out.text[i] = wchar_t(block[from + 2 * i] | (block[from + 2 * i + 1] << 8));
  out.text[units] = 0;
  out.size = int32_t(units + 1);
  return terminated ? (p + 2 - from) : -1;
}

}  // namespace

XTagEntry::~XTagEntry() {
  data.Free();
  value.Assign(nullptr);
  name.Assign(nullptr);
}

bool SameTagName(const wchar_t* a, const wchar_t* b) {
  if (!a || !b) return false;
  for (;; ++a, ++b) {
    if (FoldAscii(*a) != FoldAscii(*b)) return false;
    if (!*a) return true;
  }
}

XTagEntry* XTagSet::NewEntry() { return entries.AddNew(); }

void XTagSet::Add(const wchar_t* name, const wchar_t* value) {
  XTagEntry* e = NewEntry();
  e->name = name;
  e->value = value;
}

XTagEntry* XTagSet::Find(const wchar_t* name) const {
  if (!name) return nullptr;
  for (int64_t i = 0; i < entries.GetCount(); ++i) {
    XTagEntry* e = entries.GetAt(i);
    if (SameTagName(e->name.text, name)) return e;
  }
  return nullptr;
}

XTagEntry* XTagSet::Find(const wchar_t* name) {
  XTagEntry* e = static_cast<const XTagSet*>(this)->Find(name);
  if (e) entries.current = e;
  return e;
}

XString XTagSet::GetValue(const wchar_t* name) const {
  XTagEntry* e = Find(name);
  return e ? XString(e->value) : XString();
}

void XTagSet::Merge(const XTagSet& other) {
  if (&other == this) return;  // every name is present already
  for (int64_t i = 0; i < other.entries.GetCount(); ++i) {
    const XTagEntry* src = other.entries.GetAt(i);
    if (Find(src->name.text)) continue;
    XTagEntry* e = NewEntry();
    e->name = src->name;
    e->value = src->value;
    if (src->data.size) e->data.Assign(src->data.data, src->data.size);
  }
}

void XTagSet::Remove(int64_t index) { entries.RemoveAt(index); }

void XTagSet::Serialise(XByteBuffer& out) const {
  uint64_t total = uint64_t(TagBlock::kCountBytes);
  for (int64_t i = 0; i < entries.GetCount(); ++i) {
    const XTagEntry* e = entries.GetAt(i);
    total += 4 + 2 * uint64_t(e->name.size) + 2 * uint64_t(e->value.size) + e->data.size;
  }
  if (!out.Resize(total, false, false)) return;
  uint8_t* p = out.data;
  WriteU32(p, uint32_t(uint64_t(entries.GetCount())));
  p += 4;
  for (int64_t i = 0; i < entries.GetCount(); ++i) {
    const XTagEntry* e = entries.GetAt(i);
    uint64_t s = 4 + 2 * uint64_t(e->name.size) + 2 * uint64_t(e->value.size) + e->data.size;
    WriteU32(p, uint32_t(s));
    p += 4;
    p += WriteText(p, e->name);
    p += WriteText(p, e->value);
    if (e->data.size) {
      memcpy(p, e->data.data, size_t(e->data.size));
      p += e->data.size;
    }
  }
}

void XTagSet::Deserialise(const void* blockPtr, int64_t blockSize) {
  if (!blockPtr || blockSize <= TagBlock::kCountBytes) return;
  const uint8_t* block = static_cast<const uint8_t*>(blockPtr);
  int32_t count = int32_t(ReadU32(block));
  if (count <= 0) return;

  int64_t pos = TagBlock::kCountBytes;
  for (int32_t read = 0; read < count; ++read) {
    if (pos + TagBlock::kEntrySizeBytes > blockSize) return;
    int32_t s = int32_t(ReadU32(block + pos));
    if (s < 0 || pos + int64_t(s) > blockSize) return;
    int64_t end = pos + s;  // the entry's own bytes end here
    int64_t at = pos + TagBlock::kEntrySizeBytes;

    // A name must end inside its entry; without that the entry is not taken
    // (this also stops entries too small to hold their own size field).
    XString name;
    int64_t nameBytes = ReadText(block, at, end, name);
    if (nameBytes < 0) return;
    XTagEntry* e = NewEntry();
    e->name = name;
    at += nameBytes;

    int64_t rest = end - at;
    if (rest <= 0) return;  // no room for a value: the name alone is kept
    int64_t valueBytes = ReadText(block, at, end, e->value);
    if (valueBytes < 0) return;  // value cut at the entry's end, then stop
    at += valueBytes;
    rest = end - at;
    if (rest > 0) e->data.Assign(block + at, uint64_t(rest));

    pos = end;
    if (pos >= blockSize) return;
  }
}
