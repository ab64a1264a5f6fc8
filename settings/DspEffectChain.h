#pragma once
// The text form of an effect chain and the ".dspeffect" file of a saved chain.
//
// Effect chain text: one item per effect in list order, numbered from 1,
// separated by one blank:  -dspeffect1="name=settings" -dspeffect2="..."
// with every double quote of the settings written "{qt}". Readers stop at the
// first missing number and pass over an item without "=". An effect is a
// DLL of the program's DSPs folder named after it, so a name that could
// lead out of that folder (a path separator, a drive colon or "..") is
// refused and its item left out.
#include "XLists.h"
#include "XString.h"

// The chain text of effects given as names with their settings texts at the
// same index; no effects give the empty text.
XString BuildDspEffectChain(const XKeyedStrings& effects);
// Replaces effects by the chain's entries (name, settings) in order; the
// names refused are added to refused when it is given.
void ReadDspEffectChain(const wchar_t* chain, XKeyedStrings& effects, XStringList* refused = nullptr);
// False for a name holding a backslash, "/", ":" or "..".
bool IsAcceptedEffectName(const XString& name);

// A saved effect selection: the chain as one line of UTF-16LE without byte
// order mark or line end. The file is created anew; showErrors puts up the
// file's Retry/Cancel boxes. False when it could not be written.
bool SaveDspEffectFile(const wchar_t* path, const XString& chain, bool showErrors);
// The first line of the file (a byte-order mark skipped), read quietly;
// empty when the file cannot be opened or is empty.
XString LoadDspEffectFile(const wchar_t* path);
