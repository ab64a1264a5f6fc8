#pragma once
// The "Conditional Encoding" entries of a run's effect chain: rules that,
// job by job, leave a source out or turn its job into a plain copy of the
// source. They are read from the run's own chain, never from a
// sub-encoder's, and applied right after a job's output name is built.
#include <cstdint>

#include "JobBuilder.h"
#include "XLists.h"
#include "XString.h"

// One "Conditional Encoding" entry; each number is the decimal value of the
// settings item of the same name, 0 when absent.
struct ConditionRule {
  int32_t action = 0;  // 0: the job becomes a copy; any other: the job is left out
  int32_t cond = 0;    // 0: fires when any condition holds; 1: when all hold; else never
  XStringList ext;     // "ext" split at "; ", empty pieces kept; none = no extension condition
  int32_t bitrate = 0;   // these three only ask for the sources' media information
  int32_t freq = 0;
  int32_t bitdepth = 0;
  int32_t gen = 0;     // the file condition (FileConditionHolds); 0 = none
};

typedef XOwnedList<ConditionRule> ConditionRuleList;

// The file conditions of "gen".
enum : int32_t {
  kGenNone = 0,
  kGenSourceNewer = 1,        // the source was written later than the destination
  kGenSourceArchive = 2,      // the source has the archive attribute
  kGenSourceNotArchive = 3,   // the source lacks it, or is missing
  kGenDestinationExists = 4,
  kGenDestinationMissing = 5,
  kGenDestinationNewer = 6,   // the destination was written later than the source
};

// Replaces rules by one rule per "Conditional Encoding" entry (the name
// matched exactly) in chain order. needsMedia: some rule has a non-zero
// bitrate, freq or bitdepth. True when at least one rule was read.
bool ParseConditionalEncoding(const wchar_t* effectChain, ConditionRuleList& rules,
                              bool& needsMedia);

// Whether the file condition holds for the two files; a missing file has the
// write time 0. Unknown conditions never hold.
bool FileConditionHolds(int32_t gen, const XString& source, const XString& destination);

// Tests the job against the rules in order and applies each one that fires;
// the walk ends once the job is left out. A copy keeps the destination's
// folder and name with the source's extension.
void ApplyConditionalRules(RunJob& job, const XString& sourcePath, const ConditionRuleList& rules);
