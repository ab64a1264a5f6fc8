// The naming template's coloured preview and the test for tag use.
#include "Naming.h"

// Builds a coloured, readable form of a naming template and tells whether a template draws on a
// file's tags or length. NamingTemplatePreview makes two passes over a copy: field tokens become
// plain labels, then function tokens are wrapped in colour markers but keep their own text.
// TemplateUsesTags is independent of that and searches for the entries of its own list. A new
// token may therefore need a row in more than one of the tables here.
const wchar_t kNamingColourLabel[] = L"_RGB_-RGB-000-000-120";
const wchar_t kNamingColourFunction[] = L"_RGB_-RGB-000-120-000";
// Follows each coloured piece, so that its colour does not run on into the text behind it.
const wchar_t kNamingColourNormal[] = L"_RGB_-RGB-000-000-000";

namespace {

struct PreviewLabel {
  // Searched for with both brackets, so "[track]" does not touch "[track_total]" and no token is
  // part of another.
  const wchar_t* token;
  // Holds no square brackets, which keeps the later function pass from finding a token inside a
  // label.
  const wchar_t* label;
};

// In the order they are applied.
const PreviewLabel kPreviewLabels[] = {
    {L"[origdrive]", L"Source Drive:\\"},
    {L"[origpath]", L"Source Path"},
    {L"[origfilename]", L"Source Filename"},
    {L"[extension]", L"Encoder Extension"},
    {L"[artist]", L"Artist"},
    {L"[album]", L"Album"},
    {L"[album artist]", L"Album Artist"},
    {L"[composer]", L"Composer"},
    {L"[conductor]", L"Conductor"},
    {L"[title]", L"Title"},
    {L"[genre]", L"Genre"},
    {L"[year]", L"Year"},
    {L"[track]", L"TrackNum"},
    {L"[track_unpad]", L"TrackNum Unpaddded"},
    {L"[track_total]", L"Track Total"},
    {L"[track_total_unpad]", L"Track Total  Unpaddded"},
    {L"[disc]", L"Disc"},
    {L"[disc_total]", L"Disc Total"},
    {L"[band]", L"Band"},
    {L"[rating]", L"Rating"},
    {L"[tempo]", L"Tempo"},
    {L"[label]", L"Label"},
    {L"[isrc]", L"ISRC"},
    {L"[upc]", L"UPC"},
    {L"[compilation]", L"Compilation"},
    {L"[mood]", L"Mood"},
    {L"[style]", L"Style"},
    {L"[copyright]", L"Copyright"},
    {L"[subtitle]", L"Subtitle"},
    {L"[unique]", L"Unique"},
    {L"[discunique]", L"Disc Unique"},
    {L"[length]", L"Length"},
    {L"[length_mmss]", L"Length mm:ss"},
    {L"[length_hhmmss]", L"Length hh:mm:ss"},
    {L"[encoder]", L"Encoder"},
    {L"[encoder+]", L"Encoder Extra"},
    {L"[cddb_id]", L"CDDB ID"},
    {L"[protected]", L"Protected"},
    {L"[id_tag]", L"ID Tag"},
    {L"[audio_quality]", L"Audio Quality"},
    {L"[gapless]", L"Gapless"},
    {L"[date]", L"Date"},
    {L"[time]", L"Now Time"},
    {L"[day_of_week]", L"Now Day of Week"},
    {L"[now_year]", L"Now Year"},
    {L"[frequency]", L"Frequency"},
    {L"[channels]", L"Channels"},
    {L"[channels_subone]", L"Channels -1"},
    {L"[bits_per_sample]", L"Bits Per Sample"},
    {L"[bytes_per_sample]", L"Bytes Per Sample"},
    {L"[bitrate]", L"Bitrate"},
    {L"[k_bitrate]", L"Kbps"},
    {L"[author]", L"Author"},
    {L"[show]", L"Show"},
    {L"[network]", L"Network"},
    {L"[synopsis]", L"Synopsis"},
};
// Stops the build when a row is added or dropped without changing the number here.
static_assert(sizeof(kPreviewLabels) / sizeof(kPreviewLabels[0]) == 56, "56 labels");

// "[]" first, then the function-like tokens; "[DEL]" is not among them.
const wchar_t* const kPreviewFunctions[] = {
    L"[]",          L"[IFVALUE]",         L"[IFEQUALS]",       L"[IF!EQUALS]", L"[TAG]",
    L"[TAGS]",      L"[IF]",              L"[UPPER]",          L"[LOWER]",     L"[RIGHT]",
    L"[GRAB]",      L"[TRIM]",            L"[SETLEN]",         L"[IFCOMP]",    L"[IF!COMP]",
    L"[IFMULTI]",   L"[IF!MULTI]",        L"[TRIMFIRSTFOLDER]", L"[TRIMLASTFOLDER]",
    L"[MAXLENGTH]", L"[FRONTFOLDER]",     L"[BACKFOLDER]",     L"[REPLACE]",   L"[WORD]",
};
static_assert(sizeof(kPreviewFunctions) / sizeof(kPreviewFunctions[0]) == 24, "24 pairs");

// Texts that make a template need the file's tags or length.
const wchar_t* const kTagUsingTexts[] = {
    L"[artist]", L"[album]", L"[album artist]", L"[composer]", L"[conductor]", L"[title]",
    L"[genre]", L"[year]", L"[track]", L"[tag]", L"[track_unpad]", L"[track_total_unpad]",
    L"[track_total]", L"[disc]", L"[disc_total]", L"[band]", L"[rating]", L"[tempo]",
    L"[label]", L"[isrc]", L"[upc]", L"[compilation]", L"[mood]", L"[style]", L"[copyright]",
    L"[subtitle]", L"[length]", L"[length_mmss]", L"[length_hhmmss]", L"[id_tag]",
    L"[audio_quality]", L"[gapless]", L"[frequency]", L"[channels]", L"[channels_subone]",
    L"[bits_per_sample]", L"[bytes_per_sample]", L"[bitrate]", L"[k_bitrate]", L"[IFEQUALS]",
    L"[IFVALUE]", L"[IF!EQUALS]", L"[TAGS]", L"[IFCOMP]", L"[IF!COMP]", L"[IFMULTI]",
    L"[IF!MULTI]",
    // These fields come from the file's tags too.
    L"[author]", L"[show]", L"[network]", L"[synopsis]",
};
// Functions such as [IFVALUE] and [IFEQUALS] are listed because they name a tag without brackets,
// as in "[IFVALUE]artist,a,b[]", where a search for "[artist]" finds nothing. [IFCOMP] and
// [IFMULTI] read the compilation tag and the disc value without naming them. [IF] is absent, since
// it compares the text it is given.
static_assert(sizeof(kTagUsingTexts) / sizeof(kTagUsingTexts[0]) == 51, "51 texts");

}  // namespace

XString NamingTemplatePreview(const XString& templateText) {
  XString r(templateText);
  r.itemData = 0;
  for (const PreviewLabel& p : kPreviewLabels) {
    // "[title]" becomes the label marker, "Title" and the normal marker in one piece, so the
    // brackets are gone from the preview.
    XString with(kNamingColourLabel);
    with += p.label;
    with += kNamingColourNormal;
    r.Replace(p.token, with.text, true);
  }
  for (const wchar_t* token : kPreviewFunctions) {
    XString with(kNamingColourFunction);
    // The token stays inside its own replacement, so this relies on Replace going on behind the
    // text it has just inserted.
    with += token;
    with += kNamingColourNormal;
    r.Replace(token, with.text, true);
  }
  // Drops the marker that JoinNamingFields puts between base and naming, so
  // "[origdrive]{_._}[title]" reads as "Source Drive:\Title", colour markers aside.
  r.Replace(L"{_._}", L"", false);
  return r;
}

bool TemplateUsesTags(const XString& templateText) {
  for (const wchar_t* text : kTagUsingTexts)
    if (templateText.Find(text, 1, true)) return true;
  // Reached by templates made only of source path, clock or encoder fields:
  // "[origpath]\[origfilename]" gives false.
  return false;
}
