// The multi-encoder's settings string and its output options.
#include "SubEncoderSettings.h"

#include "OptionString.h"

namespace {

// Packs a list of sub-encoders into one option string and unpacks it again, and does the same for
// an output location. Each sub-encoder spreads over up to three items that share its number, so
// reading parses the whole text once and then looks the items up by number. The inner texts are
// option strings themselves, which is why their quotes are marked before they are wrapped and
// restored only after the outer parse.
XString Numbered(const wchar_t* base, int n) {
  XString name(base);
  name += XString::FromInt(n);
  return name;
}

// ` -name="value"`: the one item form these texts use.
void AppendItem(XString& out, const wchar_t* name, const XString& value) {
  out += L" -";
  out += name;
  out += L"=\"";
  out += value;
  out += L"\"";
}

// Quotes of an inner text become "{mqt}" so that the item's own quotes stay
// the only ones in the value.
XString QuoteInner(const XString& text) {
  XString s(text);
  s.Replace(L"\"", kOptQuoteMulti);
  return s;
}

// Undoes QuoteInner. It must see single values after ParseOptions, since restored quotes in the
// whole text would cut items short.
XString UnquoteInner(const XString& text) {
  XString s(text);
  s.Replace(kOptQuoteMulti, L"\"");
  return s;
}

void ClearEntry(SubEncoderEntry& entry) {
  entry.name = L"";
  entry.settings = L"";
  entry.outputOptions = L"";
  entry.effectChain = L"";
}

}  // namespace

XString BuildSubEncoderSettings(const SubEncoderList& list) {
  XString out;
  for (int64_t i = 0; i < list.GetCount(); ++i) {
    const SubEncoderEntry& e = *list.GetAt(i);
    const int n = (int)i + 1;
    XString value(e.name);
    value += L"=";
    // With settings -q="5" the first entry "Abc" becomes -enc1="Abc=-q={mqt}5{mqt}".
    value += QuoteInner(e.settings);
    AppendItem(out, Numbered(L"enc", n).GetText(), value);
    if (!e.outputOptions.IsEmpty())
      AppendItem(out, Numbered(L"encMopt", n).GetText(), QuoteInner(e.outputOptions));
    if (!e.effectChain.IsEmpty())
      AppendItem(out, Numbered(L"encDSP", n).GetText(), QuoteInner(e.effectChain));
  }
  return out;
}

SubEncoderLookup FindSubEncoder(const XKeyedStrings& options, int n, SubEncoderEntry& entry) {
  ClearEntry(entry);
  XString value;
  if (!options.Get(Numbered(L"enc", n).GetText(), value) || value.IsEmpty()) return kSubEncoderEnd;
  // The first "=" ends the name, so the settings may hold more of them.
  const int eq = value.FindChar(L'=');
  if (eq == 0) return kSubEncoderNoName;
  entry.name = value.Left(eq - 1);
  entry.settings = UnquoteInner(value.From(eq + 1));
  XString text;
  options.Get(Numbered(L"encMopt", n).GetText(), text);
  entry.outputOptions = UnquoteInner(text);
  options.Get(Numbered(L"encDSP", n).GetText(), text);
  entry.effectChain = UnquoteInner(text);
  return kSubEncoderFound;
}

void ReadSubEncoderSettings(const wchar_t* text, SubEncoderList& list) {
  list.Clear();
  XKeyedStrings options;
  ParseOptions(options, text, 1);
  SubEncoderEntry entry;
  for (int n = 1;; ++n) {
    SubEncoderLookup found = FindSubEncoder(options, n, entry);
    if (found == kSubEncoderEnd) break;
    // The number is used up but adds nothing, so list positions can differ from the numbers in the
    // text: with no "=" in enc1, enc2 becomes the first entry.
    if (found == kSubEncoderNoName) continue;
    SubEncoderEntry* item = list.AddNew();
    item->name = entry.name;
    item->settings = entry.settings;
    item->outputOptions = entry.outputOptions;
    item->effectChain = entry.effectChain;
  }
}

XString BuildOutputOptions(const XString& outputValue) {
  XStringList parts;
  SplitText(parts, outputValue.GetText(), L"{_._}");
  XString out;
  if (parts.GetCount() >= 1 && !parts.GetAt(0)->IsEmpty())
    AppendItem(out, L"tofolder", *parts.GetAt(0));
  // "D:\out{_._}tpl" gives both items; a second "{_._}" makes three parts, and then only the
  // folder is written.
  if (parts.GetCount() == 2 && !parts.GetAt(1)->IsEmpty())
    AppendItem(out, L"dynamic", *parts.GetAt(1));
  return out;
}

void ReadOutputOptions(const wchar_t* text, XString& folder, XString& naming) {
  XKeyedStrings options;
  ParseOptions(options, text, 1);
  options.Get(L"tofolder", folder);
  options.Get(L"dynamic", naming);
}
