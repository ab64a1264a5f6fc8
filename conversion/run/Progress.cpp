// Progress arithmetic and texts of a conversion run, and the taskbar button's
// progress.
#include "Progress.h"

#include <cmath>

#include "Formatting.h"

namespace {

constexpr int64_t kInt64Max = INT64_MAX;
// The largest remaining time FormatTimeSpan can take, in ms.
constexpr int64_t kMaxRemainingMs = (int64_t)UINT32_MAX * 1000;

// The room left is tested by subtraction, so the test itself cannot overflow. Only the upper end
// is guarded: b is expected not to be negative, which RunningShare ensures for its callers here.
int64_t AddSaturated(int64_t a, int64_t b) {
  if (b > 0 && a > kInt64Max - b) return kInt64Max;
  return a + b;
}

// done within 0..total, total at least 0.
void Bound(int64_t& done, int64_t& total) {
  // The total is raised to 0 before done is held against it, so done 3 of total -5 ends as 0 of 0
  // and never as a negative share.
  if (total < 0) total = 0;
  if (done < 0) done = 0;
  if (done > total) done = total;
}

// Only 1 takes the singular, so a second unit of 0 reads "0 Minutes".
XString Unit(uint32_t n, const wchar_t* one, const wchar_t* many) {
  XString text = XString::FromInt64(n);
  text += n == 1 ? one : many;
  return text;
}


}  // namespace

SlotProgress ReadSlotProgress(const EncoderSlot& slot) {
  SlotProgress p;
  p.busy = slot.Busy();
  p.isCopy = slot.IsCopy();
  p.percent = slot.Percent();
  // A size beyond what a signed word holds counts as the largest one.
  const uint64_t size = slot.JobSourceSize();
  // A plain cast of such a size would turn negative, and RunningShare would then count the job as
  // nothing.
  p.sourceSize = size > (uint64_t)kInt64Max ? kInt64Max : (int64_t)size;
  p.durationMs = slot.DurationMs();
  return p;
}

int32_t ReadSlotsProgress(const XKeyedList<EncoderSlot>& slots, SlotProgress* out,
                          int32_t maxCount) {
  int32_t n = 0;
  // Idle slots take an entry too, so the index in out is the slot's row; the totals skip them by
  // their busy flag.
  for (int64_t i = 0; i < slots.GetCount() && n < maxCount; ++i)
    out[n++] = ReadSlotProgress(*slots.GetAt(i));
  return n;
}

double SumSlotFps(XKeyedList<EncoderSlot>& slots) {
  double sum = 0;
  for (int64_t i = 0; i < slots.GetCount(); ++i) {
    EncoderSlot* slot = slots.GetAt(i);
    if (!slot->Busy()) continue;
    const double fps = slot->Fps();
    // A nonsense report (negative, not a number) adds nothing.
    if (fps > 0) sum += fps;
  }
  return sum;
}

int32_t BarFillRight(int32_t imageWidth, int64_t per10000) {
  if (per10000 < 0) per10000 = 0;
  if (per10000 > 10000) per10000 = 10000;
  // Widened before the multiplication, since a 32-bit product would overflow for a very wide
  // image. A width of 202 at 5000 gives 200 x 5000 / 10000 = 100.
  return (int32_t)((int64_t)(imageWidth - 2) * per10000 / 10000);
}

int32_t ClampPercent(int64_t percent) {
  if (percent < 0) return 0;
  if (percent > 100) return 100;
  return (int32_t)percent;
}

int32_t RowBarPercent(bool busy, bool done, int64_t percent) {
  if (busy) return ClampPercent(percent);
  return done ? 100 : 0;
}

int32_t JobPercent(int64_t position, int64_t total) {
  if (position <= 0) return 0;
  if (total <= 0) total = 1;
  // position x 100 / total without overflowing the product.
  const int64_t whole = position / total;
  // Below this bound whole is at most 21474835, so whole x 100 plus a part of at most 99 fits the
  // result. Position 250 of total 200 gives whole 1, rest 50, part 25 and so 125.
  if (whole >= INT32_MAX / 100) return INT32_MAX;
  const int64_t rest = position % total;
  int64_t part;
  if (rest <= kInt64Max / 100)
    part = rest * 100 / total;
  else
    part = (int64_t)((unsigned __int128)rest * 100 / (unsigned __int128)total);
  const int64_t p = whole * 100 + part;
  return p > INT32_MAX ? INT32_MAX : (int32_t)p;
}

// With amount 1050 at 49 %, k is 50 and the result is 10 x 50 + 50 x 50 / 100 = 525. Because of
// the added 1, a job at 99 % already counts in full.
int64_t RunningShare(int64_t amount, int64_t percent) {
  if (amount <= 0) return 0;
  int64_t k = (int64_t)ClampPercent(percent) + 1;
  if (k > 100) k = 100;
  // floor(amount x k / 100), split so that the product cannot overflow.
  return (amount / 100) * k + (amount % 100) * k / 100;
}

// workDone must not include jobs still running, or their share would count twice. A null slots
// array leaves just the finished work.
int64_t TotalWorkDone(int64_t workDone, const SlotProgress* slots, int32_t count) {
  int64_t total = workDone > 0 ? workDone : 0;
  for (int32_t i = 0; slots && i < count; ++i)
    if (slots[i].busy) total = AddSaturated(total, RunningShare(slots[i].sourceSize, slots[i].percent));
  return total;
}

int64_t TotalMediaTimeDone(int64_t mediaTimeDone, const SlotProgress* slots, int32_t count) {
  int64_t total = mediaTimeDone > 0 ? mediaTimeDone : 0;
  for (int32_t i = 0; slots && i < count; ++i)
    if (slots[i].busy && !slots[i].isCopy)
      total = AddSaturated(total, RunningShare(slots[i].durationMs, slots[i].percent));
  return total;
}

int32_t OverallPer10000(int64_t done, int64_t total) {
  Bound(done, total);
  if (total == 0) return 0;  // done is 0 too: nothing over a divisor of 1
  // The 128-bit product keeps huge byte counts exact. The division truncates, so 1 of 3 gives 3333
  // and 10000 is reached only when done equals total.
  return (int32_t)((unsigned __int128)done * 10000 / (unsigned __int128)total);
}

double DoneSharePercent(int64_t done, int64_t total) {
  Bound(done, total);
  if (total == 0) return 0;
  return (double)done * 100.0 / (double)total;
}

int64_t RemainingMs(uint32_t elapsedMs, double sharePercent) {
  // Written as a negation so that a share that is not a number also gives -1.
  if (!(sharePercent > 0)) return -1;
  if (sharePercent > 100) sharePercent = 100;
  // 10000 ms at 25 % make a whole of 40000 ms, which leaves 30000 ms. The capped estimate has the
  // elapsed time added, so that the subtraction below gives exactly the cap.
  const double whole = (double)elapsedMs * 100.0 / sharePercent;
  // A tiny share would give a time beyond any count: cap it before it is
  // turned into an integer.
  int64_t estimate = whole >= (double)kMaxRemainingMs ? kMaxRemainingMs + elapsedMs
                                                      : (int64_t)whole;
  int64_t remaining = estimate - (int64_t)elapsedMs;
  if (remaining < 0) remaining = 0;
  if (remaining > kMaxRemainingMs) remaining = kMaxRemainingMs;
  return remaining;
}

XString FormatTimeSpan(uint32_t seconds, bool longForm) {
  const uint32_t n[4] = {seconds / 86400, (seconds / 3600) % 24, (seconds % 3600) / 60,
                         seconds % 60};
  static const wchar_t* const kOne[4] = {L" Day", L" Hour", L" Minute", L" Second"};
  static const wchar_t* const kMany[4] = {L" Days", L" Hours", L" Minutes", L" Seconds"};
  int first = 0;
  while (first < 4 && n[first] == 0) ++first;
  // Must come before n[first] is read, as index 4 is past the arrays. ComputeProgressView relies
  // on the empty text to leave out its suffix.
  if (first == 4) return XString();
  XString text = Unit(n[first], kOne[first], kMany[first]);
  // Seconds have no smaller unit, so first + 1 stays inside the arrays. In the short form 3 h 20
  // min keeps both units, while 4 h 20 min becomes "4 Hours".
  if (first < 3 && (longForm || n[first] < 4)) {
    text += L" ";
    text += Unit(n[first + 1], kOne[first + 1], kMany[first + 1]);
  }
  return text;
}

XString FormatSpeedText(double mediaMs, double elapsedMs, double fps) {
  if (!(elapsedMs > 0)) elapsedMs = 1;
  if (!(mediaMs > 0)) mediaMs = 0;
  const double ratio = mediaMs / elapsedMs;
  XString text;
  if (ratio > 4.0) {
    // Adding a half and truncating rounds to the nearest whole number, 7.6 to 8. The cap keeps the
    // conversion within the range of int64_t, outside which it is undefined.
    const double rounded = ratio + 0.5;
    text = XString::FromInt64(rounded >= 9.0e18 ? (int64_t)9000000000000000000LL
                                                : (int64_t)rounded);
  } else {
    text = FormatGroupedDecimal(ratio, 1, 1);
  }
  text += L"x realtime";
  if (fps > 0) {
    text += L", ";
    text += XString::FromDouble(fps, fps <= 10 ? 1 : 0, false);
    text += L" fps";
  }
  return text;
}

void ComputeProgressView(const ProgressInput& in, ProgressView& out) {
  // The file line: after the last job has ended the count is one past the
  // number of jobs for the rest of the tick; it never shows more files than
  // the run has.
  int32_t fileNumber = in.currentFileNumber;
  if (in.jobCount > 0 && fileNumber > in.jobCount) fileNumber = in.jobCount;
  out.fileLine = L"Converting File ";
  out.fileLine += FormatGroupedNumber(fileNumber);
  out.fileLine += L" of ";
  out.fileLine += FormatGroupedNumber(in.jobCount);
  out.fileLine += L" to ";
  out.fileLine += in.codecName;

  if (in.jobCount > 1) {
    const int32_t n = in.rowsInUse > 0 ? in.rowsInUse : 1;
    out.statusLine.Format(L"Using %d Simultaneous Encoder%s", n, n > 1 ? L"s" : L"");
  } else {
    out.statusLine = in.firstSlotStatus;
  }

  const int32_t p = OverallPer10000(in.workDone, in.totalWork);
  int32_t shown = in.overallProgress;
  if (shown < 0) shown = 0;
  if (shown > 10000) shown = 10000;
  // The computed share can drop when a slot reports a lower percent, but the bar must not move
  // back: with 4200 shown and 4150 computed it stays at 4200 and the title at 42%.
  out.overallProgress = p > shown ? p : shown;

  out.windowTitle = L"[";
  out.windowTitle += XString::FromInt(out.overallProgress / 100);
  out.windowTitle += L"%] Trevalo Converting";

  const uint32_t e = in.nowTick - in.startTick;  // right across a wrap of the tick count
  out.elapsedMs = e;
  out.elapsed = FormatTimeSpan(e / 1000, true);
  if (!out.elapsed.IsEmpty()) out.elapsed += L" Elapsed";

  out.estimatesDue = e > kProgressEstimateDelayMs;
  // Cleared before the early return, so a view reused from an earlier tick keeps no old estimate.
  out.remainingKnown = false;
  out.remaining = L"";
  out.speed = L"";
  if (!out.estimatesDue) return;
  // Uses the share computed from this tick's work, not the held overallProgress, so the remaining
  // time can rise while the bar stands still.
  const int64_t remaining = RemainingMs(e, DoneSharePercent(in.workDone, in.totalWork));
  if (remaining >= 0) {
    out.remainingKnown = true;
    // The cast loses nothing, because RemainingMs caps its result at UINT32_MAX seconds. Less than
    // one second left gives an empty text without the suffix.
    out.remaining = FormatTimeSpan((uint32_t)(remaining / 1000), false);
    if (!out.remaining.IsEmpty()) out.remaining += L" Remaining";
  }
  out.speed = FormatSpeedText((double)in.mediaTimeDone, (double)e, in.fps);
}
