// The pieces of the tip's text: shortening, bit rates, frame rates, name
// lists and the label column.
#include <windows.h>

#include <gtest/gtest.h>

#include "Formatting.h"
#include "TipText.h"

namespace {

// The limit counts the kept characters, not the marker: with 6, "ab" and "ghij" stay and the
// result is 9 long. With 9, only "d" is cut, yet the text grows to 12. The rows fit a front part
// of max / 2 - 1, never below zero, with the rest taken from the end. At 1 the marker is left out
// as well.
TEST(FitText, CutsTheMiddleAndMarksIt) {
  struct Case {
    const wchar_t* text;
    int max;
    const wchar_t* marker;
    const wchar_t* expected;
  } cases[] = {
      {L"abcdefghij", 6, L"...", L"ab...ghij"},
      {L"abcdefghij", 10, L"...", L"abcdefghij"},
      {L"abcdefghij", 9, L"...", L"abc...efghij"},
      {L"abcdefghij", 1, L"...", L"j"},
      {L"abcdefghij", 2, L"...", L"...ij"},
      {L"abcdefghij", 0, L"...", L""},
      {L"abcdefghij", -5, L"...", L""},
      {L"C:\\Videos\\Holiday\\2024\\", 12, L"\\...\\", L"C:\\Vi\\...\\y\\2024\\"},
      {L"", 5, L"...", L""},
  };
  for (const Case& c : cases)
    EXPECT_STREQ(c.expected, FitText(XString(c.text), c.max, c.marker).GetText())
        << c.text << " " << c.max;
}

// The limit itself still shows kilobits: 10000000 gives 10000 kbps, one bit more gives 10 Mbps.
// Fractions are cut, so 999 shows 0. The expected text uses FormatGroupedNumber too, so this test
// does not pin the grouping.
TEST(FormatBitRate, KilobitsUpToTenMegabitsThenMegabits) {
  struct Case {
    int64_t bits;
    int32_t shown;
    const wchar_t* unit;
  } cases[] = {
      {1500000, 1500, L" kbps"}, {10000000, 10000, L" kbps"}, {10000001, 10, L" Mbps"},
      {999, 0, L" kbps"},        {0, 0, L" kbps"},            {250000000, 250, L" Mbps"},
  };
  for (const Case& c : cases) {
    XString expected = FormatGroupedNumber(c.shown);
    expected += c.unit;
    EXPECT_STREQ(expected.GetText(), FormatBitRate(c.bits).GetText()) << c.bits;
  }
}

// 24000/1001 is 23.976, which rounding would turn into 23.98. Whole results lose their decimals,
// 0/0 gives 0 instead of dividing, and text without exactly one slash comes back unchanged.
TEST(FormatFrameRate, TruncatesToTwoDecimals) {
  struct Case {
    const wchar_t* rate;
    const wchar_t* expected;
  } cases[] = {
      {L"30000/1001", L"29.97"}, {L"24000/1001", L"23.97"}, {L"25/1", L"25"},
      {L"0/0", L"0"},            {L"50/2", L"25"},          {L"12.5", L"12.5"},
      {L"1/2/3", L"1/2/3"},      {L"", L""},                {L"60000/1001", L"59.94"},
  };
  for (const Case& c : cases)
    EXPECT_STREQ(c.expected, FormatFrameRate(XString(c.rate)).GetText()) << c.rate;
}

// Since an empty piece ends the list, a name that is really empty is written as [Empty]. Only CR
// separates, so an LF stays in the name after it.
TEST(ReadNameList, EndsAtTheFirstEmptyPiece) {
  struct Case {
    const wchar_t* value;
    std::vector<std::wstring> names;
  } cases[] = {
      {L"Type\rSize", {L"Type", L"Size"}},
      {L"Type\r\rSize", {L"Type"}},
      {L"Type\r\nSize", {L"Type", L"\nSize"}},
      {L"\rType", {}},
      {L"[Empty]\rSize", {L"", L"Size"}},
      {L"", {}},
  };
  for (const Case& c : cases) {
    XStringList names;
    ReadNameList(XString(c.value), names);
    ASSERT_EQ((int64_t)c.names.size(), names.GetCount()) << c.value;
    for (size_t i = 0; i < c.names.size(); ++i)
      EXPECT_EQ(c.names[i], std::wstring(names.GetAt((int64_t)i)->GetText()));
  }
}

// Short labels are padded to one column and end with a TAB; a label wider
// than the column keeps its separator only.
TEST(PadLabel, PadsShortLabelsToOneColumn) {
  const XString shortOne = PadLabel(XString(L"Size"));
  const XString other = PadLabel(XString(L"Type"));
  const XString shorter = PadLabel(XString(L"A"));
  for (const XString* padded : {&shortOne, &other, &shorter}) {
    ASSERT_GT(padded->GetLength(), 0);
    EXPECT_EQ(L'\t', padded->GetAt(XSTR_LAST));
  }
  EXPECT_EQ(0, wcsncmp(shortOne.GetText(), L"Size : ", 7));
  // Counts back from the character before the TAB, which holds only if GetAt numbers characters
  // from 1.
  auto blanksBeforeTab = [](const XString& s) {
    int n = 0;
    for (int i = s.GetLength() - 1; i > 0 && s.GetAt(i) == L' '; --i) ++n;
    return n;
  };
  EXPECT_GT(blanksBeforeTab(shorter), blanksBeforeTab(shortOne));
  // A blank label gets no separator: " " plus " : " would put a colon in third place.
  const XString blank = PadLabel(XString(L" "));
  EXPECT_EQ(0, wcsncmp(blank.GetText(), L"    ", 4));
  // Without a TAB here, a reader of the tip has to find the value by the separator.
  const XString wide = PadLabel(XString(L"A label far wider than the label column"));
  EXPECT_STREQ(L"A label far wider than the label column : ", wide.GetText());
}

}  // namespace
