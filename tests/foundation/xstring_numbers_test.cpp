// XString number conversions and formatting: integer and hexadecimal texts,
// fixed-point doubles (with values that do not fit the integer path), text to
// number, the CRT-backed FormatArgs and the string's own FormatSimple.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <limits>
#include <string>

#include "XString.h"

namespace {

// The wide string is built from the stored length rather than up to the first NUL, so a wrong
// GetLength or a stray NUL inside the text fails the comparison even where the visible part
// matches.
std::wstring Str(const XString& s) { return std::wstring(s.GetText(), size_t(s.GetLength())); }

// Passes its variadic arguments on as a va_list, the form FormatSimple takes. The string starts as
// "previous", so a case that expects an empty text also proves that the old contents were
// replaced.
XString Simple(const wchar_t* format, ...) {
  XString s(L"previous");
  va_list args;
  va_start(args, format);
  s.FormatSimple(format, args);
  va_end(args);
  return s;
}

}  // namespace

// INT32_MIN and INT64_MIN have magnitudes that their own signed types cannot hold, so plain
// negation before printing the digits would overflow. FromHex pads to 16 digits, while
// FromHexShort drops leading zeros but keeps one digit for 0.
TEST(XStringNumbers, IntegerTexts) {
  struct {
    XString got;
    const wchar_t* expected;
  } cases[] = {
      {XString::FromInt(-1), L"-1"},
      {XString::FromInt(0), L"0"},
      {XString::FromInt(2147483647), L"2147483647"},
      {XString::FromInt(INT32_MIN), L"-2147483648"},
      {XString::FromInt64(INT64_MIN), L"-9223372036854775808"},
      {XString::FromInt64(INT64_MAX), L"9223372036854775807"},
      {XString::FromInt64(-1234567890123LL), L"-1234567890123"},
      {XString::Int64ToText(10), L"10"},
      {XString::FromUInt64(UINT64_MAX), L"18446744073709551615"},
      {XString::FromUInt64(0), L"0"},
      {XString::FromHex(255), L"00000000000000FF"},
      {XString::FromHex(UINT64_MAX), L"FFFFFFFFFFFFFFFF"},
      {XString::FromHex(0), L"0000000000000000"},
      {XString::FromHexShort(255), L"FF"},
      {XString::FromHexShort(0), L"0"},
      {XString::FromHexShort(0x1000), L"1000"},
      {XString::FromHexShort(0xABCDEF0123456789ULL), L"ABCDEF0123456789"},
  };
  for (auto& c : cases) EXPECT_EQ(Str(c.got), c.expected);
}

// With keep the text has the full number of decimals, and even with 0 decimals the point stays
// ("100."). Without it, trailing zeros and a bare point go. Rounding works on the scaled value:
// 0.999 at 2 decimals is 99.9, then 100, hence "1". The exact ties 0.125 (12.5) and -0.25 (-2.5)
// give 12 and -2. A negative count of decimals acts as 0.
TEST(XStringNumbers, FromDoubleTable) {
  struct {
    double v;
    int decimals;
    bool keep;
    const wchar_t* expected;
  } cases[] = {
      {0.5, 2, false, L"0.5"},     {0.5, 2, true, L"0.50"},      {0.125, 2, true, L"0.12"},
      {-0.25, 1, true, L"-0.2"},   {100, 0, false, L"100"},      {100, 0, true, L"100."},
      {0.999, 2, false, L"1"},     {0.999, 2, true, L"1.00"},    {2.5, 2, false, L"2.5"},
      {1.5, 5, false, L"1.5"},     {3.14159, 3, true, L"3.142"}, {0, 2, false, L"0"},
      {0, 2, true, L"0.00"},       {-12.5, 1, false, L"-12.5"},  {1234.5678, 2, true, L"1234.57"},
      {0.001, 5, true, L"0.00100"}, {10, 2, false, L"10"},       {100.25, -1, false, L"100"},
      {5e18, 0, false, L"5000000000000000000"},
  };
  for (auto& c : cases)
    EXPECT_EQ(Str(XString::FromDouble(c.v, c.decimals, c.keep)), c.expected)
        << c.v << " dec " << c.decimals << " keep " << c.keep;
}

// Values whose scaled magnitude does not fit 64 bits, and NaN or infinities,
// must give a readable text rather than the digits of a wrapped integer.
TEST(XStringNumbers, FromDoubleOutOfRangeAndNonFinite) {
  // Scaling alone can leave the signed 64-bit range, which ends near 9.22e18: 1e17 fits, but with
  // 2 decimals it becomes 1e19, and 1.5 with 30 decimals becomes 1.5e30. The keep flag adds ".00"
  // to the large finite value but nothing to "-inf".
  struct {
    double v;
    int decimals;
    bool keep;
    const wchar_t* expected;
  } cases[] = {
      {1e19, 0, false, L"10000000000000000000"},
      {-1e19, 0, false, L"-10000000000000000000"},
      {1e19, 2, true, L"10000000000000000000.00"},
      {1e17, 2, false, L"100000000000000000"},
      {1.5, 30, false, L"1.5"},
      {std::numeric_limits<double>::infinity(), 2, false, L"inf"},
      {-std::numeric_limits<double>::infinity(), 2, true, L"-inf"},
      {std::numeric_limits<double>::quiet_NaN(), 2, false, L"nan"},
  };
  for (auto& c : cases)
    EXPECT_EQ(Str(XString::FromDouble(c.v, c.decimals, c.keep)), c.expected) << c.v << " dec " << c.decimals;
  // A double holds about 17 significant digits, so the other digits of 1e300 are not compared. Its
  // length, first digit and missing minus sign are checked, then the text is read back and
  // compared as a ratio, which makes the tolerance relative.
  XString huge = XString::FromDouble(1e300, 2, false);
  EXPECT_EQ(huge.GetLength(), 301);
  EXPECT_EQ(huge.GetAt(1), L'1');
  EXPECT_EQ(huge.FindChar(L'-', 1), 0);
  EXPECT_NEAR(XString::ToDouble(huge.GetText()) / 1e300, 1.0, 1e-9);
}

// Leading spaces are skipped but a tab is not. One sign may follow, directly before the digits, so
// "- 5", "--3" and "+-1" give 0. Reading stops at the first unit that is no digit, as in "12 34".
TEST(XStringNumbers, ToIntTable) {
  struct {
    const wchar_t* in;
    int64_t expected;
  } cases[] = {
      {L"  -42abc", -42}, {L"+7", 7},    {L"- 5", 0},     {L"", 0},       {L"12 34", 12},
      {L"\t5", 0},        {L"0042", 42}, {L"--3", 0},     {L"x1", 0},     {L"9223372036854775807", INT64_MAX},
      {L"-9223372036854775808", INT64_MIN}, {L"+-1", 0},
  };
  for (auto& c : cases) EXPECT_EQ(XString(c.in).ToInt(), c.expected) << c.in;
  // 4294967297 is 2^32 + 1, so the expected 1 is its low 32 bits: ToInt32 narrows the value and
  // does not clamp it.
  EXPECT_EQ(XString(L"4294967297").ToInt32(), 1);
  EXPECT_EQ(XString(L"-5").ToInt32(), -5);
}

// There is no exponent form: "3.0e2" gives 3.2, not 300. A unit that is no digit before the point
// ends the number, so "7x.5" is 7. Either side of the point may be empty, and null reads as 0.
TEST(XStringNumbers, ToDoubleTable) {
  struct {
    const wchar_t* in;
    double expected;
  } cases[] = {
      {L" 12.5 kB", 12.5}, {L"-0.25", -0.25}, {L"1.2x3", 1.3}, {L"3.0e2", 3.2}, {L"", 0},
      {L"abc", 0},         {L"+4.5", 4.5},    {L"7", 7},       {L"7x.5", 7},    {L"10.", 10},
      {L".5", 0.5},        {L"-3", -3},       {L"2.50 ", 2.5},
  };
  for (auto& c : cases) EXPECT_DOUBLE_EQ(XString::ToDouble(c.in), c.expected) << c.in;
  EXPECT_DOUBLE_EQ(XString::ToDouble(nullptr), 0.0);
  EXPECT_DOUBLE_EQ(XString(L"1.25").ToDouble(), 1.25);
}

TEST(XStringFormat, SuiteFormatsThroughTheCrt) {
  struct {
    XString got;
    const wchar_t* expected;
  } cases[] = {
      {XString::FromFormat(L"%s", L"\u00e9t\u00e9"), L"\u00e9t\u00e9"},
      {XString::FromFormat(L"REZUZAR-%d", 12), L"REZUZAR-12"},
      {XString::FromFormat(L"[%2d]", 5), L"[ 5]"},
      {XString::FromFormat(L"%04X", 0xBEEF), L"BEEF"},
      {XString::FromFormat(L"%04X", 0xA), L"000A"},
      {XString::FromFormat(L"%.2f", 2.5), L"2.50"},
      {XString::FromFormat(L"100%%"), L"100%"},
      {XString::FromFormat(L"[%s %s] %s", L"2026-12-21", L"10:00:00", L"line"), L"[2026-12-21 10:00:00] line"},
      {XString::FromFormat(L"%d/%d", -3, 4), L"-3/4"},
  };
  for (auto& c : cases) EXPECT_EQ(Str(c.got), c.expected);
  // Format replaces the text but leaves itemData as it was.
  XString s(L"old");
  s.itemData = 9;
  s.Format(L"v=%d", 1);
  EXPECT_STREQ(s.GetText(), L"v=1");
  EXPECT_EQ(s.itemData, 9u);
}

TEST(XStringFormat, LongResultsGrowTheBuffer) {
  // With its NUL, a text of 999 units takes exactly 1000 and one of 4999 takes 5000, so the
  // lengths fall on both sides of these sizes.
  for (size_t n : {size_t(998), size_t(999), size_t(1000), size_t(4999), size_t(5000), size_t(30000)}) {
    std::wstring t(n, L'w');
    XString s = XString::FromFormat(L"%s", t.c_str());
    EXPECT_EQ(size_t(s.GetLength()), n);
    // GetAt counts from 1 and text from 0, so GetAt(n) is the last unit and text[n] the NUL behind
    // it.
    EXPECT_EQ(s.GetAt(int(n)), L'w');
    EXPECT_EQ(s.text[n], 0);
  }
  // The number comes after the long text, so an argument list left partly consumed by an earlier,
  // too short attempt would show up as a wrong value here.
  std::wstring t(2000, L'y');
  XString mixed = XString::FromFormat(L"<%s|%d>", t.c_str(), 42);
  EXPECT_EQ(Str(mixed), L"<" + t + L"|42>");
}

// FormatSimple departs from the CRT in several ways. Integer widths pad with zeros and count the
// sign ("%-3d" of -7 is "-07"), %f gives up to 5 decimals without trailing zeros, widths on %f and
// %s have no effect, and %c prints a number. A malformed format, such as a lone % at the end or a
// second point, empties the whole result.
TEST(XStringFormat, FormatSimpleTable) {
  struct {
    XString got;
    const wchar_t* expected;
  } cases[] = {
      {Simple(L"%5d", 42), L"00042"},
      {Simple(L"%-3d", -7), L"-07"},
      {Simple(L"%x", 255), L"ff"},
      {Simple(L"%X", 255), L"FF"},
      {Simple(L"%04x", 10), L"000a"},
      {Simple(L"%u", 4294967295u), L"4294967295"},
      {Simple(L"%d", INT32_MIN), L"-2147483648"},
      {Simple(L"%f", 1.5), L"1.5"},
      {Simple(L"%f", 1.0 / 3.0), L"0.33333"},
      {Simple(L"%.2f", 2.5), L"2.5"},
      {Simple(L"%10.2f", 2.25), L"2.25"},
      {Simple(L"%s", static_cast<const wchar_t*>(nullptr)), L""},
      {Simple(L"[%5s]", L"ab"), L"[ab]"},
      {Simple(L"100%%"), L"100%"},
      {Simple(L"%c and %d", 65, 66), L"65 66"},
      {Simple(L"abc%"), L""},
      {Simple(L"%1.2.3f", 1.0), L""},
      {Simple(L"no conversions"), L"no conversions"},
      {Simple(L""), L""},
      {Simple(L"%s=%d;%s", L"a", 1, L"b"), L"a=1;b"},
      {Simple(L"%2d", 123), L"123"},
      {Simple(L"%ld|%hd", 5, 6), L"5|6"},
  };
  for (auto& c : cases) EXPECT_EQ(Str(c.got), c.expected);
}

TEST(XStringFormat, FormatSimpleReadsMixedSlots) {
  // Alternating 4-byte and 8-byte arguments must come out in order on both targets.
  XString s = Simple(L"%d,%f,%s,%X,%f,%d", -1, 0.25, L"mid", 0xCAFEu, 12.0, 99);
  // A slot read with the wrong width would shift the arguments behind it, so the closing 12 and 99
  // also check the reads before them.
  EXPECT_STREQ(s.GetText(), L"-1,0.25,mid,CAFE,12,99");
}
