// Tag sets and their serialised tag blocks.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TagSet.h"

namespace {

// Builds serialised tag blocks byte by byte and checks XTagSet against them in both directions:
// what Serialise writes, and what Deserialise makes of good and damaged input. PutU32 and PutText
// feed Entry, and Block puts a count in front of the entries. Dump turns a set into one line of
// text, so a test can compare a whole set at once. Malformed blocks go through GuardedBlock, where
// a read past the end crashes instead of passing unnoticed. The last tests cover lookup, merging
// and removal, with the names list and the current entry that must follow along.
typedef std::vector<uint8_t> Bytes;

// Least significant byte first, so 20 becomes 14 00 00 00. Signed values are cast by the caller: a
// count of -1 becomes FF FF FF FF.
void PutU32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// Writes UTF-16 units low byte first. Without the terminator the text runs straight into whatever
// follows, which the malformed cases rely on.
void PutText(Bytes& b, const std::wstring& s, bool terminator = true) {
  for (wchar_t c : s) {
    b.push_back(uint8_t(c));
    b.push_back(uint8_t(c >> 8));
  }
  if (terminator) {
    b.push_back(0);
    b.push_back(0);
  }
}

// One well-formed entry.
Bytes Entry(const std::wstring& name, const std::wstring& value, const Bytes& payload = {}) {
  Bytes e;
  // The size counts its own four bytes and both terminators: "title" and "T" give 4 + 12 + 4 = 20,
  // and a three-byte payload would make it 23.
  PutU32(e, uint32_t(4 + 2 * (name.size() + 1) + 2 * (value.size() + 1) + payload.size()));
  PutText(e, name);
  PutText(e, value);
  e.insert(e.end(), payload.begin(), payload.end());
  return e;
}

// The count is written as given and not taken from entries, so a case can claim more or fewer than
// there are.
Bytes Block(int32_t count, const std::vector<Bytes>& entries) {
  Bytes b;
  PutU32(b, uint32_t(count));
  for (const Bytes& e : entries) b.insert(b.end(), e.begin(), e.end());
  return b;
}

Bytes ToBytes(const XByteBuffer& buf) { return Bytes(buf.data, buf.data + buf.size); }

// Copies the block so that it ends exactly where an inaccessible page
// begins: any read past its end faults and ends the test binary.
class GuardedBlock {
 public:
  explicit GuardedBlock(const Bytes& bytes) {
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    page_ = si.dwPageSize;
    // Rounds up to whole pages and adds one, so that even an empty block gets a page: 5 bytes give
    // 2 pages, 0 bytes give 1. The inaccessible page comes on top of that.
    size_t span = ((bytes.size() + page_ - 1) / page_ + 1) * page_;
    base_ = static_cast<uint8_t*>(VirtualAlloc(nullptr, span + page_, MEM_COMMIT | MEM_RESERVE,
                                               PAGE_READWRITE));
    DWORD old;
    // VirtualProtect fails without a place to store the old protection, so old is passed although
    // its value isn't used.
    VirtualProtect(base_ + span, page_, PAGE_NOACCESS, &old);
    // It is the end of the data that is aligned, not its start, so a block of odd length begins at
    // an odd address.
    data_ = base_ + span - bytes.size();
    if (!bytes.empty()) memcpy(data_, bytes.data(), bytes.size());
  }
  // MEM_RELEASE takes size 0 and the address VirtualAlloc returned, which is why base_ is kept
  // beside data_.
  ~GuardedBlock() { VirtualFree(base_, 0, MEM_RELEASE); }
  const uint8_t* Data() const { return data_; }

 private:
  size_t page_ = 4096;
  uint8_t* base_ = nullptr;
  uint8_t* data_ = nullptr;
};

// Gives name=value; for an entry and puts +size before the semicolon when it has a payload, as in
// cover=+3;. The payload's bytes don't show, so a test that cares about them compares them
// separately.
std::wstring Dump(const XTagSet& set) {
  std::wstring s;
  for (int64_t i = 0; i < set.GetCount(); ++i) {
    const XTagEntry* e = set.GetAt(i);
    s += std::wstring(e->name.text) + L"=" + e->value.text;
    if (e->data.size) s += L"+" + std::to_wstring(e->data.size);
    s += L";";
  }
  return s;
}

// Pins the layout without Deserialise: a round trip alone would still pass if writer and reader
// changed together.
TEST(TagBlock, GoldenBytesOfOneTitle) {
  XTagSet set;
  set.Add(L"title", L"T");
  XByteBuffer out;
  set.Serialise(out);
  const uint8_t expected[] = {0x01, 0x00, 0x00, 0x00, 0x14, 0x00, 0x00, 0x00, 't', 0, 'i', 0,
                              't',  0,    'l',  0,    'e',  0,    0,    0,    'T', 0, 0,   0};
  ASSERT_EQ(out.size, sizeof expected);
  EXPECT_EQ(0, memcmp(out.data, expected, sizeof expected));
}

TEST(TagBlock, GoldenBytesWithPayloadAndTwoEntries) {
  XTagSet set;
  XTagEntry* e = set.NewEntry();
  e->name = L"a";
  const uint8_t pic[] = {0xDE, 0xAD, 0xBE};
  e->data.Assign(pic, 3);
  set.Add(L"\x00C4", L"x\ry");
  XByteBuffer out;
  set.Serialise(out);
  const uint8_t expected[] = {
      0x02, 0x00, 0x00, 0x00,                          // count
      0x0D, 0x00, 0x00, 0x00, 'a', 0, 0, 0, 0, 0,      // S = 13, "a", ""
      0xDE, 0xAD, 0xBE,                                // payload
      0x10, 0x00, 0x00, 0x00, 0xC4, 0x00, 0, 0,        // S = 16, "Ä"
      'x',  0,    0x0D, 0,    'y', 0, 0, 0};           // "x\ry"
  ASSERT_EQ(out.size, sizeof expected);
  EXPECT_EQ(0, memcmp(out.data, expected, sizeof expected));
}

TEST(TagBlock, EmptySetIsFourZeroBytesAndReadsBackAsNothing) {
  XTagSet set;
  XByteBuffer out;
  set.Serialise(out);
  EXPECT_EQ(Bytes({0, 0, 0, 0}), ToBytes(out));
  XTagSet back;
  back.Deserialise(out.data, int64_t(out.size));
  EXPECT_EQ(0, back.GetCount());
}

TEST(TagBlock, SerialiseReusesAndShrinksTheBuffer) {
  XByteBuffer out;
  // Starts with 40 bytes where the result needs 4 + 20 = 24, so a size or position left over from
  // the longer content would show.
  out.Assign("0123456789012345678901234567890123456789", 40);
  XTagSet set;
  set.Add(L"title", L"T");
  set.Serialise(out);
  EXPECT_EQ(24u, out.size);
  EXPECT_LE(out.writePos, out.size);
  EXPECT_LE(out.readPos, out.size);
}

TEST(TagBlock, RoundTripKeepsEverythingInOrder) {
  XTagSet set;
  set.Add(L"title", L"Caf\x00E9, [Live] \\ 1/2");
  set.Add(L"artist", L"A\rB");
  // Differs from the first entry's name by case alone. Both are kept, and the lookup of "title"
  // below must find the first.
  set.Add(L"Title", L"second title");
  set.Add(L"empty", L"");
  set.Add(L"", L"no name");
  XTagEntry* pic = set.NewEntry();
  pic->name = L"cover";
  pic->value = L"image/png";
  uint8_t bytes[300];
  // Wraps at 256, so i = 37 gives 259 and is stored as 3. The zero bytes among them must not end
  // the payload.
  for (int i = 0; i < 300; ++i) bytes[i] = uint8_t(i * 7);
  pic->data.Assign(bytes, sizeof bytes);
  XString longValue;
  longValue.SetLength(5000, L'\x4E2D', true);
  set.Add(L"synopsis", longValue.text);

  XByteBuffer block;
  set.Serialise(block);
  XTagSet back;
  back.Deserialise(block.data, int64_t(block.size));
  ASSERT_EQ(set.GetCount(), back.GetCount());
  for (int64_t i = 0; i < set.GetCount(); ++i) {
    EXPECT_TRUE(set.GetAt(i)->name == back.GetAt(i)->name) << i;
    EXPECT_TRUE(set.GetAt(i)->value == back.GetAt(i)->value) << i;
    EXPECT_EQ(ToBytes(set.GetAt(i)->data), ToBytes(back.GetAt(i)->data)) << i;
  }
  EXPECT_EQ(0u, back.GetAt(0)->data.size);
  EXPECT_STREQ(L"A\rB", back.GetValue(L"ARTIST").text);
  EXPECT_STREQ(L"Caf\x00E9, [Live] \\ 1/2", back.GetValue(L"title").text);

  XByteBuffer again;
  back.Serialise(again);
  EXPECT_EQ(ToBytes(block), ToBytes(again));
}

TEST(TagBlock, DeserialiseAppendsSoTwiceDoublesEveryEntry) {
  XTagSet set;
  set.Add(L"a", L"1");
  set.Add(L"b", L"2");
  XByteBuffer block;
  set.Serialise(block);
  XTagSet back;
  back.Deserialise(block.data, int64_t(block.size));
  back.Deserialise(block.data, int64_t(block.size));
  EXPECT_EQ(L"a=1;b=2;a=1;b=2;", Dump(back));
}

struct MalformedCase {
  const char* what;
  Bytes block;
  std::wstring expected;  // Dump of what is read
};

std::vector<MalformedCase> MalformedCases() {
  Bytes first = Entry(L"title", L"T");
  Bytes second = Entry(L"genre", L"G");
  std::vector<MalformedCase> cases;

  Bytes negative;
  // Read as a signed 32-bit value this is -16; used as a step it would move the reader backwards.
  PutU32(negative, 0xFFFFFFF0u);
  PutText(negative, L"genre");
  cases.push_back({"second entry with a negative size", Block(2, {first, negative}), L"title=T;"});

  Bytes oversized = second;
  oversized[0] = uint8_t(oversized[0] + 1);  // one byte beyond the block
  cases.push_back({"second entry running past the block", Block(2, {first, oversized}),
                   L"title=T;"});

  Bytes huge;
  // Adding this to an offset of 4 overflows a signed 32-bit integer, so an end computed that way
  // could seem to lie inside the block.
  PutU32(huge, 0x7FFFFFFFu);
  PutText(huge, L"x");
  cases.push_back({"entry size near 2 GiB", Block(1, {huge}), L""});

  cases.push_back({"count larger than the entries", Block(3, {first, second}),
                   L"title=T;genre=G;"});
  // Reading has to end with the block here, long before the count is used up.
  cases.push_back({"huge count", Block(0x7FFFFFFF, {first}), L"title=T;"});
  cases.push_back({"negative count", Block(-1, {first}), L""});
  cases.push_back({"zero count", Block(0, {first}), L""});
  cases.push_back({"count beyond the block by a partial size field",
                   [&] { Bytes b = Block(2, {first}); b.push_back(9); b.push_back(0); return b; }(),
                   L"title=T;"});

  // A size of 0 would not move the reader on. The good entry behind it isn't read either, since a
  // bad size leaves no known start for the next one.
  Bytes zero;
  PutU32(zero, 0);
  cases.push_back({"entry size 0", Block(2, {zero, first}), L""});
  Bytes tiny;
  PutU32(tiny, 2);
  cases.push_back({"entry size smaller than its size field", Block(2, {tiny, first}), L""});

  // Name without a terminator: its entry (which ends the block) is not taken.
  Bytes unterminatedName;
  // The 10 bytes claimed are really there, so the size is in order and it is the search for the
  // name's terminator that has to stop at the end.
  PutU32(unterminatedName, 4 + 6);
  PutText(unterminatedName, L"abc", false);
  cases.push_back({"name without terminator", Block(2, {first, unterminatedName}), L"title=T;"});

  // Value without a terminator inside its entry: kept as far as it goes.
  Bytes unterminatedValue;
  // 4 for the size, 4 for "n" with its terminator, 6 for "vvv". The value is kept, but the good
  // entry after it isn't read.
  PutU32(unterminatedValue, 4 + 4 + 6);
  PutText(unterminatedValue, L"n");
  PutText(unterminatedValue, L"vvv", false);
  cases.push_back({"value without terminator", Block(2, {unterminatedValue, first}), L"n=vvv;"});

  // The value's terminator lies beyond the entry's size: the value is cut there.
  Bytes valueOverrun;
  // This leaves 4 bytes, two units, for the value, so "vvvv" is cut to "vv" although the rest of
  // it lies within the block.
  PutU32(valueOverrun, 4 + 4 + 4);
  PutText(valueOverrun, L"n");
  PutText(valueOverrun, L"vvvv");
  cases.push_back({"value longer than its entry", Block(1, {valueOverrun}), L"n=vv;"});

  // Room for the name only: the entry keeps its name, reading stops.
  Bytes nameOnly;
  PutU32(nameOnly, 4 + 4);
  PutText(nameOnly, L"n");
  cases.push_back({"entry with room for its name only", Block(2, {nameOnly, first}), L"n=;"});

  // An odd entry size: the last unit of the value has only one byte inside.
  Bytes odd;
  // One byte remains after the name, half a unit. It becomes neither a character nor a payload, or
  // the dump would show n=+1;.
  PutU32(odd, 4 + 4 + 1);
  PutText(odd, L"n");
  PutText(odd, L"v", false);
  odd.pop_back();
  cases.push_back({"odd entry size ending mid-unit", Block(1, {odd}), L"n=;"});

  cases.push_back({"payload of odd length", Block(1, {Entry(L"p", L"", {1, 2, 3})}), L"p=+3;"});
  cases.push_back({"block of five bytes", Bytes({1, 0, 0, 0, 0x20}), L""});
  cases.push_back({"block of four bytes", Bytes({1, 0, 0, 0}), L""});
  return cases;
}

TEST(TagBlock, MalformedBlocksStopWithoutReadingPastTheEnd) {
  for (const MalformedCase& c : MalformedCases()) {
    GuardedBlock guarded(c.block);
    XTagSet set;
    set.Deserialise(guarded.Data(), int64_t(c.block.size()));
    EXPECT_EQ(c.expected, Dump(set)) << c.what;
  }
}

TEST(TagBlock, NullBlockAddsNothing) {
  XTagSet set;
  set.Deserialise(nullptr, 100);
  EXPECT_EQ(0, set.GetCount());
}

// The block has 44 bytes and 43 are passed, while the second entry starts at 24 and needs 20. The
// last byte is readable, so the guard can't catch this and the dump has to.
TEST(TagBlock, SizeSmallerThanTheBytesLimitsTheRead) {
  Bytes b = Block(2, {Entry(L"title", L"T"), Entry(L"genre", L"G")});
  GuardedBlock guarded(b);
  XTagSet set;
  set.Deserialise(guarded.Data(), int64_t(b.size()) - 1);  // second entry now runs past
  EXPECT_EQ(L"title=T;", Dump(set));
}

TEST(TagSet, FindComparesAsciiCaseOnlyAndWholeNames) {
  XTagSet set;
  set.Add(L"title", L"one");
  set.Add(L"TITLE", L"two");
  // C4 and its small form E4 count as different letters, while the ASCII letters after them match
  // in either case.
  set.Add(L"\x00C4rger", L"upper");
  EXPECT_STREQ(L"one", set.GetValue(L"TITLE").text);
  EXPECT_EQ(set.GetAt(0), set.Find(L"Title"));
  // Find also leaves the entry it found as the current one.
  EXPECT_EQ(set.GetAt(0), set.entries.current);
  EXPECT_EQ(nullptr, set.Find(L"titl"));
  EXPECT_EQ(nullptr, set.Find(L"titles"));
  EXPECT_EQ(nullptr, set.Find(L"\x00E4rger"));
  EXPECT_NE(nullptr, set.Find(L"\x00C4RGER"));
  EXPECT_EQ(nullptr, set.Find(nullptr));
  EXPECT_TRUE(set.GetValue(L"missing").IsEmpty());
  XTagSet empty;
  EXPECT_EQ(nullptr, empty.Find(L"title"));
}

// Beside the entries runs a second list, names, which must hold one item per entry even though the
// items stay empty.
TEST(TagSet, NamesListStaysInStepAndEmpty) {
  XTagSet set;
  set.Add(L"a", L"1");
  set.Add(L"b", L"2");
  ASSERT_EQ(2, set.entries.names.GetCount());
  EXPECT_TRUE(set.entries.names.GetAt(0)->IsEmpty());
  EXPECT_TRUE(set.entries.names.GetAt(1)->IsEmpty());
  set.Remove(0);
  EXPECT_EQ(1, set.entries.names.GetCount());
  EXPECT_EQ(L"b=2;", Dump(set));
}

TEST(TagSet, MergeKeepsPresentNamesAndCopiesTheRest) {
  XTagSet mine;
  mine.Add(L"TITLE", L"A");
  XTagSet other;
  other.Add(L"title", L"B");
  other.Add(L"genre", L"C");
  XTagEntry* pic = other.NewEntry();
  pic->name = L"cover";
  pic->data.Assign("xyz", 3);
  mine.Merge(other);
  EXPECT_EQ(L"TITLE=A;genre=C;cover=+3;", Dump(mine));
  EXPECT_EQ(L"title=B;genre=C;cover=+3;", Dump(other));
  // The payload is copied into a buffer of its own, so the two sets don't share memory.
  EXPECT_NE(mine.GetAt(2)->data.data, other.GetAt(2)->data.data);

  XTagSet copy;
  copy.Merge(other);
  EXPECT_EQ(Dump(other), Dump(copy));
}

TEST(TagSet, RemoveClearsCurrentOnlyForItsEntryAndIgnoresBadIndexes) {
  XTagSet set;
  set.Add(L"a", L"1");
  set.Add(L"b", L"2");
  set.Add(L"c", L"3");
  // Makes b, at index 1, current. Removing a moves b to index 0, where it is still current;
  // removing b itself then resets current to null.
  set.Find(L"b");
  set.Remove(0);
  EXPECT_EQ(set.GetAt(0), set.entries.current);
  set.Remove(0);
  EXPECT_EQ(nullptr, set.entries.current);
  set.Remove(5);
  set.Remove(-1);
  EXPECT_EQ(L"c=3;", Dump(set));
  set.Clear();
  EXPECT_EQ(0, set.GetCount());
  EXPECT_EQ(0, set.entries.names.GetCount());
}

}  // namespace
