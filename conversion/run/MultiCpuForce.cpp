/*
 * Walks an effect chain's entries in order and lets each matching one overwrite the caller's
 * count, so the last selection wins.
 */
#include "MultiCpuForce.h"

#include "ConversionRecords.h"
#include "DspEffectChain.h"
#include "OptionString.h"
#include "XLists.h"
#include "XString.h"

void ReadMultiCpuForce(const wchar_t* effectChain, int32_t& count) {
  XKeyedStrings effects;
  ReadDspEffectChain(effectChain, effects);
  for (int64_t i = 0; i < effects.GetCount(); ++i) {
    // The effect's name is matched exactly: it is the plug-in's own name.
    if (*effects.names.GetAt(i) != L"Multi-CPU Force") continue;
    XKeyedStrings settings;
    ParseOptions(settings, effects.values.GetAt(i)->GetText(), 1);
    XString selection;
    if (settings.Get(L"selection", selection)) {
      const int64_t wanted = selection.ToInt() + 1;
      count = wanted > kEncoderSlotCount ? kEncoderSlotCount : wanted < 1 ? 1 : (int32_t)wanted;
    }
    // An entry without a selection keeps the count so far but still brings it into range: a
    // caller's 0 becomes 1.
    if (count < 1) count = 1;
    if (count > kEncoderSlotCount) count = kEncoderSlotCount;
  }
}
