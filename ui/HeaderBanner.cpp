// The header banner's tab and the activation frame of the borderless forms.
#include "HeaderBanner.h"

#include "XWindow.h"
#include "res/BannerImages.h"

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
    XMutexLock lock(bannerLock);
    if (banner.memDC) {
      BitBlt(dc, 0, 4, banner.Width(), banner.Height(), banner.memDC, 0, 0, SRCCOPY);
      top = banner.Height() + 4;
    }
  }
  RECT below = {0, top, client.right, client.bottom};
  FillRect(dc, &below, background ? background : (HBRUSH)GetStockObject(WHITE_BRUSH));
  DrawActivationFrame(dc, client, GetForegroundWindow() == window);
}
