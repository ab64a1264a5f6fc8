// Texts of the generic page's lists. The switches are read each time, so a
// change in the registry shows at the next opening of the page.
#include "Formatting.h"
#include "GenericPage.h"
#include "Registry.h"

namespace {

XString RefKey() {
  XString key(kProductKey);
  key += L"\\Ref";
  return key;
}

uint32_t RefSwitch(const wchar_t* name) {
  return RegReadDword(name, HKEY_CURRENT_USER, RefKey().GetText());
}

// Any non-zero value turns the hints off, for rates, channel counts and bit depths alike.
bool NoHints() { return RefSwitch(L"WkvNoCDDvdDatHelper") != 0; }

// The result goes straight after the number, so each name brings its own two leading blanks. A
// count without a name gives an empty text, which leaves the label as the bare number, such as
// "3".
XString QuotedName(int count, bool noHints) {
  switch (count) {
    case 1: return L"  'mono'";
    case 2: return noHints ? L"  'stereo'" : L"  'stereo'  (CD)";
    case 4: return L"  'quadraphonic'";
    case 5: return L"  'surround'";
    case 6: return noHints ? L"  '5.1 surround'" : L"  '5.1 surround'  (DVD)";
    case 8: return L"  '7.1 theater'";
    default: return L"";
  }
}

XString PlainName(int count, bool noHints) {
  switch (count) {
    case 1: return L"Mono";
    case 2: return noHints ? L"Stereo" : L"Stereo  (CD)";
    case 4: return L"Quadraphonic";
    case 5: return L"Surround";
    case 6: return noHints ? L"5.1 surround" : L"5.1 surround  (DVD)";
    case 8: return L"7.1 theater";
    // This text replaces the number instead of following it, so an unnamed count has to carry it:
    // 3 gives "3 channels".
    default: return XString::FromFormat(L"%d channels", count);
  }
}

}  // namespace

const int kGenericRates[11] = {8000,  11025, 12000, 16000, 22050, 24000,
                               32000, 44100, 48000, 96000, 192000};

XString FrequencyLabel(int rate) {
  XString label;
  if (RefSwitch(L"UnitsFreq") != 0) {
    label = FormatGroupedNumber((int32_t)rate);
    label += L" Hz";
  } else {
    // The divisor is floating point so that 44100 becomes 44.1; an integer division would drop the
    // fraction.
    label = FormatGroupedDecimal(rate / 1000.0, 1, 0);
    label += L" KHz";
  }
  // The hints test the rate in Hz, so they come out the same whichever unit the label shows.
  if (!NoHints()) {
    if (rate == 44100) label += L"  (CD)";
    if (rate == 48000) label += L"  (DAT)";
    if (rate == 96000) label += L"  (DVD)";
  }
  return label;
}

XString ChannelCountLabel(int count) {
  const uint32_t units = RefSwitch(L"UnitsChannels");
  const bool noHints = NoHints();
  // Value 2 shows the name alone, 0 the number with its quoted name, and other values the number
  // alone. With hints on, a count of 6 reads "5.1 surround  (DVD)", "6  '5.1 surround'  (DVD)" or
  // "6".
  if (units == 2) return PlainName(count, noHints);
  XString label = XString::FromInt(count);
  if (units == 0) label += QuotedName(count, noHints);
  return label;
}

// The argument is a position in the list, not a bit depth: 3 gives the 24 bit text. Whatever lies
// outside 0 to 4 reads as float.
XString BitsLabel(int item) {
  const bool noHints = NoHints();
  switch (item) {
    case 0: return L"[leave]";
    case 1: return L"8 bit";
    case 2: return noHints ? L"16 bit" : L"16 bit  (CD)";
    case 3: return noHints ? L"24 bit" : L"24 bit  (DVD)";
    case 4: return L"32 bit";
    default: return L"32 bit IEEE float";
  }
}
