// Locale-aware number, size and duration texts, with the number-format cache
// filled by the tests (so any regional convention can be shown on one
// machine) and loaded from real registry values.
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Formatting.h"
#include "Registry.h"
#include "XStringText.h"

namespace {

// The full key is the parent, the key name and one more level. DeleteKeyTree takes the first two,
// and removing that branch takes the settings below it too, so the three texts must be changed
// together. They lie apart from the user's real regional settings.
const wchar_t kTestParent[] = L"Software\\Morvane";
const wchar_t kTestKeyName[] = L"TrevaloVideoTest-fmt";
const wchar_t kTestKey[] = L"Software\\Morvane\\TrevaloVideoTest-fmt\\International";

// One regional convention as a table row. Inject copies it straight into the cache, so the
// registry plays no part in the tests that use it.
struct Convention {
  const wchar_t* name;
  // Where the negative sign goes: 0 is "(5)", 1 is "-5", 2 is "- 5", 3 is "5-" and 4 is "5 -".
  int negativeOrder;
  // Groups three digits at the right and then pairs, as in 1,23,45,678.
  bool indian;
  const wchar_t* negativeSign;
  const wchar_t* positiveSign;
  const wchar_t* thousand;
  const wchar_t* decimal;
  const wchar_t* time;
};

// An empty positive sign means that positive numbers are written without one.
const Convention kUS = {L"US", 1, false, L"-", L"", L",", L".", L":"};
const Convention kEuro = {L"Euro", 1, false, L"-", L"", L".", L",", L":"};
const Convention kIndian = {L"Indian", 1, true, L"-", L"", L",", L".", L":"};
// Separators and signs of several characters each.
const Convention kLong = {L"Long", 2, false, L"neg", L"+", L"_^_", L"<d>", L"h"};
// An empty thousand separator turns grouping off.
const Convention kUngrouped = {L"Ungrouped", 1, false, L"-", L"", L"", L".", L":"};
// Indian grouping with the sign behind the number, and the same dot between thousands and between
// time parts.
const Convention kIndianEuro = {L"IndianEuro", 3, true, L"-", L"", L".", L",", L"."};

// Takes the array by reference, so a destination of any size but 6 does not compile. At most five
// characters are copied and the NUL always fits; longer text is cut.
void CopyField(wchar_t (&dst)[6], const wchar_t* src) {
  int i = 0;
  for (; i < 5 && src[i]; ++i) dst[i] = src[i];
  dst[i] = 0;
}

// Overwrites every setting the conventions describe, so nothing from the case before shows
// through. It writes to the shared cache without a lock and must not run while other threads are
// formatting.
void Inject(const Convention& c) {
  NumberFormatCache& f = numberFormatCache;
  f.negativeOrder = c.negativeOrder;
  f.indianGrouping = c.indian;
  CopyField(f.negativeSign, c.negativeSign);
  CopyField(f.positiveSign, c.positiveSign);
  CopyField(f.thousandSeparator, c.thousand);
  CopyField(f.decimalSeparator, c.decimal);
  CopyField(f.timeSeparator, c.time);
  // Marks the cache as filled; otherwise the next formatting call would load the registry values
  // over the injected ones.
  f.loaded = 1;
}

// Works on a copy, so the shared constants stay as they are. The name is kept, which is why the
// failure messages print the order as well.
Convention WithOrder(Convention c, int order) {
  c.negativeOrder = order;
  return c;
}

using trvtest::W;

// Keeps whatever the process had loaded and restores it (and the registry
// source) after each test.
class FormattingTest : public ::testing::Test {
 protected:
  // The cache is copied as a whole, its loaded mark included, so restoring it also restores
  // whether it had been loaded.
  void SetUp() override { saved_ = numberFormatCache; }
  void TearDown() override {
    numberFormatCache = saved_;
    SetNumberFormatSource(nullptr, nullptr);
    // Runs after every test, so values written by one test cannot be read by the next.
    DeleteKeyTree(HKEY_CURRENT_USER, kTestParent, kTestKeyName);
  }
  NumberFormatCache saved_;
};

struct GroupCase {
  const Convention* conv;
  const wchar_t* in;
  const wchar_t* out;
};

TEST_F(FormattingTest, GroupDigitsTable) {
  // The cases hold pointers to conventions, so the variants need objects that outlive the table; a
  // temporary returned by WithOrder would be gone.
  static const Convention order0 = WithOrder(kUS, 0), order2 = WithOrder(kUS, 2),
                          order3 = WithOrder(kUS, 3), order4 = WithOrder(kUS, 4),
                          order9 = WithOrder(kUS, 9), longOrder0 = WithOrder(kLong, 0),
                          longOrder4 = WithOrder(kLong, 4);
  // The input is always in plain form, with '-' for the sign and '.' for the decimals, whatever
  // the convention. For kIndian, 12345678 is cut from the right into 678, 45, 23 and 1. Digits
  // after the decimal point are not grouped, and an empty text stays empty even though other texts
  // may gain a sign.
  const GroupCase cases[] = {
      {&kUS, L"1234567", L"1,234,567"},
      {&kUS, L"123", L"123"},
      {&kUS, L"1000", L"1,000"},
      {&kUS, L"-123", L"-123"},  // no separator after the sign
      {&kUS, L"-123456", L"-123,456"},
      {&kUS, L"1234.5", L"1,234.5"},
      {&kUS, L"0.25", L"0.25"},
      {&kUS, L"", L""},
      {&kUS, L"9223372036854775807", L"9,223,372,036,854,775,807"},
      {&kEuro, L"1234.5", L"1.234,5"},
      {&kEuro, L"1234567", L"1.234.567"},
      {&kEuro, L"1234567.5", L"1.234.567,5"},
      {&kEuro, L"-1234567.25", L"-1.234.567,25"},
      {&kIndian, L"12345678", L"1,23,45,678"},
      {&kIndian, L"1234", L"1,234"},
      {&kIndian, L"12345", L"12,345"},
      {&kIndian, L"123456", L"1,23,456"},
      {&kIndian, L"-1234567", L"-12,34,567"},
      {&kIndian, L"123456789.25", L"12,34,56,789.25"},
      {&kIndianEuro, L"-12345678.5", L"1.23.45.678,5-"},
      {&kLong, L"1234567.5", L"+1_^_234_^_567<d>5"},
      {&kLong, L"-1234", L"neg 1_^_234"},
      {&kLong, L"7", L"+7"},
      {&longOrder0, L"-1234.5", L"(1_^_234<d>5)"},
      {&longOrder4, L"-12", L"12 neg"},
      {&kUngrouped, L"1234567.5", L"1234567.5"},
      {&kUngrouped, L"-1234567", L"-1234567"},
      {&order0, L"-5", L"(5)"},
      {&order2, L"-5", L"- 5"},
      {&order3, L"-5", L"5-"},
      {&order4, L"-5", L"5 -"},
      {&order9, L"-5", L"-5"},  // unknown orders are written as 1
      {&order4, L"-1234.5", L"1,234.5 -"},
  };
  for (const GroupCase& c : cases) {
    // The convention has to be in place before the call, because GroupDigits takes its signs and
    // separators from the cache.
    Inject(*c.conv);
    XString s(c.in);
    GroupDigits(s);
    EXPECT_EQ(W(s), c.out) << c.conv->name << " order " << c.conv->negativeOrder << " input "
                           << std::string(c.in, c.in + wcslen(c.in));
  }
}

TEST_F(FormattingTest, GroupedNumbersAndDecimals) {
  // The smallest 64-bit value has no positive counterpart, so it shows that the sign is handled
  // without negating the number in its own type.
  Inject(kUS);
  EXPECT_EQ(W(FormatGroupedNumber((int64_t)INT64_MIN)), L"-9,223,372,036,854,775,808");
  EXPECT_EQ(W(FormatGroupedNumber((int32_t)INT32_MIN)), L"-2,147,483,648");  // sign-extended
  EXPECT_EQ(W(FormatGroupedNumber((int32_t)-1)), L"-1");
  EXPECT_EQ(W(FormatGroupedNumber((int64_t)1234567890123LL)), L"1,234,567,890,123");
  // The second argument limits the decimals. A last argument of 0 drops trailing zeros, so 0.999
  // rounds to 1.00 and is written "1"; with 1 they are kept and 1000 becomes "1,000.00".
  EXPECT_EQ(W(FormatGroupedDecimal(1234.5678, 2, 0)), L"1,234.57");
  EXPECT_EQ(W(FormatGroupedDecimal(0.999, 2, 0)), L"1");
  EXPECT_EQ(W(FormatGroupedDecimal(1000, 2, 1)), L"1,000.00");
  // 0.25 is exact in binary and lies halfway between 0.2 and 0.3; the expected result is the even
  // digit.
  EXPECT_EQ(W(FormatGroupedDecimal(-0.25, 1, 1)), L"-0.2");
  Inject(kIndianEuro);
  EXPECT_EQ(W(FormatGroupedDecimal(1234567.5, 2, 1)), L"12.34.567,50");
}

struct SizeCase {
  const Convention* conv;
  int64_t bytes;
  // When nonzero the size is given in KB whatever its magnitude, so 1048576 is "1,024 KB" and not
  // "1 MB".
  uint8_t kbOnly;
  const wchar_t* out;
};

TEST_F(FormattingTest, FormatByteSizeTable) {
  // In KB a remainder of 10 bytes is dropped and one of 11 rounds up: 1034 is 1024 + 10 and gives
  // 1 KB, 1035 gives 2 KB. The unit is chosen from the byte count before rounding, so 1048575 is
  // "1,024 KB" and not "1 MB". TB is the largest unit, so 1024 of them are written as "1,024 TB".
  const SizeCase cases[] = {
      {&kUS, 0, 0, L"0 bytes"},
      {&kUS, 1, 0, L"1 byte"},
      {&kUS, 2, 0, L"2 bytes"},
      {&kUS, 1023, 0, L"1023 bytes"},  // bytes are never grouped
      {&kUS, 1024, 0, L"1 KB"},
      {&kUS, 1034, 0, L"1 KB"},
      {&kUS, 1035, 0, L"2 KB"},
      {&kUS, 1048575, 0, L"1,024 KB"},
      {&kUS, 1048576, 0, L"1 MB"},
      {&kUS, 1572864, 0, L"1.5 MB"},
      {&kUS, 1610612736, 0, L"1.5 GB"},
      {&kUS, 1099511627776LL, 0, L"1 TB"},
      {&kUS, 6047313952768LL, 0, L"5.5 TB"},
      {&kUS, 1125899906842624LL, 0, L"1,024 TB"},
      {&kUS, 1, 1, L"0 KB"},
      {&kUS, 10, 1, L"0 KB"},
      {&kUS, 11, 1, L"1 KB"},
      {&kUS, 0, 1, L"0 KB"},
      {&kUS, 1048576, 1, L"1,024 KB"},
      {&kEuro, 1572864, 0, L"1,5 MB"},
      {&kEuro, 1048575, 0, L"1.024 KB"},
      {&kIndian, 123456789012LL, 1, L"12,05,63,271 KB"},
      {&kLong, 1572864, 0, L"+1<d>5 MB"},
      {&kLong, 1048575, 0, L"+1_^_024 KB"},
      {&kUngrouped, 1048575, 0, L"1024 KB"},
  };
  for (const SizeCase& c : cases) {
    // Installs the separators for this row; the unit words stay the same in every convention.
    Inject(*c.conv);
    EXPECT_EQ(W(FormatByteSize(c.bytes, c.kbOnly)), c.out)
        << c.conv->name << " " << c.bytes << " kbOnly " << (int)c.kbOnly;
  }
}

struct DurationCase {
  const Convention* conv;
  int64_t ms;
  // 0 writes words, 1 a clock text without padding of its first part, 2 a clock text with
  // two-digit hours, and 3 adds the milliseconds to that. The other values tried give an empty
  // text.
  uint32_t style;
  const wchar_t* out;
};

// Durations are in milliseconds, and these are an hour, a minute and a second.
const int64_t kH = 3600000, kM = 60000, kS = 1000;

TEST_F(FormattingTest, FormatDurationTable) {
  // 1 hour, 2 minutes, 5 seconds and 480 ms, with a different value in each part so that swapped
  // parts would show.
  const int64_t sample = kH + 2 * kM + 5 * kS + 480;
  // Hours are not turned into days, so 600 of them must come out whole.
  const int64_t big = 600 * kH + 59 * kM + 59 * kS + 999;
  // Words stop at minutes once there is an hour, and what is cut off is not rounded in. Style 1
  // leaves out the hours below one hour: 65000 gives "1:05". The largest case is 1,000,000,000,000
  // seconds, which is 277777777 hours and 2800 seconds left over, or 46:40. Clock styles use the
  // convention's time separator, and its decimal separator before the milliseconds.
  const DurationCase cases[] = {
      {&kUS, sample, 0, L"1 hour 2 minutes"},
      {&kUS, sample, 1, L"1:02:05"},
      {&kUS, sample, 2, L"01:02:05"},
      {&kUS, sample, 3, L"01:02:05.480"},
      {&kUS, sample, 4, L""},
      {&kUS, sample, 0xFFFFFFFF, L""},
      {&kUS, 65000, 1, L"1:05"},
      {&kUS, 5000, 1, L"0:05"},
      {&kUS, 10 * kH + 5, 1, L"10:00:00"},
      {&kUS, 7, 3, L"00:00:00.007"},
      {&kUS, 1020, 0, L"1 seconds"},
      {&kUS, 1500, 0, L"1.5 seconds"},
      {&kUS, 999, 0, L"999 mili-seconds"},
      {&kUS, 1, 0, L"1 mili-second"},
      {&kUS, 0, 0, L"0"},
      {&kUS, 1000, 0, L"1 second"},
      {&kUS, 2000, 0, L"2 seconds"},
      {&kUS, 60000, 0, L"1 minute"},
      {&kUS, 61000, 0, L"1 minute 1 second"},
      {&kUS, 2 * kM + 30 * kS + 400, 0, L"2 minutes 30 seconds"},
      {&kUS, 3600000, 0, L"1 hour"},
      {&kUS, 61 * kM, 0, L"1 hour 1 minute"},
      {&kUS, 61 * kM + 5 * kS, 0, L"1 hour 1 minute"},  // seconds dropped
      {&kUS, 2 * kH + 59 * kM + 59 * kS + 999, 0, L"2 hours 59 minutes"},  // not rounded
      {&kUS, big, 0, L"600 hours 59 minutes"},
      {&kUS, big, 1, L"600:59:59"},
      {&kUS, big, 3, L"600:59:59.999"},
      {&kUS, 1000000000000000LL, 2, L"277777777:46:40"},
      {&kEuro, 1500, 0, L"1,5 seconds"},
      {&kEuro, sample, 3, L"01:02:05,480"},
      {&kIndianEuro, sample, 3, L"01.02.05,480"},
      {&kIndianEuro, sample, 1, L"1.02.05"},
      {&kLong, sample, 2, L"01h02h05"},
      {&kLong, sample, 3, L"01h02h05<d>480"},
      {&kLong, 1500, 0, L"+1<d>5 seconds"},
  };
  for (const DurationCase& c : cases) {
    Inject(*c.conv);
    EXPECT_EQ(W(FormatDuration(c.ms, c.style)), c.out)
        << c.conv->name << " " << c.ms << " ms style " << c.style;
  }
}

// ---- Loading the cache from registry values ----

struct RegValue {
  // The name of a value in the test key; RegWriteString takes the text first and the name second.
  const wchar_t* name;
  const wchar_t* value;
};

// Adds or overwrites just the values named, so others from an earlier call stay in the key. A
// failed write returns from this helper and not from the test that called it.
void WriteValues(const std::vector<RegValue>& values) {
  for (const RegValue& v : values)
    ASSERT_TRUE(RegWriteString(v.value, v.name, HKEY_CURRENT_USER, kTestKey));
}

// Loads the cache from the test key. The source must be set before the load, and the cache must be
// emptied first: a cache marked as loaded would be left alone and the old settings would stay.
void LoadFromTestKey() {
  SetNumberFormatSource(HKEY_CURRENT_USER, kTestKey);
  numberFormatCache = NumberFormatCache();
  LoadNumberFormat();
}

TEST_F(FormattingTest, MissingSettingsTakeTheDefaults) {
  // Makes the key exist without any values, so the defaults below come from missing values and not
  // from a missing key.
  HKEY key = OpenSettingsKey(KEY_WRITE, HKEY_CURRENT_USER, kTestKey);  // the key, empty
  ASSERT_NE(key, nullptr);
  CloseSettingsKey(key);
  SetNumberFormatSource(HKEY_CURRENT_USER, kTestKey);
  // Emptied without a call to LoadNumberFormat, leaving the first load to the formatting call.
  numberFormatCache = NumberFormatCache();
  // The first formatting call loads the cache by itself.
  EXPECT_EQ(W(FormatGroupedDecimal(-1234567.5, 1, 0)), L"-1234567.5");
  // A reference to the live cache, which the call above has just filled.
  const NumberFormatCache& c = numberFormatCache;
  EXPECT_EQ(c.loaded, 1);
  EXPECT_EQ(c.negativeOrder, 1);
  EXPECT_FALSE(c.indianGrouping);
  EXPECT_STREQ(c.negativeSign, L"-");
  EXPECT_STREQ(c.positiveSign, L"");
  // The default is no separator, which is why the number above came out ungrouped.
  EXPECT_STREQ(c.thousandSeparator, L"");
  EXPECT_STREQ(c.decimalSeparator, L".");
  EXPECT_STREQ(c.timeSeparator, L":");
  EXPECT_EQ(W(FormatDuration(kH + 2 * kM + 5 * kS + 480, 3)), L"01:02:05.480");
}

struct LoadCase {
  // The values to write before loading; settings not named here take their defaults.
  std::vector<RegValue> values;
  double number;
  uint32_t decimals;
  const wchar_t* expected;
};

TEST_F(FormattingTest, SettingsReadFromTheRegistry) {
  // The first row combines all settings: order 4 puts the sign behind a blank, and Indian grouping
  // gives 12'34'567. An order of 12 is unknown and prints like order 1. The minus sign U+2212 and
  // the 5 are separate literals because a hex escape would otherwise take the 5 as one more digit.
  const LoadCase cases[] = {
      {{{L"iNegNumber", L"4"}, {L"sGrouping", L"3;2;0"}, {L"sNegativeSign", L"~"},
        {L"sThousand", L"'"}, {L"sDecimal", L","}, {L"sTime", L"."}},
       -1234567.5, 1, L"12'34'567,5 ~"},
      // Only exactly "3;2;0" is the Indian grouping.
      {{{L"sGrouping", L"3;2"}, {L"sThousand", L","}}, 12345678, 0, L"12,345,678"},
      {{{L"iNegNumber", L"0"}, {L"sThousand", L" "}}, -1234, 0, L"(1 234)"},
      {{{L"iNegNumber", L"12"}, {L"sNegativeSign", L"\x2212"}}, -5, 0, L"\x2212" L"5"},
      {{{L"sPositiveSign", L"+"}, {L"sDecimal", L"::"}}, 2.5, 1, L"+2::5"},
  };
  for (const LoadCase& c : cases) {
    // Without this, values from the previous case would remain where the next one expects
    // defaults.
    DeleteKeyTree(HKEY_CURRENT_USER, kTestParent, kTestKeyName);
    WriteValues(c.values);
    LoadFromTestKey();
    EXPECT_EQ(W(FormatGroupedDecimal(c.number, c.decimals, 0)), c.expected)
        << std::string(c.expected, c.expected + wcslen(c.expected));
  }
}

TEST_F(FormattingTest, LongSettingsAreCutToFiveCharacters) {
  // The texts are six to eight characters long, so the cut shows both one character over the limit
  // and several over.
  WriteValues({{L"sThousand", L"ABCDEFGH"}, {L"sDecimal", L"123456"}, {L"sTime", L"tttttt"},
               {L"sNegativeSign", L"nnnnnnn"}, {L"sPositiveSign", L"ppppppp"}});
  LoadFromTestKey();
  const NumberFormatCache& c = numberFormatCache;
  EXPECT_STREQ(c.thousandSeparator, L"ABCDE");
  EXPECT_STREQ(c.decimalSeparator, L"12345");
  EXPECT_STREQ(c.timeSeparator, L"ttttt");
  EXPECT_STREQ(c.negativeSign, L"nnnnn");
  EXPECT_STREQ(c.positiveSign, L"ppppp");
}

TEST_F(FormattingTest, TheCacheIsNotReloaded) {
  WriteValues({{L"sDecimal", L","}});
  LoadFromTestKey();
  // Changes the registry behind a loaded cache, so a second read would show as a semicolon in the
  // result.
  WriteValues({{L"sDecimal", L";"}});
  LoadNumberFormat();  // already loaded: nothing is read again
  EXPECT_EQ(W(FormatGroupedDecimal(0.5, 1, 0)), L"0,5");
}

// Threads that format for the first time at once must all see the loaded
// values, never a half-filled cache.
TEST_F(FormattingTest, FirstUseFromManyThreadsSeesTheLoadedValues) {
  WriteValues({{L"sThousand", L"."}, {L"sDecimal", L","}, {L"sNegativeSign", L"~"},
               {L"iNegNumber", L"3"}, {L"sTime", L"h"}});
  // The source is set once for all rounds; emptying the cache is enough to make the next call load
  // again.
  SetNumberFormatSource(HKEY_CURRENT_USER, kTestKey);
  for (int round = 0; round < 5; ++round) {
    // Every thread of the previous round has been joined, so nothing else is using the cache while
    // it is emptied.
    numberFormatCache = NumberFormatCache();
    // A manual-reset event that starts unsignalled. One SetEvent lets all waiting threads go; an
    // auto-reset event would release a single one.
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const int kThreads = 16;
    // Sized before the threads start, so it is not reallocated under them. Thread i writes only
    // slots 2i and 2i + 1, so no lock is needed.
    std::vector<std::wstring> results(kThreads * 2);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
      // i is captured by value because the loop goes on changing it. The rest is captured by
      // reference and outlives the threads, which are joined below.
      threads.emplace_back([&, i] {
        WaitForSingleObject(go, INFINITE);
        results[i * 2] = W(FormatGroupedDecimal(-1234567.5, 1, 0));
        results[i * 2 + 1] = W(FormatDuration(kH + 2 * kM + 5 * kS + 480, 3));
      });
    }
    // Gives the threads time to reach the wait, so that they start together. The event stays set,
    // so a late thread is not left waiting.
    Sleep(20);
    SetEvent(go);
    // Joining comes before the handle is closed and the results are read, since the threads use
    // both.
    for (auto& t : threads) t.join();
    CloseHandle(go);
    for (int i = 0; i < kThreads; ++i) {
      // Grouping, decimal separator, sign and sign order all come from the registry values, so a
      // cache seen half filled would change this text.
      EXPECT_EQ(results[i * 2], L"1.234.567,5~") << "round " << round << " thread " << i;
      EXPECT_EQ(results[i * 2 + 1], L"01h02h05,480") << "round " << round << " thread " << i;
    }
  }
}

// The real settings of the test machine's user, checked against what the
// system's own locale functions report for the same user.
TEST_F(FormattingTest, RealUserSettingsMatchTheSystemLocale) {
  // No source is set here, so the load uses the default one; the TearDown of the other tests puts
  // it back.
  numberFormatCache = NumberFormatCache();
  LoadNumberFormat();
  wchar_t buf[100];
  ASSERT_GT(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buf, 100), 0);
  // The system's text is cut to five characters because the cache keeps no more than that.
  EXPECT_EQ(std::wstring(numberFormatCache.decimalSeparator), std::wstring(buf).substr(0, 5));
  ASSERT_GT(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, buf, 100), 0);
  EXPECT_EQ(std::wstring(numberFormatCache.thousandSeparator), std::wstring(buf).substr(0, 5));
  ASSERT_GT(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_INEGNUMBER, buf, 100), 0);
  // The system gives the order as a text digit, while the cache holds it as a number.
  EXPECT_EQ(numberFormatCache.negativeOrder, _wtoi(buf));
  ASSERT_GT(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STIME, buf, 100), 0);
  EXPECT_EQ(std::wstring(numberFormatCache.timeSeparator), std::wstring(buf).substr(0, 5));
  // And the system's own grouping of the same number agrees with ours.
  wchar_t sys[100];
  NUMBERFMTW nf = {};
  nf.NumDigits = 2;
  nf.LeadingZero = 1;
  // In a NUMBERFMTW 32 means three digits and then pairs, and 3 means threes throughout.
  nf.Grouping = numberFormatCache.indianGrouping ? 32 : 3;
  nf.lpDecimalSep = numberFormatCache.decimalSeparator;
  nf.lpThousandSep = numberFormatCache.thousandSeparator;
  nf.NegativeOrder = numberFormatCache.negativeOrder;
  // The input must be in plain form with '-' and '.', and the flags must be 0 when a format is
  // passed.
  ASSERT_GT(GetNumberFormatW(LOCALE_USER_DEFAULT, 0, L"-12345678.25", &nf, sys, 100), 0);
  // Two decimals with trailing zeros kept, to match NumDigits above.
  EXPECT_EQ(W(FormatGroupedDecimal(-12345678.25, 2, 1)), sys);
}

// ---- Pictures ----

TEST_F(FormattingTest, DateAndTimePictures) {
  // The weekday is filled in to agree with the date: 7 March 2026 is a Saturday, day 6 counted
  // from Sunday as 0.
  SYSTEMTIME st = {};
  st.wYear = 2026;
  st.wMonth = 3;
  st.wDay = 7;
  st.wDayOfWeek = 6;
  st.wHour = 15;
  st.wMinute = 4;
  st.wSecond = 9;
  // The separators are quoted in the picture, so they are copied as they are and the user's
  // regional settings cannot change them.
  EXPECT_EQ(W(FormatTimePicture(st, L"HH':'mm':'ss")), L"15:04:09");
  XString twelve = FormatTimePicture(st, L"hh':'mm':'ss tt");
  // The marker after the time depends on the user's locale, so the test compares the first nine
  // characters and then checks that something follows them.
  EXPECT_EQ(W(twelve).substr(0, 9), L"03:04:09 ");
  EXPECT_GT(twelve.GetLength(), 9);
  EXPECT_EQ(W(FormatDatePicture(st, L"yyyy'-'MM'-'dd")), L"2026-03-07");
  XString picture = GetShortDatePicture();
  ASSERT_FALSE(picture.IsEmpty());
  XString date = FormatDatePicture(st, picture.GetText());
  // The order and separators of the user's picture vary from machine to machine, so the test looks
  // for the year alone.
  EXPECT_NE(W(date).find(L"2026"), std::wstring::npos) << W(date);
  // An impossible date makes the system call fail.
  SYSTEMTIME bad = st;
  bad.wMonth = 13;
  EXPECT_EQ(W(FormatDatePicture(bad, L"yyyy")), L"");
  // Starts again from the good time, so the hour is the one field that is wrong.
  bad = st;
  bad.wHour = 25;
  EXPECT_EQ(W(FormatTimePicture(bad, L"HH")), L"");
}

}  // namespace
