// The form parser as tables: description lines against the records they give.
#include <gtest/gtest.h>

#include "FormArguments.h"
#include "FormDump.h"

namespace {

// The name is printed on a mismatch; records holds the expected text in the format of FormDump.h,
// where the number after @ is the zero-based index of the keyword's line.
struct Case {
  const char* name;
  Lines lines;
  Lines records;
};

void Check(const std::vector<Case>& cases) {
  // EXPECT rather than ASSERT lets the remaining rows run after one fails.
  for (const Case& c : cases) EXPECT_EQ(c.records, Parse(c.lines)) << c.name;
}

// Case is ignored but blanks are not: one blank before or after the brackets makes the line plain
// text, which yields no record. The closing words of sliders and sub-forms give no record on their
// own either, and the scan goes on to the [clistring] at index 2.
TEST(FormParser, KeywordsMatchWholeLinesOnly) {
  Check({
      {"mixed case", {L"[Label]", L"1", L"2", L"T", L"0000FF"}, {L"@0 label 1,2 T #0000FF h=13 b=0 i=0"}},
      {"leading blank", {L" [label]", L"1", L"2", L"T", L"0000FF"}, {}},
      {"trailing blank", {L"[clistring] ", L" -a"}, {}},
      {"closing lines alone", {L"[/sliderend]", L"[/subform]", L"[clistring]", L" -a"}, {L"@2 cli  -a"}},
      {"empty", {}, {}},
  });
}

TEST(FormParser, MissingArgumentLinesSkipOnlyTheKeywordLine) {
  Check({
      {"checkbox with five", {L"[checkbox]", L"1", L"2", L"3", L"[clistring]", L" -a"}, {L"@4 cli  -a"}},
      {"combo after line 5", {L"[combo]", L"1", L"2", L"80", L"1", L"Fast"}, {}},
      {"radio with eight", {L"[radio]", L"1", L"10", L"20", L"A", L" -a", L"", L"x", L"[clistring]"}, {}},
      {"subform with six", {L"[subform]", L"1", L"2", L"3", L"C", L"[clistring]", L" -x"}, {L"@5 cli  -x"}},
      {"help with two", {L"[helpbutton]", L"1", L"2"}, {}},
      {"clistring last", {L"[clistring]"}, {}},
      {"msg last", {L"[msgifnoencoder]"}, {}},
      {"image with three", {L"[image]", L"1", L"[clistring]", L" -a"}, {L"@2 cli  -a"}},
      {"label with three", {L"[label]", L"1", L"[clistring]", L" -a"}, {L"@2 cli  -a"}},
  });
}

// The width line is looked at without being claimed. A following [label] reads as number 0, so the
// size stays 0x0 and the label at index 5 still becomes a record. A width of 0 also leaves the
// height unread, which is why "0", "80" gives 0x0 and not 0x80. The transparency word here is
// "yes" in any case; "true" counts as no.
TEST(FormParser, ImageSizeIsOptional) {
  Check({
      {"sized", {L"[image]", L"10", L"20", L"pic.bmp", L"yes", L"120", L"80"},
       {L"@0 image 10,20 pic.bmp transparent=1 size=120x80"}},
      {"size lines are examined again",
       {L"[image]", L"10", L"20", L"pic.bmp", L"YES", L"120", L"80", L"[clistring]", L" -a"},
       {L"@0 image 10,20 pic.bmp transparent=1 size=120x80", L"@7 cli  -a"}},
      {"next keyword keeps natural size",
       {L"[image]", L"1", L"2", L"p.gif", L"no", L"[label]", L"3", L"4", L"T", L"FF"},
       {L"@0 image 1,2 p.gif transparent=0 size=0x0", L"@5 label 3,4 T #FF0000 h=13 b=0 i=0"}},
      {"zero width reads no height", {L"[image]", L"1", L"2", L"p", L"yes", L"0", L"80"},
       {L"@0 image 1,2 p transparent=1 size=0x0"}},
      {"width without height", {L"[image]", L"1", L"2", L"p", L"yes", L"50"},
       {L"@0 image 1,2 p transparent=1 size=50x0"}},
      {"true is no image word", {L"[image]", L"1", L"2", L"p", L"true"},
       {L"@0 image 1,2 p transparent=0 size=0x0"}},
  });
}

// Height, bold and italic follow the four required lines strictly by position, and an empty line
// ends them, leaving the later ones at their defaults of 13, 0 and 0. They are read but not
// consumed: in the keyword row [clistring] at index 5 gives height 0, "true" after it gives bold,
// and then the same two lines become a record of their own. Labels use the word "true", where
// images use "yes".
TEST(FormParser, LabelOptionalLinesByPosition) {
  Check({
      {"all lines", {L"[label]", L"1", L"2", L"Hello", L"0000FF", L"16", L"true", L"TRUE"},
       {L"@0 label 1,2 Hello #0000FF h=16 b=1 i=1"}},
      {"yes is no label word", {L"[label]", L"1", L"2", L"A", L"00FF00", L"16", L"yes", L"yes"},
       {L"@0 label 1,2 A #00FF00 h=16 b=0 i=0"}},
      {"keyword read as height",
       {L"[label]", L"1", L"2", L"A", L"00FF00", L"[clistring]", L"true"},
       {L"@0 label 1,2 A #00FF00 h=0 b=1 i=0", L"@5 cli true"}},
      {"empty height line stops", {L"[label]", L"1", L"2", L"A", L"FF", L"", L"true", L"true"},
       {L"@0 label 1,2 A #FF0000 h=13 b=0 i=0"}},
      {"empty bold line stops", {L"[label]", L"1", L"2", L"A", L"FF", L"20", L"", L"true"},
       {L"@0 label 1,2 A #FF0000 h=20 b=0 i=0"}},
      {"blue from the last pair", {L"[label]", L"1", L"2", L"A", L"0000FF"},
       {L"@0 label 1,2 A #0000FF h=13 b=0 i=0"}},
      {"empty colour is black", {L"[label]", L"-5", L"+7", L"A", L""},
       {L"@0 label -5,7 A #000000 h=13 b=0 i=0"}},
  });
}

// The six lines are x, y, state, caption, and the commands for on and off. They are consumed
// whatever they hold, so in the last row three keywords become caption and commands, and " -z" is
// left with no keyword before it. The state is a number where anything but 0 checks the box: "
// -12x" reads as -12 and checks it, "abc" reads as 0.
TEST(FormParser, CheckBoxesTakeSixLines) {
  Check({
      {"checked", {L"[checkbox]", L"5", L"6", L"1", L"Fast", L" -fast", L"", L"[clistring]", L" -z"},
       {L"@0 checkbox 5,6 checked=1 Fast on= -fast off=", L"@7 cli  -z"}},
      {"unchecked", {L"[checkbox]", L"5", L"6", L"0", L"C", L" -a", L" -b"},
       {L"@0 checkbox 5,6 checked=0 C on= -a off= -b"}},
      {"not a number", {L"[checkbox]", L"5", L"6", L"abc", L"C", L" -a", L" -b"},
       {L"@0 checkbox 5,6 checked=0 C on= -a off= -b"}},
      {"negative checks", {L"[checkbox]", L"5", L"6", L"  -12x", L"C", L" -a", L" -b"},
       {L"@0 checkbox 5,6 checked=1 C on= -a off= -b"}},
      {"keyword lines are arguments",
       {L"[checkbox]", L"1", L"2", L"1", L"[clistring]", L"[label]", L"[clistring]", L" -z"},
       {L"@0 checkbox 1,2 checked=1 [clistring] on=[label] off=[clistring]"}},
  });
}

// After x, y, width and default come caption and command pairs. The list ends at an empty caption
// or when fewer than two lines remain, not at a keyword, so [clistring] followed by " -z" becomes
// an item. In the second row the empty caption is at index 9 and the scan finds the keyword at 10.
// The minimum of six lines is a plain count: in the empty list, the blank line and the [clistring]
// after it make up the sixth and the fifth, yet both items and pairs stay empty.
TEST(FormParser, CombosAndSlidersReadPairsUpToAnEmptyText) {
  Check({
      {"one item", {L"[combo]", L"1", L"2", L"80", L"1", L"Fast", L" -f"},
       {L"@0 combo 1,2 w=80 default=1 {Fast: -f}"}},
      {"empty line ends and is skipped",
       {L"[combo]", L"1", L"2", L"80", L"2", L"A", L" -a", L"B", L" -b", L"", L"[clistring]", L" -z"},
       {L"@0 combo 1,2 w=80 default=2 {A: -a|B: -b}", L"@10 cli  -z"}},
      {"half an item is not read", {L"[combo]", L"1", L"2", L"80", L"1", L"A", L" -a", L"[clistring]"},
       {L"@0 combo 1,2 w=80 default=1 {A: -a}"}},
      {"keywords inside the list are items",
       {L"[combo]", L"1", L"2", L"3", L"1", L"A", L" -a", L"[clistring]", L" -z"},
       {L"@0 combo 1,2 w=3 default=1 {A: -a|[clistring]: -z}"}},
      {"empty from the start", {L"[combo]", L"1", L"2", L"3", L"1", L"", L"[clistring]", L" -a"},
       {L"@0 combo 1,2 w=3 default=1 {}", L"@6 cli  -a"}},
      {"slider", {L"[slider]", L"1", L"2", L"100", L"3", L"low", L" -q 1", L"mid", L" -q 2", L"high", L" -q 3"},
       {L"@0 slider 1,2 w=100 default=3 {low: -q 1|mid: -q 2|high: -q 3}"}},
      {"slider short", {L"[slider]", L"1", L"2", L"100", L"3", L"low"}, {}},
  });
}

// The keyword asks for nine lines although the default and one option fill only five, so the first
// row pads with "x", "y" and "z". An option is x, y, caption and command. In the last row two
// options end at index 9 and three lines remain, too few for a third, so [clistring] at 10 is read
// as a keyword again.
TEST(FormParser, RadioOptionsTakeFourLines) {
  Check({
      {"nine lines for one option", {L"[radio]", L"1", L"10", L"20", L"A", L" -a", L"", L"x", L"y", L"z"},
       {L"@0 radio default=1 [10,20 A: -a]"}},
      {"options end at an empty x",
       {L"[radio]", L"2", L"1", L"2", L"A", L" -a", L"3", L"4", L"B", L" -b", L"", L"[clistring]", L" -z"},
       {L"@0 radio default=2 [1,2 A: -a|3,4 B: -b]", L"@11 cli  -z"}},
      {"options end when lines run out",
       {L"[radio]", L"1", L"1", L"2", L"A", L" -a", L"3", L"4", L"B", L" -b", L"[clistring]", L" -c", L"C"},
       {L"@0 radio default=1 [1,2 A: -a|3,4 B: -b]", L"@10 cli  -c"}},
  });
}

// Four lines place the slider and give the default; each option then has x, y, caption, command,
// default position and its own caption pairs. The shortest form is therefore 4 + 5 + 2 = 11 lines,
// and ten give no record. [/sliderend] closes one option's pairs so that another option can
// follow, while an empty x ends the options: in the third row the lines of B are passed over and
// the keyword at 18 is found.
TEST(FormParser, RadioSliderOptionsCarryTheirCaptions) {
  Check({
      {"closed lists and an empty caption",
       {L"[radio&slider]", L"10", L"20", L"100", L"2",
        L"1", L"2", L"A", L" -a", L"2", L"a1", L" -a1", L"a2", L" -a2", L"[/sliderend]",
        L"3", L"4", L"B", L" -b", L"1", L"b1", L" -b1", L"",
        L"[clistring]", L" -z"},
       {L"@0 radio&slider slider=10,20 w=100 default=2 [1,2 A: -a pos=2 {a1: -a1|a2: -a2}|"
        L"3,4 B: -b pos=1 {b1: -b1}]",
        L"@23 cli  -z"}},
      {"closing line in any case",
       {L"[radio&slider]", L"1", L"2", L"3", L"1", L"5", L"6", L"A", L" -a", L"1", L"a1", L" -a1",
        L"[/SliderEnd]", L"7", L"8", L"B", L" -b", L"1", L"b1", L" -b1"},
       {L"@0 radio&slider slider=1,2 w=3 default=1 [5,6 A: -a pos=1 {a1: -a1}|7,8 B: -b pos=1 {b1: -b1}]"}},
      {"empty x ends the options",
       {L"[radio&slider]", L"1", L"2", L"3", L"1", L"5", L"6", L"A", L" -a", L"1", L"a1", L" -a1",
        L"[/sliderend]", L"", L"8", L"B", L" -b", L"1", L"[clistring]", L" -z"},
       {L"@0 radio&slider slider=1,2 w=3 default=1 [5,6 A: -a pos=1 {a1: -a1}]", L"@18 cli  -z"}},
      {"ten lines", {L"[radio&slider]", L"1", L"2", L"3", L"1", L"5", L"6", L"A", L" -a", L"1", L"a1"}, {}},
      {"empty from the start",
       {L"[radio&slider]", L"1", L"2", L"3", L"1", L"", L"6", L"A", L" -a", L"1", L"a1", L" -a1"},
       {L"@0 radio&slider slider=1,2 w=3 default=1 []"}},
  });
}

// Seven lines come first, the last three for the list box, and an item is caption, command,
// default position and pairs. Eleven lines are enough for a record but not for an item, which
// needs 7 + 3 + 2 = 12. In the last row one empty line ends both A's pairs and the items: B has
// the five lines an item needs, yet it does not appear.
TEST(FormParser, ComboSliderItemsCarryTheirCaptions) {
  Check({
      {"two items",
       {L"[combo&slider]", L"10", L"20", L"100", L"2", L"5", L"6", L"120",
        L"Fast", L" -f", L"2", L"f1", L" -f1", L"f2", L" -f2", L"[/sliderend]",
        L"Slow", L" -s", L"1", L"s1", L" -s1", L"[/sliderend]",
        L"", L"[clistring]", L" -z"},
       {L"@0 combo&slider slider=10,20 w=100 default=2 list=5,6 w=120 "
        L"[Fast: -f pos=2 {f1: -f1|f2: -f2}|Slow: -s pos=1 {s1: -s1}]",
        L"@23 cli  -z"}},
      {"eleven lines, no item",
       {L"[combo&slider]", L"1", L"2", L"3", L"1", L"5", L"6", L"7", L"A", L" -a", L"1", L"p1"},
       {L"@0 combo&slider slider=1,2 w=3 default=1 list=5,6 w=7 []"}},
      {"twelve lines, one item",
       {L"[combo&slider]", L"1", L"2", L"3", L"1", L"5", L"6", L"7", L"A", L" -a", L"1", L"p1", L" -p1"},
       {L"@0 combo&slider slider=1,2 w=3 default=1 list=5,6 w=7 [A: -a pos=1 {p1: -p1}]"}},
      {"ten lines", {L"[combo&slider]", L"1", L"2", L"3", L"1", L"5", L"6", L"7", L"A", L" -a", L"1"}, {}},
      {"empty caption ends the items",
       {L"[combo&slider]", L"1", L"2", L"3", L"1", L"5", L"6", L"7", L"A", L" -a", L"1", L"p1", L" -p1",
        L"", L"B", L" -b", L"1", L"q1", L" -q1"},
       {L"@0 combo&slider slider=1,2 w=3 default=1 list=5,6 w=7 [A: -a pos=1 {p1: -p1}]"}},
  });
}

// Where the compound readers stop is not visible in the records when the
// rest are no keywords, so it is checked on the reader itself.
TEST(FormParser, ClosingLineIsTakenOnlyWithRoomForAPair) {
  // The closing line is at index 12 and is the last one, so no two lines are left where a pair
  // could start.
  Lines last = {L"[radio&slider]", L"1", L"2", L"3", L"1", L"5", L"6", L"A", L" -a", L"1",
                L"a1", L" -a1", L"[/sliderend]"};
  XStringList lines = ToList(last);
  FormCompound compound;
  // Reading starts at 1, just after the keyword, and the result is the index where it stopped.
  // Here that is the closing line itself, left unconsumed.
  EXPECT_EQ(12, ReadRadioSliderArguments(lines, 1, compound));
  // One more line leaves two from index 12 on. The closing line is now recognised and stepped
  // over, and the result moves to 13, the index of "x".
  lines.Add(L"x");
  FormCompound again;
  EXPECT_EQ(13, ReadRadioSliderArguments(lines, 1, again));
  ASSERT_EQ(1, again.options.GetCount());
  // A single position shows that [/sliderend] and "x" were not taken as a second pair.
  EXPECT_EQ(1, again.options[0]->positions.GetCount());
}

// Seven lines head a sub-form: x, y, width, caption, form width, form height and title. Whatever
// follows, up to the first [/subform] in any case or the end of the description, is kept as text
// and gives no records here. In the third row the inner [subform] opens nothing, so the first
// closing line at index 10 ends the outer one, [clistring] at 11 is a main record, and the second
// closing line is ignored.
TEST(FormParser, SubFormsAreNumberedAndKeepTheirLines) {
  Check({
      {"two sub-forms",
       {L"[subform]", L"1", L"2", L"80", L"More", L"300", L"200", L"Extra",
        L"[checkbox]", L"1", L"2", L"0", L"C", L" -c", L"", L"[/subform]",
        L"[subform]", L"3", L"4", L"81", L"Other", L"100", L"50", L"T2", L"[clistring]", L" -o", L"[/SUBFORM]",
        L"[clistring]", L" -main"},
       {L"@0 subform 0 1,2 w=80 More form=300x200 Extra lines=[[checkbox]|1|2|0|C| -c|]",
        L"@16 subform 1 3,4 w=81 Other form=100x50 T2 lines=[[clistring]| -o]",
        L"@27 cli  -main"}},
      {"without a closing line",
       {L"[subform]", L"1", L"2", L"80", L"More", L"300", L"200", L"Extra", L"[clistring]", L" -x"},
       {L"@0 subform 0 1,2 w=80 More form=300x200 Extra lines=[[clistring]| -x]"}},
      {"no nesting",
       {L"[subform]", L"1", L"2", L"3", L"A", L"4", L"5", L"T", L"[subform]", L"x", L"[/subform]",
        L"[clistring]", L" -a", L"[/subform]"},
       {L"@0 subform 0 1,2 w=3 A form=4x5 T lines=[[subform]|x]", L"@11 cli  -a"}},
      {"seven lines", {L"[subform]", L"1", L"2", L"3", L"A", L"4", L"5", L"T"},
       {L"@0 subform 0 1,2 w=3 A form=4x5 T lines=[]"}},
  });
}

// A sub-form's own lines number their sub-forms afresh from 0.
TEST(FormParser, SubFormLinesParseInTheSameLanguage) {
  XStringList lines = ToList({L"[subform]", L"1", L"2", L"3", L"A", L"4", L"5", L"T", L"[/subform]",
                              L"[subform]", L"1", L"2", L"3", L"B", L"4", L"5", L"U",
                              L"[subform]", L"6", L"7", L"8", L"C", L"9", L"10", L"V", L"[/subform]",
                              L"[clistring]", L" -i"});
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ((Lines{L"@0 subform 0 1,2 w=3 A form=4x5 T lines=[]",
                   L"@9 subform 1 1,2 w=3 B form=4x5 U lines=[[subform]|6|7|8|C|9|10|V]",
                   L"@26 cli  -i"}),
            Parse(Lines{L"[subform]", L"1", L"2", L"3", L"A", L"4", L"5", L"T", L"[/subform]",
                        L"[subform]", L"1", L"2", L"3", L"B", L"4", L"5", L"U",
                        L"[subform]", L"6", L"7", L"8", L"C", L"9", L"10", L"V", L"[/subform]",
                        L"[clistring]", L" -i"}));
  FormRecordList records;
  ParseFormLines(lines, records);
  ASSERT_EQ(3, records.GetCount());
  FormRecordList inner;
  // Parses the eight lines kept by the second sub-form. They lack a closing line, since the first
  // one ended the outer sub-form, but the keyword and its seven arguments are complete.
  ParseFormLines(records[1]->subForm.lines, inner);
  ASSERT_EQ(1, inner.GetCount());
  EXPECT_EQ(FormKind::SubForm, inner[0]->kind);
  // The outer parse gave this sub-form's owner index 1; the count does not carry over into the
  // inner parse.
  EXPECT_EQ(0, inner[0]->subForm.index);
  EXPECT_STREQ(L"V", inner[0]->subForm.title.GetText());
}

TEST(FormParser, DisableGroupsReplaceEachOther) {
  Check({
      {"groups",
       {L"[disablecheckbox]", L"1", L"2", L"1", L"D1", L" -d", L"",
        L"[checkbox]", L"1", L"2", L"0", L"C", L" -c", L"",
        L"[label]", L"1", L"2", L"L", L"000000", L"",
        L"[disablecheckbox]", L"1", L"2", L"0", L"D2", L" -e", L"",
        L"[combo]", L"1", L"2", L"3", L"1", L"A", L" -a", L"",
        L"[/disablecheckbox]",
        L"[slider]", L"1", L"2", L"3", L"1", L"s", L" -s", L"",
        L"[/disablecheckbox]",
        L"[clistring]", L" -z"},
       {L"@0 disablecheckbox 1,2 checked=1 D1 on= -d off=",
        L"@7 checkbox 1,2 checked=0 C on= -c off= group=0",
        L"@14 label 1,2 L #000000 h=13 b=0 i=0",
        L"@20 disablecheckbox 1,2 checked=0 D2 on= -e off= group=0",
        L"@27 combo 1,2 w=3 default=1 {A: -a} group=3",
        L"@35 enddisable",
        L"@36 slider 1,2 w=3 default=1 {s: -s}",
        L"@44 enddisable",
        L"@45 cli  -z"}},
      {"members and non-members up to the end",
       {L"[disablecheckbox]", L"1", L"2", L"1", L"D", L" -d", L"",
        L"[image]", L"1", L"2", L"p", L"no", L"",
        L"[radio]", L"1", L"1", L"2", L"A", L" -a", L"", L"", L"", L"",
        L"[helpbutton]", L"1", L"2", L"h.chm",
        L"[radio&slider]", L"1", L"2", L"3", L"1", L"5", L"6", L"A", L" -a", L"1", L"a1", L" -a1", L"[/sliderend]", L"",
        L"[combo&slider]", L"1", L"2", L"3", L"1", L"5", L"6", L"7", L"A", L" -a", L"1", L"p1", L" -p1", L"",
        L"[subform]", L"1", L"2", L"3", L"S", L"4", L"5", L"T", L"[/subform]",
        L"[msgifnoencoder]", L"x",
        L"[clistring]", L" -z"},
       {L"@0 disablecheckbox 1,2 checked=1 D on= -d off=",
        L"@7 image 1,2 p transparent=0 size=0x0",
        L"@13 radio default=1 [1,2 A: -a] group=0",
        L"@23 help 1,2 h.chm",
        L"@27 radio&slider slider=1,2 w=3 default=1 [5,6 A: -a pos=1 {a1: -a1}] group=0",
        L"@41 combo&slider slider=1,2 w=3 default=1 list=5,6 w=7 [A: -a pos=1 {p1: -p1}] group=0",
        L"@55 subform 0 1,2 w=3 S form=4x5 T lines=[]",
        L"@64 msg x",
        L"@66 cli  -z"}},
      {"a closing line alone closes nothing", {L"[/disablecheckbox]", L"[checkbox]", L"1", L"2", L"0", L"C", L"a", L"b"},
       {L"@0 enddisable", L"@1 checkbox 1,2 checked=0 C on=a off=b"}},
  });
}

// The line after [msgifnoencoder] is its text even if it looks like a keyword, so [label] is not
// parsed and its four arguments match nothing. Command text is kept exactly, with leading blank
// and quotes.
TEST(FormParser, SingleLineKeywords) {
  Check({
      {"message consumes the next keyword",
       {L"[msgifnoencoder]", L"[label]", L"1", L"2", L"T", L"FF"}, {L"@0 msg [label]"}},
      {"fixed command text keeps its quotes", {L"[clistring]", L" -o \"x y\""}, {L"@0 cli  -o \"x y\""}},
      {"help button", {L"[HelpButton]", L"5", L"6", L"Help\\enc.chm", L"[clistring]", L" -a"},
       {L"@0 help 5,6 Help\\enc.chm", L"@4 cli  -a"}},
  });
}

// The list is reused on purpose: a parse that appended would leave three records with " -a" in
// front.
TEST(FormParser, ParsingReplacesEarlierRecords) {
  FormRecordList records;
  XStringList first = ToList({L"[clistring]", L" -a"});
  ParseFormLines(first, records);
  XStringList second = ToList({L"[clistring]", L" -b", L"[clistring]", L" -c"});
  ParseFormLines(second, records);
  ASSERT_EQ(2, records.GetCount());
  EXPECT_STREQ(L" -b", records[0]->text.GetText());
}

}  // namespace
