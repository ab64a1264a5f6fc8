// The header banner's tab pieces and the activation frame, drawn into
// memory bitmaps and read back pixel by pixel.
#include <windows.h>

#include <gtest/gtest.h>

#include "DpiScope.h"
#include "HeaderBanner.h"

namespace {

void Fill(XMemBitmap& b, COLORREF colour) {
  RECT all = {0, 0, b.Width(), b.Height()};
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(b.memDC, &all, brush);
  DeleteObject(brush);
}

// A screen-compatible bitmap of that size and colour.
void Make(XMemBitmap& b, int width, int height, COLORREF colour) {
  HDC screen = GetDC(nullptr);
  b.Create(screen, width, height);
  ReleaseDC(nullptr, screen);
  Fill(b, colour);
}

// The first and last columns of row y that are not white; -1 for none.
void NonWhiteSpan(XMemBitmap& b, int y, int& first, int& last) {
  first = last = -1;
  for (int x = 0; x < b.Width(); ++x) {
    if (GetPixel(b.memDC, x, y) == 0xFFFFFF) continue;
    if (first < 0) first = x;
    last = x;
  }
}

}  // namespace

TEST(HeaderBanner, TheTabSpansItsWidthAroundTheCentreWithCapsAndRepeatedMiddle) {
  XMemBitmap target, image, mask;
  Make(target, 600, 10, 0xFFFFFF);
  Make(image, 120, 10, RGB(200, 0, 0));
  Make(mask, 120, 10, 0x000000);
  // The image's middle: green then red, so that its repetition and its cut show.
  RECT middle = {40, 0, 60, 10};
  HBRUSH green = CreateSolidBrush(RGB(0, 200, 0));
  FillRect(image.memDC, &middle, green);
  DeleteObject(green);

  // Span 390 around 300: the caps at 105 and 455, middle pieces from 145 on,
  // the last cut to 30 pixels.
  DrawBannerTab(target.memDC, 300, 390, image, mask);
  int first = 0, last = 0;
  NonWhiteSpan(target, 5, first, last);
  EXPECT_EQ(first, 105);
  EXPECT_EQ(last, 494);
  EXPECT_EQ(GetPixel(target.memDC, 105, 5), RGB(200, 0, 0)) << "left cap";
  EXPECT_EQ(GetPixel(target.memDC, 145, 5), RGB(0, 200, 0)) << "the middle starts after the cap";
  EXPECT_EQ(GetPixel(target.memDC, 165, 5), RGB(200, 0, 0));
  EXPECT_EQ(GetPixel(target.memDC, 185, 5), RGB(0, 200, 0)) << "and repeats";
  EXPECT_EQ(GetPixel(target.memDC, 444, 5), RGB(0, 200, 0));
  EXPECT_EQ(GetPixel(target.memDC, 454, 5), RGB(200, 0, 0)) << "the cut piece";
  EXPECT_EQ(GetPixel(target.memDC, 455, 5), RGB(200, 0, 0)) << "right cap";
}

TEST(HeaderBanner, ImagesWithoutAMiddleOrMissingDrawNothing) {
  XMemBitmap target, image, mask, none;
  Make(target, 200, 10, 0xFFFFFF);
  Make(image, 80, 10, RGB(200, 0, 0));
  Make(mask, 80, 10, 0x000000);
  DrawBannerTab(target.memDC, 100, 100, image, mask);
  DrawBannerTab(target.memDC, 100, 100, none, mask);
  int first = 0, last = 0;
  NonWhiteSpan(target, 5, first, last);
  EXPECT_EQ(first, -1);
}

TEST(HeaderBanner, TheFrameHasOneGreyLineAndFourInTheActivationColour) {
  XMemBitmap target;
  Make(target, 40, 30, 0xFFFFFF);
  RECT r = {0, 0, 40, 30};
  DrawActivationFrame(target.memDC, r, false);
  EXPECT_EQ(GetPixel(target.memDC, 0, 15), (COLORREF)kHeaderFrameOuterColour);
  for (int i = 1; i <= 4; ++i)
    EXPECT_EQ(GetPixel(target.memDC, i, 15), (COLORREF)kHeaderFrameInactiveColour) << i;
  EXPECT_EQ(GetPixel(target.memDC, 5, 15), (COLORREF)0xFFFFFF);
  DrawActivationFrame(target.memDC, r, true);
  EXPECT_EQ(GetPixel(target.memDC, 20, 4), GetNearestColor(target.memDC, GetSysColor(COLOR_ACTIVECAPTION)));
}

TEST(HeaderBanner, TheScreenScaleTierChoosesTheTabImages) {
  const struct {
    int dpi, image, mask;
  } cases[] = {{96, 149, 152}, {120, 150, 153}, {144, 151, 154}, {192, 169, 168}, {288, 167, 166}};
  for (const auto& c : cases) {
    trvtest::DpiScope dpi(c.dpi);
    EXPECT_EQ(BannerTabImageId(), c.image) << c.dpi;
    EXPECT_EQ(BannerTabMaskId(), c.mask) << c.dpi;
  }
}
