#include "IdTagPass.h"

#include "CodecDiscovery.h"
#include "CodecSettings.h"
#include "DspEffectChain.h"
#include "PluginBindings.h"
#include "XLists.h"

namespace {

// One effect over the tags: bound, asked once, released.
void RunOneEffect(const XString& name, const XString& settingsText, XTagSet& tags) {
  XString path = MediaProgramFolder();
  path += L"DSPs\\";
  path += name;
  path += L".dll";
  clTrDSP effect;
  if (!effect.Load(path.GetText())) return;  // the binding frees a partly bound library
  effect.instance = effect.DSP_Create(ZeroTraceCtx());
  if (!effect.instance) return;

  XByteBuffer block;
  tags.Serialise(block);
  static const wchar_t kEmpty[1] = {0};
  DspConversionBlock in = {};
  in.text0 = in.text1 = in.text2 = kEmpty;
  in.tagBlock = block.GetData();
  in.tagBlockSize = (uint32_t)block.GetSize();
  // The effect must not read its own delete options in the settings as
  // orders to delete anything here.
  XString settings = settingsText;
  settings.Replace(L"-del", L"-xxx");
  const int result = effect.DSP_BeginConversion(effect.instance, &in, settings.GetText());
  // The returned block belongs to the effect and is read before it goes.
  if (result != 0 && in.tagBlockSize != 0 && in.tagBlock) {
    tags.Clear();
    tags.Deserialise(in.tagBlock, (int64_t)in.tagBlockSize);
  }
  block.Free();
  effect.Release();
}

}  // namespace

void RunIdTagEffects(const wchar_t* effectChain, XTagSet& tags) {
  XKeyedStrings effects;
  ReadDspEffectChain(effectChain, effects);
  for (int64_t i = 0; i < effects.GetCount(); ++i) {
    const XString& name = *effects.names.GetAt(i);
    if (name.CompareNoCase(kIdTagEffectName) != 0) continue;
    RunOneEffect(name, *effects.values.GetAt(i), tags);
  }
}

void RunIdTagDsps(const wchar_t* codecEntry, XTagSet& tags) {
  const XString chain = ReadCodecString(codecEntry, kCodecEffectChain);
  RunIdTagEffects(chain.GetText(), tags);
}

TagPassNameServices::TagPassNameServices(const XTagSet* extraTags, const XString& codecEntry)
    : extraTags_(extraTags), codecEntry_(codecEntry) {}

const XTagSet* TagPassNameServices::ExtraTags() {
  return extraTags_ && extraTags_->GetCount() > 0 ? extraTags_ : nullptr;
}

void TagPassNameServices::RunTagPass(XTagSet& tags) {
  if (codecEntry_.IsEmpty()) return;
  if (batchDepth_ > 0) {
    RunIdTagEffects(batchChain_.GetText(), tags);
  } else {
    RunIdTagDsps(codecEntry_.GetText(), tags);
  }
}

void TagPassNameServices::BeginNames() {
  if (batchDepth_++ == 0 && !codecEntry_.IsEmpty())
    batchChain_ = ReadCodecString(codecEntry_.GetText(), kCodecEffectChain);
}

void TagPassNameServices::EndNames() {
  if (batchDepth_ > 0 && --batchDepth_ == 0) batchChain_ = XString();
}
