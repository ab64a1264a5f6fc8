// The naming template engine: fields, escapes, passes and functions.
#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Naming.h"
#include "Registry.h"

namespace {

// A list of name and value pairs rather than a map, because order and repeats matter: with "title"
// and then "TITLE" in the set, "[title]" must give the first one's value.
typedef std::vector<std::pair<const wchar_t*, const wchar_t*>> Tags;

// Adds the pairs in list order, duplicates included, so that a test decides which of two equal
// names comes first.
void Fill(XTagSet& set, const Tags& tags) {
  for (const auto& t : tags) set.Add(t.first, t.second);
}

// Runs one expansion on a set built just for it, so no test sees another's tags. Extra names are
// further texts to replace, written exactly as they appear in the template, brackets included.
// Without any, and with passExtras false, the engine gets a null list instead of an empty one.
XString Expand(const wchar_t* templ, const Tags& tags,
               const std::vector<const wchar_t*>& extras = {}, bool passExtras = false) {
  XTagSet set;
  Fill(set, tags);
  XStringList names;
  for (const wchar_t* n : extras) names.Add(n);
  return ExpandNamingTemplate(XString(templ), set, (passExtras || !extras.empty()) ? &names : nullptr);
}

// One row of the table. The extras come last so that a row can leave them out and get an empty
// list. The pointers refer to string literals, which outlive the table.
struct Case {
  const wchar_t* templ;
  Tags tags;
  const wchar_t* expected;
  std::vector<const wchar_t*> extras;
};

// "\r" separates the values of a multi-value tag. This one gives "A" for "[artist]" but "A & B"
// for "[tags]artist, & []".
const Tags kArtistAB = {{L"artist", L"A\rB"}};
// The folder functions read "origpath" and count from 1. "[FRONTFOLDER]1[]" is "C:",
// "[BACKFOLDER]1[]" is "Holiday", and 0 or 4 gives nothing because there are three parts.
const Tags kFolder = {{L"origpath", L"C:\\Videos\\Holiday"}};

// The table is a function-local static, built on the first call and then shared by reference. Rows
// stand on their own, so they can be added or moved freely.
const std::vector<Case>& Cases() {
  // Numbers show the finer rules. Track "05/009" gives "05" padded and "5" unpadded, with a total
  // of "009" that becomes "09" unpadded: unpadding drops one leading zero, not all of them. That
  // is also why an unpadded "0" is empty. A track without "/" has an empty total.
  static const std::vector<Case> cases = {
      // Fields, letter case, missing tags, repeats.
      {L"[artist] - [title]", {{L"artist", L"A"}, {L"title", L"T"}}, L"A - T"},
      {L"X[ARTIST]y [Artist]", {{L"artist", L"Abc"}}, L"XAbcy Abc"},
      {L"a[genre]b", {}, L"ab"},
      {L"[title][title]", {{L"title", L"T"}}, L"TT"},
      {L"[album artist]|[album]", {{L"album", L"Al"}, {L"Album Artist", L"AA"}}, L"AA|Al"},
      {L"[title]", {{L"title", L"first"}, {L"TITLE", L"second"}}, L"first"},
      {L"", {{L"title", L"T"}}, L""},
      {L"plain Text", {}, L"plain Text"},
      {L"[origdrive][origpath]\\[origfilename].[extension]",
       {{L"origdrive", L"C:\\"}, {L"origpath", L"Videos\\Sub"}, {L"origfilename", L"clip"},
        {L"extension", L"mp4"}},
       L"C:\\Videos\\Sub\\clip.mp4"},
      {L"[author]/[show]/[network]/[synopsis]",
       {{L"author", L"au"}, {L"show", L"sh"}, {L"network", L"ne"}, {L"synopsis", L"sy"}},
       L"au/sh/ne/sy"},
      {L"[encoder+][k_bitrate][channels_subone]",
       {{L"encoder+", L"e"}, {L"k_bitrate", L"128"}, {L"channels_subone", L"1"}}, L"e1281"},

      // Multi-value tags.
      {L"[artist]", kArtistAB, L"A"},
      {L"[tags]artist,_COMMA_ []", kArtistAB, L"A, B"},
      {L"[tags]artist, & []", kArtistAB, L"A & B"},
      {L"[tags]artist[]", kArtistAB, L""},
      {L"[TAGS]artist,a,b[]x", kArtistAB, L"x"},
      {L"[tags]missing,+[]", kArtistAB, L""},
      {L"[tags]artist,-", kArtistAB, L"[tags]artist,-"},

      // [tag].
      {L"[tag]Encoded By[]", {{L"encoded by", L"X"}}, L"X"},
      {L"[TAG]artist[]", kArtistAB, L"A"},
      {L"x[tag]artist", kArtistAB, L"x[tag]artist"},
      {L"[tag]artist[] [tag]title", kArtistAB, L"A [tag]title"},

      // Track, disc and compilation rules.
      {L"[track]|[track_unpad]|[track_total]|[track_total_unpad]", {{L"track", L" 3 / 12 "}},
       L"03|3|12|12"},
      {L"[track]|[track_total]|[track_total_unpad]", {{L"track", L"7"}}, L"07||"},
      {L"[track]", {{L"track", L"10"}}, L"10"},
      {L"[track]|[track_unpad]|[track_total]|[track_total_unpad]", {{L"track", L"05/009"}},
       L"05|5|009|09"},
      {L"<[track_unpad]>", {{L"track", L"0"}}, L"<>"},
      {L"[track]", {}, L""},
      {L"[track]", {{L"track", L"4/9\r5/9"}}, L"04"},
      {L"[disc]-[disc_total]", {{L"disc", L"1/2"}}, L"1-2"},
      {L"[disc]|[disc_total]", {{L"disc", L"3"}}, L"3|"},
      {L"[compilation]", {{L"compilation", L"YES"}}, L"1"},
      {L"[compilation]", {{L"compilation", L"2"}}, L"1"},
      {L"[compilation]", {{L"compilation", L"no"}}, L"no"},
      {L"[compilation]", {{L"compilation", L"TRUE"}}, L"TRUE"},
      {L"[compilation]|[tag]Compilation[]", {{L"Compilation", L"yes"}, {L"compilation", L"x"}},
       L"1|1"},

      // Escapes.
      {L"[artist]", {{L"artist", L"Smith, John"}}, L"Smith, John"},
      {L"[artist]", {{L"artist", L"[Live]"}}, L"[Live]"},
      {L"[artist]", {{L"artist", L"[title]"}, {L"title", L"T"}}, L"[title]"},
      {L"[artist]", {{L"artist", L"[UPPER]x[]"}}, L"[UPPER]x[]"},
      {L"[artist]", {{L"artist", L"AC/DC\\Live"}}, L"AC-DC-Live"},
      {L"[origpath]|[origfilename]|[origdrive]",
       {{L"origpath", L"a\\b/c"}, {L"origfilename", L"d/e"}, {L"origdrive", L"\\\\s\\"}},
       L"a\\b/c|d/e|\\\\s\\"},
      {L"a<comma_>b<BRACKETS_>c]", {}, L"a,b[c]"},
      {L"[tags]artist,\\[]", {{L"artist", L"a/b\rc"}}, L"a-b\\c"},

      // Extra names.
      {L"[mood2]|[mood]", {{L"[mood2]", L"M\\x"}, {L"mood", L"m\\y"}}, L"M\\x|m-y", {L"[mood2]"}},
      {L"[Mood2]", {{L"[Mood2]", L"M"}}, L"[Mood2]", {L"[Mood2]"}},
      {L"[MOOD2]", {{L"[mood2]", L"M"}}, L"M", {L"[mood2]"}},
      {L"[a][b]", {{L"[a]", L"1"}, {L"[b]", L"2"}}, L"12", {L"[a]", L"[b]"}},

      // Legacy first arguments.
      {L"[IFVALUE][tag]artist[],yes,no[]", kArtistAB, L"yes"},
      {L"[IFVALUE][tag]artist[],yes,no[]", {}, L"no"},
      {L"[ifvalue][TAG]artist[],y,n[]", kArtistAB, L"y"},
      {L"[IFVALUE][artist],yes,no[]", kArtistAB, L"yes"},
      {L"[IFVALUE]artist,yes,no[]", kArtistAB, L"yes"},
      {L"[IFEQUALS][artist],b,match[]", kArtistAB, L"match"},
      {L"[IFEQUALS][tag]artist[],b,match[]", kArtistAB, L"match"},
      {L"[IF!EQUALS][artist],c,differs[]", kArtistAB, L"differs"},

      // Function nesting and order.
      {L"[UPPER]ab[LOWER]CD[]ef[]", {}, L"ABCDEF"},
      {L"[upper]x[] [Lower]Y[]", {}, L"X y"},
      {L"[UPPER][RIGHT]3,[title][][]", {{L"title", L"hello"}}, L"LLO"},
      {L"[LOWER]X [UPPER]abc[]", {}, L"[LOWER]X ABC"},

      // Unclosed and unknown forms stay as written.
      {L"[UPPER]abc", {}, L"[UPPER]abc"},
      {L"[UPPER]abc[] [LOWER]X", {}, L"[UPPER]abc[] [LOWER]X"},
      {L"a[]b [foo] [DEL]", {}, L"a[]b [foo] [DEL]"},
      {L"[tag][tags]", {}, L"[tag][tags]"},

      // Each function.
      {L"[RIGHT]2,abcde[]|[RIGHT]9,abcde[]|[RIGHT]0,abcde[]|[RIGHT]-1,abcde[]", {},
       L"de|abcde||"},
      {L"[GRAB]2,3,abcde[]|[GRAB]2,0,abcde[]|[GRAB]4,9,abcde[]|[GRAB]6,7,abcde[]|[GRAB]3,2,abcde[]",
       {}, L"bc|bcde|de||"},
      {L"[TRIM]  a b  []|", {}, L"a b|"},
      {L"[DEL]2,3,abcde[]|[DEL]4,9,abcde[]|[DEL]0,2,abcde[]|[DEL]3,1,abcde[]|[DEL]2,0,abcde[]",
       {}, L"ade|abc|abcde|abcde|a"},
      {L"[SETLEN]3,48,0,7[]|[SETLEN]4,0,0,ab[]|[SETLEN]2,0,0,123[]|[SETLEN]-1,0,0,123[]", {},
       L"007|ab  |12|123"},
      {L"[SETLEN]4,0,95,ab[]|[SETLEN]3,0,0,abc[]|[SETLEN]3,65,66,x[]", {}, L"ab__|abc|AAx"},
      {L"[IFCOMP]c[]|[IF!COMP]n[]", {{L"compilation", L"1"}}, L"c|"},
      {L"[IFCOMP]c[]|[IF!COMP]n[]", {{L"compilation", L"yes"}}, L"c|"},
      {L"[IFCOMP]c[]|[IF!COMP]n[]", {{L"compilation", L"TRUE"}}, L"c|"},
      {L"[IFCOMP]c[]|[IF!COMP]n[]", {{L"compilation", L"0"}}, L"|n"},
      {L"[IFCOMP]c[]|[IF!COMP]n[]", {{L"compilation", L"no"}}, L"|n"},
      {L"[IFCOMP]c[]|[IF!COMP]n[]", {{L"compilation", L"False"}}, L"|n"},
      {L"[IFCOMP]c[]|[IF!COMP]n[]", {}, L"|n"},
      {L"[IFMULTI]m[]|[IF!MULTI]s[]", {{L"disc", L"1/2"}}, L"m|"},
      {L"[IFMULTI]m[]|[IF!MULTI]s[]", {{L"disc", L"1/1"}}, L"|s"},
      {L"[IFMULTI]m[]|[IF!MULTI]s[]", {{L"disc", L"1"}}, L"|s"},
      {L"[IFMULTI]m[]|[IF!MULTI]s[]", {}, L"|s"},
      {L"[IFEQUALS]artist,b,yes[]|[IFEQUALS]artist,c,yes[]|[IF!EQUALS]artist,c,no[]", kArtistAB,
       L"yes||no"},
      {L"[IFEQUALS]x,X,same[]|[IFEQUALS]artist,a,p_COMMA_q[]|[IFEQUALS]artist,a,r,s[]",
       kArtistAB, L"same|p,q|r,s"},
      {L"[IFEQUALS]artist,AC/DC,yes[]", {{L"artist", L"AC/DC"}}, L"yes"},
      // A tag that is there but empty holds the empty value; an absent one holds none.
      {L"[IFEQUALS]genre,,empty[]|[IF!EQUALS]genre,,set[]", {{L"genre", L""}}, L"empty|"},
      {L"[IFEQUALS]genre,,empty[]|[IF!EQUALS]genre,,set[]", {}, L"|set"},
      {L"[IFEQUALS]artist,,e[]|[IFEQUALS]artist,,f[]", {{L"artist", L"A\r\rB"}}, L"e|f"},
      {L"[IF][artist],=,a,then,else[]", {{L"artist", L"A"}}, L"then"},
      {L"[IF]abc,len<,4,y,n[]|[IF]abc,len>,2,y,n[]|[IF]abc,len=,3,y,n[]|[IF]abc,len=,4,y,n[]",
       {}, L"y|y|y|n"},
      {L"[IF]abc,LEN<,4,y,n[]|[IF],=,,t,e[]|[IF]a,?,a,t,e[]|[IF]a,,a,t,e[]", {}, L"n|t|e|e"},
      {L"[IF]a,=,b,t,x_COMMA_y[]|[IF]a,=,b,t,x,y[]|[IF]a,=,A,t_COMMA_u,e[]", {},
       L"x,y|x,y|t,u"},
      {L"[IFVALUE]artist,set,empty[]|[IFVALUE]genre,set,empty[]", kArtistAB, L"set|empty"},
      {L"[TRIMFIRSTFOLDER]C:\\Videos\\Holiday[]|[TRIMFIRSTFOLDER]Videos[]", {},
       L"Videos\\Holiday|"},
      {L"[TRIMFIRSTFOLDER][origpath][]", {{L"origpath", L"C:\\A\\B\\C"}}, L"A\\B\\C"},
      {L"[TRIMLASTFOLDER]C:\\Videos\\Holiday[]|[TRIMLASTFOLDER]C:\\[]", {},
       L"C:\\Videos\\|C:\\"},
      {L"[MAXLENGTH]5,[artist][]|[MAXLENGTH]7,[artist][]|[MAXLENGTH]-1,[artist][]",
       {{L"artist", L"Smith, John"}}, L"Smith|Smith, |Smith, John"},
      {L"[FRONTFOLDER]1[]|[BACKFOLDER]1[]|[FRONTFOLDER]4[]|[BACKFOLDER]4[]|[FRONTFOLDER]0[]",
       kFolder, L"C:|Holiday|||"},
      {L"[FRONTFOLDER]2[]|[BACKFOLDER]3[]", kFolder, L"Videos|C:"},
      // Folder items are not escaped: their comma splits the enclosing arguments.
      {L"[IFVALUE]x,[BACKFOLDER]2[],none[]", {{L"origpath", L"C:\\a,b\\x"}}, L"b,none"},
      {L"[REPLACE]o,0,Foo Boo[]|[REPLACE]O,0,foo[]|[REPLACE],x,abc[]", {}, L"F00 B00|f00|abc"},
      {L"[REPLACE]a,b,[artist][]", {{L"artist", L"a,A"}}, L"b,b"},
      {L"[WORD][artist],1[]", {{L"artist", L"Smith, John"}}, L"Smith"},
      {L"[WORD]Smith; John Doe,2[]|[WORD]Smith; John Doe,1[]", {}, L"Smith; John|Smith"},
      {L"[WORD]one two,0[]|[WORD]one two,5[]|[WORD]one,1[]|[WORD]a  b c,2[]", {},
       L"one two|one two|one|a  b"},
  };
  // Padding in "[SETLEN]" takes a length, a left and a right character code, then the text.
  // "3,48,0,7" gives "007", "4,0,95,ab" gives "ab__", the left code wins when both are set, and
  // two zeros pad with spaces on the right. "[GRAB]" and "[DEL]" take a first and last position,
  // counted from 1 and both included, where a last position of 0 means up to the end:
  // "[GRAB]2,3,abcde[]" is "bc" and "[DEL]2,0,abcde[]" is "a".
  return cases;
}

// Inner functions are worked out before the ones around them: in "[UPPER][RIGHT]3,[title][][]"
// with the title "hello", "[RIGHT]" gives "llo" and "[UPPER]" then "LLO". A "[]" closes the
// nearest open function to its left, so "[LOWER]X [UPPER]abc[]" leaves "[LOWER]X" as written.
TEST(Naming, ExpandTable) {
  for (const Case& c : Cases()) {
    // A tag value must not be read as template text. An artist of "[title]" comes out as "[title]"
    // even when a title exists, because its brackets and commas are held as escapes until the end.
    // The escape words work in a template too, in either letter case: "a<comma_>b<BRACKETS_>c]"
    // gives "a,b[c]".
    XString r = Expand(c.templ, c.tags, c.extras);
    EXPECT_STREQ(c.expected, r.text) << "template: " << testing::PrintToString(std::wstring(c.templ));
  }
}

// Expansion escapes values and turns a compilation value of "yes" into "1". Both changes must stay
// inside the call, since the caller may use the same set for more than one name.
TEST(Naming, CallersSetIsNotChanged) {
  XTagSet set;
  set.Add(L"artist", L"a,b[c]\\d/e");
  set.Add(L"compilation", L"yes");
  XString r = ExpandNamingTemplate(XString(L"[artist][compilation]"), set, nullptr);
  // Comma and brackets return as they were, "\\" and "/" each become "-", and the final "1" is the
  // rewritten "yes".
  EXPECT_STREQ(L"a,b[c]-d-e1", r.text);
  // ASSERT, because the next lines index into the set and would make no sense with fewer entries.
  ASSERT_EQ(2, set.GetCount());
  EXPECT_STREQ(L"a,b[c]\\d/e", set.GetAt(0)->value.text);
  EXPECT_STREQ(L"yes", set.GetAt(1)->value.text);
}

// Tries the helpers directly, so a failure here points to the helper while one in the table may
// come from any pass.
TEST(Naming, SupportOperations) {
  EXPECT_STREQ(L"a", FirstTagValue(XString(L"a\rb")).text);
  EXPECT_STREQ(L"ab", FirstTagValue(XString(L"ab")).text);
  EXPECT_STREQ(L"3", TrackNumberPart(XString(L" 3 / 12 "), false).text);
  EXPECT_STREQ(L"12", TrackNumberPart(XString(L" 3 / 12 "), true).text);
  EXPECT_STREQ(L"7", TrackNumberPart(XString(L"7"), false).text);
  EXPECT_STREQ(L"", TrackNumberPart(XString(L"7"), true).text);
  EXPECT_STREQ(L"\\", PathSeparator().text);

  // Arguments are consumed from the front: each call moves one into the first parameter and leaves
  // the rest in the second, without the comma between them.
  XString args(L"a,b,c");
  XString one;
  TakeNamingArgument(one, args, false);
  EXPECT_STREQ(L"a", one.text);
  EXPECT_STREQ(L"b,c", args.text);
  // With true the whole remainder is taken, commas included. A last argument can contain commas
  // this way, as in "[IFEQUALS]artist,a,r,s[]", which gives "r,s".
  TakeNamingArgument(one, args, true);
  EXPECT_STREQ(L"b,c", one.text);
  EXPECT_STREQ(L"", args.text);
  // Nothing is left to take, and the old "b,c" must be overwritten with an empty text, not kept.
  TakeNamingArgument(one, args, false);
  EXPECT_STREQ(L"", one.text);

  // The entry to keep sits between two that go, in different letter case, so a loop that loses its
  // place after a removal would show up.
  XTagSet set;
  set.Add(L"Compilation", L"1");
  set.Add(L"x", L"2");
  set.Add(L"COMPILATION", L"3");
  EXPECT_TRUE(RemoveCompilationTags(set));
  ASSERT_EQ(1, set.GetCount());
  EXPECT_STREQ(L"x", set.GetAt(0)->name.text);
  // The result tells whether something was removed, so a second call on the same set returns
  // false.
  EXPECT_FALSE(RemoveCompilationTags(set));

  EXPECT_TRUE(IsNamingTrue(XString(L"yes")));
  // "00" counts as true: the text is compared, not its numeric value. An empty text is false.
  EXPECT_TRUE(IsNamingTrue(XString(L"00")));
  EXPECT_FALSE(IsNamingTrue(XString(L"FALSE")));
  EXPECT_FALSE(IsNamingTrue(XString(L"")));
}

// The older forms wrapped the tag name in "[tag]...[]" or in brackets. They must become a plain
// name before fields are expanded, or the function would see only the first value. With artist
// "A\rB", "[IFEQUALS][artist],b,match[]" matches only because the name reaches the function and
// both values are compared.
TEST(Naming, LegacyRewritesOnTheirOwn) {
  // Two occurrences in one template check that the rewrite goes on after the first.
  XString t(L"[IFVALUE][tag]artist[],a,b[] [IFVALUE][tag]title[],c,d[]");
  RewriteLegacyTagArgument(t, L"[IFVALUE]");
  EXPECT_STREQ(L"[IFVALUE]artist,a,b[] [IFVALUE]title,c,d[]", t.text);
  // The first function is in lower case: it must be found all the same and keep its own spelling,
  // with just the brackets around the name removed.
  XString u(L"[ifequals][artist],x,y[][IFEQUALS][genre],z[]");
  RewriteLegacyBracketArgument(u, L"[IFEQUALS]");
  EXPECT_STREQ(L"[ifequals]artist,x,y[][IFEQUALS]genre,z[]", u.text);
}

// A "/" in a tag value was left in place and made a folder of its own.
TEST(NamingFaults, SlashInATagValueNeverAddsAFolder) {
  // The number tags must be split at "/" before that character is replaced by "-". Otherwise
  // "3/12" would become "3-12" and "[track_total]" would have nothing to split at. In the expected
  // "03-12" the dash comes from the template.
  const Tags tags = {{L"artist", L"../../Windows/x"}, {L"title", L"a/b\rc/d"},
                     {L"track", L"3/12"}, {L"disc", L"1/2"}, {L"origpath", L"V/W"}};
  struct {
    const wchar_t* templ;
    const wchar_t* expected;
  } cases[] = {
      {L"[artist]", L"..-..-Windows-x"},
      {L"[tag]title[]", L"a-b"},
      {L"[tags]title,+[]", L"a-b+c-d"},
      {L"[UPPER][artist][]", L"..-..-WINDOWS-X"},
      // Track and disc numbers still split at their own '/'.
      {L"[track]-[track_total]|[disc_total]|[IFMULTI]multi[]", L"03-12|2|multi"},
      // The source location keeps its separators.
      {L"[origpath]", L"V/W"},
      // A "/" written in the template still compares equal to the escaped value.
      {L"[IF][artist],=,../../windows/X,same,differs[]", L"same"},
      {L"[IFEQUALS]title,A/B,yes[]|[IF!EQUALS]title,a/c,no[]", L"yes|no"},
  };
  // All rows share one set of tags, so the same values are tried as a field, through "[tag]" and
  // "[tags]", inside a function and in comparisons.
  for (const auto& c : cases) {
    XString r = Expand(c.templ, tags);
    EXPECT_STREQ(c.expected, r.text) << testing::PrintToString(std::wstring(c.templ));
  }
  // An extra field may carry folders by design.
  EXPECT_STREQ(L"a/b", Expand(L"[x]", {{L"[x]", L"a/b"}}, {L"[x]"}).text);
}

// An empty extra name matched everywhere, and a name inside its own value was
// found again and again: both expanded without end.
TEST(NamingFaults, ExtraNamesEmptyOrInsideTheirValueDoNotLoop) {
  // The empty name has to be passed over, while "x" is still replaced once at each place it had in
  // the template, giving "xx-xx".
  EXPECT_STREQ(L"xx-xx", Expand(L"x-x", {{L"x", L"xx"}}, {L"", L"x"}).text);
  // The value "aab" contains "ab" from its second letter on, so the search must go on behind the
  // inserted text. Starting again inside it would add another "a" each time.
  EXPECT_STREQ(L"aab|aab", Expand(L"ab|ab", {{L"ab", L"aab"}}, {L"ab"}).text);
  EXPECT_STREQ(L"keep", Expand(L"keep", {}, {L""}).text);
  // Name and value are equal here, so the text never changes. Only moving the search position
  // forward ends the loop.
  EXPECT_STREQ(L"[v] [v]", Expand(L"[v] [v]", {{L"[v]", L"[v]"}}, {L"[v]"}).text);
}

// "[SETLEN]" padded to any length a template or tag gave, and a function
// that re-created itself kept the function pass going for ever.
TEST(NamingFaults, SetLenIsCappedAndFunctionRoundsAreBounded) {
  // Asks for the largest signed 32-bit length. Padding goes on the left with code 48, so the
  // result is a run of "0" with the "x" kept at its end.
  XString r = Expand(L"[SETLEN]2147483647,48,0,x[]", {});
  EXPECT_EQ(kNamingMaxSetLength, r.GetLength());
  EXPECT_EQ(L'x', r.GetAt(XSTR_LAST));
  EXPECT_EQ(L'0', r.GetAt(1));
  // The length now comes from a tag, which is expanded before the function runs, so the same cap
  // must hold for it.
  r = Expand(L"[SETLEN][title],0,0,x[]", {{L"title", L"99999999"}});
  EXPECT_EQ(kNamingMaxSetLength, r.GetLength());
  // Cutting is not affected by the cap.
  XString longText;
  // The tag list below borrows this text by pointer, so the variable has to stay alive and
  // unchanged until the expansion returns.
  longText.SetLength(40000, L'a', true);
  r = Expand(L"[SETLEN]35000,0,0,[title][]", {{L"title", longText.text}});
  EXPECT_EQ(35000, r.GetLength());

  // A folder name that is itself a closed function re-inserts itself.
  r = Expand(L"[BACKFOLDER]1[]", {{L"origpath", L"C:\\[BACKFOLDER]1[]"}});
  // Each round replaces the function with an identical copy of itself. The text neither grows nor
  // changes, so a limit on growth alone could not end the pass.
  EXPECT_STREQ(L"[BACKFOLDER]1[]", r.text);
  // One that also pads grows on every round: the pass stops at its limit.
  r = Expand(L"[BACKFOLDER]1[]", {{L"origpath", L"C:\\[BACKFOLDER]1[][SETLEN]30000,0,0,[]"}});
  // The last round may carry the text past the growth limit before the pass stops. The upper bound
  // therefore leaves room for two full paddings and a little fixed text.
  EXPECT_GT(r.GetLength(), kNamingMaxGrowth);
  EXPECT_LT(r.GetLength(), kNamingMaxGrowth + 2 * kNamingMaxSetLength + 100);
}

// Character counts were taken on the escaped text, so a cut could fall inside
// "<comma_>" or "<brackets_>" and leave half of it in the name.
TEST(NamingFaults, CountingFunctionsNeverCutAnEscape) {
  // An artist of "a,b" is held as "a<comma_>b", ten characters that show as three. Functions must
  // count the three: "[RIGHT]1" gives "b", and "len=,3" holds. Their result is then escaped again.
  // Without that, "[IFVALUE]artist,[RIGHT]3,[artist][],none[]" would split at the value's comma
  // and give "a" instead of "a,b".
  struct {
    const wchar_t* templ;
    const wchar_t* artist;
    const wchar_t* expected;
  } cases[] = {
      {L"[RIGHT]2,[artist][]", L"x[y", L"[y"},
      {L"[RIGHT]1,[artist][]", L"a,b", L"b"},
      {L"[GRAB]1,2,[artist][]", L"a,b", L"a,"},
      {L"[GRAB]2,3,[artist][]", L"a[b", L"[b"},
      {L"[DEL]2,2,[artist][]", L"a,b", L"ab"},
      {L"[DEL]1,1,[artist][]", L"[b", L"b"},
      {L"[SETLEN]2,0,0,[artist][]", L",,,", L",,"},
      {L"[SETLEN]4,44,0,[artist][]", L"a", L",,,a"},
      // Length tests of "[IF]" count what the name will show.
      {L"[IF][artist],len=,3,y,n[]", L"a,b", L"y"},
      {L"[IF][artist],len<,2,y,n[]", L"[", L"y"},
      {L"[IF][artist],len>,3,y,n[]", L"a,b", L"n"},
      {L"[IF][artist],len=,3,y,n[]", L"a\\b", L"y"},
      // The result is escaped again, so its comma does not split the
      // arguments of the function around it.
      {L"[IFVALUE]artist,[RIGHT]3,[artist][],none[]", L"a,b", L"a,b"},
      {L"[IFVALUE]artist,[GRAB]1,0,[artist][],none[]", L"a,b", L"a,b"},
      {L"[IFVALUE]artist,[DEL]9,9,[artist][],none[]", L"a,b", L"a,b"},
      {L"[IFVALUE]artist,[SETLEN]3,0,0,[artist][],none[]", L"a,b", L"a,b"},
  };
  for (const auto& c : cases) {
    XString r = Expand(c.templ, {{L"artist", c.artist}});
    EXPECT_STREQ(c.expected, r.text) << testing::PrintToString(std::wstring(c.templ));
  }
}

// The counter is kept in the registry, so these tests work under a key of their own in the current
// user's hive. googletest runs SetUp and TearDown around each test, so no number carries over to
// the next.
class UniqueCounter : public testing::Test {
 protected:
  void SetUp() override {
    // The root path here and the parent and child names given to DeleteKeyTree must describe the
    // same key. If one is changed, the others have to follow, or old counts would survive.
    SetRegistryRoot(HKEY_CURRENT_USER, L"Software\\Morvane\\TrevaloVideoTest-media");
    // Removes what an aborted run may have left, since the first test expects counting to begin at
    // 1.
    DeleteKeyTree(HKEY_CURRENT_USER, L"Software\\Morvane", L"TrevaloVideoTest-media");
  }
  // Leaves no test key behind in the user's registry, also when an expectation failed.
  void TearDown() override {
    DeleteKeyTree(HKEY_CURRENT_USER, L"Software\\Morvane", L"TrevaloVideoTest-media");
  }
};

// With nothing stored the first number is 1.
TEST_F(UniqueCounter, StartsFromTheStoredValueAndCountsUp) {
  EXPECT_EQ(1u, NextNamingUniqueNumber());
  EXPECT_EQ(2u, NextNamingUniqueNumber());
  // The store holds the last number handed out, not the next one: after 1 and 2 it reads 2.
  EXPECT_EQ(2u, RegReadDword(L"Unique", nullptr, nullptr));
  // Changing the value from outside shows that the counter reads the store on each call and keeps
  // no copy in memory: after 41 comes 42.
  RegWriteDword(41, L"Unique", nullptr, nullptr);
  EXPECT_EQ(42u, NextNamingUniqueNumber());
}

// Taking a number means reading, adding one and writing back. Two threads that overlap in those
// steps would get the same number, so the whole sequence has to be exclusive.
TEST_F(UniqueCounter, ConcurrentTakersNeverShareANumber) {
  std::vector<uint32_t> got[4];
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&got, t] {
      // Each thread appends to its own list, so the lists need no lock. The index is captured by
      // value because the loop goes on changing it while threads start.
      for (int i = 0; i < 50; ++i) got[t].push_back(NextNamingUniqueNumber());
    });
  // All threads must be finished before their lists are read.
  for (auto& th : threads) th.join();
  std::set<uint32_t> all;
  for (auto& v : got) all.insert(v.begin(), v.end());
  // Four threads take 50 numbers each. A set drops repeats, so a size of 200 means no number was
  // given twice.
  EXPECT_EQ(200u, all.size());
  // As counting starts at 1, a highest number of 200 shows that none was skipped.
  EXPECT_EQ(200u, *all.rbegin());
  // The stored value must agree as well, or the next caller would repeat a number already given.
  EXPECT_EQ(200u, RegReadDword(L"Unique", nullptr, nullptr));
}

}  // namespace
