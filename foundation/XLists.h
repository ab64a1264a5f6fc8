#pragma once
// The owning lists on top of XPtrArray:
//   XStringList    ordered list of heap XStrings (with their itemData)
//   XKeyedList<T>  owned items with a parallel list of names and a current item
//   XOwnedList<T>  owned items and a current item, no names
//   XKeyedStrings  name/value pairs, looked up ASCII case-insensitively
// Every list destroys what it holds, each item through its own destructor.
#include <cstdint>

#include "XPtrArray.h"
#include "XString.h"

class XStringList : public XPtrArray {
 public:
  XStringList() = default;
  ~XStringList();  // Clear
  XStringList(XStringList&& other);
  XStringList& operator=(XStringList&& other);

  // Typed access; the caller guarantees 0 <= index < count.
  XString* GetAt(int64_t index) const { return static_cast<XString*>(data[index]); }
  XString* operator[](int64_t index) const { return GetAt(index); }

  // Appends a new heap string holding s, with that itemData; returns it.
  XString* Add(const wchar_t* s, uint64_t itemData = 0);
  // Appends a copy of s that carries s's itemData along.
  XString* Add(const XString& s) { return AddNoCopy(new XString(s)); }
  // Inserts a new heap string (itemData 0) before index; -1 or out of range appends.
  XString* InsertAt(int64_t index, const wchar_t* s);
  // Destroys the string at index and closes the gap; other indexes are ignored.
  void RemoveAt(int64_t index);
  static void DeleteItem(XString* item);
  // Destroys every string, then the cleared state of XPtrArray::Free.
  void Clear();

  // Comparator for XPtrArray::Sort; context = caseInsensitive flag.
  static int SortCompare(void* a, void* b, uint64_t caseInsensitive);
  using XPtrArray::Sort;
  void Sort(bool caseInsensitive) { XPtrArray::Sort(SortCompare, caseInsensitive ? 1 : 0, -1, -1); }

  // Appends a copy of each of other's strings, each with its itemData.
  void AddList(const XStringList& other);
  // True when a string equal to s is listed (ASCII case-insensitive when asked).
  bool Contains(const wchar_t* s, bool caseInsensitive = false) const;
  // Index of the first string equal to s, or -1.
  int64_t IndexOf(const wchar_t* s, bool caseInsensitive = false) const;

  // Writes the list as NUL-separated texts closed by an extra NUL; an empty
  // item is written as "[Empty]". Leaves the buffer empty when no block can be had.
  void ToBlock(XByteBuffer& buffer) const;
  // Replaces the list by the block's NUL-terminated texts ("[Empty]" reads as
  // empty). Never reads at or past byteCount bytes.
  void FromBlock(const void* block, int64_t byteCount);
  // Replaces the list by the pieces of a text separated by `separator` units,
  // up to the first empty piece or byteCount bytes ("[Empty]" reads as empty).
  void FromBlock(const wchar_t* text, int64_t byteCount, wchar_t separator);

 private:
  XString* AddNoCopy(XString* s) { XPtrArray::Add(s); return s; }
};

// The list becomes the text's lines: CR ends a line, LFs right after a CR are
// skipped; a final line end gives no empty last item.
void SplitLines(const wchar_t* text, XStringList& list);
// The items joined with CR LF between them.
XString JoinLines(const XStringList& list);
// The list becomes the pieces between occurrences of sep (case-sensitive),
// empty pieces included; an empty text or separator gives an empty list.
void SplitText(XStringList& list, const wchar_t* text, const wchar_t* sep);

template <class T>
class XKeyedList {
 public:
  XPtrArray items;    // owned T*
  XStringList names;  // one name per item, same index
  T* current;         // item last added or inserted; null after Clear or its removal

  XKeyedList() : current(nullptr) {}
  ~XKeyedList() { Clear(); }
  XKeyedList(const XKeyedList&) = delete;
  XKeyedList& operator=(const XKeyedList&) = delete;

  int64_t GetCount() const { return items.count; }
  T* GetAt(int64_t index) const { return static_cast<T*>(items.data[index]); }
  T* operator[](int64_t index) const { return GetAt(index); }
  // Name of item index; null when the names list does not reach it.
  XString* GetName(int64_t index) const {
    return (index >= 0 && index < names.count) ? names.GetAt(index) : nullptr;
  }

  // Appends a new default-constructed item with the empty name; it becomes current.
  T* AddNew() { return InsertNew(-1); }
  // The same before index (-1 or out of range appends).
  T* InsertNew(int64_t index) {
    T* item = new T();
    items.InsertAt(index, item);
    names.InsertAt(index, L"");
    current = item;
    return item;
  }
  void RemoveAt(int64_t index) {
    if (index < 0 || index >= items.count) return;
    T* item = GetAt(index);
    if (current == item) current = nullptr;
    items.RemoveAt(index);
    delete item;
    if (index < names.count) names.RemoveAt(index);
  }
  // Moves an item and its name before index `to` (appended when to is at or
  // past the end). A downward move (from < to) lands at to - 1.
  void Move(int64_t from, int64_t to) {
    int64_t n = items.count;
    if (from < 0 || from >= n || from == to) return;
    if (from == n - 1 && to >= n) return;
    if (to < 0 || to > n) to = n;
    void* item = items.data[from];
    bool named = from < names.count;
    void* name = named ? names.data[from] : nullptr;
    if (from < to) {
      items.InsertAt(to, item);
      items.RemoveAt(from);
      if (named) {
        names.XPtrArray::InsertAt(to < names.count ? to : -1, name);
        names.XPtrArray::RemoveAt(from);
      }
    } else {
      items.RemoveAt(from);
      items.InsertAt(to, item);
      if (named) {
        names.XPtrArray::RemoveAt(from);
        names.XPtrArray::InsertAt(to, name);
      }
    }
  }
  // Index of the first item whose name equals name (ASCII case-insensitive), or -1.
  int64_t IndexOfName(const wchar_t* name) const { return names.IndexOf(name, true); }
  int64_t IndexOf(const T* item) const {
    for (int64_t i = 0; i < items.count; ++i)
      if (items.data[i] == item) return i;
    return -1;
  }
  // Destroys every item, empties both lists, current := null.
  void Clear() {
    for (int64_t i = 0; i < items.count; ++i) delete static_cast<T*>(items.data[i]);
    items.Free();
    names.Clear();
    current = nullptr;
  }
};

template <class T>
class XOwnedList {
 public:
  XPtrArray items;  // owned T*
  T* current;       // item last added; null after Clear or its removal

  XOwnedList() : current(nullptr) {}
  ~XOwnedList() { Clear(); }
  XOwnedList(const XOwnedList&) = delete;
  XOwnedList& operator=(const XOwnedList&) = delete;

  int64_t GetCount() const { return items.count; }
  T* GetAt(int64_t index) const { return static_cast<T*>(items.data[index]); }
  T* operator[](int64_t index) const { return GetAt(index); }

  // Appends a new default-constructed item; it becomes current.
  T* AddNew() { return Add(new T()); }
  // Takes ownership of a heap item and appends it; it becomes current.
  T* Add(T* item) {
    items.Add(item);
    current = item;
    return item;
  }
  void RemoveAt(int64_t index) {
    if (index < 0 || index >= items.count) return;
    T* item = GetAt(index);
    if (current == item) current = nullptr;
    items.RemoveAt(index);
    delete item;
  }
  void Clear() {
    for (int64_t i = 0; i < items.count; ++i) delete static_cast<T*>(items.data[i]);
    items.Free();
    current = nullptr;
  }
};

// Name/value pairs at the same index; duplicates allowed, the first wins.
// The command-line constructor and ParseOptions live with the option parser.
class XKeyedStrings {
 public:
  XStringList names;
  XStringList values;  // destroyed before names

  XKeyedStrings() = default;
  XKeyedStrings(XKeyedStrings&&) = default;
  XKeyedStrings& operator=(XKeyedStrings&&) = default;

  int64_t GetCount() const { return names.count; }
  // True and the value of the first entry whose name equals name (ASCII
  // case-insensitive, whole names); else false and the empty text.
  bool Get(const wchar_t* name, XString& value) const;
  // Appends one pair.
  void Add(const wchar_t* name, const wchar_t* value);
  void Clear() {
    values.Clear();
    names.Clear();
  }
};
