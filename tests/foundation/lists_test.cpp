// String lists (editing, sorting, block form, splitting and joining), the
// owning keyed and owned lists, and the name/value pair list.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "XLists.h"

namespace {

// Exercises the list classes on small inputs, mostly as tables of input and expected content.
// Items copies an XStringList into a vector so that a whole list is compared at once, order
// included. Tracked and Derived count destructor calls, which shows whether the owning lists
// destroy what they hold. GuardedBlock places text against an inaccessible page, so that a parser
// reading too far faults at once. The counters are static and shared by the tests, so a test that
// relies on one sets it to zero first.
std::vector<std::wstring> Items(const XStringList& l) {
  std::vector<std::wstring> v;
  for (int64_t i = 0; i < l.GetCount(); ++i) v.push_back(l.GetAt(i)->GetText());
  return v;
}

void Fill(XStringList& l, std::initializer_list<const wchar_t*> items) {
  for (const wchar_t* s : items) l.Add(s, 0);
}

// A record whose destructor counts itself and releases what it holds.
struct Tracked {
  // Records alive at the moment. Only the default constructor adds to it, so a list that copied
  // its records would drive the count below zero when the copies are destroyed.
  static int live;
  static int destroyed;
  XString name;
  XByteBuffer bytes;
  int value = 0;
  Tracked() {
    ++live;
    // Gives each record a heap block of its own, so that destroying it has real memory to release.
    bytes.Resize(64, false, true);
  }
  ~Tracked() {
    --live;
    ++destroyed;
  }
};
int Tracked::live = 0;
int Tracked::destroyed = 0;

// A polymorphic item, destroyed through its virtual destructor.
struct Base {
  // Raised only by the destructor of Derived. It stays at 0 if an item is destroyed merely as a
  // Base.
  static int derivedDestroyed;
  virtual ~Base() {}
};
int Base::derivedDestroyed = 0;
struct Derived : Base {
  ~Derived() override { ++derivedDestroyed; }
};

// Two pages, the second inaccessible: a read past the end of the first faults.
class GuardedBlock {
 public:
  GuardedBlock() {
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    // Protection works on whole pages, so the size is asked from the system rather than assumed.
    page_ = si.dwPageSize;
    base_ = static_cast<uint8_t*>(VirtualAlloc(nullptr, page_ * 2, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD old;
    // VirtualProtect fails when it gets no place to store the old protection, so the variable is
    // needed although its value is not.
    VirtualProtect(base_ + page_, page_, PAGE_NOACCESS, &old);
  }
  // MEM_RELEASE requires a size of 0 and the address that VirtualAlloc returned; it frees both
  // pages together.
  ~GuardedBlock() { VirtualFree(base_, 0, MEM_RELEASE); }
  // Places units so that they end exactly at the guard page.
  wchar_t* Place(const std::vector<wchar_t>& units) {
    // The subtraction counts in wchar_t: 7 units start 14 bytes before the guard page. The units
    // must fit into one page, and each call writes over the end of the same page, so text placed
    // earlier does not survive the next call.
    wchar_t* p = reinterpret_cast<wchar_t*>(base_ + page_) - units.size();
    memcpy(p, units.data(), units.size() * sizeof(wchar_t));
    return p;
  }

 private:
  size_t page_ = 0;
  uint8_t* base_ = nullptr;
};

}  // namespace

// An index of -1 or one past the end appends on insertion but does nothing on removal. After b is
// removed four items are left, so index 4 is already just outside.
TEST(XStringList, AddInsertRemoveClear) {
  XStringList l;
  XString* a = l.Add(L"a", 5);
  EXPECT_EQ(a->itemData, 5u);
  l.Add(L"c", 0);
  XString* b = l.InsertAt(1, L"b");
  EXPECT_EQ(b->itemData, 0u);
  l.InsertAt(-1, L"d");
  l.InsertAt(99, L"e");
  EXPECT_EQ(Items(l), std::vector<std::wstring>({L"a", L"b", L"c", L"d", L"e"}));
  l.RemoveAt(1);
  l.RemoveAt(-1);
  l.RemoveAt(4);
  EXPECT_EQ(Items(l), std::vector<std::wstring>({L"a", L"c", L"d", L"e"}));
  l.Clear();
  EXPECT_EQ(l.GetCount(), 0);
  EXPECT_EQ(l.data, nullptr);  // cleared state
  // A null text is stored as an empty item and not skipped.
  l.Add(nullptr, 0);
  EXPECT_EQ(Items(l), std::vector<std::wstring>({L""}));
  XString tagged(L"tagged");
  tagged.itemData = 42;
  // This overload copies the text together with itemData. The list holds an object of its own, so
  // the caller's string stays independent.
  XString* copy = l.Add(tagged);
  EXPECT_NE(copy, &tagged);
  EXPECT_EQ(copy->itemData, 42u);
  EXPECT_STREQ(l.GetAt(1)->GetText(), L"tagged");
}

TEST(XStringList, AddListCopiesTextAndItemData) {
  XStringList a, b;
  a.Add(L"x", 1);
  a.Add(L"y", 2);
  b.Add(L"w", 0);
  b.AddList(a);
  EXPECT_EQ(Items(b), std::vector<std::wstring>({L"w", L"x", L"y"}));
  EXPECT_EQ(b.GetAt(2)->itemData, 2u);
  EXPECT_NE(b.GetAt(1), a.GetAt(0));
  // The source grows while it is being read, so the number of items to copy must be fixed
  // beforehand or the loop would not end. Four doublings take 2 items to 32, and the odd index 31
  // holds y.
  for (int i = 0; i < 4; ++i) a.AddList(a);  // appending itself doubles it
  EXPECT_EQ(a.GetCount(), 32);
  EXPECT_STREQ(a.GetAt(31)->GetText(), L"y");
}

TEST(XStringList, ContainsAndIndexOf) {
  XStringList l;
  // The empty item shows that null is not treated as empty text: L"" is found at 2, null gives -1.
  Fill(l, {L"Alpha", L"beta", L""});
  struct {
    const wchar_t* s;
    bool ci;
    int64_t index;
  } cases[] = {{L"Alpha", false, 0}, {L"alpha", false, -1}, {L"alpha", true, 0}, {L"BETA", true, 1},
               {L"", false, 2},      {L"gamma", true, -1},  {nullptr, true, -1}};
  for (auto& c : cases) {
    EXPECT_EQ(l.IndexOf(c.s, c.ci), c.index);
    EXPECT_EQ(l.Contains(c.s, c.ci), c.index >= 0);
  }
}

TEST(XStringList, SortCaseSensitiveAndInsensitive) {
  {
    XStringList l;
    Fill(l, {L"b", L"A", L"a"});
    l.Sort(false);
    EXPECT_EQ(Items(l), std::vector<std::wstring>({L"A", L"a", L"b"}));
  }
  {
    XStringList l;
    Fill(l, {L"b", L"A", L"a"});
    l.Sort(true);
    std::vector<std::wstring> v = Items(l);
    EXPECT_EQ(v[2], L"b");
    // Ignoring case, A and a are equal and the sort promises no order between equals, so both
    // orders pass.
    EXPECT_TRUE((v[0] == L"A" && v[1] == L"a") || (v[0] == L"a" && v[1] == L"A"));
  }
  {
    XStringList l;
    Fill(l, {L"ab", L"a", L"", L"\u00e9", L"Z", L"_"});
    l.Sort(false);
    EXPECT_EQ(Items(l), std::vector<std::wstring>({L"", L"Z", L"_", L"a", L"ab", L"\u00e9"}));
    l.Sort(true);  // '_' (0x5F) sorts before the folded letters
    EXPECT_EQ(Items(l), std::vector<std::wstring>({L"", L"_", L"a", L"ab", L"Z", L"\u00e9"}));
  }
  XString a(L"a"), b(L"b");
  // The result is 1 only when the first string belongs strictly before the second. Equal strings
  // and a null partner give 0.
  EXPECT_EQ(XStringList::SortCompare(&a, &b, 0), 1);
  EXPECT_EQ(XStringList::SortCompare(&b, &a, 0), 0);
  EXPECT_EQ(XStringList::SortCompare(&a, &a, 1), 0);
  EXPECT_EQ(XStringList::SortCompare(&a, nullptr, 0), 0);
}

// A block is each text with its NUL, then one more NUL. An empty text would look like that end, so
// it is written as [Empty] and turned back on reading; an item with exactly that text therefore
// comes back empty. For a, empty and bc this makes 2 + 8 + 3 + 1 = 14 units, or 28 bytes.
TEST(XStringListBlock, ToBlockLayout) {
  struct {
    std::vector<const wchar_t*> items;
    std::vector<wchar_t> units;
  } cases[] = {
      {{L"a", L"", L"bc"}, {L'a', 0, L'[', L'E', L'm', L'p', L't', L'y', L']', 0, L'b', L'c', 0, 0}},
      {{}, {0, 0}},
      {{L""}, {L'[', L'E', L'm', L'p', L't', L'y', L']', 0, 0}},
      {{L"xyz"}, {L'x', L'y', L'z', 0, 0}},
  };
  for (auto& c : cases) {
    XStringList l;
    for (auto s : c.items) l.Add(s, 0);
    XByteBuffer buf;
    // Old content and a moved read position show that ToBlock replaces the buffer and resets both
    // positions instead of appending.
    buf.Assign("junk", 4);
    buf.readPos = 2;
    l.ToBlock(buf);
    ASSERT_EQ(buf.size, c.units.size() * 2);
    EXPECT_EQ(buf.capacity, buf.size);
    EXPECT_EQ(buf.writePos, 0u);
    EXPECT_EQ(buf.readPos, 0u);
    EXPECT_EQ(memcmp(buf.data, c.units.data(), buf.size), 0);
    XStringList back;
    back.Add(L"stale", 0);
    back.FromBlock(buf.data, int64_t(buf.size));
    std::vector<std::wstring> expected(c.items.begin(), c.items.end());
    EXPECT_EQ(Items(back), expected);
  }
}

// The byte count limits reading even in the middle of a text: 8 bytes are 4 units, so bcd is cut
// to bc. An odd count is rounded down, so 5 bytes give the 2 units of ab. An empty text ends the
// list, which is why a leading NUL yields no items.
TEST(XStringListBlock, FromBlockTable) {
  struct {
    const char* name;
    std::vector<wchar_t> units;
    int64_t byteCount;
    std::vector<std::wstring> expected;
  } cases[] = {
      {"first unit NUL", {0, L'a', 0, 0}, 8, {}},
      {"marker becomes empty", {L'[', L'E', L'm', L'p', L't', L'y', L']', 0, L'x', 0, 0}, 22, {L"", L"x"}},
      {"count ends inside the second text", {L'a', 0, L'b', L'c', L'd', 0, L'e', 0, 0}, 8, {L"a", L"bc"}},
      {"text starting at the count is not read", {L'a', 0, L'b', 0, 0}, 4, {L"a"}},
      {"odd byte count", {L'a', L'b', L'c', 0, 0}, 5, {L"ab"}},
      {"zero count", {L'a', 0, 0}, 0, {}},
      {"one byte", {L'a', 0, 0}, 1, {}},
      {"no terminator at all", {L'p', L'q', L'r'}, 6, {L"pqr"}},
      {"single NUL ends", {L'a', 0, L'b', 0}, 8, {L"a", L"b"}},
  };
  for (auto& c : cases) {
    XStringList l;
    l.FromBlock(c.units.data(), c.byteCount);
    EXPECT_EQ(Items(l), c.expected) << c.name;
    for (int64_t i = 0; i < l.GetCount(); ++i) EXPECT_EQ(l.GetAt(i)->itemData, 0u);
  }
  XStringList l;
  l.Add(L"keep?", 0);
  // Null empties the list and the count beside it is ignored.
  l.FromBlock(nullptr, 10);
  EXPECT_EQ(l.GetCount(), 0);
}

// Blocks that end right at an inaccessible page: reading one unit past the
// byte count would fault.
TEST(XStringListBlock, FromBlockNeverReadsPastByteCount) {
  GuardedBlock guard;
  {
    wchar_t* p = guard.Place({L'o', L'n', L'e', 0, L't', L'w', L'o'});  // unterminated
    XStringList l;
    l.FromBlock(p, 7 * 2);
    EXPECT_EQ(Items(l), std::vector<std::wstring>({L"one", L"two"}));
  }
  {
    wchar_t* p = guard.Place({L'a', 0});  // one text, no closing second NUL
    XStringList l;
    l.FromBlock(p, 2 * 2);
    EXPECT_EQ(Items(l), std::vector<std::wstring>({L"a"}));
  }
  {
    wchar_t* p = guard.Place({L'x', L'y', L'z'});
    XStringList l;
    l.FromBlock(p, 3 * 2);
    EXPECT_EQ(Items(l), std::vector<std::wstring>({L"xyz"}));
    // The form with a separator has to respect the count too. This text contains neither a
    // separator nor a NUL, so nothing but the count can stop the scan.
    l.FromBlock(p, 3 * 2, L'\r');
    EXPECT_EQ(Items(l), std::vector<std::wstring>({L"xyz"}));
  }
}

// The separator takes the part of the NUL: an empty piece ends the list, so a leading \r gives
// nothing and a\r\rb stops after a. Empty items need the [Empty] marker here as well, and \n is
// ordinary text.
TEST(XStringListBlock, SeparatedFormTable) {
  struct {
    const wchar_t* text;
    std::vector<std::wstring> expected;
  } cases[] = {
      {L"a\rb\rc", {L"a", L"b", L"c"}},
      {L"a\rb\r", {L"a", L"b"}},
      {L"\ra\rb", {}},
      {L"a\r\rb", {L"a"}},
      {L"[Empty]\rx", {L"", L"x"}},
      {L"a\nb\rc", {L"a\nb", L"c"}},
      {L"", {}},
  };
  for (auto& c : cases) {
    XStringList l;
    l.FromBlock(c.text, int64_t(wcslen(c.text) + 1) * 2, L'\r');
    EXPECT_EQ(Items(l), c.expected) << c.text;
  }
}

// Only \r ends a line, and the \n characters right after it are swallowed, so a\r\n\n\nb has two
// lines while a\nb is one. Unlike the block form, an empty line is kept. A line end at the very
// end of the text adds no further line.
TEST(XStringListText, SplitLinesTable) {
  struct {
    const wchar_t* text;
    std::vector<std::wstring> expected;
  } cases[] = {
      {L"a\r\nb\r\n", {L"a", L"b"}}, {L"a\r\rb", {L"a", L"", L"b"}}, {L"a\nb", {L"a\nb"}},
      {L"", {}},                     {L"a\r\n\n\nb", {L"a", L"b"}},  {L"a\rb", {L"a", L"b"}},
      {L"\r\n", {L""}},              {L"only", {L"only"}},           {nullptr, {}},
  };
  for (auto& c : cases) {
    XStringList l;
    l.Add(L"stale", 0);
    SplitLines(c.text, l);
    EXPECT_EQ(Items(l), c.expected) << (c.text ? c.text : L"(null)");
  }
}

// The line break goes between items and not after the last. Two empty items give one \r\n, which
// SplitLines reads as a single empty line, so trailing empty items do not survive a round trip.
TEST(XStringListText, JoinLinesTable) {
  struct {
    std::vector<const wchar_t*> items;
    const wchar_t* expected;
  } cases[] = {{{L"a", L"b"}, L"a\r\nb"}, {{}, L""}, {{L"x"}, L"x"}, {{L"", L""}, L"\r\n"}};
  for (auto& c : cases) {
    XStringList l;
    for (auto s : c.items) l.Add(s, 0);
    EXPECT_STREQ(JoinLines(l).GetText(), c.expected);
  }
}

// Each separator divides, also at the ends, so a lone comma gives two empty items. The separator
// is matched as a whole and with its case. Empty text, or a missing or empty separator, leaves the
// list empty and does not return the text as one item.
TEST(XStringListText, SplitTextTable) {
  struct {
    const wchar_t* text;
    const wchar_t* sep;
    std::vector<std::wstring> expected;
  } cases[] = {
      {L"a,,b,", L",", {L"a", L"", L"b", L""}},
      {L",", L",", {L"", L""}},
      {L"", L",", {}},
      {L"a,b", L"", {}},
      {L"a,b", nullptr, {}},
      {nullptr, L",", {}},
      {L"abc", L",", {L"abc"}},
      {L"a::b::c", L"::", {L"a", L"b", L"c"}},
      {L"aXb", L"x", {L"aXb"}},
  };
  for (auto& c : cases) {
    XStringList l;
    l.Add(L"stale", 0);
    SplitText(l, c.text, c.sep);
    EXPECT_EQ(Items(l), c.expected) << (c.text ? c.text : L"(null)");
  }
  XStringList self;
  self.Add(L"p;q", 0);
  // The list is emptied before it is filled, which destroys the item that owns this text.
  // SplitText must therefore have secured the text before clearing.
  SplitText(self, self.GetAt(0)->GetText(), L";");  // the text is an item of the list
  EXPECT_EQ(Items(self), std::vector<std::wstring>({L"p", L"q"}));
}

TEST(XKeyedList, AddInsertRemoveAndCurrent) {
  Tracked::live = 0;
  {
    XKeyedList<Tracked> k;
    EXPECT_EQ(k.current, nullptr);
    Tracked* a = k.AddNew();
    EXPECT_EQ(k.current, a);
    Tracked* c = k.AddNew();
    // Inserting at 1 puts b between a and c, inserting at 0 shifts them all up, and -1 appends.
    // The order becomes first, a, b, c, last, and current follows the item created last.
    Tracked* b = k.InsertNew(1);
    Tracked* first = k.InsertNew(0);
    Tracked* last = k.InsertNew(-1);
    EXPECT_EQ(k.current, last);
    ASSERT_EQ(k.GetCount(), 5);
    EXPECT_EQ(k.names.GetCount(), 5);
    EXPECT_EQ(k.GetAt(0), first);
    EXPECT_EQ(k.GetAt(1), a);
    EXPECT_EQ(k.GetAt(2), b);
    EXPECT_EQ(k.GetAt(3), c);
    EXPECT_EQ(k.GetAt(4), last);
    EXPECT_STREQ(k.GetName(2)->GetText(), L"");
    EXPECT_EQ(Tracked::live, 5);
    k.RemoveAt(2);  // not current
    EXPECT_EQ(k.current, last);
    EXPECT_EQ(Tracked::live, 4);
    // Once b is gone, last sits at index 3. Removing the current item must reset current, which
    // would otherwise point to a destroyed record.
    k.RemoveAt(3);  // the current item
    EXPECT_EQ(k.current, nullptr);
    EXPECT_EQ(Tracked::live, 3);
    EXPECT_EQ(k.names.GetCount(), 3);
    // Three items remain, so index 3 is just past the end and is ignored, as -1 is.
    k.RemoveAt(3);
    k.RemoveAt(-1);
    EXPECT_EQ(Tracked::live, 3);
    EXPECT_EQ(k.IndexOf(c), 2);
    k.Clear();
    EXPECT_EQ(Tracked::live, 0);
    EXPECT_EQ(k.current, nullptr);
    EXPECT_EQ(k.names.GetCount(), 0);
    k.AddNew();
    k.AddNew();
  }
  EXPECT_EQ(Tracked::live, 0);  // the destructor destroyed the rest
}

TEST(XKeyedList, NamesAndLookup) {
  XKeyedList<Tracked> k;
  k.AddNew();
  k.GetName(0)->Assign(L"C:\\Videos\\a.mkv", 0);
  k.AddNew();
  k.GetName(1)->Assign(L"C:\\Videos\\B.mkv", 0);
  EXPECT_EQ(k.IndexOfName(L"c:\\videos\\b.MKV"), 1);
  EXPECT_EQ(k.IndexOfName(L"nothing"), -1);
  // An index past the end gives null, so callers must check before using the name.
  EXPECT_EQ(k.GetName(2), nullptr);
  // An item without a name (names list shorter) is still removed cleanly.
  k.names.RemoveAt(1);
  k.RemoveAt(1);
  EXPECT_EQ(k.GetCount(), 1);
  EXPECT_EQ(k.names.GetCount(), 1);
}

// The target is an insertion point counted before the item is taken out. Moving 0 to 2 places it
// in front of the old item 2, giving 1, 0, 2, 3, and a target equal to the source or one higher
// changes nothing. Targets past the end mean the end; a source out of range is ignored.
TEST(XKeyedList, MoveTable) {
  struct {
    int64_t from, to;
    std::vector<int> expected;
  } cases[] = {
      {0, 0, {0, 1, 2, 3}}, {3, 4, {0, 1, 2, 3}}, {3, 9, {0, 1, 2, 3}}, {0, 2, {1, 0, 2, 3}},
      {0, 4, {1, 2, 3, 0}}, {3, 0, {3, 0, 1, 2}}, {2, 1, {0, 2, 1, 3}}, {1, 9, {0, 2, 3, 1}},
      {7, 0, {0, 1, 2, 3}}, {-1, 0, {0, 1, 2, 3}},
  };
  for (auto& c : cases) {
    XKeyedList<Tracked> k;
    for (int i = 0; i < 4; ++i) {
      k.AddNew()->value = i;
      k.GetName(i)->Assign(XString::FromInt(i).GetText(), 0);
    }
    k.Move(c.from, c.to);
    std::vector<int> got;
    for (int64_t i = 0; i < k.GetCount(); ++i) {
      got.push_back(k.GetAt(i)->value);
      EXPECT_EQ(k.GetName(i)->ToInt(), k.GetAt(i)->value);  // names travel with their items
    }
    EXPECT_EQ(got, c.expected) << c.from << " -> " << c.to;
  }
}

TEST(XKeyedList, VirtualItemsDestroyedThroughBase) {
  Base::derivedDestroyed = 0;
  {
    XKeyedList<Base> k;
    Base* b = new Derived();
    // AddNew would create a plain Base, so the derived item is put into items directly. names gets
    // an entry by hand to keep both lists equally long.
    k.items.Add(b);
    k.names.Add(L"", 0);
  }
  EXPECT_EQ(Base::derivedDestroyed, 1);
}

TEST(XOwnedList, AddRemoveClearAndDestructor) {
  Tracked::live = 0;
  {
    XOwnedList<Tracked> o;
    Tracked* a = o.AddNew();
    // Add takes over the pointer: the list deletes the record later, so the caller must not. It
    // also becomes current, as with AddNew.
    Tracked* b = o.Add(new Tracked());
    EXPECT_EQ(o.current, b);
    o.RemoveAt(1);
    EXPECT_EQ(o.current, nullptr);
    EXPECT_EQ(Tracked::live, 1);
    EXPECT_EQ(o.GetAt(0), a);
    o.RemoveAt(5);
    o.Clear();
    EXPECT_EQ(Tracked::live, 0);
    EXPECT_EQ(o.items.data, nullptr);
    o.AddNew();
    o.AddNew();
    EXPECT_EQ(Tracked::live, 2);
  }
  EXPECT_EQ(Tracked::live, 0);
  XOwnedList<XString> strings;
  strings.Add(new XString(L"one"));
  strings.AddNew()->Assign(L"two", 0);
  EXPECT_STREQ(strings.GetAt(1)->GetText(), L"two");
}

// Names are compared whole and without case, so bit and bitsx do not find bits, and of x and X the
// first entry wins. A flag has an empty value, so only the return value tells it from a missing
// name. On a miss the output is emptied, so no stale value is left in it.
TEST(XKeyedStrings, GetTable) {
  XKeyedStrings k;
  k.Add(L"flag", L"");
  k.Add(L"x", L"first");
  k.Add(L"X", L"second");
  k.Add(L"bits", L"16");
  struct {
    const wchar_t* name;
    bool found;
    const wchar_t* value;
  } cases[] = {{L"FLAG", true, L""},  {L"x", true, L"first"}, {L"Bits", true, L"16"},
               {L"bit", false, L""},  {L"bitsx", false, L""}, {nullptr, false, L""}};
  for (auto& c : cases) {
    XString out(L"stale");
    EXPECT_EQ(k.Get(c.name, out), c.found) << (c.name ? c.name : L"(null)");
    EXPECT_STREQ(out.GetText(), c.value);
  }
  k.Clear();
  XString out;
  EXPECT_FALSE(k.Get(L"x", out));
}
