// Option strings, the command line, the program's path and profile entries.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "OptionString.h"

namespace {

using Entries = std::vector<std::pair<std::wstring, std::wstring>>;

Entries EntriesOf(const XKeyedStrings& pairs) {
  Entries out;
  EXPECT_EQ(pairs.names.GetCount(), pairs.values.GetCount());
  for (int64_t i = 0; i < pairs.names.GetCount(); ++i) {
    out.emplace_back(pairs.names.GetAt(i)->GetText(), pairs.values.GetAt(i)->GetText());
  }
  return out;
}

std::string Show(const Entries& e) {
  std::string s;
  for (const auto& kv : e) {
    s += "[";
    for (wchar_t c : kv.first) s += (char)c;
    s += "=";
    for (wchar_t c : kv.second) s += (char)c;
    s += "]";
  }
  return s;
}

struct ParseCase {
  const wchar_t* text;
  int start;
  Entries expected;
};

TEST(OptionStringTest, ParseOptionsTable) {
  const ParseCase cases[] = {
      // Quoted value with a blank, bare flag, unquoted value, blank separator.
      {L" -a=\"x y\" -b -c=5 -d e", 1, {{L"a", L"x y"}, {L"b", L""}, {L"c", L"5"}, {L"d", L"e"}}},
      // Names keep their case; both entries are kept in text order.
      {L" -A=\"1\" -a=\"2\"", 1, {{L"A", L"1"}, {L"a", L"2"}}},
      // A value starting with '-' is not read: the dash starts the next item.
      {L"-offset=-5", 1, {{L"offset", L""}, {L"5", L""}}},
      {L"-neg=\"-5\"", 1, {{L"neg", L"-5"}}},
      // Unclosed quote: empty value; the scan goes on after the opening quote.
      {L"-n=\"abc", 1, {{L"n", L""}}},
      {L"-n=\"a -b", 1, {{L"n", L""}, {L"b", L""}}},
      // A doubled dash is one dash; empty names are skipped.
      {L"--x=1", 1, {{L"x", L"1"}}},
      {L"-=3 -y=2", 1, {{L"y", L"2"}}},
      {L"-", 1, {}},
      {L"--", 1, {}},
      {L"- -z", 1, {{L"z", L""}}},
      // No blank is needed before a dash; leading text is ignored.
      {L"a-b=1", 1, {{L"b", L"1"}}},
      {L"junk before -k=v", 1, {{L"k", L"v"}}},
      // Any run of blanks and '=' between name and value is skipped.
      {L"-name value", 1, {{L"name", L"value"}}},
      {L"-name = value", 1, {{L"name", L"value"}}},
      {L"-name==value", 1, {{L"name", L"value"}}},
      {L"-name   =  \"v w\"", 1, {{L"name", L"v w"}}},
      // A quote ends the name.
      {L"-q\"v\"", 1, {{L"q", L"v"}}},
      // Only the space is a blank: a tab stays inside an unquoted value.
      {L"-t=x\ty -u", 1, {{L"t", L"x\ty"}, {L"u", L""}}},
      // Quote tokens of nested strings pass through untouched.
      {L" -cli_cmd=\"-c:v {qt_}x{qt_}\" -dsp=\"-a={qt}1{qt}\"", 1,
       {{L"cli_cmd", L"-c:v {qt_}x{qt_}"}, {L"dsp", L"-a={qt}1{qt}"}}},
      // Values may be empty when quoted.
      {L"-e=\"\" -f", 1, {{L"e", L""}, {L"f", L""}}},
      {L"", 1, {}},
      {L"no items at all", 1, {}},
      // The start position skips what comes before it.
      {L"-a=1 -b=2", 6, {{L"b", L"2"}}},
      {L"-a=1 -b=2", 2, {{L"b", L"2"}}},
      {L"-a=1", 99, {}},
  };
  for (const ParseCase& c : cases) {
    XKeyedStrings pairs;
    ParseOptions(pairs, c.text, c.start);
    EXPECT_EQ(Show(EntriesOf(pairs)), Show(c.expected))
        << "text: " << XString(c.text).GetAnsi() << " start " << c.start;
  }
}

TEST(OptionStringTest, LookupIgnoresCaseAndFirstWins) {
  XKeyedStrings pairs;
  ParseOptions(pairs, L" -A=\"1\" -a=\"2\" -flag", 1);
  XString v;
  EXPECT_TRUE(pairs.Get(L"a", v));
  EXPECT_EQ(std::wstring(v.GetText()), L"1");
  EXPECT_TRUE(pairs.Get(L"FLAG", v));
  EXPECT_EQ(std::wstring(v.GetText()), L"");
  v = L"stale";
  EXPECT_FALSE(pairs.Get(L"missing", v));
  EXPECT_EQ(std::wstring(v.GetText()), L"");
}

TEST(OptionStringTest, ParseClearsPreviousEntries) {
  XKeyedStrings pairs;
  ParseOptions(pairs, L"-old=1 -older=2", 1);
  ASSERT_EQ(pairs.GetCount(), 2);
  ParseOptions(pairs, L"-new=3", 1);
  EXPECT_EQ(Show(EntriesOf(pairs)), Show({{L"new", L"3"}}));
}

TEST(OptionStringTest, ParseFromOwnEntryIsSafe) {
  // The text handed in may be a value of the very pair list being refilled.
  XKeyedStrings pairs;
  ParseOptions(pairs, L"-inner=\"-x=1 -y=2\"", 1);
  ASSERT_EQ(pairs.GetCount(), 1);
  ParseOptions(pairs, pairs.values.GetAt(0)->GetText(), 1);
  EXPECT_EQ(Show(EntriesOf(pairs)), Show({{L"x", L"1"}, {L"y", L"2"}}));
}

struct CommandLineCase {
  const wchar_t* line;
  Entries expected;
};

TEST(OptionStringTest, CommandLineAsTextTable) {
  const CommandLineCase cases[] = {
      // A quoted program path with dashes in it is skipped whole.
      {L"\"C:\\Program-Files\\Trevalo-Video\\Halberon.exe\" -list_to_conv=\"C:\\Temp\\l-1.txt\" "
       L"-skip_ready_to_conv",
       {{L"list_to_conv", L"C:\\Temp\\l-1.txt"}, {L"skip_ready_to_conv", L""}}},
      {L"\"C:\\A B\\Halberon.exe\" -additionalprofile=Work",
       {{L"additionalprofile", L"Work"}}},
      {L"\"C:\\a-b\\x.exe\"", {}},
      {L"\"C:\\x.exe\"-flag", {{L"flag", L""}}},
      // An unquoted program path is scanned like the rest: its dash starts an item.
      {L"C:\\Prog-ram\\Halberon.exe -skip_ready_to_conv",
       {{L"ram\\Halberon.exe", L""}, {L"skip_ready_to_conv", L""}}},
      {L"C:\\Tools\\Halberon.exe -additionalprofile=Work", {{L"additionalprofile", L"Work"}}},
      {L"Halberon.exe", {}},
      // A quote without its closing partner is no program path: scan from the start.
      {L"\"C:\\a-b\\x.exe -k=1", {{L"b\\x.exe", L""}, {L"k", L"1"}}},
      {L"\"C:\\H.exe\" -DebugWatch -DebugFile=\"C:\\Users\\me\\Temp\\dbg 1.log\"",
       {{L"DebugWatch", L""}, {L"DebugFile", L"C:\\Users\\me\\Temp\\dbg 1.log"}}},
      {L"", {}},
      {L"\"", {}},
  };
  for (const CommandLineCase& c : cases) {
    ParseCommandLine options(c.line);
    EXPECT_EQ(Show(EntriesOf(options)), Show(c.expected)) << XString(c.line).GetAnsi();
  }
  ParseCommandLine options(
      L"\"C:\\H.exe\" -DebugWatch -DebugFile=\"C:\\Users\\me\\Temp\\dbg 1.log\"");
  XString file;
  EXPECT_TRUE(options.Get(L"debugwatch", file));
  EXPECT_TRUE(options.Get(L"debugfile", file));
  EXPECT_EQ(std::wstring(file.GetText()), L"C:\\Users\\me\\Temp\\dbg 1.log");
}

TEST(OptionStringTest, DefaultConstructorReadsTheProcessCommandLine) {
  ParseCommandLine own;
  ParseCommandLine given(GetCommandLineW());
  EXPECT_EQ(Show(EntriesOf(own)), Show(EntriesOf(given)));
  // The test binary was started with its own path first; whatever gtest flags
  // followed show up as entries (a filter given by hand, for instance).
  const std::wstring line = GetCommandLineW();
  if (line.find(L" --gtest_filter=") != std::wstring::npos) {
    XString filter;
    EXPECT_TRUE(own.Get(L"gtest_filter", filter));
  }
}

TEST(OptionStringTest, EncoderFromProfileEntryTable) {
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"My Profile \"Enc A\"", L"Enc A"},
      {L"Enc B", L"Enc B"},
      {L"\"Only\"", L"Only"},
      {L"", L""},
      {L"\"\"", L""},
      {L"Fast \"[Multi] Enc\"", L"[Multi] Enc"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(std::wstring(EncoderFromProfileEntry(c.first).GetText()), c.second)
        << XString(c.first).GetAnsi();
  }
}

TEST(OptionStringTest, CleanProgramPathTable) {
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"\"C:\\A B\\Halberon.exe\"", L"C:\\A B\\Halberon.exe"},
      {L"\"C:\\A B\\Halberon.exe\" trailing", L"C:\\A B\\Halberon.exe"},
      {L"\"C:\\Halberon.exe", L"C:\\Halberon.exe"},
      {L"C:\\Tools\\Halberon.exe", L"C:\\Tools\\Halberon.exe"},
      {L"", L""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(std::wstring(CleanProgramPath(c.first).GetText()), c.second)
        << XString(c.first).GetAnsi();
  }
}

TEST(OptionStringTest, ProgramPathAndFolderOfTheRunningBinary) {
  wchar_t module[32768];
  const DWORD n = GetModuleFileNameW(nullptr, module, 32768);
  ASSERT_GT(n, 0u);
  const XString path = GetProgramPath();
  EXPECT_EQ(std::wstring(path.GetText()), std::wstring(module, n));
  EXPECT_NE(GetFileAttributesW(path.GetText()), INVALID_FILE_ATTRIBUTES);

  XString folder;
  GetProgramFolder(folder);
  const std::wstring f = folder.GetText();
  ASSERT_FALSE(f.empty());
  EXPECT_EQ(f.back(), L'\\');
  EXPECT_EQ(std::wstring(path.GetText()).rfind(f, 0), 0u);
  EXPECT_EQ(std::wstring(path.GetText() + f.size()).find(L'\\'), std::wstring::npos);
  const XString name(path.GetText() + f.size());
  EXPECT_EQ(name.Right(4).CompareNoCase(L".exe"), 0);
}

}  // namespace
