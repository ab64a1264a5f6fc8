#pragma once
// Small pieces the whole-run tests share: an effect chain written as pairs,
// and a conversion run driven tick by tick to its end.
#include <windows.h>

#include <utility>
#include <vector>

#include "ConversionRun.h"
#include "DspEffectChain.h"
#include "XLists.h"

namespace runtest {

// A chain of effects given as (name, settings) pairs.
inline XString Chain(const std::vector<std::pair<const wchar_t*, const wchar_t*>>& effects) {
  XKeyedStrings list;
  for (const auto& e : effects) list.Add(e.first, e.second);
  return BuildDspEffectChain(list);
}

// Runs to the end of its jobs; false when it did not get there in time or
// the overwrite window cancelled it.
inline bool RunToTheEnd(ConversionRun& run) {
  run.Prepare(4);
  run.StartExamining();
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < 180000) {
    const RunTick tick = run.Tick(false);
    if (tick.step == kTickAllJobsEnded) return true;
    if (tick.step == kTickOverwriteCancelled) return false;
    Sleep(20);
  }
  return false;
}

}  // namespace runtest
