#pragma once
// Progress of a conversion run as the conversion window shows it: the share
// of the run that is done (overall and per row), the elapsed and remaining
// time and the speed.
//
// Everything here works on plain values that the window reads from itself and
// from its slots once per tick, so that the arithmetic can be checked without
// a window. Whatever a child process reports, the shares stay within 0-100 %:
// sizes, durations and percentages are taken in 64 bits, negative values
// count as nothing and values past the whole count as the whole.
#include <windows.h>

#include <cstdint>

#include "EncoderSlot.h"
#include "XLists.h"
#include "XString.h"

// The remaining time and the speed appear only after this much converting
// time (strictly more), so that the first seconds' guesses are not shown.
constexpr uint32_t kProgressEstimateDelayMs = 4000;

// What the progress reads of one encoder slot in one tick.
struct SlotProgress {
  bool busy = false;
  bool isCopy = false;
  int64_t percent = 0;     // of the running job, as reported (any value)
  int64_t sourceSize = 0;  // bytes of the job's source file
  int64_t durationMs = 0;  // media duration of the job's source
};

// The slot's words as its worker last wrote them (read without a lock).
SlotProgress ReadSlotProgress(const EncoderSlot& slot);
// Fills out[0..count) from the slots in row order (at most maxCount); returns count.
int32_t ReadSlotsProgress(const XKeyedList<EncoderSlot>& slots, SlotProgress* out,
                          int32_t maxCount);
// The sum of the busy slots' frames per second, each read under its
// fpsMutex. An idle slot reports none (its runner sets its fps back to 0
// before the slot goes idle), so its lock is not taken.
double SumSlotFps(XKeyedList<EncoderSlot>& slots);

// Where the fill of a bar image imageWidth pixels wide ends at per10000 of
// the whole (clamped to 0..10000): (imageWidth - 2) x per10000 / 10000.
int32_t BarFillRight(int32_t imageWidth, int64_t per10000);

// The percent clamped to 0..100.
int32_t ClampPercent(int64_t percent);
// What a row's bar shows: the percent while busy, 100 when idle after a job,
// otherwise 0; always 0..100.
int32_t RowBarPercent(bool busy, bool done, int64_t percent);
// position x 100 / total (a total of 0 or less counts as 1) for a job's own
// percent: 0 for a negative position, at most INT32_MAX however large the
// position. It may exceed 100 (a child that runs past the known duration).
int32_t JobPercent(int64_t position, int64_t total);

// The part of amount that a running job at percent has done:
// amount x min(percent + 1, 100) / 100 with the percent first clamped to
// 0..100, so a job at 0 % already counts as 1 %. A negative amount gives 0.
int64_t RunningShare(int64_t amount, int64_t percent);
// Finished source bytes plus each busy slot's running share of its source.
int64_t TotalWorkDone(int64_t workDone, const SlotProgress* slots, int32_t count);
// Finished media time plus each busy ffmpeg slot's running share of its
// duration (copy jobs add nothing).
int64_t TotalMediaTimeDone(int64_t mediaTimeDone, const SlotProgress* slots, int32_t count);

// done x 10000 / max(total, 1), exact, with done taken within 0..total:
// always 0..10000.
int32_t OverallPer10000(int64_t done, int64_t total);
// done x 100 / max(total, 1) as a double, with done taken within 0..total.
double DoneSharePercent(int64_t done, int64_t total);
// max(truncate(elapsed x 100 / share) - elapsed, 0) in ms, capped so that it
// fits FormatTimeSpan's seconds; -1 when the share is 0 (nothing to go by).
int64_t RemainingMs(uint32_t elapsedMs, double sharePercent);

// "1 Day 1 Hour", "3 Hours 20 Minutes", "59 Seconds", "1 Hour 0 Minutes"...:
// the largest non-zero unit and, unless that is seconds, the next smaller one
// (even at 0). The short form drops the second unit when the first number is
// 4 or more. Empty for 0.
XString FormatTimeSpan(uint32_t seconds, bool longForm);
// "2.5x realtime", "8x realtime, 48 fps": media time over elapsed time (an
// elapsed time of 0 counts as 1 ms); above 4 rounded to a whole number, else
// one decimal in the user's number format. The frames per second follow when
// above 0, with one decimal up to 10 and none above, trailing zeros dropped.
XString FormatSpeedText(double mediaMs, double elapsedMs, double fps);

// What one tick of converting knows.
struct ProgressInput {
  int32_t currentFileNumber = 1;  // 1 + jobs ended
  int32_t jobCount = 0;
  int32_t rowsInUse = 1;
  const wchar_t* codecName = nullptr;
  const wchar_t* firstSlotStatus = nullptr;  // slot 0's shown status text
  int64_t workDone = 0;       // TotalWorkDone of this tick
  int64_t totalWork = 0;
  int64_t mediaTimeDone = 0;  // TotalMediaTimeDone of this tick
  double fps = 0;             // SumSlotFps
  uint32_t startTick = 0;
  uint32_t nowTick = 0;
  int32_t overallProgress = 0;  // the value shown so far
};

// What the window shows after the tick. Empty texts are shown as they are,
// except where said.
struct ProgressView {
  XString fileLine;       // control 1029
  XString statusLine;     // control 1013; empty: leave the control as it is
  int32_t overallProgress = 0;  // 0..10000, never below the input's value
  XString windowTitle;    // "[37%] Trevalo Converting"
  uint32_t elapsedMs = 0;
  XString elapsed;        // control 1015
  bool estimatesDue = false;   // elapsed > 4000 ms: remaining and speed are due
  bool remainingKnown = false; // a share is done: the remaining text is valid
  XString remaining;      // control 1016, when remainingKnown
  XString speed;          // control 1014, when estimatesDue
};

void ComputeProgressView(const ProgressInput& in, ProgressView& out);
