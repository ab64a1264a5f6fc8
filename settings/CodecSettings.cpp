// Stored codec settings.
#include "CodecSettings.h"

#include <windows.h>

#include "CodecDiscovery.h"
#include "OptionString.h"
#include "Registry.h"
#include "SpecialFolders.h"
#include "XLists.h"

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
  return RegWriteString(text ? text : L"", valueName, HKEY_CURRENT_USER, key.GetText());
}

bool WriteCodecDword(const wchar_t* codecEntry, const wchar_t* valueName, uint32_t value) {
  XString key = CodecSettingsKey(codecEntry);
  return RegWriteDword(value, valueName, HKEY_CURRENT_USER, key.GetText());
}

// Mode 0 ends as "[origdrive]" with the default template. Mode 1 with "D:\Out" stored gives that
// root and the default template; with an empty root it gives the Videos folder.
void ReadOutputSettings(const wchar_t* codecEntry, XString& root, XString& naming) {
  const uint32_t mode = ReadCodecDword(codecEntry, kCodecOutputMode);
  root = mode != kOutputBesideSource ? ReadCodecString(codecEntry, kCodecOutputRoot) : XString();
  naming = mode == kOutputRootAndNaming ? ReadCodecString(codecEntry, kCodecDynamicNaming)
                                        : XString();
  if (root.IsEmpty()) root = GetSpecialFolder(kCsidlVideo);
  // A stored naming counts only with mode 2, a stored root only with a mode.
  if (mode < kOutputRootAndNaming) naming = L"";
  // Must follow the Videos fallback, which has just filled the root for mode 0 too; clearing it
  // here lets the next line choose "[origdrive]".
  if (mode == kOutputBesideSource) root = L"";
  if (root.IsEmpty()) root = kOutputRootBesideSource;
  if (naming.IsEmpty()) naming = kDefaultNamingTemplate;
}

bool WriteOutputSettings(const wchar_t* codecEntry, const XString& outputValue,
                         const XString& effectChain) {
  // "D:\Out{_._}[origfilename]" gives two parts and mode 2. With one part, or three, the naming is
  // stored empty and the mode is 1; mode 0 is never written here.
  XStringList parts;
  SplitText(parts, outputValue.GetText(), kOutputValueSeparator);
  XString root, naming;
  if (parts.GetCount() >= 1) root = *parts.GetAt(0);
  if (parts.GetCount() == 2) naming = *parts.GetAt(1);
  bool ok = WriteCodecString(codecEntry, kCodecOutputRoot, root.GetText());
  // The call stands before "&& ok" so that a failed write does not keep the later values from
  // being written.
  ok = WriteCodecString(codecEntry, kCodecDynamicNaming, naming.GetText()) && ok;
  ok = WriteCodecDword(codecEntry, kCodecOutputMode,
                       naming.IsEmpty() ? kOutputRootOnly : kOutputRootAndNaming) && ok;
  ok = WriteCodecString(codecEntry, kCodecEffectChain, effectChain.GetText()) && ok;
  return ok;
}

XString LastCodecValueName() {
  XString name;
  name.Format(L"WkvLastCodec%s", SettingsKeySuffix().GetText());
  return name;
}

// The number is written in plain decimal without padding, so 3 gives "WkvLastFolder-3".
XString LastFolderValueName(int n) {
  XString name;
  name.Format(L"WkvLastFolder-%d", n);
  return name;
}
