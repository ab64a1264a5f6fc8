// The sub-encoder dialog under Xvfb, hosted in the test process on a program
// folder of its own: an encoder folder of logging stub plug-ins (and the
// multi-encoder itself, which must not be offered), one effect plug-in. The
// dialog is driven by the messages its controls send, and the stubs' log
// shows what it asked of the plug-ins it hosted.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "AppBoxRecorder.h"
#include "CodecDiscovery.h"
#include "DialogAnswer.h"
#include "DialogThread.h"
#include "DspEffectChain.h"
#include "EffectHost.h"
#include "Registry.h"
#include "SubEncoderDialog.h"
#include "SubEncoderPage.h"
#include "SubEncoderSettings.h"
#include "TandrelHost.h"
#include "TestSupport.h"

using apptest::ShownMenus;
using apptest::WindowText;
using apptest::WaitUntil;

namespace {

constexpr int kEncoders = 1005;
constexpr int kOutputs = 1010;
constexpr int kAddEffect = 1014;
constexpr int kEffectPageEdit = 5001;

std::wstring ComboItem(HWND combo, int i) {
  const LRESULT n = SendMessageW(combo, CB_GETLBTEXTLEN, i, 0);
  if (n < 0) return std::wstring();
  std::wstring s((size_t)n + 1, L'\0');
  SendMessageW(combo, CB_GETLBTEXT, i, (LPARAM)&s[0]);
  s.resize((size_t)n);
  return s;
}

std::vector<std::wstring> ComboItems(HWND combo) {
  std::vector<std::wstring> items;
  const int n = (int)SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (int i = 0; i < n; ++i) items.push_back(ComboItem(combo, i));
  return items;
}

std::wstring ComboSelection(HWND combo) {
  return ComboItem(combo, (int)SendMessageW(combo, CB_GETCURSEL, 0, 0));
}

// A pick in one of the dialog's lists, with the notification the list sends.
void Pick(HWND dialog, int id, const std::wstring& text) {
  HWND combo = GetDlgItem(dialog, id);
  const std::vector<std::wstring> items = ComboItems(combo);
  int index = -1;
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i] == text) index = (int)i;
  ASSERT_GE(index, 0) << XString(text.c_str()).GetAnsi();
  SendMessageW(combo, CB_SETCURSEL, index, 0);
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), (LPARAM)combo);
}

// The hosted stub's page and the field it keeps its settings in.
HWND StubPage(HWND dialog) { return FindWindowExW(dialog, nullptr, L"Static", L"stub page"); }
HWND StubField(HWND dialog) {
  HWND page = StubPage(dialog);
  return page ? GetWindow(page, GW_CHILD) : nullptr;
}


void Key(HWND w, WPARAM key) {
  PostMessageW(w, WM_KEYDOWN, key, 0);
  Sleep(100);
}

// Opens the effect menu with the dialog's "Add" button and its sub-menu with
// the keys. A busy machine may let a key reach the menu before its loop
// runs: the menu is then closed and opened again.
bool OpenEffectSubMenu(HWND w) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    PostMessageW(w, WM_COMMAND, MAKEWPARAM(kAddEffect, BN_CLICKED), (LPARAM)GetDlgItem(w, kAddEffect));
    if (!WaitUntil([] { return ShownMenus().size() == 1; })) return false;
    Sleep(300);
    Key(w, VK_DOWN);
    Key(w, VK_RIGHT);
    if (WaitUntil([] { return ShownMenus().size() == 2; }, 4000)) return true;
    for (int i = 0; i < 3 && !ShownMenus().empty(); ++i) Key(w, VK_ESCAPE);
    if (!WaitUntil([] { return ShownMenus().empty(); })) return false;
  }
  return false;
}

struct Entry {
  std::wstring name, settings, output, chain;
};

struct Outcome {
  int result = -1;
  Entry entry;
};

class SubEncoderDialog : public ::testing::Test {
 protected:
  apptest::EffectFolder folder;  // the program folder, with DSPs\ and the call log

  void SetUp() override {
    folder.AddEffect(L"Echo", true);
    const std::wstring encoders = folder.Path() + L"encoder\\";
    ASSERT_TRUE(CreateDirectoryW(encoders.c_str(), nullptr));
    const std::wstring fixtures = trvtest::BinDir() + L"multi_encoder_fixtures\\";
    for (const wchar_t* name : {L"Stub", L"Other"})
      ASSERT_TRUE(CopyFileW((fixtures + L"stub_encoder.dll").c_str(),
                            (encoders + name + L".dll").c_str(), FALSE));
    ASSERT_TRUE(CopyFileW((fixtures + L"stub_nocreate.dll").c_str(), (encoders + L"Broken.dll").c_str(), FALSE));
    ASSERT_TRUE(CopyFileW((trvtest::BinDir() + L"encoder\\[Tandrel].dll").c_str(),
                          (encoders + L"[Tandrel].dll").c_str(), FALSE));
    SetMediaProgramFolder(folder.Path().c_str());
    SetRegistryRoot(HKEY_CURRENT_USER, L"Software\\Morvane\\TrevaloVideo");
  }
  void TearDown() override { SetMediaProgramFolder(L""); }

  // The encoder plug-ins' calls in order (the effect's are left out).
  std::vector<std::string> EncoderCalls() const {
    std::vector<std::string> calls;
    for (const std::string& c : folder.Calls())
      if (c.rfind("Echo:", 0) != 0) calls.push_back(c);
    return calls;
  }

  // Runs the dialog for the entry on a thread of its own, drives it, and
  // waits for it to end; with the result, the four texts it handed back.
  Outcome Run(const Entry& in, const std::function<void(HWND)>& drive) {
    Outcome out;
    tandrel::frmConvertToOpt dialog(in.name.c_str(), in.settings.c_str(), in.output.c_str(),
                                    in.chain.c_str(), folder.Path().c_str());
    {
      trvtest::DialogThread thread([&] { out.result = dialog.Run(nullptr); });
      HWND w = thread.WaitForDialog();
      EXPECT_NE(w, nullptr);
      if (w) drive(w);
      EXPECT_TRUE(thread.Finish(30000));
    }
    if (out.result == 1)
      out.entry = {dialog.EncoderName().GetText(), dialog.EncoderSettings().GetText(),
                   dialog.OutputOptions().GetText(), dialog.EffectChain().GetText()};
    return out;
  }
};

}  // namespace

TEST_F(SubEncoderDialog, OkHandsBackTheShownEncodersPageOutputAndEffects) {
  const std::wstring out = folder.Path() + L"Out";
  ASSERT_TRUE(CreateDirectoryW(out.c_str(), nullptr));
  std::vector<std::wstring> offered;
  const Outcome done = Run({L"Stub", L"first", L" -tofolder=\"C:\\Before\\\" -dynamic=\"[title]\"", L""},
                           [&](HWND w) {
    EXPECT_EQ(WindowText(w), L"Trevalo: [Tandrel]");
    HWND encoders = GetDlgItem(w, kEncoders);
    offered = ComboItems(encoders);
    EXPECT_EQ(ComboSelection(encoders), L"Stub");
    EXPECT_EQ(WindowText(StubField(w)), L"first") << "the page opens with the entry's settings";
    RECT placed, expected = {21, 33, 0, 0};
    GetWindowRect(StubPage(w), &placed);
    MapWindowPoints(nullptr, w, (POINT*)&placed, 2);
    MapDialogRect(w, &expected);
    EXPECT_EQ(placed.left, expected.left);
    EXPECT_EQ(placed.top, expected.top);
    EXPECT_EQ(ComboSelection(GetDlgItem(w, kOutputs)), L"C:\\Before\\{_._}[title]");

    // Another encoder starts empty; back on the first, its edits are gone too.
    Pick(w, kEncoders, L"Other");
    EXPECT_EQ(WindowText(StubField(w)), L"");
    SetWindowTextW(StubField(w), L"other edited");
    Pick(w, kEncoders, L"Stub");
    EXPECT_EQ(WindowText(StubField(w)), L"");
    SetWindowTextW(StubField(w), L"-crf=\"20\"");

    {
      trvtest::DialogAnswer answer(trvtest::kDialogIdFileNameEdit, kEncoders, [&](HWND picker) {
        HWND box = GetDlgItem(picker, trvtest::kDialogIdFileNameCombo);
        if (!box) box = GetDlgItem(picker, trvtest::kDialogIdFileNameEdit);
        SetWindowTextW(box, out.c_str());
        PostMessageW(picker, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      });
      Pick(w, kOutputs, L"Single Folder");
    }
    EXPECT_EQ(ComboSelection(GetDlgItem(w, kOutputs)), out + L"\\{_._}[origfilename]");

    ASSERT_TRUE(OpenEffectSubMenu(w));
    PostMessageW(w, WM_KEYDOWN, VK_RETURN, 0);
    ASSERT_TRUE(WaitUntil([] { return ShownMenus().empty(); }));
    HWND settings = apptest::WaitForDialogTitled(L"Trevalo DSP Settings: Echo");
    ASSERT_NE(settings, nullptr);
    SetWindowTextW(GetDlgItem(settings, kEffectPageEdit), L"-gain=\"3\"");
    // Cancel and Escape do nothing in this build of the settings dialog.
    PostMessageW(settings, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    Sleep(300);
    EXPECT_TRUE(IsWindow(settings));
    PostMessageW(settings, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(settings); }));
    Sleep(apptest::ShotHoldMs());
    PostMessageW(w, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  EXPECT_EQ(offered, (std::vector<std::wstring>{L"Broken", L"Other", L"Stub"}))
      << "sorted, and never a plug-in whose name begins with \"[\"";
  ASSERT_EQ(done.result, 1);
  EXPECT_EQ(done.entry.name, L"Stub");
  EXPECT_EQ(done.entry.settings, L"-crf=\"20\"");
  EXPECT_EQ(done.entry.output, L" -tofolder=\"" + out + L"\\\" -dynamic=\"[origfilename]\"");
  XKeyedStrings effects;
  effects.Add(L"Echo", L"-gain=\"3\"");
  EXPECT_EQ(done.entry.chain, BuildDspEffectChain(effects).GetText());
  EXPECT_EQ(EncoderCalls(), (std::vector<std::string>{
                                "Stub:create", "Stub:show first", "Stub:remove first", "Stub:destroy",
                                "Other:create", "Other:show ", "Other:remove other edited",
                                "Other:destroy", "Stub:create", "Stub:show ",
                                "Stub:remove -crf=\"20\"", "Stub:destroy"}));
}

TEST_F(SubEncoderDialog, CancelHandsBackNothingButStillTakesDownTheHostedPage) {
  const Outcome done = Run({L"Stub", L"kept", L"", L""}, [&](HWND w) {
    SetWindowTextW(StubField(w), L"typed");
    PostMessageW(w, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  EXPECT_EQ(done.result, 0);
  EXPECT_EQ(EncoderCalls(),
            (std::vector<std::string>{"Stub:create", "Stub:show kept", "Stub:remove typed", "Stub:destroy"}));
}

TEST_F(SubEncoderDialog, AnEntryWhoseEncoderIsNotOfferedOpensOnTheFirstWithItsSettings) {
  apptest::AppBoxRecorder boxes;
  const Outcome done = Run({L"Gone", L"carried", L" -dynamic=\"[title]\"", L""}, [&](HWND w) {
    EXPECT_EQ(ComboSelection(GetDlgItem(w, kEncoders)), L"Broken");
    EXPECT_EQ(StubPage(w), nullptr) << "the first encoder cannot be loaded: no page";
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_NE(boxes.Boxes()[0].text.find(L"'Broken' could not be loaded"), std::wstring::npos);
    // Only a naming template: the root is the source drive.
    EXPECT_EQ(ComboSelection(GetDlgItem(w, kOutputs)), L"[origdrive]{_._}[title]");
    PostMessageW(w, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  ASSERT_EQ(done.result, 1);
  EXPECT_EQ(done.entry.name, L"Gone");
  EXPECT_EQ(done.entry.settings, L"carried");
  EXPECT_EQ(done.entry.output, L" -tofolder=\"[origdrive]\" -dynamic=\"[title]\"");
  EXPECT_EQ(done.entry.chain, L"");
}

// An encoder that cannot be loaded leaves the entry as it was, and the user
// hears of it, instead of the entry losing its settings without a word.
TEST_F(SubEncoderDialog, AnEncoderThatCannotBeLoadedKeepsTheEntrysEncoderAndSettings) {
  apptest::AppBoxRecorder boxes;
  const Outcome done = Run({L"Stub", L"keep me", L"", L""}, [&](HWND w) {
    Pick(w, kEncoders, L"Broken");
    const std::vector<apptest::SeenBox> seen = boxes.Boxes();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NE(seen[0].text.find(L"'Broken' could not be loaded"), std::wstring::npos);
    EXPECT_NE(seen[0].text.find(L"'Stub'"), std::wstring::npos);
    EXPECT_EQ(seen[0].owner, w);
    EXPECT_EQ(ComboSelection(GetDlgItem(w, kEncoders)), L"Stub");
    EXPECT_EQ(WindowText(StubField(w)), L"keep me") << "the entry's encoder is shown again";
    PostMessageW(w, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  ASSERT_EQ(done.result, 1);
  EXPECT_EQ(done.entry.name, L"Stub");
  EXPECT_EQ(done.entry.settings, L"keep me");
  EXPECT_EQ(EncoderCalls(), (std::vector<std::string>{
                                "Stub:create", "Stub:show keep me", "Stub:remove keep me",
                                "Stub:destroy", "Broken:create", "Stub:create", "Stub:show keep me",
                                "Stub:remove keep me", "Stub:destroy"}));
}

TEST_F(SubEncoderDialog, AnEncoderFolderWithNothingToOfferReturnsTheEntryUnchanged) {
  for (const wchar_t* name : {L"Stub", L"Other", L"Broken"})
    ASSERT_TRUE(DeleteFileW((folder.Path() + L"encoder\\" + name + L".dll").c_str()));
  apptest::AppBoxRecorder boxes;
  const Outcome done = Run({L"Stub", L"as it was", L"", L""}, [&](HWND w) {
    EXPECT_EQ(SendMessageW(GetDlgItem(w, kEncoders), CB_GETCOUNT, 0, 0), 0)
        << "[Tandrel].dll alone offers nothing";
    EXPECT_EQ(StubPage(w), nullptr);
    PostMessageW(w, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  ASSERT_EQ(done.result, 1);
  EXPECT_EQ(done.entry.name, L"Stub");
  EXPECT_EQ(done.entry.settings, L"as it was");
  EXPECT_TRUE(boxes.Boxes().empty()) << "nothing was chosen, so nothing failed";
  EXPECT_TRUE(EncoderCalls().empty());
}

// "Add Encoder" on the page, in this process: the new entry's dialog opens
// on the first encoder of the folder, which cannot be loaded. Confirmed
// without an encoder that loaded, no blank entry is added and the user hears
// why; an encoder picked and loaded makes the entry.
TEST_F(SubEncoderDialog, AnAddedEntryStaysOnlyWithAnEncoderThatLoaded) {
  struct Case {
    bool onlyBroken;   // the folder offers nothing but the broken encoder
    const wchar_t* pick;  // the encoder picked before OK, or none
    const wchar_t* settings;
  } cases[] = {{false, nullptr, L""},
               {false, L"Stub",
                L" -enc1=\"Stub=\" -encMopt1=\" -tofolder={mqt}[origdrive]{mqt}"
                L" -dynamic={mqt}[origpath]\\[origfilename]{mqt}\""},
               {true, nullptr, L""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pick ? "picked" : c.onlyBroken ? "only the broken one" : "first one broken");
    if (c.onlyBroken) {
      for (const wchar_t* name : {L"Stub", L"Other"})
        ASSERT_TRUE(DeleteFileW((folder.Path() + L"encoder\\" + name + L".dll").c_str()));
    }
    apptest::AppBoxRecorder boxes;
    tandreltest::HostWindow host;
    tandrel::frmEncoderSettings page;
    ASSERT_TRUE(page.Show(host.hwnd, 10, 10, L""));
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread driver([&] {
      for (DWORD t = GetTickCount(); GetTickCount() - t < 30000; Sleep(50)) {
        HWND dialog = FindWindowW(L"#32770", L"Trevalo: [Tandrel]");
        if (!dialog || !IsWindowVisible(dialog)) continue;
        Sleep(300);
        if (c.pick) Pick(dialog, kEncoders, c.pick);
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        break;
      }
      SetEvent(done);
    });
    PostMessageW(page.hwnd, WM_COMMAND, MAKEWPARAM(1004, BN_CLICKED), (LPARAM)GetDlgItem(page.hwnd, 1004));
    while (WaitForSingleObject(done, 0) != WAIT_OBJECT_0) trvtest::PumpRounds(1);
    driver.join();
    CloseHandle(done);
    trvtest::PumpRounds(3);
    XString text;
    page.BuildSettings(text, ENC_PEEK_SETTINGS);
    EXPECT_EQ(std::wstring(text.GetText()), c.settings);
    EXPECT_EQ(page.EncoderList().GetCount(), c.pick ? 1 : 0);
    EXPECT_EQ(IsWindowEnabled(GetDlgItem(page.hwnd, 1005)) != 0, c.pick != nullptr);
    const std::vector<apptest::SeenBox> seen = boxes.Boxes();
    ASSERT_GE(seen.size(), 1u);
    EXPECT_NE(seen[0].text.find(L"'Broken' could not be loaded"), std::wstring::npos);
    if (c.pick) {
      EXPECT_EQ(seen.size(), 1u);
    } else {
      ASSERT_EQ(seen.size(), 2u);
      EXPECT_EQ(seen[1].text, L"No encoder could be loaded, so the entry was not added.");
      EXPECT_EQ(seen[1].owner, page.hwnd);
    }
  }
}
