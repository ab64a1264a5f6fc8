// The header banner's tab and the activation frame of the borderless forms.
#include "HeaderBanner.h"

#include <initializer_list>

#include "GdiHolders.h"
#include "XWindow.h"
#include "res/BannerImages.h"

// The scale tier indexes the table directly, so it must lie in 0 to 4. BannerTabMaskId keeps the
// same order, which makes the colour image and mask of one scale go together.
int BannerTabImageId() {
  static const int kIds[5] = {IDB_HEADER_TAB_100, IDB_HEADER_TAB_125, IDB_HEADER_TAB_150,
                              IDB_HEADER_TAB_200, IDB_HEADER_TAB_300};
  return kIds[ScreenScaleTier()];
}

int BannerTabMaskId() {
  static const int kIds[5] = {IDB_HEADER_MASK_100, IDB_HEADER_MASK_125, IDB_HEADER_MASK_150,
                              IDB_HEADER_MASK_200, IDB_HEADER_MASK_300};
  return kIds[ScreenScaleTier()];
}

namespace {

// One stretch of the tab: the mask ANDed, then the colour ORed.
void BlitTabPiece(HDC dc, int x, int width, int sourceX, int height, XMemBitmap& image,
                  XMemBitmap& mask) {
  if (width <= 0) return;
  // Black mask pixels clear the band and white ones keep it; the OR then fills the cleared pixels.
  // In the reverse order the AND would wipe out the colour just drawn.
  BitBlt(dc, x, 0, width, height, mask.memDC, sourceX, 0, SRCAND);
  BitBlt(dc, x, 0, width, height, image.memDC, sourceX, 0, SRCPAINT);
}

}  // namespace

void DrawBannerTab(HDC dc, int centre, int span, XMemBitmap& image, XMemBitmap& mask) {
  if (!image.memDC || !mask.memDC) return;
  const int maskWidth = mask.Width();
  const int height = image.Height();
  // Without a middle the loop below would never advance.
  if (maskWidth <= 2 * kBannerTabCap) return;
  // With centre 300 and span 200 the caps start at 200 and 360 and the middle runs from 240 to
  // 360. A 130-pixel mask has a 50-pixel middle, giving pieces of 50, 50 and a last one cut to 20.
  // A span under 80 draws no middle and lets the caps overlap.
  const int half = span / 2;
  const int left = centre - half;
  const int right = centre - kBannerTabCap + half;
  BlitTabPiece(dc, left, kBannerTabCap, 0, height, image, mask);
  const int piece = maskWidth - 2 * kBannerTabCap;
  for (int x = left + kBannerTabCap; x < right; x += piece) {
    const int width = x + piece <= right ? piece : right - x;
    BlitTabPiece(dc, x, width, kBannerTabCap, height, image, mask);
  }
  BlitTabPiece(dc, right, kBannerTabCap, maskWidth - kBannerTabCap, height, image, mask);
}

void DrawActivationFrame(HDC dc, const RECT& client, bool active) {
  HBRUSH outer = CreateSolidBrush(kHeaderFrameOuterColour);
  HBRUSH inner =
      CreateSolidBrush(active ? GetSysColor(COLOR_ACTIVECAPTION) : kHeaderFrameInactiveColour);
  // FrameRect draws lines one unit thick, so the outer line takes the edge and the inner ones the
  // insets 1 to 4, five pixels in all. The work is done on a copy because the rectangle shrinks at
  // each step.
  RECT r = client;
  FrameRect(dc, &r, outer);
  for (int i = 0; i < 4; ++i) {
    InflateRect(&r, -1, -1);
    FrameRect(dc, &r, inner);
  }
  DeleteObject(outer);
  DeleteObject(inner);
}

void PaintHeaderFormBackground(HDC dc, HWND window, XMemBitmap& banner, XMutex& bannerLock,
                               HBRUSH background) {
  RECT client;
  GetClientRect(window, &client);
  int top = 0;
  {
    // The lock covers only the copy and the reading of the height. Without a banner, top stays 0
    // and the brush fills the whole client area.
    XMutexLock lock(bannerLock);
    if (banner.memDC) {
      BitBlt(dc, 0, 4, banner.Width(), banner.Height(), banner.memDC, 0, 0, SRCCOPY);
      top = banner.Height() + 4;
    }
  }
  RECT below = {0, top, client.right, client.bottom};
  FillRect(dc, &below, background ? background : (HBRUSH)GetStockObject(WHITE_BRUSH));
  // Drawn last, since the banner and the fill both reach under the frame; the banner's first row,
  // at y = 4, is covered by the innermost line.
  DrawActivationFrame(dc, client, GetForegroundWindow() == window);
}

namespace {

// Draws text in black "Tahoma" of height96 (scaled) at (x, y); answers its width.
int DrawBannerText(HDC dc, int x, int y, const wchar_t* text, bool draw) {
  FontHolder font(dc, "Tahoma", ScaleForDpi(21), RGB(0, 0, 0), false, false, false);
  const int width = font.MeasureText(dc, text, false, 0);
  // With draw false the text is only measured, which lets BuildTitleBanner size the tab before the
  // title is put on top of it.
  if (draw) font.TextOut(dc, x, y, text, false);
  return width;
}

}  // namespace

void BuildTitleBanner(HWND window, const wchar_t* title, int iconId, XMemBitmap& banner,
                      XMutex& bannerLock) {
  XMutexLock lock(bannerLock);
  RECT client;
  GetClientRect(window, &client);
  // Only the width is compared: a new title or icon at the same width does not rebuild the banner,
  // unless it was released first.
  if (banner.memDC && banner.Width() == client.right) return;
  banner.Release();
  RECT outer;
  GetWindowRect(window, &outer);
  const int width = outer.right - outer.left > 0 ? outer.right - outer.left : client.right;
  const int height = XWindow::DialogUnitsToPixelsY(16, window) + 1;
  HDC windowDc = GetDC(window);
  banner.Create(windowDc, width, height);
  ReleaseDC(window, windowDc);
  if (!banner.memDC) return;
  HDC dc = banner.memDC;
  RECT all = {0, 0, width, height};
  BrushHolder band;
  band.Create(kHeaderBannerColour, nullptr);
  FillRect(dc, &all, band.brush);

  // The title's width comes first because the tab depends on it. A title 150 pixels wide gets a
  // tab of 200, which leaves 25 pixels on each side of the text.
  const int w = DrawBannerText(dc, 0, 0, title, false);
  const int centre = client.right / 2;
  XMemBitmap image, mask;
  image.LoadResource(BannerTabImageId());
  mask.LoadResource(BannerTabMaskId());
  DrawBannerTab(dc, centre, w * 4 / 3, image, mask);

  const int textX = centre - w / 2;
  const int size = ScaledIconSize();
  IconHolder icon;
  if (icon.LoadResource(iconId, size, size)) {
    const int x = textX - XWindow::DialogUnitsToPixelsX(4, window) - size;
    // Measuring 1000 units and scaling down afterwards keeps the fraction that integer maths would
    // lose on a small distance. If 1000 units are 2000 pixels, 8000 / 1625 gives 4 and y is 5.
    const int y = XWindow::DialogUnitsToPixelsY(1000, window) * 4 / 1625 + 1;
    DrawIconEx(dc, x, y, icon.icon, size, size, 0, nullptr, DI_NORMAL);
  }
  DrawBannerText(dc, textX, 1, title, true);
}

void CreateBannerButtons(HWND window, XButtonGroup& group, XButton& close, XButton& help,
                         XMemBitmap& banner, int closeImageId, int helpImageId) {
  group.StartTimer(window);
  RECT client;
  GetClientRect(window, &client);
  // One look serves both buttons; only x and the texts change between the two calls. It carries
  // the banner's address, not a copy of the picture.
  XButtonLook look;
  look.style = kButtonDefaultStyle;
  look.background = &banner;
  look.y = 5;
  look.x = client.right - XWindow::DialogUnitsToPixelsX(20, window);
  look.text = look.toolTipText = L"Close";
  group.AddButton(&close, look, closeImageId, 0);
  look.x = client.right - XWindow::DialogUnitsToPixelsX(36, window);
  look.text = look.toolTipText = L"Help";
  group.AddButton(&help, look, helpImageId, 0);
  // Tab goes round the fields and the push buttons only.
  for (XButton* b : {&close, &help}) {
    if (!b->hwnd) continue;
    SetWindowLongPtrW(b->hwnd, GWL_STYLE,
                      GetWindowLongPtrW(b->hwnd, GWL_STYLE) & ~(LONG_PTR)WS_TABSTOP);
  }
}

void TitleBandDrag::OnMouseDown(HWND window, int y, UINT message, int bandHeight) {
  // If a drag is still running, its outstanding movement is applied before last_ is set anew, so
  // the window does not lag behind the cursor.
  OnMouseMove(window);
  if (message != WM_LBUTTONDOWN || y >= bandHeight) return;
  SetCapture(window);
  // Screen coordinates are used because the window itself moves: client coordinates would shift
  // along with it.
  GetCursorPos(&last_);
  dragging_ = true;
}

void TitleBandDrag::OnMouseUp() {
  // Without a drag the capture is left alone, as it may belong to another window.
  if (!dragging_) return;
  ReleaseCapture();
  dragging_ = false;
}

void TitleBandDrag::OnMouseMove(HWND window) {
  if (!dragging_) return;
  POINT p;
  GetCursorPos(&p);
  if (p.x == last_.x && p.y == last_.y) return;
  RECT r;
  GetWindowRect(window, &r);
  // The shift is relative to the last position: a left edge at 100 with the cursor going from 500
  // to 520 becomes 120. The size is passed unchanged.
  SetWindowPos(window, nullptr, r.left + p.x - last_.x, r.top + p.y - last_.y, r.right - r.left,
               r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
  last_ = p;
}

void DrawFormPanel(HDC dc, HWND window, int top, int bottom) {
  RECT client;
  GetClientRect(window, &client);
  RECT panel = {9, top, 0, bottom};
  MapDialogRect(window, &panel);
  // The right edge is counted back from the client width in pixels, so it can only be set after
  // MapDialogRect has converted the other sides.
  panel.right = client.right - XWindow::DialogUnitsToPixelsX(9, window);
  RECT corner = {0, 0, 10, 10};
  MapDialogRect(window, &corner);
  BrushHolder face;
  // RoundRect uses the pen and brush selected in the DC, which is why both holders get it. They
  // share one colour, so no outline shows.
  face.Create(GetSysColor(COLOR_BTNFACE), dc);
  PenHolder pen(1, GetSysColor(COLOR_BTNFACE), dc);
  RoundRect(dc, panel.left, panel.top, panel.right, panel.bottom, corner.right, corner.bottom);
}
