// DrawList painting into 32-bit DIB sections, checked pixel by pixel.
#include <windows.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "DrawList.h"
#include "UiTestSupport.h"

namespace {

using uitest::Dib;
using uitest::Hex;

using uitest::Fill;

DrawListTextElement Text(const wchar_t* s, int32_t x, int32_t y, COLORREF c) {
  DrawListTextElement t;
  t.text = s;
  t.x = x;
  t.y = y;
  t.colour = c;
  // Heavy strokes leave pixels of the full text colour even where font smoothing blends the edges,
  // and CountColour finds only exact matches.
  t.bold = true;
  t.height = 18;
  return t;
}

// Fixes the canvas the way controls do: no margins, a minimum size, dirty.
void FixCanvas(DrawList& d, int w, int h) {
  d.marginX = d.marginY = 0;
  // The canvas becomes the larger of content and minimum, so this fixes the size only while the
  // elements measure no larger than w x h.
  d.minWidth = w;
  d.minHeight = h;
  // Paint measures again while dirty is set and then clears it. Without this line a list that was
  // already painted would keep its old canvas.
  d.dirty = true;
}

// Counts exact matches only; a pixel blended with the background is not counted.
int CountColour(const Dib& dib, COLORREF c) {
  int n = 0;
  for (int y = 0; y < dib.height; ++y)
    for (int x = 0; x < dib.width; ++x)
      if (dib.At(x, y) == c) ++n;
  return n;
}

const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kGreen = RGB(0, 255, 0);
const COLORREF kBlue = RGB(0, 0, 255);

}  // namespace

TEST(DrawListPaint, FarEdgeRectangleCoversTheCanvasAtTheOrigin) {
  DrawList d;
  d.AddFillRect(Fill(0, 0, DL_FAR, DL_FAR, kRed), 0);
  FixCanvas(d, 30, 20);
  Dib dib(40, 30, kWhite);
  // The origin shifts the 30 x 20 canvas to columns 3 to 32 and rows 2 to 21. The larger bitmap
  // leaves white around it, where any spill would show.
  d.Paint(dib.dc, 3, 2);
  EXPECT_FALSE(d.dirty);
  // Far edges measure as 0, so the canvas size comes from the minimum size alone.
  EXPECT_EQ(30, d.canvasWidth);
  EXPECT_EQ(20, d.canvasHeight);
  EXPECT_EQ(30 * 20, CountColour(dib, kRed));
  EXPECT_EQ(Hex(kRed), Hex(dib.At(3, 2)));
  EXPECT_EQ(Hex(kRed), Hex(dib.At(32, 21)));
  EXPECT_EQ(Hex(kWhite), Hex(dib.At(33, 21)));
  EXPECT_EQ(Hex(kWhite), Hex(dib.At(2, 2)));
}

TEST(DrawListPaint, AnchoredRectanglesLandWhereTheyResolve) {
  // On a 30 x 20 canvas the centre is (15, 10). The centred box starts at 15 - 5 = 10 and 10 - 3 =
  // 7 and ends at 20 and 13. "Less size on both ends" runs from 15 - 10 = 5 to 15 + 10 - 10 = 15.
  // "Inside the far edge" runs from 30 - 12 = 18 to 30 - 4 = 26.
  struct Case {
    const char* name;
    DrawListFillElement rect;
    int left, top, right, bottom;  // the painted pixels, right and bottom excluded
  } cases[] = {
      {"centred 10x6", Fill(DL_CENTRE | DL_LESS_HALF_SIZE, DL_CENTRE | DL_LESS_HALF_SIZE,
                            DL_CENTRE | DL_LESS_HALF_SIZE | 10, DL_CENTRE | DL_LESS_HALF_SIZE | 6, kBlue),
       10, 7, 20, 13},
      {"far minus 5", Fill(DL_FAR | DL_NEGATIVE | 5, 0, DL_FAR, 4, kBlue), 25, 0, 30, 4},
      {"inside the far edge by 4", Fill(DL_FAR | DL_NEGATIVE | 12, 2, DL_FAR | DL_NEGATIVE | 4, 5, kBlue),
       18, 2, 26, 5},
      // Flags on both ends: the extent (10) is taken off both, the rectangle
      // keeps its size and ends at the centre.
      {"less size on both ends", Fill(DL_CENTRE | DL_LESS_SIZE, 0, DL_CENTRE | DL_LESS_SIZE | 10, 3, kBlue),
       5, 0, 15, 3},
      {"negative start is clipped by GDI", Fill(DL_NEGATIVE | 3, DL_NEGATIVE | 3, 4, 4, kBlue), 0, 0, 4, 4},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    DrawList d;
    d.AddFillRect(c.rect, 0);
    FixCanvas(d, 30, 20);
    Dib dib(30, 20, kWhite);
    d.Paint(dib.dc, 0, 0);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 30; ++x) {
        bool inside = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
        // A fatal check stops at the first wrong pixel, where a plain one could report up to 600.
        // It also ends the whole test, so later cases do not run.
        ASSERT_EQ(Hex(inside ? kBlue : kWhite), Hex(dib.At(x, y))) << x << "," << y;
      }
  }
}

TEST(DrawListPaint, KindsWithinALayerAndLayersInOrder) {
  // Same layer: the text was added first but the fill is painted first.
  DrawList same;
  same.AddText(Text(L"WWW", 2, 1, kRed), 1);
  same.AddFillRect(Fill(0, 0, DL_FAR, DL_FAR, kGreen), 1);
  FixCanvas(same, 60, 24);
  Dib a(60, 24, kWhite);
  same.Paint(a.dc, 0, 0);
  // The number of glyph pixels depends on the font and its smoothing, so only a lower bound can be
  // checked where text is visible.
  EXPECT_GT(CountColour(a, kRed), 20);
  EXPECT_GT(CountColour(a, kGreen), 100);

  // The fill on a higher layer covers the text.
  DrawList higher;
  higher.AddText(Text(L"WWW", 2, 1, kRed), 1);
  higher.AddFillRect(Fill(0, 0, DL_FAR, DL_FAR, kGreen), 2);
  FixCanvas(higher, 60, 24);
  Dib b(60, 24, kWhite);
  higher.Paint(b.dc, 0, 0);
  EXPECT_EQ(0, CountColour(b, kRed));
  EXPECT_EQ(60 * 24, CountColour(b, kGreen));

  // PaintLayer paints one layer only.
  Dib c(60, 24, kWhite);
  // Runs after Paint on the same list, so the canvas is already measured.
  higher.PaintLayer(c.dc, 0, 0, 1);
  EXPECT_GT(CountColour(c, kRed), 20);
  EXPECT_EQ(0, CountColour(c, kGreen));
}

TEST(DrawListPaint, StateMaskMustBeWhollyInTheStateWord) {
  // A masked element is painted only if (state & mask) == mask. With mask 0x44, the state 0x144
  // holds both bits, while 0x104 holds only 0x04 and 0x40 only 0x40. Further bits in the state do
  // no harm.
  struct {
    uint32_t state;
    bool masked;
  } cases[] = {{0x144, true}, {0x104, false}, {0x44, true}, {0x40, false}, {0, false}, {0xFFFFFFFF, true}};
  for (auto& c : cases) {
    DrawList d;
    d.AddFillRect(Fill(0, 0, DL_FAR, DL_FAR, kBlue), 0);
    // Both fills get automatic layers, so red lies above blue and hides it whenever its mask
    // matches. The blue fill has no mask and shows in every other state, even 0.
    d.AddFillRect(Fill(0, 0, DL_FAR, DL_FAR, kRed, 0x44), 0);
    FixCanvas(d, 8, 8);
    d.stateWord = c.state;
    Dib dib(8, 8, kWhite);
    d.Paint(dib.dc, 0, 0);
    EXPECT_EQ(Hex(c.masked ? kRed : kBlue), Hex(dib.At(4, 4))) << std::hex << c.state;
  }
}

TEST(DrawListPaint, BoxesFramesAndLines) {
  DrawList d;
  DrawListBoxElement box;
  box.left = 2;
  box.top = 2;
  box.right = 12;
  box.bottom = 10;
  box.fillColour = kGreen;
  box.outlineColour = kBlue;
  // Right and bottom are excluded: the box covers columns 2 to 11 and rows 2 to 9. The outline
  // takes the outermost pixels, which leaves columns 3 to 10 and rows 3 to 8 for the fill.
  d.AddRoundBox(box, 0);
  DrawListFrameElement frame;
  frame.left = 20;
  frame.top = 2;
  frame.right = 30;
  frame.bottom = 10;
  frame.colour = kRed;
  d.AddFrameRect(frame, 0);
  DrawListLineElement line;
  line.x1 = 2;
  line.y1 = 15;
  line.x2 = 12;
  line.y2 = 15;
  line.colour = kRed;
  // The line runs from x = 2 to 12 but paints columns 2 to 11, as GDI lines leave out their last
  // point.
  d.AddLine(line, 0);
  FixCanvas(d, 40, 20);
  Dib dib(40, 20, kWhite);
  d.Paint(dib.dc, 0, 0);
  // Square corners: a one-pixel outline around the fill.
  EXPECT_EQ(Hex(kBlue), Hex(dib.At(2, 2)));
  EXPECT_EQ(Hex(kBlue), Hex(dib.At(11, 9)));
  EXPECT_EQ(Hex(kGreen), Hex(dib.At(3, 3)));
  EXPECT_EQ(Hex(kGreen), Hex(dib.At(10, 8)));
  EXPECT_EQ(Hex(kWhite), Hex(dib.At(12, 5)));
  // A frame draws its border only.
  EXPECT_EQ(Hex(kRed), Hex(dib.At(20, 2)));
  EXPECT_EQ(Hex(kRed), Hex(dib.At(29, 9)));
  EXPECT_EQ(Hex(kWhite), Hex(dib.At(25, 5)));
  // The line's end point is not drawn.
  EXPECT_EQ(Hex(kRed), Hex(dib.At(2, 15)));
  EXPECT_EQ(Hex(kRed), Hex(dib.At(11, 15)));
  EXPECT_EQ(Hex(kWhite), Hex(dib.At(12, 15)));
}

TEST(DrawListPaint, PassLeavesNoObjectInTheDc) {
  Dib dib(40, 20, kWhite);
  // The handles are read before painting and compared afterwards. A pen, brush or font still
  // selected in a DC cannot be deleted properly, so a pass has to put the old ones back.
  HGDIOBJ font = GetCurrentObject(dib.dc, OBJ_FONT);
  HGDIOBJ brush = GetCurrentObject(dib.dc, OBJ_BRUSH);
  HGDIOBJ pen = GetCurrentObject(dib.dc, OBJ_PEN);
  COLORREF text = GetTextColor(dib.dc);
  DrawList d;
  DrawListBoxElement box;
  box.right = 10;
  box.bottom = 10;
  // Rounded corners, two text colours and a wide pen make the pass select objects and change DC
  // settings of its own, which gives it something to restore.
  box.cornerDiameter = 4;
  d.AddRoundBox(box, 0);
  d.AddText(Text(L"ab", 0, 0, kRed), 0);
  d.AddText(Text(L"cd", 10, 0, kBlue), 0);
  DrawListLineElement line;
  line.x2 = 5;
  line.penWidth = 3;
  d.AddLine(line, 0);
  d.Paint(dib.dc, 0, 0);
  EXPECT_EQ(font, GetCurrentObject(dib.dc, OBJ_FONT));
  EXPECT_EQ(brush, GetCurrentObject(dib.dc, OBJ_BRUSH));
  EXPECT_EQ(pen, GetCurrentObject(dib.dc, OBJ_PEN));
  EXPECT_EQ(text, GetTextColor(dib.dc));
}

TEST(DrawListPaint, TextNarrowerThanTheEllipsisIsDrawnEmpty) {
  DrawList d;
  DrawListTextElement t = Text(L"Hello", 0, 0, kRed);
  // Three pixels are less than the dots need, so fitting empties the text and nothing is drawn.
  t.widthLimit = 3;
  d.AddText(t, 0);
  FixCanvas(d, 60, 24);
  Dib dib(60, 24, kWhite);
  d.Paint(dib.dc, 0, 0);
  EXPECT_EQ(0, CountColour(dib, kRed));
  // The same text without a limit is drawn.
  DrawList e;
  e.AddText(Text(L"Hello", 0, 0, kRed), 0);
  // The bitmap can be reused without clearing, because the check above found no red in it. All red
  // counted now comes from this list.
  e.Paint(dib.dc, 0, 0);
  EXPECT_GT(CountColour(dib, kRed), 10);
}

TEST(DrawListPaint, TextAnchoredToTheFarEdgeEndsThere) {
  DrawList d;
  // The text's left edge resolves to the canvas width less the measured text width, so its right
  // end meets column 80.
  d.AddText(Text(L"W", DL_FAR | DL_LESS_SIZE, 0, kRed), 0);
  FixCanvas(d, 80, 24);
  Dib dib(80, 24, kWhite);
  d.Paint(dib.dc, 0, 0);
  int leftmost = 80, rightmost = -1;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 80; ++x)
      if (dib.At(x, y) == kRed) {
        leftmost = std::min(leftmost, x);
        rightmost = std::max(rightmost, x);
      }
  // Must be fatal: if no red was found, leftmost would still be 80 and the next check would pass
  // without any text.
  ASSERT_GE(rightmost, 0);
  EXPECT_GT(leftmost, 55);
  EXPECT_LE(rightmost, 79);
}

namespace {

// Any letter other than 'r' and 'g' selects blue.
int Channel(COLORREF c, char which) {
  return which == 'r' ? GetRValue(c) : which == 'g' ? GetGValue(c) : GetBValue(c);
}

// Adds a gradient box on the next free layer.
void Gradient(DrawList& d, int32_t l, int32_t t, int32_t r, int32_t b, COLORREF tl, COLORREF tr,
              COLORREF bl, COLORREF br, bool noCache = false) {
  DrawListGradientElement g;
  g.noCache = noCache;
  g.left = l;
  g.top = t;
  g.right = r;
  g.bottom = b;
  g.topLeft = tl;
  g.topRight = tr;
  g.bottomLeft = bl;
  g.bottomRight = br;
  // The list stores a copy, as the local record ends with this function. All fields, noCache among
  // them, must therefore be set before this call.
  d.AddGradientBox(g, 0);
}

}  // namespace

TEST(DrawListPaint, HorizontalGradientIsOneColumnPerStepAndStopsBeforeTheFarColour) {
  // Left black, right red 250 over 10 columns: column x is 25x, the last
  // cached column 225 (the far colour falls one beyond the image).
  DrawList d;
  Gradient(d, 0, 0, 10, 4, RGB(0, 0, 0), RGB(250, 0, 0), RGB(0, 0, 0), RGB(250, 0, 0));
  FixCanvas(d, 12, 6);
  Dib dib(12, 6, kWhite);
  // Drawn at (1, 1), the 10 x 4 box fills columns 1 to 10 and rows 1 to 4, so (11, 1) and (1, 5)
  // are the first pixels beyond it.
  d.Paint(dib.dc, 1, 1);
  for (int x = 0; x < 10; ++x)
    for (int y = 0; y < 4; ++y)
      ASSERT_EQ(Hex(RGB(25 * x, 0, 0)), Hex(dib.At(1 + x, 1 + y))) << x << "," << y;
  EXPECT_EQ(Hex(kWhite), Hex(dib.At(11, 1)));
  EXPECT_EQ(Hex(kWhite), Hex(dib.At(1, 5)));
}

TEST(DrawListPaint, VerticalChangeRendersRowByRow) {
  // Equal colours across each row: row y is 50y of blue; the last cached row
  // holds 150, one step before the bottom colour.
  DrawList d;
  Gradient(d, 0, 0, 6, 4, RGB(0, 0, 0), RGB(0, 0, 0), RGB(0, 0, 200), RGB(0, 0, 200));
  FixCanvas(d, 6, 4);
  Dib dib(6, 4, kWhite);
  d.Paint(dib.dc, 0, 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) ASSERT_EQ(Hex(RGB(0, 0, 50 * y)), Hex(dib.At(x, y))) << x << "," << y;

  // Four different corners: each row starts exactly at its interpolated
  // left colour and runs toward its right colour.
  DrawList four;
  // Both sides gain 200 of blue from top to bottom, so blue is 50y across the whole row, while red
  // changes only from left to right.
  Gradient(four, 0, 0, 10, 4, RGB(0, 0, 0), RGB(250, 0, 0), RGB(0, 0, 200), RGB(250, 0, 200));
  FixCanvas(four, 10, 4);
  Dib f(10, 4, kWhite);
  four.Paint(f.dc, 0, 0);
  for (int y = 0; y < 4; ++y) {
    EXPECT_EQ(Hex(RGB(0, 0, 50 * y)), Hex(f.At(0, y))) << y;
    EXPECT_EQ(50 * y, Channel(f.At(9, y), 'b')) << y;
    // Pixel 9 of a row that runs from 0 to 250 over columns 0..11.
    EXPECT_NEAR(250 * 9 / 11, Channel(f.At(9, y), 'r'), 3) << y;
    // Red must rise within a row; a row filled with a single colour would fail here.
    EXPECT_LT(Channel(f.At(4, y), 'r'), Channel(f.At(5, y), 'r'));
  }
}

TEST(DrawListPaint, GradientIsRenderedOncePerSize) {
  DrawList d;
  Gradient(d, 0, 0, DL_FAR, DL_FAR, kRed, kRed, kRed, kRed);
  // Both far edges resolve to 8, which is also the size the cache gets. The bitmap is 20 wide to
  // leave room for the wider pass later on.
  FixCanvas(d, 8, 8);
  Dib dib(20, 8, kWhite);
  d.Paint(dib.dc, 0, 0);
  auto* g = DrawList::At<DrawListGradientElement>(d.gradients, 0);
  ASSERT_NE(nullptr, g->cache.memDC);
  EXPECT_EQ(8, g->cacheWidth);
  EXPECT_EQ(8, g->cacheHeight);
  HBITMAP first = g->cache.bitmap;
  // Mark the cached image: an unchanged size blits it without rendering again.
  SetPixel(g->cache.memDC, 3, 3, kBlue);
  d.Paint(dib.dc, 0, 0);
  // The same handle and the blue mark together show that the second pass reused the image:
  // rendering again would have painted the mark over with red.
  EXPECT_EQ(first, g->cache.bitmap);
  EXPECT_EQ(Hex(kBlue), Hex(dib.At(3, 3)));
  // A new width renders it again.
  FixCanvas(d, 12, 8);
  // The far edge now resolves to 12, which no longer matches the cached width of 8. The image is
  // built anew and the blue mark disappears.
  d.Paint(dib.dc, 0, 0);
  EXPECT_EQ(12, g->cacheWidth);
  EXPECT_EQ(Hex(kRed), Hex(dib.At(3, 3)));
  EXPECT_EQ(Hex(kRed), Hex(dib.At(11, 7)));
  EXPECT_EQ(Hex(kWhite), Hex(dib.At(12, 7)));
}

TEST(DrawListPaint, NoCacheGradientRendersEveryTimeAndKeepsNothing) {
  DrawList d;
  Gradient(d, 0, 0, 8, 8, kRed, kGreen, kRed, kGreen, true);
  Dib dib(8, 8, kWhite);
  d.Paint(dib.dc, 0, 0);
  auto* g = DrawList::At<DrawListGradientElement>(d.gradients, 0);
  EXPECT_EQ(nullptr, g->cache.bitmap);
  EXPECT_EQ(0, g->cacheWidth);
  EXPECT_EQ(Hex(kRed), Hex(dib.At(0, 0)));
  // Wiped between the passes, so the red found next must come from the second pass, with no cached
  // image to draw from.
  dib.Fill(kWhite);
  d.Paint(dib.dc, 0, 0);
  EXPECT_EQ(Hex(kRed), Hex(dib.At(0, 5)));
  EXPECT_EQ(nullptr, g->cache.bitmap);

  // Zero width draws nothing.
  DrawList z;
  // Left and right are both 4, so the extent is 0 although the height is 8.
  Gradient(z, 4, 0, 4, 8, kRed, kRed, kRed, kRed);
  dib.Fill(kWhite);
  z.Paint(dib.dc, 0, 0);
  EXPECT_EQ(0, CountColour(dib, kRed));
}

TEST(DrawListPaint, SharedBytesArePaintedThoughLayoutMeasuredThemAsZero) {
  XByteBuffer shared;
  std::string bmp = uitest::BmpFile(5, 4, kBlue);
  // The element holds only a pointer to this buffer, so the buffer must stay alive and filled
  // until painting is done.
  shared.Assign(bmp.data(), bmp.size());
  DrawList d;
  DrawListBitmapElement b;
  b.sharedBytes = &shared;
  b.x = DL_FAR | DL_LESS_SIZE;  // resolved with the decoded width while painting
  b.y = 1;
  d.AddBitmap(b, 0);
  // The shared picture adds no size of its own while measuring, so the minimum size is what makes
  // the canvas 20 wide.
  FixCanvas(d, 20, 8);
  Dib dib(20, 8, kWhite);
  d.Paint(dib.dc, 0, 0);
  EXPECT_EQ(20, d.canvasWidth);
  EXPECT_EQ(5 * 4, CountColour(dib, kBlue));
  // Painting knows the decoded width of 5, so the picture starts at 20 - 5 = 15 and covers columns
  // 15 to 19 and rows 1 to 4.
  EXPECT_EQ(Hex(kBlue), Hex(dib.At(15, 1)));
  EXPECT_EQ(Hex(kBlue), Hex(dib.At(19, 4)));
  EXPECT_EQ(Hex(kWhite), Hex(dib.At(14, 1)));
  auto* e = DrawList::At<DrawListBitmapElement>(d.bitmaps, 0);
  EXPECT_EQ(nullptr, e->image.bitmap);  // decoded for the pass only
}

TEST(DrawListPaint, OwnBytesWinOverSharedOnesAndRopApplies) {
  XByteBuffer shared;
  std::string blue = uitest::BmpFile(3, 3, kBlue), red = uitest::BmpFile(3, 3, kRed);
  shared.Assign(blue.data(), blue.size());
  DrawList d;
  DrawListBitmapElement b;
  b.sharedBytes = &shared;
  // With both sources set, the element's own bytes are decoded and the shared ones ignored, which
  // is why no blue may appear.
  b.pictureBytes.Assign(red.data(), red.size());
  d.AddBitmap(b, 0);
  DrawListBitmapElement inverted;
  inverted.pictureBytes.Assign(red.data(), red.size());
  inverted.x = 5;
  // This raster operation inverts the source while copying, turning red (255, 0, 0) into (0, 255,
  // 255).
  inverted.rop = NOTSRCCOPY;
  d.AddBitmap(inverted, 0);
  FixCanvas(d, 10, 4);
  Dib dib(10, 4, kWhite);
  d.Paint(dib.dc, 0, 0);
  EXPECT_EQ(Hex(kRed), Hex(dib.At(1, 1)));
  EXPECT_EQ(Hex(RGB(0, 255, 255)), Hex(dib.At(6, 1)));
  EXPECT_EQ(0, CountColour(dib, kBlue));
}

// A bitmap element given as a bitmap that also carries a pointer to an empty
// shared buffer keeps its image across paints.
TEST(DrawListPaint, BitmapWithEmptySharedBytesKeepsItsImage) {
  HDC screen = GetDC(nullptr);
  HBITMAP src = CreateCompatibleBitmap(screen, 4, 3);
  HDC mem = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(mem, src);
  RECT r = {0, 0, 4, 3};
  HBRUSH green = CreateSolidBrush(kGreen);
  FillRect(mem, &r, green);
  DeleteObject(green);
  SelectObject(mem, old);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);

  XByteBuffer empty;
  DrawList d;
  DrawListBitmapElement b;
  b.sourceBitmap = src;
  // The pointer is set but its buffer is empty. If the pointer alone marked the image as decoded
  // for one pass, the copied bitmap would be released after the first paint with no bytes to
  // rebuild it from.
  b.sharedBytes = &empty;
  b.x = 2;
  b.y = 2;
  d.AddBitmap(b, 0);
  DeleteObject(src);
  FixCanvas(d, 10, 8);
  // An image lost at the end of one pass would be missing only in the next, so a single pass could
  // not show it.
  for (int pass = 0; pass < 3; ++pass) {
    SCOPED_TRACE(pass);
    Dib dib(10, 8, kWhite);
    // Forces measuring in each pass too, so both measuring and painting have to leave the image in
    // place.
    d.dirty = true;
    d.Paint(dib.dc, 0, 0);
    EXPECT_EQ(12, CountColour(dib, kGreen));
    EXPECT_EQ(Hex(kGreen), Hex(dib.At(2, 2)));
    EXPECT_EQ(Hex(kGreen), Hex(dib.At(5, 4)));
    auto* e = DrawList::At<DrawListBitmapElement>(d.bitmaps, 0);
    EXPECT_NE(nullptr, e->image.bitmap);
  }
  // Measuring still sees the image.
  SIZE s;
  // The minimum of 10 x 8 would hide the content size. Without it the result is the bitmap's far
  // corner, 2 + 4 = 6 by 2 + 3 = 5.
  d.minWidth = d.minHeight = 0;
  d.Layout(&s);
  EXPECT_EQ(6, s.cx);
  EXPECT_EQ(5, s.cy);
}

TEST(DrawListPaint, IconsFromSourceArePaintedAndTheirCopyDropped) {
  HICON icon = uitest::MakeIcon(kBlue, 16);
  DrawList d;
  DrawListIconElement e;
  e.sourceIcon = icon;
  // The 16-pixel icon starts at 15 - 8 = 7 and 10 - 8 = 2, so it covers columns 7 to 22 and rows 2
  // to 17.
  e.x = DL_CENTRE | DL_LESS_HALF_SIZE;
  e.y = DL_CENTRE | DL_LESS_HALF_SIZE;
  d.AddIcon(e, 0);
  FixCanvas(d, 30, 20);
  Dib dib(30, 20, kWhite);
  d.Paint(dib.dc, 0, 0);
  EXPECT_EQ(16 * 16, CountColour(dib, kBlue));
  EXPECT_EQ(Hex(kBlue), Hex(dib.At(7, 2)));
  EXPECT_EQ(Hex(kBlue), Hex(dib.At(22, 17)));
  EXPECT_EQ(Hex(kWhite), Hex(dib.At(6, 2)));
  // The copy made for the pass is gone, while the source icon is still valid and remains the
  // caller's to destroy.
  EXPECT_EQ(nullptr, DrawList::At<DrawListIconElement>(d.icons, 0)->icon);
  EXPECT_TRUE(uitest::IconAlive(icon));
  DestroyIcon(icon);
}

TEST(DrawListPaint, CopiedListPaintsLikeItsSource) {
  DrawList src;
  src.AddFillRect(Fill(0, 0, DL_FAR, DL_FAR, kGreen), 0);
  src.AddFillRect(Fill(2, 2, 6, 6, kRed, 4), 0);
  DrawListBitmapElement b;
  std::string bmp = uitest::BmpFile(2, 2, kBlue);
  b.pictureBytes.Assign(bmp.data(), bmp.size());
  b.x = 7;
  src.AddBitmap(b, 0);
  DrawList copy;
  // The layers 0, 1 and 2 become 1, 2 and 3. Their order stays the same, so red still covers
  // green.
  copy.CopyFrom(src);
  FixCanvas(copy, 10, 8);
  // CopyFrom does not bring a state word along, so it is set on the copy itself. Without the bit 4
  // the red fill would not be painted.
  copy.stateWord = 4;
  Dib dib(10, 8, kWhite);
  copy.Paint(dib.dc, 0, 0);
  EXPECT_EQ(Hex(kGreen), Hex(dib.At(0, 0)));
  EXPECT_EQ(Hex(kRed), Hex(dib.At(3, 3)));
  EXPECT_EQ(Hex(kBlue), Hex(dib.At(8, 1)));
}
