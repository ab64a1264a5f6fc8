// Progress of a conversion run: the time and speed texts, what one tick
// shows, the overall share that never steps back and stays within 0-100 %
// whatever the children report, and the slots' words as the window reads
// them.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "EncoderSlot.h"
#include "Progress.h"
#include "XStringText.h"

namespace {

using trvtest::W;

// ---- FormatTimeSpan ----

struct SpanCase {
  // Becomes the last part of the gtest test name, so it must be unique in its table and hold only
  // letters, digits and underscores.
  const char* name;
  uint32_t seconds;
  // The long form always puts a second unit after days, hours or minutes, even a zero one ("1 Day
  // 0 Hours"). The short form drops the second unit once the first is large enough: 5 days 3 hours
  // gives "5 Days", while 3 hours 20 minutes keeps both.
  bool longForm;
  const wchar_t* expected;
};

// At most two neighbouring units are shown and the rest is cut off, not rounded: 86400 + 3600 + 60
// + 1 s loses its minute and second. The rows at 3 and 4 minutes pin where the short form stops
// showing seconds. Zero gives an empty text, which the view relies on to leave a line blank.
// UINT32_MAX is 4294967295 s = 49710 days and 23295 s, hence 6 hours.
const SpanCase kSpanCases[] = {
    {"DayHourMinuteSecondLong", 86400 + 3600 + 60 + 1, true, L"1 Day 1 Hour"},
    {"FiveDaysThreeHoursShort", 5 * 86400 + 3 * 3600, false, L"5 Days"},
    {"FiveDaysThreeHoursLong", 5 * 86400 + 3 * 3600, true, L"5 Days 3 Hours"},
    {"ThreeHoursTwentyMinutesShort", 3 * 3600 + 20 * 60, false, L"3 Hours 20 Minutes"},
    {"FiftyNineLong", 59, true, L"59 Seconds"},
    {"FiftyNineShort", 59, false, L"59 Seconds"},
    {"OneHourLong", 3600, true, L"1 Hour 0 Minutes"},
    {"ZeroLong", 0, true, L""},
    {"ZeroShort", 0, false, L""},
    {"OneSecond", 1, false, L"1 Second"},
    {"OneMinuteOneSecond", 61, true, L"1 Minute 1 Second"},
    {"FourMinutesShortStandsAlone", 4 * 60 + 5, false, L"4 Minutes"},
    {"ThreeMinutesShortKeepsSeconds", 3 * 60 + 5, false, L"3 Minutes 5 Seconds"},
    {"OneDayLongZeroHours", 86400, true, L"1 Day 0 Hours"},
    {"LargestCount", UINT32_MAX, true, L"49710 Days 6 Hours"},
};

class TimeSpanText : public ::testing::TestWithParam<SpanCase> {};

TEST_P(TimeSpanText, MatchesTable) {
  const SpanCase& c = GetParam();
  // W makes a std::wstring of the result, so the texts are compared and not the pointers.
  EXPECT_EQ(W(FormatTimeSpan(c.seconds, c.longForm)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, TimeSpanText, ::testing::ValuesIn(kSpanCases),
                         [](const ::testing::TestParamInfo<SpanCase>& i) { return i.param.name; });

// ---- FormatSpeedText ----

struct SpeedCase {
  const char* name;
  double mediaMs;
  double elapsedMs;
  // Zero or less leaves the fps part out of the text altogether.
  double fps;
  const wchar_t* expected;
};

// The ratio is mediaMs / elapsedMs: 2460 / 1000 = 2.46 shows as 2.5x, and above 4 it becomes a
// whole number, so 7.6 shows as 8x. Below 10 fps one decimal is kept unless it is zero; 9.25 is an
// exact tie in binary and ends as 9.2, not 9.3. An elapsed time of 0 counts as 1 ms, which avoids
// a division by zero: 3 / 1 = 3.0x.
const SpeedCase kSpeedCases[] = {
    {"RatioRoundsToOneDecimal", 2460, 1000, 0, L"2.5x realtime"},
    {"WholeRatioKeepsItsDecimal", 3000, 1000, 0, L"3.0x realtime"},
    {"AboveFourIsWholeWithFps", 7600, 1000, 48, L"8x realtime, 48 fps"},
    {"LowFpsDropsTrailingZero", 1200, 1000, 9.0, L"1.2x realtime, 9 fps"},
    {"LowFpsKeepsOneDecimal", 1200, 1000, 9.25, L"1.2x realtime, 9.2 fps"},
    {"HighFpsHasNoDecimal", 1200, 1000, 10.4, L"1.2x realtime, 10 fps"},
    {"HighFpsRoundsUpFromPointFiftyOne", 1200, 1000, 10.6, L"1.2x realtime, 11 fps"},
    {"ExactlyFourIsNotAboveFour", 4000, 1000, 0, L"4.0x realtime"},
    {"ZeroElapsedCountsAsOneMs", 3, 0, 0, L"3.0x realtime"},
    {"NothingDone", 0, 5000, 0, L"0.0x realtime"},
    {"NegativeMediaCountsAsNothing", -5000, 1000, -3, L"0.0x realtime"},
};

class SpeedText : public ::testing::TestWithParam<SpeedCase> {};

TEST_P(SpeedText, MatchesTable) {
  const SpeedCase& c = GetParam();
  EXPECT_EQ(W(FormatSpeedText(c.mediaMs, c.elapsedMs, c.fps)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SpeedText, ::testing::ValuesIn(kSpeedCases),
                         [](const ::testing::TestParamInfo<SpeedCase>& i) { return i.param.name; });

// ---- One tick's view ----

struct ViewCase {
  const char* name;
  // A file number past jobCount is shown as jobCount, and rows below 1 count as one encoder.
  int32_t fileNumber, jobCount, rows;
  // Used for the status line only when the run has a single job; with more jobs that line gives
  // the number of encoders instead.
  const wchar_t* firstStatus;
  int64_t workDone, totalWork, mediaDone;
  double fps;
  // Millisecond ticks in unsigned 32 bits. Their difference stays right across the wrap to zero:
  // 0x00001710 - 0xFFFFF000 = 0x2710 = 10000 ms.
  uint32_t startTick, nowTick;
  // The overall share shown by the tick before, in hundredths of a percent. It is a lower bound
  // for this tick: 10 of 100 done is 1000, but with 7000 already shown the result stays 7000.
  int32_t shownBefore;
  // Expected.
  const wchar_t* fileLine;
  const wchar_t* statusLine;
  // In hundredths of a percent, so 5000 is the 50% of the title.
  int32_t overall;
  const wchar_t* title;
  const wchar_t* elapsed;
  // estimatesDue turns true only once more than 4000 ms have passed: 4000 is too early, 4001 is
  // enough. remainingKnown also needs a total above zero, so a run of unknown size can show its
  // speed but no remaining time.
  bool estimatesDue, remainingKnown;
  // Extrapolated from the share done: 10 % in 10 s leaves 90 s, "1 Minute 30 Seconds Remaining".
  // It is empty when nothing is left, even though remainingKnown is then true.
  const wchar_t* remaining;
  const wchar_t* speed;
};

// In the first row 46000 - 1000 gives 45 s elapsed. Half the work is done, so another 45 s remain,
// and 90000 ms of media in 45000 ms is 2.0x. Under one second (1999 - 1000 = 999 ms) the elapsed
// text is empty, because whole seconds are formatted and zero has no text.
const ViewCase kViewCases[] = {
    {"FortyFiveSecondsElapsed", 2, 3, 2, L"", 50, 100, 90000, 0, 1000, 46000, 0,
     L"Converting File 2 of 3 to Enc", L"Using 2 Simultaneous Encoders", 5000,
     L"[50%] Trevalo Converting", L"45 Seconds Elapsed", true, true, L"45 Seconds Remaining",
     L"2.0x realtime"},
    {"UnderOneSecondHasNoElapsedText", 1, 2, 2, L"", 0, 100, 0, 0, 1000, 1999, 0,
     L"Converting File 1 of 2 to Enc", L"Using 2 Simultaneous Encoders", 0,
     L"[0%] Trevalo Converting", L"", false, false, L"", L""},
    {"ExactlyFourSecondsComputesNoEstimate", 1, 2, 2, L"", 50, 100, 4000, 0, 0, 4000, 0,
     L"Converting File 1 of 2 to Enc", L"Using 2 Simultaneous Encoders", 5000,
     L"[50%] Trevalo Converting", L"4 Seconds Elapsed", false, false, L"", L""},
    {"JustOverFourSecondsComputesEstimates", 1, 2, 2, L"", 50, 100, 4001, 0, 0, 4001, 0,
     L"Converting File 1 of 2 to Enc", L"Using 2 Simultaneous Encoders", 5000,
     L"[50%] Trevalo Converting", L"4 Seconds Elapsed", true, true, L"4 Seconds Remaining",
     L"1.0x realtime"},
    {"TotalOfZeroShowsSpeedButNoRemaining", 1, 2, 2, L"", 0, 0, 30000, 24, 0, 10000, 0,
     L"Converting File 1 of 2 to Enc", L"Using 2 Simultaneous Encoders", 0,
     L"[0%] Trevalo Converting", L"10 Seconds Elapsed", true, false, L"",
     L"3.0x realtime, 24 fps"},
    {"SingleJobMirrorsFirstSlotStatus", 1, 1, 1, L"Encoding 'clip'", 25, 100, 0, 0, 0, 2000, 0,
     L"Converting File 1 of 1 to Enc", L"Encoding 'clip'", 2500, L"[25%] Trevalo Converting",
     L"2 Seconds Elapsed", false, false, L"", L""},
    {"SingleJobWithEmptyStatusLeavesLine", 1, 1, 1, L"", 25, 100, 0, 0, 0, 2000, 0,
     L"Converting File 1 of 1 to Enc", L"", 2500, L"[25%] Trevalo Converting",
     L"2 Seconds Elapsed", false, false, L"", L""},
    {"OneRowSaysOneEncoder", 1, 5, 1, L"", 0, 100, 0, 0, 0, 0, 0,
     L"Converting File 1 of 5 to Enc", L"Using 1 Simultaneous Encoder", 0,
     L"[0%] Trevalo Converting", L"", false, false, L"", L""},
    {"NoRowCountsAsOne", 1, 5, 0, L"", 0, 100, 0, 0, 0, 0, 0, L"Converting File 1 of 5 to Enc",
     L"Using 1 Simultaneous Encoder", 0, L"[0%] Trevalo Converting", L"", false, false, L"", L""},
    {"TickCountWrapKeepsElapsedRight", 1, 2, 2, L"", 10, 100, 0, 0, 0xFFFFF000u, 0x00001710u, 0,
     L"Converting File 1 of 2 to Enc", L"Using 2 Simultaneous Encoders", 1000,
     L"[10%] Trevalo Converting", L"10 Seconds Elapsed", true, true, L"1 Minute 30 Seconds Remaining",
     L"0.0x realtime"},
    {"NeverBelowWhatWasShown", 2, 3, 2, L"", 10, 100, 0, 0, 0, 1000, 7000,
     L"Converting File 2 of 3 to Enc", L"Using 2 Simultaneous Encoders", 7000,
     L"[70%] Trevalo Converting", L"1 Second Elapsed", false, false, L"", L""},
    {"FileNumberPastTheLastJobShowsTheLast", 4, 3, 2, L"", 100, 100, 0, 0, 0, 1000, 0,
     L"Converting File 3 of 3 to Enc", L"Using 2 Simultaneous Encoders", 10000,
     L"[100%] Trevalo Converting", L"1 Second Elapsed", false, false, L"", L""},
    {"AllDoneLeavesNoRemainingTime", 3, 3, 2, L"", 100, 100, 0, 0, 0, 8000, 0,
     L"Converting File 3 of 3 to Enc", L"Using 2 Simultaneous Encoders", 10000,
     L"[100%] Trevalo Converting", L"8 Seconds Elapsed", true, true, L"", L"0.0x realtime"},
};

class ProgressViewTick : public ::testing::TestWithParam<ViewCase> {};

// Each row is a single call on a fresh view. What carries over from one tick to the next comes in
// through overallProgress of the input, not through the view.
TEST_P(ProgressViewTick, ShowsTheTexts) {
  const ViewCase& c = GetParam();
  ProgressInput in;
  in.currentFileNumber = c.fileNumber;
  in.jobCount = c.jobCount;
  in.rowsInUse = c.rows;
  in.codecName = L"Enc";
  in.firstSlotStatus = c.firstStatus;
  in.workDone = c.workDone;
  in.totalWork = c.totalWork;
  in.mediaTimeDone = c.mediaDone;
  in.fps = c.fps;
  in.startTick = c.startTick;
  in.nowTick = c.nowTick;
  in.overallProgress = c.shownBefore;
  ProgressView v;
  // Leftovers of an earlier tick must not survive.
  v.remaining = L"stale";
  v.speed = L"stale";
  // Must overwrite both stale texts even in rows where no estimate is due; those rows expect them
  // empty.
  ComputeProgressView(in, v);
  EXPECT_EQ(W(v.fileLine), c.fileLine);
  EXPECT_EQ(W(v.statusLine), c.statusLine);
  EXPECT_EQ(v.overallProgress, c.overall);
  EXPECT_EQ(W(v.windowTitle), c.title);
  EXPECT_EQ(W(v.elapsed), c.elapsed);
  EXPECT_EQ(v.estimatesDue, c.estimatesDue);
  EXPECT_EQ(v.remainingKnown, c.remainingKnown);
  EXPECT_EQ(W(v.remaining), c.remaining);
  EXPECT_EQ(W(v.speed), c.speed);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgressViewTick, ::testing::ValuesIn(kViewCases),
                         [](const ::testing::TestParamInfo<ViewCase>& i) { return i.param.name; });

// ---- Whatever the children report, 0-100 % ----

struct ClampCase {
  const char* name;
  // Bytes of jobs already finished. The shares of the running slots are added to it, and a
  // negative value counts as 0.
  int64_t workDone;
  int64_t totalWork;
  // May be empty, for a moment at which no job runs.
  std::vector<SlotProgress> slots;
  int64_t expectedWork;      // TotalWorkDone
  int32_t expectedOverall;   // 0..10000
};

constexpr int64_t kMax = INT64_MAX;
constexpr int64_t kMin = INT64_MIN;

// By default the slot runs an ffmpeg job without a known duration, so it adds to the bytes done
// but not to the media time.
SlotProgress Busy(int64_t percent, int64_t size, int64_t duration = 0, bool copy = false) {
  SlotProgress s;
  s.busy = true;
  s.percent = percent;
  s.sourceSize = size;
  s.durationMs = duration;
  s.isCopy = copy;
  return s;
}

// Keeps the percentage and size that were passed, so a test shows that the busy flag alone
// excludes the slot: Idle(99, 800) adds nothing to 200 finished bytes.
SlotProgress Idle(int64_t percent, int64_t size) {
  SlotProgress s = Busy(percent, size);
  s.busy = false;
  return s;
}

// A running slot counts as one percent more than it reports, held within 1-100: 0 counts as 1 %
// (10 of 1000), 49 as 50 % (500), and -7 still as 1 %. Shares are rounded down: 51 % of 4096 is
// 2088.96, which counts as 2088. The sum stops at INT64_MAX instead of wrapping. The bytes done
// may exceed the total (5000 of 1000); only the overall share is cut to 10000. A total of zero or
// less gives an overall share of 0.
const ClampCase kClampCases[] = {
    {"ZeroPercentCountsAsOne", 0, 1000, {Busy(0, 1000)}, 10, 100},
    {"HalfWay", 0, 1000, {Busy(49, 1000)}, 500, 5000},
    {"PercentAboveHundredIsWhole", 0, 1000, {Busy(120, 1000)}, 1000, 10000},
    {"HugePercentIsWhole", 0, 1000, {Busy(kMax, 1000)}, 1000, 10000},
    {"Int32PercentIsWhole", 0, 1000, {Busy(INT32_MAX, 1000)}, 1000, 10000},
    {"NegativePercentIsJustStarted", 0, 1000, {Busy(-7, 1000)}, 10, 100},
    {"MostNegativePercentIsJustStarted", 0, 1000, {Busy(kMin, 1000)}, 10, 100},
    {"IdleSlotsAddNothing", 200, 1000, {Idle(99, 800)}, 200, 2000},
    {"NegativeSourceSizeAddsNothing", 100, 1000, {Busy(50, -500)}, 100, 1000},
    {"FinishedBytesOverTotalAreWhole", 5000, 1000, {}, 5000, 10000},
    {"NegativeFinishedBytesAreNothing", -300, 1000, {Busy(9, 1000)}, 100, 1000},
    {"NegativeTotalIsNothing", 50, -10, {}, 50, 0},
    {"TotalOfZeroWithRunningJob", 0, 0, {Busy(50, 0)}, 0, 0},
    {"TotalOfZeroButBytesReported", 0, 0, {Busy(50, 4096)}, 2088, 0},
    // 99 % of the largest size, rounded down, is a hair under 99 % of it.
    {"LargestSourceNearlyDone", 0, kMax, {Busy(98, kMax)}, 9131138316486228048LL, 9899},
    {"SumOfLargeSharesSaturates", kMax - 10, kMax, {Busy(99, kMax), Busy(99, kMax)}, kMax, 10000},
    {"TerabytesExact", 0, 3000000000000000LL, {Busy(32, 1000000000000000LL)},
     330000000000000LL, 1100},
};

class ProgressClampChildValues : public ::testing::TestWithParam<ClampCase> {};

// Progress arithmetic takes every reported value in 64 bits and never leaves
// 0-100 %, nor shows a negative or overflowing remaining time.
TEST_P(ProgressClampChildValues, StayWithinZeroToHundredPercent) {
  const ClampCase& c = GetParam();
  const int32_t n = (int32_t)c.slots.size();
  // For an empty slot list data() may be null, so with n at 0 the pointer must not be read.
  const int64_t done = TotalWorkDone(c.workDone, c.slots.data(), n);
  EXPECT_EQ(done, c.expectedWork);
  EXPECT_GE(done, 0);
  const int32_t overall = OverallPer10000(done, c.totalWork);
  EXPECT_EQ(overall, c.expectedOverall);

  const double share = DoneSharePercent(done, c.totalWork);
  EXPECT_GE(share, 0.0);
  EXPECT_LE(share, 100.0);
  const int64_t remaining = RemainingMs(60000, share);
  // A share of 0 allows no estimate, and -1 is accepted for that case only; once something is done
  // the time must be 0 or more.
  EXPECT_GE(remaining, share > 0 ? 0 : -1);
  // The limit keeps the whole seconds within the uint32_t that FormatTimeSpan takes. Without the
  // cast to 64 bits the product itself would wrap.
  EXPECT_LE(remaining, (int64_t)UINT32_MAX * 1000);

  ProgressInput in;
  in.jobCount = 2;
  in.codecName = L"Enc";
  in.workDone = done;
  in.totalWork = c.totalWork;
  // The byte count stands in as a media time here, which brings negative and near-maximum values
  // into the speed text as well.
  in.mediaTimeDone = TotalMediaTimeDone(c.workDone, c.slots.data(), n);
  in.startTick = 0;
  // A full minute is well past the 4 s threshold, so the remaining time and speed are really
  // computed and the checks below have texts to look at.
  in.nowTick = 60000;
  ProgressView v;
  ComputeProgressView(in, v);
  EXPECT_GE(v.overallProgress, 0);
  EXPECT_LE(v.overallProgress, 10000);
  const std::wstring title = W(v.windowTitle);
  // The title begins with "[50%]": the + 1 skips the bracket, and _wtoi stops at the percent sign.
  const int shownPercent = _wtoi(title.c_str() + 1);
  EXPECT_GE(shownPercent, 0);
  EXPECT_LE(shownPercent, 100);
  // The range check reads only the leading number; this one rules out a minus sign anywhere in the
  // title.
  EXPECT_EQ(title.find(L'-'), std::wstring::npos);
  EXPECT_EQ(W(v.remaining).find(L'-'), std::wstring::npos);
  EXPECT_EQ(W(v.speed).find(L'-'), std::wstring::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgressClampChildValues, ::testing::ValuesIn(kClampCases),
                         [](const ::testing::TestParamInfo<ClampCase>& i) { return i.param.name; });

// Sizes are 0 throughout, since media time is weighted by duration alone. The instantiation prefix
// puts the table's tests in "Cases/ProgressClampChildValues", so this plain TEST can use the same
// suite name.
TEST(ProgressClampChildValues, MediaTimeCountsFfmpegJobsOnly) {
  const SlotProgress slots[] = {Busy(49, 0, 10000), Busy(49, 0, 10000, true), Idle(49, 0),
                                Busy(kMax, 0, 2000), Busy(3, 0, -5000)};
  // 5000 (half of 10000) + nothing for the copy and the idle slot + 2000
  // (all of it) + nothing for a negative duration.
  EXPECT_EQ(TotalMediaTimeDone(700, slots, 5), 700 + 5000 + 2000);
  // A count of 0 leaves the slots unread, and the negative finished time is raised to 0.
  EXPECT_EQ(TotalMediaTimeDone(-700, slots, 0), 0);
}

struct PercentCase {
  const char* name;
  int64_t position, total;
  int32_t expected;
};

// The result is position * 100 / total, rounded down and not capped at 100, so 12000 of 10000
// gives 120. The caps come later, in the share and bar functions. A total of zero or less counts
// as 1: 7 * 100 / 1 = 700. For kMax - 1 the product would not fit in 64 bits, yet 99 is expected.
// Results too large for int32_t stop at INT32_MAX; 21474835 * 100 = 2147483500 still fits.
const PercentCase kPercentCases[] = {
    {"Half", 5000, 10000, 50},
    {"PastTheDuration", 12000, 10000, 120},
    {"NegativePosition", -1, 10000, 0},
    {"ZeroDurationCountsAsOne", 7, 0, 700},
    {"NegativeDurationCountsAsOne", 7, -9, 700},
    {"HugePositionSaturates", kMax, 10000, INT32_MAX},
    {"HugePositionOverHugeTotal", kMax - 1, kMax, 99},
    {"JustBelowSaturation", 21474835, 1, 2147483500},
};

class JobPercentValues : public ::testing::TestWithParam<PercentCase> {};

TEST_P(JobPercentValues, SixtyFourBitsNeverNegative) {
  const PercentCase& c = GetParam();
  EXPECT_EQ(JobPercent(c.position, c.total), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, JobPercentValues, ::testing::ValuesIn(kPercentCases),
                         [](const ::testing::TestParamInfo<PercentCase>& i) { return i.param.name; });

// The fill's right edge in a bar image: nothing past the left inset at 0 %,
// 2 pixels inside the outline at 100 %, clamped whatever the value.
TEST(BarFillRightEdge, EmptyAtZeroAndTwoPixelsInsideAtFull) {
  const struct {
    int32_t width;
    int64_t per10000;
    // Equals (width - 2) * share / 10000, rounded down, with the share held within 0-10000: for
    // 484 and 3333 it is 482 * 0.3333 = 160.65, so 160. A width of 2 leaves no room and gives 0
    // even at the full share.
    int32_t right;
  } cases[] = {{100, 0, 0},       {100, 5000, 49},    {100, 10000, 98}, {100, -7, 0},
               {100, 25000, 98},  {484, 3333, 160},   {484, 9999, 481}, {2, 10000, 0}};
  for (const auto& c : cases) {
    const int32_t right = BarFillRight(c.width, c.per10000);
    EXPECT_EQ(right, c.right) << c.width << " " << c.per10000;
    // The fill starts at x 2: an edge at or before it paints nothing.
    if (c.per10000 <= 0) EXPECT_LE(right, 2);
  }
}

// While a slot is busy the second argument has no effect and the percentage is clamped to 0-100,
// without the extra one percent that the byte share adds. When it is idle the percentage is
// ignored, and the second argument picks a full or an empty bar.
TEST(RowBarPercentValues, BusyClampedIdleFullOrEmpty) {
  EXPECT_EQ(RowBarPercent(true, false, 37), 37);
  EXPECT_EQ(RowBarPercent(true, true, 250), 100);
  EXPECT_EQ(RowBarPercent(true, false, -4), 0);
  EXPECT_EQ(RowBarPercent(true, false, kMin), 0);
  EXPECT_EQ(RowBarPercent(false, true, 12), 100);
  EXPECT_EQ(RowBarPercent(false, false, 12), 0);
}

// ---- Overall progress never steps back ----

// A small run as the window sees it tick by tick: two slots, jobs of known
// sizes, percentages that jump back and forth as children report them, and
// jobs that end between ticks (their bytes move from the running share into
// the finished total).
TEST(OverallProgressMonotonic, NeverDecreasesOverARun) {
  struct Tick {
    int64_t percent0;  // -1000: slot idle
    int64_t percent1;
    // A running total, not the amount added at this tick: 400, then 900, then 1000 as the three
    // jobs end.
    int64_t endedBytes;  // finished bytes moved in before this tick
  };
  // Job sizes: slot 0 runs 400 bytes then 100 bytes, slot 1 runs 500 bytes.
  const Tick ticks[] = {
      {0, 0, 0},       {30, 10, 0},     {20, 5, 0},       {-5, -100, 0},  {99, 60, 0},
      {-1000, 70, 400}, {0, 70, 400},   {kMax, 40, 400},  {50, 99, 400},  {50, -1000, 900},
      {150, -1000, 900}, {-1000, -1000, 1000},
  };
  const int64_t total = 1000;
  // Carries the shown share from tick to tick, as the window must do; ComputeProgressView can hold
  // the value up only if it gets the last one back.
  int32_t overall = 0;
  int32_t previous = 0;
  for (size_t t = 0; t < sizeof ticks / sizeof ticks[0]; ++t) {
    const Tick& k = ticks[t];
    SlotProgress slots[2];
    // 400 finished bytes mean that slot 0's first job has ended and its 100-byte job has taken
    // over.
    const int64_t size0 = k.endedBytes >= 400 ? 100 : 400;
    slots[0] = k.percent0 == -1000 ? Idle(0, size0) : Busy(k.percent0, size0);
    slots[1] = k.percent1 == -1000 ? Idle(0, 500) : Busy(k.percent1, 500);
    ProgressInput in;
    in.jobCount = 3;
    in.codecName = L"Enc";
    // The raw sum does fall back. At {0, 70, 400} it is 400 + 1 + 355 = 756, and at {kMax, 40,
    // 400} it is 400 + 100 + 205 = 705, so the view has to stay at 7560 instead of dropping to
    // 7050.
    in.workDone = TotalWorkDone(k.endedBytes, slots, 2);
    in.totalWork = total;
    in.overallProgress = overall;
    in.nowTick = 50 * (uint32_t)t;
    ProgressView v;
    ComputeProgressView(in, v);
    EXPECT_GE(v.overallProgress, previous) << "tick " << t;
    EXPECT_LE(v.overallProgress, 10000) << "tick " << t;
    previous = overall = v.overallProgress;
  }
  // Holding the value up must not keep the run from ending at exactly 100 %, with both slots idle
  // and all 1000 bytes finished.
  EXPECT_EQ(overall, 10000);
}

// ---- The slots' words ----

TEST(SlotProgressRead, TakesTheSlotsWordsAndSumsFps) {
  XKeyedList<EncoderSlot> slots;
  EncoderSlot* a = slots.AddNew();
  EncoderSlot* b = slots.AddNew();
  slots.AddNew()->SetFps(99);  // idle: whatever it holds is not counted
  // Holding a job is what makes the slot busy; the third slot never gets one and is read as idle.
  a->HoldJob(123456789012ULL, L"C:\\in\\a.avi", L"C:\\out\\a.mp4", false, L"");
  a->SetPercent(42);
  a->SetDurationMs(65000);
  a->SetFps(24.5);
  // Beyond a signed word: the size counts as the largest.
  b->HoldJob(UINT64_MAX, L"C:\\in\\b.avi", L"C:\\out\\b.avi", true, L"");
  b->SetPercent(-3);
  b->SetFps(-2);  // nonsense adds nothing

  SlotProgress read[kEncoderSlotCount];
  // Returns the number of slots read, here the three in the list although the array has room for
  // more.
  ASSERT_EQ(ReadSlotsProgress(slots, read, kEncoderSlotCount), 3);
  EXPECT_TRUE(read[0].busy);
  EXPECT_FALSE(read[0].isCopy);
  EXPECT_EQ(read[0].percent, 42);
  EXPECT_EQ(read[0].sourceSize, 123456789012LL);
  EXPECT_EQ(read[0].durationMs, 65000);
  EXPECT_TRUE(read[1].isCopy);
  // Reading passes the percentage on unchanged. The clamp is applied only when shares are
  // computed, so a negative value has to survive to this point.
  EXPECT_EQ(read[1].percent, -3);
  // UINT64_MAX does not fit the signed size and becomes INT64_MAX; a plain cast would give -1,
  // which would count as no bytes at all.
  EXPECT_EQ(read[1].sourceSize, kMax);
  EXPECT_FALSE(read[2].busy);
  // With room for only two entries the third slot is left out, so the array is not overrun.
  EXPECT_EQ(ReadSlotsProgress(slots, read, 2), 2);

  // Only slot a counts: b's -2 adds nothing, and the 99 belongs to an idle slot.
  EXPECT_DOUBLE_EQ(SumSlotFps(slots), 24.5);
  // Slot b's running share: it is just starting (1 % of the largest size).
  EXPECT_EQ(TotalWorkDone(0, read, 2), RunningShare(123456789012LL, 42) + kMax / 100);
}

}  // namespace
