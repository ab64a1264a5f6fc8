/*
 * Expands a naming template in passes over one working text. A private, escaped copy of the tags
 * supplies most values; the caller's own set supplies those that still need their slashes. Legacy
 * spellings are rewritten first, then field tokens, "[tag]" and "[tags]" are replaced, then
 * functions run from right to left, and the escapes are undone last. String positions count from
 * 1, and a search answers 0 when it finds nothing. A separate routine hands out numbers from a
 * registry counter shared between processes.
 */
#include "Naming.h"

#include <windows.h>

#include <cwchar>

#include "Registry.h"
#include "XMutex.h"

namespace {

// With the track value "3/12" the Before forms take the 3 and the After forms the 12. The plain
// track forms pad to two digits ("03"), the Unpad forms drop one leading zero, and the disc forms
// do neither.
enum FieldFormat { kFirst, kTrackBefore, kTrackBeforeUnpad, kTrackAfter, kTrackAfterUnpad,
                   kDiscBefore, kDiscAfter };

// token is searched for in a lower-cased copy of the text, so it has to be written in lower case.
struct FieldToken {
  const wchar_t* token;
  const wchar_t* field;
  FieldFormat format;
};

const FieldToken kFieldTokens[] = {
    {L"[artist]", L"artist", kFirst},
    {L"[album]", L"album", kFirst},
    {L"[album artist]", L"album artist", kFirst},
    {L"[composer]", L"composer", kFirst},
    {L"[conductor]", L"conductor", kFirst},
    {L"[title]", L"title", kFirst},
    {L"[genre]", L"genre", kFirst},
    {L"[year]", L"year", kFirst},
    {L"[track]", L"track", kTrackBefore},
    {L"[track_unpad]", L"track", kTrackBeforeUnpad},
    {L"[track_total]", L"track", kTrackAfter},
    {L"[track_total_unpad]", L"track", kTrackAfterUnpad},
    {L"[disc]", L"disc", kDiscBefore},
    {L"[disc_total]", L"disc", kDiscAfter},
    {L"[band]", L"band", kFirst},
    {L"[rating]", L"rating", kFirst},
    {L"[tempo]", L"tempo", kFirst},
    {L"[label]", L"label", kFirst},
    {L"[isrc]", L"isrc", kFirst},
    {L"[upc]", L"upc", kFirst},
    {L"[compilation]", L"compilation", kFirst},
    {L"[mood]", L"mood", kFirst},
    {L"[style]", L"style", kFirst},
    {L"[copyright]", L"copyright", kFirst},
    {L"[subtitle]", L"subtitle", kFirst},
    {L"[author]", L"author", kFirst},
    {L"[show]", L"show", kFirst},
    {L"[network]", L"network", kFirst},
    {L"[synopsis]", L"synopsis", kFirst},
    {L"[unique]", L"unique", kFirst},
    {L"[discunique]", L"discunique", kFirst},
    {L"[length]", L"length", kFirst},
    {L"[length_mmss]", L"length_mmss", kFirst},
    {L"[length_hhmmss]", L"length_hhmmss", kFirst},
    {L"[encoder]", L"encoder", kFirst},
    {L"[encoder+]", L"encoder+", kFirst},
    {L"[extension]", L"extension", kFirst},
    {L"[cddb_id]", L"cddb_id", kFirst},
    {L"[origdrive]", L"origdrive", kFirst},
    {L"[origpath]", L"origpath", kFirst},
    {L"[origfilename]", L"origfilename", kFirst},
    {L"[protected]", L"protected", kFirst},
    {L"[id_tag]", L"id_tag", kFirst},
    {L"[audio_quality]", L"audio_quality", kFirst},
    {L"[gapless]", L"gapless", kFirst},
    {L"[date]", L"date", kFirst},
    {L"[time]", L"time", kFirst},
    {L"[day_of_week]", L"day_of_week", kFirst},
    {L"[now_year]", L"now_year", kFirst},
    {L"[frequency]", L"frequency", kFirst},
    {L"[channels]", L"channels", kFirst},
    {L"[channels_subone]", L"channels_subone", kFirst},
    {L"[bits_per_sample]", L"bits_per_sample", kFirst},
    {L"[bytes_per_sample]", L"bytes_per_sample", kFirst},
    {L"[bitrate]", L"bitrate", kFirst},
    {L"[k_bitrate]", L"k_bitrate", kFirst},
};
static_assert(sizeof(kFieldTokens) / sizeof(kFieldTokens[0]) == 56, "56 field tokens");

const wchar_t* const kLegacyTokens[] = {L"[IFVALUE]", L"[IFEQUALS]", L"[IF!EQUALS]"};

bool IsExtraName(const wchar_t* name, const XStringList* extraNames) {
  if (!extraNames) return false;
  for (int64_t i = 0; i < extraNames->GetCount(); ++i)
    if (SameTagName(name, extraNames->GetAt(i)->text)) return true;
  return false;
}

// The source location and the caller's extra fields may carry folders.
bool KeepsPathSeparators(const wchar_t* name, const XStringList* extraNames) {
  return SameTagName(name, L"origpath") || SameTagName(name, L"origfilename") ||
         SameTagName(name, L"origdrive") || IsExtraName(name, extraNames);
}

// Lengthens a one-character part only: "7" gives "07", while "12" and an empty part stay as they
// are.
XString PadTo2(XString part) {
  if (part.GetLength() == 1) part.InsertChar(L'0', 1);
  return part;
}

XString DropOneZero(XString part) {
  if (!part.IsEmpty() && part.text[0] == L'0') part.DeleteChar(1);
  return part;
}

// The value a field token inserts, in escaped form. Track and disc numbers
// are split on the caller's own value: the escaped one has lost its '/'.
XString FieldValue(const FieldToken& f, const XTagSet& escaped, const XTagSet& original,
                   const XStringList* extraNames) {
  if (f.format == kFirst) return FirstTagValue(escaped.GetValue(f.field));
  XString first = FirstTagValue(original.GetValue(f.field));
  XString part;
  switch (f.format) {
    case kTrackBefore: part = PadTo2(TrackNumberPart(first, false)); break;
    case kTrackBeforeUnpad: part = DropOneZero(TrackNumberPart(first, false)); break;
    case kTrackAfter: part = PadTo2(TrackNumberPart(first, true)); break;
    case kTrackAfterUnpad: part = DropOneZero(TrackNumberPart(first, true)); break;
    case kDiscBefore: part = TrackNumberPart(first, false); break;
    case kDiscAfter: part = TrackNumberPart(first, true); break;
    default: break;
  }
  // The part comes from the unescaped tags, so it is escaped before it enters the template.
  // "1/2/3" split after its first slash leaves "2/3", which becomes "2-3" unless the field keeps
  // its separators.
  EscapeNamingValue(part, KeepsPathSeparators(f.field, extraNames));
  return part;
}

int Measure(const wchar_t* s) {
  int n = 0;
  while (s[n]) ++n;
  return n;
}

void FieldPass(XString& result, const XTagSet& escaped, const XTagSet& original,
               const XStringList* extraNames) {
  for (const FieldToken& f : kFieldTokens) {
    int tokenLength = Measure(f.token);
    // Searching from the start again comes to an end because each token removed takes a "[" with
    // it and an escaped value brings none back.
    for (;;) {
      XString lower = result.ToLower();
      int k = lower.Find(f.token, 1, false);
      if (!k) break;
      result.Delete(k, k + tokenLength - 1);
      XString value = FieldValue(f, escaped, original, extraNames);
      result.Insert(value.text, k);
    }
  }
  if (!extraNames) return;
  for (int64_t i = 0; i < extraNames->GetCount(); ++i) {
    const XString* name = extraNames->GetAt(i);
    // An empty name would match everywhere; a name need not hold "[", so
    // the search goes on after each inserted value rather than from the start.
    if (name->IsEmpty()) continue;
    int tokenLength = name->GetLength();
    int from = 1;
    for (;;) {
      XString lower = result.ToLower();
      int k = lower.Find(name->text, from, false);
      if (!k) break;
      result.Delete(k, k + tokenLength - 1);
      XString value = FirstTagValue(escaped.GetValue(name->text));
      result.Insert(value.text, k);
      // Example: the name "ab" with the value "xab", found at 1, moves the search to 4, so the
      // "ab" just inserted is not matched again.
      from = k + value.GetLength();
    }
  }
}

// For "[tag]mood[]" at 1 the closing "[]" is at 10: Mid takes the name from 6 to 9 and Delete
// removes 1 to 11.
void TagPass(XString& result, const XTagSet& escaped) {
  for (;;) {
    XString lower = result.ToLower();
    int k = lower.Find(L"[tag]", 1, false);
    if (!k) return;
    int close = result.Find(L"[]", k, false);
    // With no "[]" from here on, a later "[tag]" cannot have one either, so the pass ends.
    if (!close) return;
    XString name = result.Mid(k + 5, close - 1);
    result.Delete(k, close + 1);
    XString value = FirstTagValue(escaped.GetValue(name.text));
    result.Insert(value.text, k);
  }
}

void TagsPass(XString& result, const XTagSet& escaped) {
  for (;;) {
    XString lower = result.ToLower();
    int k = lower.Find(L"[tags]", 1, false);
    if (!k) return;
    int close = result.Find(L"[]", k, false);
    if (!close) return;
    XString arguments = result.Mid(k + 6, close - 1);
    result.Delete(k, close + 1);
    // Split at every ",", empty pieces kept.
    int pieces = 1;
    for (int i = 0; i < arguments.GetLength(); ++i)
      if (arguments.text[i] == L',') ++pieces;
    // The token is already cut out, so without exactly one comma nothing takes its place and the
    // search goes on.
    if (pieces != 2) continue;
    int comma = arguments.FindChar(L',', 1);
    XString name = arguments.Left(comma - 1);
    XString separator = arguments.From(comma + 1);
    // A plain comma would count as another argument, so the separator spells it "_COMMA_". With
    // the values A and B and the separator "_COMMA_ " the text becomes "A<comma_> B" and in the
    // end "A, B".
    separator.Replace(L"_COMMA_", L"<comma_>", false);
    XString value = escaped.GetValue(name.text);
    value.Replace(L"\r", separator.text, false);
    result.Insert(value.text, k);
  }
}

// The rightmost token has no function token among its arguments, so nesting resolves from the
// inside: in "[UPPER]a[UPPER]b[]c[]" the one at 9 runs first, and its result is part of the outer
// one's argument.
void FunctionPass(XString& result, const NamingContext& context) {
  int startLength = result.GetLength();
  for (int round = 0; round < kNamingMaxFunctionRounds; ++round) {
    // Tested before a function runs, so the last one may still carry the text past the limit.
    if (result.GetLength() - startLength > kNamingMaxGrowth) return;
    // The rightmost function token: scan back for a "[" that starts one.
    XString upper = result.ToUpper();
    int best = 0;
    int bestIndex = -1;
    for (int k = upper.GetLength(); k >= 1 && bestIndex < 0; --k) {
      if (upper.text[k - 1] != L'[') continue;
      for (int i = 0; i < kNamingFunctionCount; ++i) {
        const wchar_t* token = kNamingFunctionTokens[i];
        int n = Measure(token);
        if (wcsncmp(upper.text + (k - 1), token, size_t(n)) == 0) {
          best = k;
          bestIndex = i;
          break;
        }
      }
    }
    if (bestIndex < 0) return;
    int tokenLength = Measure(kNamingFunctionTokens[bestIndex]);
    int close = result.Find(L"[]", best + tokenLength, false);
    // An unclosed function ends the whole pass; those to its left stay in the text as well.
    if (!close) return;
    XString arguments = result.Mid(best + tokenLength, close - 1);
    result.Delete(best, close + 1);
    // The result goes back where the token stood and is scanned again in the next round, so it can
    // itself hold function tokens. The limits on rounds and growth bound such chains.
    XString value = RunNamingFunction(bestIndex, arguments, context);
    result.Insert(value.text, best);
  }
}

}  // namespace

XString FirstTagValue(const XString& value) {
  int cr = value.FindChar(L'\r', 1);
  return cr ? value.Left(cr - 1) : XString(value);
}

// Only the first slash splits: "3 / 12" gives "3" or "12", and "1/2/3" gives "2/3" for after.
XString TrackNumberPart(const XString& value, bool after) {
  int slash = value.FindChar(L'/', 1);
  XString part;
  if (slash) part = after ? value.From(slash + 1) : value.Left(slash - 1);
  else if (!after) part = value;
  part.TrimLeft();
  part.TrimRight();
  return part;
}

XString PathSeparator() { return XString(L"\\"); }

bool RemoveCompilationTags(XTagSet& tags) {
  bool removed = false;
  // Runs backwards so that a removal shifts only entries already visited.
  for (int64_t i = tags.GetCount() - 1; i >= 0; --i) {
    if (SameTagName(tags.GetAt(i)->name.text, L"compilation")) {
      tags.Remove(i);
      removed = true;
    }
  }
  return removed;
}

void EscapeNamingText(XString& text) {
  text.Replace(L",", L"<comma_>", false);
  text.Replace(L"[", L"<brackets_>", false);
}

// Ignoring case lets a marker be undone even after a function has changed it to "<COMMA_>".
void UnescapeNamingText(XString& text) {
  text.Replace(L"<comma_>", L",", true);
  text.Replace(L"<brackets_>", L"[", true);
}

// keepPathSeparators spares only the slashes; commas and "[" are escaped either way.
void EscapeNamingValue(XString& value, bool keepPathSeparators) {
  EscapeNamingText(value);
  if (keepPathSeparators) return;
  // Both separators: Windows takes "/" for a folder break as well.
  for (int i = 0; i < value.GetLength(); ++i)
    if (value.text[i] == L'\\' || value.text[i] == L'/') value.text[i] = L'-';
}

// Turns "[IFVALUE][tag]artist[],yes,no[]" into "[IFVALUE]artist,yes,no[]". The first "[]" after
// the token is the one that closed the name, so the function's own "[]" stays.
void RewriteLegacyTagArgument(XString& templateText, const wchar_t* token) {
  XString pattern(token);
  pattern += L"[tag]";
  int tokenLength = Measure(token);
  int from = 1;
  for (;;) {
    int k = templateText.Find(pattern.text, from, true);
    if (!k) return;
    templateText.Delete(k + tokenLength, k + tokenLength + 4);
    int close = templateText.Find(L"[]", k, false);
    if (close) templateText.Delete(close, close + 1);
    from = k + 1;
  }
}

// Turns "[IFVALUE][artist],yes,no[]" into "[IFVALUE]artist,yes,no[]": once the "[" is gone, the
// next "]" is the one that closed the name.
void RewriteLegacyBracketArgument(XString& templateText, const wchar_t* token) {
  XString pattern(token);
  pattern += L"[";
  int tokenLength = Measure(token);
  int from = 1;
  for (;;) {
    int k = templateText.Find(pattern.text, from, true);
    if (!k) return;
    int bracket = k + tokenLength;
    templateText.Delete(bracket, bracket);
    int close = templateText.FindChar(L']', bracket);
    if (close) templateText.Delete(close, close);
    from = k + 1;
  }
}

XString ExpandNamingTemplate(const XString& templateText, const XTagSet& tags,
                             const XStringList* extraNames) {
  XString result(templateText);
  result.itemData = 0;
  if (result.IsEmpty()) return result;

  XTagSet escaped;
  // The values are changed below, so they need a set of their own; the caller's is still read for
  // slashes and folders.
  escaped.Merge(tags);
  for (int64_t i = 0; i < escaped.GetCount(); ++i) {
    XTagEntry* e = escaped.GetAt(i);
    EscapeNamingValue(e->value, KeepsPathSeparators(e->name.text, extraNames));
  }

  XString compilation = escaped.GetValue(L"compilation");
  // A non-zero number or "yes" in any case becomes one entry "1", so the later passes meet a
  // single spelling; other values stay as they are.
  if (compilation.ToInt() != 0 || compilation.CompareNoCase(L"yes") == 0) {
    RemoveCompilationTags(escaped);
    escaped.Add(L"compilation", L"1");
  }

  // Has to come before FieldPass and TagPass, which would replace the bracketed name with the
  // tag's value.
  for (const wchar_t* token : kLegacyTokens) {
    // The "[tag]" form goes first, because the bracket form would also match it and strip the
    // brackets from the word tag.
    RewriteLegacyTagArgument(result, token);
    RewriteLegacyBracketArgument(result, token);
  }

  // Fields come first, so the arguments of "[tag]", "[tags]" and the functions may contain field
  // tokens.
  FieldPass(result, escaped, tags, extraNames);
  TagPass(result, escaped);
  TagsPass(result, escaped);

  XStringList folders;
  XString origpath = tags.GetValue(L"origpath");
  SplitText(folders, origpath.text, L"\\");

  NamingContext context;
  // The context points at locals of this call and must not outlive it.
  context.tags = &escaped;
  context.folders = &folders;
  // Taken from the caller's set because escaping would normally turn "1/2" into "1-2".
  context.discValue = tags.GetValue(L"disc");
  FunctionPass(result, context);

  UnescapeNamingText(result);
  return result;
}

// One lock spans the read and the write; otherwise two copies could both read 41 and both hand out
// 42.
uint32_t NextNamingUniqueNumber() {
  XMutex mutex(L"mutExclusive");
  mutex.Lock();  // does nothing when the mutex could not be made
  uint32_t value = RegReadDword(L"Unique", nullptr, nullptr) + 1;
  RegWriteDword(value, L"Unique", nullptr, nullptr);
  mutex.Unlock();
  return value;
}
