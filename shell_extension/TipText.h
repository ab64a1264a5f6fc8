#pragma once
// The text of a file's info tip: one labelled line per property of the
// container, its video and audio streams and its tags, in a fixed order,
// shaped by the user's choices, with the product's footer.
#include <windows.h>
#include <cstdint>

#include "Json.h"
#include "TagSet.h"
#include "XLists.h"
#include "XString.h"

// The user's choices, read from the product key on every build.
struct TipSettings {
  int maxLen = 60;      // "PopupMaxLen": shortens names, folders and tag values
  int maxLines = 34;    // "PopupMaxLineCount": lines before the footer
  XStringList allowed;  // "PopupAllowed": the line names that may be shown
  bool footer = true;   // false when "PopupExclude" lists "EXCLUDE_Tr"
};

// What ffprobe reported on a file.
struct ProbeReport {
  uint64_t durationMs = 0;
  XTagSet tags;  // the container's tags, in their order
  XString json;  // the whole JSON report
};

// The text shown when ffprobe found no duration.
constexpr wchar_t kCorruptFileText[] = L"Empty or corrupt video file";

// ---- Settings ----
void ReadTipSettings(TipSettings& settings);
// A CR-separated name list as the settings hold it: up to the first empty
// piece, "[Empty]" standing for an empty name.
void ReadNameList(const XString& value, XStringList& names);

// ---- Pieces of a line ----
// The label with " : " (or "   " for a lone blank), padded with blanks to
// the label column's width in the tip's font, then a TAB.
XString PadLabel(const XString& label);
// At most max characters: the middle is cut out and the marker put in its
// place; max 0 or less gives the empty text.
XString FitText(const XString& text, int max, const wchar_t* marker);
// "1,500 kbps" up to 10,000,000 bits per second, then "10 Mbps".
XString FormatBitRate(int64_t bitsPerSecond);
// avg_frame_rate "30000/1001" as "29.97" (truncated), "25/1" as "25"; a
// text that is not one fraction is kept as it is.
XString FormatFrameRate(const XString& rate);

// ---- The whole text ----
// Builds the tip for the file from ffprobe's report; kCorruptFileText when
// the report has no duration. May be empty (nothing allowed, no footer).
XString BuildTipText(const XString& path, const ProbeReport& report, const TipSettings& settings);
