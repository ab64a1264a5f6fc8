#pragma once
// What the sub-encoder dialog offers and opens with: the encoder plug-ins of
// the host program's encoder folder, the entry it selects first, and the
// output value an entry's output options stand for.
#include "XLists.h"
#include "XString.h"

// Full paths of "<programFolder>encoder\*.dll", files only, leaving out every
// plug-in whose name begins with "[" (the multi-encoder itself and its
// kind, which would host themselves), sorted ASCII case-insensitively.
void ListOfferedEncoders(const XString& programFolder, XStringList& paths);
// The entry to select for an encoder name among the offered names: the one
// equal to it (case-sensitive), else the first "Wave", else 0; -1 for none.
int DefaultEncoderIndex(const XStringList& names, const XString& encoderName);
// The output value of an output options text: the root ("[origdrive]" when
// missing) with a closing "\" (none after "[origdrive]"), "{_._}", and the
// naming template ("[origpath]\[origfilename]" when missing).
XString OutputValueFromOptions(const XString& outputOptions);
