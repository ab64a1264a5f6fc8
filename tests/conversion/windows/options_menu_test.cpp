// The conversion window's Options menu is owner-drawn: every item below its
// top row draws itself through the window's message hook, the encoder-count
// items stand where the placeholder stood, and the menu shown from the
// Options button is measured and painted by the system through the window.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

#include "../../ui/UiTestSupport.h"
#include "CodecDiscovery.h"
#include "CodecSettings.h"
#include "ConversionWindow.h"
#include "ConversionWindowDriver.h"
#include "Registry.h"
#include "TestSupport.h"

namespace {

using convtest::SavedDword;

// A run whose encoder program is missing; it is held paused while the menu
// is looked at and ends by itself afterwards.
class OptionsMenuDrawing : public runtest::MissingEncoderRun {
 protected:
  OptionsMenuDrawing() : MissingEncoderRun(L"convoptmenu", L"MenuEnc") {}
  SavedDword priorityValue{L"WkvPriority"}, info{L"Wkv-DisplayInfo"};
  // Held from the start: its jobs end at once once they go out.
  convtest::PauseOnStart pauseOnStart;

  void SetUp() override {
    MissingEncoderRun::SetUp();
    RegWriteDword(0, L"WkvPriority", HKEY_CURRENT_USER, convtest::kProductKey);
    RegWriteDword(0, L"Wkv-DisplayInfo", HKEY_CURRENT_USER, convtest::kProductKey);
    AddSources(2);
  }
};

using convtest::ShotHoldMs;

UINT TypeAt(HMENU menu, int pos) {
  MENUITEMINFOW mii = {};
  mii.cbSize = sizeof mii;
  mii.fMask = MIIM_FTYPE;
  GetMenuItemInfoW(menu, (UINT)pos, TRUE, &mii);
  return mii.fType;
}

// A top-down 32-bit DIB in its own memory DC, black to start with.
struct Canvas : uitest::Dib {
  Canvas(int w, int h) : uitest::Dib(w, h, RGB(0, 0, 0)) {}
  int Count(int x0, int y0, int x1, int y1, bool (*match)(COLORREF)) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += match(At(x, y)) ? 1 : 0;
    return n;
  }
};

bool Dark(COLORREF c) { return GetRValue(c) < 0x80 && GetGValue(c) < 0x80 && GetBValue(c) < 0x80; }
bool LightGrey(COLORREF c) { return c == 0xC0C0C0; }

HWND ShownMenu(int skip) {
  HWND w = nullptr;
  while ((w = FindWindowExW(nullptr, w, L"#32768", nullptr)) != nullptr)
    if (IsWindowVisible(w) && skip-- == 0) return w;
  return nullptr;
}

}  // namespace

TEST_F(OptionsMenuDrawing, ItemsAreOwnerDrawnAndPaintedThroughTheWindow) {
  struct Seen {
    bool looked = false;
    int notOwnerDrawn = -1;
    int64_t records = 0;
    bool countRecords = true;
    int iconWidth = 0;
    LRESULT separatorResult = 0;
    UINT separatorHeight = 0, itemHeight = 0, itemWidth = 0;
    int checkDark = 0, uncheckedDark = 0, greyText = 0, blackInGreyed = 0;
    uint32_t priority = 99;
  } seen;
  int phase = 0;
  DWORD chosenAt = 0;
  std::thread driver;
  std::atomic<bool> menuSeen{false}, subMenuSeen{false};
  std::atomic<COLORREF> column{CLR_INVALID};

  convtest::UiTicker ticker(
      [&] {
        frmConverting* w = convtest::OpenConversionWindow();
        if (!w) return false;
        if (phase == 0) {
          if (!w->IsPaused()) SendMessageW(w->GetDlgItem(1054), BM_CLICK, 0, 0);
          if (!IsWindowVisible(w->hwnd)) return false;
          SetForegroundWindow(w->hwnd);
          seen.looked = true;
          w->BuildOptionsMenu();
          seen.iconWidth = w->optionsMenu.iconWidth;
          HMENU popup = w->OptionsPopup();
          seen.notOwnerDrawn = 0;
          for (int i = 0; i < GetMenuItemCount(popup); ++i) {
            HMENU sub = GetSubMenu(popup, i);
            if (!(TypeAt(popup, i) & MFT_OWNERDRAW)) ++seen.notOwnerDrawn;
            for (int j = 0; sub && j < GetMenuItemCount(sub); ++j)
              if (!(TypeAt(sub, j) & MFT_OWNERDRAW)) ++seen.notOwnerDrawn;
          }
          for (int k = 1; k <= w->Run().MaxEncoders(); ++k)
            if (!w->optionsMenu.FindRecord(12344 + k)) seen.countRecords = false;
          seen.records = w->optionsMenu.items.GetCount();

          // Measuring and painting as the system asks the window.
          MEASUREITEMSTRUCT mis = {};
          mis.CtlType = ODT_MENU;
          mis.itemID = 0;
          seen.separatorResult = SendMessageW(w->hwnd, WM_MEASUREITEM, 0, (LPARAM)&mis);
          seen.separatorHeight = mis.itemHeight;
          mis = {};
          mis.CtlType = ODT_MENU;
          mis.itemID = 12344 + w->Run().WantedEncoders();
          SendMessageW(w->hwnd, WM_MEASUREITEM, 0, (LPARAM)&mis);
          seen.itemHeight = mis.itemHeight;
          seen.itemWidth = mis.itemWidth;
          auto draw = [&](UINT id, Canvas& c) {
            DRAWITEMSTRUCT dis = {};
            dis.CtlType = ODT_MENU;
            dis.itemID = id;
            dis.itemAction = ODA_DRAWENTIRE;
            dis.hDC = c.dc;
            dis.rcItem = {0, 0, c.width, c.height};
            SendMessageW(w->hwnd, WM_DRAWITEM, 0, (LPARAM)&dis);
          };
          const int h = (int)seen.itemHeight, col = w->optionsMenu.iconWidth + 4;
          Canvas checked(200, h), unchecked(200, h), greyed(200, h);
          draw(12344 + w->Run().WantedEncoders(), checked);
          draw(40002, unchecked);  // "Above Normal"; the run is at Normal
          draw(40024, greyed);     // no logs yet
          seen.checkDark = checked.Count(0, 0, col, h, Dark);
          seen.uncheckedDark = unchecked.Count(0, 0, col, h, Dark);
          seen.greyText = greyed.Count(col, 0, 200, h, LightGrey);
          seen.blackInGreyed = greyed.Count(0, 0, 200, h, Dark);

          // The menu from the Options button: Down and Right open "Encoding"
          // at its first item, Enter chooses "Above Normal".
          HWND owner = w->hwnd;
          driver = std::thread([&, owner] {
            for (int i = 0; i < 3000 && !ShownMenu(0); ++i) Sleep(10);
            HWND shown = ShownMenu(0);
            menuSeen = shown != nullptr;
            if (!shown) return;
            // Read again until the menu has painted its column (a busy
            // machine paints late); after ten seconds the last reading stands.
            for (int i = 0; i < 1000; ++i) {
              Sleep(10);
              if (HDC dc = GetDC(shown)) {
                RECT r;
                GetClientRect(shown, &r);
                column = GetPixel(dc, 6, r.bottom / 2) & 0xFFFFFF;
                ReleaseDC(shown, dc);
              }
              if (i >= 15 && column.load() == (COLORREF)0xF8F8F8) break;
            }
            PostMessageW(owner, WM_KEYDOWN, VK_DOWN, 0);
            Sleep(150);
            PostMessageW(owner, WM_KEYDOWN, VK_RIGHT, 0);
            for (int i = 0; i < 3000 && !ShownMenu(1); ++i) Sleep(10);
            subMenuSeen = ShownMenu(1) != nullptr;
            Sleep(150 + ShotHoldMs());
            PostMessageW(owner, WM_KEYDOWN, subMenuSeen ? VK_RETURN : VK_ESCAPE, 0);
            if (!subMenuSeen) PostMessageW(owner, WM_KEYDOWN, VK_ESCAPE, 0);
          });
          SendMessageW(w->hwnd, WM_COMMAND, MAKEWPARAM(1053, BN_CLICKED), (LPARAM)w->GetDlgItem(1053));
          driver.join();
          phase = 1;
          chosenAt = GetTickCount();
          return false;
        }
        // The chosen command arrives after the menu has closed.
        if (w->Run().Priority() != 1 && GetTickCount() - chosenAt < 30000) return false;
        seen.priority = w->Run().Priority();
        SendMessageW(w->GetDlgItem(1054), BM_CLICK, 0, 0);
        return true;
      },
      10);
  delete convtest::ShowConversionWindow(list, values);
  if (driver.joinable()) driver.join();

  ASSERT_TRUE(seen.looked);
  EXPECT_EQ(seen.notOwnerDrawn, 0);
  EXPECT_TRUE(seen.countRecords);
  EXPECT_GT(seen.records, 12) << "every item below the top row has its look";
  EXPECT_EQ(seen.iconWidth, ScaleForDpi(16));
  EXPECT_EQ(seen.separatorResult, TRUE);
  EXPECT_EQ(seen.separatorHeight, 9u);
  EXPECT_GE(seen.itemHeight, (UINT)ScaleForDpi(16) + 2);
  EXPECT_GT(seen.itemWidth, 40u);
  EXPECT_GT(seen.checkDark, 3) << "the chosen encoder count shows the system check mark";
  EXPECT_EQ(seen.uncheckedDark, 0);
  EXPECT_GT(seen.greyText, 10) << "the greyed logs item";
  EXPECT_EQ(seen.blackInGreyed, 0);
  EXPECT_TRUE(menuSeen.load());
  EXPECT_TRUE(subMenuSeen.load());
  EXPECT_EQ(column.load(), (COLORREF)0xF8F8F8) << "the icon column on the screen";
  EXPECT_EQ(seen.priority, 1u) << "\"Above Normal\" chosen with the keyboard";
}
