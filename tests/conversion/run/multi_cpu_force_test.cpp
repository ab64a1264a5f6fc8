// The number of simultaneous encoders that a "Multi-CPU Force" effect asks for.
#include <gtest/gtest.h>

#include "ConversionRecords.h"
#include "DspEffectChain.h"
#include "MultiCpuForce.h"
#include "XLists.h"

namespace {

// One row: the effects to chain together, the encoder count held before the read and the count
// expected after it.
struct ForceCase {
  const char* label;
  // A vector of pairs keeps the order and allows a repeated name, both of which the "last entry
  // decides" row needs.
  std::vector<std::pair<const wchar_t*, const wchar_t*>> effects;  // name, settings
  int32_t before;
  int32_t after;
};

class MultiCpuForceTable : public testing::TestWithParam<ForceCase> {};

TEST_P(MultiCpuForceTable, SetsTheEncoderCount) {
  const ForceCase& c = GetParam();
  XKeyedStrings effects;
  for (const auto& e : c.effects) effects.Add(e.first, e.second);
  const XString chain = BuildDspEffectChain(effects);
  // The count is passed in and updated in place, so rows without a usable selection expect this
  // starting value back, clamped if the effect is present.
  int32_t count = c.before;
  ReadMultiCpuForce(chain.GetText(), count);
  EXPECT_EQ(count, c.after) << c.label;
}

// The selection counts from zero, so 3 gives 4, while -5 would give -4 and is raised to 1. In the
// row with two entries, 7 would give 8, but the later 1 gives 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, MultiCpuForceTable,
    testing::Values(
        ForceCase{"selection 3 gives 4", {{L"Multi-CPU Force", L" -selection=\"3\""}}, 2, 4},
        ForceCase{"selection 20 is capped at the slot count", {{L"Multi-CPU Force", L" -selection=\"20\""}}, 2, kEncoderSlotCount},
        ForceCase{"selection -5 gives 1", {{L"Multi-CPU Force", L" -selection=\"-5\""}}, 2, 1},
        ForceCase{"no selection keeps 2", {{L"Multi-CPU Force", L""}}, 2, 2},
        ForceCase{"no selection still clamps", {{L"Multi-CPU Force", L""}}, 40, kEncoderSlotCount},
        ForceCase{"the last entry decides",
                  {{L"Multi-CPU Force", L" -selection=\"7\""}, {L"Volume", L" -gain=\"2\""},
                   {L"Multi-CPU Force", L" -selection=\"1\""}},
                  2, 2},
        ForceCase{"the name is matched exactly", {{L"multi-cpu force", L" -selection=\"7\""}}, 2, 2},
        ForceCase{"no effects", {}, 2, 2},
        ForceCase{"other effects only", {{L"Normalize", L" -selection=\"9\""}}, 2, 2}));

}  // namespace
