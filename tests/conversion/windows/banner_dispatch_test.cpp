// The conversion window's banner and its drawing: the close and help buttons
// sit on the banner's right end with their strips and no tab stop, the close
// button asks the cancel question of a running run, the banner tab, the
// effect strip, the height that follows the rows and the dragging. (How soon
// jobs go out is the run's own, in conversion_run_test.cpp.)
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <functional>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "CodecDiscovery.h"
#include "CodecSettings.h"
#include "ConversionWindow.h"
#include "ConversionWindowDriver.h"
#include "Registry.h"
#include "TestSupport.h"

namespace {

using convtest::SavedDword;

// Each window starts paused: its jobs, which all fail at once, wait for
// the test to let them go.
class BannerAndDispatch : public runtest::MissingEncoderRun {
 protected:
  BannerAndDispatch() : MissingEncoderRun(L"convbanner", L"GoneEnc") {}
  convtest::PauseOnStart pauseOnStart;
};

// Finds the question box the window shows (from another thread) and answers it.
struct BoxAnswerer {
  HWND owner = nullptr;
  DWORD uiThread = 0;
  std::wstring text;
  std::atomic<bool> answered{false};
  std::atomic<bool> stop{false};
  void Run() {
    while (!stop && !answered) {
      struct Search {
        HWND owner, found;
      } s = {owner, nullptr};
      EnumThreadWindows(
          uiThread,
          [](HWND w, LPARAM p) -> BOOL {
            Search* s = reinterpret_cast<Search*>(p);
            wchar_t cls[16] = {};
            GetClassNameW(w, cls, 16);
            if (lstrcmpW(cls, L"#32770") == 0 && GetWindow(w, GW_OWNER) == s->owner &&
                IsWindowVisible(w)) {
              s->found = w;
              return FALSE;
            }
            return TRUE;
          },
          reinterpret_cast<LPARAM>(&s));
      if (s.found) {
        if (HWND label = GetDlgItem(s.found, 0xFFFF)) text = convtest::WindowText(label);
        PostMessageW(s.found, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED), 0);
        answered = true;
      }
      Sleep(10);
    }
  }
};

TEST_F(BannerAndDispatch, BannerButtonsAndTheCloseQuestion) {
  AddSources(3);
  struct Seen {
    bool checked = false;
    HWND close = nullptr, help = nullptr;
    RECT closeRect = {}, helpRect = {};
    int expectedCloseX = 0, expectedHelpX = 0;
    LONG_PTR closeStyle = 0, helpStyle = 0;
    int closeFrameWidth = 0, helpFrameWidth = 0;
    int64_t groupCount = 0;
    bool parentIsWindow = false;
    uint32_t stateAtClick = 0;
  } seen;
  BoxAnswerer answerer;
  std::thread answering;
  convtest::UiTicker step(
      [&] {
        frmConverting* w = convtest::OpenConversionWindow();
        if (!w) return false;
        // Held: the run stays where it is while the buttons are looked at.
        if (!w->IsPaused()) SendMessageW(w->GetDlgItem(1054), BM_CLICK, 0, 0);
        seen.checked = true;
        seen.close = w->_CmdClose.hwnd;
        seen.help = w->_cmdHelp.hwnd;
        if (seen.close) {
          GetWindowRect(seen.close, &seen.closeRect);
          MapWindowPoints(nullptr, w->hwnd, (POINT*)&seen.closeRect, 2);
          seen.closeStyle = GetWindowLongPtrW(seen.close, GWL_STYLE);
          seen.parentIsWindow = GetParent(seen.close) == w->hwnd;
        }
        if (seen.help) {
          GetWindowRect(seen.help, &seen.helpRect);
          MapWindowPoints(nullptr, w->hwnd, (POINT*)&seen.helpRect, 2);
          seen.helpStyle = GetWindowLongPtrW(seen.help, GWL_STYLE);
        }
        seen.closeFrameWidth = w->_CmdClose.frameWidth;
        seen.helpFrameWidth = w->_cmdHelp.frameWidth;
        seen.groupCount = w->bannerButtons.buttons.count;
        RECT client, units = {0, 0, 20, 0}, units36 = {0, 0, 36, 0};
        GetClientRect(w->hwnd, &client);
        MapDialogRect(w->hwnd, &units);
        MapDialogRect(w->hwnd, &units36);
        seen.expectedCloseX = client.right - units.right;
        seen.expectedHelpX = client.right - units36.right;
        seen.stateAtClick = w->Run().State();
        answerer.owner = w->hwnd;
        answerer.uiThread = GetCurrentThreadId();
        answering = std::thread([&] { answerer.Run(); });
        // As a click on the button does; the question box pumps inside.
        w->_CmdClose.OnClick(0);
        return true;
      },
      10);
  frmConverting* window = convtest::ShowConversionWindow(list, values);
  answerer.stop = true;
  if (answering.joinable()) answering.join();

  ASSERT_TRUE(seen.checked);
  ASSERT_NE(seen.close, nullptr);
  ASSERT_NE(seen.help, nullptr);
  EXPECT_TRUE(seen.parentIsWindow);
  EXPECT_EQ(seen.groupCount, 2);
  // Both strips were found: a frame is as wide as the strip says.
  EXPECT_GT(seen.closeFrameWidth, 0);
  EXPECT_GT(seen.helpFrameWidth, 0);
  EXPECT_EQ(seen.closeRect.left, seen.expectedCloseX);
  EXPECT_EQ(seen.helpRect.left, seen.expectedHelpX);
  EXPECT_EQ(seen.closeRect.top, 5);
  EXPECT_EQ(seen.helpRect.top, 5);
  EXPECT_TRUE(seen.closeStyle & WS_VISIBLE);
  EXPECT_FALSE(seen.closeStyle & WS_TABSTOP);
  EXPECT_FALSE(seen.helpStyle & WS_TABSTOP);
  // The run was not over: the button asked, and Yes cancelled it.
  EXPECT_NE(seen.stateAtClick, (uint32_t)kStateFinished);
  EXPECT_TRUE(answerer.answered);
  EXPECT_EQ(answerer.text, L"Cancel Conversion?");
  EXPECT_EQ(window->Run().State(), (uint32_t)kStateCancelling);
  // The buttons went with the window.
  EXPECT_EQ(window->bannerButtons.buttons.count, 0);
  EXPECT_FALSE(IsWindow(seen.close));
  delete window;
}


// ---- Drawing ----
// Each test holds the run paused on its first tick, looks at what the window
// drew or where it stands, and lets the run end (every job fails at once).

// Runs `look` once on the UI thread with the run held, then releases it.
void LookWhilePaused(XKeyedList<SourceFileRecord>& list, const ConversionRunValues& values,
                     std::function<void(frmConverting*)> look) {
  bool looked = false;
  convtest::UiTicker step(
      [&] {
        frmConverting* w = convtest::OpenConversionWindow();
        if (!w) return false;
        if (!w->IsPaused()) SendMessageW(w->GetDlgItem(1054), BM_CLICK, 0, 0);
        // Drawn on the screen before it is looked at.
        if (!IsWindowVisible(w->hwnd)) return false;
        SetForegroundWindow(w->hwnd);
        look(w);
        looked = true;
        SendMessageW(w->GetDlgItem(1054), BM_CLICK, 0, 0);
        return true;
      },
      10);
  delete convtest::ShowConversionWindow(list, values);
  EXPECT_TRUE(looked);
}

// Moves the cursor and waits until the system reports it there and keeps
// it there: the display's motion events of an earlier move, taken in while
// this thread looks at its queue, can still set it back.
void MoveCursorTo(int x, int y) {
  int steady = 0;
  for (int i = 0; i < 100 && steady < 3; ++i) {
    MSG m;
    PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);
    POINT p;
    GetCursorPos(&p);
    if (p.x == x && p.y == y) {
      ++steady;
    } else {
      steady = 0;
      SetCursorPos(x, y);
    }
    Sleep(10);
  }
}

COLORREF PixelOf(HDC dc, int x, int y) { return GetPixel(dc, x, y) & 0xFFFFFF; }

bool Brighter(COLORREF c, int floor) {
  return GetRValue(c) >= floor && GetGValue(c) >= floor && GetBValue(c) >= floor;
}

int TahomaWidth(HWND window, int height96, const wchar_t* text) {
  HDC dc = GetDC(window);
  HFONT font = CreateFontW(-ScaleForDpi(height96), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                           DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           CLEARTYPE_QUALITY, DEFAULT_PITCH, L"Tahoma");
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size = {};
  GetTextExtentPoint32W(dc, text, (int)wcslen(text), &size);
  SelectObject(dc, old);
  DeleteObject(font);
  ReleaseDC(window, dc);
  return size.cx;
}

TEST(BannerTextTable, NumberTakesTwoPlacesOrThree) {
  struct {
    int32_t percent;
    const wchar_t* text;
  } const cases[] = {{0, L"[ 0%] Trevalo Converting"},
                     {7, L"[ 7%] Trevalo Converting"},
                     {42, L"[42%] Trevalo Converting"},
                     {100, L"[100%] Trevalo Converting"}};
  for (const auto& c : cases) EXPECT_STREQ(BannerText(c.percent).GetText(), c.text) << c.percent;
}

// The tab stands behind the text, 24/18 of its width around the client's
// centre, caps and stretched middle drawn; the banner colour shows outside.
TEST_F(BannerAndDispatch, BannerTabSurroundsTheText) {
  AddSources(1);
  struct Probe {
    int percent;
    int left, right, centre, height;
    COLORREF outsideLeft, outsideRight, leftCap, rightCap, middle;
    bool rebuilt;
  };
  std::vector<Probe> probes;
  LookWhilePaused(list, values, [&](frmConverting* w) {
    for (int32_t progress : {0, 10000}) {
      w->RenderHeaderBanner(progress);
      Probe p = {};
      p.percent = progress / 100;
      p.rebuilt = w->BannerPercent() == p.percent;
      RECT client;
      GetClientRect(w->hwnd, &client);
      const int textWidth = TahomaWidth(w->hwnd, 21, BannerText(p.percent).GetText());
      const int t = textWidth * 24 / 18;
      p.centre = client.right / 2;
      p.left = p.centre - t / 2;
      p.right = p.centre + t / 2;
      p.height = w->bannerImage.Height();
      HDC dc = w->bannerImage.memDC;
      p.outsideLeft = PixelOf(dc, p.left - 3, p.height / 2);
      p.outsideRight = PixelOf(dc, p.right + 3, p.height / 2);
      p.leftCap = PixelOf(dc, p.left + 8, 2);
      p.rightCap = PixelOf(dc, p.right - 9, 2);
      p.middle = PixelOf(dc, p.centre, p.height - 5);
      probes.push_back(p);
    }
  });
  ASSERT_EQ(probes.size(), 2u);
  for (const Probe& p : probes) {
    SCOPED_TRACE(p.percent);
    EXPECT_TRUE(p.rebuilt);
    EXPECT_GT(p.height, 10);
    EXPECT_EQ(p.outsideLeft, 0xF6F6F6u);
    EXPECT_EQ(p.outsideRight, 0xF6F6F6u);
    // The tab is lighter than the banner: near-white fill under the text.
    EXPECT_TRUE(Brighter(p.leftCap, 0xF8)) << std::hex << p.leftCap;
    EXPECT_TRUE(Brighter(p.rightCap, 0xF8)) << std::hex << p.rightCap;
    EXPECT_TRUE(Brighter(p.middle, 0xE8)) << std::hex << p.middle;
    EXPECT_NE(p.middle, 0xF6F6F6u);
  }
  // "[100%]" is wider than "[ 0%]": the tab grew with it.
  EXPECT_GT(probes[1].right - probes[1].left, probes[0].right - probes[0].left);
}

// Effect icons from the program folder's DSPs\ folder: none without icon
// files; with icons the label and the icons follow the encoder icon, and the
// strip stops 50 pixels before the right edge.
TEST_F(BannerAndDispatch, EffectStripLabelAndIcons) {
  AddSources(1);
  const std::wstring dsps = trvtest::BinDir() + L"DSPs";
  CreateDirectoryW(dsps.c_str(), nullptr);
  // A 16 x 16 icon, pure red, so that its pixels are found again.
  std::string ico;
  auto put16 = [&](int v) { ico += (char)(v & 255); ico += (char)((v >> 8) & 255); };
  auto put32 = [&](int v) { put16(v & 0xFFFF); put16((v >> 16) & 0xFFFF); };
  put16(0); put16(1); put16(1);
  ico += (char)16; ico += (char)16; ico += '\0'; ico += '\0';
  put16(1); put16(32); put32(40 + 16 * 16 * 4 + 16 * 4); put32(22);
  put32(40); put32(16); put32(32); put16(1); put16(32); put32(0); put32(0);
  put32(0); put32(0); put32(0); put32(0);
  for (int i = 0; i < 256; ++i) ico += std::string("\x00\x00\xFF\xFF", 4);
  ico += std::string(16 * 4, '\0');
  std::vector<std::wstring> made;
  for (int i = 1; i <= 20; ++i) {
    const std::wstring path = dsps + L"\\Fx" + std::to_wstring(i) + L".ico";
    ASSERT_TRUE(trvtest::WriteBytes(path, ico));
    made.push_back(path);
  }
  struct Strip {
    int64_t icons;
    int labelDark;  // dark pixels where the label stands
    std::vector<int> redColumns;
    int firstIconX, clientWidth, step;
  };
  std::vector<Strip> strips;
  auto chain = [](int from, int to) {
    XString text;
    for (int n = from, k = 1; n <= to; ++n, ++k)
      text += XString::FromFormat(L" -dspeffect%d=\"%s%d=value{qt}x{qt}\"", k,
                                  n > 100 ? L"NoIcon" : L"Fx", n > 100 ? n - 100 : n);
    return text;
  };
  LookWhilePaused(list, values, [&](frmConverting* w) {
    const XString chains[3] = {chain(101, 103), chain(1, 1), chain(1, 20)};
    for (const XString& c : chains) {
      w->LoadEffectIcons(c);
      RedrawWindow(w->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
      Strip s = {};
      s.icons = w->effectIcons.GetCount();
      RECT icon, client;
      GetWindowRect(w->GetDlgItem(1030), &icon);
      MapWindowPoints(nullptr, w->hwnd, (POINT*)&icon, 2);
      GetClientRect(w->hwnd, &client);
      s.clientWidth = client.right;
      s.step = ScaleForDpi(24);
      const int labelX = icon.left + ScaleForDpi(36);
      s.firstIconX = labelX + TahomaWidth(w->hwnd, 13, s.icons == 1 ? L"DSP: " : L"DSPs: ") + 6;
      HDC dc = GetDC(w->hwnd);
      for (int x = labelX; x < labelX + 20; ++x)
        for (int y = icon.top; y < icon.top + 16; ++y)
          if (!Brighter(PixelOf(dc, x, y), 0x80)) ++s.labelDark;
      const int y = icon.top + 8;
      for (int x = labelX; x < client.right; ++x)
        if (PixelOf(dc, x, y) == 0x0000FFu) s.redColumns.push_back(x);
      ReleaseDC(w->hwnd, dc);
      strips.push_back(s);
    }
  });
  for (const std::wstring& path : made) DeleteFileW(path.c_str());
  RemoveDirectoryW(dsps.c_str());

  ASSERT_EQ(strips.size(), 3u);
  // Effects without icon files: no entries, no label, no icons.
  EXPECT_EQ(strips[0].icons, 0);
  EXPECT_EQ(strips[0].labelDark, 0);
  EXPECT_TRUE(strips[0].redColumns.empty());
  // One icon: "DSP: " and the icon right after it.
  EXPECT_EQ(strips[1].icons, 1);
  EXPECT_GT(strips[1].labelDark, 10);
  ASSERT_EQ(strips[1].redColumns.size(), 16u);
  EXPECT_EQ(strips[1].redColumns.front(), strips[1].firstIconX);
  // Twenty icons: every 24 px, the last drawn one starts no further right
  // than 50 px before the edge, and not all of them fit.
  const Strip& many = strips[2];
  EXPECT_EQ(many.icons, 20);
  ASSERT_FALSE(many.redColumns.empty());
  EXPECT_EQ(many.redColumns.front(), many.firstIconX);
  const int drawn = (int)many.redColumns.size() / 16;
  EXPECT_LT(drawn, 20);
  const int lastX = many.firstIconX + (drawn - 1) * many.step;
  EXPECT_LE(lastX, many.clientWidth - 50);
  EXPECT_GT(lastX + many.step, many.clientWidth - 50);
  EXPECT_EQ(many.redColumns.back(), lastX + 15);
}

// One row: 90 dialog units and the banner; sixteen rows: 490 and the
// banner; the bottom buttons stand 21 dialog units above the bottom.
TEST_F(BannerAndDispatch, HeightFollowsTheRows) {
  AddSources(1);
  struct Seen {
    int32_t rows;
    int height, expected, buttonY, expectedButtonY, optionsX;
  };
  std::vector<Seen> seen;
  LookWhilePaused(list, values, [&](frmConverting* w) {
    for (int32_t rows : {1, kEncoderSlotCount}) {
      w->LayoutEncoderRows(rows);
      Seen s = {};
      s.rows = rows;
      RECT r, client;
      GetWindowRect(w->hwnd, &r);
      GetClientRect(w->hwnd, &client);
      s.height = r.bottom - r.top;
      s.expected = w->bannerImage.Height() + DialogUnits(w->hwnd, 0, rows == 1 ? 90 : 490).y;
      RECT button;
      GetWindowRect(w->GetDlgItem(1055), &button);
      MapWindowPoints(nullptr, w->hwnd, (POINT*)&button, 2);
      s.buttonY = button.top;
      s.expectedButtonY = client.bottom - DialogUnits(w->hwnd, 0, 21).y;
      GetWindowRect(w->GetDlgItem(1053), &button);
      MapWindowPoints(nullptr, w->hwnd, (POINT*)&button, 2);
      s.optionsX = button.left;
      seen.push_back(s);
    }
    w->LayoutEncoderRows();
  });
  ASSERT_EQ(seen.size(), 2u);
  for (const Seen& s : seen) {
    SCOPED_TRACE(s.rows);
    EXPECT_EQ(s.height, s.expected);
    EXPECT_EQ(s.buttonY, s.expectedButtonY);
  }
  EXPECT_GT(seen[1].height, seen[0].height);
}

// A press in the top band drags the window by the cursor's movement; a
// press below it does not.
TEST_F(BannerAndDispatch, DraggingByTheTopBand) {
  AddSources(1);
  RECT before = {}, afterBelow = {}, afterDrag = {};
  bool draggingBelow = true;
  LookWhilePaused(list, values, [&](frmConverting* w) {
    HWND h = w->hwnd;
    GetWindowRect(h, &before);
    const POINT band = {60, DialogUnits(h, 0, 14).y - 3};
    const POINT below = {60, DialogUnits(h, 0, 14).y + 6};
    auto press = [&](POINT client, UINT message) {
      POINT screen = client;
      ClientToScreen(h, &screen);
      MoveCursorTo(screen.x, screen.y);
      SendMessageW(h, message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON,
                   MAKELPARAM(client.x, client.y));
    };
    press(below, WM_LBUTTONDOWN);
    draggingBelow = w->dragging != 0;
    POINT moved = {below.x + 10, below.y - 5};
    press(moved, WM_MOUSEMOVE);
    press(moved, WM_LBUTTONUP);
    GetWindowRect(h, &afterBelow);

    press(band, WM_LBUTTONDOWN);
    POINT screen = band;
    ClientToScreen(h, &screen);
    MoveCursorTo(screen.x + 10, screen.y - 5);
    SendMessageW(h, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(band.x + 10, band.y - 5));
    SendMessageW(h, WM_LBUTTONUP, 0, MAKELPARAM(band.x, band.y));
    GetWindowRect(h, &afterDrag);
  });
  EXPECT_FALSE(draggingBelow);
  EXPECT_EQ(afterBelow.left, before.left);
  EXPECT_EQ(afterBelow.top, before.top);
  EXPECT_EQ(afterDrag.left, before.left + 10);
  EXPECT_EQ(afterDrag.top, before.top - 5);
  EXPECT_EQ(afterDrag.right - afterDrag.left, before.right - before.left);
}

}  // namespace
