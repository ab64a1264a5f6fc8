// The options window inside the test program, over a program folder of its
// own: what its encoder and output lists offer, what each pick loads and
// shows, and what leaving stores.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "AppBoxRecorder.h"
#include "CodecDiscovery.h"
#include "CodecSettings.h"
#include "DialogAnswer.h"
#include "DialogThread.h"
#include "OptionsDriving.h"
#include "OptionsWindow.h"
#include "Registry.h"
#include "SavedDword.h"
#include "SavedString.h"
#include "TestSupport.h"

using namespace optionstest;
using trvtest::kProductKey;
using trvtest::ReadProductString;
using trvtest::SavedString;

namespace {

const char kMkvDescription[] =
    "[codec]\r\n.mkv\r\nffmpeg.exe\r\n[clistring]\r\n -c:v mpeg4\r\n[slider]\r\n0\r\n10\r\n120\r\n"
    "2\r\nQuality 2\r\n -q:v 2\r\nQuality 5\r\n -q:v 5\r\n\r\n";

const wchar_t kOffer[] = L"[Install Codecs: mp4, VP9, Matroska]";

class OptionsLists : public ::testing::Test {
 protected:
  trvtest::ScratchDir root{L"optlist"};
  std::wstring program, suffix;
  trvtest::SavedDword profiles{L"WkvAllowProfiles"};
  std::vector<std::unique_ptr<SavedString>> saved;
  std::vector<std::wstring> madeKeys;
  SourceFileList files;
  XString currentCodec;

  void SetUp() override {
    program = root / L"prog\\";
    ASSERT_TRUE(CreateDirectoryW(program.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((program + L"encoder\\").c_str(), nullptr));
    suffix = L"Lists" + std::to_wstring(GetCurrentProcessId());
    SetSettingsKeySuffix(suffix.c_str());
    SetMediaProgramFolder(program.c_str());
    SetRegistryRoot(HKEY_CURRENT_USER, kProductKey);  // as the program's entry sets it
    RegWriteDword(0, L"WkvAllowProfiles", HKEY_CURRENT_USER, kProductKey);
    for (int n = 0; n < 12; ++n) saved.emplace_back(new SavedString(LastFolderValueName(n).GetText()));
    saved.emplace_back(new SavedString(LastCodecValueName().GetText()));
    files.AddNew()->path = (root / L"clip.mkv").c_str();
    madeKeys.push_back(kOffer);  // leaving stores even for the offer's entry
  }

  void TearDown() override {
    for (const std::wstring& entry : madeKeys) {
      DeleteKeyTree(HKEY_CURRENT_USER, (trvtest::ProductSubkey(L"WkvCodec") + L"\\" + entry).c_str(),
                    suffix.c_str());
      if (entry.back() == L'"')
        DeleteKeyTree(HKEY_CURRENT_USER, trvtest::ProductSubkey(L"WkvCodec").c_str(), entry.c_str());
    }
    saved.clear();
    SetMediaProgramFolder(nullptr);
    SetSettingsKeySuffix(L"");
  }

  // encoder\<name>.dll as a copy of the plug-in, with a description.
  void AddEncoder(const std::wstring& name, const char* description) {
    CopyFileW((trvtest::BinDir() + L"Cordanne.dll").c_str(), (program + L"encoder\\" + name + L".dll").c_str(), FALSE);
    CreateDirectoryW((program + L"encoder\\" + name).c_str(), nullptr);
    trvtest::WriteBytes(program + L"encoder\\" + name + L"\\encoder.txt", description);
    madeKeys.push_back(name);
  }

  // Runs the window on a thread of its own and hands its handle to `drive`.
  INT_PTR Run(const std::function<void(HWND, frmConvertToOpt&)>& drive) {
    OptionsWindowValues values;
    values.programFolder = program.c_str();
    values.codecDownloadUrl = L"https://downloads.example.invalid/codecs.exe";
    values.currentCodecName = &currentCodec;
    INT_PTR result = -1;
    frmConvertToOpt* window = nullptr;
    HANDLE made = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    {
      trvtest::DialogThread thread([&] {
        frmConvertToOpt w(files, values);
        window = &w;
        SetEvent(made);
        result = w.ShowModal();
      });
      WaitForSingleObject(made, 10000);
      HWND w = thread.WaitForDialog();
      EXPECT_NE(w, nullptr);
      if (w && window) drive(w, *window);
      if (w && IsWindow(w)) PostMessageW(w, WM_CLOSE, 0, 0);
      EXPECT_TRUE(thread.Finish(30000));
    }
    CloseHandle(made);
    return result;
  }

  std::vector<std::wstring> Items(HWND combo) {
    std::vector<std::wstring> items;
    const int n = (int)SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (int i = 0; i < n; ++i) items.push_back(ComboItem(combo, i));
    return items;
  }
};

}  // namespace

TEST_F(OptionsLists, EncoderListOffersEncodersProfilesAndTheCodecOffer) {
  AddEncoder(L"MKV (MPEG-4)", kMkvDescription);
  std::vector<std::wstring> items;
  int selected = -1;
  auto look = [&](HWND w, frmConvertToOpt&) {
    items = Items(GetDlgItem(w, kEncoderList));
    selected = (int)SendMessageW(GetDlgItem(w, kEncoderList), CB_GETCURSEL, 0, 0);
  };
  // Without the MP4 encoder the offer comes first.
  Run(look);
  EXPECT_EQ(items, (std::vector<std::wstring>{kOffer, L"MKV (MPEG-4)"}));
  EXPECT_EQ(selected, 0);

  // Without it, a stored entry that is gone falls back to "AVI".
  AddEncoder(L"AVI", "[codec]\r\n.avi\r\nffmpeg.exe\r\n[clistring]\r\n -c:v mpeg4\r\n");
  currentCodec = L"Removed Encoder";
  Run(look);
  EXPECT_EQ(items, (std::vector<std::wstring>{kOffer, L"AVI", L"MKV (MPEG-4)"}));
  EXPECT_EQ(selected, 1);
  EXPECT_EQ(std::wstring(currentCodec.GetText()), L"AVI");

  // The suite's own MP4 encoder comes before "AVI", with nothing stored and
  // with a stored choice that matches no entry (the lookup is case-sensitive).
  AddEncoder(L"MP4 (H264)", "[codec]\r\n.mp4\r\nffmpeg.exe\r\n[clistring]\r\n -c:v libx264\r\n");
  for (const wchar_t* stored : {L"", L"mp4 (h264)"}) {
    currentCodec = stored;
    Run(look);
    EXPECT_EQ(items, (std::vector<std::wstring>{L"AVI", L"MKV (MPEG-4)", L"MP4 (H264)"}));
    EXPECT_EQ(selected, 2) << XString(stored).GetAnsi();
    EXPECT_EQ(std::wstring(currentCodec.GetText()), L"MP4 (H264)");
  }

  // Profiles: keys whose names end with a double quote, listed after the commands.
  const std::wstring profile = L"Small \"MP4 (H264)\"";
  madeKeys.push_back(profile);
  WriteCodecString(profile.c_str(), kCodecEncoderSettings, L"");
  RegWriteDword(1, L"WkvAllowProfiles", HKEY_CURRENT_USER, kProductKey);
  currentCodec = profile.c_str();
  Run(look);
  EXPECT_EQ(items, (std::vector<std::wstring>{L"AVI", L"MKV (MPEG-4)", L"MP4 (H264)",
                                              L"[Create New Profile]", L"[Delete Selected Profile]", profile}));
  EXPECT_EQ(selected, 5);

  RegWriteDword(0, L"WkvAllowProfiles", HKEY_CURRENT_USER, kProductKey);
  Run(look);
  EXPECT_EQ(items.size(), 3u);
  EXPECT_EQ(selected, 2);  // the stored profile is not listed: the MP4 encoder
}

// "Convert >>" only converts with an encoder whose plug-in is loaded: with
// the offer, a profile command or a plug-in that did not load it says why,
// the window stays, and nothing is stored for that entry.
TEST_F(OptionsLists, ConvertWithANonEncoderEntrySaysWhyAndStoresNothing) {
  AddEncoder(L"MKV (MPEG-4)", kMkvDescription);
  struct Case {
    const char* name;
    const wchar_t* stored;  // the remembered entry
    const wchar_t* pick;    // then picked, or null
    const wchar_t* entry;   // selected when "Convert >>" is pressed
    const wchar_t* said;    // part of the box's text
    bool cancelRemembers;   // "Cancel" then stores it as the last entry
  } cases[] = {
      {"the codec offer", L"", nullptr, kOffer, L"is not an encoder", false},
      {"a profile command with nothing loaded", L"", L"[Create New Profile]", L"[Create New Profile]",
       L"is not an encoder", false},
      {"a plug-in that does not load", L"Broken", nullptr, L"Broken", L"could not be loaded", true},
  };
  // A plug-in file that is no library at all.
  ASSERT_TRUE(trvtest::WriteBytes(program + L"encoder\\Broken.dll", "not a library"));
  madeKeys.push_back(L"Broken");
  madeKeys.push_back(L"[Create New Profile]");
  RegWriteDword(1, L"WkvAllowProfiles", HKEY_CURRENT_USER, kProductKey);
  for (const Case& c : cases) {
    apptest::AppBoxRecorder boxes(IDOK);
    currentCodec = c.stored;
    std::wstring selected, lastAfterConvert;
    bool stayed = false;
    const INT_PTR result = Run([&](HWND w, frmConvertToOpt&) {
      HWND list = GetDlgItem(w, kEncoderList);
      if (c.pick) Pick(w, kEncoderList, ComboIndexOf(list, c.pick));
      selected = ComboItem(list, (int)SendMessageW(list, CB_GETCURSEL, 0, 0));
      SendMessageW(w, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      stayed = IsWindow(w) && IsWindowVisible(w);
      lastAfterConvert = ReadProductString(LastCodecValueName().GetText());
      SendMessageW(w, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    EXPECT_EQ(selected, c.entry) << c.name;
    EXPECT_TRUE(stayed) << c.name;
    EXPECT_EQ(result, 0) << c.name;
    const std::vector<apptest::SeenBox> seen = boxes.Boxes();
    ASSERT_EQ(seen.size(), 1u) << c.name;
    EXPECT_NE(seen[0].text.find(c.entry), std::wstring::npos) << c.name;
    EXPECT_NE(seen[0].text.find(c.said), std::wstring::npos) << c.name;
    EXPECT_EQ(seen[0].caption, L"Trevalo Halberon");
    EXPECT_EQ(seen[0].style & MB_ICONMASK, (UINT)MB_ICONEXCLAMATION);
    EXPECT_TRUE(lastAfterConvert.empty()) << c.name;
    EXPECT_EQ(ReadProductString(LastCodecValueName().GetText()), c.cancelRemembers ? c.entry : L"")
        << c.name;
    EXPECT_TRUE(ReadCodecString(c.entry, kCodecEncoderSettings).IsEmpty()) << c.name;
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kProductKey, LastCodecValueName().GetText());
  }
}

TEST_F(OptionsLists, OutputListReadsTenHistoryValuesAndShowsTheEntrysValue) {
  AddEncoder(L"MKV (MPEG-4)", kMkvDescription);
  for (int n = 0; n < 12; ++n)
    RegWriteString((L"C:\\Out" + std::to_wstring(n % 5 == 3 ? 1 : n) + L"\\{_._}[origfilename]").c_str(),
                   LastFolderValueName(n).GetText(), HKEY_CURRENT_USER, kProductKey);
  std::vector<std::wstring> items;
  currentCodec = L"MKV (MPEG-4)";
  Run([&](HWND w, frmConvertToOpt&) { items = Items(GetDlgItem(w, kOutputList)); });
  const std::vector<std::wstring> expected = {
      L"Edit Dynamic Naming", L"Existing Source Folder(s)", L"Single Folder", L"Preserve Source Path",
      L"[origdrive]{_._}[origpath]\\[origfilename]",  // the entry's own value, on top
      L"C:\\Out0\\{_._}[origfilename]", L"C:\\Out1\\{_._}[origfilename]", L"C:\\Out2\\{_._}[origfilename]",
      L"C:\\Out4\\{_._}[origfilename]", L"C:\\Out5\\{_._}[origfilename]", L"C:\\Out6\\{_._}[origfilename]",
      L"C:\\Out7\\{_._}[origfilename]", L"C:\\Out9\\{_._}[origfilename]"};
  EXPECT_EQ(items, expected);
}

TEST_F(OptionsLists, OutputValuesAreStoredAsRootAndNaming) {
  AddEncoder(L"MKV (MPEG-4)", kMkvDescription);
  struct Case {
    const wchar_t* value;
    uint32_t mode;
    const wchar_t* root;
    const wchar_t* naming;
  } cases[] = {
      {L"C:\\Out\\{_._}[title]", 2, L"C:\\Out\\", L"[title]"},
      {L"C:\\Plain\\", 1, L"C:\\Plain\\", L""},
      {L"C:\\A{_._}x{_._}y", 1, L"C:\\A", L""},
  };
  currentCodec = L"MKV (MPEG-4)";
  for (const Case& c : cases) {
    RegWriteString(c.value, LastFolderValueName(0).GetText(), HKEY_CURRENT_USER, kProductKey);
    Run([&](HWND w, frmConvertToOpt&) {
      Pick(w, kOutputList, ComboIndexOf(GetDlgItem(w, kOutputList), c.value));
      PostMessageW(w, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      for (DWORD t = GetTickCount(); IsWindow(w) && GetTickCount() - t < 20000;) Sleep(50);
    });
    EXPECT_EQ(ReadCodecDword(L"MKV (MPEG-4)", kCodecOutputMode), c.mode) << XString(c.value).GetAnsi();
    EXPECT_EQ(std::wstring(ReadCodecString(L"MKV (MPEG-4)", kCodecOutputRoot).GetText()), c.root);
    EXPECT_EQ(std::wstring(ReadCodecString(L"MKV (MPEG-4)", kCodecDynamicNaming).GetText()), c.naming);
  }
}

// An entry whose plug-in does not load shows no page, but the output the
// user sees for it is what a later conversion uses: leaving stores it for the
// entry, whose encoder settings stay as they were.
TEST_F(OptionsLists, EntryWithoutPluginStillStoresItsOutput) {
  AddEncoder(L"MKV (MPEG-4)", kMkvDescription);
  trvtest::WriteBytes(program + L"encoder\\Broken.dll", std::string(4000, 'x'));
  madeKeys.push_back(L"Broken");
  WriteCodecString(L"Broken", kCodecEncoderSettings, L" -cli_cmd=\"kept\"");
  currentCodec = L"Broken";
  Run([&](HWND w, frmConvertToOpt&) {
    EXPECT_EQ(Page(w), nullptr);
    RegWriteString(L"", LastFolderValueName(0).GetText(), HKEY_CURRENT_USER, kProductKey);
    Pick(w, kOutputList, ComboIndexOf(GetDlgItem(w, kOutputList), L"Existing Source Folder(s)"));
    PostMessageW(w, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    for (DWORD t = GetTickCount(); IsWindow(w) && GetTickCount() - t < 20000;) Sleep(50);
  });
  EXPECT_EQ(ReadCodecDword(L"Broken", kCodecOutputMode), 2u);
  EXPECT_EQ(std::wstring(ReadCodecString(L"Broken", kCodecOutputRoot).GetText()), L"[origdrive]");
  EXPECT_EQ(std::wstring(ReadCodecString(L"Broken", kCodecEncoderSettings).GetText()), L" -cli_cmd=\"kept\"");
}

TEST_F(OptionsLists, SwitchingShowsTheChangedNoticeAndTheStoredStates) {
  AddEncoder(L"MKV (MPEG-4)", kMkvDescription);
  AddEncoder(L"MP4 (H264)", "[codec]\r\n.mp4\r\nffmpeg.exe\r\n[clistring]\r\n -c:v libx264\r\n");
  WriteOutputSettings(L"MKV (MPEG-4)", XString(L"C:\\Elsewhere\\{_._}[origfilename]"), XString(L""));
  currentCodec = L"MP4 (H264)";
  Run([&](HWND w, frmConvertToOpt& window) {
    EXPECT_FALSE(window.ChangedNotice().PopupVisible());  // never for the first entry
    Pick(w, kEncoderList, 0);  // MKV: another output value
    bool shown = false;
    for (DWORD t = GetTickCount(); !shown && GetTickCount() - t < 3000; Sleep(20))
      shown = window.ChangedNotice().PopupVisible();
    EXPECT_TRUE(shown);
    MoveSlider(PageChildren(Page(w), TRACKBAR_CLASSW).at(0), 0);
    Pick(w, kEncoderList, 1);
    Pick(w, kEncoderList, 0);  // back: the page shows what was stored for it
    EXPECT_EQ(Position(PageChildren(Page(w), TRACKBAR_CLASSW).at(0)), 0);
  });
  EXPECT_EQ(std::wstring(ReadCodecString(L"MKV (MPEG-4)", kCodecEncoderSettings).GetText()),
            L" -cli_cmd=\" -c:v mpeg4 -q:v 2\" -selection=\"0\"");
}

TEST_F(OptionsLists, EffectsAreOffForEntriesThatTakeNone) {
  AddEncoder(L"MKV (MPEG-4)", kMkvDescription);
  AddEncoder(L"[ReplayGain]", ".wav\r\n");
  currentCodec = L"MKV (MPEG-4)";
  Run([&](HWND w, frmConvertToOpt&) {
    HWND add = GetDlgItem(w, 1040);
    EXPECT_TRUE(IsWindowEnabled(add));
    Pick(w, kEncoderList, ComboIndexOf(GetDlgItem(w, kEncoderList), L"[ReplayGain]"));
    EXPECT_FALSE(IsWindowEnabled(add));
    Pick(w, kEncoderList, ComboIndexOf(GetDlgItem(w, kEncoderList), L"MKV (MPEG-4)"));
    EXPECT_TRUE(IsWindowEnabled(add));
  });
}

TEST_F(OptionsLists, DeclinedCodecOfferKeepsTheLoadedEntry) {
  AddEncoder(L"MKV (MPEG-4)", kMkvDescription);
  currentCodec = L"MKV (MPEG-4)";
  Run([&](HWND w, frmConvertToOpt& window) {
    HWND page = Page(w);
    ASSERT_NE(page, nullptr);
    // The question comes up inside the pick; answer it from here.
    std::thread answer([&] {
      for (DWORD t = GetTickCount(); GetTickCount() - t < 20000; Sleep(50)) {
        HWND box = FindWindowW(L"#32770", L"Trevalo Halberon");
        if (box && box != w) {
          PostMessageW(box, WM_COMMAND, IDNO, 0);
          return;
        }
      }
    });
    Pick(w, kEncoderList, 0);
    answer.join();
    EXPECT_EQ(ComboItem(GetDlgItem(w, kEncoderList), (int)SendMessageW(GetDlgItem(w, kEncoderList), CB_GETCURSEL, 0, 0)),
              L"MKV (MPEG-4)");
    EXPECT_TRUE(IsWindow(page));
    EXPECT_EQ(std::wstring(window.LoadedEntryName().GetText()), L"MKV (MPEG-4)");
  });
}

TEST_F(OptionsLists, OutputCommandsMakeTheirValues) {
  AddEncoder(L"MKV (MPEG-4)", kMkvDescription);
  currentCodec = L"MKV (MPEG-4)";
  const std::wstring out = root / L"Out";
  ASSERT_TRUE(CreateDirectoryW(out.c_str(), nullptr));
  struct Case {
    const wchar_t* command;
    bool cancel;
    std::wstring value;
  } cases[] = {
      {L"Single Folder", false, out + L"\\{_._}[origfilename]"},
      {L"Preserve Source Path", false, out + L"\\{_._}[origpath]\\[origfilename]"},
      {L"Single Folder", true, L"[origdrive]{_._}[origpath]\\[origfilename]"},
      {L"Existing Source Folder(s)", false, L"[origdrive]{_._}[origpath]\\[origfilename]"},
  };
  for (const Case& c : cases) {
    std::wstring selected;
    const bool picks = std::wstring(c.command) != L"Existing Source Folder(s)";
    Run([&](HWND w, frmConvertToOpt&) {
      HWND list = GetDlgItem(w, kOutputList);
      {
        std::unique_ptr<trvtest::DialogAnswer> answer;
        if (picks)
          answer.reset(new trvtest::DialogAnswer(trvtest::kDialogIdFileNameEdit, kEncoderList, [&](HWND picker) {
            HWND box = GetDlgItem(picker, trvtest::kDialogIdFileNameCombo);
            if (!box) box = GetDlgItem(picker, trvtest::kDialogIdFileNameEdit);
            SetWindowTextW(box, out.c_str());
            PostMessageW(picker, WM_COMMAND, MAKEWPARAM(c.cancel ? IDCANCEL : IDOK, BN_CLICKED), 0);
          }));
        Pick(w, kOutputList, ComboIndexOf(list, c.command));
      }
      selected = ComboItem(list, (int)SendMessageW(list, CB_GETCURSEL, 0, 0));
    });
    EXPECT_EQ(selected, c.value) << XString(c.command).GetAnsi() << (c.cancel ? " cancelled" : "");
  }
}

TEST_F(OptionsLists, DynamicNamingEditsTheCurrentValue) {
  AddEncoder(L"MKV (MPEG-4)", kMkvDescription);
  currentCodec = L"MKV (MPEG-4)";
  std::wstring selected;
  Run([&](HWND w, frmConvertToOpt&) {
    HWND list = GetDlgItem(w, kOutputList);
    {
      trvtest::DialogAnswer answer(1040 /* the naming template */, kEncoderList, [&](HWND naming) {
        SetDlgItemTextW(naming, 1042, L"C:\\Base\\");
        SetDlgItemTextW(naming, 1040, L"[title] - [origfilename]");
        PostMessageW(naming, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      });
      Pick(w, kOutputList, ComboIndexOf(list, L"Edit Dynamic Naming"));
    }
    selected = ComboItem(list, (int)SendMessageW(list, CB_GETCURSEL, 0, 0));
  });
  EXPECT_EQ(selected, L"C:\\Base\\{_._}[title] - [origfilename]");
}

// List / Rename shows the outputs of the value the window shows: it is
// stored for the entry before the list reads it.
TEST_F(OptionsLists, ListRenameShowsTheShownOutputValue) {
  AddEncoder(L"MKV (MPEG-4)", kMkvDescription);
  currentCodec = L"MKV (MPEG-4)";
  const std::wstring value = L"C:\\Out\\{_._}[origfilename]";
  RegWriteString(value.c_str(), LastFolderValueName(0).GetText(), HKEY_CURRENT_USER, kProductKey);
  std::vector<std::wstring> cells;
  Run([&](HWND w, frmConvertToOpt&) {
    Pick(w, kOutputList, ComboIndexOf(GetDlgItem(w, kOutputList), value));
    {
      trvtest::DialogAnswer answer(1008 /* the list of outputs */, kEncoderList, [&](HWND lr) {
        for (int column = 0; column < 4; ++column) {
          std::vector<wchar_t> buffer(4096, 0);
          LVITEMW item = {};
          item.iSubItem = column;
          item.pszText = buffer.data();
          item.cchTextMax = (int)buffer.size();
          SendMessageW(GetDlgItem(lr, 1008), LVM_GETITEMTEXTW, 0, (LPARAM)&item);
          cells.push_back(buffer.data());
        }
        PostMessageW(lr, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      });
      SendMessageW(w, WM_COMMAND, MAKEWPARAM(kListRename, BN_CLICKED), (LPARAM)GetDlgItem(w, kListRename));
    }
    EXPECT_EQ(WindowText(GetDlgItem(w, kListRename)), L"1 File");
  });
  EXPECT_EQ(std::wstring(ReadCodecString(L"MKV (MPEG-4)", kCodecOutputRoot).GetText()), L"C:\\Out\\");
  bool listed = false;
  for (const std::wstring& c : cells) listed = listed || c.find(L"C:\\Out\\clip") != std::wstring::npos;
  EXPECT_TRUE(listed) << XString(cells.empty() ? L"" : (cells[0] + L" | " + cells[1] + L" | " + cells[2] + L" | " + cells[3]).c_str()).GetAnsi();
}

// A new profile is listed last and loaded; its key comes with its first
// store. Deleting it removes its key tree and loads the first entry.
TEST_F(OptionsLists, ProfilesAreCreatedAndDeleted) {
  AddEncoder(L"MKV (MPEG-4)", kMkvDescription);
  AddEncoder(L"MP4 (H264)", "[codec]\r\n.mp4\r\nffmpeg.exe\r\n[clistring]\r\n -c:v libx264\r\n");
  RegWriteDword(1, L"WkvAllowProfiles", HKEY_CURRENT_USER, kProductKey);
  currentCodec = L"MKV (MPEG-4)";
  const std::wstring profile = L"Archive \"MKV (MPEG-4)\"";
  madeKeys.push_back(profile);
  std::vector<std::wstring> items;
  Run([&](HWND w, frmConvertToOpt& window) {
    HWND list = GetDlgItem(w, kEncoderList);
    {
      trvtest::DialogAnswer answer(1042 /* the profile name */, kEncoderList, [&](HWND dialog) {
        SendMessageW(GetDlgItem(dialog, 1042), WM_SETTEXT, 0, (LPARAM)L"Archive");
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(dialog, IDOK));
      });
      Pick(w, kEncoderList, ComboIndexOf(list, L"[Create New Profile]"));
    }
    items = Items(list);
    EXPECT_EQ(ComboItem(list, (int)SendMessageW(list, CB_GETCURSEL, 0, 0)), profile);
    EXPECT_EQ(std::wstring(window.LoadedEntryName().GetText()), profile);
    EXPECT_NE(Page(w), nullptr);
    PostMessageW(w, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    for (DWORD t = GetTickCount(); IsWindow(w) && GetTickCount() - t < 20000;) Sleep(50);
  });
  EXPECT_EQ(items.back(), profile);
  EXPECT_FALSE(ReadCodecString(profile.c_str(), kCodecEncoderSettings).IsEmpty());

  currentCodec = profile.c_str();
  Run([&](HWND w, frmConvertToOpt& window) {
    HWND list = GetDlgItem(w, kEncoderList);
    Pick(w, kEncoderList, ComboIndexOf(list, L"[Delete Selected Profile]"));
    EXPECT_EQ(ComboIndexOf(list, profile), -1);
    EXPECT_EQ(SendMessageW(list, CB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(std::wstring(window.LoadedEntryName().GetText()), ComboItem(list, 0));
  });
  HKEY key = nullptr;
  EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, (trvtest::ProductSubkey(L"WkvCodec") + L"\\" + profile).c_str(),
                          0, KEY_READ, &key),
            ERROR_SUCCESS);
  if (key) RegCloseKey(key);
}

// The banner's Close button leaves without storing anything, on the next
// tick of the window's timer.
TEST_F(OptionsLists, BannerCloseButtonStoresNothing) {
  AddEncoder(L"MKV (MPEG-4)", kMkvDescription);
  currentCodec = L"MKV (MPEG-4)";
  const INT_PTR result = Run([&](HWND w, frmConvertToOpt&) {
    HWND close = nullptr;
    for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
      if (WindowText(c) == L"Close") close = c;
    ASSERT_NE(close, nullptr);
    RECT r;
    GetWindowRect(close, &r);
    POINT centre = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    POINT client = centre;
    ScreenToClient(w, &client);
    // Pressed and released with the pointer held over the button: the
    // display may hand the window's thread a moved pointer late.
    for (DWORD t = GetTickCount(); IsWindow(w) && GetTickCount() - t < 20000;) {
      SetCursorPos(centre.x, centre.y);
      Sleep(300);
      PostMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(client.x, client.y));
      Sleep(300);
      PostMessageW(w, WM_LBUTTONUP, 0, MAKELPARAM(client.x, client.y));
      for (DWORD u = GetTickCount(); IsWindow(w) && GetTickCount() - u < 1500;) Sleep(50);
    }
    EXPECT_FALSE(IsWindow(w));
  });
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(ReadProductString(LastCodecValueName().GetText()).empty());
  EXPECT_TRUE(ReadCodecString(L"MKV (MPEG-4)", kCodecEncoderSettings).IsEmpty());
}

// A history value shows its naming preview in coloured runs after its icon;
// a network value gets the Windows folder's icon; the disabled look says
// that no output is needed.
TEST_F(OptionsLists, HistoryEntriesShowColouredPreviewsAndIcons) {
  AddEncoder(L"MKV (MPEG-4)", kMkvDescription);
  currentCodec = L"MKV (MPEG-4)";
  const std::wstring named = L"C:\\Out\\{_._}[title] - [origfilename]";
  const std::wstring network = L"\\\\server\\share\\{_._}[origfilename]";
  RegWriteString(named.c_str(), LastFolderValueName(0).GetText(), HKEY_CURRENT_USER, kProductKey);
  RegWriteString(network.c_str(), LastFolderValueName(1).GetText(), HKEY_CURRENT_USER, kProductKey);
  Run([&](HWND w, frmConvertToOpt& window) {
    OutputLocationList& list = window.OutputList();
    const int at = ComboIndexOf(GetDlgItem(w, kOutputList), named);
    ASSERT_GE(at, 4);
    const XDropListItem& item = *list.items.GetAt(at);
    ASSERT_GE(item.look.texts.count, 2);
    std::vector<COLORREF> colours;
    for (int64_t i = 0; i < item.look.texts.count; ++i)
      colours.push_back(static_cast<DrawListTextElement*>(item.look.texts.data[i])->colour);
    EXPECT_NE(std::find_if(colours.begin(), colours.end(), [&](COLORREF c) { return c != colours[0]; }),
              colours.end())
        << "the labels stand out from the text around them";
    EXPECT_EQ(item.look.icons.count, 1);
    const XDropListItem& remote = *list.items.GetAt(ComboIndexOf(GetDlgItem(w, kOutputList), network));
    EXPECT_EQ(remote.look.icons.count, 1);
    ASSERT_EQ(item.disabledLook.texts.count, 1);
    EXPECT_EQ(std::wstring(static_cast<DrawListTextElement*>(item.disabledLook.texts.data[0])->text.GetText()),
              L"[Not Required]");
  });
}
