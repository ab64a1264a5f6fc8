// Building the info tip's text.
#include "TipText.h"

#include <cmath>

#include "Dialogs.h"
#include "DriveDate.h"
#include "Formatting.h"
#include "GdiHolders.h"
#include "Paths.h"
#include "Registry.h"
#include "ShellOpen.h"

namespace {

// Turns a file's path, ffprobe's JSON report and the user's settings into the text of the info
// tip. BuildTipText passes one TipLines through the helpers in display order: file, length and
// container bit rate, streams, tags. The helpers check names against the allowed list, so
// ReadTipSettings has to fill the settings first. Labels are padded as lines are added, while the
// line limit and the footer are applied only in Join, after everything is collected.
constexpr wchar_t kDefaultAllowed[] =
    L"Type\rSize\rStreams\rID Tags\rProfile\rLength\rBit Rate\rResolution\rAspect Ratio\r"
    L"Frame Rate\rChannels\rSample Rate\rSample Size";
// Bounds the work in FitText, which removes one character per pass, before a very long tag value
// reaches it.
constexpr int kMaxTagValue = 2000;

bool IsNameListed(const XStringList& names, const wchar_t* name) {
  for (int64_t i = 0; i < names.GetCount(); ++i)
    if (*names.GetAt(i) == name) return true;
  return false;
}

// Only a to z are changed, so a text that starts with any other character comes back as it was.
XString CapitaliseFirst(const XString& text) {
  XString out(text);
  if (out.GetLength() > 0 && out.text[0] >= L'a' && out.text[0] <= L'z')
    out.text[0] = (wchar_t)(out.text[0] - L'a' + L'A');
  return out;
}

// The time is formatted in UTC as the file system gives it, with no conversion to local time. A
// time the system cannot convert gives the empty text.
XString FileTimeText(const FILETIME& time) {
  SYSTEMTIME calendar;
  if (!FileTimeToSystemTime(&time, &calendar)) return XString();
  XString text = FormatShortDate(calendar);
  text += L" ";
  text += FormatTime24(calendar);
  return text;
}

// The numbers ffprobe writes as JSON numbers, cut to whole numbers; values
// out of range read as 0 rather than overflowing.
int64_t WholeNumber(JSON::Object* object, const wchar_t* key) {
  double v = object->Get(key)->AsNumber()->value;
  // Written as a negated range so that NaN, which fails both comparisons, also ends as 0. Casting
  // such a value to int64_t would be undefined.
  if (!(v > -9.2e18 && v < 9.2e18)) return 0;
  return (int64_t)v;
}

// The lines of one tip, each shown only when its name is allowed.
class TipLines {
 public:
  // Keeps a reference to the settings, not a copy, so they must outlive this object.
  explicit TipLines(const TipSettings& settings) : settings_(settings) {}

  bool Allows(const wchar_t* name) const { return IsNameListed(settings_.allowed, name); }
  // Not tied to a name, but a blank line still counts towards maxLines in Join.
  void Blank() { lines_.Add(L"", 0); }
  void Add(const XString& label, const XString& value) {
    XString line = PadLabel(label);
    line += value;
    lines_.Add(line.GetText(), 0);
  }
  void AddIfAllowed(const wchar_t* name, const XString& value) {
    if (Allows(name)) Add(XString(name), value);
  }
  // Drops lines from the end until maxLines remain, so tags and late streams go first. The footer
  // is added after the cut and is not counted.
  XString Join() {
    while (lines_.GetCount() > settings_.maxLines) lines_.RemoveAt(lines_.GetCount() - 1);
    XString text;
    for (int64_t i = 0; i < lines_.GetCount(); ++i) {
      if (i) text += L"\r";
      text += *lines_.GetAt(i);
    }
    if (settings_.footer) text += L"\r______________________\r  Trevalo";
    return text;
  }

 private:
  const TipSettings& settings_;
  XStringList lines_;
};

void AddFileLines(TipLines& lines, const XString& path, const TipSettings& settings) {
  XString name, folder, extension;
  GetNameWithoutExtension(path, name);
  GetFolder(path, folder);
  GetExtension(path, extension);
  // The room for the value is maxLen less the label's length and one more: 4 + 1 for "File", 8 + 1
  // for "Location" below. As ReadTipSettings keeps maxLen at 30 or more, at least 21 characters
  // remain.
  lines.AddIfAllowed(L"File", FitText(name, settings.maxLen - 5, L"..."));
  lines.AddIfAllowed(L"Location", FitText(folder, settings.maxLen - 9, L"\\...\\"));
  if (lines.Allows(L"Type")) {
    XString type = GetFileTypeName(path.GetText());
    type += L"    [";
    type += extension;
    type += L"]";
    lines.Add(XString(L"Type"), type);
  }
  // The full path serves as the search pattern, so one Next fetches the file's own entry. Size and
  // times are read from it only when it was found; otherwise zeros are formatted.
  XFolderScan entry(path);
  const bool found = entry.Next();
  if (lines.Allows(L"Size"))
    lines.Add(XString(L"Size"), FormatByteSize(found ? (int64_t)entry.GetSize() : 0, 0));
  FILETIME none = {};
  lines.AddIfAllowed(L"Date Created", FileTimeText(found ? entry.findData.ftCreationTime : none));
  lines.AddIfAllowed(L"Date Modified",
                     FileTimeText(found ? entry.findData.ftLastWriteTime : none));
}

void AddVideoLines(TipLines& lines, JSON::Object* stream) {
  const int64_t width = WholeNumber(stream, L"width"), height = WholeNumber(stream, L"height");
  // A resolution needs both sides; a missing or zero width or height leaves the line out.
  if (width != 0 && height != 0)
    lines.AddIfAllowed(L"Resolution", XString::FromFormat(L"%d x %d", (int)width, (int)height));
  const int64_t bitRate = stream->GetString(L"bit_rate").ToInt();
  if (bitRate != 0) lines.AddIfAllowed(L"Bit Rate", FormatBitRate(bitRate));
  const struct {
    const wchar_t* name;
    XString value;
  } texts[] = {
      {L"Aspect Ratio", stream->GetString(L"display_aspect_ratio")},
      {L"Frame Rate", FormatFrameRate(stream->GetString(L"avg_frame_rate"))},
      {L"Frame Count", stream->GetString(L"nb_frames")},
      {L"Pixel Format", stream->GetString(L"pix_fmt")},
      {L"Color Space", stream->GetString(L"color_space")},
  };
  // Properties that the stream does not report are empty and get no line, even when their name is
  // allowed.
  for (const auto& t : texts)
    if (!t.value.IsEmpty()) lines.AddIfAllowed(t.name, t.value);
}

// A property that reads as 0 counts as unknown and is left out, so the tip has no lines such as
// "Channels : 0".
void AddAudioLines(TipLines& lines, JSON::Object* stream) {
  const int64_t channels = WholeNumber(stream, L"channels");
  if (channels != 0) lines.AddIfAllowed(L"Channels", XString::FromFormat(L"%d", (int)channels));
  const XString rate = stream->GetString(L"sample_rate");
  if (rate.ToInt() != 0) lines.AddIfAllowed(L"Sample Rate", rate);
  const XString bits = stream->GetString(L"bits_per_sample");
  if (bits.ToInt() != 0) lines.AddIfAllowed(L"Sample Size", bits);
  const int64_t bitRate = stream->GetString(L"bit_rate").ToInt();
  if (bitRate != 0) lines.AddIfAllowed(L"Bit Rate", FormatBitRate(bitRate));
}

void AddStreamLines(TipLines& lines, JSON::Array* streams) {
  for (int64_t i = 0; i < streams->GetCount(); ++i) {
    JSON::Object* stream = streams->GetAt(i)->AsObject();
    XString type = stream->GetString(L"codec_type");
    if (type.IsEmpty()) type = L"(unknown)";
    const bool video = type.CompareNoCase(L"video") == 0;
    // Subtitle, data and other streams are skipped, but the number shown is ffprobe's own index.
    // Video 0, subtitle 1 and audio 2 therefore appear as Stream 0 and Stream 2.
    if (!video && type.CompareNoCase(L"audio") != 0) continue;
    lines.Blank();
    type = CapitaliseFirst(type);
    const XString longName = stream->GetString(L"codec_long_name");
    XString header = longName.IsEmpty()
                         ? type
                         : XString::FromFormat(L"%s '%s'", type.GetText(), longName.GetText());
    // Added without a name check, because BuildTipText has already tested "Streams" for the whole
    // group. The lines below it are still checked one by one.
    lines.Add(XString::FromFormat(L"Stream %d", (int)WholeNumber(stream, L"index")), header);
    const XString profile = stream->GetString(L"profile");
    if (!profile.IsEmpty()) lines.AddIfAllowed(L"Profile", profile);
    if (video)
      AddVideoLines(lines, stream);
    else
      AddAudioLines(lines, stream);
  }
}

void AddTagLines(TipLines& lines, const XTagSet& tags, int maxLen) {
  if (tags.GetCount() > 0) lines.Blank();
  for (int64_t i = 0; i < tags.GetCount(); ++i) {
    const XTagEntry* tag = tags.GetAt(i);
    if (tag->name.IsEmpty() || tag->value.IsEmpty()) continue;
    // The cut comes before FitText, so for a longer value the end shown in the tip is that of its
    // first 2000 characters.
    XString value = tag->value.GetLength() > kMaxTagValue ? tag->value.Left(kMaxTagValue)
                                                          : tag->value;
    // A tag name as long as maxLen leaves no room: FitText then gets a negative limit and returns
    // the empty text, and the label stands alone.
    lines.Add(CapitaliseFirst(tag->name),
              FitText(value, maxLen - tag->name.GetLength() - 1, L"..."));
  }
}

}  // namespace

void ReadNameList(const XString& value, XStringList& names) {
  // FromBlock takes a byte count, hence the multiplication; size counts the closing null as well
  // as the characters.
  names.FromBlock(value.GetText(), (int64_t)value.size * (int64_t)sizeof(wchar_t), L'\r');
}

void ReadTipSettings(TipSettings& settings) {
  const int32_t maxLen =
      (int32_t)RegReadDword(L"PopupMaxLen", HKEY_CURRENT_USER, kProductKey);
  // The signed cast above turns values from 0x80000000 up into negative ones, so they fall back to
  // 60 just as 29 does, while 30 is kept.
  settings.maxLen = maxLen < 30 ? 60 : maxLen;
  const uint32_t maxLines = RegReadDword(L"PopupMaxLineCount", HKEY_CURRENT_USER, kProductKey);
  // 0 selects the default of 34, and values too large for an int are held at its maximum instead
  // of turning negative, which would make Join drop every line.
  settings.maxLines = maxLines == 0 ? 34 : maxLines > 0x7FFFFFFF ? 0x7FFFFFFF : (int)maxLines;
  XString allowed = RegReadString(L"PopupAllowed", HKEY_CURRENT_USER, kProductKey);
  // This default leaves out File, Location, both dates, Frame Count, Pixel Format and Color Space;
  // they appear only when the user lists them.
  if (allowed.IsEmpty()) allowed = kDefaultAllowed;
  ReadNameList(allowed, settings.allowed);
  XStringList exclude;
  ReadNameList(RegReadString(L"PopupExclude", HKEY_CURRENT_USER, kProductKey), exclude);
  settings.footer = !IsNameListed(exclude, L"EXCLUDE_Tr");
}

XString PadLabel(const XString& label) {
  XString result(label);
  result += label == L" " ? L"   " : L" : ";
  // Major version 6 is Windows Vista, which brought Segoe UI. Font, size, column width and origin
  // are chosen together, so a change to one needs the others measured again.
  const bool newer = GetWindowsMajorVersion() > 5;
  HDC screen = GetDC(nullptr);
  if (!screen) return result;
  FontHolder font;
  font.Create(screen, newer ? "Segoe UI" : nullptr, newer ? 15 : 13, 0, false, false, false);
  const int target = newer ? 85 : 75, origin = newer ? 4 : 8;
  // Blanks are added one at a time while the next still fits the column. A label already wider
  // than the column gets neither blanks nor the TAB.
  if (font.MeasureSelected(result.GetText(), true, origin) <= target) {
    for (;;) {
      XString wider(result);
      wider += L" ";
      if (font.MeasureSelected(wider.GetText(), true, origin) > target) break;
      result = wider;
    }
    result += L"\t";
  }
  font.Release();
  ReleaseDC(nullptr, screen);
  return result;
}

XString FitText(const XString& text, int max, const wchar_t* marker) {
  if (max <= 0) return XString();
  if (text.GetLength() <= max) return text;
  const int half = max / 2;
  const int c = half < 1 ? 1 : half;
  XString out(text);
  // Deleting at one fixed place eats the middle and keeps both ends. With max 60 it removes
  // characters at position 30 until 60 are left, then the marker goes in at 30. With max 1 half is
  // 0, so no marker is inserted.
  while (out.GetLength() > max) {
    const int at = out.GetLength() < c ? out.GetLength() : c;
    out.DeleteChar(at);
  }
  if (half >= 1) out.Insert(marker, half);
  return out;
}

XString FormatBitRate(int64_t bitsPerSecond) {
  // The tip reads bit rates as 32-bit numbers.
  const int32_t v = (int32_t)bitsPerSecond;
  XString text;
  // The division cuts and does not round: 1,999,999 gives 1,999 kbps, and 12,900,000 gives 12
  // Mbps.
  if (v <= 10000000) {
    text = FormatGroupedNumber((int32_t)(v / 1000));
    text += L" kbps";
  } else {
    text = FormatGroupedNumber((int32_t)(v / 1000000));
    text += L" Mbps";
  }
  return text;
}

XString FormatFrameRate(const XString& rate) {
  XStringList pieces;
  SplitText(pieces, rate.GetText(), L"/");
  if (pieces.GetCount() != 2) return rate;
  const double a = pieces.GetAt(0)->ToDouble();
  double b = pieces.GetAt(1)->ToDouble();
  // Avoids a division by zero: "0/0" becomes 0 / 1 and is shown as "0".
  if (b == 0) b = 1;
  const double scaled = a / b * 100.0;
  if (!(scaled > -9.2e18 && scaled < 9.2e18)) return rate;
  // Going through a whole number of hundredths cuts the rest: 24000/1001 is 23.976, scaled 2397.6,
  // cut to 2397 and shown as "23.97", where "%.2f" alone would round to 23.98.
  const double r = (double)(int64_t)scaled / 100.0;
  if (r == std::floor(r)) return XString::FromFormat(L"%d", (int)r);
  return XString::FromFormat(L"%.2f", r);
}

XString BuildTipText(const XString& path, const ProbeReport& report, const TipSettings& settings) {
  // Decided before the settings are looked at, so this text appears without the footer and
  // whatever names are allowed.
  if (report.durationMs == 0) return XString(kCorruptFileText);
  // A report that does not parse leaves parsed null; the default object then stands in as root,
  // and the lines from the path and the duration are still built.
  JSON::AnyType* parsed = JsonParseText(report.json.GetText());
  JSON::Object* root = parsed ? parsed->AsObject() : JSON::DefaultObject();

  TipLines lines(settings);
  AddFileLines(lines, path, settings);
  lines.AddIfAllowed(L"Length", FormatDuration((int64_t)report.durationMs, kDurationWords));
  // Unlike the streams' bit rates, this one is not tested for 0, so the line appears whenever its
  // name is allowed.
  lines.AddIfAllowed(
      L"Bit Rate", FormatBitRate(root->Get(L"format")->AsObject()->GetString(L"bit_rate").ToInt()));
  JSON::AnyType* streams = root->Get(L"streams");
  if (lines.Allows(L"Streams") && streams->Type() == JSON::kArray)
    AddStreamLines(lines, streams->AsArray());
  if (lines.Allows(L"ID Tags")) AddTagLines(lines, report.tags, settings.maxLen);
  // streams points into this tree, so it goes only after the stream lines are built. The default
  // object is not owned here, which is why parsed is deleted and not root.
  delete parsed;
  return lines.Join();
}
