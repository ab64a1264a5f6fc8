// The effect chain text and its saved file.
#include "DspEffectChain.h"

#include <windows.h>

#include <initializer_list>

#include "OptionString.h"
#include "XFile.h"

// Turns a list of effects into one option string and back, and keeps that string in a file. Double
// quotes in the settings are swapped for a mark when writing and restored only after the items are
// parsed, so they cannot end an item early. Names are checked on reading only; saving and loading
// handle the text as it stands.
XString BuildDspEffectChain(const XKeyedStrings& effects) {
  XString out;
  for (int64_t i = 0; i < effects.GetCount(); ++i) {
    XString settings(*effects.values.GetAt(i));
    settings.Replace(L"\"", kOptQuote);
    if (!out.IsEmpty()) out += L" ";
    out += L"-dspeffect";
    out += XString::FromInt64(i + 1);
    out += L"=\"";
    out += *effects.names.GetAt(i);
    out += L"=";
    out += settings;
    out += L"\"";
  }
  return out;
}

bool IsAcceptedEffectName(const XString& name) {
  for (const wchar_t* part : {L"\\", L"/", L":", L".."})
    if (name.Find(part) != 0) return false;
  return true;
}

void ReadDspEffectChain(const wchar_t* chain, XKeyedStrings& effects, XStringList* refused) {
  effects.Clear();
  XKeyedStrings items;
  ParseOptions(items, chain, 1);
  for (int i = 1;; ++i) {
    XString name(L"dspeffect"), value;
    name += XString::FromInt(i);
    if (!items.Get(name.GetText(), value)) break;
    value.Replace(kOptQuote, L"\"");
    // Positions count from 1, and 0 means not found: in "Echo=a=b" eq is 5, giving the name "Echo"
    // and the settings "a=b".
    const int eq = value.FindChar(L'=');
    if (eq == 0) continue;
    const XString effect = value.Left(eq - 1);
    if (!IsAcceptedEffectName(effect)) {
      if (refused) refused->Add(effect);
      // Later effects move up: with item 2 refused, item 3 becomes the second effect.
      continue;
    }
    effects.Add(effect.GetText(), value.From(eq + 1).GetText());
  }
}

bool SaveDspEffectFile(const wchar_t* path, const XString& chain, bool showErrors) {
  XFile file;
  file.name = path;
  file.Open(GENERIC_WRITE, CREATE_ALWAYS, showErrors, true);
  if (!file.IsOpen()) return false;
  const uint32_t bytes = (uint32_t)chain.GetLength() * (uint32_t)sizeof(wchar_t);
  // CREATE_ALWAYS has already emptied the file, so an empty chain leaves an empty file.
  bool ok = file.Write(bytes ? chain.GetText() : nullptr, bytes, kWriteFromStart);
  file.Close();
  return ok;
}

XString LoadDspEffectFile(const wchar_t* path) {
  XFile file;
  file.name = path;
  file.Open(GENERIC_READ, OPEN_EXISTING, false, true);
  XString line;
  if (!file.IsOpen() || !file.ReadLine(line, true)) return XString();
  return line;
}
