// Sub-forms: modal dialogs opened from the page's button, driven here from a
// timer that runs inside their modal loop, as a user's clicks would.
#include <gtest/gtest.h>

#include <functional>

#include "PluginHost.h"

using namespace hosttest;

namespace {

typedef std::vector<std::string> Lines;

// Sub-form 0: a check box and a list; its title names it.
Lines WithSubForm(const char* on, const char* listCommand) {
  return {"[checkbox]", "0", "0", "1", "Main", " -main", "",
          "[subform]", "0", "20", "90", "Options...", "300", "160", "Sub Options",
          "[checkbox]", "10", "10", "0", "Extra", on, "",
          "[combo]", "10", "30", "80", "1", "Plain", listCommand, "Fancy", " -fancy", "",
          "[/subform]"};
}

// What a timer does while the sub-form is up: finds it, acts, reports.
std::function<void(HWND)> g_action;
HWND g_seen = nullptr;
RECT g_rect = {};
RECT g_okRect = {};

BOOL CALLBACK FindSubForm(HWND w, LPARAM p) {
  wchar_t title[64] = {};
  GetWindowTextW(w, title, 64);
  if (IsWindowVisible(w) && wcscmp(title, L"Sub Options") == 0) {
    *reinterpret_cast<HWND*>(p) = w;
    return FALSE;
  }
  return TRUE;
}

void CALLBACK OnTimer(HWND, UINT, UINT_PTR id, DWORD) {
  HWND form = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindSubForm, (LPARAM)&form);
  if (!form || g_seen) return;
  g_seen = form;
  GetWindowRect(form, &g_rect);
  GetWindowRect(GetDlgItem(form, IDOK), &g_okRect);
  KillTimer(nullptr, id);
  g_action(form);
}

// Clicks the page's sub-form button; the action runs on the open sub-form.
// True when the sub-form appeared (the click returns once it is closed).
bool RunSubForm(HWND page, std::function<void(HWND)> action) {
  g_action = std::move(action);
  g_seen = nullptr;
  UINT_PTR timer = SetTimer(nullptr, 0, 100, OnTimer);
  Click(ButtonNamed(page, L"Options..."));
  KillTimer(nullptr, timer);
  return g_seen != nullptr;
}

}  // namespace

TEST(SubForm, OpensCentredAndKeepsChangesClosedEitherWay) {
  for (bool closeBox : {false, true}) {
    EncoderFolder folder(L"Sub", Description(WithSubForm(" -extra", "")));
    HostedEncoder enc(folder);
    enc.Show(L"");
    ASSERT_TRUE(RunSubForm(enc.page, [&](HWND form) {
      Click(ButtonNamed(form, L"Extra"));
      ChooseItem(Children(form, L"ComboBox").at(0), 1);
      if (closeBox)
        SendMessageW(form, WM_CLOSE, 0, 0);
      else
        Click(GetDlgItem(form, IDOK));
    }));
    // Centred on the desktop at its px96 size (a 96 DPI screen here), OK
    // centred near the bottom.
    const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    EXPECT_EQ(g_rect.right - g_rect.left, MulDiv(300, GetDeviceCaps(GetDC(nullptr), LOGPIXELSX), 96));
    EXPECT_NEAR((g_rect.left + g_rect.right) / 2, screenW / 2, 2);
    EXPECT_NEAR((g_rect.top + g_rect.bottom) / 2, screenH / 2, 2);
    EXPECT_NEAR((g_okRect.left + g_okRect.right) / 2, (g_rect.left + g_rect.right) / 2, 8);
    EXPECT_GT(g_okRect.top, (g_rect.top + g_rect.bottom) / 2);
    const std::wstring text = enc.Take();
    EXPECT_EQ(text, L" -cli_cmd=\" -main -extra -fancy\" -selection=\"1\"  -cli_cmd_sf0=\" -extra "
                    L"-fancy\" -selection_sf0=\"1,1\"")
        << (closeBox ? "close box" : "OK");

    // Reopened from the stored text, the sub-form shows its own states.
    HostedEncoder again(folder);
    again.Show(text.c_str());
    bool extra = false;
    int item = -1;
    ASSERT_TRUE(RunSubForm(again.page, [&](HWND form) {
      extra = IsChecked(ButtonNamed(form, L"Extra"));
      item = Selected(Children(form, L"ComboBox").at(0));
      SendMessageW(form, WM_CLOSE, 0, 0);
    }));
    EXPECT_TRUE(extra);
    EXPECT_EQ(item, 1);
    EXPECT_EQ(again.Peek(), text);
  }
}

// A sub-form whose controls add no command text stores its selection
// alone, and that restores it.
TEST(SubForm, WithoutCommandTextIsRestoredFromItsSelection) {
  EncoderFolder folder(L"Sub", Description(WithSubForm("", "")));
  HostedEncoder enc(folder);
  enc.Show(L"");
  ASSERT_TRUE(RunSubForm(enc.page, [&](HWND form) {
    Click(ButtonNamed(form, L"Extra"));
    SendMessageW(form, WM_CLOSE, 0, 0);
  }));
  const std::wstring text = enc.Take();
  EXPECT_EQ(text, L" -cli_cmd=\" -main\" -selection=\"1\"  -selection_sf0=\"1,0\"");

  HostedEncoder again(folder);
  again.Show(text.c_str());
  EXPECT_EQ(again.Peek(), text);
  bool extra = false;
  ASSERT_TRUE(RunSubForm(again.page, [&](HWND form) {
    extra = IsChecked(ButtonNamed(form, L"Extra"));
    Click(GetDlgItem(form, IDOK));
  }));
  EXPECT_TRUE(extra);
}

TEST(SubForm, NeverOpenedGivesItsDefaultsInvisibly) {
  EncoderFolder folder(L"Sub", Description(WithSubForm(" -extra", " -plain")));
  HostedEncoder enc(folder);
  enc.Show(L"");
  HWND form = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindSubForm, (LPARAM)&form);
  EXPECT_EQ(form, nullptr);
  EXPECT_EQ(enc.Peek(),
            L" -cli_cmd=\" -main -plain\" -selection=\"1\"  -cli_cmd_sf0=\" -plain\" -selection_sf0=\"0,0\"");
}
