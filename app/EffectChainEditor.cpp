/*
 * Converts between the rows of a value list and the effect chain text, one row per effect with its
 * name and settings. The list is borrowed: Attach must come first, and after Detach building gives
 * an empty chain, loading does nothing and messages go unclaimed.
 */
#include "EffectChainEditor.h"

#include "DspEffectChain.h"
#include "Paths.h"

void EffectChainEditor::Attach(HWND ownerWindow, XValueList* list, const XString& programFolder) {
  owner_ = ownerWindow;
  list_ = list;
  programFolder_ = programFolder;
}

void EffectChainEditor::Detach() {
  owner_ = nullptr;
  list_ = nullptr;
}

XString EffectChainEditor::BuildEffectChain() const {
  XKeyedStrings effects;
  for (int i = 0; list_ && i < list_->GetCount(); ++i)
    effects.Add(list_->Row(i)->name.GetText(), list_->Row(i)->value.GetText());
  return BuildDspEffectChain(effects);
}

void EffectChainEditor::LoadEffectChain(const XString& chain) {
  if (!list_) return;
  // The old rows go before the chain is parsed, so an empty chain leaves the list empty.
  list_->RemoveAllRows();
  XKeyedStrings effects;
  ReadDspEffectChain(chain.GetText(), effects);
  for (int64_t i = 0; i < effects.GetCount(); ++i) {
    XValueListRowInfo info;
    info.name = *effects.names.GetAt(i);
    info.value = *effects.values.GetAt(i);
    info.nameColour = 0xC0C0C0;
    info.buttonText = L"Settings";
    list_->InsertRow(info, -1);
  }
}

LRESULT EffectChainEditor::OnOwnerMessage(HWND window, UINT message, WPARAM wParam,
                                          LPARAM lParam, uint32_t* handled) {
  *handled = 0;
  if (!list_) return 0;
  return list_->OnOwnerMessage(window, message, wParam, lParam, handled);
}

// The result tells only whether the extension matched, not whether the file yielded a chain.
bool EffectChainEditor::AddDroppedEffectFile(const XString& path) {
  XString ext;
  GetExtension(path, ext);
  if (ext.CompareNoCase(L".dspeffect") != 0) return false;
  LoadEffectChain(LoadDspEffectFile(path.GetText()));
  return true;
}
