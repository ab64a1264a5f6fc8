// XString: storage and capacity, item data, comparison, search, cutting,
// editing, case folding, code-page conversions, and texts that point into the
// string's own buffer.
#include <gtest/gtest.h>

#include <string>

#include "XPtrArray.h"
#include "XString.h"

namespace {

// Takes the length from the string itself, so units behind an embedded NUL take part in the
// comparison.
std::wstring Str(const XString& s) { return std::wstring(s.GetText(), size_t(s.GetLength())); }

std::wstring Repeat(wchar_t c, size_t n) { return std::wstring(n, c); }

}  // namespace

// size counts the closing NUL, hence 1 for an empty string and GetLength one less. Capacity counts
// units too, and the first 128 are part of the object. Reading a position that does not exist
// gives 0, and a null source gives the same state as no source.
TEST(XStringStorage, EmptyStringHasSizeOneAndInlineBuffer) {
  XString s;
  EXPECT_EQ(s.size, 1);
  EXPECT_EQ(s.GetLength(), 0);
  EXPECT_EQ(s.capacity, 128);
  EXPECT_EQ(s.text, s.inlineBuffer);
  EXPECT_EQ(s.GetAt(1), 0);
  EXPECT_EQ(s.GetAt(XSTR_LAST), 0);
  EXPECT_EQ(s.itemData, 0u);
  EXPECT_EQ(s.ansiCache, nullptr);
  XString n(static_cast<const wchar_t*>(nullptr));
  EXPECT_EQ(n.size, 1);
  EXPECT_STREQ(n.GetText(), L"");
}

TEST(XStringStorage, LongTextMovesToHeapAndCapacityNeverShrinks) {
  XString s;
  std::wstring long200 = Repeat(L'x', 200);
  // A size of 0 makes Assign measure the text itself. Growth here is exact: 200 units and the NUL
  // give 201. The later short text stays in that block, so the capacity remains 201.
  s.Assign(long200.c_str(), 0);
  EXPECT_EQ(s.capacity, 201);
  EXPECT_NE(s.text, s.inlineBuffer);
  EXPECT_EQ(s.size, 201);
  s.Assign(L"short", 0);
  EXPECT_EQ(s.capacity, 201);
  EXPECT_STREQ(s.GetText(), L"short");
  s.GetAnsi();
  EXPECT_NE(s.ansiCache, nullptr);
  // The narrow copy exists from the first GetAnsi on. FreeAnsiCache resets pointer and size
  // together, so a pointer obtained from GetAnsi must not be used after it.
  s.FreeAnsiCache();
  EXPECT_EQ(s.ansiCache, nullptr);
  EXPECT_EQ(s.ansiCacheSize, 0);
}

// The limit of the inline buffer: 127 units and the NUL fill its 128 places, while one more unit
// needs 129 and moves the text to the heap.
TEST(XStringStorage, TextOf127UnitsStaysInline) {
  std::wstring t = Repeat(L'a', 127);
  XString s(t.c_str());
  EXPECT_EQ(s.text, s.inlineBuffer);
  EXPECT_EQ(s.size, 128);
  t += L'b';
  s = t.c_str();
  EXPECT_NE(s.text, s.inlineBuffer);
  EXPECT_EQ(s.capacity, 129);
}

// An explicit size includes the place of the NUL, so passing 4 keeps three units and overwrites
// the fourth, L'c'. The copy constructor takes over the stored size and with it the units behind
// the inner NUL, while AssignText measures and ends with L'a' and its NUL, size 2.
TEST(XStringStorage, ExplicitSizeKeepsEmbeddedNulAndAlwaysTerminates) {
  const wchar_t units[] = {L'a', 0, L'b', L'c'};
  XString s;
  s.Assign(units, 4);
  EXPECT_EQ(s.size, 4);
  EXPECT_EQ(s.text[2], L'b');
  EXPECT_EQ(s.text[3], 0);  // the last of the units becomes the NUL
  XString copy(s);
  EXPECT_EQ(copy.size, 4);
  EXPECT_EQ(copy.text[2], L'b');
  XString measured;
  measured.AssignText(s);  // stops at the first NUL
  EXPECT_EQ(measured.size, 2);
  XString empty(L"abc");
  empty.Assign(nullptr, 0);
  EXPECT_EQ(empty.size, 1);
  XString cleared(L"abc");
  cleared = nullptr;
  EXPECT_STREQ(cleared.GetText(), L"");
}

// Pins the exact capacity after each kind of growth, so a change of the spare room shows up here.
// Appending "xyz" gives 129 units and the NUL, 130 in all, which no longer fits the 128 inline
// places.
TEST(XStringStorage, GrowthSparesFollowTheCapacityPolicy) {
  std::wstring t126 = Repeat(L'a', 126);
  // Each case starts from a string of 126 units (size 127) and grows it past 128.
  {
    XString s(t126.c_str());
    s.Append(L"xyz");  // new size 130, spare 130 / 3 = 43
    EXPECT_EQ(s.capacity, 130 + 43) << "Append";
  }
  {
    XString s(t126.c_str());
    // AppendText and operator+= leave less spare room than Append: 25 units against 43 for the
    // same new size.
    s.AppendText(L"xyz");
    EXPECT_EQ(s.capacity, 130 + 25) << "AppendText";
  }
  {
    XString s(t126.c_str());
    s += L"xyz";
    EXPECT_EQ(s.capacity, 130 + 25) << "operator+=";
  }
  {
    XString s(t126.c_str());
    s.Insert(L"xyz", 1);
    EXPECT_EQ(s.capacity, 130 + 32) << "Insert";
  }
  {
    XString s(t126.c_str());
    // The first insertion brings the size to exactly 128, which still fits. The second needs 129
    // and adds a quarter of that, rounded down to 32.
    s.InsertChar(L'x', 1);
    EXPECT_EQ(s.capacity, 128) << "InsertChar fits";
    s.InsertChar(L'y', 1);
    EXPECT_EQ(s.capacity, 129 + 32) << "InsertChar";
  }
  {
    XString s(t126.c_str());
    // SetLength adds no spare room: 300 units and the NUL.
    s.SetLength(300);
    EXPECT_EQ(s.capacity, 301) << "SetLength";
  }
  {
    XString s(L"keep");
    // The second argument is spare room, added when the block has to grow: 500 + 10. The later
    // call asks for 20, which 510 already covers, so its spare of 1000 is not looked at.
    s.Reserve(500, 10);
    EXPECT_EQ(s.capacity, 510);
    EXPECT_STREQ(s.GetText(), L"keep");
    s.Reserve(20, 1000);  // enough room already
    EXPECT_EQ(s.capacity, 510);
  }
  {
    XString s;
    // Unlike Assign with a shorter text, SetCapacity can lower the capacity, even below the inline
    // 128. A request for 0 is raised to 1, which leaves room for the NUL.
    s.SetCapacity(40);
    EXPECT_EQ(s.capacity, 40);
    s.SetCapacity(0);
    EXPECT_EQ(s.capacity, 1);
  }
  {
    XString s(L"abc");
    s.Append(L"");
    s.Append(nullptr);
    s.AppendText(nullptr);
    EXPECT_EQ(s.capacity, 128);
    EXPECT_STREQ(s.GetText(), L"abc");
  }
}

// itemData belongs to the object rather than to its text: the copy constructor takes it over, but
// assignments leave the target's own value in place.
TEST(XStringItemData, ConstructorsAssignmentsAndResults) {
  XString a(L"abcdef");
  EXPECT_EQ(a.itemData, 0u);
  a.itemData = 77;
  XString copy(a);
  EXPECT_EQ(copy.itemData, 77u);
  XString target(L"x");
  target.itemData = 5;
  target = a;
  EXPECT_EQ(target.itemData, 5u);
  target = L"text";
  EXPECT_EQ(target.itemData, 5u);
  target.Assign(L"other", 0);
  EXPECT_EQ(target.itemData, 5u);
  // This is an initialisation, so the copy constructor runs and not operator=, and the 5 of target
  // comes along.
  XString returned = (target += L"!");
  EXPECT_EQ(returned.itemData, 5u);
  // The source holds 77 at this point, so a 0 in the results shows that cutting and case
  // conversion start with fresh item data.
  const XString results[] = {a.Mid(1, 2), a.Left(2), a.Right(2), a.From(2), a.ToUpper(), a.ToLower(),
                             XString::FromInt(3), XString::FromDouble(1.5, 1, false)};
  for (const XString& r : results) EXPECT_EQ(r.itemData, 0u) << Str(r);
}

// Positions count from 1, and 0, negative values and positions past the end read as 0. XSTR_LAST
// cannot be -1, since that gives 0 here while XSTR_LAST gives L'c'.
TEST(XStringAccess, GetAtAndEquality) {
  XString s(L"abc");
  struct {
    int pos;
    wchar_t expected;
  } cases[] = {{1, L'a'}, {3, L'c'}, {XSTR_LAST, L'c'}, {0, 0}, {4, 0}, {-1, 0}};
  for (auto& c : cases) EXPECT_EQ(s.GetAt(c.pos), c.expected) << c.pos;

  struct {
    const wchar_t* text;
    bool equal;
  } eq[] = {{L"abc", true}, {L"ab", false}, {L"abcd", false}, {L"ABC", false}, {L"", false}, {nullptr, false}};
  for (auto& c : eq) {
    EXPECT_EQ(s == c.text, c.equal) << (c.text ? c.text : L"(null)");
    EXPECT_EQ(s != c.text, !c.equal);
  }
  // Null equals no string, not even an empty one, although constructing or assigning from null
  // yields an empty text.
  XString empty;
  EXPECT_TRUE(empty == L"");
  EXPECT_FALSE(empty == nullptr);
  EXPECT_TRUE(empty != nullptr);
}

// Folding covers the ASCII letters alone. U+00C4 and U+00E4 stay different, and so do [ and {,
// which lie 0x20 apart just like a letter pair and would match if that bit were simply ignored. A
// null text compares like an empty one.
TEST(XStringCompare, CompareNoCaseTable) {
  struct {
    const wchar_t* str;
    const wchar_t* text;
    // 0 compares the whole texts, a positive value at most that many units, and -1 as many as the
    // argument has, which makes it a prefix test: "abc" matches "ab". With -1 an empty argument
    // still does not match "abc", but gives 1.
    int maxLen;
    int expected;
  } cases[] = {
      {L"abc", L"ABC", 0, 0},     {L"abd", L"ABC", 0, 1},       {L"abb", L"ABC", 0, -1},
      {L"abc", L"ab", -1, 0},     {L"abc", L"", -1, 1},         {L"abc", L"ab", 0, 1},
      {L"ab", L"abc", 0, -1},     {L"", L"", 0, 0},             {L"", L"a", 0, -1},
      {L"", L"a", -1, -1},        {L"abcx", L"ABCY", 3, 0},     {L"abcx", L"ABCY", 4, -1},
      {L"abc", nullptr, 0, 1},    {L"\u00c4BC", L"\u00e4bc", 0, -1}, {L"[z", L"{Z", 0, -1},
      {L"Z", L"a", 0, 1},
  };
  for (auto& c : cases) {
    XString s(c.str);
    EXPECT_EQ(s.CompareNoCase(c.text, c.maxLen), c.expected)
        << std::wstring(c.str) << L" vs " << (c.text ? c.text : L"(null)") << L" max " << c.maxLen;
  }
}

// Results are positions from 1, with 0 for no match. In "abcdefcd" the search for "cd" from 4
// skips the match at 3 and finds 7, while from 8 there is one unit left and nothing fits. An empty
// search text is found at the start position, except in an empty string. Case folding is ASCII
// here too.
TEST(XStringSearch, FindTable) {
  XString s(L"abcdefcd");
  struct {
    const wchar_t* text;
    int start;
    bool ci;
    int expected;
  } cases[] = {
      {L"", 3, false, 3},     {L"x", 9, false, 0},    {L"CD", 1, true, 3},   {L"CD", 1, false, 0},
      {L"cd", 4, false, 7},   {L"cd", 8, false, 0},   {L"cde", 7, false, 0}, {L"a", 0, false, 0},
      {L"abcdefcdx", 1, false, 0}, {L"fc", 1, false, 6}, {nullptr, 1, false, 0}, {L"d", 8, false, 8},
  };
  for (auto& c : cases)
    EXPECT_EQ(s.Find(c.text, c.start, c.ci), c.expected) << (c.text ? c.text : L"(null)") << L" from " << c.start;
  XString empty;
  EXPECT_EQ(empty.Find(L"", 1), 0);
  XString umlaut(L"x\u00e4bc");
  EXPECT_EQ(umlaut.Find(L"\u00c4BC", 1, true), 0);
  EXPECT_EQ(umlaut.Find(L"BC", 1, true), 3);
}

TEST(XStringSearch, CharSearchTable) {
  XString s(L"a\\b\\c");
  EXPECT_EQ(s.FindChar(L'\\', 1), 2);
  EXPECT_EQ(s.FindChar(L'\\', 3), 4);
  EXPECT_EQ(s.FindChar(L'z', 1), 0);
  EXPECT_EQ(s.ReverseFindChar(L'\\'), 4);
  EXPECT_EQ(s.ReverseFindChar(L'a'), 1);
  EXPECT_EQ(s.ReverseFindChar(L'z'), 0);
  // The start is the position where the backward search begins, and it is included. A start past
  // the end is not pulled back to the last unit: 6 in a text of 5 gives 0.
  struct {
    int start;
    int expected;
  } rev[] = {{XSTR_LAST, 4}, {5, 4}, {3, 2}, {1, 0}, {0, 0}, {6, 0}};
  for (auto& c : rev) EXPECT_EQ(s.ReverseFindChar(L'\\', c.start), c.expected) << c.start;
}

// Mid takes the first and last position, both included, and not a count: Mid(2, 4) is "bcd". A
// last position beyond the end is cut back, but a first position of 0 gives an empty text instead
// of moving to 1.
TEST(XStringCut, MidLeftRightFromTable) {
  XString s(L"abcdef");
  struct {
    XString result;
    const wchar_t* expected;
  } cases[] = {
      {s.Mid(3, 100), L"cdef"}, {s.Mid(0, 2), L""},    {s.Mid(2, 1), L""},  {s.Mid(7, 9), L""},
      {s.Mid(2, 4), L"bcd"},    {s.Left(0), L""},      {s.Left(2), L"ab"},  {s.Left(99), L"abcdef"},
      {s.Right(0), L""},        {s.Right(2), L"ef"},   {s.Right(10), L"abcdef"}, {s.From(4), L"def"},
      {s.From(7), L""},         {s.From(1), L"abcdef"},
  };
  for (auto& c : cases) EXPECT_EQ(Str(c.result), c.expected);
  std::wstring t = Repeat(L'q', 300);
  XString big(t.c_str());
  // A cut-out text gets exactly the room it needs: 201 for 200 units, while 127 units and the NUL
  // still fit the inline buffer.
  XString m = big.Mid(1, 200);
  EXPECT_EQ(m.capacity, 201);
  XString m2 = big.Mid(1, 127);
  EXPECT_EQ(m2.capacity, 128);
  EXPECT_EQ(m2.text, m2.inlineBuffer);
}

TEST(XStringEdit, EditingTable) {
  // Delete takes first and last position, both included. Insert puts the text before the given
  // position, so length + 1 (7 here) appends, and anything beyond leaves the string as it was.
  // Calls with positions out of range or in reversed order change nothing.
  struct Case {
    const char* name;
    // A lambda without captures converts to a plain function pointer, so the table can hold each
    // edit next to its result.
    void (*edit)(XString&);
    const wchar_t* expected;
  } cases[] = {
      {"Delete(2,3)", [](XString& s) { s.Delete(2, 3); }, L"adef"},
      {"Delete(0,2)", [](XString& s) { s.Delete(0, 2); }, L"abcdef"},
      {"Delete(3,2)", [](XString& s) { s.Delete(3, 2); }, L"abcdef"},
      {"Delete(7,8)", [](XString& s) { s.Delete(7, 8); }, L"abcdef"},
      {"Delete(1,6)", [](XString& s) { s.Delete(1, 6); }, L""},
      {"Insert XY at 7", [](XString& s) { s.Insert(L"XY", 7); }, L"abcdefXY"},
      {"Insert XY at 1", [](XString& s) { s.Insert(L"XY", 1); }, L"XYabcdef"},
      {"Insert XY at 3", [](XString& s) { s.Insert(L"XY", 3); }, L"abXYcdef"},
      {"Insert XY at 8", [](XString& s) { s.Insert(L"XY", 8); }, L"abcdef"},
      {"Insert XY at 0", [](XString& s) { s.Insert(L"XY", 0); }, L"abcdef"},
      {"Insert null", [](XString& s) { s.Insert(nullptr, 1); }, L"abcdef"},
      {"InsertChar Z end", [](XString& s) { s.InsertChar(L'Z', XSTR_LAST); }, L"abcdefZ"},
      {"InsertChar Z 1", [](XString& s) { s.InsertChar(L'Z', 1); }, L"Zabcdef"},
      {"InsertChar Z 9", [](XString& s) { s.InsertChar(L'Z', 9); }, L"abcdef"},
      {"DropLeft(2)", [](XString& s) { s.DropLeft(2); }, L"cdef"},
      {"DropLeft(6)", [](XString& s) { s.DropLeft(6); }, L""},
      {"DropLeft(0)", [](XString& s) { s.DropLeft(0); }, L"abcdef"},
      {"DropRight(2)", [](XString& s) { s.DropRight(2); }, L"abcd"},
      {"DropRight(9)", [](XString& s) { s.DropRight(9); }, L""},
      {"DropRight(0)", [](XString& s) { s.DropRight(0); }, L"abcdef"},
      {"DropRight(-3)", [](XString& s) { s.DropRight(-3); }, L"abcdef"},
      {"SetLength(8)", [](XString& s) { s.SetLength(8); }, L"abcdef  "},
      {"SetLength(2)", [](XString& s) { s.SetLength(2); }, L"ab"},
      {"SetLength(-1)", [](XString& s) { s.SetLength(-1); }, L"abcdef"},
      {"SetLength(8,*,pad)", [](XString& s) { s.SetLength(8, L'*', true); }, L"abcdef**"},
      {"SetLength(8,*,nopad)", [](XString& s) { s.SetLength(8, L'*', false); }, L"abcdef"},
      {"SetLength(3,*,nopad)", [](XString& s) { s.SetLength(3, L'*', false); }, L"abc"},
  };
  for (auto& c : cases) {
    // A fresh string for each case keeps the edits independent of their order in the table.
    XString s(L"abcdef");
    c.edit(s);
    EXPECT_EQ(Str(s), c.expected) << c.name;
    EXPECT_EQ(s.size, s.GetLength() + 1);
    EXPECT_EQ(s.text[s.size - 1], 0) << c.name;
  }
}

// DeleteChar returns the removed unit, or 0 when the position does not exist. After the first two
// calls "b" is left, so position 2 is past the end and the text stays. Trimming removes spaces but
// stops at a tab.
TEST(XStringEdit, DeleteCharAndTrim) {
  XString s(L"abc");
  EXPECT_EQ(s.DeleteChar(XSTR_LAST), L'c');
  EXPECT_EQ(s.DeleteChar(1), L'a');
  EXPECT_EQ(s.DeleteChar(2), 0);
  EXPECT_STREQ(s.GetText(), L"b");
  struct {
    const wchar_t* in;
    const wchar_t* left;
    const wchar_t* right;
  } trims[] = {
      {L"  ab  ", L"ab  ", L"  ab"}, {L"\tab", L"\tab", L"\tab"}, {L"   ", L"", L""}, {L"", L"", L""},
      {L"ab\t ", L"ab\t ", L"ab\t"},
  };
  for (auto& c : trims) {
    XString l(c.in), r(c.in);
    l.TrimLeft();
    r.TrimRight();
    EXPECT_STREQ(l.GetText(), c.left);
    EXPECT_STREQ(r.GetText(), c.right);
  }
}

// The search goes on behind the inserted text. Otherwise replacing "a" with "aa" would find its
// own output again and not end, and "xxxx" would shrink to "x" rather than "xx". An empty or null
// search text changes nothing, while a null replacement deletes the matches.
TEST(XStringEdit, ReplaceTable) {
  struct {
    const wchar_t* in;
    const wchar_t* find;
    const wchar_t* with;
    bool ci;
    const wchar_t* expected;
  } cases[] = {
      {L"aXa", L"a", L"aa", false, L"aaXaa"}, {L"aAa", L"A", L"b", true, L"bbb"},
      {L"aAa", L"A", L"b", false, L"aba"},    {L"abc", L"", L"x", false, L"abc"},
      {L"abc", nullptr, L"x", false, L"abc"}, {L"a.b.c", L".", L"", false, L"abc"},
      {L"a.b.c", L".", nullptr, false, L"abc"}, {L"xxxx", L"xx", L"x", false, L"xx"},
      {L"Hello World", L"WORLD", L"There", true, L"Hello There"},
      {L"aaa", L"a", L"A", true, L"AAA"},     {L"\u00e4\u00c4", L"\u00c4", L"x", true, L"\u00e4x"},
      {L"[a] [A]", L"[A]", L"z", true, L"z z"},
  };
  for (auto& c : cases) {
    XString s(c.in);
    s.Replace(c.find, c.with, c.ci);
    EXPECT_EQ(Str(s), c.expected) << c.in;
  }
}

TEST(XStringCase, UpperAndLowerAreAsciiOnly) {
  XString s(L"\u00e4bc-Xyz");
  // The string returned by ToUpper is a temporary that lives until the end of the assertion's
  // expression. Its GetText pointer may be used there but not kept.
  EXPECT_STREQ(s.ToUpper().GetText(), L"\u00e4BC-XYZ");
  EXPECT_STREQ(s.ToLower().GetText(), L"\u00e4bc-xyz");
  XString u(L"\u00c4BC");
  EXPECT_NE(u.CompareNoCase(L"\u00e4bc", 0), 0);
}

// The split is at the first {_._}, which goes into neither part, and a second marker stays in the
// second part. Without a marker the whole text is the first part and the second is emptied, which
// the initial "old" makes visible.
TEST(XStringTemplate, SplitOutputTemplateTable) {
  struct {
    const wchar_t* in;
    const wchar_t* first;
    const wchar_t* second;
  } cases[] = {
      {L"C:\\Out\\{_._}[origfilename]", L"C:\\Out\\", L"[origfilename]"},
      {L"C:\\Out\\", L"C:\\Out\\", L""},
      {L"{_._}x", L"", L"x"},
      {L"a{_._}", L"a", L""},
      {L"a{_._}b{_._}c", L"a", L"b{_._}c"},
      {L"", L"", L""},
  };
  for (auto& c : cases) {
    XString s(c.in), first(L"old"), second(L"old");
    s.SplitOutputTemplate(first, second);
    EXPECT_STREQ(first.GetText(), c.first) << c.in;
    EXPECT_STREQ(second.GetText(), c.second) << c.in;
    XString f2, s2;
    SplitOutputTemplate(s, f2, s2);
    EXPECT_STREQ(f2.GetText(), c.first);
    EXPECT_STREQ(s2.GetText(), c.second);
  }
  // The string itself may receive one of the parts.
  XString self(L"base\\{_._}name"), rest;
  // Here the first output is the source itself, so the second part has to be read before the first
  // one is stored. Otherwise "name" would be lost.
  self.SplitOutputTemplate(self, rest);
  EXPECT_STREQ(self.GetText(), L"base\\");
  EXPECT_STREQ(rest.GetText(), L"name");
}

TEST(XStringConvert, MultiByteForms) {
  const char utf8[] = {char(0xC3), char(0xA9), 0};
  XString e = XString::FromMultiByte(utf8, true);
  EXPECT_EQ(e.size, 2);
  EXPECT_EQ(e.text[0], wchar_t(0x00E9));

  std::string longUtf8;
  for (int i = 0; i < 200; ++i) longUtf8 += "\xE2\x82\xAC";  // euro sign, 3 bytes each
  // The capacity follows the 600 input bytes and not the 200 units they decode to, so it is larger
  // than the final text needs.
  XString euros = XString::FromMultiByte(longUtf8.c_str(), true);
  EXPECT_EQ(euros.capacity, 603);
  EXPECT_EQ(euros.GetLength(), 200);
  EXPECT_EQ(euros.GetAt(200), wchar_t(0x20AC));

  XString null = XString::FromMultiByte(nullptr, true);
  EXPECT_EQ(null.size, 1);
  XString ansi = XString::FromMultiByte("plain text", false);
  EXPECT_STREQ(ansi.GetText(), L"plain text");

  XString a;
  a = "from ansi";
  EXPECT_STREQ(a.GetText(), L"from ansi");
  a.AssignAnsi(nullptr);
  EXPECT_STREQ(a.GetText(), L"");

  const char counted[] = {'a', 'b', 'c', 'd'};  // no NUL
  // The count is the sole limit, as the array has no NUL. Here 0 means no bytes at all, whereas
  // Assign measures the text when it is given 0.
  EXPECT_STREQ(XString::FromAnsiBytes(counted, 3).GetText(), L"abc");
  EXPECT_STREQ(XString::FromAnsiBytes(counted, 0).GetText(), L"");
  XByteBuffer buf;
  buf.Assign("bytes!", 5);
  EXPECT_STREQ(XString::FromByteBuffer(buf).GetText(), L"bytes");
  XByteBuffer empty;
  EXPECT_STREQ(XString::FromByteBuffer(empty).GetText(), L"");
}

TEST(XStringConvert, AnsiCacheAndCopies) {
  XString s(L"Hello");
  const char* a = s.GetAnsi();
  EXPECT_STREQ(a, "Hello");
  // The cache size is the narrow text with its NUL plus 4 bytes: 10 for "Hello" and 7 for "Hi".
  // The cache is rebuilt after the text changes, so the pointer from the first call is not read
  // again.
  EXPECT_EQ(s.ansiCacheSize, 6 + 4);
  s = L"Hi";
  EXPECT_STREQ(s.GetAnsi(), "Hi");
  EXPECT_EQ(s.ansiCacheSize, 3 + 4);
  char out[16];
  s.CopyAnsiTo(out);
  EXPECT_STREQ(out, "Hi");
  // The L'z' values show that CopyTo writes the NUL itself. It takes no size, so the caller must
  // provide enough room for the text and its NUL.
  wchar_t wout[8] = {L'z', L'z', L'z', L'z'};
  s.CopyTo(wout);
  EXPECT_STREQ(wout, L"Hi");
  XString empty;
  EXPECT_STREQ(empty.GetAnsi(), "");
}

// Digits of either case are read up to the first unit that is no hex digit, so "12G4" gives 0x12.
// No prefix is understood: "0x1F" stops at the x with 0. Unlike ToInt, a leading space is not
// skipped.
TEST(XStringConvert, HexToIntTable) {
  struct {
    const wchar_t* in;
    int64_t expected;
  } cases[] = {{L"1F", 31},           {L"ff", 255}, {L"0x1F", 0}, {L"", 0}, {L"7fffffffffffffff", INT64_MAX},
               {L"12G4", 0x12},       {L"aBcD", 0xABCD}, {L" 1", 0}};
  for (auto& c : cases) EXPECT_EQ(XString(c.in).HexToInt(), c.expected) << c.in;
}

// With XSTR_LAST the whole text is copied along with its NUL. With a count just those units are
// written and no NUL, as the remaining L'#' at index 2 shows, so the caller has to terminate the
// text. A null source or a count of 0 leaves the target alone.
TEST(XStringCopyChars, CountAndSentinel) {
  wchar_t dst[8];
  for (auto& c : dst) c = L'#';
  CopyChars(dst, L"abc", XSTR_LAST);
  EXPECT_STREQ(dst, L"abc");
  for (auto& c : dst) c = L'#';
  CopyChars(dst, L"abcdef", 2);
  EXPECT_EQ(dst[0], L'a');
  EXPECT_EQ(dst[1], L'b');
  EXPECT_EQ(dst[2], L'#');
  CopyChars(dst, nullptr, 3);
  EXPECT_EQ(dst[0], L'a');
  CopyChars(dst, L"zz", 0);
  EXPECT_EQ(dst[0], L'a');
}

// A text that points into the string's own buffer must be read before the
// old block is released or the units are moved.
TEST(XStringSelfReference, OwnTextAsArgument) {
  std::wstring t100 = Repeat(L'k', 100);
  {
    XString s(t100.c_str());
    // The source is in the inline buffer, and 200 units do not fit there, so the text moves to the
    // heap during the call.
    s += s;  // 200 units: grows while reading itself
    EXPECT_EQ(Str(s), t100 + t100);
  }
  {
    XString s(t100.c_str());
    // The first unit appended lands on the NUL that also ends the source, so the length must be
    // known before copying starts.
    s.Append(s.GetText());
    EXPECT_EQ(Str(s), t100 + t100);
  }
  {
    XString s(t100.c_str());
    s.AppendText(s.GetText() + 50);
    EXPECT_EQ(Str(s), t100 + Repeat(L'k', 50));
  }
  {
    XString s(L"abcdef");
    // There is no growth here, but opening the gap shifts "bcdef" by three places, and the source
    // "def" lies inside that part.
    s.Insert(s.GetText() + 3, 2);  // "def" before position 2
    EXPECT_STREQ(s.GetText(), L"adefbcdef");
  }
  {
    // These 128 units already fill a heap block of 129, so inserting two more forces a new block
    // while the source still points into the old one.
    std::wstring big = Repeat(L'z', 126) + L"AB";
    XString s(big.c_str());
    s.Insert(s.GetText() + 126, 1);  // growth: "AB" read before the block moves
    EXPECT_EQ(Str(s), L"AB" + big);
  }
  {
    XString s(L"abcdef");
    s.Assign(s.GetText() + 2, 0);  // overlapping copy
    EXPECT_STREQ(s.GetText(), L"cdef");
  }
  {
    XString s(L"a-b-c");
    // The search text is part of what gets rewritten, so it must keep its value while the edit
    // runs. All of "-b-c" is replaced by one "+".
    s.Replace(s.GetText() + 1, L"+", false);  // find text "-b-c" taken from the string
    EXPECT_STREQ(s.GetText(), L"a+");
  }
  {
    XString s(L"name");
    s.Format(L"[%s|%d]", s.GetText(), 7);
    EXPECT_STREQ(s.GetText(), L"[name|7]");
  }
  {
    XString s(L"x%sy");
    // Here the format itself is the string's own text, so it must stay readable until the result
    // is complete.
    s.Format(s.GetText(), L"Q");
    EXPECT_STREQ(s.GetText(), L"xQy");
  }
}
