// XPtrArray (growth, insertion, removal, sorting, moving) and XByteBuffer
// (resizing, assignment, cursors, exhaustion).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "XPtrArray.h"

namespace {

// The tests store plain numbers as pointers and never dereference them, so there is nothing to
// allocate or free.
void* P(intptr_t v) { return reinterpret_cast<void*>(v); }
intptr_t V(void* p) { return reinterpret_cast<intptr_t>(p); }

std::vector<intptr_t> Values(const XPtrArray& a) {
  std::vector<intptr_t> v;
  for (int64_t i = 0; i < a.GetCount(); ++i) v.push_back(V(a.GetAt(i)));
  return v;
}

// A comparison answers 1 when a belongs before b and 0 otherwise, equal values included. The third
// argument is the context given to Sort, which this one ignores.
int Less(void* a, void* b, uint64_t) { return V(a) < V(b) ? 1 : 0; }
int Greater(void* a, void* b, uint64_t) { return V(a) > V(b) ? 1 : 0; }
// Sorts by value modulo the context.
int LessMod(void* a, void* b, uint64_t mod) { return (V(a) % intptr_t(mod)) < (V(b) % intptr_t(mod)) ? 1 : 0; }

}  // namespace

// Each growth adds step to the capacity and then doubles step: 16 + 32 = 48, 48 + 64 = 112, 112 +
// 128 = 240 and so on. The 17th element is the first to leave the inline slots.
TEST(XPtrArrayGrowth, InlineSlotsThenDoublingSteps) {
  XPtrArray a;
  EXPECT_EQ(a.data, a.inlineSlots);
  EXPECT_EQ(a.capacity, 16);
  EXPECT_EQ(a.step, 32);
  std::vector<int64_t> capacities;
  for (intptr_t i = 1; i <= 1100; ++i) {
    a.Add(P(i));
    // Only changes of capacity are noted, so the list holds one entry for each growth after the
    // initial 16.
    if (capacities.empty() || capacities.back() != a.capacity) capacities.push_back(a.capacity);
    if (i == 16) {
      EXPECT_EQ(a.data, a.inlineSlots);
    }
    if (i == 17) {
      EXPECT_NE(a.data, a.inlineSlots);
      EXPECT_EQ(a.capacity, 48);
    }
  }
  std::vector<int64_t> expected = {16, 48, 112, 240, 496, 1008, 2032};
  EXPECT_EQ(capacities, expected);
  for (intptr_t i = 0; i < 1100; ++i) ASSERT_EQ(V(a.GetAt(i)), i + 1);
}

// The first growth gives 16 + 400000 = 400016, and the doubled step of 800000 is cut to 500000.
// The second adds that and leaves the step at the cap.
TEST(XPtrArrayGrowth, StepIsCappedAt500000) {
  XPtrArray a;
  a.step = 400000;
  a.Grow();
  EXPECT_EQ(a.capacity, 400016);
  EXPECT_EQ(a.step, 500000);
  a.Grow();
  EXPECT_EQ(a.step, 500000);
  EXPECT_EQ(a.capacity, 900016);
}

// A freed array does not go back to its inline slots: data is null and capacity 0, so the next Add
// takes a heap block of 32, the reset step.
TEST(XPtrArrayGrowth, FreeGivesClearedStateThatGrowsAgain) {
  XPtrArray a;
  for (intptr_t i = 0; i < 20; ++i) a.Add(P(i));
  a.Free();
  EXPECT_EQ(a.data, nullptr);
  EXPECT_EQ(a.count, 0);
  EXPECT_EQ(a.capacity, 0);
  EXPECT_EQ(a.step, 32);
  a.Add(P(7));
  EXPECT_EQ(a.capacity, 32);
  EXPECT_EQ(a.step, 64);
  EXPECT_EQ(V(a.GetAt(0)), 7);
  a.Free();
  // Position 3 lies past the end of the empty array, so the value is appended at 0 and no gap is
  // left.
  a.InsertAt(3, P(8));
  EXPECT_EQ(a.capacity, 32);
  EXPECT_EQ(Values(a), std::vector<intptr_t>({8}));
}

TEST(XPtrArrayGrowth, ZeroFilledArrayGrowsByOne) {
  XPtrArray a;
  a.Free();
  a.step = 0;  // as if the array had been zero-filled instead of built
  // A step of 0 counts as 1, otherwise the array could never grow. The capacity becomes 1 and the
  // step doubles to 2.
  a.Grow();
  EXPECT_EQ(a.capacity, 1);
  EXPECT_EQ(a.step, 2);
}

// An insert position outside 0 to count appends, while a removal outside 0 to count - 1 does
// nothing. The edits are lambdas without captures, so they fit a plain function pointer.
TEST(XPtrArrayEdit, InsertAndRemoveTable) {
  struct {
    const char* name;
    void (*edit)(XPtrArray&);
    std::vector<intptr_t> expected;
  } cases[] = {
      {"insert at 5 appends", [](XPtrArray& a) { a.InsertAt(5, P(9)); }, {1, 2, 3, 9}},
      {"insert at -1 appends", [](XPtrArray& a) { a.InsertAt(-1, P(9)); }, {1, 2, 3, 9}},
      {"insert at -7 appends", [](XPtrArray& a) { a.InsertAt(-7, P(9)); }, {1, 2, 3, 9}},
      {"insert at 0 first", [](XPtrArray& a) { a.InsertAt(0, P(9)); }, {9, 1, 2, 3}},
      {"insert at 3 appends", [](XPtrArray& a) { a.InsertAt(3, P(9)); }, {1, 2, 3, 9}},
      {"insert at 1", [](XPtrArray& a) { a.InsertAt(1, P(9)); }, {1, 9, 2, 3}},
      {"remove at count", [](XPtrArray& a) { a.RemoveAt(3); }, {1, 2, 3}},
      {"remove at -1", [](XPtrArray& a) { a.RemoveAt(-1); }, {1, 2, 3}},
      {"remove first", [](XPtrArray& a) { a.RemoveAt(0); }, {2, 3}},
      {"remove last", [](XPtrArray& a) { a.RemoveAt(2); }, {1, 2}},
      {"add returns", [](XPtrArray& a) { EXPECT_EQ(V(a.Add(P(4))), 4); }, {1, 2, 3, 4}},
  };
  for (auto& c : cases) {
    XPtrArray a;
    for (intptr_t i = 1; i <= 3; ++i) a.Add(P(i));
    c.edit(a);
    EXPECT_EQ(Values(a), c.expected) << c.name;
  }
}

// The insertion has to grow and shift at once: 16 elements fill the inline slots, so they move to
// the heap and those from index 8 on go up by one. The last value, 15, ends at index 16.
TEST(XPtrArrayEdit, InsertAtFullInlineBlockMovesTail) {
  XPtrArray a;
  for (intptr_t i = 0; i < 16; ++i) a.Add(P(i));
  a.InsertAt(8, P(100));
  EXPECT_EQ(a.capacity, 48);
  std::vector<intptr_t> v = Values(a);
  ASSERT_EQ(v.size(), 17u);
  EXPECT_EQ(v[7], 7);
  EXPECT_EQ(v[8], 100);
  EXPECT_EQ(v[16], 15);
}

// Both bounds are inclusive, and -1, -1 means the whole array. With 1 and 3, only 8, 7, 6 are
// sorted. A range that is reversed or reaches past the last index leaves the array untouched. By
// LessMod with 10, the keys of 13, 21, 34, 5 are 3, 1, 4, 5, so 21 comes first.
TEST(XPtrArraySort, SortTable) {
  struct {
    std::vector<intptr_t> in;
    XPtrCompare cmp;
    uint64_t ctx;
    int64_t lo, hi;
    std::vector<intptr_t> expected;
  } cases[] = {
      {{5}, Less, 0, -1, -1, {5}},
      {{}, Less, 0, -1, -1, {}},
      {{3, 1, 2}, Less, 0, -1, -1, {1, 2, 3}},
      {{3, 1, 2}, Greater, 0, -1, -1, {3, 2, 1}},
      {{9, 8, 7, 6, 5}, Less, 0, 1, 3, {9, 6, 7, 8, 5}},
      {{9, 8, 7, 6, 5}, Less, 0, 2, 2, {9, 8, 7, 6, 5}},
      {{9, 8, 7, 6, 5}, Less, 0, 3, 1, {9, 8, 7, 6, 5}},
      {{9, 8, 7, 6, 5}, Less, 0, 0, 5, {9, 8, 7, 6, 5}},  // hi not below count
      {{2, 2, 1, 1, 2}, Less, 0, -1, -1, {1, 1, 2, 2, 2}},
      {{13, 21, 34, 5}, LessMod, 10, -1, -1, {21, 13, 34, 5}},
  };
  for (auto& c : cases) {
    XPtrArray a;
    for (intptr_t v : c.in) a.Add(P(v));
    a.Sort(c.cmp, c.ctx, c.lo, c.hi);
    EXPECT_EQ(Values(a), c.expected);
  }
}

TEST(XPtrArraySort, LargeRandomAndSortedInputs) {
  // The fixed seed makes each run use the same numbers. 5000 values drawn from 1000 possible ones
  // bring many duplicates, and the later rounds feed ascending and descending input.
  std::mt19937 rng(1234);
  for (int round = 0; round < 3; ++round) {
    std::vector<intptr_t> v(5000);
    for (auto& x : v) x = intptr_t(rng() % 1000);
    if (round == 1) std::sort(v.begin(), v.end());
    if (round == 2) std::sort(v.rbegin(), v.rend());
    XPtrArray a;
    for (intptr_t x : v) a.Add(P(x));
    a.Sort(Less, 0);
    std::sort(v.begin(), v.end());
    EXPECT_EQ(Values(a), v) << round;
  }
}

// 3 elements stay in the inline slots and 40 are on the heap. Inline slots are part of the object,
// so a move must copy them and point data at the new object's own slots, or b would read from a.
// The source ends empty and back on its inline slots.
TEST(XPtrArrayMove, MovingKeepsInlineAndHeapSlots) {
  for (intptr_t n : {intptr_t(3), intptr_t(40)}) {
    XPtrArray a;
    for (intptr_t i = 0; i < n; ++i) a.Add(P(i + 1));
    XPtrArray b(static_cast<XPtrArray&&>(a));
    EXPECT_EQ(a.count, 0);
    EXPECT_EQ(a.data, a.inlineSlots);
    EXPECT_EQ(b.count, n);
    if (n <= 16) {
      EXPECT_EQ(b.data, b.inlineSlots);
    }
    EXPECT_EQ(V(b.GetAt(n - 1)), n);
    XPtrArray c;
    // The target already holds an element, which the move assignment must replace, not keep in
    // front.
    c.Add(P(99));
    c = static_cast<XPtrArray&&>(b);
    EXPECT_EQ(c.count, n);
    EXPECT_EQ(V(c.GetAt(0)), 1);
  }
}

// The second argument of Resize keeps the old bytes and the third zeroes the block. Shrinking
// keeps the block and its capacity, and growing past the capacity raises it to the new size.
TEST(XByteBuffer, ResizeTable) {
  XByteBuffer b;
  EXPECT_EQ(b.data, nullptr);
  EXPECT_TRUE(b.Resize(10, false, true));
  EXPECT_EQ(b.size, 10u);
  EXPECT_EQ(b.capacity, 10u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(b.data[i], 0) << i;
  memcpy(b.data, "0123456789", 10);
  // Both cursors lie beyond the coming size of 4 and must be pulled back to it.
  b.readPos = 8;
  b.writePos = 9;
  uint8_t* block = b.data;
  EXPECT_TRUE(b.Resize(4, true, false));
  EXPECT_EQ(b.data, block);
  EXPECT_EQ(b.capacity, 10u);
  EXPECT_EQ(b.size, 4u);
  EXPECT_EQ(b.readPos, 4u);
  EXPECT_EQ(b.writePos, 4u);
  EXPECT_TRUE(b.Resize(20, true, false));
  EXPECT_EQ(b.capacity, 20u);
  EXPECT_EQ(memcmp(b.data, "0123", 4), 0);
  EXPECT_TRUE(b.Resize(30, false, false));
  EXPECT_EQ(b.size, 30u);
  EXPECT_TRUE(b.Resize(5, false, true));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(b.data[i], 0);
  XByteBuffer z;
  // A size of 0 still allocates one byte, so the capacity is 1.
  EXPECT_TRUE(z.Resize(0, false, false));
  EXPECT_EQ(z.capacity, 1u);
  EXPECT_EQ(z.size, 0u);
}

TEST(XByteBuffer, ExhaustionLeavesAnEmptyBuffer) {
  XByteBuffer b;
  b.Assign("abc", 3);
  // No such block can be allocated. The old bytes are given up even though keeping them was asked,
  // so after a false answer the buffer is empty but can be assigned again.
  EXPECT_FALSE(b.Resize(UINT64_MAX / 2, true, false));
  EXPECT_EQ(b.data, nullptr);
  EXPECT_EQ(b.size, 0u);
  EXPECT_EQ(b.capacity, 0u);
  EXPECT_EQ(b.writePos, 0u);
  b.Assign("abc", 3);
  b.Assign(nullptr, UINT64_MAX / 2);
  EXPECT_EQ(b.data, nullptr);
  EXPECT_EQ(b.size, 0u);
  EXPECT_EQ(b.capacity, 0u);
}

TEST(XByteBuffer, AssignKeepsBlockWhenItFits) {
  XByteBuffer b;
  b.Resize(10, false, true);
  uint8_t* block = b.data;
  // Assign does not rewind the read cursor, it only limits it to the new size: 9 becomes 6.
  b.readPos = 9;
  b.Assign("abcdef", 6);
  EXPECT_EQ(b.data, block);
  EXPECT_EQ(b.size, 6u);
  EXPECT_EQ(b.capacity, 10u);
  EXPECT_EQ(b.writePos, 6u);
  EXPECT_EQ(b.readPos, 6u);
  EXPECT_EQ(memcmp(b.data, "abcdef", 6), 0);
  b.Assign("0123456789ABCDEF", 16);
  EXPECT_EQ(b.capacity, 16u);
  EXPECT_EQ(b.writePos, 16u);
  EXPECT_EQ(memcmp(b.data, "0123456789ABCDEF", 16), 0);
  // The source lies inside the block being written, so Assign must not free or overwrite it before
  // the bytes are taken.
  b.Assign(b.data + 10, 6);  // from its own block
  EXPECT_EQ(memcmp(b.data, "ABCDEF", 6), 0);
  XByteBuffer e;
  e.Assign(nullptr, 0);
  EXPECT_NE(e.data, nullptr);
  EXPECT_EQ(e.size, 0u);
  EXPECT_EQ(e.capacity, 1u);
}

TEST(XByteBuffer, CopiesOwnTheirBlockAndFreeZeroes) {
  XByteBuffer a;
  a.Assign("xyz", 3);
  XByteBuffer b(a);
  EXPECT_NE(b.data, a.data);
  EXPECT_EQ(b.size, 3u);
  EXPECT_EQ(memcmp(b.data, "xyz", 3), 0);
  XByteBuffer c;
  c = a;
  // Freeing the original before looking at c proves that the assigned copy has its own block.
  a.Free();
  EXPECT_EQ(a.data, nullptr);
  EXPECT_EQ(a.size, 0u);
  EXPECT_EQ(a.capacity, 0u);
  EXPECT_EQ(a.writePos, 0u);
  EXPECT_EQ(a.readPos, 0u);
  EXPECT_EQ(memcmp(c.data, "xyz", 3), 0);
  XByteBuffer empty;
  // Copying a buffer that never had a block allocates none, unlike Assign with length 0.
  XByteBuffer d(empty);
  EXPECT_EQ(d.data, nullptr);
}
