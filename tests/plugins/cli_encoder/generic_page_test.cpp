// The generic page for any command-line encoder, hosted for real, and the
// labels of its lists under the registry's unit switches.
#include <gtest/gtest.h>

#include "GenericPage.h"
#include "PluginHost.h"
#include "Registry.h"

using namespace hosttest;

namespace {

struct Generic {
  Generic() : folder(L"Any", ".exe\r\n"), enc(folder) {}
  HWND Show(const std::wstring& text) { return enc.Show(text.c_str()); }
  HWND Item(int id) { return GetDlgItem(enc.page, id); }
  // Must stay declared before enc: members are built in this order, and enc is constructed from
  // the folder.
  EncoderFolder folder;
  HostedEncoder enc;
};

// Sets (or, with -1, removes) the switches under the product's Ref key.
class RefSwitches {
 public:
  RefSwitches(int noHints, int unitsFreq, int unitsChannels) {
    Set(L"WkvNoCDDvdDatHelper", noHints);
    Set(L"UnitsFreq", unitsFreq);
    Set(L"UnitsChannels", unitsChannels);
  }
  // Removes all three values whatever was set, so later tests start without switches. Removing one
  // that is already gone only returns an error code, which is not looked at.
  ~RefSwitches() {
    for (const wchar_t* n : {L"WkvNoCDDvdDatHelper", L"UnitsFreq", L"UnitsChannels"}) Set(n, -1);
  }

 private:
  static void Set(const wchar_t* name, int value) {
    HKEY key = nullptr;
    // Opens the key, or creates it if it is not there yet, so the switches can be set on a machine
    // without it.
    RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Morvane\\TrevaloVideo\\Ref", 0, nullptr, 0,
                    KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (value < 0)
      RegDeleteValueW(key, name);
    else
      RegSetValueExW(key, name, 0, REG_DWORD, (const BYTE*)&value, sizeof value);
    RegCloseKey(key);
  }
};

}  // namespace

// Item 0 of each list means no choice and is not written. Wave header and tags are on by default
// and only their negative flags are stored, so the command is all that remains.
TEST(GenericPage, EmptyTextShowsTheDefaultsAndWritesOnlyTheCommand) {
  Generic g;
  ASSERT_NE(g.Show(L""), nullptr);
  EXPECT_EQ(WindowText(g.Item(kGenericCommandLine)), L"[infile] [outfile]");
  for (int id : {kGenericBits, kGenericFrequency, kGenericChannels}) EXPECT_EQ(Selected(g.Item(id)), 0);
  EXPECT_TRUE(IsChecked(g.Item(kGenericPassWaveHeader)));
  EXPECT_TRUE(IsChecked(g.Item(kGenericWriteTags)));
  EXPECT_FALSE(IsChecked(g.Item(kGenericHighQuality)));
  EXPECT_EQ(WindowText(g.Item(kGenericEncoderLabel)), L"Click 'Locate Encoder' to choose encoder");
  EXPECT_EQ(g.enc.Take(), L" -cli_cmd=\"[infile] [outfile]\"");
}

// Values without a list item fall back to item 0, except that channel counts above 8 select item
// 8. A rate is matched by its integer part, so "44100.5" finds 44100 while "44000" finds nothing.
// A flag counts by being present: -notrtag="x" clears the tag box like a bare -notrtag.
TEST(GenericPage, StoredValuesSelectTheirItems) {
  struct Case {
    const char* name;
    std::wstring text;
    int bits, freq, channels;
    bool wave, tags, hq;
  } cases[] = {
      {"float in capitals", L" -bits=\"FLOAT\"", 5, 0, 0, true, true, false},
      {"unknown sample size", L" -bits=\"12\"", 0, 0, 0, true, true, false},
      {"24 bit, integer part of the rate", L" -bits=\"24\" -freq=\"44100.5\"", 3, 8, 0, true, true, false},
      {"rate that is not listed", L" -freq=\"44000\"", 0, 0, 0, true, true, false},
      {"channels above 8", L" -channels=\"11\"", 0, 0, 8, true, true, false},
      {"negative channels", L" -channels=\"-1\"", 0, 0, 0, true, true, false},
      {"flags", L" -nowavehdr -notrtag=\"x\" -hi_quality", 0, 0, 0, false, false, true},
  };
  for (const Case& c : cases) {
    Generic g;
    g.Show(c.text);
    EXPECT_EQ(Selected(g.Item(kGenericBits)), c.bits) << c.name;
    EXPECT_EQ(Selected(g.Item(kGenericFrequency)), c.freq) << c.name;
    EXPECT_EQ(Selected(g.Item(kGenericChannels)), c.channels) << c.name;
    EXPECT_EQ(IsChecked(g.Item(kGenericPassWaveHeader)), c.wave) << c.name;
    EXPECT_EQ(IsChecked(g.Item(kGenericWriteTags)), c.tags) << c.name;
    EXPECT_EQ(IsChecked(g.Item(kGenericHighQuality)), c.hq) << c.name;
  }
}

TEST(GenericPage, RoundTripOfEveryChoice) {
  const std::wstring text =
      L" -cli_encoder=\"C:\\Tools\\enc.exe\" -cli_cmd=\"-q 5 {qt}[infile]{qt} {qt}[outfile]{qt}\""
      L" -bits=\"float\" -freq=\"48000\" -channels=\"2\" -nowavehdr -hi_quality";
  Generic g;
  g.Show(text);
  EXPECT_EQ(WindowText(g.Item(kGenericCommandLine)), L"-q 5 \"[infile]\" \"[outfile]\"");
  EXPECT_EQ(WindowText(g.Item(kGenericEncoderLabel)), L"Encoding with 'enc.exe'");
  // An untouched page must give back the stored text exactly, with the quotes shown in the edit
  // field turned into {qt} again.
  EXPECT_EQ(g.enc.Peek(), text);

  // Changes the page in both directions: item 0 drops -channels, the first click checks the wave
  // header and removes -nowavehdr, and the second clears the tags and adds -notrtag. High quality
  // is left alone and must survive.
  ChooseItem(g.Item(kGenericBits), 3);
  ChooseItem(g.Item(kGenericFrequency), 11);
  ChooseItem(g.Item(kGenericChannels), 0);
  Click(g.Item(kGenericPassWaveHeader));
  Click(g.Item(kGenericWriteTags));
  EXPECT_EQ(g.enc.Take(),
            L" -cli_encoder=\"C:\\Tools\\enc.exe\" -cli_cmd=\"-q 5 {qt}[infile]{qt} {qt}[outfile]{qt}\""
            L" -bits=\"24\" -freq=\"192000\" -notrtag -hi_quality");
}

// The whole command line is kept: a cut one would run another command.
TEST(GenericPage, LongCommandLineIsKeptWhole) {
  // Each option is named by its offset, "-opt0 " then "-opt6 " and so on, so a lost or repeated
  // piece changes the text. The blank at the end has to survive too.
  std::wstring command;
  while (command.size() < 1500) command += L"-opt" + std::to_wstring(command.size()) + L" ";
  Generic g;
  g.Show(L"");
  SetWindowTextW(g.Item(kGenericCommandLine), command.c_str());
  EXPECT_EQ(g.enc.Take(), L" -cli_cmd=\"" + command + L"\"");
}

// A frequency unit of 0 gives whole KHz, so 22050 shows as 22, with 44.1 as the exception; 1 gives
// Hz with a thousands comma. Channel unit 0 shows the number with a quoted name where there is
// one, 1 the bare number, and 2 words such as "7 channels". The noHints switch removes the (CD),
// (DAT) and (DVD) endings.
TEST(GenericPageLabels, FollowTheUnitAndHintSwitches) {
  struct Case {
    int noHints, unitsFreq, unitsChannels;
    int rate;
    const wchar_t* rateLabel;
    int channels;
    const wchar_t* channelLabel;
  } cases[] = {
      {0, 0, 0, 44100, L"44.1 KHz  (CD)", 2, L"2  'stereo'  (CD)"},
      {0, 0, 0, 22050, L"22 KHz", 6, L"6  '5.1 surround'  (DVD)"},
      {0, 0, 0, 11025, L"11 KHz", 3, L"3"},
      {0, 0, 0, 48000, L"48 KHz  (DAT)", 1, L"1  'mono'"},
      {1, 0, 0, 96000, L"96 KHz", 2, L"2  'stereo'"},
      {0, 1, 2, 192000, L"192,000 Hz", 7, L"7 channels"},
      {1, 1, 2, 44100, L"44,100 Hz", 6, L"5.1 surround"},
      {0, 0, 2, 8000, L"8 KHz", 8, L"7.1 theater"},
      {0, 0, 1, 16000, L"16 KHz", 2, L"2"},
  };
  for (const Case& c : cases) {
    // Has to exist before the labels are asked for, and clears its values at the end of each row.
    RefSwitches switches(c.noHints, c.unitsFreq, c.unitsChannels);
    EXPECT_EQ(std::wstring(FrequencyLabel(c.rate).GetText()), c.rateLabel) << c.rate;
    EXPECT_EQ(std::wstring(ChannelCountLabel(c.channels).GetText()), c.channelLabel) << c.channels;
  }
  RefSwitches hints(1, 0, 0);
  EXPECT_EQ(std::wstring(BitsLabel(2).GetText()), L"16 bit");
  // Overwrites all three values while hints is still alive, so the (DVD) ending is back for the
  // next label.
  RefSwitches plain(0, 0, 0);
  EXPECT_EQ(std::wstring(BitsLabel(3).GetText()), L"24 bit  (DVD)");
}
