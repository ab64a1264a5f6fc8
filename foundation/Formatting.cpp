/*
 * Turns numbers, byte counts, durations and dates into text that follows the user's regional
 * settings. Number functions first let XString write a plain text with '-' and '.', then pass it
 * to GroupDigits, which puts in the separators and signs held in numberFormatCache. That cache is
 * shared by the whole process and filled on first need, under a lock, from the registry key held
 * in gSourceHive and gSourcePath. Byte sizes and durations choose units or fields with plain
 * arithmetic and use the same cache for their separators. The date and time picture functions
 * bypass the cache and ask Windows directly.
 */
#include "Formatting.h"

#include <cwchar>

#include "Registry.h"

NumberFormatCache numberFormatCache;

namespace {

// Serialises the first fill; once `loaded` is 1 nobody takes it again.
SRWLOCK gLoadLock = SRWLOCK_INIT;

HKEY gSourceHive = HKEY_CURRENT_USER;
const wchar_t* gSourcePath = L"Control Panel\\International";

// The acquire load pairs with the release store at the end of LoadNumberFormat, so a thread that
// sees a nonzero value can read the other fields without taking the lock.
bool IsLoaded() { return __atomic_load_n(&numberFormatCache.loaded, __ATOMIC_ACQUIRE) != 0; }

void EnsureLoaded() {
  if (!IsLoaded()) LoadNumberFormat();
}

// Copies at most five units of value (or fallback when value is empty).
void CopySetting(wchar_t (&dst)[6], const XString& value, const wchar_t* fallback) {
  // With a null fallback an empty setting stays empty: no plus sign is written, or the digits stay
  // ungrouped.
  const wchar_t* src = value.IsEmpty() && fallback ? fallback : value.GetText();
  int i = 0;
  for (; i < 5 && src[i]; ++i) dst[i] = src[i];
  dst[i] = 0;
}

XString ReadSetting(const wchar_t* name) { return RegReadString(name, gSourceHive, gSourcePath); }

// A part of a clock text: one leading '0' when it has a single digit.
XString Padded(int64_t v) {
  XString s = XString::FromInt64(v);
  if (s.GetLength() == 1) s.InsertChar(L'0', 1);
  return s;
}

void AppendCount(XString& out, int64_t v, const wchar_t* one, const wchar_t* many) {
  out += XString::FromInt64(v);
  out += v == 1 ? one : many;
}

}  // namespace

// Call this before the first formatting call: it neither clears a cache that is already loaded nor
// takes the load lock. Only the pointer to the path is kept, not a copy of its text.
void SetNumberFormatSource(HKEY hive, const wchar_t* path) {
  gSourceHive = path ? hive : HKEY_CURRENT_USER;
  gSourcePath = path ? path : L"Control Panel\\International";
}

void LoadNumberFormat() {
  AcquireSRWLockExclusive(&gLoadLock);
  // Checked again under the lock, because another thread may have filled the cache while this one
  // waited.
  if (!IsLoaded()) {
    NumberFormatCache& c = numberFormatCache;
    XString neg = ReadSetting(L"iNegNumber");
    c.negativeOrder = neg.IsEmpty() ? 1 : neg.ToInt32();
    c.indianGrouping = ReadSetting(L"sGrouping") == L"3;2;0";
    CopySetting(c.negativeSign, ReadSetting(L"sNegativeSign"), L"-");
    CopySetting(c.positiveSign, ReadSetting(L"sPositiveSign"), nullptr);
    CopySetting(c.thousandSeparator, ReadSetting(L"sThousand"), nullptr);
    CopySetting(c.decimalSeparator, ReadSetting(L"sDecimal"), L".");
    CopySetting(c.timeSeparator, ReadSetting(L"sTime"), L":");
    // Published last: a reader that sees 1 finds every value in place.
    __atomic_store_n(&c.loaded, 1, __ATOMIC_RELEASE);
  }
  ReleaseSRWLockExclusive(&gLoadLock);
}

void GroupDigits(XString& text) {
  EnsureLoaded();
  const NumberFormatCache& c = numberFormatCache;
  int dot = text.FindChar(L'.');
  // Positions are 1-based and FindChar answers 0 for no match, so without a point the whole text
  // is the integer part.
  int intLen = dot ? dot - 1 : text.GetLength();
  int sepLen = (int)wcslen(c.thousandSeparator);
  int c3 = 0;
  int group = 3;
  for (int pos = intLen; pos >= 1; --pos) {
    // Walking from right to left keeps the positions still to be visited valid after an insertion.
    // "1234567" gets its first separator after the 4, then one after the 1: "1,234,567"; with
    // Indian grouping the later groups are two long: "12,34,567". The test for '-' keeps "-123"
    // from becoming "-,123".
    if (c3 == group && text.GetAt(pos) != L'-') {
      text.Insert(c.thousandSeparator, pos + 1);
      if (dot) dot += sepLen;  // separators go in before the point
      c3 = 0;
      if (c.indianGrouping) group = 2;
    }
    ++c3;
  }
  if (dot) {
    // The point is replaced only after grouping, since the user's separator may be several units
    // long or the same as the thousand separator.
    text.Delete(dot, dot);
    text.Insert(c.decimalSeparator, dot);
  }
  if (text.GetLength() >= 1 && text.GetAt(1) == L'-') {
    XString number = text.From(2);
    // The plain '-' is cut off first and the user's own sign is placed around the digits; form 0
    // uses parentheses and no sign.
    switch (c.negativeOrder) {
      case 0:
        text = L"(";
        text += number;
        text += L")";
        break;
      case 2:
        text = c.negativeSign;
        text += L" ";
        text += number;
        break;
      case 3:
        text = number;
        text += c.negativeSign;
        break;
      case 4:
        text = number;
        text += L" ";
        text += c.negativeSign;
        break;
      default:
        text = c.negativeSign;
        text += number;
        break;
    }
  } else if (!text.IsEmpty()) {
    text.Insert(c.positiveSign, 1);
  }
}

XString FormatGroupedNumber(int64_t n) {
  XString s = XString::FromInt64(n);
  GroupDigits(s);
  return s;
}

XString FormatGroupedNumber(int32_t n) { return FormatGroupedNumber((int64_t)n); }

XString FormatGroupedDecimal(double value, uint32_t decimals, uint8_t keepZeros) {
  XString s = XString::FromDouble(value, (int)decimals, keepZeros != 0);
  GroupDigits(s);
  return s;
}

// The largest unit whose whole part is not zero wins: 1610612736 bytes are 0 whole TB but 1.5 GB,
// so the text is "1.5 GB" with the user's decimal separator.
XString FormatByteSize(int64_t bytes, uint8_t kilobytesOnly) {
  EnsureLoaded();
  if (!kilobytesOnly) {
    static const struct {
      int shift;
      const wchar_t* unit;
    } kUnits[] = {{40, L" TB"}, {30, L" GB"}, {20, L" MB"}};
    for (const auto& u : kUnits) {
      double scaled = (double)bytes / (double)(1LL << u.shift);
      if ((int64_t)scaled != 0) {
        XString s = FormatGroupedDecimal(scaled, 2, 0);
        s += u.unit;
        return s;
      }
    }
    if (bytes < 1024) {
      XString s = XString::FromInt64(bytes);
      s += bytes == 1 ? L" byte" : L" bytes";
      return s;
    }
  }
  // Adding 0.99 before truncating rounds up once the excess passes a hundredth of a kilobyte: 1034
  // bytes give 1 KB, 1035 give 2 KB.
  int64_t k = bytes == 0 ? 0 : (int64_t)((double)bytes / 1024.0 + 0.99);
  XString s = FormatGroupedNumber(k);
  s += L" KB";
  return s;
}

// For 3725480 ms the parts are 1 hour, 2 minutes, 5 seconds and 480 milliseconds. Hours are not
// wrapped into days, so they can grow past 24.
XString FormatDuration(int64_t ms, uint32_t style) {
  EnsureLoaded();
  const NumberFormatCache& c = numberFormatCache;
  int64_t hours = ms / 3600000;
  int64_t minutes = (ms % 3600000) / 60000;
  int64_t seconds = (ms % 60000) / 1000;
  int64_t millis = ms % 1000;
  XString out;
  switch (style) {
    case kDurationWords:
      // Only the largest unit and the one right below it are written; 1 hour and 5 seconds gives
      // "1 hour", since the minutes are zero.
      if (hours) {
        AppendCount(out, hours, L" hour", L" hours");
        if (minutes) {
          out += L" ";
          AppendCount(out, minutes, L" minute", L" minutes");
        }
      } else if (minutes) {
        AppendCount(out, minutes, L" minute", L" minutes");
        if (seconds) {
          out += L" ";
          AppendCount(out, seconds, L" second", L" seconds");
        }
      } else if (seconds && millis) {
        out = FormatGroupedDecimal((double)seconds + (double)millis / 1000.0, 1, 0);
        out += L" seconds";
      } else if (seconds) {
        AppendCount(out, seconds, L" second", L" seconds");
      } else if (millis) {
        AppendCount(out, millis, L" mili-second", L" mili-seconds");
      } else {
        out = L"0";
      }
      break;
    case kDurationClock:
      if (hours) {
        out = XString::FromInt64(hours);
        out += c.timeSeparator;
        out += Padded(minutes);
      } else {
        out = XString::FromInt64(minutes);
      }
      out += c.timeSeparator;
      out += Padded(seconds);
      break;
    case kDurationClockFull:
    case kDurationClockMs:
      out = Padded(hours);
      out += c.timeSeparator;
      out += Padded(minutes);
      out += c.timeSeparator;
      out += Padded(seconds);
      if (style == kDurationClockMs) {
        XString m = XString::FromInt64(millis);
        while (m.GetLength() < 3) m.InsertChar(L'0', 1);
        out += c.decimalSeparator;
        out += m;
      }
      break;
    default:
      break;
  }
  return out;
}

// A result that does not fit the 1000 units, terminator included, makes the call fail and gives an
// empty text.
XString FormatDatePicture(const SYSTEMTIME& time, const wchar_t* picture) {
  wchar_t buf[1000];
  if (!GetDateFormatW(LOCALE_USER_DEFAULT, 0, &time, picture, buf, 1000)) return XString();
  return XString(buf);
}

XString FormatTimePicture(const SYSTEMTIME& time, const wchar_t* picture) {
  wchar_t buf[1000];
  if (!GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &time, picture, buf, 1000)) return XString();
  return XString(buf);
}

XString GetShortDatePicture() {
  wchar_t buf[1000];
  if (!GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, buf, 1000)) return XString();
  return XString(buf);
}
