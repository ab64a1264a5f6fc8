// How argument lines of a form description read as numbers, truth values
// and colours, and which lines are keywords.
#include <gtest/gtest.h>

#include "FormKeywords.h"
#include "FormValues.h"

namespace {

struct NumberRow {
  const wchar_t* line;
  int32_t value;
};

// Blanks and tabs in front are skipped, a sign must touch its digits, and reading stops at the
// first other character: "1 2" gives 1 and "- 5" gives 0. Without digits the result is 0, and
// leading zeros do not mean octal.
const NumberRow kNumbers[] = {
    {L"  -12x", -12}, {L"+3", 3},    {L"abc", 0},  {L"", 0},    {L"42", 42},
    {L"\t7", 7},      {L"-", 0},     {L"1 2", 1},  {L"x12", 0}, {L"- 5", 0},
    {L"0099", 99},    {L"[label]", 0},
};

TEST(FormValues, NumbersReadAsDecimalIntegers) {
  for (const NumberRow& row : kNumbers)
    EXPECT_EQ(row.value, ReadFormNumber(XString(row.line))) << "line \"" << XString(row.line).GetAnsi() << "\"";
}

// The caller names the word that counts as true, so "true" fails where "yes" is asked for. Nothing
// is trimmed or shortened.
TEST(FormValues, TruthIsTheWholeWordInAnyCase) {
  EXPECT_TRUE(ReadFormTruth(XString(L"yes"), L"yes"));
  EXPECT_TRUE(ReadFormTruth(XString(L"YeS"), L"yes"));
  EXPECT_TRUE(ReadFormTruth(XString(L"TRUE"), L"true"));
  EXPECT_FALSE(ReadFormTruth(XString(L" yes"), L"yes"));
  EXPECT_FALSE(ReadFormTruth(XString(L"yes "), L"yes"));
  EXPECT_FALSE(ReadFormTruth(XString(L"y"), L"yes"));
  EXPECT_FALSE(ReadFormTruth(XString(L"1"), L"true"));
  EXPECT_FALSE(ReadFormTruth(XString(L""), L"true"));
  EXPECT_FALSE(ReadFormTruth(XString(L"true"), L"yes"));
}

struct ColourRow {
  const wchar_t* line;
  int red, green, blue;
};

// Each pair of characters is one component, in the order red, green, blue. Missing pairs are 0 and
// characters after the sixth are ignored. Within a pair reading stops at a non-hex character, so
// "F" and "Fz" both give 15, not 240, and "zz" gives 0.
const ColourRow kColours[] = {
    {L"0000FF", 0, 0, 255},   {L"FF", 255, 0, 0},      {L"", 0, 0, 0},
    {L"12abEF", 0x12, 0xab, 0xef}, {L"F", 15, 0, 0},   {L"Fz0102", 15, 1, 2},
    {L"zz8000", 0, 0x80, 0},  {L"102030FF", 0x10, 0x20, 0x30}, {L"AABB", 0xaa, 0xbb, 0},
};

TEST(FormValues, ColoursReadByPairs) {
  for (const ColourRow& row : kColours) {
    FormColour c = ReadFormColour(XString(row.line));
    EXPECT_EQ(row.red, c.red) << XString(row.line).GetAnsi();
    EXPECT_EQ(row.green, c.green) << XString(row.line).GetAnsi();
    EXPECT_EQ(row.blue, c.blue) << XString(row.line).GetAnsi();
  }
}

TEST(FormValues, ColourWordPutsRedLowest) {
  EXPECT_EQ(0x00FF0000u, ReadFormColour(XString(L"0000FF")).ToColorRef());
  EXPECT_EQ(0x000000FFu, ReadFormColour(XString(L"FF")).ToColorRef());
  // Red 0x10 lands in the low byte and blue 0x30 in the third, the reverse of the order in the
  // text.
  EXPECT_EQ(0x00302010u, ReadFormColour(XString(L"102030")).ToColorRef());
}

TEST(FormKeywords, WholeLineInAnyCaseWithoutTrimming) {
  // Starts as a kind that no check below expects, so a match proves the call has set it.
  FormKind kind = FormKind::Image;
  EXPECT_TRUE(FindFormKeyword(XString(L"[Label]"), kind));
  EXPECT_EQ(FormKind::Label, kind);
  EXPECT_TRUE(FindFormKeyword(XString(L"[RADIO&SLIDER]"), kind));
  EXPECT_EQ(FormKind::RadioSlider, kind);
  EXPECT_TRUE(FindFormKeyword(XString(L"[/disablecheckbox]"), kind));
  EXPECT_EQ(FormKind::EndDisableGroup, kind);
  EXPECT_FALSE(FindFormKeyword(XString(L" [label]"), kind));
  EXPECT_FALSE(FindFormKeyword(XString(L"[label] "), kind));
  EXPECT_FALSE(FindFormKeyword(XString(L"[label"), kind));
  // The two closing words are left to the readers of sliders and sub-forms and are no keywords
  // themselves.
  EXPECT_FALSE(FindFormKeyword(XString(L"[/sliderend]"), kind));
  EXPECT_FALSE(FindFormKeyword(XString(L"[/subform]"), kind));
  EXPECT_FALSE(FindFormKeyword(XString(L""), kind));
}

}  // namespace
