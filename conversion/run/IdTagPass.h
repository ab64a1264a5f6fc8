#pragma once
// The tag pass before an output name is built: every "ID Tag Processing"
// effect of the chosen encoder's stored effect chain gets the file's tags in
// turn and may hand back a replacement, so that a naming template sees
// cleaned or completed tags. Each effect is the plug-in
// "<program folder>DSPs\<name as the chain writes it>.dll", loaded, used
// once and released again within the call. Each object serves one thread at
// a time: a run's names are built on its job preparation's worker.
#include "OutputNameBuilder.h"
#include "TagSet.h"
#include "XString.h"

// The effect name the pass looks for (ASCII case-insensitive).
constexpr const wchar_t* kIdTagEffectName = L"ID Tag Processing";

// Runs the chain's "ID Tag Processing" entries in chain order over tags, each
// on what the one before left. An effect that cannot be loaded, lacks an
// export, makes no instance or answers without a new block leaves the tags
// as they were.
void RunIdTagEffects(const wchar_t* effectChain, XTagSet& tags);

// RunIdTagEffects over the chain stored for the codec entry, read again from
// the registry on every call.
void RunIdTagDsps(const wchar_t* codecEntry, XTagSet& tags);

// What the output name builder is lent by a run and by List & Rename: the
// naming extras of the command line and the tag pass of the codec entry they
// name their outputs for, so that both build the same names.
class TagPassNameServices : public OutputNameServices {
 public:
  // extraTags is lent, null or empty for none; an empty codecEntry runs no pass.
  TagPassNameServices(const XTagSet* extraTags, const XString& codecEntry);

  const XTagSet* ExtraTags() override;
  // Within a batch of names the entry's chain is read once, at its start.
  void RunTagPass(XTagSet& tags) override;
  void BeginNames() override;
  void EndNames() override;

 private:
  const XTagSet* extraTags_;
  XString codecEntry_;
  int32_t batchDepth_ = 0;
  XString batchChain_;
};
