// String lists, their block form, line and separator splitting, and the
// name/value pair list.
#include "XLists.h"

#include <cstring>

namespace {
// The marker that stands for an empty item in a block; held as 8-bit text
// and converted with the system code page when used.
const char kEmptyMarker[] = "[Empty]";
}  // namespace

// ---- XStringList -------------------------------------------------------------

XStringList::~XStringList() { Clear(); }

XStringList::XStringList(XStringList&& other) : XPtrArray(static_cast<XPtrArray&&>(other)) {}

XStringList& XStringList::operator=(XStringList&& other) {
  if (&other != this) {
    // The base holds bare pointers, so the strings already here are destroyed before it takes over
    // the other array. The self test keeps this from emptying the list when it is assigned to
    // itself.
    Clear();
    XPtrArray::operator=(static_cast<XPtrArray&&>(other));
  }
  return *this;
}

XString* XStringList::Add(const wchar_t* s, uint64_t itemData) {
  XString* item = new XString(s);
  item->itemData = itemData;
  return AddNoCopy(item);
}

XString* XStringList::InsertAt(int64_t index, const wchar_t* s) {
  XString* item = new XString(s);
  XPtrArray::InsertAt(index, item);
  return item;
}

void XStringList::RemoveAt(int64_t index) {
  if (index < 0 || index >= count) return;
  XString* item = GetAt(index);
  // Taken out of the array before it is deleted, so the list holds no pointer to a dead string.
  XPtrArray::RemoveAt(index);
  DeleteItem(item);
}

void XStringList::DeleteItem(XString* item) { delete item; }

void XStringList::Clear() {
  for (int64_t i = 0; i < count; ++i) DeleteItem(GetAt(i));
  count = 0;
  Free();
}

// Returns 1 only when a is strictly less than b, else 0, also for equal or missing texts; it is
// not a three-way compare.
int XStringList::SortCompare(void* a, void* b, uint64_t caseInsensitive) {
  const XString* x = static_cast<const XString*>(a);
  const XString* y = static_cast<const XString*>(b);
  if (!x || !y || !y->text || !x->text) return 0;
  if (caseInsensitive) return x->CompareNoCase(y->text, 0) == -1 ? 1 : 0;
  const wchar_t* p = x->text;
  const wchar_t* q = y->text;
  for (;; ++p, ++q) {
    uint16_t u = uint16_t(*p), v = uint16_t(*q);
    if (u != v) return u < v ? 1 : 0;
    // Tested after the units proved equal, so a prefix is the lesser text: for "ab" and "abc" the
    // third units are 0 and 'c', which gives 1. Units compare by value, without locale rules.
    if (u == 0) return 0;
  }
}

void XStringList::AddList(const XStringList& other) {
  int64_t n = other.count;  // fixed first: other may be this list
  // GetAt looks the item up anew on each pass, because adding to this same list may move the
  // pointer array.
  for (int64_t i = 0; i < n; ++i) AddNoCopy(new XString(*other.GetAt(i)));
}

int64_t XStringList::IndexOf(const wchar_t* s, bool caseInsensitive) const {
  if (!s) return -1;
  for (int64_t i = 0; i < count; ++i) {
    const XString* item = GetAt(i);
    if (caseInsensitive ? item->CompareNoCase(s, 0) == 0 : *item == s) return i;
  }
  return -1;
}

bool XStringList::Contains(const wchar_t* s, bool caseInsensitive) const {
  return IndexOf(s, caseInsensitive) >= 0;
}

void XStringList::ToBlock(XByteBuffer& buffer) const {
  XString marker = XString::FromMultiByte(kEmptyMarker, false);
  int64_t total = 0;
  for (int64_t i = 0; i < count; ++i) {
    const XString* item = GetAt(i);
    // 8 is the marker's seven characters and its NUL; an item's size counts its NUL too.
    total += item->GetLength() == 0 ? 8 : item->size;
  }
  buffer.Free();
  // The extra unit is the closing NUL. "ab" and an empty item need 3 + 8 + 1 = 12 units, or 24
  // bytes; an empty list still gets two NULs.
  int64_t units = total + 1 > 2 ? total + 1 : 2;
  if (!buffer.Resize(uint64_t(units) * 2, false, true)) return;
  buffer.writePos = 0;
  buffer.readPos = 0;
  wchar_t* out = reinterpret_cast<wchar_t*>(buffer.data);
  int64_t at = 0;
  for (int64_t i = 0; i < count; ++i) {
    const XString* item = GetAt(i);
    const XString& src = item->GetLength() == 0 ? marker : *item;
    int n = src.GetLength();
    memcpy(out + at, src.text, size_t(n) * sizeof(wchar_t));
    at += n + 1;  // the NUL comes from the zero fill
  }
}

void XStringList::FromBlock(const void* block, int64_t byteCount) {
  // Frees the strings first, so block must not point into one of this list's own items.
  Clear();
  if (!block || byteCount < int64_t(sizeof(wchar_t))) return;
  // Only whole units inside the byte count are ever read, whether or not the
  // block is terminated inside it; a text cut by the count ends there.
  const wchar_t* units = static_cast<const wchar_t*>(block);
  // Rounds down, so an odd last byte is ignored: 7 bytes give 3 units.
  int64_t total = byteCount / int64_t(sizeof(wchar_t));
  XString marker = XString::FromMultiByte(kEmptyMarker, false);
  int64_t at = 0;
  // A NUL where a text would start ends the list. In "ab", NUL, "c", NUL, NUL the texts start at 0
  // and 3, and the NUL at 5 stops the loop.
  while (at < total && units[at] != 0) {
    int64_t end = at;
    while (end < total && units[end] != 0) ++end;
    XString piece;
    int64_t n = end - at;
    // Keeps n + 1 within int for Reserve and size. The tail of a longer text is dropped, but the
    // next one is still found, as at moves on from end and not from n.
    if (n > 0x7FFFFFF0) n = 0x7FFFFFF0;
    piece.Reserve(int(n) + 1, 0);
    memcpy(piece.text, units + at, size_t(n) * sizeof(wchar_t));
    piece.text[n] = 0;
    // The units were copied in directly, so the size, NUL included, is set by hand before the
    // comparison with the marker.
    piece.size = int(n) + 1;
    Add(piece == marker.text ? L"" : piece.text, 0);
    at = end + 1;
  }
}

void XStringList::FromBlock(const wchar_t* text, int64_t byteCount, wchar_t separator) {
  Clear();
  if (!text || byteCount < int64_t(sizeof(wchar_t))) return;
  int64_t total = byteCount / int64_t(sizeof(wchar_t));
  XString marker = XString::FromMultiByte(kEmptyMarker, false);
  int64_t at = 0;
  while (at < total) {
    int64_t end = at;
    while (end < total && text[end] != 0 && text[end] != separator) ++end;
    int64_t n = end - at;
    if (n == 0) return;  // the first empty piece ends the list
    if (n > 0x7FFFFFF0) n = 0x7FFFFFF0;
    XString piece;
    piece.Reserve(int(n) + 1, 0);
    memcpy(piece.text, text + at, size_t(n) * sizeof(wchar_t));
    piece.text[n] = 0;
    piece.size = int(n) + 1;
    Add(piece == marker.text ? L"" : piece.text, 0);
    // Only a separator leads to another piece. "a;b" ends after b at the byte count, and "a;"
    // leaves the loop with at equal to total, so no empty item follows.
    if (end >= total || text[end] == 0) return;
    at = end + 1;
  }
}

// ---- splitting and joining -----------------------------------------------------

void SplitLines(const wchar_t* text, XStringList& list) {
  list.Clear();
  if (!text || !text[0]) return;
  XString all(text);  // private copy: text may be an item of the list
  const wchar_t* p = all.text;
  while (*p) {
    const wchar_t* end = p;
    while (*end && *end != L'\r') ++end;
    XString line;
    line.Assign(p, int(end - p) + 1);  // the last unit becomes the NUL
    list.Add(line.text, 0);
    if (!*end) return;
    // Only LFs behind a CR are skipped; a lone LF stays inside its line. "a", CR, LF, LF, "b"
    // gives two lines, while "a", CR, CR, "b" gives three, the middle one empty.
    p = end + 1;
    while (*p == L'\n') ++p;
  }
}

XString JoinLines(const XStringList& list) {
  XString r;
  for (int64_t i = 0; i < list.count; ++i) {
    // Put before each item but the first, so an empty last item shows only as a final CR LF, which
    // SplitLines does not turn back into an item.
    if (i > 0) r.AppendText(L"\r\n");
    r.AppendText(list.GetAt(i)->text);
  }
  return r;
}

void SplitText(XStringList& list, const wchar_t* text, const wchar_t* sep) {
  if (!text || !sep || !sep[0] || !text[0]) {
    list.Clear();
    return;
  }
  XString all(text);  // private copies: either may be an item of the list
  XString separator(sep);
  list.Clear();
  int n = separator.GetLength();
  // Positions count from 1, which leaves 0 to mean not found. For "a,b," split at "," k is 2 and
  // then 4, the pieces are positions 1 to 1 and 3 to 3, and pos ends at 5.
  int pos = 1;
  for (;;) {
    int k = all.Find(separator.text, pos, false);
    if (k == 0) break;
    XString piece = all.Mid(pos, k - 1);
    list.Add(piece.text, 0);
    pos = k + n;
  }
  // The text ended with a separator, so an empty piece follows it, as with pos 5 and length 4
  // above.
  if (pos > all.GetLength()) {
    list.Add(L"", 0);
  } else {
    XString rest = all.From(pos);
    list.Add(rest.text, 0);
  }
}

// ---- XKeyedStrings -----------------------------------------------------------------

bool XKeyedStrings::Get(const wchar_t* name, XString& value) const {
  if (name) {
    for (int64_t i = 0; i < names.count; ++i) {
      if (names.GetAt(i)->CompareNoCase(name, 0) == 0) {
        // Both lists are public and may differ in length; a name without a value still counts as
        // found, with the empty text.
        value = i < values.count ? values.GetAt(i)->text : L"";
        return true;
      }
    }
  }
  value = L"";
  return false;
}

void XKeyedStrings::Add(const wchar_t* name, const wchar_t* value) {
  // Both lists grow together, since Get pairs them by index alone.
  names.Add(name, 0);
  values.Add(value, 0);
}
