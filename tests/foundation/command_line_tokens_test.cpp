// Command-line arguments split the way a child's C runtime splits them, and
// quoting that the child reads back unchanged.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "CommandLineTokens.h"
#include "WideText.h"

namespace {

using trvtest::Narrow;

struct SplitCase {
  const wchar_t* text;
  std::vector<std::wstring> values;
};

class CommandTokensTable : public ::testing::TestWithParam<SplitCase> {};

// What the child's own parser makes of a text, and quoting that survives it.
TEST_P(CommandTokensTable, SplitLikeTheChildAndQuoteBack) {
  const SplitCase& c = GetParam();
  std::vector<CommandToken> t = SplitCommandTokens(XString(c.text));
  // A wrong count has to stop the test here, since the loop below indexes c.values by token
  // number.
  ASSERT_EQ(t.size(), c.values.size()) << Narrow(c.text);
  for (size_t i = 0; i < t.size(); ++i) {
    EXPECT_EQ(std::wstring(t[i].value.GetText()), c.values[i]) << Narrow(c.text);
    // Quoting the value gives one token that reads back the same.
    std::vector<CommandToken> back = SplitCommandTokens(QuoteArgument(t[i].value));
    // One token exactly: a missing quote would split a value with blanks, and an empty value would
    // vanish. It also guards the access to back[0].
    ASSERT_EQ(back.size(), 1u) << Narrow(c.values[i]);
    EXPECT_EQ(std::wstring(back[0].value.GetText()), c.values[i]);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandTokensTable,
    ::testing::Values(SplitCase{L"a  b\t c", {L"a", L"b", L"c"}},
                      SplitCase{L"title=\"a b\" x", {L"title=a b", L"x"}},
                      SplitCase{L"\"a \\\"q\\\" b\"", {L"a \"q\" b"}},
                      SplitCase{L"C:\\dir\\ \"C:\\with space\\\\\"", {L"C:\\dir\\", L"C:\\with space\\"}},
                      SplitCase{L"a\\\\\\\"b c", {L"a\\\"b", L"c"}},
                      SplitCase{L"\"\" x", {L"", L"x"}},
                      SplitCase{L"\"open to the end", {L"open to the end"}},
                      SplitCase{L"  \t ", {}},
                      SplitCase{L"", {}}),
    [](const ::testing::TestParamInfo<SplitCase>& i) { return "case" + std::to_string(i.index); });

// Offsets count characters of the original text, with end one past the last. The quotes belong to
// the span though not to the value: "a b" starts at 5 and ends at 10, five characters for a value
// of three. The two blanks at 10 and 11 put c at 12.
TEST(CommandTokens, OffsetsSpanEachTokenAsWritten) {
  std::vector<CommandToken> t = SplitCommandTokens(XString(L" -vf \"a b\"  c"));
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0].start, 1);
  EXPECT_EQ(t[0].end, 4);
  EXPECT_EQ(t[1].start, 5);
  EXPECT_EQ(t[1].end, 10);
  EXPECT_EQ(t[2].start, 12);
  EXPECT_EQ(t[2].end, 13);
}

struct QuoteCase {
  const wchar_t* value;
  const wchar_t* quoted;
};

class QuoteArgumentTable : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(QuoteArgumentTable, QuotesOnlyWhatNeedsIt) {
  const QuoteCase& c = GetParam();
  EXPECT_STREQ(QuoteArgument(XString(c.value)).GetText(), c.quoted) << Narrow(c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuoteArgumentTable,
    ::testing::Values(QuoteCase{L"scale=640:-2", L"scale=640:-2"},
                      QuoteCase{L"C:\\dir\\", L"C:\\dir\\"},
                      QuoteCase{L"a, b", L"\"a, b\""},
                      QuoteCase{L"tab\there", L"\"tab\there\""},
                      QuoteCase{L"", L"\"\""},
                      QuoteCase{L"say \"hi\"", L"\"say \\\"hi\\\"\""},
                      QuoteCase{L"C:\\with space\\", L"\"C:\\with space\\\\\""}),
    [](const ::testing::TestParamInfo<QuoteCase>& i) { return "case" + std::to_string(i.index); });

}  // namespace
