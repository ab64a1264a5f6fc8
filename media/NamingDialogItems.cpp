// What the Dynamic Naming dialog offers and how it reads and writes an
// output template: the insert menus' items, the example tag set and the
// rules of its fields. Nothing here needs a window.
#include "NamingDialog.h"

#include "Formatting.h"
#include "LegaliseFileName.h"
#include "Naming.h"
#include "naming_dialog_res.h"

namespace {

// Serves tables of captions and template texts to the insert menus, picked by button id, and turns
// a template into sample output with made-up tag values. NamingExampleText fills a tag set through
// BuildNamingExampleTags, expands the template against it and then passes the result through
// LegaliseFileName. SplitForNamingDialog and JoinNamingFields convert between one output template
// and the dialog's two fields, while InsertNamingItem puts a chosen text into a field. The tables
// are constant and the functions keep no state between calls.
const NamingInsertItem kTagItems[] = {
    {L"Artist", L"[artist]"},
    {L"Album Artist", L"[album artist]"},
    {L"Author", L"[author]"},
    {L"Genre", L"[genre]"},
    {L"Label", L"[label]"},
    {L"Style", L"[style]"},
    {L"Title", L"[title]"},
    {L"Year", L"[year]"},
    {L"UPC", L"[upc]"},
    {L"Show", L"[show]"},
    {L"Network", L"[network]"},
    {L"Synopsis", L"[synopsis]"},
    {L"User defined tag", L"[tag]tagname[]"},
    {L"User defined tags", L"[tags]tagname,delimiter[]"},
};

// Each token here has a value in BuildNamingExampleTags; a new one needs an entry there as well,
// or the example has nothing to show for it.
const NamingInsertItem kPropertyItems[] = {
    {L"Encoder", L"[encoder]"},
    {L"Encoder Extra", L"[encoder+]"},
    {L"Encoder Extension", L"[extension]"},
    {L"Length (seconds)", L"[length]"},
    {L"Length (mm:ss)", L"[length_mmss]"},
    {L"Length (hh:mm:ss)", L"[length_hhmmss]"},
    {L"Now Time", L"[time]"},
    {L"Now Date", L"[date]"},
    {L"Now Day of Week", L"[day_of_week]"},
    {L"Now Year", L"[now_year]"},
    {L"Source Path", L"[origpath]"},
    {L"Source Filename", L"[origfilename]"},
};

// The argument order must match the order in which RunNamingFunction takes them: the text comes
// last for most functions but first for [WORD]. A doubled "&&" is how a Win32 menu shows a single
// ampersand.
const NamingInsertItem kActionItems[] = {
    {L"Uppercase string", L"[UPPER]string[]"},
    {L"Lowercase string", L"[LOWER]string[]"},
    {L"Last Characters From String", L"[RIGHT]count,string[]"},
    {L"Grab Portion From String", L"[GRAB]posfrom,posto,string[]"},
    {L"Trim Start && Ending Spaces", L"[TRIM]string[]"},
    {L"Remove Portion of String", L"[DEL]posfrom,posto,string[]"},
    {L"Set String Length (increase or decrease)", L"[SETLEN]count,pre,post,string[]"},
    {L"Equals Test", L"[IFEQUALS]tag,equals,string[]"},
    {L"Not Equals Test", L"[IF!EQUALS]tag,equals,string[]"},
    {L"If Condition", L"[IF]tag,condition,match,stringmatch,stringnomatch[]"},
    {L"Tag Value Test", L"[IFVALUE]tag,strifvalue,strnovalue[]"},
    {L"Remove First Folder", L"[TRIMFIRSTFOLDER][origpath][]"},
    {L"Remove Last Folder", L"[TRIMLASTFOLDER][origpath][]"},
    {L"Extract Folder x", L"[FRONTFOLDER]pos[]"},
    {L"Extract Folder count-x", L"[BACKFOLDER]pos[]"},
    {L"Maximum Length", L"[MAXLENGTH]maxlength,string[]"},
    {L"Replace String", L"[REPLACE]search,replacement,string[]"},
    {L"Extract Word(s)", L"[WORD]string,word count to extract[]"},
};

// Nested functions need one closing "[]" apiece, hence the two after [origpath]. With the example
// path Folder1\Folder2\Folder3, the two trims leave Folder3.
const NamingInsertItem kExampleItems[] = {
    {L"Preserve Source Path and Filename", L"[origpath]\\[origfilename]"},
    {L"Remove First Two Source Folders",
     L"[TRIMFIRSTFOLDER][TRIMFIRSTFOLDER][origpath][][]\\[origfilename]"},
    {L"Create Folder with First Character from Author",
     L"[GRAB]1,1,[author][]\\[author]\\[origfilename]"},
};

// N is deduced from the array itself, so a table can grow without a separate count to keep in
// step.
template <int N>
const NamingInsertItem* Table(const NamingInsertItem (&items)[N], int& count) {
  count = N;
  return items;
}

// The fixed part of the example set, in its order.
const NamingInsertItem kExampleTags[] = {
    {L"copyright", L"(c) Some Company"},
    {L"title", L"Title"},
    {L"author", L"Author"},
    {L"synopsis", L"Synopsis"},
    {L"artist", L"Artist\rArtist2"},
    {L"album artist", L"Album Artist"},
    {L"genre", L"Genre"},
    {L"year", L"2011 08 12"},
    {L"advisory", L"PG (Parental Guidance)"},
    {L"description", L"Description"},
    {L"longdescription", L"Long Description"},
    {L"hdvideo", L"1"},
    {L"tvshowname", L"Show Name"},
    {L"tvseasonnum", L"Season Number"},
    {L"tvepisode", L"Episode ID"},
    {L"tvepisodenum", L"Episode Number"},
    {L"tvnetwork", L"TV Network"},
    {L"network", L"Network"},
    {L"show", L"Show"},
    {L"UPC", L"UPC"},
    {L"Label", L"Label"},
    {L"origdrive", L"C:\\"},
    {L"origpath", L"Folder1\\Folder2\\Folder3"},
    {L"origfilename", L"A Filename"},
    {L"unique", L"5754"},
    {L"length", L"125955"},
    {L"length_mmss", L"10.51"},
    {L"length_hhmmss", L"01.25.55"},
    {L"encoder", L"mp3 (Lame)"},
    {L"encoder+", L"mp3 (Lame) -q5"},
    {L"extension", L"mp3"},
    {L"protected", L"No"},
};

// The audio fields that follow the date and time fields.
const NamingInsertItem kExampleAudioTags[] = {
    {L"frequency", L"44100"},     {L"channels", L"2"},         {L"channels_subone", L"1"},
    {L"bits_per_sample", L"16"},  {L"bytes_per_sample", L"2"}, {L"bitrate", L"128000"},
    {L"k_bitrate", L"128"},
};

}  // namespace

const NamingInsertItem* NamingInsertItems(int buttonId, int& count) {
  switch (buttonId) {
    case IDC_NAMING_ADD_TAG: return Table(kTagItems, count);
    case IDC_NAMING_ADD_PROPERTY: return Table(kPropertyItems, count);
    case IDC_NAMING_ACTIONS: return Table(kActionItems, count);
    case IDC_NAMING_EXAMPLES: return Table(kExampleItems, count);
  }
  // An unknown button gives a null table and a zero count, so a loop over count items does
  // nothing.
  count = 0;
  return nullptr;
}

// The caller supplies the clock reading, so the date and time fields all come from the same
// moment.
void BuildNamingExampleTags(XTagSet& tags, const SYSTEMTIME& now) {
  tags.Clear();
  // In the example tables the caption serves as the tag name and the text as its value, unlike in
  // the menu tables.
  for (const NamingInsertItem& tag : kExampleTags) tags.Add(tag.caption, tag.text);
  tags.Add(L"date", FormatDatePicture(now, GetShortDatePicture().GetText()).GetText());
  tags.Add(L"time", FormatTimePicture(now, L"hh':'mm':'ss tt").GetText());
  // SYSTEMTIME counts days from Sunday, so this is a number from 0 (Sunday) to 6 (Saturday), not a
  // day name.
  tags.Add(L"day_of_week", XString::FromInt(now.wDayOfWeek).GetText());
  tags.Add(L"now_year", XString::FromInt(now.wYear).GetText());
  for (const NamingInsertItem& tag : kExampleAudioTags) tags.Add(tag.caption, tag.text);
}

XString NamingExampleText(const XString& naming, const SYSTEMTIME& now) {
  XTagSet tags;
  BuildNamingExampleTags(tags, now);
  XString result = ExpandNamingTemplate(naming, tags, nullptr);
  // Works in place, and only after the expansion, so that characters brought in by tag values are
  // dealt with too.
  LegaliseFileName(result, false, nullptr, false);
  return result;
}

void SplitForNamingDialog(const XString& outputTemplate, XString& base, XString& naming) {
  outputTemplate.SplitOutputTemplate(base, naming);
  // A field left blank by the split gets a default, so an empty template shows as "[origdrive]"
  // and "[origpath]\[origfilename]".
  if (base.IsEmpty()) base = L"[origdrive]";
  if (naming.IsEmpty()) naming = L"[origpath]\\[origfilename]";
}

XString JoinNamingFields(const XString& base, const XString& naming) {
  XString result = base;
  // [origdrive] gets no backslash because its value already ends in one, as in the example "C:\".
  // Another base gets one unless it is there: "D:\Music" becomes "D:\Music\".
  if (result.CompareNoCase(L"[origdrive]") != 0 && result.GetAt(XSTR_LAST) != L'\\')
    result += L"\\";
  // The marker "{_._}" is written only when a naming part follows. "D:\Music" with "[title]" gives
  // "D:\Music\{_._}[title]"; with an empty naming it stays "D:\Music\".
  if (!naming.IsEmpty()) {
    result += L"{_._}";
    result += naming;
  }
  return result;
}

bool HasDynamicNamingItem(const XString& outputTemplate) {
  // The closing bracket is part of the search, so "[track_total]" does not count as "[track]". One
  // hit is enough.
  static const wchar_t* const kItems[] = {L"[title]", L"[track]", L"[unique]", L"[origfilename]"};
  for (const wchar_t* item : kItems)
    if (outputTemplate.Find(item) != 0) return true;
  return false;
}

int InsertNamingItem(XString& text, int selectionStart, const wchar_t* item) {
  const int length = text.GetLength();
  int p = selectionStart < 0 ? length - 1 : selectionStart;
  if (p > length) p = length;
  if (p < 0 || length == 0) p = 0;
  // p counts from 0 but Insert counts positions from 1, hence the + 1.
  text.Insert(item, p + 1);
  // The new caret position, just behind the inserted text: "[x]" put into "ab" at 1 gives "a[x]b"
  // and returns 1 + 3 = 4.
  return p + (int)wcslen(item);
}
