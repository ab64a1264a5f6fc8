// DrawList elements, layers, copying and measuring.
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "DrawList.h"
#include "UiTestSupport.h"
#include "XWindow.h"

namespace {

using uitest::Fill;

// Runs one measuring pass. The -1 start values show up in the results if Layout leaves a field
// unwritten, and the pointer check pins the rule that Layout returns the address it was given.
SIZE Measure(DrawList& d) {
  SIZE s = {-1, -1};
  SIZE* p = d.Layout(&s);
  EXPECT_EQ(&s, p);
  return s;
}

// A bitmap of w x h pixels of one colour, not selected anywhere.
HBITMAP MakeBitmap(int w, int h, COLORREF c) {
  HDC screen = GetDC(nullptr);
  // Made from the screen DC because a new memory DC holds a one-bit monochrome bitmap, and a
  // bitmap compatible with that would lose the colour.
  HBITMAP b = CreateCompatibleBitmap(screen, w, h);
  HDC mem = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(mem, b);
  RECT r = {0, 0, w, h};
  HBRUSH br = CreateSolidBrush(c);
  FillRect(mem, &r, br);
  DeleteObject(br);
  // A bitmap can be selected into only one DC at a time, so it is taken out here before the caller
  // gets it.
  SelectObject(mem, old);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return b;
}

}  // namespace

TEST(DrawListLayers, AutomaticLayersFollowTheCount) {
  DrawList d;
  // Layer 0 asks for an automatic layer: the element takes the current layerCount, which then goes
  // up by one, giving 0, 1 and 2.
  for (int i = 0; i < 3; ++i) d.AddFillRect(Fill(0, 0, 1, 1), 0);
  EXPECT_EQ(3, d.layerCount);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(i, DrawList::At<DrawListFillElement>(d.fills, i)->layer);
  DrawListTextElement t;
  t.text = L"x";
  // An explicit layer at or above the count raises it to that layer plus one, here from 3 to 6, so
  // the next automatic layer is 6.
  d.AddText(t, 5);
  EXPECT_EQ(5, DrawList::At<DrawListTextElement>(d.texts, 0)->layer);
  EXPECT_EQ(6, d.layerCount);
  DrawListLineElement line;
  d.AddLine(line, 0);
  EXPECT_EQ(6, DrawList::At<DrawListLineElement>(d.lines, 0)->layer);
  EXPECT_EQ(7, d.layerCount);
  // The layer field of the given record plays no part.
  DrawListFillElement withLayer = Fill(0, 0, 1, 1);
  withLayer.layer = 40;
  d.AddFillRect(withLayer, 2);
  EXPECT_EQ(2, DrawList::At<DrawListFillElement>(d.fills, 3)->layer);
  // Layer 2 lies below the count, so the count stays at 7.
  EXPECT_EQ(7, d.layerCount);
  // lastFill follows the order of adding, not the layer: it points at the newest fill although
  // that one sits on layer 2.
  EXPECT_EQ(d.fills.data[3], d.lastFill);
}

TEST(DrawListLayers, ClearResetsEverythingButTheCanvas) {
  DrawList d;
  d.AddFillRect(Fill(0, 0, 5, 5), 0);
  d.marginX = 3;
  d.minWidth = 9;
  d.stateWord = 4;
  d.canvasWidth = 77;
  // Set to false by hand, so the true seen after Clear can only come from Clear.
  d.dirty = false;
  d.Clear();
  EXPECT_EQ(0, d.fills.count);
  EXPECT_TRUE(d.dirty);
  EXPECT_EQ(0, d.marginX);
  EXPECT_EQ(0, d.minWidth);
  EXPECT_EQ(0, d.layerCount);
  EXPECT_EQ(0u, d.stateWord);
  EXPECT_EQ(77, d.canvasWidth);
}

TEST(DrawListLayers, CopyFromShiftsEveryLayerUpByOne) {
  DrawList src;
  src.AddFillRect(Fill(0, 0, 10, 10, RGB(1, 2, 3), 4), 0);
  DrawListTextElement t;
  t.text = L"copied";
  t.face = L"Arial";
  t.colour = RGB(9, 8, 7);
  t.widthLimit = 50;
  src.AddText(t, 0);
  src.marginX = 5;
  src.minHeight = 30;
  src.stateWord = 0x44;
  src.canvasWidth = 99;

  DrawList dst;
  // These two fills must be gone after the copy: CopyFrom replaces the contents of the list and
  // does not append to them.
  dst.AddFillRect(Fill(1, 1, 2, 2), 0);
  dst.AddFillRect(Fill(1, 1, 2, 2), 0);
  dst.canvasWidth = 12;
  dst.CopyFrom(src);
  ASSERT_EQ(1, dst.fills.count);
  ASSERT_EQ(1, dst.texts.count);
  auto* f = DrawList::At<DrawListFillElement>(dst.fills, 0);
  auto* x = DrawList::At<DrawListTextElement>(dst.texts, 0);
  // The source layers 0 and 1 arrive as 1 and 2, so layer 0 holds nothing and the count becomes 3.
  EXPECT_EQ(1, f->layer);
  EXPECT_EQ(2, x->layer);
  EXPECT_EQ(3, dst.layerCount);
  EXPECT_EQ(10, f->right);
  EXPECT_EQ(4u, f->stateMask);
  EXPECT_EQ(RGB(1, 2, 3), f->colour);
  EXPECT_STREQ(L"copied", x->text.GetText());
  EXPECT_STREQ(L"Arial", x->face.GetText());
  EXPECT_EQ(50, x->widthLimit);
  // Only elements are copied. The source's margin 5, minimum height 30 and state word 0x44 stay
  // behind, and the target keeps its own canvas width of 12.
  EXPECT_EQ(0, dst.marginX);
  EXPECT_EQ(0, dst.minHeight);
  EXPECT_EQ(0u, dst.stateWord);
  EXPECT_EQ(12, dst.canvasWidth);
}

TEST(DrawListResolve, EncodedCoordinates) {
  // A coordinate is an offset plus flags. FAR starts from the canvas size and CENTRE from half of
  // it, and both together add up: 50 + 100 = 150. LESS_SIZE takes off the extent, LESS_HALF_SIZE
  // half of it, and NEGATIVE subtracts the offset. So 100 - 10 - 4 = 86, and with integer halves
  // 101 / 2 - 15 / 2 - 1 = 50 - 7 - 1 = 42.
  struct {
    int32_t v;
    int canvas, extent, expected;
  } cases[] = {
      {5, 100, 10, 5},
      {(int32_t)DL_FAR, 100, 10, 100},
      {(int32_t)(DL_FAR | DL_NEGATIVE | 1), 100, 10, 99},
      {(int32_t)(DL_CENTRE | DL_LESS_HALF_SIZE), 100, 10, 45},
      {(int32_t)(DL_FAR | DL_LESS_SIZE | DL_NEGATIVE | 4), 100, 10, 86},
      {(int32_t)(DL_CENTRE | DL_LESS_HALF_SIZE | DL_NEGATIVE | 1), 101, 15, 42},
      {(int32_t)(DL_NEGATIVE | 7), 100, 10, -7},
      {(int32_t)(DL_CENTRE | DL_FAR), 100, 0, 150},
      {0xFFFF, 0, 0, 65535},
      {(int32_t)(DL_LESS_HALF_SIZE | 0), 0, -7, 3},  // -7 / 2 truncates to -3
  };
  for (auto& c : cases)
    EXPECT_EQ(c.expected, DrawList::Resolve(c.v, c.canvas, c.extent)) << std::hex << c.v;
}

TEST(DrawListLayout, RectanglesLinesMarginsAndMinimumSize) {
  // Measuring resolves against a canvas of 0, so a far edge gives 0. In "less half size" the
  // extent is 40 and the right edge lands at 40 - 20 = 20. In "less size both ends" the extents
  // are 20 and 8, giving 30 - 20 = 10 and 8 - 8 = 0.
  struct Case {
    const char* name;
    DrawListFillElement rect;
    int marginX, marginY, minW, minH;
    int w, h;
  } cases[] = {
      {"far edges measure as zero", Fill(0, 0, DL_FAR, DL_FAR), 0, 0, 0, 0, 0, 0},
      {"plain", Fill(5, 6, 30, 40), 0, 0, 0, 0, 30, 40},
      {"negative counts as zero", Fill(DL_NEGATIVE | 10, DL_NEGATIVE | 3, 20, 2), 0, 0, 0, 0, 20, 2},
      {"less half size", Fill(DL_LESS_HALF_SIZE, 0, DL_LESS_HALF_SIZE | 40, 10), 0, 0, 0, 0, 20, 10},
      {"less size both ends", Fill(DL_LESS_SIZE | 10, DL_LESS_SIZE, DL_LESS_SIZE | 30, DL_LESS_SIZE | 8), 0, 0, 0, 0, 10, 0},
      {"margins", Fill(0, 0, 10, 10), 3, 4, 0, 0, 13, 14},
      {"minimum size wins", Fill(0, 0, 40, 10), 0, 0, 200, 26, 200, 26},
      {"content beyond minimum", Fill(0, 0, 240, 30), 0, 0, 200, 26, 240, 30},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    DrawList d;
    d.AddFillRect(c.rect, 0);
    d.marginX = c.marginX;
    d.marginY = c.marginY;
    d.minWidth = c.minW;
    d.minHeight = c.minH;
    d.canvasWidth = 500;  // ignored while measuring, then kept
    d.canvasHeight = 400;
    SIZE s = Measure(d);
    EXPECT_EQ(c.w, s.cx);
    EXPECT_EQ(c.h, s.cy);
    EXPECT_EQ(500, d.canvasWidth);
    EXPECT_EQ(400, d.canvasHeight);
  }
}

TEST(DrawListLayout, EveryKindTakesPartWhateverItsLayerAndMask) {
  DrawList d;
  DrawListBoxElement box;
  box.right = 12;
  box.bottom = 3;
  // Nothing here puts this mask into the state word, yet the box still counts: measuring ignores
  // masks, so the size does not jump when the state changes.
  box.stateMask = 0x80;
  d.AddRoundBox(box, 9);
  EXPECT_EQ(12, Measure(d).cx);
  DrawListFrameElement frame;
  frame.right = 14;
  frame.bottom = 2;
  d.AddFrameRect(frame, 0);
  // The list keeps growing, and each new element exceeds the earlier ones in the dimension checked
  // next, so every check depends on the element just added.
  EXPECT_EQ(14, Measure(d).cx);
  DrawListGradientElement g;
  g.right = 3;
  g.bottom = 17;
  d.AddGradientBox(g, 0);
  EXPECT_EQ(17, Measure(d).cy);
  DrawListLineElement line;
  line.x1 = 2;
  line.y1 = 3;
  line.x2 = 50;
  line.y2 = 7;
  d.AddLine(line, 0);
  SIZE s = Measure(d);
  EXPECT_EQ(50, s.cx);
  EXPECT_EQ(17, s.cy);
  DrawListLineElement back;
  back.x1 = DL_LESS_SIZE | 10;
  back.x2 = DL_LESS_SIZE | 90;  // extent 80: the ends resolve to -70 and 10
  DrawList e;
  e.AddLine(back, 0);
  // Only the larger end counts; the one at -70 adds nothing to the width.
  EXPECT_EQ(10, Measure(e).cx);
}

TEST(DrawListLayout, BitmapsAndIconsMeasureAtTheirPosition) {
  HBITMAP src = MakeBitmap(7, 5, RGB(0, 200, 0));
  DrawList d;
  DrawListBitmapElement b;
  b.sourceBitmap = src;
  b.x = 3;
  b.y = 4;
  d.AddBitmap(b, 0);
  // The list must own a copy by now, since the source is gone before measuring. The result is 3 +
  // 7 = 10 by 4 + 5 = 9.
  DeleteObject(src);
  SIZE s = Measure(d);
  EXPECT_EQ(10, s.cx);
  EXPECT_EQ(9, s.cy);

  // Only shared bytes: not decoded by measuring, so size 0 at its position.
  XByteBuffer shared;
  std::string bmp = uitest::BmpFile(5, 3, RGB(1, 1, 1));
  shared.Assign(bmp.data(), bmp.size());
  DrawList onlyShared;
  DrawListBitmapElement sb;
  sb.sharedBytes = &shared;
  sb.x = 3;
  sb.y = 4;
  onlyShared.AddBitmap(sb, 0);
  s = Measure(onlyShared);
  EXPECT_EQ(3, s.cx);
  EXPECT_EQ(4, s.cy);

  // Bytes of its own are decoded for the pass and released at once.
  DrawList own;
  DrawListBitmapElement ob;
  ob.pictureBytes.Assign(bmp.data(), bmp.size());
  ob.x = 1;
  ob.y = DL_FAR | DL_LESS_SIZE | 1;  // canvas 0 while measuring: 1 - 3 counts as 0
  own.AddBitmap(ob, 0);
  s = Measure(own);
  // The width is 1 + 5 = 6. The start at y = -2 counts as 0, so the height is just the 3 rows of
  // the picture.
  EXPECT_EQ(6, s.cx);
  EXPECT_EQ(3, s.cy);
  auto* stored = DrawList::At<DrawListBitmapElement>(own.bitmaps, 0);
  EXPECT_EQ(nullptr, stored->image.bitmap);
  // The encoded bytes stay in the element, so a later pass can decode them again.
  EXPECT_EQ(bmp.size(), stored->pictureBytes.size);

  HICON icon = uitest::MakeIcon(RGB(5, 5, 5), 16);
  DrawList ic;
  DrawListIconElement ie;
  ie.icon = icon;
  ie.x = 2;
  ie.y = 2;
  ic.AddIcon(ie, 0);
  DrawListIconElement fromSource;
  fromSource.sourceIcon = icon;
  fromSource.x = 30;
  ic.AddIcon(fromSource, 0);
  s = Measure(ic);
  // The second icon sets the width, 30 + 16 = 46, and the first the height, 2 + 16 = 18.
  EXPECT_EQ(46, s.cx);
  EXPECT_EQ(18, s.cy);
  EXPECT_NE(icon, DrawList::At<DrawListIconElement>(ic.icons, 0)->icon);  // an owned copy
  EXPECT_EQ(nullptr, DrawList::At<DrawListIconElement>(ic.icons, 1)->icon);  // copy gone again
  DestroyIcon(icon);
}

TEST(DrawListLayout, TextAddsFourAcrossAndOneDown) {
  FontHolder f;
  HDC screen = GetDC(nullptr);
  // This has to match the font a text element uses by default, or the expected sizes below would
  // not apply.
  f.Create(screen, nullptr, ScaleForDpi(13), 0, false, false, false);
  int w = f.MeasureText(nullptr, L"Measured text", true, 10);
  int h = f.TextHeight(L"Measured text", true);
  int w2 = f.MeasureText(nullptr, L"longer second line", true, 0);
  f.Release();
  ReleaseDC(nullptr, screen);
  ASSERT_GT(w, 0);

  DrawList d;
  DrawListTextElement t;
  t.x = 10;
  t.y = 0;
  t.text = L"Measured text";
  d.AddText(t, 0);
  SIZE s = Measure(d);
  EXPECT_EQ(10 + w + 4, s.cx);
  EXPECT_EQ(h + 1, s.cy);

  // Two lines: the widest line and two line heights.
  DrawList two;
  t.x = 0;
  t.y = 5;
  // A lone carriage return separates the lines.
  t.text = L"Measured text\rlonger second line";
  two.AddText(t, 0);
  s = Measure(two);
  EXPECT_EQ(std::max(w, w2) + 4, s.cx);
  EXPECT_EQ(5 + 2 * h + 1, s.cy);
}

TEST(DrawListLayout, WidthLimitShortensTheMeasuredText) {
  DrawListTextElement t;
  t.text.Assign(std::wstring(5000, L'm').c_str());
  DrawList whole, limited;
  whole.AddText(t, 0);
  // AddText has already copied the record, so this limit affects only the second list.
  t.widthLimit = 60;
  limited.AddText(t, 0);
  SIZE a = Measure(whole), b = Measure(limited);
  EXPECT_GT(a.cx, 3000);
  // The text is shortened until it is narrower than 60, then the fixed 4 is added, so the total
  // stays below 64.
  EXPECT_LT(b.cx, 60 + 4);
  EXPECT_GT(b.cx, 4);
}

TEST(FitTextWithEllipsis, ShortensUntilNarrowerThanTheLimit) {
  uitest::Dib dib(10, 10);
  FontHolder f(dib.dc, "Tahoma", 16, 0, false, false, false);
  auto width = [&](const wchar_t* s) { return f.MeasureText(nullptr, s, false, 0); };

  XString fits(L"Hello");
  // Fitting means strictly narrower than the limit. One pixel to spare is enough, and false
  // reports that nothing was shortened.
  EXPECT_FALSE(FitTextWithEllipsis(f, width(L"Hello") + 1, fits));
  EXPECT_STREQ(L"Hello", fits.GetText());

  XString exact(L"Hello");
  // A width equal to the limit is already too wide, so the text is cut and ends in dots.
  EXPECT_TRUE(FitTextWithEllipsis(f, width(L"Hello"), exact));
  EXPECT_EQ(L'.', exact.GetAt(XSTR_LAST));
  EXPECT_LT(width(exact.GetText()), width(L"Hello"));

  XString limit(L"A rather long text to fit");
  // One pixel above the width of the wanted result: "A rather..." just fits, while keeping one
  // more character would reach the limit.
  int lim = width(L"A rather...") + 1;
  EXPECT_TRUE(FitTextWithEllipsis(f, lim, limit));
  EXPECT_STREQ(L"A rather...", limit.GetText());

  XString tiny(L"Hello");
  // Not even the dots fit, so the string is emptied, and the result is still true because the text
  // changed.
  EXPECT_TRUE(FitTextWithEllipsis(f, width(L"...") - 1, tiny));
  EXPECT_TRUE(tiny.IsEmpty());

  XString empty;
  EXPECT_FALSE(FitTextWithEllipsis(f, 1, empty));

  XString huge;
  huge.Assign(std::wstring(5000, L'i').c_str());
  // Long text is cut to 3000 characters before fitting. That cut is not reported: the result is
  // false although the string got shorter.
  EXPECT_FALSE(FitTextWithEllipsis(f, 1000000, huge));
  EXPECT_EQ(3000, huge.GetLength());

  FontHolder none;
  XString noFont(L"abc");
  // Without a font there is nothing to measure with, so the text is left as it is.
  EXPECT_FALSE(FitTextWithEllipsis(none, 5, noFont));
  EXPECT_STREQ(L"abc", noFont.GetText());
}
