#pragma once
// What the options window stores per encoder list entry and the conversion
// reads back: the values of the entry's codec key (CodecSettingsKey, under
// HKEY_CURRENT_USER) and the output root and naming template made from them.
#include <cstdint>

#include "XString.h"

// Values of a codec key.
constexpr const wchar_t* kCodecEncoderSettings = L"Wkv_CLI";        // REG_SZ, the plug-in's settings string
constexpr const wchar_t* kCodecOutputMode = L"WKVUserFolder";       // REG_DWORD, 0 / 1 / 2
constexpr const wchar_t* kCodecOutputRoot = L"WKVUserFolderStr";    // REG_SZ
constexpr const wchar_t* kCodecDynamicNaming = L"WKVDynamicNaming"; // REG_SZ
constexpr const wchar_t* kCodecEffectChain = L"WKVDSPEffects";      // REG_SZ, an effect chain text
// Values of the product key.
constexpr const wchar_t* kAllowProfilesValue = L"WkvAllowProfiles";  // REG_DWORD

// "WKVUserFolder": what the stored output value holds.
enum : uint32_t {
  kOutputBesideSource = 0,  // nothing stored
  kOutputRootOnly = 1,
  kOutputRootAndNaming = 2,
};

// The separator of an output value "root{_._}template".
constexpr const wchar_t* kOutputValueSeparator = L"{_._}";
// What an output value reads as when nothing is stored.
constexpr const wchar_t* kOutputRootBesideSource = L"[origdrive]";
constexpr const wchar_t* kDefaultNamingTemplate = L"[origpath]\\[origfilename]";
// The multi-encoder's entry, whose "Wkv_CLI" is a sub-encoder settings string.
constexpr const wchar_t* kMultiEncoderEntry = L"[Tandrel]";

// A string or DWORD value of the entry's codec key (empty / 0 when missing).
XString ReadCodecString(const wchar_t* codecEntry, const wchar_t* valueName);
uint32_t ReadCodecDword(const wchar_t* codecEntry, const wchar_t* valueName);
bool WriteCodecString(const wchar_t* codecEntry, const wchar_t* valueName, const wchar_t* text);
bool WriteCodecDword(const wchar_t* codecEntry, const wchar_t* valueName, uint32_t value);

// The output root and naming template of an entry. Nothing stored reads as
// "[origdrive]" and the default template (beside each source); a stored
// empty root is the user's Videos folder.
void ReadOutputSettings(const wchar_t* codecEntry, XString& root, XString& naming);
// Stores an output value and an effect chain under the entry's codec key: the
// value's text before the first "{_._}" as the root, the text after it as the
// naming when the value has exactly two parts, the mode 2 with a naming and 1
// without. False when a value could not be written.
bool WriteOutputSettings(const wchar_t* codecEntry, const XString& outputValue,
                         const XString& effectChain);

// "WkvLastCodec" + the settings-key suffix: the product key's value that
// remembers the chosen entry.
XString LastCodecValueName();
// "WkvLastFolder-<n>": the recent output values of the product key.
XString LastFolderValueName(int n);
