// Owner-drawn buttons and their group on a real form under the test display:
// frame sizes per style, painting from the strip with its masks, hover,
// press, click and cancelled press through the cursor and real messages, the
// 50 ms group timer, the keyboard side, and the process-wide busy flag.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "DpiScope.h"
#include "FrameworkImages.h"
#include "UiTestSupport.h"
#include "XButton.h"
#include "XWindow.h"

namespace {

using uitest::PumpFor;
using uitest::WaitFor;

class RecordingButton : public XButton {
 public:
  int clicks[2] = {0, 0}, presses[2] = {0, 0}, cancels[2] = {0, 0};
  int held = 0, heldOnlyRight = 0;
  std::function<void()> duringPress;
  void OnClick(int b) override { clicks[b]++; }
  void OnPress(int b) override {
    presses[b]++;
    if (duringPress) duringPress();
  }
  void OnPressCancelled(int b) override { cancels[b]++; }
  void OnHeld(int onlyRight) override {
    held++;
    heldOnlyRight += onlyRight;
  }
};

// A form that offers every message to its button group first.
class ButtonForm : public XWindow {
 public:
  XButtonGroup group;
  RecordingButton close, help;
  bool forwardMouseMoves = true;

  explicit ButtonForm(const wchar_t* closeTip = nullptr) {
    RECT r = {100, 100, 500, 360};
    CreateWnd(r, WS_POPUP | WS_VISIBLE | WS_BORDER, 0, nullptr);
    group.StartTimer(hwnd);
    XButtonLook look;
    look.x = 40, look.y = 60, look.text = L"Close", look.toolTipText = closeTip;
    group.AddButton(&close, look, ScaledImageId(IDB_BUTTON_CLOSE), (uint64_t)(uintptr_t)this);
    look.x = 120, look.text = L"Help", look.toolTipText = nullptr;
    group.AddButton(&help, look, ScaledImageId(IDB_BUTTON_HELP), (uint64_t)(uintptr_t)this);
    PumpFor(100);
  }
  ~ButtonForm() override {
    group.DestroyAll();
    Destroy();
  }
  void OnEraseBackground(HDC dc) override {
    RECT r;
    GetClientRect(hwnd, &r);
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  }
  LRESULT OnMessage(HWND w, UINT m, WPARAM wp, LPARAM lp, uint32_t* handledFlag) override {
    if (m == WM_MOUSEMOVE && !forwardMouseMoves) return 0;
    return group.OnMessage(w, m, wp, lp, handledFlag);
  }
  POINT Centre(const XButton& b) const {
    RECT r;
    GetWindowRect(b.hwnd, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  LPARAM ClientPoint(POINT screen) const {
    ScreenToClient(hwnd, &screen);
    return MAKELPARAM(screen.x, screen.y);
  }
  // Keeps the pointer where it belongs while waiting (the test display may
  // deliver a late motion event of an earlier move).
  DWORD HoldCursorUntil(POINT p, const std::function<bool()>& done, DWORD timeoutMs) {
    return WaitFor(
        [&] {
          SetCursorPos(p.x, p.y);
          return done();
        },
        timeoutMs);
  }
  void Away() { SetCursorPos(480, 340); }
};

using trvtest::DpiScope;

TEST(ButtonImages, ScaledIdFollowsTheFiveScreenScales) {
  struct Case {
    int dpi, offset;
  } cases[] = {{96, 0}, {119, 0}, {120, 1}, {143, 1}, {144, 2}, {191, 2}, {192, 3}, {287, 3}, {288, 4}, {400, 4}};
  for (const Case& c : cases) {
    DpiScope dpi(c.dpi);
    EXPECT_EQ(ScaledImageId(IDB_BUTTON_CLOSE), IDB_BUTTON_CLOSE + c.offset) << c.dpi;
  }
  // Every scale has its strip, each a square frame larger than the last.
  int last = 0;
  for (int i = 0; i < 5; ++i) {
    XMemBitmap strip;
    strip.LoadResource(IDB_BUTTON_HELP + i);
    ASSERT_NE(strip.bitmap, nullptr) << i;
    int frame = strip.Width() / XButton::FrameCount(kButtonDefaultStyle);
    EXPECT_EQ(frame, strip.Height() / 2);
    EXPECT_GT(frame, last);
    last = frame;
  }
}

TEST(ButtonCreate, FrameSizeFromStyleAndStrip) {
  struct Case {
    uint32_t style;
    int w, h;
    uint32_t effectiveStyle;
    int frameW, frameH;
    bool tabStop;
  } cases[] = {
      {0, 200, 60, 0x87, 50, 30, true},       // four frames, mask row
      {0x1E, 360, 40, 0x1E, 60, 40, true},    // six frames, no masks
      {0x02, 90, 20, 0x02, 30, 20, false},    // normal, pressed, hot
      {0x88, 90, 50, 0x88, 30, 25, false},    // disabled frame, masks
  };
  XWindow form;
  RECT r = {50, 50, 450, 250};
  form.CreateWnd(r, WS_POPUP | WS_VISIBLE, 0, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    HDC screen = GetDC(nullptr);
    HBITMAP bmp = CreateCompatibleBitmap(screen, c.w, c.h);
    ReleaseDC(nullptr, screen);
    XButton b;
    b.image.SetFromHBitmap(bmp);
    DeleteObject(bmp);
    XButtonLook look;
    look.x = 10, look.y = 10, look.style = c.style;
    b.Create(form.hwnd, look, 7);
    EXPECT_EQ(b.style, c.effectiveStyle);
    EXPECT_EQ(b.frameWidth, c.frameW);
    EXPECT_EQ(b.frameHeight, c.frameH);
    EXPECT_EQ(b.userValue, 7u);
    ASSERT_NE(b.hwnd, nullptr);
    RECT wr;
    GetClientRect(b.hwnd, &wr);
    EXPECT_EQ(wr.right, c.frameW);
    EXPECT_EQ(wr.bottom, c.frameH);
    EXPECT_EQ((GetWindowLongW(b.hwnd, GWL_STYLE) & WS_TABSTOP) != 0, c.tabStop);
    b.Destroy();
    EXPECT_EQ(b.hwnd, nullptr);
  }
  form.Destroy();
}

TEST(ButtonPaint, MaskedFramesShowTheBackgroundWhereTheMaskIsWhite) {
  ButtonForm form;
  XButton& b = form.close;
  ASSERT_GT(b.frameWidth, 0);
  const int fw = b.frameWidth, fh = b.frameHeight;
  COLORREF face = GetSysColor(COLOR_BTNFACE);
  struct Case {
    uint32_t state;
    int frame;
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 1}};  // no hot-pressed frame: pressed
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    uitest::Dib dib(fw, fh, RGB(1, 2, 3));
    b.Paint(dib.dc, c.state, true);
    EXPECT_EQ(b.state, c.state);
    int mismatches = 0, seenBackground = 0, seenImage = 0;
    for (int y = 0; y < fh; ++y)
      for (int x = 0; x < fw; ++x) {
        COLORREF mask = GetPixel(b.image.memDC, c.frame * fw + x, fh + y);
        COLORREF want = mask == RGB(255, 255, 255) ? face : GetPixel(b.image.memDC, c.frame * fw + x, y);
        (mask == RGB(255, 255, 255) ? seenBackground : seenImage)++;
        if (dib.At(x, y) != want) mismatches++;
      }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(seenBackground, 0);
    EXPECT_GT(seenImage, fw * fh / 2);
  }
  // The focus ring is laid over only with the focus shown by the keyboard.
  uitest::Dib plain(fw, fh), focused(fw, fh);
  SetFocus(b.hwnd);
  b.Paint(plain.dc, 0, true);
  b.showFocus = 1;
  b.Paint(focused.dc, 0, true);
  int ring = 0;
  for (int y = 0; y < fh; ++y)
    for (int x = 0; x < fw; ++x)
      if (plain.At(x, y) != focused.At(x, y)) ring++;
  EXPECT_GT(ring, fw);
}

TEST(ButtonGroup, HoverPressClickAndCancelledPress) {
  ButtonForm form;
  RecordingButton& b = form.close;
  form.Away();
  PumpFor(150);
  EXPECT_EQ(b.state, 0u);

  POINT on = form.Centre(b);
  EXPECT_LT(form.HoldCursorUntil(on, [&] { return b.state == 2; }, uitest::kDeadlineMs), uitest::kDeadlineMs);
  EXPECT_EQ(form.help.state, 0u);

  PostMessageW(form.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, form.ClientPoint(on));
  form.HoldCursorUntil(on, [&] { return b.presses[0] == 1; }, uitest::kDeadlineMs);
  EXPECT_EQ(b.presses[0], 1);
  EXPECT_EQ(b.state, 1u);
  EXPECT_EQ(b.leftDown, 1);
  EXPECT_EQ(GetCapture(), form.hwnd);
  EXPECT_EQ(GetFocus(), b.hwnd);  // style 0x04 takes the focus

  PostMessageW(form.hwnd, WM_LBUTTONUP, 0, form.ClientPoint(on));
  form.HoldCursorUntil(on, [&] { return b.clicks[0] == 1; }, uitest::kDeadlineMs);
  EXPECT_EQ(b.clicks[0], 1);
  EXPECT_EQ(b.cancels[0], 0);
  EXPECT_EQ(b.state, 2u);
  EXPECT_EQ(GetCapture(), nullptr);

  // Pressed, then the pointer leaves: released away it is cancelled.
  PostMessageW(form.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, form.ClientPoint(on));
  form.HoldCursorUntil(on, [&] { return b.presses[0] == 2; }, uitest::kDeadlineMs);
  POINT away = {on.x + 200, on.y + 100};
  EXPECT_LT(form.HoldCursorUntil(away, [&] { return b.state == 0; }, uitest::kDeadlineMs), uitest::kDeadlineMs);
  PostMessageW(form.hwnd, WM_LBUTTONUP, 0, form.ClientPoint(away));
  form.HoldCursorUntil(away, [&] { return b.cancels[0] == 1; }, uitest::kDeadlineMs);
  EXPECT_EQ(b.cancels[0], 1);
  EXPECT_EQ(b.clicks[0], 1);

  // The right button the same way, reported as button 1.
  form.HoldCursorUntil(on, [&] { return b.state == 2; }, uitest::kDeadlineMs);
  PostMessageW(form.hwnd, WM_RBUTTONDOWN, MK_RBUTTON, form.ClientPoint(on));
  PostMessageW(form.hwnd, WM_RBUTTONUP, 0, form.ClientPoint(on));
  form.HoldCursorUntil(on, [&] { return b.clicks[1] == 1; }, uitest::kDeadlineMs);
  EXPECT_EQ(b.presses[1], 1);
  EXPECT_EQ(b.clicks[1], 1);
  EXPECT_EQ(form.help.presses[0] + form.help.clicks[0], 0);
}

TEST(ButtonGroup, TimerTracksHoverAndRaisesHeldEveryTick) {
  ButtonForm form;
  form.forwardMouseMoves = false;  // only the group's timer can notice the pointer
  RecordingButton& b = form.help;
  EXPECT_GE(form.group.timerId, (UINT_PTR)7788);
  form.Away();
  PumpFor(150);
  int ticksBefore = form.group.ticks;
  PumpFor(500);
  EXPECT_GE(form.group.ticks - ticksBefore, 6);  // 50 ms ticks
  POINT on = form.Centre(b);
  DWORD t = form.HoldCursorUntil(on, [&] { return b.state == 2; }, uitest::kDeadlineMs);
  EXPECT_LT(t, uitest::kDeadlineMs);
  EXPECT_LT(form.HoldCursorUntil({480, 340}, [&] { return b.state == 0; }, uitest::kDeadlineMs), uitest::kDeadlineMs);

  form.HoldCursorUntil(on, [&] { return b.state == 2; }, uitest::kDeadlineMs);
  PostMessageW(form.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, form.ClientPoint(on));
  form.HoldCursorUntil(on, [&] { return b.state == 1; }, uitest::kDeadlineMs);
  int heldBefore = b.held;
  form.HoldCursorUntil(on, [] { return false; }, 500);
  EXPECT_GE(b.held - heldBefore, 6);
  EXPECT_EQ(b.heldOnlyRight, 0);
  PostMessageW(form.hwnd, WM_LBUTTONUP, 0, form.ClientPoint(on));
  form.HoldCursorUntil(on, [&] { return b.clicks[0] == 1; }, uitest::kDeadlineMs);
  EXPECT_EQ(b.clicks[0], 1);
  int heldAfter = b.held;
  PumpFor(200);
  EXPECT_EQ(b.held, heldAfter);
  // A second group gets the next timer id.
  XButtonGroup other;
  other.StartTimer(form.hwnd);
  EXPECT_NE(other.timerId, form.group.timerId);
  other.DestroyAll();
}

TEST(ButtonKeys, EnterReachesTheFocusedButtonAndClicksIt) {
  ButtonForm form;
  RecordingButton& b = form.close;
  SetFocus(b.hwnd);
  MSG enter = {};
  enter.message = WM_KEYDOWN;
  enter.wParam = VK_RETURN;
  EXPECT_EQ(SendMessageW(b.hwnd, WM_GETDLGCODE, VK_RETURN, (LPARAM)&enter), (LRESULT)DLGC_WANTALLKEYS);
  PostMessageW(b.hwnd, WM_KEYDOWN, VK_RETURN, 0);
  WaitFor([&] { return b.presses[0] == 1; }, uitest::kDeadlineMs);
  EXPECT_EQ(b.presses[0], 1);
  EXPECT_EQ(b.keyDown, 1);
  PostMessageW(b.hwnd, WM_KEYUP, VK_RETURN, 0);
  WaitFor([&] { return b.clicks[0] == 1; }, uitest::kDeadlineMs);
  EXPECT_EQ(b.clicks[0], 1);
  EXPECT_EQ(b.keyDown, 0);
  // Space too; another key neither presses nor clicks.
  PostMessageW(b.hwnd, WM_KEYDOWN, VK_SPACE, 0);
  PostMessageW(b.hwnd, WM_KEYUP, VK_SPACE, 0);
  PostMessageW(b.hwnd, WM_KEYDOWN, 'A', 0);
  PostMessageW(b.hwnd, WM_KEYUP, 'A', 0);
  PumpFor(150);
  EXPECT_EQ(b.presses[0], 2);
  EXPECT_EQ(b.clicks[0], 2);
  // Tab released on the button shows the focus frame.
  EXPECT_EQ(b.showFocus, 0);
  PostMessageW(b.hwnd, WM_KEYUP, VK_TAB, 0);
  PumpFor(50);
  EXPECT_EQ(b.showFocus, 1);
}

TEST(ButtonGroup, BusyFlagSurvivesANestedItemPaint) {
  ButtonForm form;
  RecordingButton& b = form.close;
  bool busyInside = false, busyAfterPaint = true;
  int ticksBefore = 0, ticksAfter = 0;
  LRESULT nestedPaint = 0;
  b.duringPress = [&] {
    busyInside = ButtonGroupBusy();
    DRAWITEMSTRUCT dis = {};
    dis.CtlType = ODT_STATIC;
    dis.hwndItem = form.help.hwnd;
    dis.hDC = GetDC(form.help.hwnd);
    nestedPaint = SendMessageW(form.hwnd, WM_DRAWITEM, 0, (LPARAM)&dis);
    ReleaseDC(form.help.hwnd, dis.hDC);
    busyAfterPaint = ButtonGroupBusy();
    // While the outer hook runs, other group messages stay ignored.
    ticksBefore = form.group.ticks;
    SendMessageW(form.hwnd, WM_TIMER, form.group.timerId, 0);
    ticksAfter = form.group.ticks;
  };
  POINT on = form.Centre(b);
  form.HoldCursorUntil(on, [&] { return b.state == 2; }, uitest::kDeadlineMs);
  SendMessageW(form.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, form.ClientPoint(on));
  EXPECT_EQ(b.presses[0], 1);
  EXPECT_TRUE(busyInside);
  EXPECT_EQ(nestedPaint, TRUE);  // item painting still gets through
  EXPECT_TRUE(busyAfterPaint);
  EXPECT_EQ(ticksAfter, ticksBefore);
  EXPECT_FALSE(ButtonGroupBusy());
  SendMessageW(form.hwnd, WM_LBUTTONUP, 0, form.ClientPoint(on));
  EXPECT_EQ(b.clicks[0], 1);
}

TEST(ButtonToolTip, ButtonWithTextTipShowsItOnHover) {
  ButtonForm form(L"Close this window");
  RecordingButton& b = form.close;
  EXPECT_TRUE(ToolTipHoverRunning());
  POINT on = form.Centre(b);
  DWORD t = form.HoldCursorUntil(on, [&] { return b.toolTip.hwnd && IsWindowVisible(b.toolTip.hwnd); },
                                   uitest::kDeadlineMs);
  EXPECT_LT(t, uitest::kDeadlineMs);
  EXPECT_GE(t, 900u);  // the default rest of a second
  // A screenshot of the form can be taken while it is held open.
  char hold[16] = {0};
  if (GetEnvironmentVariableA("TRV_SHOT_HOLD_MS", hold, sizeof hold))
    form.HoldCursorUntil(on, [] { return false; }, (DWORD)atoi(hold));
  form.group.DestroyAll();
  EXPECT_EQ(b.toolTip.hwnd, nullptr);
  EXPECT_FALSE(ToolTipHoverRunning());
}

}  // namespace

namespace {

int gMenuSeen = 0;
void CALLBACK EndMenuSoon(HWND, UINT, UINT_PTR id, DWORD) {
  // Runs inside the menu's own loop: the menu is open now.
  if (FindWindowW(L"#32768", nullptr)) gMenuSeen++;
  KillTimer(nullptr, id);
  EndMenu();
}

TEST(ButtonMenu, MenuButtonShowsItsMenuInsteadOfPressing) {
  ButtonForm form;
  RecordingButton& b = form.help;
  HMENU bar = CreateMenu();
  HMENU popup = CreatePopupMenu();
  AppendMenuW(popup, MF_STRING, 501, L"Contents");
  AppendMenuW(bar, MF_POPUP, (UINT_PTR)popup, L"Help");
  b.menu = bar;
  POINT on = form.Centre(b);
  form.HoldCursorUntil(on, [&] { return b.state == 2; }, uitest::kDeadlineMs);

  gMenuSeen = 0;
  SetTimer(nullptr, 0, 300, EndMenuSoon);
  SendMessageW(form.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, form.ClientPoint(on));
  EXPECT_EQ(gMenuSeen, 1);
  EXPECT_EQ(b.presses[0], 0);
  EXPECT_EQ(b.leftDown, 0);
  EXPECT_EQ(b.keyDown, 0);
  SendMessageW(form.hwnd, WM_LBUTTONUP, 0, form.ClientPoint(on));
  EXPECT_EQ(b.clicks[0], 0);
  EXPECT_EQ(b.cancels[0], 0);

  // A disabled menu button swallows the press without a menu.
  b.Disable();
  gMenuSeen = 0;
  UINT_PTR t = SetTimer(nullptr, 0, 300, EndMenuSoon);
  SendMessageW(form.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, form.ClientPoint(on));
  SendMessageW(form.hwnd, WM_LBUTTONUP, 0, form.ClientPoint(on));
  KillTimer(nullptr, t);
  EXPECT_EQ(gMenuSeen, 0);
  EXPECT_EQ(b.presses[0], 0);
  b.menu = nullptr;
  DestroyMenu(bar);
}

TEST(ButtonDrawList, LooksFollowStateDisabledAndFocus) {
  XWindow form;
  RECT r = {60, 60, 360, 260};
  form.CreateWnd(r, WS_POPUP | WS_VISIBLE, 0, nullptr);
  XButtonGroup group;
  group.StartTimer(form.hwnd);
  XButton b;
  XButtonLook look;
  look.x = 20, look.y = 20, look.style = 0x1E;  // hot, focus, disabled, hot-pressed looks
  group.AddDrawListButton(&b, look, 30, 20);
  ASSERT_NE(b.hwnd, nullptr);
  EXPECT_EQ(b.frameWidth, 30);
  EXPECT_EQ(b.frameHeight, 20);
  struct LookColour {
    DrawList* look;
    COLORREF colour;
  } looks[] = {{&b.normalLook, RGB(10, 10, 10)},     {&b.hotLook, RGB(20, 20, 20)},
               {&b.pressedLook, RGB(30, 30, 30)},    {&b.hotPressedLook, RGB(40, 40, 40)},
               {&b.disabledLook, RGB(50, 50, 50)}};
  for (const LookColour& l : looks) {
    DrawListFillElement f;
    f.left = 0, f.top = 0, f.right = (int32_t)DL_FAR, f.bottom = (int32_t)DL_FAR;
    f.colour = l.colour;
    l.look->AddFillRect(f, 0);
  }
  DrawListFrameElement ring;
  ring.left = 0, ring.top = 0, ring.right = (int32_t)DL_FAR, ring.bottom = (int32_t)DL_FAR;
  ring.colour = RGB(255, 0, 0);
  b.focusLook.AddFrameRect(ring, 0);

  struct Case {
    uint32_t state;
    COLORREF centre;
  } cases[] = {{0, RGB(10, 10, 10)}, {2, RGB(20, 20, 20)}, {1, RGB(30, 30, 30)}, {3, RGB(40, 40, 40)}};
  for (const Case& c : cases) {
    uitest::Dib dib(30, 20);
    b.Paint(dib.dc, c.state, true);
    EXPECT_EQ(dib.At(15, 10), c.centre) << c.state;
    EXPECT_EQ(dib.At(0, 0), c.centre) << c.state;  // no focus ring yet
  }
  SetFocus(b.hwnd);
  b.showFocus = 1;
  {
    uitest::Dib dib(30, 20);
    b.Paint(dib.dc, 0, true);
    EXPECT_EQ(dib.At(15, 10), RGB(10, 10, 10));
    EXPECT_EQ(dib.At(0, 0), RGB(255, 0, 0));
  }
  b.Disable();
  {
    uitest::Dib dib(30, 20);
    b.Paint(dib.dc, 2, true);
    EXPECT_EQ(dib.At(15, 10), RGB(50, 50, 50));
  }
  group.DestroyAll();
  EXPECT_EQ(b.hwnd, nullptr);
  EXPECT_EQ(b.normalLook.fills.count, 0);
  form.Destroy();
}

TEST(ButtonPartner, PartnersShowHotTogetherAndUnlinkOnDestroy) {
  ButtonForm form;
  form.close.partner = &form.help;
  form.help.partner = &form.close;
  POINT on = form.Centre(form.close);
  EXPECT_LT(form.HoldCursorUntil(
                on, [&] { return form.help.state == 2 && form.close.state == 2; }, uitest::kDeadlineMs),
            uitest::kDeadlineMs);
  // Off both, both go back.
  EXPECT_LT(form.HoldCursorUntil({480, 340}, [&] { return form.help.state == 0 && form.close.state == 0; }, uitest::kDeadlineMs),
            uitest::kDeadlineMs);
  form.close.Destroy();
  EXPECT_EQ(form.help.partner, nullptr);
  EXPECT_EQ(form.close.partner, nullptr);
}

}  // namespace

namespace {

// A strip of frameCount frames of fw x fh, frame i filled with kFrameColours[i];
// with masks a second row holds each frame's mask: black (opaque) except for
// the left half of the frame numbered clearLeft.
const COLORREF kFrameColours[] = {RGB(200, 0, 0), RGB(0, 200, 0), RGB(0, 0, 200),
                                  RGB(200, 200, 0), RGB(0, 200, 200), RGB(200, 0, 200)};

HBITMAP MakeStrip(int frameCount, int fw, int fh, bool masks, int clearLeft) {
  HDC screen = GetDC(nullptr);
  HBITMAP strip = CreateCompatibleBitmap(screen, fw * frameCount, masks ? fh * 2 : fh);
  HDC mem = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(mem, strip);
  for (int i = 0; i < frameCount; ++i) {
    RECT r = {i * fw, 0, (i + 1) * fw, fh};
    HBRUSH b = CreateSolidBrush(kFrameColours[i]);
    FillRect(mem, &r, b);
    DeleteObject(b);
    if (masks) {
      RECT m = {i * fw, fh, (i + 1) * fw, fh * 2};
      FillRect(mem, &m, (HBRUSH)GetStockObject(BLACK_BRUSH));
      if (i == clearLeft) {
        // Clear in the mask, black in the image: the usual mask pair.
        RECT half = {i * fw, fh, i * fw + fw / 2, fh * 2};
        FillRect(mem, &half, (HBRUSH)GetStockObject(WHITE_BRUSH));
        RECT image = {i * fw, 0, i * fw + fw / 2, fh};
        FillRect(mem, &image, (HBRUSH)GetStockObject(BLACK_BRUSH));
      }
    }
  }
  SelectObject(mem, old);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return strip;
}

}  // namespace

// Which frame of the strip each state shows, per style, with and without the
// window disabled.
TEST(ButtonPaint, StripFrameFollowsStateStyleAndDisabled) {
  struct Case {
    uint32_t style;
    int frames;
    bool disabled;
    int expected[4];  // frame shown for states 0, 1, 2, 3
  } cases[] = {
      {0x1E, 6, false, {0, 1, 2, 5}},  // normal, pressed, hot, focus, disabled, hot-pressed
      {0x1E, 6, true, {4, 4, 4, 4}},   // the disabled frame whatever the state
      {0x12, 4, false, {0, 1, 2, 3}},  // normal, pressed, hot, hot-pressed
      {0x12, 4, true, {0, 1, 2, 3}},   // no disabled frame: by state
      {0x0A, 4, false, {0, 1, 2, 1}},  // normal, pressed, hot, disabled
      {0x0A, 4, true, {3, 3, 3, 3}},
      {0x01, 2, false, {0, 1, 0, 1}},  // bit 0x01 alone: two frames
  };
  ButtonForm form;
  const int fw = 20, fh = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.style) + (c.disabled ? " disabled" : ""));
    XButton b;
    HBITMAP strip = MakeStrip(c.frames, fw, fh, false, -1);
    b.image.SetFromHBitmap(strip);
    DeleteObject(strip);
    XButtonLook look;
    look.x = 10, look.y = 200, look.style = c.style;
    b.Create(form.hwnd, look, 0);
    ASSERT_EQ(fw, b.frameWidth);
    ASSERT_EQ(fh, b.frameHeight);
    if (c.disabled) EnableWindow(b.hwnd, FALSE);
    for (uint32_t state = 0; state < 4; ++state) {
      uitest::Dib dib(fw, fh, RGB(1, 2, 3));
      b.Paint(dib.dc, state, true);
      EXPECT_EQ(uitest::Hex(kFrameColours[c.expected[state]]), uitest::Hex(dib.At(fw / 2, fh / 2)))
          << "state " << state;
    }
  }
}

// With a mask row the disabled look is the state's frame with the disabled
// frame laid over it through its own mask.
TEST(ButtonPaint, MaskedStripLaysTheDisabledFrameOverTheStatesFrame) {
  ButtonForm form;
  const int fw = 20, fh = 10;
  XButton b;
  // 0x88: normal, pressed, disabled; the disabled mask leaves its left half clear.
  HBITMAP strip = MakeStrip(3, fw, fh, true, 2);
  b.image.SetFromHBitmap(strip);
  DeleteObject(strip);
  XButtonLook look;
  look.x = 10, look.y = 200, look.style = 0x88;
  b.Create(form.hwnd, look, 0);
  ASSERT_EQ(fw, b.frameWidth);
  ASSERT_EQ(fh, b.frameHeight);
  EnableWindow(b.hwnd, FALSE);
  for (uint32_t state = 0; state < 2; ++state) {
    SCOPED_TRACE(state);
    uitest::Dib dib(fw, fh, RGB(1, 2, 3));
    b.Paint(dib.dc, state, true);
    EXPECT_EQ(uitest::Hex(kFrameColours[state]), uitest::Hex(dib.At(2, fh / 2)));
    EXPECT_EQ(uitest::Hex(kFrameColours[2]), uitest::Hex(dib.At(fw - 3, fh / 2)));
  }
}
