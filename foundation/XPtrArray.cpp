// Pointer arrays and byte buffers.
#include "XPtrArray.h"

#include <cstdlib>
#include <cstring>

// ---- XPtrArray -------------------------------------------------------------

XPtrArray::XPtrArray() : data(inlineSlots), count(0), capacity(16), step(32) {}

XPtrArray::~XPtrArray() { Free(); }

XPtrArray::XPtrArray(XPtrArray&& other) : data(inlineSlots), count(0), capacity(16), step(32) {
  *this = static_cast<XPtrArray&&>(other);
}

XPtrArray& XPtrArray::operator=(XPtrArray&& other) {
  if (&other == this) return *this;
  // Releasing the old block first prevents a leak, and Free never touches the items themselves.
  Free();
  // Inline slots live inside the other object, so their address cannot be taken over. All 16 are
  // copied and data points at this object's own array. A heap block just changes hands.
  if (other.data == other.inlineSlots) {
    memcpy(inlineSlots, other.inlineSlots, sizeof(inlineSlots));
    data = inlineSlots;
  } else {
    data = other.data;
  }
  count = other.count;
  capacity = other.capacity;
  step = other.step;
  // The other must let go of the block here, or its destructor would delete memory this array now
  // owns.
  other.data = other.inlineSlots;
  other.count = 0;
  other.capacity = 16;
  other.step = 32;
  return *this;
}

void XPtrArray::Grow() {
  // A zero sum would allocate no slot at all, and the caller writes one right after Grow returns.
  if (capacity + step == 0) step = 1;
  int64_t newCapacity = capacity + step;
  void** block = new void*[size_t(newCapacity)];
  if (data && count > 0) memcpy(block, data, size_t(count) * sizeof(void*));
  // The inline array is part of the object and must never reach delete[].
  if (data != inlineSlots) delete[] data;
  data = block;
  capacity = newCapacity;
  // From the initial state the capacity goes 16, 48, 112, 240, because the step doubles after each
  // growth.
  step = step * 2 < 500000 ? step * 2 : 500000;
}

void* XPtrArray::Add(void* p) {
  if (count >= capacity) Grow();
  data[count++] = p;
  return p;
}

void XPtrArray::InsertAt(int64_t index, void* p) {
  // Settled before growth, and still valid afterwards because it is an index and not an address.
  int64_t pos = (index < 0 || index > count) ? count : index;
  if (count >= capacity) Grow();
  // Source and target overlap, hence memmove. When appending, pos equals count and zero bytes
  // move.
  memmove(data + pos + 1, data + pos, size_t(count - pos) * sizeof(void*));
  data[pos] = p;
  ++count;
}

void XPtrArray::RemoveAt(int64_t index) {
  if (index < 0 || index >= count) return;
  memmove(data + index, data + index + 1, size_t(count - index - 1) * sizeof(void*));
  --count;
}

void XPtrArray::Sort(XPtrCompare compare, uint64_t context, int64_t lo, int64_t hi) {
  if (!compare) return;
  if (lo == -1) lo = 0;
  if (hi == -1) hi = count - 1;
  // An empty array, a range of one slot and a range reaching outside the used slots all leave the
  // order as it is.
  if (count == 0 || lo < 0 || hi <= lo || lo >= count || hi >= count) return;
  for (;;) {
    // The pivot is held by value, so swapping its slot during the partition does not change what
    // is compared.
    void* pivot = data[(lo + hi) / 2];
    int64_t i = lo, j = hi;
    do {
      while (compare(data[i], pivot, context) && i < hi) ++i;
      while (compare(pivot, data[j], context) && j > lo) --j;
      // Equal indexes also pass through here, so both always move on and the partition ends.
      if (i <= j) {
        void* t = data[i];
        data[i] = data[j];
        data[j] = t;
        ++i;
        --j;
      }
    } while (i <= j);
    // Only the left part recurses. The right part is handled by the next turn of the loop with lo
    // moved up to i.
    if (lo < j) Sort(compare, context, lo, j);
    if (i >= hi) return;
    lo = i;
  }
}

void XPtrArray::Free() {
  if (data && data != inlineSlots) delete[] data;
  // data becomes null and not inlineSlots, so with capacity 0 the next Add goes through Grow and
  // gets a heap block of 32 slots.
  data = nullptr;
  count = 0;
  capacity = 0;
  step = 32;
}

// ---- XByteBuffer -------------------------------------------------------------

XByteBuffer::XByteBuffer() : data(nullptr), size(0), capacity(0), writePos(0), readPos(0) {}

XByteBuffer::~XByteBuffer() { Free(); }

XByteBuffer::XByteBuffer(const XByteBuffer& other) : XByteBuffer() { *this = other; }

XByteBuffer& XByteBuffer::operator=(const XByteBuffer& other) {
  if (&other == this) return *this;
  Free();
  if (other.data) {
    Assign(other.data, other.size);
    // Assign has just put writePos at the end, so the cursors are copied after it. If Assign found
    // no memory, size is 0 and the clamp brings both back to 0.
    writePos = other.writePos;
    readPos = other.readPos;
    ClampCursors();
  }
  return *this;
}

void XByteBuffer::ClampCursors() {
  if (writePos > size) writePos = size;
  if (readPos > size) readPos = size;
}

namespace {
// Blocks come from the allocator that answers null; sizes the platform cannot
// address count as exhaustion.
uint8_t* TakeBytes(uint64_t n) {
  // malloc(0) may return null, which would look like exhaustion.
  if (n == 0) n = 1;
  if (n > uint64_t(SIZE_MAX)) return nullptr;
  return static_cast<uint8_t*>(malloc(size_t(n)));
}
}  // namespace

bool XByteBuffer::Resize(uint64_t newSize, bool keepContent, bool zeroFill) {
  // Capacity 0 forces an allocation even for newSize 0, so a successful call always ends with a
  // non-null block.
  if (capacity == 0 || capacity < newSize) {
    uint8_t* block = TakeBytes(newSize);
    if (!block) {
      Free();
      return false;
    }
    if (keepContent && data) {
      uint64_t keep = newSize < size ? newSize : size;
      if (keep) memcpy(block, data, size_t(keep));
    }
    free(data);
    data = block;
    size = newSize;
    capacity = newSize ? newSize : 1;
  } else {
    // The block is kept when it is large enough, so shrinking never frees memory and a later
    // growth within capacity needs no allocation.
    size = newSize;
  }
  // This runs after the copy and clears kept bytes too.
  if (zeroFill && data && size) memset(data, 0, size_t(size));
  ClampCursors();
  return data != nullptr;
}

void XByteBuffer::Assign(const void* bytes, uint64_t count) {
  if (capacity == 0 || capacity < count) {
    uint8_t* block = TakeBytes(count);
    if (!block) {
      Free();
      return;
    }
    // Copy before the old block goes: bytes may point into it.
    if (bytes && count) memcpy(block, bytes, size_t(count));
    free(data);
    data = block;
    size = count;
    capacity = count ? count : 1;
  } else {
    size = count;
    // bytes may lie inside this same block, so the ranges can overlap.
    if (bytes && count) memmove(data, bytes, size_t(count));
  }
  // Only readPos matters here, as writePos is set next. A read position still inside the new
  // content survives.
  ClampCursors();
  writePos = size;
}

void XByteBuffer::Free() {
  free(data);
  data = nullptr;
  size = 0;
  capacity = 0;
  writePos = 0;
  readPos = 0;
}
