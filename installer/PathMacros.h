#pragma once
// Path macros of the setup script ("<Program Files>", "<Destination>", ...)
// and the file variants of 32-bit, 64-bit and Unicode systems.
#include "XLists.h"
#include "XString.h"

constexpr wchar_t kVariantWin64[] = L"__BNW_WIN64";
constexpr wchar_t kVariantUnicode[] = L"__BNW_UNICODE";

// Replaces every macro (ASCII case-insensitive) by its folder with a trailing
// backslash, then every double backslash by one; a text that began with two
// backslashes (a network path) keeps them. A macro whose folder cannot be
// found stays as it is.
void ExpandPathMacros(XString& text);
// The folder one macro stands for, with its backslash; empty when unknown.
XString MacroFolder(const wchar_t* macro);

// Removes every "__BNW_WIN64", then every "__BNW_UNICODE" (case-sensitive).
void StripVariantMarkers(XString& text);
// Removes the destination's marker and tells whether this entry is the one to
// install on this system, given every "[CopyFile]" destination of the script
// as written: the 64-bit variant on 64-bit Windows (windows64), else the
// Unicode one, and the plain file only when the script has no better variant
// of it.
bool SelectFileVariant(XString& destination, const XStringList& destinations, bool windows64);
// True when every program and library among the destinations (markers
// removed) has a 64-bit twin in the list; also for a list without any.
bool EveryProgramHas64BitTwin(const XStringList& destinations);
