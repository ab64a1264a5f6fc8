#pragma once
// The naming template language: turns a template such as
// "[origpath]\[origfilename]" and a file's tags into an output path.
//
// Field tokens ("[artist]", ...) read tags; "[tag]name[]" and
// "[tags]name,separator[]" read any tag; function tokens ("[UPPER]text[]",
// ...) transform their arguments, innermost and rightmost first. While a
// template is expanded, tag values are held escaped so that they can neither
// split a function's arguments nor form a token nor add a folder level:
//   ","  -> "<comma_>"      (undone at the end)
//   "["  -> "<brackets_>"   (undone at the end)
//   "\" and "/" -> "-"      (kept; not in origpath, origfilename, origdrive
//                            and the extra names' fields)
#include <cstdint>

#include "TagSet.h"
#include "XLists.h"
#include "XString.h"

// Longest text "[SETLEN]" pads to.
constexpr int kNamingMaxSetLength = 32767;
// The function pass ends after this many functions, or once its text has
// grown by more than kNamingMaxGrowth units, whatever the template does.
constexpr int kNamingMaxFunctionRounds = 4096;
constexpr int kNamingMaxGrowth = 1 << 20;

// The whole expansion. The caller's set is not changed; extraNames (may be
// null) adds one field per name, its token being the name itself. The result
// is neither legalised nor trimmed nor limited in length.
XString ExpandNamingTemplate(const XString& templateText, const XTagSet& tags,
                             const XStringList* extraNames);

// The text up to its first CR; the whole text without one.
XString FirstTagValue(const XString& value);
// The text before the first '/' (after false) or after it (after true);
// without a '/' the whole text, or empty for after. Trimmed of spaces.
XString TrackNumberPart(const XString& value, bool after);
XString PathSeparator();
// Removes every entry named "compilation", last first; true when one went.
bool RemoveCompilationTags(XTagSet& tags);

// The value escapes above. keepPathSeparators leaves "\" and "/" alone.
void EscapeNamingValue(XString& value, bool keepPathSeparators);
// "<comma_>" -> "," and "<brackets_>" -> "[" (any letter case).
void UnescapeNamingText(XString& text);
// "," -> "<comma_>" and "[" -> "<brackets_>".
void EscapeNamingText(XString& text);

// ---- function pass ----

// What the functions read besides their arguments.
struct NamingContext {
  const XTagSet* tags = nullptr;         // the private, escaped set
  const XStringList* folders = nullptr;  // the caller's origpath split at "\"
  XString discValue;                     // the caller's whole "disc" value
};

// The function tokens in the order they are searched.
extern const wchar_t* const kNamingFunctionTokens[];
constexpr int kNamingFunctionCount = 22;

// Takes the next argument off the front of args: the text before the first
// "," (args keeps what follows it), or all of it when whole is set or there
// is no ",".
void TakeNamingArgument(XString& result, XString& args, bool whole);
// The result of function `index` of kNamingFunctionTokens for its argument text.
XString RunNamingFunction(int index, const XString& argumentText, const NamingContext& context);
// Truth rule of the functions: not empty and not no, false or 0 (any case).
bool IsNamingTrue(const XString& value);

// Old spellings of the first argument of "[IFVALUE]", "[IFEQUALS]" and
// "[IF!EQUALS]": token + "[tag]" name "[]", and token + "[" name "]".
void RewriteLegacyTagArgument(XString& templateText, const wchar_t* token);
void RewriteLegacyBracketArgument(XString& templateText, const wchar_t* token);

// ---- preview and template tests ----

// Colour switches of display texts: "_RGB_-RGB-" + "RRR-GGG-BBB".
extern const wchar_t kNamingColourLabel[];     // "_RGB_-RGB-000-000-120"
extern const wchar_t kNamingColourFunction[];  // "_RGB_-RGB-000-120-000"
extern const wchar_t kNamingColourNormal[];    // "_RGB_-RGB-000-000-000"

// The template with field tokens shown as blue labels, function tokens and
// "[]" in green, and the "{_._}" separator removed. Nothing is expanded.
XString NamingTemplatePreview(const XString& templateText);
// True when expanding the template needs the file's tags or length, so the
// file must be examined with ffprobe first.
bool TemplateUsesTags(const XString& templateText);

// ---- the "[unique]" counter ----

// Takes the next value of the counter behind "[unique]": under the named
// mutex "mutExclusive" (shared by every running copy of the program; when it
// cannot be made the counter is updated without it) the registry DWORD
// "Unique" of the settings root is read (0 when missing), incremented and
// written back. Returns the new value.
uint32_t NextNamingUniqueNumber();
