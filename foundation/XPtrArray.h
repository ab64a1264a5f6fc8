#pragma once
// XPtrArray: growable array of raw pointers with 16 slots inside the object.
// XByteBuffer: growable block of bytes that reports exhaustion as an empty buffer.
#include <cstdint>

// Comparator for XPtrArray::Sort: nonzero when a must come strictly before b.
typedef int (*XPtrCompare)(void* a, void* b, uint64_t context);

class XPtrArray {
 public:
  void** data;        // inlineSlots at first, a heap block after growth, null after Free
  int64_t count;      // slots in use
  int64_t capacity;   // slots in the current block
  int64_t step;       // slots added by the next growth (32, doubling, at most 500000)
  void* inlineSlots[16];

  XPtrArray();
  ~XPtrArray();  // Free; the pointed-to items are never touched
  XPtrArray(const XPtrArray&) = delete;
  XPtrArray& operator=(const XPtrArray&) = delete;
  // Moving takes the other's slots (copying inline ones); the other is left
  // in the initial state.
  XPtrArray(XPtrArray&& other);
  XPtrArray& operator=(XPtrArray&& other);

  int64_t GetCount() const { return count; }
  // The caller guarantees 0 <= index < count.
  void* GetAt(int64_t index) const { return data[index]; }
  void SetAt(int64_t index, void* p) { data[index] = p; }
  void* Add(void* p);
  // Inserts before index; -1 or any index outside 0..count appends.
  void InsertAt(int64_t index, void* p);
  // Removes the slot (the item is not deleted); other indexes are ignored.
  void RemoveAt(int64_t index);
  void Grow();
  // Quicksort of slots lo..hi (-1 = first / last); not stable.
  void Sort(XPtrCompare compare, uint64_t context, int64_t lo = -1, int64_t hi = -1);
  // Frees a heap block: data null, count 0, capacity 0, step 32. Usable again.
  void Free();
};

class XByteBuffer {
 public:
  uint8_t* data;      // heap block, null when empty
  uint64_t size;      // bytes in use
  uint64_t capacity;  // bytes in the block
  uint64_t writePos;  // first cursor; Assign leaves it at the end of the data
  uint64_t readPos;   // second cursor

  XByteBuffer();
  ~XByteBuffer();  // Free
  // Copies hold their own block (a record holding a buffer may be copied).
  XByteBuffer(const XByteBuffer& other);
  XByteBuffer& operator=(const XByteBuffer& other);

  // Sets the size, growing when needed (keepContent copies the old bytes);
  // zeroFill clears the first size bytes. False when no block could be had
  // (the buffer is then empty).
  bool Resize(uint64_t newSize, bool keepContent, bool zeroFill);
  // Replaces the content by a copy of count bytes (bytes may be null: the
  // size is set and nothing is copied); writePos := size.
  void Assign(const void* bytes, uint64_t count);
  // Frees the block; every field 0.
  void Free();

  const uint8_t* GetData() const { return data; }
  uint64_t GetSize() const { return size; }

 private:
  void ClampCursors();
};
