/*
 * Turns the matching entries of an effect chain into an ordered list of rules, then tests a job
 * against them. A rule that fires either marks the job as skipped or makes it a plain copy with a
 * new destination. File conditions are read from the disk at the moment of the test, so the
 * outcome depends on when the rules are applied.
 */
#include "ConditionalEncoding.h"

#include <windows.h>

#include "DspEffectChain.h"
#include "OptionString.h"
#include "Paths.h"
#include "XFile.h"

namespace {

// An absent item gives 0, which has a meaning of its own: action 0 copies and cond 0 lets any one
// condition fire the rule.
int32_t IntegerItem(const XKeyedStrings& settings, const wchar_t* name) {
  XString value;
  if (!settings.Get(name, value)) return 0;
  return (int32_t)value.ToInt();
}

bool HasArchiveBit(const XString& path) {
  XFolderScan entry(path);
  return entry.Next() && (entry.findData.dwFileAttributes & FILE_ATTRIBUTE_ARCHIVE) != 0;
}

uint64_t WriteTime(const XString& path) {
  uint64_t time = 0;
  GetFileWriteTime(path, time);
  return time;
}

// Entries are compared with their dot and without regard to case: ".wav" matches "Song.WAV", while
// "wav" does not.
bool ExtensionMatches(const ConditionRule& rule, const XString& sourcePath) {
  XString extension;
  GetExtension(sourcePath, extension);
  for (int64_t i = 0; i < rule.ext.GetCount(); ++i)
    if (rule.ext.GetAt(i)->CompareNoCase(extension.GetText()) == 0) return true;
  return false;
}

bool RuleFires(const ConditionRule& rule, const RunJob& job, const XString& sourcePath) {
  // These start values decide a rule without conditions: with cond 0 it never fires, with cond 1
  // it fires for every job. If the extension matches but the file condition fails, any is true and
  // all is false, so only cond 0 fires.
  bool any = false, all = true;
  if (rule.ext.GetCount() > 0) any = all = ExtensionMatches(rule, sourcePath);
  if (rule.gen != kGenNone) {
    if (FileConditionHolds(rule.gen, sourcePath, job.destination))
      any = true;
    else
      all = false;
  }
  return (rule.cond == 0 && any) || (rule.cond == 1 && all);
}

}  // namespace

bool ParseConditionalEncoding(const wchar_t* effectChain, ConditionRuleList& rules,
                              bool& needsMedia) {
  rules.Clear();
  needsMedia = false;
  XKeyedStrings effects;
  ReadDspEffectChain(effectChain, effects);
  for (int64_t i = 0; i < effects.GetCount(); ++i) {
    // The effect's name is matched exactly: it is the plug-in's own name.
    if (*effects.names.GetAt(i) != L"Conditional Encoding") continue;
    XKeyedStrings settings;
    ParseOptions(settings, effects.values.GetAt(i)->GetText(), 1);
    ConditionRule* rule = rules.AddNew();
    rule->action = IntegerItem(settings, L"action");
    rule->cond = IntegerItem(settings, L"cond");
    XString ext;
    settings.Get(L"ext", ext);
    SplitText(rule->ext, ext.GetText(), L"; ");
    rule->bitrate = IntegerItem(settings, L"bitrate");
    rule->freq = IntegerItem(settings, L"freq");
    rule->bitdepth = IntegerItem(settings, L"bitdepth");
    rule->gen = IntegerItem(settings, L"gen");
    if (rule->bitrate != 0 || rule->freq != 0 || rule->bitdepth != 0) needsMedia = true;
  }
  return rules.GetCount() > 0;
}

bool FileConditionHolds(int32_t gen, const XString& source, const XString& destination) {
  switch (gen) {
    case kGenSourceNewer:
      // A missing destination has time 0, so an existing source counts as newer. Equal times
      // satisfy neither this case nor kGenDestinationNewer.
      return WriteTime(source) > WriteTime(destination);
    case kGenSourceArchive:
      return HasArchiveBit(source);
    case kGenSourceNotArchive:
      return !HasArchiveBit(source);
    case kGenDestinationExists:
      return PathExists(destination);
    case kGenDestinationMissing:
      return !PathExists(destination);
    case kGenDestinationNewer:
      return WriteTime(destination) > WriteTime(source);
    default:
      return false;
  }
}

void ApplyConditionalRules(RunJob& job, const XString& sourcePath, const ConditionRuleList& rules) {
  for (int64_t i = 0; i < rules.GetCount(); ++i) {
    if (job.skip == 1) return;
    const ConditionRule& rule = *rules.GetAt(i);
    // The job is passed as it stands now, so after a copy rule the later rules test the changed
    // destination.
    if (!RuleFires(rule, job, sourcePath)) continue;
    if (rule.action != 0) {
      job.skip = 1;
      continue;
    }
    job.copyOnly = 1;
    XString base, extension;
    // "D:\out\a.mp3" with the source "C:\in\a.flac" becomes "D:\out\a.flac".
    RemoveExtension(job.destination, base);
    GetExtension(sourcePath, extension);
    // A source without an extension gives a destination without one.
    if (extension == L".") extension = L"";
    base += extension;
    job.destination = base;
  }
}
