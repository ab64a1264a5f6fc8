// The multi-encoder's settings string and the output options of a sub-encoder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OptionString.h"
#include "SubEncoderSettings.h"

namespace {

// Checks the text that holds a multi-encoder's list of sub-encoders, and the smaller output
// options text nested inside it. Fill and Build take a vector of plain entries to text and Read
// takes text back to a vector, so a case can compare all the fields of an entry. Each sub-encoder
// has a number shared by its -enc, -encMopt and -encDSP options. Quotes inside a field are written
// as {mqt} and turned back on reading, while {qt} marks already in a field pass through unchanged.
struct Entry {
  std::wstring name, settings, outputOptions, effectChain;
};

// AddNew puts the item into the list and returns a pointer to it, so the fields are filled in
// place and nothing is freed here.
void Fill(SubEncoderList& list, const std::vector<Entry>& entries) {
  list.Clear();
  for (const Entry& e : entries) {
    SubEncoderEntry* item = list.AddNew();
    item->name = e.name.c_str();
    item->settings = e.settings.c_str();
    item->outputOptions = e.outputOptions.c_str();
    item->effectChain = e.effectChain.c_str();
  }
}

// Copies the texts out, because the list and its items end with this function.
std::vector<Entry> Read(const wchar_t* text) {
  SubEncoderList list;
  ReadSubEncoderSettings(text, list);
  std::vector<Entry> out;
  for (int64_t i = 0; i < list.GetCount(); ++i) {
    const SubEncoderEntry& e = *list.GetAt(i);
    out.push_back({e.name.GetText(), e.settings.GetText(), e.outputOptions.GetText(),
                   e.effectChain.GetText()});
  }
  return out;
}

std::wstring Build(const std::vector<Entry>& entries) {
  SubEncoderList list;
  Fill(list, entries);
  // The text is copied into the returned std::wstring before the temporary that holds it is
  // destroyed.
  return BuildSubEncoderSettings(list).GetText();
}

// Compares all four fields, so text that slipped from one option into another fails the round
// trip.
bool operator==(const Entry& a, const Entry& b) {
  return a.name == b.name && a.settings == b.settings && a.outputOptions == b.outputOptions &&
         a.effectChain == b.effectChain;
}

}  // namespace

TEST(SubEncoderSettings, WritesTheDocumentedExample) {
  XString options = BuildOutputOptions(L"D:\\Out\\{_._}[origfilename]");
  // The backslash before the closing quote belongs to the folder and does not escape the quote.
  EXPECT_STREQ(L" -tofolder=\"D:\\Out\\\" -dynamic=\"[origfilename]\"", options.GetText());
  std::wstring text = Build({{L"Wave", L" -x=\"1\"", options.GetText(), L""}});
  // The quotes of the output options become {mqt}, because the whole text now stands in quotes
  // itself. The empty effect chain leaves no -encDSP1 behind.
  EXPECT_EQ(L" -enc1=\"Wave= -x={mqt}1{mqt}\""
            L" -encMopt1=\" -tofolder={mqt}D:\\Out\\{mqt} -dynamic={mqt}[origfilename]{mqt}\"",
            text);
}

TEST(SubEncoderSettings, WritesEffectsAndKeepsInnerMarks) {
  std::wstring text = Build({{L"A", L"", L"", L"-dspeffect1=\"Vol= -g={qt}3{qt}\""},
                             {L"B", L"-cli_cmd=\"-c:v {qt}x{qt}\"", L"", L""}});
  // Two different marks keep the two levels of quoting apart: the outer quotes of the effect item
  // become {mqt}, while {qt}3{qt} inside it stays as it was.
  EXPECT_EQ(L" -enc1=\"A=\" -encDSP1=\"-dspeffect1={mqt}Vol= -g={qt}3{qt}{mqt}\""
            L" -enc2=\"B=-cli_cmd={mqt}-c:v {qt}x{qt}{mqt}\"",
            text);
}

TEST(SubEncoderSettings, EmptyListIsEmptyText) {
  EXPECT_EQ(L"", Build({}));
  EXPECT_TRUE(Read(L"").empty());
}

TEST(SubEncoderSettings, RoundTrips) {
  // Includes an entry without a name, settings made of two quotes only, and settings with further
  // "=" signs, which must stay whole after the split at the first one.
  const std::vector<std::vector<Entry>> cases = {
      {{L"Wave", L" -x=\"1\"", L"", L""}},
      {{L"Wave", L"", L"", L""}},
      {{L"", L"only settings", L"", L""}},
      {{L"MP4", L" -cli_cmd=\"-c:v libx264 -metadata title={qt}a b{qt}\" -bits=\"16\"",
        L" -tofolder=\"[origdrive]\" -dynamic=\"[origpath]\\[origfilename]\"",
        L"-dspeffect1=\"ID Tag Processing= -a={qt}x{qt}\" -dspeffect2=\"Multi-CPU Force=4\""},
       {L"Wave", L"a=b=c", L" -tofolder=\"E:\\\"", L""},
       {L"Name With Blanks", L"\"\"", L"", L"-dspeffect1=\"X=\""}},
  };
  for (const auto& entries : cases) {
    std::wstring text = Build(entries);
    std::vector<Entry> back = Read(text.c_str());
    // Has to stop the test on a mismatch, since the loop below indexes both vectors by the size of
    // one.
    ASSERT_EQ(entries.size(), back.size()) << text;
    for (size_t i = 0; i < entries.size(); ++i) EXPECT_TRUE(entries[i] == back[i]) << text;
  }
}

TEST(SubEncoderSettings, ReadingRules) {
  struct Case {
    const wchar_t* text;
    std::vector<std::wstring> names;  // the entries read, by name
  };
  // An item with an empty value ends the list, whereas the effect chain reader passes over it. So
  // a bare -enc1 hides B under number 2, but -enc1="A", which has text and only lacks the "=",
  // does not.
  const Case cases[] = {
      // the second item empty: one sub-encoder, whatever follows
      {L" -enc1=\"A=1\" -enc2=\"\" -enc3=\"C=3\"", {L"A"}},
      // a gap ends the list
      {L" -enc1=\"A=1\" -enc3=\"C=3\"", {L"A"}},
      // an item without "=" gives nothing, and the next number is read
      {L" -enc1=\"A\" -enc2=\"B=2\"", {L"B"}},
      // no first item at all
      {L" -enc2=\"B=2\"", {}},
      // names compare ASCII case-insensitively, the first wins
      {L" -ENC1=\"A=1\" -enc1=\"B=2\"", {L"A"}},
      // a bare flag has an empty value
      {L" -enc1 -enc2=\"B=2\"", {}},
      // an unclosed quote reads as an empty value
      {L" -enc1=\"A=1", {}},
      // the value's first "=" splits; the name may be empty
      {L" -enc1=\"=x\" -enc2=\"B=y=z\"", {L"", L"B"}},
      // not an option text at all
      {L"garbage without dashes", {}},
  };
  for (const Case& c : cases) {
    std::vector<Entry> back = Read(c.text);
    ASSERT_EQ(c.names.size(), back.size()) << c.text;
    for (size_t i = 0; i < back.size(); ++i) EXPECT_EQ(c.names[i], back[i].name) << c.text;
  }
  // Only the -enc value is split at "="; the other two are taken whole, with their marks turned
  // back.
  std::vector<Entry> back = Read(L" -enc1=\"B=y=z\" -encMopt1=\"a{mqt}b\" -encDSP1=\"{MQT}\"");
  ASSERT_EQ(1u, back.size());
  EXPECT_EQ(L"y=z", back[0].settings);
  EXPECT_EQ(L"a\"b", back[0].outputOptions);
  EXPECT_EQ(L"{MQT}", back[0].effectChain);  // the mark is exact
}

TEST(SubEncoderSettings, LookupTellsEndFromNoName) {
  XKeyedStrings options;
  ParseOptions(options, L" -enc1=\"A\" -enc2=\"B=s{mqt}\" -encMopt2=\"m\" -encDSP3=\"d\"", 1);
  SubEncoderEntry entry;
  entry.name = L"stale";
  // Differs from kSubEncoderEnd so that a caller going through the numbers knows to try the next
  // one. The entry is emptied even though nothing was found.
  EXPECT_EQ(kSubEncoderNoName, FindSubEncoder(options, 1, entry));
  EXPECT_TRUE(entry.name.IsEmpty());
  ASSERT_EQ(kSubEncoderFound, FindSubEncoder(options, 2, entry));
  EXPECT_STREQ(L"B", entry.name.GetText());
  EXPECT_STREQ(L"s\"", entry.settings.GetText());
  EXPECT_STREQ(L"m", entry.outputOptions.GetText());
  EXPECT_TRUE(entry.effectChain.IsEmpty());
  // The -encDSP3 option alone does not make a third sub-encoder; the -enc option decides.
  EXPECT_EQ(kSubEncoderEnd, FindSubEncoder(options, 3, entry));
}

TEST(SubEncoderSettings, OutputOptionsFromOutputValues) {
  struct Case {
    const wchar_t* value;
    const wchar_t* text;
    const wchar_t* folder;
    const wchar_t* naming;
  };
  // An empty part leaves its option out, and a missing option reads back as empty text. The
  // original value is not always recoverable: "D:\Out\" and "D:\Out\{_._}" give the same text.
  const Case cases[] = {
      {L"D:\\Out\\{_._}[origfilename]", L" -tofolder=\"D:\\Out\\\" -dynamic=\"[origfilename]\"",
       L"D:\\Out\\", L"[origfilename]"},
      {L"[origdrive]{_._}[origpath]\\[origfilename]",
       L" -tofolder=\"[origdrive]\" -dynamic=\"[origpath]\\[origfilename]\"", L"[origdrive]",
       L"[origpath]\\[origfilename]"},
      {L"D:\\Out\\", L" -tofolder=\"D:\\Out\\\"", L"D:\\Out\\", L""},
      {L"D:\\Out\\{_._}", L" -tofolder=\"D:\\Out\\\"", L"D:\\Out\\", L""},
      {L"{_._}[artist]", L" -dynamic=\"[artist]\"", L"", L"[artist]"},
      // more than two parts: the root only
      {L"a\\{_._}b{_._}c", L" -tofolder=\"a\\\"", L"a\\", L""},
      {L"", L"", L"", L""},
  };
  for (const Case& c : cases) {
    XString text = BuildOutputOptions(c.value);
    EXPECT_STREQ(c.text, text.GetText()) << c.value;
    // A missing option must clear its argument, not leave it as it was.
    XString folder(L"stale"), naming(L"stale");
    ReadOutputOptions(text.GetText(), folder, naming);
    EXPECT_STREQ(c.folder, folder.GetText()) << c.value;
    EXPECT_STREQ(c.naming, naming.GetText()) << c.value;
  }
}

TEST(SubEncoderSettings, OutputOptionsInsideSettingsSurvive) {
  XString options = BuildOutputOptions(L"E:\\Clips\\{_._}[artist] - [title]");
  // The naming contains a blank and a dash, which inside the quotes must not be taken for the
  // start of another option.
  std::vector<Entry> back = Read(Build({{L"Wave", L"", options.GetText(), L""}}).c_str());
  ASSERT_EQ(1u, back.size());
  XString folder, naming;
  // Works only because Read has already turned {mqt} back into the quotes that this parser looks
  // for.
  ReadOutputOptions(back[0].outputOptions.c_str(), folder, naming);
  EXPECT_STREQ(L"E:\\Clips\\", folder.GetText());
  EXPECT_STREQ(L"[artist] - [title]", naming.GetText());
}
