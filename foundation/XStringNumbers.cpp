// XString number conversions and printf-style formatting. All of it is
// locale-independent: '.' as the decimal point, ASCII digits, no grouping.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cwchar>

#include "XString.h"

namespace {

// Digits of v, least significant first, written backwards into a buffer.
XString UnsignedText(uint64_t v) {
  // The largest 64-bit value has 20 digits, so 24 units hold it with its NUL.
  wchar_t buf[24];
  int pos = 23;
  buf[pos] = 0;
  // The body runs at least once, so 0 gives "0" and not an empty text.
  do {
    buf[--pos] = wchar_t(L'0' + v % 10);
    v /= 10;
  } while (v != 0);
  return XString(buf + pos);
}

void AppendPadded(XString& out, const XString& digits, int64_t width) {
  // Digits that already reach the width are added whole and never cut.
  for (int64_t i = digits.GetLength(); i < width; ++i) out.AppendText(L"0");
  out.AppendText(digits.text);
}

// Removes trailing '0's and then one trailing '.', but only from a text that
// has a decimal point, so integer digits are never touched.
void TrimFraction(XString& s) {
  // "2.500" becomes "2.5" and "3.000" becomes "3", while "100" has no point and stays as it is.
  if (s.FindChar(L'.', 1) == 0) return;
  while (s.GetLength() > 0 && s.GetAt(XSTR_LAST) == L'0') s.DeleteChar(XSTR_LAST);
  if (s.GetLength() > 0 && s.GetAt(XSTR_LAST) == L'.') s.DeleteChar(XSTR_LAST);
}

// The first double too large for int64_t; anything below it converts.
const double kTwoPow63 = 9223372036854775808.0;

}  // namespace

XString XString::Int64ToText(int64_t v) {
  if (v == 0) return XString(L"0");
  // This value has no positive counterpart in 64 bits, so negating it below would overflow.
  if (v == INT64_MIN) return XString(L"-9223372036854775808");
  if (v < 0) {
    XString r = UnsignedText(uint64_t(-v));
    r.InsertChar(L'-', 1);
    return r;
  }
  return UnsignedText(uint64_t(v));
}

XString XString::FromInt(int32_t v) { return Int64ToText(int64_t(v)); }
XString XString::FromInt64(int64_t v) { return Int64ToText(v); }
XString XString::FromUInt64(uint64_t v) { return UnsignedText(v); }

XString XString::FromHex(uint64_t v) {
  wchar_t buf[17];
  // Takes the lowest four bits each time and fills from the right, so leading zeros appear by
  // themselves.
  for (int i = 15; i >= 0; --i) {
    unsigned d = unsigned(v & 0xF);
    buf[i] = wchar_t(d < 10 ? L'0' + d : L'A' + (d - 10));
    v >>= 4;
  }
  buf[16] = 0;
  return XString(buf);
}

XString XString::FromHexShort(uint64_t v) {
  XString r = FromHex(v);
  int zeros = 0;
  while (zeros < 15 && r.text[zeros] == L'0') ++zeros;
  r.DropLeft(zeros);
  return r;
}

XString XString::FromDouble(double value, int decimals, bool keepZeros) {
  bool negative = value < 0;
  double magnitude = negative ? -value : value;
  double scale = 1.0;
  for (int i = 0; i < decimals; ++i) scale *= 10.0;
  bool small = magnitude < 1.0;
  // Adding 1 guarantees a digit before the point and keeps the zeros after it. For 0.05 with two
  // decimals the scaled value is about 105.49, the digits are "105", the point makes "1.05", and
  // lowering the first digit gives "0.05".
  if (small) magnitude += 1.0;
  // The cast below cuts the fraction, so 0.49 does the rounding, and an exact half goes down: 2.5
  // without decimals gives 2.99 and then 2.
  double scaled = scale * magnitude + 0.49;

  XString r;
  // Written as a negated comparison because NaN fails every comparison and must take this branch
  // too.
  if (!(scaled < kTwoPow63)) {
    // NaN, infinities and magnitudes whose scaled value does not fit 64 bits
    // would give garbage through the integer path: let the CRT write them.
    if (std::isnan(value)) return XString(L"nan");
    if (std::isinf(value)) return XString(negative ? L"-inf" : L"inf");
    r.Format(L"%.*f", decimals > 0 ? decimals : 0, value);
    // Matches the integer path, which leaves a trailing point when there are no decimals and zeros
    // are kept.
    if (decimals <= 0) r.AppendText(L".");
    if (!keepZeros) TrimFraction(r);
    return r;
  }

  int64_t n = int64_t(scaled);
  r = UnsignedText(uint64_t(n));
  // size - decimals is the position just before the last decimals digits: "1234" has size 5, so
  // two decimals put the point at 3 and give "12.34".
  r.InsertChar(L'.', r.size - decimals);
  // Takes back the 1 added above. It also holds after rounding up: 0.999 with two decimals gives
  // "2.00" and then "1.00".
  if (small && r.GetLength() > 0) r.text[0] = wchar_t(r.text[0] - 1);
  if (negative) r.InsertChar(L'-', 1);
  if (!keepZeros) TrimFraction(r);
  return r;
}

int64_t XString::ToInt() const {
  XString copy(*this);
  copy.TrimLeft();
  uint64_t value = 0;
  bool negative = false;
  for (int i = 0; i < copy.size - 1; ++i) {
    wchar_t c = copy.text[i];
    // A sign counts only as the first character after leading spaces; anywhere else it ends the
    // number.
    if (i == 0 && c == L'-') {
      negative = true;
      continue;
    }
    if (i == 0 && c == L'+') continue;
    if (c < L'0' || c > L'9') break;
    // Unsigned arithmetic wraps on overflow, where signed arithmetic would be undefined.
    value = value * 10 + uint64_t(c - L'0');
  }
  // Negating while still unsigned lets "-9223372036854775808" come out as the smallest 64-bit
  // value.
  return negative ? int64_t(0 - value) : int64_t(value);
}

// Keeps the low 32 bits: 4294967297 gives 1.
int32_t XString::ToInt32() const { return int32_t(uint32_t(uint64_t(ToInt()))); }

double XString::ToDouble(const wchar_t* s) {
  if (!s) return 0.0;
  XString copy(s);
  copy.TrimLeft();
  int space = copy.FindChar(L' ', 1);
  // Cuts the text at the first space, so "12 34" is read as 12.
  if (space > 0) copy.SetLength(space - 1);
  if (copy.GetAt(1) == L'+') copy.DropLeft(1);
  bool negative = copy.GetAt(1) == L'-';
  int len = copy.GetLength();
  // Positions are 1-based, so the digits start at 2 behind a minus sign.
  int i = negative ? 2 : 1;
  double value = 0.0;
  int dot = 0;
  for (; i <= len; ++i) {
    wchar_t c = copy.GetAt(i);
    if (c == L'.') {
      dot = i;
      break;
    }
    if (c < L'0' || c > L'9') break;
    value = value * 10.0 + double(c - L'0');
  }
  if (dot > 0) {
    double fraction = 0.0;
    // Digits are taken from the end so that each division by 10 moves the later ones down a place.
    // For "2.25" the 5 gives 0.5, then (2 + 0.5) / 10 gives 0.25.
    for (int k = len; k > dot; --k) {
      wchar_t c = copy.GetAt(k);
      if (c < L'0' || c > L'9') break;
      fraction = (double(c - L'0') + fraction) / 10.0;
    }
    value += fraction;
  }
  return negative ? -value : value;
}

// ---- formatting ------------------------------------------------------------

XString& XString::Format(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  FormatArgs(format, args);
  va_end(args);
  return *this;
}

XString XString::FromFormat(const wchar_t* format, ...) {
  XString r;
  va_list args;
  va_start(args, format);
  r.FormatArgs(format, args);
  va_end(args);
  return r;
}

XString& XString::FormatArgs(const wchar_t* format, va_list args) {
  if (!format) {
    Assign(nullptr, 0);
    return *this;
  }
  // The result is assigned only at the end: the format or a %s argument may
  // be this string's own text.
  const int64_t kLimit = 104857600;
  // Buffer sizes go 1000, 5000, 25000 and so on up to 78125000 units. When none is enough, or
  // malloc fails, FormatSimple takes over.
  for (int64_t c = 1000; c < kLimit; c *= 5) {
    wchar_t* buf = static_cast<wchar_t*>(malloc(size_t(c) * sizeof(wchar_t)));
    if (!buf) break;
    va_list copy;
    // Each attempt uses up its argument list, so every one works on a fresh copy and args stays
    // intact for the next.
    va_copy(copy, args);
    int r = _vsnwprintf(buf, size_t(c - 1), format, copy);
    va_end(copy);
    // A negative result means the text did not fit or could not be formatted, and a larger buffer
    // is tried.
    if (r >= 0 && r <= c - 1) {
      // At exactly c - 1 units the function writes no NUL. The buffer has c units, so this index
      // is still inside it.
      buf[r] = 0;
      Assign(buf, r + 1);
      free(buf);
      return *this;
    }
    free(buf);
  }
  va_list copy;
  va_copy(copy, args);
  FormatSimple(format, copy);
  va_end(copy);
  return *this;
}

XString& XString::FormatSimple(const wchar_t* format, va_list args) {
  XString out;
  if (!format) {
    Assign(nullptr, 0);
    return *this;
  }
  XString fmt(format);  // private copy: format may be this string's text
  int len = fmt.GetLength();
  int pos = 1;
  // Digits are taken only below 214748364, so a number ends at 2147483639 at most and still fits
  // the int cast made for the precision.
  const int64_t kWidthCap = 0x7FFFFFFF / 10;
  for (;;) {
    int pct = pos <= len ? fmt.FindChar(L'%', pos) : 0;
    if (pct == 0) {
      if (pos <= len) out.AppendText(fmt.text + (pos - 1));
      // The string changes only now, so a %s argument may have pointed at its old text.
      Assign(out.text, out.size);
      return *this;
    }
    if (pct > pos) {
      XString literal = fmt.Mid(pos, pct - 1);
      out.AppendText(literal.text);
    }
    // Without a point %f gets five decimals; a point with no digits after it gives 0.
    int64_t width = 0, precision = 5;
    bool dotSeen = false;
    int i = pct + 1;
    for (;; ++i) {
      if (i > len) {
        // A format that ends inside a conversion empties the string, and the output built so far
        // is dropped.
        Assign(nullptr, 0);
        return *this;
      }
      wchar_t c = fmt.GetAt(i);
      if (c >= L'0' && c <= L'9') {
        int64_t& v = dotSeen ? precision : width;
        if (v < kWidthCap) v = v * 10 + (c - L'0');
        continue;
      }
      if (c == L'.') {
        if (dotSeen) {
          Assign(nullptr, 0);
          return *this;
        }
        dotSeen = true;
        precision = 0;
        continue;
      }
      if (c == L'%') {
        out.AppendText(L"%");
        break;
      }
      if (c == L'd' || c == L'i') {
        int v = va_arg(args, int);
        int64_t w = width;
        if (v < 0) {
          out.AppendText(L"-");
          // The sign uses one place of the width: %05d with -42 writes "-" and then "0042".
          --w;
        }
        // Unsigned subtraction gives the right magnitude even for the smallest int, which cannot
        // be negated as an int.
        uint32_t mag = v < 0 ? uint32_t(0) - uint32_t(v) : uint32_t(v);
        AppendPadded(out, UnsignedText(mag), w);
        break;
      }
      if (c == L'u') {
        unsigned v = va_arg(args, unsigned);
        AppendPadded(out, UnsignedText(v), width);
        break;
      }
      if (c == L'x' || c == L'X') {
        unsigned v = va_arg(args, unsigned);
        XString hex = FromHexShort(v);
        // FromHexShort writes upper-case digits, so only %x needs folding.
        if (c == L'x') hex = hex.ToLower();
        AppendPadded(out, hex, width);
        break;
      }
      if (c == L'f') {
        double v = va_arg(args, double);
        // Trailing zeros are removed, so 1.5 under %.2f comes out as "1.5".
        XString d = FromDouble(v, int(precision), false);
        out.AppendText(d.text);
        break;
      }
      if (c == L's') {
        const wchar_t* s = va_arg(args, const wchar_t*);
        if (s) out.AppendText(s);
        break;
      }
      // Flags, length letters and unsupported conversions are skipped.
    }
    // i stands on the conversion letter, so scanning goes on just behind it.
    pos = i + 1;
  }
}
