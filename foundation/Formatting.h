#pragma once
// Numbers, byte sizes, durations, dates and times in the user's own regional
// conventions (digit grouping including the Indian 3-then-2 form, separators,
// the form of negative numbers, the time separator).
//
// The conventions are read once per process from the current user's
// "Control Panel\International" key into numberFormatCache; a change of the
// regional settings is seen by the next process.
#include <windows.h>
#include <cstdint>

#include "XString.h"

struct NumberFormatCache {
  // 0 until LoadNumberFormat has filled the record. Set only after every
  // other field is in place, so a thread that sees 1 also sees the values.
  uint8_t loaded;
  // The "iNegNumber" form: 0 "(n)", 1 "-n", 2 "- n", 3 "n-", 4 "n -"; any
  // other value is written as 1.
  int negativeOrder;
  // "sGrouping" is exactly "3;2;0": groups of three, then of two.
  bool indianGrouping;
  // At most five units each, NUL-terminated; longer settings are cut.
  wchar_t negativeSign[6];
  wchar_t positiveSign[6];
  wchar_t thousandSeparator[6];
  wchar_t decimalSeparator[6];
  wchar_t timeSeparator[6];
};

// The process's cache, zero before first use. Code that reads a field directly
// (the time separator of the duration naming) calls LoadNumberFormat first
// when `loaded` is 0.
extern NumberFormatCache numberFormatCache;

// Fills the cache from the registry. Safe to call from several threads at
// once: the first fills, the others wait and find it filled.
void LoadNumberFormat();
// Where LoadNumberFormat reads from: HKEY_CURRENT_USER, key
// "Control Panel\International", unless changed. Tests point it at a key of their own; a null
// path restores the default. The path text must outlive the process's use of it.
void SetNumberFormatSource(HKEY hive, const wchar_t* path);

// Rewrites, in place, a plain decimal number text (optional leading '-',
// digits, optional '.' and digits, as FromInt64 and FromDouble write it) into
// the user's form.
void GroupDigits(XString& text);
XString FormatGroupedNumber(int64_t n);
XString FormatGroupedNumber(int32_t n);
// XString::FromDouble (its rounding and trailing-zero rule), then GroupDigits.
XString FormatGroupedDecimal(double value, uint32_t decimals, uint8_t keepZeros);

// "1.5 GB", "1 KB", "1023 bytes"... in binary units; with kilobytesOnly
// always in KB, rounded up from a hundredth of a kilobyte.
XString FormatByteSize(int64_t bytes, uint8_t kilobytesOnly);

// Duration styles of FormatDuration.
enum : uint32_t {
  kDurationWords = 0,       // "1 hour 2 minutes" (two units at most)
  kDurationClock = 1,       // "1:02:05", "1:05"
  kDurationClockFull = 2,   // "01:02:05"
  kDurationClockMs = 3,     // "01:02:05.480"
};
// Empty for any other style.
XString FormatDuration(int64_t milliseconds, uint32_t style);

// GetDateFormatW / GetTimeFormatW of the user's locale with a picture such as
// "HH':'mm':'ss"; empty when the call fails.
XString FormatDatePicture(const SYSTEMTIME& time, const wchar_t* picture);
XString FormatTimePicture(const SYSTEMTIME& time, const wchar_t* picture);
// The user's short date picture (LOCALE_SSHORTDATE); empty on failure.
XString GetShortDatePicture();
