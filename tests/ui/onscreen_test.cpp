// A real window that paints its draw list through a back buffer on
// WM_PAINT, read back from the window's DC under Xvfb.
#include <windows.h>

#include <gtest/gtest.h>

#include "Bitmaps.h"
#include "DrawList.h"
#include "MessagePump.h"
#include "UiTestSupport.h"
#include "XWindow.h"

namespace {

// Paints `look` at the full client size on WM_PAINT and counts finished paints in `paints`, so the
// test can tell that painting has run before it reads pixels.
class PaintedWindow : public XWindow {
 public:
  DrawList look;
  int paints = 0;
  void OnPaint() override {
    PAINTSTRUCT ps;
    // BeginPaint also validates the update region. Without it and its matching EndPaint, Windows
    // would keep sending WM_PAINT.
    HDC dc = BeginPaint(hwnd, &ps);
    RECT rc;
    GetClientRect(hwnd, &rc);
    // The whole look goes into a memory bitmap first, then to the screen in one blit.
    XMemBitmap buffer;
    buffer.Create(dc, rc.right, rc.bottom);
    look.minWidth = rc.right;
    look.minHeight = rc.bottom;
    look.dirty = true;
    look.Paint(buffer.memDC, 0, 0);
    buffer.Blit(dc, 0, 0, -1, -1, 0, 0, SRCCOPY);
    EndPaint(hwnd, &ps);
    ++paints;
  }
};

using trvtest::Pump;

}  // namespace

TEST(DrawListOnScreen, WindowShowsItsLookAfterWmPaint) {
  PaintedWindow w;
  DrawListFillElement bg;
  bg.right = DL_FAR;
  bg.bottom = DL_FAR;
  bg.colour = RGB(240, 240, 240);
  w.look.AddFillRect(bg, 0);
  DrawListGradientElement g;
  g.left = 10;
  g.top = 10;
  g.right = DL_FAR | DL_NEGATIVE | 10;
  g.bottom = 50;
  g.topLeft = g.bottomLeft = RGB(0, 0, 160);
  g.topRight = g.bottomRight = RGB(0, 160, 255);
  w.look.AddGradientBox(g, 0);
  DrawListBoxElement box;
  box.left = 10;
  box.top = 60;
  box.right = 90;
  box.bottom = 90;
  box.fillColour = RGB(255, 250, 238);
  box.outlineColour = RGB(132, 172, 221);
  box.cornerDiameter = 3;
  w.look.AddRoundBox(box, 0);
  DrawListTextElement t;
  t.text = L"Trevalo";
  t.x = 16;
  t.y = 66;
  t.colour = RGB(0, 0, 0);
  w.look.AddText(t, 0);

  RECT r = {100, 100, 300, 200};
  // The rectangle gives 300 - 100 = 200 by 200 - 100 = 100 pixels, the size of the DIB that the
  // window is copied into.
  w.CreateWnd(r, WS_POPUP | WS_VISIBLE, 0, nullptr);
  ASSERT_NE(nullptr, w.hwnd);
  UpdateWindow(w.hwnd);
  Pump();
  EXPECT_GE(w.paints, 1);

  // Prefilled with a colour that the look does not use, so a copy that did nothing cannot pass the
  // checks.
  uitest::Dib dib(200, 100, RGB(1, 1, 1));
  HDC wdc = GetDC(w.hwnd);
  BitBlt(dib.dc, 0, 0, 200, 100, wdc, 0, 0, SRCCOPY);
  ReleaseDC(w.hwnd, wdc);
  // (2, 2) lies outside the gradient and the box. (10, 20) is in the gradient's leftmost column,
  // so it has the pure start colour.
  EXPECT_EQ(uitest::Hex(RGB(240, 240, 240)), uitest::Hex(dib.At(2, 2)));
  EXPECT_EQ(uitest::Hex(RGB(0, 0, 160)), uitest::Hex(dib.At(10, 20)));
  EXPECT_EQ(uitest::Hex(RGB(255, 250, 238)), uitest::Hex(dib.At(50, 62)));
  EXPECT_EQ(uitest::Hex(RGB(132, 172, 221)), uitest::Hex(dib.At(50, 60)));
  int dark = 0;
  // Scans inside the box outline. The fill has red 255 and the outline 132, so a red value below
  // 80 must come from the text.
  for (int y = 62; y < 88; ++y)
    for (int x = 12; x < 88; ++x)
      if (GetRValue(dib.At(x, y)) < 80) ++dark;
  EXPECT_GT(dark, 10);  // the text is drawn
}
