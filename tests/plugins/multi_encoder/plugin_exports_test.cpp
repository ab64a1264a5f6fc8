// The built plug-in through its four exports: the page reads a settings
// string into its list and hands back the normalised string; peeking leaves
// the page, taking closes it.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <thread>

#include "TandrelHost.h"

using tandreltest::HostedTandrel;

namespace {

struct Normalised {
  const wchar_t* given;
  const wchar_t* expected;
  int rows;
};

const Normalised kNormalised[] = {
    {L"", L"", 0},
    // Numbers are read up to the first one that is absent.
    {L" -enc1=\"Wave=\" -enc3=\"MP3=x\"", L" -enc1=\"Wave=\"", 1},
    // An empty first item ends the list at once.
    {L" -enc1=\"\" -enc2=\"Wave=\"", L"", 0},
    // An item without "=" gives no entry; the next one is numbered 1 again.
    {L" -enc1=\"Wave\" -enc2=\"Wave=\"", L" -enc1=\"Wave=\"", 1},
    {L" -enc1=\"x\" -enc2=\"A=1\" -encMopt2=\"m\" -enc3=\"B=2\" -encDSP3=\"d\"",
     L" -enc1=\"A=1\" -encMopt1=\"m\" -enc2=\"B=2\" -encDSP2=\"d\"", 2},
    // The name is cut at its first "="; the rest belongs to the settings.
    {L" -enc1=\"A=B=c\"", L" -enc1=\"A=B=c\"", 1},
    // Item names in any letter case are read, and written in one form.
    {L" -ENC1=\"Wave=x\" -ENCMOPT1=\"m\" -EncDsp1=\"d\"",
     L" -enc1=\"Wave=x\" -encMopt1=\"m\" -encDSP1=\"d\"", 1},
    // Empty output options and effects give no items.
    {L" -enc1=\"Wave=\" -encMopt1=\"\" -encDSP1=\"\"", L" -enc1=\"Wave=\"", 1},
    // Quotes of the inner texts travel as {mqt}; {qt} marks pass untouched.
    {L" -enc1=\"MP4 (H264)= -cli_cmd={mqt} -crf 18 {qt}x{qt}{mqt}\""
     L" -encMopt1=\" -tofolder={mqt}D:\\Out\\{mqt} -dynamic={mqt}[origfilename]{mqt}\"",
     L" -enc1=\"MP4 (H264)= -cli_cmd={mqt} -crf 18 {qt}x{qt}{mqt}\""
     L" -encMopt1=\" -tofolder={mqt}D:\\Out\\{mqt} -dynamic={mqt}[origfilename]{mqt}\"", 1},
    // The first of equal names wins.
    {L" -enc1=\"A=1\" -enc1=\"B=2\"", L" -enc1=\"A=1\"", 1},
};

int ListRows(HWND page) {
  HWND list = FindWindowExW(page, nullptr, L"ListBox", nullptr);
  return list ? (int)SendMessageW(list, LB_GETCOUNT, 0, 0) : -1;
}

}  // namespace

TEST(MultiEncoderExports, ShowThenPeekGivesTheNormalisedText) {
  HostedTandrel plugin;
  ASSERT_TRUE(plugin.loaded);
  ASSERT_NE(plugin.binding.instance, nullptr);
  for (const Normalised& c : kNormalised) {
    SCOPED_TRACE(XString(c.given).GetAnsi());
    HWND page = plugin.Show(c.given);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(ListRows(page), c.rows);
    // "Remove Selected" is there to use exactly when the list has rows.
    EXPECT_EQ(IsWindowEnabled(GetDlgItem(page, 1005)) != FALSE, c.rows > 0);
    EXPECT_EQ(plugin.Peek(), c.expected);
    EXPECT_EQ(plugin.Take(), c.expected);
    EXPECT_FALSE(IsWindow(page));
  }
}

TEST(MultiEncoderExports, PeekLeavesThePageAndTakingClosesIt) {
  HostedTandrel plugin;
  ASSERT_TRUE(plugin.loaded);
  const wchar_t text[] = L" -enc1=\"MP4 (H264)=\" -enc2=\"Wave= -x={mqt}1{mqt}\"";
  HWND page = plugin.Show(text, 30, 40);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(GetParent(page), plugin.host.hwnd);
  RECT placed;
  GetWindowRect(page, &placed);
  MapWindowPoints(nullptr, plugin.host.hwnd, (POINT*)&placed, 2);
  EXPECT_EQ(placed.left, 30);
  EXPECT_EQ(placed.top, 40);
  const wchar_t* first = plugin.binding.ENC_RemoveConfigBit(plugin.binding.instance, ENC_PEEK_SETTINGS);
  ASSERT_NE(first, nullptr);
  const std::wstring firstText = first;
  EXPECT_EQ(firstText, text);
  EXPECT_EQ(plugin.Peek(), firstText);
  EXPECT_TRUE(IsWindow(page)) << "peeking leaves the page open";
  EXPECT_EQ(plugin.Take(), firstText);
  EXPECT_FALSE(IsWindow(page));
  // The page is gone, and with it the list: the text is empty from now on.
  EXPECT_EQ(plugin.Take(), L"");
}

TEST(MultiEncoderExports, ShowingAgainLeavesOnePageFilledFromTheSecondText) {
  HostedTandrel plugin;
  ASSERT_TRUE(plugin.loaded);
  HWND first = plugin.Show(L" -enc1=\"A=\" -enc2=\"B=\"");
  HWND second = plugin.Show(L" -enc1=\"C=\"");
  ASSERT_NE(second, nullptr);
  EXPECT_FALSE(IsWindow(first));
  int pages = 0;
  for (HWND c = GetWindow(plugin.host.hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) ++pages;
  EXPECT_EQ(pages, 1);
  EXPECT_EQ(ListRows(second), 1);
  EXPECT_EQ(plugin.Take(), L" -enc1=\"C=\"");
}

TEST(MultiEncoderExports, NeverShownOrNullInstances) {
  HostedTandrel plugin;
  ASSERT_TRUE(plugin.loaded);
  EXPECT_EQ(plugin.Peek(), L"") << "a page never shown gives the empty text";
  EXPECT_EQ(plugin.Take(), L"");
  EXPECT_EQ(plugin.binding.ENC_RemoveConfigBit(nullptr, plugin.host.hwnd), nullptr);
  EXPECT_EQ(plugin.binding.ENC_ShowConfigBit(nullptr, plugin.host.hwnd, 0, 0, L""), nullptr);
  EXPECT_EQ(plugin.binding.ENC_Destroy(nullptr), 1);
}

namespace {

bool RemoveEnabled(HWND page) { return IsWindowEnabled(GetDlgItem(page, 1005)) != FALSE; }

void Press(HWND page, int id) {
  SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(page, id));
}

}  // namespace

TEST(MultiEncoderPage, RemovingTheLastEntryDisablesRemoveSelected) {
  HostedTandrel plugin;
  ASSERT_TRUE(plugin.loaded);
  HWND page = plugin.Show(L" -enc1=\"A=1\" -enc2=\"B=2\" -enc3=\"C=3\"");
  ASSERT_NE(page, nullptr);
  HWND list = FindWindowExW(page, nullptr, L"ListBox", nullptr);
  ASSERT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 0) << "the first row is selected on opening";
  SendMessageW(list, LB_SETCURSEL, 2, 0);
  Press(page, 1005);
  // The last row went: the new last one is selected.
  EXPECT_EQ(plugin.Peek(), L" -enc1=\"A=1\" -enc2=\"B=2\"");
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 1);
  SendMessageW(list, LB_SETCURSEL, 0, 0);
  Press(page, 1005);
  EXPECT_EQ(plugin.Peek(), L" -enc1=\"B=2\"");
  EXPECT_TRUE(RemoveEnabled(page));
  Press(page, 1005);
  EXPECT_EQ(plugin.Peek(), L"");
  EXPECT_FALSE(RemoveEnabled(page));
}

// "Add Encoder" runs the sub-encoder dialog, which hosts the encoder folder's
// MP4 (H264) plug-in in this process; cancelling it leaves the list as it was.
TEST(MultiEncoderPage, AnAddedEntryWhoseDialogIsCancelledGoesAgain) {
  HostedTandrel plugin;
  ASSERT_TRUE(plugin.loaded);
  const wchar_t text[] = L" -enc1=\"Wave=x\"";
  HWND page = plugin.Show(text);
  ASSERT_NE(page, nullptr);
  HANDLE seen = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  bool hosted = false;
  std::thread answer([&] {
    for (DWORD t = GetTickCount(); GetTickCount() - t < 30000; Sleep(50)) {
      HWND dialog = FindWindowW(L"#32770", L"Trevalo: [Tandrel]");
      if (!dialog || !IsWindowVisible(dialog)) continue;
      Sleep(300);
      // The encoder's own page, a dialog child of the plug-in's dialog.
      hosted = FindWindowExW(dialog, nullptr, L"#32770", nullptr) != nullptr;
      PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      break;
    }
    SetEvent(seen);
  });
  PostMessageW(page, WM_COMMAND, MAKEWPARAM(1004, BN_CLICKED), (LPARAM)GetDlgItem(page, 1004));
  while (WaitForSingleObject(seen, 0) != WAIT_OBJECT_0) trvtest::PumpRounds(1);
  answer.join();
  CloseHandle(seen);
  trvtest::PumpRounds(3);
  EXPECT_TRUE(hosted);
  EXPECT_EQ(plugin.Peek(), text);
  EXPECT_TRUE(RemoveEnabled(page));
}
