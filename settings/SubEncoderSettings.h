#pragma once
// The multi-encoder's settings string and the output location of one of its
// sub-encoders.
//
// Settings string (an option string; every item ` -name="value"`), for the
// sub-encoders in list order, n = 1, 2, 3, ...:
//   encN      name "=" the sub-encoder's own settings text
//   encMoptN  its output options (only when not empty)
//   encDSPN   its effect chain (only when not empty)
// Double quotes inside the three values are written "{mqt}"; nothing else is
// escaped, so "{qt}" marks of the inner texts pass through as they are.
//
// Output options (an option string of at most two items):
//   tofolder  the output root: the output value before "{_._}"
//   dynamic   the naming template: the part after "{_._}", only when the value
//             splits into exactly two parts
#include <cstdint>

#include "XLists.h"
#include "XString.h"

// One sub-encoder of the multi-encoder.
struct SubEncoderEntry {
  XString name;           // the encoder plug-in's name
  XString settings;       // the text its plug-in returned for its page
  XString outputOptions;  // an OutputOptions text; empty = none
  XString effectChain;    // a DspEffectChain text; empty = no effects
};

typedef XOwnedList<SubEncoderEntry> SubEncoderList;

// The settings string of a list; an empty list gives the empty text.
XString BuildSubEncoderSettings(const SubEncoderList& list);

// What FindSubEncoder found under one number.
enum SubEncoderLookup : int {
  kSubEncoderEnd = 0,      // "encN" is absent or empty: no entries from here on
  kSubEncoderNoName = 1,   // "encN" holds no "=": this number gives no entry
  kSubEncoderFound = 2,    // entry filled
};

// Reads entry n (1-based) of parsed settings. With kSubEncoderFound the
// entry's four texts are filled (quotes restored); otherwise it is emptied.
SubEncoderLookup FindSubEncoder(const XKeyedStrings& options, int n, SubEncoderEntry& entry);

// Replaces the list by the entries of a settings string: numbers are read
// from 1 up to the first absent or empty "encN"; a number whose value holds no
// "=" is passed over.
void ReadSubEncoderSettings(const wchar_t* text, SubEncoderList& list);

// The output options of an output value ("root{_._}template" or a root only).
XString BuildOutputOptions(const XString& outputValue);
// The two items of an output options text, each empty when absent.
void ReadOutputOptions(const wchar_t* text, XString& folder, XString& naming);
