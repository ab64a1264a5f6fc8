// The options window of the real program, driven as a user drives it: the
// encoder list loads the encoder folder's plug-ins and shows their pages,
// the output list and the ways out store what the Parts say, and a second
// copy of the program hands its files over while the window is open.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "CodecDiscovery.h"
#include "CodecSettings.h"
#include "CommandLine.h"
#include "DspEffectChain.h"
#include "DspFixture.h"
#include "OptionsDriving.h"
#include "Registry.h"
#include "SavedDword.h"
#include "SavedString.h"
#include "SpecialFolders.h"
#include "TestSupport.h"
#include "Waiting.h"

using namespace optionstest;
using trvtest::kProductKey;
using trvtest::ReadProductString;
using trvtest::SavedString;

namespace {

// The encoder.txt of the second entry. The slider section ends in pairs of a label and the
// arguments it stands for, so position 2, counted from zero, is "Quality 9" and adds " -q:v 9" to
// the line under [clistring].
const char kMkvDescription[] =
    "[codec]\r\n.mkv\r\nffmpeg.exe\r\n[clistring]\r\n -c:v mpeg4 -an\r\n"
    "[slider]\r\n0\r\n10\r\n120\r\n2\r\nQuality 2\r\n -q:v 2\r\nQuality 5\r\n -q:v 5\r\n"
    "Quality 9\r\n -q:v 9\r\n\r\n";


// Each test gets its own copy of the program in a scratch folder and its own settings suffix, so
// the entries, their settings and the files written are known beforehand. SetUp builds both, Start
// launches the program over a list of clips, and the test then sends window messages and reads the
// registry and the disk once the process has ended.
class OptionsWindow : public ::testing::Test {
 protected:
  trvtest::ScratchDir root{L"optwin"};
  std::wstring program, input, suffix;
  // Constructed with the fixture, so before SetUp overwrites these four registry values.
  trvtest::SavedDword skipFinished{L"WkvSkipedFinish"}, debug{L"Debug"},
      noErrorLog{L"Wkv-NoDisplayError"}, profiles{L"WkvAllowProfiles"};
  // Filled in SetUp rather than at construction, because the value names are asked for once the
  // suffix is set.
  std::vector<std::unique_ptr<SavedString>> history;
  trvtest::ChildProcess halberon;

  void SetUp() override {
    program = root / L"prog\\";
    input = root / L"in\\";
    // Parents come before their subfolders, since CreateDirectoryW makes just the last part of a
    // path. A failed ASSERT here ends SetUp, and the test body is then not run.
    for (const std::wstring& d : {program, input, program + L"encoder\\",
                                  program + L"encoder\\MP4 (H264)\\", program + L"encoder\\MKV (MPEG-4)\\"})
      ASSERT_TRUE(CreateDirectoryW(d.c_str(), nullptr));
    const std::wstring bin = trvtest::BinDir();
    for (const wchar_t* f : {L"Halberon.exe"}) ASSERT_TRUE(Place(bin + f, program + f));
    for (const wchar_t* f : {L"ffmpeg.exe", L"ffprobe.exe"})
      ASSERT_TRUE(Place(trvtest::ToolsDir() + f, program + f));
    for (const wchar_t* f : {L"MP4 (H264).dll", L"MP4 (H264).ico", L"MP4 (H264)\\encoder.txt",
                             L"MP4 (H264)\\help.htm"})
      ASSERT_TRUE(Place(bin + L"encoder\\" + f, program + L"encoder\\" + f));
    // The same plug-in file goes in under another name: the encoder list shows the DLL's file name
    // without its extension, and the folder of that name holds the entry's encoder.txt.
    ASSERT_TRUE(Place(bin + L"Cordanne.dll", program + L"encoder\\MKV (MPEG-4).dll"));
    ASSERT_TRUE(trvtest::WriteBytes(program + L"encoder\\MKV (MPEG-4)\\encoder.txt", kMkvDescription));

    // The process id keeps test processes that run at the same time apart: process 4120 uses
    // "Opt4120". Start passes the same text to the program as -additionalprofile, so what the test
    // writes and reads here is what the program uses.
    suffix = L"Opt" + std::to_wstring(GetCurrentProcessId());
    SetSettingsKeySuffix(suffix.c_str());
    RegWriteDword(1, L"WkvSkipedFinish", HKEY_CURRENT_USER, kProductKey);
    RegWriteDword(0, L"Debug", HKEY_CURRENT_USER, kProductKey);
    RegWriteDword(1, L"Wkv-NoDisplayError", HKEY_CURRENT_USER, kProductKey);
    RegWriteDword(0, L"WkvAllowProfiles", HKEY_CURRENT_USER, kProductKey);
    // The folder history has numbered values, 0 to 11 here; the last chosen encoder is one more
    // value.
    for (int n = 0; n < 12; ++n)
      history.emplace_back(new SavedString(LastFolderValueName(n).GetText()));
    history.emplace_back(new SavedString(LastCodecValueName().GetText()));
  }

  void TearDown() override {
    halberon.WaitExit(1);
    // Both entries' settings keys go, under this run's suffix, so that no run leaves keys behind.
    for (const wchar_t* e : {L"MP4 (H264)", L"MKV (MPEG-4)"})
      DeleteKeyTree(HKEY_CURRENT_USER, (trvtest::ProductSubkey(L"WkvCodec") + L"\\" + e).c_str(),
                    suffix.c_str());
    // The saved values were made with the suffix set and are released before it is dropped; keep
    // that order.
    history.clear();
    SetSettingsKeySuffix(L"");
  }

  // A hard link costs no copying but needs both paths on one volume and a target that does not
  // exist yet; otherwise the file is copied, replacing what is there.
  static bool Place(const std::wstring& from, const std::wstring& to) {
    return CreateHardLinkW(to.c_str(), from.c_str(), nullptr) ||
           CopyFileW(from.c_str(), to.c_str(), FALSE);
  }

  // Writes the paths to a list file in the scratch folder and returns its full path. Two lists in
  // one test need different names, or the later one replaces the earlier.
  std::wstring ListOf(const std::vector<std::wstring>& paths, const wchar_t* name) {
    XStringList lines;
    for (const std::wstring& p : paths) lines.Add(p.c_str());
    const std::wstring list = root / name;
    WritePathListFile(XString(list.c_str()), lines);
    return list;
  }

  // Starts the program over the clips; its options window, or null.
  HWND Start(const std::vector<std::wstring>& clips) {
    // A clip that already exists is left as it is, so a test can make one with its own size or
    // tags first and still pass it here.
    for (const std::wstring& c : clips)
      if (!trvtest::FileExists(c) && !trvtest::MakeClip(c, 1.0)) return nullptr;
    // The program path and the list path are quoted. The clips' own paths travel in the list file,
    // so spaces in their names need no care on the command line.
    const std::wstring cmd = L"\"" + program + L"Halberon.exe\" -list_to_conv=\"" +
                             ListOf(clips, L"files.lst") + L"\" -additionalprofile=\"" + suffix + L"\"";
    if (!halberon.Start(cmd, true)) return nullptr;
    return WaitForOptionsWindow(halberon.ProcessId());
  }
};

}  // namespace

TEST_F(OptionsWindow, ConvertWithTheChosenEncoderStoresEverything) {
  const std::wstring c1 = input + L"clip one.mkv", c2 = input + L"clip two.mkv";
  HWND w = Start({c1, c2});
  ASSERT_NE(w, nullptr);
  HWND encoders = GetDlgItem(w, kEncoderList);
  // The two entries come in name order, MKV at 0 and MP4 at 1. The literal indexes given to Pick
  // in this file rely on that.
  ASSERT_EQ(SendMessageW(encoders, CB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(ComboItem(encoders, 0), L"MKV (MPEG-4)");
  EXPECT_EQ(ComboItem(encoders, 1), L"MP4 (H264)");
  EXPECT_EQ(WindowText(GetDlgItem(w, kListRename)), L"2 Files");
  // Nothing chosen before: the suite's own MP4 encoder is loaded.
  EXPECT_EQ(SendMessageW(encoders, CB_GETCURSEL, 0, 0), 1);
  ASSERT_NE(Page(w), nullptr);
  Pick(w, kEncoderList, 0);
  HWND mkvPage = Page(w);
  ASSERT_NE(mkvPage, nullptr);
  // Position 2 is the third stop, "Quality 9". It is not confirmed by any button: the switch to
  // the other encoder below has to store it.
  MoveSlider(PageChildren(mkvPage, TRACKBAR_CLASSW).at(0), 2);

  Pick(w, kEncoderList, 1);
  EXPECT_FALSE(IsWindow(mkvPage));  // the first page is taken down
  HWND mp4Page = Page(w);
  ASSERT_NE(mp4Page, nullptr);
  std::vector<HWND> bars = PageChildren(mp4Page, TRACKBAR_CLASSW);
  ASSERT_EQ(bars.size(), 1u);
  MoveSlider(bars[0], 5);  // CRF 18

  HWND outputs = GetDlgItem(w, kOutputList);
  // The item is found by its label, but after the pick the current item reads as a path template
  // instead of that label.
  Pick(w, kOutputList, ComboIndexOf(outputs, L"Existing Source Folder(s)"));
  const int current = (int)SendMessageW(outputs, CB_GETCURSEL, 0, 0);
  EXPECT_EQ(ComboItem(outputs, current), L"[origdrive]{_._}[origpath]\\[origfilename]");
  // The remaining folder entries, from item 4 on and without the current one, are noted now
  // because the window is gone after OK. Their order matters: others[0] is compared with folder
  // value 0 at the end.
  std::vector<std::wstring> others;
  const int count = (int)SendMessageW(outputs, CB_GETCOUNT, 0, 0);
  for (int i = 4; i < count; ++i)
    if (i != current) others.push_back(ComboItem(outputs, i));

  // Posted, not sent: SendMessageW would hold the test until the program had handled the click.
  // The end of the run is seen from the process exit instead, with up to four minutes for the
  // conversion.
  PostMessageW(w, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  ASSERT_EQ(halberon.WaitExit(240000), 0u);

  // The chosen template names each output after its source's own drive, path and name, so "clip
  // one.mkv" gives "clip one.mp4" beside it.
  for (const wchar_t* name : {L"clip one.mp4", L"clip two.mp4"}) {
    const std::string bytes = trvtest::ReadBytes(input + name);
    ASSERT_FALSE(bytes.empty()) << XString(name).GetAnsi();
    // The encoder writes its settings into the stream.
    EXPECT_NE(bytes.find("crf=18.0"), std::string::npos);
    EXPECT_NE(bytes.find("x264"), std::string::npos);
  }
  XString mp4 = ReadCodecString(L"MP4 (H264)", kCodecEncoderSettings);
  EXPECT_NE(std::wstring(mp4.GetText()).find(L"-crf 18"), std::wstring::npos) << mp4.GetAnsi();
  // The template is stored in two pieces, cut at {_._}: "[origdrive]" before it is the root, and
  // "[origpath]\[origfilename]" after it is the dynamic naming.
  EXPECT_EQ(ReadCodecDword(L"MP4 (H264)", kCodecOutputMode), 2u);
  EXPECT_EQ(std::wstring(ReadCodecString(L"MP4 (H264)", kCodecOutputRoot).GetText()), L"[origdrive]");
  EXPECT_EQ(std::wstring(ReadCodecString(L"MP4 (H264)", kCodecDynamicNaming).GetText()),
            L"[origpath]\\[origfilename]");
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, CodecSettingsKey(L"MP4 (H264)").GetText(), 0, KEY_READ, &key),
            ERROR_SUCCESS);
  // Without buffers the query just tells whether the value exists. It must be there even though
  // the test chose no effects.
  EXPECT_EQ(RegQueryValueExW(key, kCodecEffectChain, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  RegCloseKey(key);
  // Switching encoders stored the first one's page under its own key.
  EXPECT_EQ(std::wstring(ReadCodecString(L"MKV (MPEG-4)", kCodecEncoderSettings).GetText()),
            L" -cli_cmd=\" -c:v mpeg4 -an -q:v 9\" -selection=\"2\"");
  EXPECT_EQ(ReadProductString(LastCodecValueName().GetText()), L"MP4 (H264)");
  for (size_t n = 0; n < others.size(); ++n)
    EXPECT_EQ(ReadProductString(LastFolderValueName((int)n).GetText()), others[n]) << n;
}

// Cancel ends the program without converting, yet the chosen encoder and its page's settings are
// stored. Closing the window, in the next test, stores neither.
TEST_F(OptionsWindow, CancelStoresAndConvertsNothing) {
  const std::wstring c1 = input + L"clip.mkv";
  HWND w = Start({c1});
  ASSERT_NE(w, nullptr);
  Pick(w, kEncoderList, 1);
  PostMessageW(w, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  ASSERT_EQ(halberon.WaitExit(60000), 0u);
  EXPECT_FALSE(trvtest::FileExists(input + L"clip.mp4"));
  EXPECT_EQ(ReadProductString(LastCodecValueName().GetText()), L"MP4 (H264)");
  EXPECT_FALSE(ReadCodecString(L"MP4 (H264)", kCodecEncoderSettings).IsEmpty());
}

TEST_F(OptionsWindow, ClosingTheWindowStoresNothing) {
  const std::wstring c1 = input + L"clip.mkv";
  HWND w = Start({c1});
  ASSERT_NE(w, nullptr);
  PostMessageW(w, WM_CLOSE, 0, 0);
  ASSERT_EQ(halberon.WaitExit(60000), 0u);
  EXPECT_TRUE(ReadProductString(LastCodecValueName().GetText()).empty());
  EXPECT_TRUE(ReadCodecString(L"MP4 (H264)", kCodecEncoderSettings).IsEmpty());
  // Reading an entry's settings may make its key, but no value is written.
  HKEY key = nullptr;
  // If the key does not exist, the handle stays null and the queries below fail too, so the
  // expectations hold with or without a key.
  RegOpenKeyExW(HKEY_CURRENT_USER, CodecSettingsKey(L"MP4 (H264)").GetText(), 0, KEY_READ, &key);
  for (const wchar_t* value : {kCodecEncoderSettings, kCodecOutputMode, kCodecEffectChain})
    EXPECT_NE(RegQueryValueExW(key, value, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  if (key) RegCloseKey(key);
}

TEST_F(OptionsWindow, SecondCopyHandsItsFilesOver) {
  const std::wstring c1 = input + L"first.mkv", c3 = input + L"third.mkv";
  // ListOf writes paths and makes no clips, so the file for the second copy has to be made here.
  ASSERT_TRUE(trvtest::MakeClip(c3, 1.0));
  HWND w = Start({c1});
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(WindowText(GetDlgItem(w, kListRename)), L"1 File");
  trvtest::ChildProcess second;
  ASSERT_TRUE(second.Start(L"\"" + program + L"Halberon.exe\" -list_to_conv=\"" +
                           ListOf({c3}, L"second.lst") + L"\""));
  // The second copy has to end by itself, with exit code 0, while the first one's window is still
  // open.
  EXPECT_EQ(second.WaitExit(60000), 0u);
  bool counted = false;
  // The count is polled every 100 ms for up to 30 seconds, as the files may be taken in after the
  // second copy has ended. The unsigned difference stays right when the tick count wraps: from
  // 0xFFFFFFF0 to 0x10 is 32 ms.
  for (DWORD start = GetTickCount(); !counted && GetTickCount() - start < 30000; Sleep(100))
    counted = WindowText(GetDlgItem(w, kListRename)) == L"2 Files";
  EXPECT_TRUE(counted);
  Pick(w, kEncoderList, 1);
  PostMessageW(w, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  ASSERT_EQ(halberon.WaitExit(240000), 0u);
  EXPECT_TRUE(trvtest::FileExists(input + L"first.mp4"));
  EXPECT_TRUE(trvtest::FileExists(input + L"third.mp4"));
}

// A first start converts a source of odd width and height with the MP4
// encoder's defaults: the picture is made one pixel smaller where needed,
// so the 4:2:0 output can be encoded, and it decodes again.
TEST_F(OptionsWindow, FirstStartConvertsAnOddSizedSourceWithTheDefaults) {
  const std::wstring clip = input + L"odd.mkv";
  // Here the width, 318, is even and the height, 237, is odd, so just the height has to change:
  // the output is expected to be 318x236.
  ASSERT_EQ(trvtest::RunAndWait(L"\"" + trvtest::ToolsDir() +
                                L"ffmpeg.exe\" -hide_banner -loglevel error -y -f lavfi -i "
                                L"testsrc=size=318x237:rate=10 -t 1 -c:v ffv1 \"" + clip + L"\""),
            0);
  HWND w = Start({clip});
  ASSERT_NE(w, nullptr);
  HWND encoders = GetDlgItem(w, kEncoderList);
  // No encoder is picked in this test; the entry and its settings are what the program comes up
  // with when nothing is stored.
  EXPECT_EQ(ComboItem(encoders, (int)SendMessageW(encoders, CB_GETCURSEL, 0, 0)), L"MP4 (H264)");
  ASSERT_NE(Page(w), nullptr);
  PostMessageW(w, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  ASSERT_EQ(halberon.WaitExit(240000), 0u);

  const std::wstring out = input + L"odd.mp4", probe = root / L"probe.txt";
  ASSERT_TRUE(trvtest::FileExists(out));
  EXPECT_EQ(trvtest::RunAndWait(L"\"" + trvtest::ToolsDir() + L"ffprobe.exe\" -v error -select_streams v "
                                L"-show_entries stream=codec_name,width,height,pix_fmt -of compact -o \"" +
                                probe + L"\" \"" + out + L"\""),
            0);
  const std::string probed = trvtest::ReadBytes(probe);
  // rfind with position 0 matches at the very start or not at all, so this is a prefix test, and
  // whatever ffprobe prints after these fields does not matter.
  EXPECT_EQ(probed.rfind("stream|codec_name=h264|width=318|height=236|pix_fmt=yuv420p", 0), 0u) << probed;
  // Every frame decodes.
  EXPECT_EQ(trvtest::RunAndWait(L"\"" + trvtest::ToolsDir() + L"ffmpeg.exe\" -v error -xerror -i \"" + out +
                                L"\" -f null -"),
            0);
}

// ---- List & Rename opened from the window, and the run after it ----

namespace {

constexpr int kListRenameList = 1008;

using trvtest::WaitUntil;

// Opens List & Rename from the options window as its button does; the
// window, or null.
HWND OpenListRename(HWND options) {
  PostMessageW(options, WM_COMMAND, MAKEWPARAM(kListRename, BN_CLICKED),
               (LPARAM)GetDlgItem(options, kListRename));
  HWND found = nullptr;
  WaitUntil([&] {
    found = FindWindowW(L"#32770", L"Trevalo Halberon: List & Rename Files");
    return found && IsWindowVisible(found);
  });
  return found;
}

// Ends a window with one of its buttons and waits until it has gone.
bool Leave(HWND window, int button) {
  PostMessageW(window, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
  return WaitUntil([&] { return !IsWindow(window); });
}

// The path as the list displays it; expected cells go through the same conversion instead of being
// spelled out.
std::wstring Shown(const std::wstring& path) { return PathToDisplay(path.c_str(), true).GetText(); }

}  // namespace

// The names List & Rename lists are the run's: the chain's tag effect
// rewrites the title both for the listed name and for the output.
TEST_F(OptionsWindow, ListRenameNamesWithTheChainsTagEffects) {
  ASSERT_TRUE(CreateDirectoryW((program + L"DSPs").c_str(), nullptr));
  // The DLL's name has to match the name under which the effect is added to the chain below.
  ASSERT_TRUE(Place(trvtest::DspFixturePath(),
                    program + L"DSPs\\ID Tag Processing.dll"));
  const std::wstring out = root / L"out\\";
  XKeyedStrings effects;
  effects.Add(L"ID Tag Processing", L" -mode=rewrite -title=Rewritten");
  // Settings are written before Start so that the program finds them when it opens. The template
  // is the out folder plus the title: the clip's own title would give out\Orig, the effect's title
  // gives out\Rewritten.
  ASSERT_TRUE(WriteOutputSettings(L"MKV (MPEG-4)", XString((out + L"{_._}[title]").c_str()),
                                  BuildDspEffectChain(effects)));
  // Marks the MKV entry as the last one chosen, so the window opens with it and no pick is needed.
  RegWriteString(L"MKV (MPEG-4)", LastCodecValueName().GetText(), HKEY_CURRENT_USER, kProductKey);
  const std::wstring clip = input + L"clip.mkv";
  ASSERT_TRUE(trvtest::MakeClip(clip, 1.0, L"-c:v mpeg4 -metadata title=Orig"));
  HWND w = Start({clip});
  ASSERT_NE(w, nullptr);
  HWND lr = OpenListRename(w);
  ASSERT_NE(lr, nullptr);
  std::wstring listed;
  // The cell may still be empty when the dialog appears, so it is read again until it has text;
  // the last reading stays in listed for the comparison.
  EXPECT_TRUE(WaitUntil([&] {
    return !(listed = RemoteListCell(GetDlgItem(lr, kListRenameList), 0, 0)).empty();
  }));
  EXPECT_EQ(listed, Shown(out + L"Rewritten")) << XString(listed.c_str()).GetAnsi();
  ASSERT_TRUE(Leave(lr, IDOK));
  PostMessageW(w, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  ASSERT_EQ(halberon.WaitExit(240000), 0u);
  EXPECT_TRUE(trvtest::FileExists(out + L"Rewritten.mkv"));
  EXPECT_FALSE(trvtest::FileExists(out + L"Orig.mkv"));
}

// List & Rename under a template without tags examines the files for their
// sizes alone; a switch to an entry whose template uses tags then still
// names every output with its title.
TEST_F(OptionsWindow, AnEntryChosenAfterListRenameNamesEveryOutputWithItsTags) {
  // The test does not create this folder; the program has to make it for its outputs.
  const std::wstring out = root / L"out\\";
  ASSERT_TRUE(WriteOutputSettings(L"MKV (MPEG-4)", XString((out + L"{_._}[origfilename]").c_str()),
                                  XString()));
  ASSERT_TRUE(WriteOutputSettings(L"MP4 (H264)",
                                  XString((out + L"{_._}[title] [origfilename]").c_str()), XString()));
  RegWriteString(L"MKV (MPEG-4)", LastCodecValueName().GetText(), HKEY_CURRENT_USER, kProductKey);
  const std::wstring tagged = root / L"tagged.mkv";
  ASSERT_TRUE(trvtest::MakeClip(tagged, 1.0, L"-c:v mpeg4 -metadata title=Orig"));
  // One tagged clip is made and copied thirty times, which spares thirty encodings. The names are
  // padded to two digits, c00 to c29, and each copy keeps the title "Orig".
  const int kClips = 30;
  std::vector<std::wstring> clips, names;
  for (int i = 0; i < kClips; ++i) {
    names.push_back((i < 10 ? L"c0" : L"c") + std::to_wstring(i));
    clips.push_back(input + names.back() + L".mkv");
    ASSERT_TRUE(CopyFileW(tagged.c_str(), clips.back().c_str(), FALSE));
  }
  HWND w = Start(clips);
  ASSERT_NE(w, nullptr);
  HWND lr = OpenListRename(w);
  ASSERT_NE(lr, nullptr);
  // Every row has its size: every file has been examined as far as the
  // template needs.
  HWND rows = GetDlgItem(lr, kListRenameList);
  EXPECT_TRUE(WaitUntil([&] { return !RemoteListCell(rows, kClips - 1, 3).empty(); }));
  EXPECT_EQ(RemoteListCell(rows, 0, 0), Shown(out + L"c00"));
  ASSERT_TRUE(Leave(lr, IDOK));
  // From here the MP4 entry's template applies, which needs the title that the listing so far had
  // no use for: c07.mkv must become "Orig c07.mp4".
  Pick(w, kEncoderList, ComboIndexOf(GetDlgItem(w, kEncoderList), L"MP4 (H264)"));
  PostMessageW(w, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  ASSERT_EQ(halberon.WaitExit(300000), 0u);
  int named = 0;
  for (const std::wstring& name : names) {
    const bool made = trvtest::FileExists(out + L"Orig " + name + L".mp4");
    EXPECT_TRUE(made) << XString(name.c_str()).GetAnsi();
    // Each missing output is reported by name, and the total then shows how many of the thirty
    // were named correctly.
    named += made ? 1 : 0;
  }
  EXPECT_EQ(named, kClips);
}

// A bare name typed with F2 keeps the row's output folder: the output is
// written there, and nothing into the folder the program runs in.
TEST_F(OptionsWindow, ABareNameTypedInListRenameKeepsTheOutputFolder) {
  const std::wstring out = root / L"out\\", here = root / L"here\\";
  ASSERT_TRUE(CreateDirectoryW(here.c_str(), nullptr));
  ASSERT_TRUE(WriteOutputSettings(L"MKV (MPEG-4)", XString((out + L"{_._}[origfilename]").c_str()),
                                  XString()));
  RegWriteString(L"MKV (MPEG-4)", LastCodecValueName().GetText(), HKEY_CURRENT_USER, kProductKey);
  const std::wstring clip = input + L"clip.mkv";
  ASSERT_TRUE(trvtest::MakeClip(clip, 1.0, L"-c:v mpeg4"));
  // The program starts in a folder of its own, which it inherits.
  wchar_t started[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, started);
  // A child process takes over its parent's current folder when it is created, so the change has
  // to come before Start. It is undone right after, ahead of the assertion on the window, so a
  // failed start cannot leave the test process in the scratch folder.
  ASSERT_TRUE(SetCurrentDirectoryW(here.c_str()));
  HWND w = Start({clip});
  SetCurrentDirectoryW(started);
  ASSERT_NE(w, nullptr);
  HWND lr = OpenListRename(w);
  ASSERT_NE(lr, nullptr);
  HWND rows = GetDlgItem(lr, kListRenameList);
  EXPECT_TRUE(WaitUntil([&] { return !RemoteListCell(rows, 0, 0).empty(); }));
  // The mark and the Home key put the selection on the first row, so that F2 opens the name of row
  // 0 for editing.
  SendMessageW(rows, LVM_SETSELECTIONMARK, 0, 0);
  SendMessageW(rows, WM_KEYDOWN, VK_HOME, 0);
  SendMessageW(rows, WM_KEYDOWN, VK_F2, 0);
  HWND edit = nullptr;
  // The edit box is a child window of the list that exists just while a name is being edited,
  // hence the wait for it.
  ASSERT_TRUE(WaitUntil([&] { return (edit = FindWindowExW(rows, nullptr, L"Edit", nullptr)) != nullptr; },
                        10000));
  // WM_SETTEXT is one of the messages whose text Windows carries across to another process, so a
  // pointer into the test's memory works here.
  SendMessageW(edit, WM_SETTEXT, 0, (LPARAM)L"JustAName");
  // A key sent straight to the window skips the message loop that would turn it into a character,
  // so the WM_CHAR is sent as well.
  SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
  SendMessageW(edit, WM_CHAR, VK_RETURN, 0);
  EXPECT_EQ(RemoteListCell(rows, 0, 0), L"JustAName");
  ASSERT_TRUE(Leave(lr, IDOK));
  PostMessageW(w, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  ASSERT_EQ(halberon.WaitExit(240000), 0u);
  // The typed name replaces "clip" and keeps the folder and the extension. The checks after it
  // rule out an output under the old name, in the folder the program was started in, and beside
  // the program itself.
  EXPECT_TRUE(trvtest::FileExists(out + L"JustAName.mkv"));
  EXPECT_FALSE(trvtest::FileExists(out + L"clip.mkv"));
  EXPECT_FALSE(trvtest::FileExists(here + L"JustAName.mkv"));
  EXPECT_FALSE(trvtest::FileExists(program + L"JustAName.mkv"));
}
