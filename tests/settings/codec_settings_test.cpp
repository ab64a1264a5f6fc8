// Stored codec settings, the effect chain text and ".dspeffect" files.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "CodecDiscovery.h"
#include "CodecSettings.h"
#include "DspEffectChain.h"
#include "Registry.h"
#include "SpecialFolders.h"
#include "ProductKey.h"
#include "TestSupport.h"

namespace {

// Checks how a list of effects turns into chain text and back, how that text is kept in a file,
// and how a codec's output, encoder and effect settings are kept in the registry. Chain and Read
// convert between that text and plain vectors of name and settings pairs, so a case can compare
// whole lists at once. The registry tests share a fixture that gives them a key of their own. The
// key suffix and the special folder queries are set through global calls and outlast a test body,
// so the fixture resets them after each test.
typedef std::vector<std::pair<std::wstring, std::wstring>> Effects;

// Adds the pairs in vector order, and that order alone decides the numbers the items get in the
// text.
XString Chain(const Effects& effects) {
  XKeyedStrings list;
  for (const auto& e : effects) list.Add(e.first.c_str(), e.second.c_str());
  return BuildDspEffectChain(list);
}

Effects Read(const wchar_t* chain) {
  XKeyedStrings list;
  // This entry is in no expected result, so a reader that added to the list without emptying it
  // first would fail every comparison, the ones with no effects included.
  list.Add(L"stale", L"stale");
  ReadDspEffectChain(chain, list);
  Effects out;
  // Names and values are two parallel lists: index i in both belongs to the same effect.
  for (int64_t i = 0; i < list.GetCount(); ++i)
    out.push_back({list.names.GetAt(i)->GetText(), list.values.GetAt(i)->GetText()});
  return out;
}

}  // namespace

TEST(DspEffectChain, WritesItemsNumberedFromOne) {
  EXPECT_STREQ(L"", Chain({}).GetText());
  // The whole item stands in quotes, so quotes inside the settings are written as {qt}. An effect
  // without settings keeps its "=", because the reader drops an item that has none.
  EXPECT_STREQ(L"-dspeffect1=\"Volume= -gain={qt}3{qt}\" -dspeffect2=\"ID Tag Processing=\"",
               Chain({{L"Volume", L" -gain=\"3\""}, {L"ID Tag Processing", L""}}).GetText());
}

TEST(DspEffectChain, RoundTrips) {
  // The texts hold what the format itself uses: quotes, doubled quotes, "=", blanks and dashes.
  // The last case has two effects named Volume, and both must come back, since items are told
  // apart by number and not by effect name.
  const std::vector<Effects> cases = {
      {},
      {{L"Volume", L""}},
      {{L"Volume", L" -gain=\"3\" -title=\"a \"\"b\"\"\""}},
      {{L"Multi-CPU Force", L"4"}, {L"Conditional Encoding", L" -rule1=\"a=b\""},
       {L"Volume", L"x=y=z"}, {L"Volume", L" - -- ="}},
  };
  for (const Effects& effects : cases) {
    XString chain = Chain(effects);
    EXPECT_EQ(effects, Read(chain.GetText())) << chain.GetText();
  }
}

TEST(DspEffectChain, ReadingRules) {
  struct Case {
    const wchar_t* chain;
    Effects effects;
  };
  // The reader asks for number 1, then 2, and so on until one is missing. In the last case it
  // finds A under 1 and B under 2 although B stands first in the text, then stops at the missing
  // 3, so D under 4 is not read.
  const Case cases[] = {
      {L"", {}},
      // a missing number ends the chain
      {L"-dspeffect1=\"A=1\" -dspeffect3=\"C=3\"", {{L"A", L"1"}}},
      {L"-dspeffect2=\"B=2\"", {}},
      // an item without "=" is passed over, the next number still read
      {L"-dspeffect1=\"A\" -dspeffect2=\"B=2\"", {{L"B", L"2"}}},
      {L"-dspeffect1=\"\" -dspeffect2=\"B=2\"", {{L"B", L"2"}}},
      {L"-dspeffect1 -dspeffect2=\"B=2\"", {{L"B", L"2"}}},
      // split at the first "="
      {L"-dspeffect1=\"A=b=c\"", {{L"A", L"b=c"}}},
      // names compare ASCII case-insensitively; the first of a name wins
      {L"-DSPEFFECT1=\"A=1\" -dspeffect1=\"X=9\"", {{L"A", L"1"}}},
      // the quote marks come back before the split
      {L"-dspeffect1=\"A{qt}=x{qt}\"", {{L"A\"", L"x\""}}},
      // an unclosed quote reads as an empty value
      {L"-dspeffect1=\"A=1", {}},
      // list order is the numbers' order, not the text's
      {L" -dspeffect2=\"B=2\" -dspeffect1=\"A=x={qt}1{qt}\" -dspeffect4=\"D=4\"",
       {{L"A", L"x=\"1\""}, {L"B", L"2"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.effects, Read(c.chain)) << c.chain;
}

// An effect is loaded as DSPs\<name>.dll: a name that could reach outside
// that folder is refused, its item left out and its name handed back.
TEST(DspEffectChain, NamesThatCouldLeaveTheEffectsFolderAreRefused) {
  struct Case {
    const wchar_t* chain;
    Effects effects;
    std::vector<std::wstring> refused;
  };
  // A backslash, a slash, a colon or two dots in a row anywhere in the name refuse it, so "a..b"
  // is refused while the single dots of "My.Effect v1.2" pass. A refused item does not end the
  // chain: in the first case Echo, number 2, is still read.
  const Case cases[] = {
      {L"-dspeffect1=\"..\\..\\x=1\" -dspeffect2=\"Echo=2\"", {{L"Echo", L"2"}}, {L"..\\..\\x"}},
      {L"-dspeffect1=\"sub/x=1\"", {}, {L"sub/x"}},
      {L"-dspeffect1=\"C:x=1\"", {}, {L"C:x"}},
      {L"-dspeffect1=\"..=1\"", {}, {L".."}},
      {L"-dspeffect1=\"a..b=1\"", {}, {L"a..b"}},
      {L"-dspeffect1=\"\\\\server\\share\\x=1\"", {}, {L"\\\\server\\share\\x"}},
      // only the name is judged: the settings may hold paths
      {L"-dspeffect1=\"Echo=-file=C:\\a\\..\\b.txt\" -dspeffect2=\"Multi-CPU Force=4\"",
       {{L"Echo", L"-file=C:\\a\\..\\b.txt"}, {L"Multi-CPU Force", L"4"}}, {}},
      {L"-dspeffect1=\"My.Effect v1.2=\"", {{L"My.Effect v1.2", L""}}, {}},
  };
  for (const Case& c : cases) {
    XKeyedStrings list;
    XStringList refused;
    ReadDspEffectChain(c.chain, list, &refused);
    Effects effects;
    for (int64_t i = 0; i < list.GetCount(); ++i)
      effects.push_back({list.names.GetAt(i)->GetText(), list.values.GetAt(i)->GetText()});
    EXPECT_EQ(c.effects, effects) << c.chain;
    std::vector<std::wstring> names;
    for (int64_t i = 0; i < refused.count; ++i) names.push_back(refused[i]->GetText());
    EXPECT_EQ(c.refused, names) << c.chain;
    // Readers that do not ask for the refused names get the same effects.
    EXPECT_EQ(c.effects, Read(c.chain)) << c.chain;
  }
}

TEST(DspEffectFile, SavesOneLineWithoutMarkOrLineEnd) {
  trvtest::ScratchDir dir(L"h-settings");
  std::wstring path = dir / L"chain.dspeffect";
  // The accented letter lies outside ASCII, so the comparison of bytes below covers more than
  // plain letters.
  XString chain = Chain({{L"Volume", L" -gain=\"3\""}, {L"Caf\u00e9", L""}});
  ASSERT_TRUE(SaveDspEffectFile(path.c_str(), chain, false));
  std::string bytes = trvtest::ReadBytes(path);
  // GetLength counts UTF-16 units of two bytes each. An equal size leaves no room for a byte order
  // mark, a line end or a closing null.
  ASSERT_EQ((size_t)chain.GetLength() * 2, bytes.size());
  EXPECT_EQ(0, memcmp(bytes.data(), chain.GetText(), bytes.size()));
  EXPECT_STREQ(chain.GetText(), LoadDspEffectFile(path.c_str()).GetText());
  EXPECT_EQ(Read(chain.GetText()), Read(LoadDspEffectFile(path.c_str()).GetText()));

  // Saving again replaces the whole file.
  ASSERT_TRUE(SaveDspEffectFile(path.c_str(), XString(L"-dspeffect1=\"A=\""), false));
  // The new text is shorter than the first one, so bytes left over from the first save would show
  // here.
  EXPECT_STREQ(L"-dspeffect1=\"A=\"", LoadDspEffectFile(path.c_str()).GetText());
  // An empty chain is saved as a file of no bytes and counts as success. Loading it gives the same
  // empty text as loading a missing file.
  ASSERT_TRUE(SaveDspEffectFile(path.c_str(), XString(), false));
  EXPECT_EQ(0u, trvtest::ReadBytes(path).size());
  EXPECT_TRUE(LoadDspEffectFile(path.c_str()).IsEmpty());
}

TEST(DspEffectFile, LoadsFirstLineAndSkipsMark) {
  trvtest::ScratchDir dir(L"h-settings");
  std::wstring path = dir / L"marked.dspeffect";
  // The second line is a valid item on purpose: it must be dropped because of its place, not
  // because it could not be read.
  std::wstring text = L"\ufeff-dspeffect1=\"A=1\"\r\n-dspeffect2=\"B=2\"";
  ASSERT_TRUE(trvtest::WriteBytes(path, std::string((const char*)text.data(), text.size() * 2)));
  EXPECT_STREQ(L"-dspeffect1=\"A=1\"", LoadDspEffectFile(path.c_str()).GetText());
  EXPECT_TRUE(LoadDspEffectFile((dir / L"missing.dspeffect").c_str()).IsEmpty());
  // Saving does not create missing folders; it reports failure instead.
  EXPECT_FALSE(SaveDspEffectFile((dir / L"no\\such\\folder.dspeffect").c_str(), XString(L"x"), false));
}

// Codec keys under the product key of the real settings root, named for this
// test process and removed afterwards with the parent keys the tests made.
class CodecSettingsTest : public ::testing::Test {
 protected:
  // Must stay declared before parents_, whose last element takes this string's pointer while the
  // members are initialized in the order of their declaration.
  const std::wstring codecsKey_ = trvtest::ProductSubkey(L"WkvCodec");
  // Listed from the outer key to the inner one. TearDown relies on this order to delete children
  // before their parents.
  const wchar_t* const parents_[3] = {L"Software\\Morvane", kProductKey, codecsKey_.c_str()};

  void SetUp() override {
    // The process id keeps two runs of the tests at the same time from sharing a key.
    entry_ = L"TrvTest-h-settings-" + std::to_wstring(GetCurrentProcessId());
    for (int i = 0; i < 3; ++i) {
      HKEY key = nullptr;
      // Has to be noted before a test writes anything, since the first write may create these
      // keys. TearDown leaves alone each parent that was found here.
      existed_[i] = RegOpenKeyExW(HKEY_CURRENT_USER, parents_[i], 0, KEY_READ, &key) == ERROR_SUCCESS;
      if (key) RegCloseKey(key);
    }
    SetSettingsKeySuffix(L"");
  }
  // Googletest runs this even when an ASSERT ended the test body early, so the global settings and
  // the keys do not leak into the next test.
  void TearDown() override {
    SetSettingsKeySuffix(L"");
    // The query object is a local of the test body and is gone by now, so the pointer to it has to
    // be cleared.
    SetSpecialFolderQueries(nullptr);
    // Takes the subkeys made for a suffix along with the entry. It comes before the loop because
    // RegDeleteKeyW refuses a key that still has subkeys, which is also what keeps a parent
    // holding other entries.
    DeleteKeyTree(HKEY_CURRENT_USER, parents_[2], entry_.c_str());
    for (int i = 2; i >= 0; --i)
      if (!existed_[i]) RegDeleteKeyW(HKEY_CURRENT_USER, parents_[i]);  // only when empty
  }
  // The entry's path below HKEY_CURRENT_USER without a suffix, for tests that call the registry
  // directly.
  std::wstring KeyPath() const {
    return std::wstring(parents_[2]) + L"\\" + entry_;
  }
  const wchar_t* Entry() const { return entry_.c_str(); }

  std::wstring entry_;
  bool existed_[3] = {};
};

// Answers for the video folder with a fixed path, so the expected defaults do not depend on the
// machine. The path has no trailing backslash; the expected roots do, so the reader has to add it.
class FixedVideoFolder : public SpecialFolderQueries {
 public:
  XString ShellFolderPath(int csidl) override {
    return csidl == (int)kCsidlVideo ? XString(L"V:\\My Clips") : SpecialFolderQueries::ShellFolderPath(csidl);
  }
};

TEST_F(CodecSettingsTest, OutputSettingsFromStoredValues) {
  FixedVideoFolder videos;
  SetSpecialFolderQueries(&videos);
  struct Case {
    int mode;  // -1: no value stored
    const wchar_t* root;    // null: not stored
    const wchar_t* naming;  // null: not stored
    const wchar_t* wantRoot;
    const wchar_t* wantNaming;
  };
  // In modes 1 and 2 an empty root counts like a missing one and gives the video folder. An empty
  // naming in mode 2 likewise gives the default naming.
  const Case cases[] = {
      {-1, nullptr, nullptr, L"[origdrive]", L"[origpath]\\[origfilename]"},
      // mode 0: whatever else is stored, the output goes beside the source
      {0, L"D:\\Out\\", L"[artist]", L"[origdrive]", L"[origpath]\\[origfilename]"},
      // mode 1: the root counts, a stored naming does not
      {1, L"D:\\Out\\", L"[artist]", L"D:\\Out\\", L"[origpath]\\[origfilename]"},
      {1, L"", nullptr, L"V:\\My Clips\\", L"[origpath]\\[origfilename]"},
      {1, nullptr, nullptr, L"V:\\My Clips\\", L"[origpath]\\[origfilename]"},
      {2, L"D:\\Out\\", L"[artist]\\[title]", L"D:\\Out\\", L"[artist]\\[title]"},
      {2, L"[origdrive]", L"[origpath]\\x", L"[origdrive]", L"[origpath]\\x"},
      {2, L"", L"", L"V:\\My Clips\\", L"[origpath]\\[origfilename]"},
      // an unknown mode reads the root but no naming
      {7, L"D:\\Out\\", L"[artist]", L"D:\\Out\\", L"[origpath]\\[origfilename]"},
  };
  for (const Case& c : cases) {
    // Without this a null field in one case would read what an earlier case had stored.
    DeleteKeyTree(HKEY_CURRENT_USER, parents_[2], Entry());
    if (c.mode >= 0) {
      ASSERT_TRUE(WriteCodecDword(Entry(), kCodecOutputMode, (uint32_t)c.mode));
    }
    if (c.root) {
      ASSERT_TRUE(WriteCodecString(Entry(), kCodecOutputRoot, c.root));
    }
    if (c.naming) {
      ASSERT_TRUE(WriteCodecString(Entry(), kCodecDynamicNaming, c.naming));
    }
    // Both must be overwritten in every case, also where only a default applies.
    XString root(L"stale"), naming(L"stale");
    ReadOutputSettings(Entry(), root, naming);
    EXPECT_STREQ(c.wantRoot, root.GetText()) << c.mode;
    EXPECT_STREQ(c.wantNaming, naming.GetText()) << c.mode;
  }
}

TEST_F(CodecSettingsTest, StoredValuesOfAnOutputValue) {
  struct Case {
    const wchar_t* value;
    uint32_t mode;
    const wchar_t* root;
    const wchar_t* naming;
  };
  // The value is split at {_._}. Two parts with a naming give mode 2, even when the root is empty;
  // one part, or an empty second part, gives mode 1. Three parts keep just the first, so
  // "D:\Out\{_._}[a]{_._}[b]" is stored like "D:\Out\".
  const Case cases[] = {
      {L"[origdrive]{_._}[origpath]\\[origfilename]", 2, L"[origdrive]", L"[origpath]\\[origfilename]"},
      {L"D:\\Out\\", 1, L"D:\\Out\\", L""},
      {L"D:\\Out\\{_._}", 1, L"D:\\Out\\", L""},
      {L"D:\\Out\\{_._}[a]{_._}[b]", 1, L"D:\\Out\\", L""},
      {L"{_._}[artist]", 2, L"", L"[artist]"},
  };
  const XString chain(L"-dspeffect1=\"Volume= -gain={qt}3{qt}\"");
  for (const Case& c : cases) {
    // The key is not cleared between cases. The second case expects an empty naming right after
    // the first stored one, so an empty part has to be written over the old value and not skipped.
    ASSERT_TRUE(WriteOutputSettings(Entry(), c.value, chain));
    // Read back with the system's own calls, not the helpers under test.
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, KeyPath().c_str(), 0, KEY_READ, &key));
    DWORD mode = 0, size = sizeof mode, type = 0;
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, L"WKVUserFolder", nullptr, &type, (BYTE*)&mode, &size));
    EXPECT_EQ((DWORD)REG_DWORD, type);
    EXPECT_EQ(c.mode, mode) << c.value;
    wchar_t buf[256];
    size = sizeof buf;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, L"WKVUserFolderStr", nullptr, &type, (BYTE*)buf, &size));
    EXPECT_EQ((DWORD)REG_SZ, type);
    EXPECT_STREQ(c.root, buf) << c.value;
    // RegQueryValueExW has replaced size with the byte count of the root, so it must be set to the
    // whole buffer again before the next call.
    size = sizeof buf;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, L"WKVDynamicNaming", nullptr, &type, (BYTE*)buf, &size));
    EXPECT_STREQ(c.naming, buf) << c.value;
    size = sizeof buf;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, L"WKVDSPEffects", nullptr, &type, (BYTE*)buf, &size));
    EXPECT_STREQ(chain.GetText(), buf);
    RegCloseKey(key);
  }
  // What the conversion makes of the default value: beside the source.
  ASSERT_TRUE(WriteOutputSettings(Entry(), L"[origdrive]{_._}[origpath]\\[origfilename]", XString()));
  XString root, naming;
  ReadOutputSettings(Entry(), root, naming);
  EXPECT_STREQ(L"[origdrive]", root.GetText());
  EXPECT_STREQ(L"[origpath]\\[origfilename]", naming.GetText());
  // The loop above left a chain stored here, so this shows that an empty chain replaces an older
  // one.
  EXPECT_TRUE(ReadCodecString(Entry(), kCodecEffectChain).IsEmpty());
}

TEST_F(CodecSettingsTest, EncoderSettingsAndChainSurviveTheRegistry) {
  // Holds real quotes as well as {qt} marks. Both must come back as they are: the string helpers
  // store text without converting marks.
  const wchar_t* settings = L" -cli_cmd=\"-c:v libx264 -metadata title={qt}a b{qt}\" -bits=\"16\"";
  ASSERT_TRUE(WriteCodecString(Entry(), kCodecEncoderSettings, settings));
  EXPECT_STREQ(settings, ReadCodecString(Entry(), kCodecEncoderSettings).GetText());
  Effects effects = {{L"Volume", L" -gain=\"3\""}, {L"ID Tag Processing", L" -del=\"x\""}};
  ASSERT_TRUE(WriteCodecString(Entry(), kCodecEffectChain, Chain(effects).GetText()));
  EXPECT_EQ(effects, Read(ReadCodecString(Entry(), kCodecEffectChain).GetText()));
  // Missing values read as empty and 0.
  EXPECT_TRUE(ReadCodecString(Entry(), L"NoSuchValue").IsEmpty());
  EXPECT_EQ(0u, ReadCodecDword(Entry(), L"NoSuchValue"));
  // A string where a DWORD is expected reads as 0.
  ASSERT_TRUE(WriteCodecString(Entry(), kCodecOutputMode, L"2"));
  // The text "2" is not parsed as a number. The result is the same 0 that a missing value gives.
  EXPECT_EQ(0u, ReadCodecDword(Entry(), kCodecOutputMode));
}

TEST_F(CodecSettingsTest, SuffixSelectsItsOwnKey) {
  ASSERT_TRUE(WriteCodecString(Entry(), kCodecEncoderSettings, L"plain"));
  SetSettingsKeySuffix(L"second");
  // A value missing under the suffix does not fall back to the one stored without it.
  EXPECT_TRUE(ReadCodecString(Entry(), kCodecEncoderSettings).IsEmpty());
  ASSERT_TRUE(WriteCodecString(Entry(), kCodecEncoderSettings, L"suffixed"));
  EXPECT_STREQ(L"WkvLastCodecsecond", LastCodecValueName().GetText());
  HKEY key = nullptr;
  // The suffix names a subkey of the codec's own key, whereas in the value name above it is simply
  // appended.
  ASSERT_EQ(ERROR_SUCCESS,
            RegOpenKeyExW(HKEY_CURRENT_USER, (KeyPath() + L"\\second").c_str(), 0, KEY_READ, &key));
  RegCloseKey(key);
  SetSettingsKeySuffix(L"");
  EXPECT_STREQ(L"plain", ReadCodecString(Entry(), kCodecEncoderSettings).GetText());
  EXPECT_STREQ(L"WkvLastCodec", LastCodecValueName().GetText());
  EXPECT_STREQ(L"WkvLastFolder-0", LastFolderValueName(0).GetText());
  EXPECT_STREQ(L"WkvLastFolder-12", LastFolderValueName(12).GetText());
}
