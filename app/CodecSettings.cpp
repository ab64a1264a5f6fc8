// Stored codec settings and the effect chain text.
#include "CodecSettings.h"

#include <windows.h>

#include "CodecDiscovery.h"
#include "OptionString.h"
#include "Registry.h"
#include "SpecialFolders.h"
#include "XFile.h"

// All four read and write helpers derive the registry key from the codec entry through
// CodecSettingsKey and use the current user's hive. They must keep agreeing on both, or a stored
// value would not be found again.
XString ReadCodecString(const wchar_t* codecEntry, const wchar_t* valueName) {
  XString key = CodecSettingsKey(codecEntry);
  return RegReadString(valueName, HKEY_CURRENT_USER, key.GetText());
}

uint32_t ReadCodecDword(const wchar_t* codecEntry, const wchar_t* valueName) {
  XString key = CodecSettingsKey(codecEntry);
  return RegReadDword(valueName, HKEY_CURRENT_USER, key.GetText());
}

bool WriteCodecString(const wchar_t* codecEntry, const wchar_t* valueName, const wchar_t* text) {
  XString key = CodecSettingsKey(codecEntry);
  // A null text is stored as an empty string, so it still overwrites the old value.
  return RegWriteString(text ? text : L"", valueName, HKEY_CURRENT_USER, key.GetText());
}

bool WriteCodecDword(const wchar_t* codecEntry, const wchar_t* valueName, uint32_t value) {
  XString key = CodecSettingsKey(codecEntry);
  return RegWriteDword(value, valueName, HKEY_CURRENT_USER, key.GetText());
}

void ReadOutputSettings(const wchar_t* codecEntry, XString& root, XString& naming) {
  const uint32_t mode = ReadCodecDword(codecEntry, kCodecOutputMode);
  root = mode != kOutputBesideSource ? ReadCodecString(codecEntry, kCodecOutputRoot) : XString();
  naming = mode == kOutputRootAndNaming ? ReadCodecString(codecEntry, kCodecDynamicNaming)
                                        : XString();
  // This also fills the root when the mode is kOutputBesideSource, so the clearing below must stay
  // after it; otherwise that mode would return the video folder instead of
  // kOutputRootBesideSource.
  if (root.IsEmpty()) root = GetSpecialFolder(kCsidlVideo);
  // A stored naming counts only with mode 2, a stored root only with a mode.
  if (mode < kOutputRootAndNaming) naming = L"";
  if (mode == kOutputBesideSource) root = L"";
  if (root.IsEmpty()) root = kOutputRootBesideSource;
  if (naming.IsEmpty()) naming = kDefaultNamingTemplate;
}

bool WriteOutputSettings(const wchar_t* codecEntry, const XString& outputValue,
                         const XString& effectChain) {
  XStringList parts;
  SplitText(parts, outputValue.GetText(), kOutputValueSeparator);
  XString root, naming;
  if (parts.GetCount() >= 1) root = *parts.GetAt(0);
  // Only exactly two parts give a naming; with three or more it stays empty and the mode written
  // below is kOutputRootOnly.
  if (parts.GetCount() == 2) naming = *parts.GetAt(1);
  bool ok = WriteCodecString(codecEntry, kCodecOutputRoot, root.GetText());
  // The write stands before "&& ok" so that it runs even when an earlier one failed; the result is
  // true only if all four succeed.
  ok = WriteCodecString(codecEntry, kCodecDynamicNaming, naming.GetText()) && ok;
  ok = WriteCodecDword(codecEntry, kCodecOutputMode,
                       naming.IsEmpty() ? kOutputRootOnly : kOutputRootAndNaming) && ok;
  ok = WriteCodecString(codecEntry, kCodecEffectChain, effectChain.GetText()) && ok;
  return ok;
}

XString LastCodecValueName() {
  XString name;
  name.Format(L"WkvLastCodec%s", profileSuffix.GetText());
  return name;
}

XString LastFolderValueName(int n) {
  XString name;
  name.Format(L"WkvLastFolder-%d", n);
  return name;
}

XString BuildDspEffectChain(const XKeyedStrings& effects) {
  XString out;
  for (int64_t i = 0; i < effects.GetCount(); ++i) {
    XString settings(*effects.values.GetAt(i));
    settings.Replace(L"\"", kOptQuote);
    if (!out.IsEmpty()) out += L" ";
    out += L"-dspeffect";
    // Numbers start at 1 without gaps, as the reader expects: Gain with 3 and Echo with 5 give
    // -dspeffect1="Gain=3" -dspeffect2="Echo=5".
    out += XString::FromInt64(i + 1);
    out += L"=\"";
    out += *effects.names.GetAt(i);
    out += L"=";
    out += settings;
    out += L"\"";
  }
  return out;
}

void ReadDspEffectChain(const wchar_t* chain, XKeyedStrings& effects) {
  effects.Clear();
  XKeyedStrings items;
  ParseOptions(items, chain, 1);
  for (int i = 1;; ++i) {
    XString name(L"dspeffect"), value;
    name += XString::FromInt(i);
    // The first missing number ends the chain, so entries after a gap are not read.
    if (!items.Get(name.GetText(), value)) break;
    value.Replace(kOptQuote, L"\"");
    // Positions count from 1 and 0 means not found: for "Gain=3" eq is 5, Left(4) gives "Gain" and
    // From(6) gives "3". An entry without "=" is passed over.
    const int eq = value.FindChar(L'=');
    if (eq == 0) continue;
    effects.Add(value.Left(eq - 1).GetText(), value.From(eq + 1).GetText());
  }
}

bool SaveDspEffectFile(const wchar_t* path, const XString& chain, bool showErrors) {
  XFile file;
  file.name = path;
  file.Open(GENERIC_WRITE, CREATE_ALWAYS, showErrors, true);
  if (!file.IsOpen()) return false;
  // Length in bytes without a terminator: 10 characters make 20 bytes.
  const uint32_t bytes = (uint32_t)chain.GetLength() * (uint32_t)sizeof(wchar_t);
  bool ok = file.Write(bytes ? chain.GetText() : nullptr, bytes, kWriteFromStart);
  file.Close();
  return ok;
}

XString LoadDspEffectFile(const wchar_t* path) {
  XFile file;
  file.name = path;
  file.Open(GENERIC_READ, OPEN_EXISTING, false, true);
  XString line;
  // Only the first line is used, and a failed open or read gives the same empty text as an empty
  // chain.
  if (!file.IsOpen() || !file.ReadLine(line, true)) return XString();
  return line;
}
