// GDI holders and text measurement on real device contexts.
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "GdiHolders.h"
#include "UiTestSupport.h"

namespace {
// The reference width, taken straight from GDI for a string as one run, carriage returns included.
// The previous font goes back at once, so the state of the DC under test is not disturbed.
int ExtentW(HDC dc, HFONT f, const wchar_t* s) {
  HGDIOBJ old = SelectObject(dc, f);
  SIZE sz = {};
  GetTextExtentPoint32W(dc, s, (int)wcslen(s), &sz);
  SelectObject(dc, old);
  return sz.cx;
}
// Height counterpart of ExtentW, with the same restoring of the font.
int ExtentH(HDC dc, HFONT f, const wchar_t* s) {
  HGDIOBJ old = SelectObject(dc, f);
  SIZE sz = {};
  GetTextExtentPoint32W(dc, s, (int)wcslen(s), &sz);
  SelectObject(dc, old);
  return sz.cy;
}
}  // namespace

TEST(FontHolder, FaceNameFallsBackToTahomaOutsideOneToThirtyOneBytes) {
  // The two lengths on either side of the limit: a LOGFONT face name has room for 32 characters
  // including the terminator, so 31 is the longest that fits. A longer name is replaced as a
  // whole, not cut.
  std::string f31(31, 'a'), f32(32, 'b');
  struct {
    const char* face;
    const wchar_t* expected;
  } cases[] = {{"Arial", L"Arial"},  {f31.c_str(), nullptr}, {f32.c_str(), L"Tahoma"},
               {"", L"Tahoma"},      {nullptr, L"Tahoma"}};
  std::wstring w31(31, L'a');
  for (auto& c : cases) {
    FontHolder f(nullptr, c.face, 16, 0, false, false, false);
    EXPECT_STREQ(c.expected ? c.expected : w31.c_str(), f.logFont.lfFaceName);
    EXPECT_NE(nullptr, f.font);
    // Without a DC the font is created but selected nowhere.
    EXPECT_FALSE(f.selected);
  }
}

TEST(FontHolder, LogFontCarriesTheStyleFlags) {
  FontHolder bold(nullptr, "Tahoma", 20, 0, true, true, true);
  EXPECT_EQ(700, bold.logFont.lfWeight);
  EXPECT_EQ(1, bold.logFont.lfItalic);
  EXPECT_EQ(1, bold.logFont.lfUnderline);
  EXPECT_EQ(20, bold.logFont.lfHeight);
  EXPECT_EQ(0, bold.logFont.lfCharSet);
  // The sign of the height is passed on unchanged, because GDI reads a positive value as cell
  // height and a negative one as character height.
  FontHolder plain(nullptr, "Tahoma", -12, 0, false, false, false);
  EXPECT_EQ(400, plain.logFont.lfWeight);
  EXPECT_EQ(-12, plain.logFont.lfHeight);
  EXPECT_EQ(0, plain.logFont.lfItalic);
}

TEST(FontHolder, SelectionIsRestoredOnRelease) {
  uitest::Dib dib(20, 20);
  HGDIOBJ before = GetCurrentObject(dib.dc, OBJ_FONT);
  // Not the black a new DC starts with, so a release that merely reset the colour to the default
  // would be noticed.
  SetTextColor(dib.dc, RGB(1, 2, 3));
  SetBkMode(dib.dc, OPAQUE);
  {
    FontHolder f(dib.dc, "Tahoma", 16, RGB(200, 0, 0), false, false, false);
    EXPECT_TRUE(f.selected);
    EXPECT_EQ(f.font, GetCurrentObject(dib.dc, OBJ_FONT));
    EXPECT_EQ(RGB(200, 0, 0), GetTextColor(dib.dc));
    EXPECT_EQ(TRANSPARENT, GetBkMode(dib.dc));
    f.Release();
    f.Release();  // a second release does nothing
    EXPECT_EQ(nullptr, f.font);
  }
  EXPECT_EQ(before, GetCurrentObject(dib.dc, OBJ_FONT));
  EXPECT_EQ(RGB(1, 2, 3), GetTextColor(dib.dc));
  EXPECT_EQ(OPAQUE, GetBkMode(dib.dc));
  // A holder that was never given a font can be released, and it measures everything as 0.
  FontHolder never;
  never.Release();
  EXPECT_EQ(0, never.MeasureText(nullptr, L"abc", false, 0));
  EXPECT_EQ(0, never.TextHeight(L"abc", false));
}

TEST(FontHolder, HeightsCountLinesAndSpacingOnly) {
  uitest::Dib dib(20, 20);
  FontHolder f(dib.dc, "Tahoma", 16, 0, false, false, false);
  int ay = ExtentH(dib.dc, f.font, L"Ay");
  ASSERT_GT(ay, 0);
  EXPECT_EQ(ay, f.LineHeight());
  f.lineSpacing = 5;
  EXPECT_EQ(3 * ay + 2 * 5, f.TextHeight(L"one\rtwo\r\nthree", true));
  EXPECT_EQ(3 * ay + 2 * 5, f.TextHeight(L"W\rW\rW", true));
  EXPECT_EQ(ay, f.TextHeight(L"one\rtwo\r\nthree", false));
  EXPECT_EQ(ay, f.LineHeight());
}

TEST(FontHolder, PlainMeasuresOneRunTabbedTheWidestLine) {
  uitest::Dib dib(20, 20);
  FontHolder f(dib.dc, "Tahoma", 16, 0, false, false, false);
  const wchar_t* text = L"short\rmuch longer line";
  HDC dc = dib.dc;
  // Untabbed, the carriage return is measured as one more character of a single run; tabbed, it
  // splits the text and the longer line gives the width.
  EXPECT_EQ(ExtentW(dc, f.font, text), f.MeasureText(nullptr, text, false, 0));
  EXPECT_EQ(ExtentW(dc, f.font, L"much longer line"), f.MeasureText(nullptr, text, true, 0));
  // With a DC the font is selected only for the call.
  uitest::Dib other(10, 10);
  HGDIOBJ otherFont = GetCurrentObject(other.dc, OBJ_FONT);
  EXPECT_EQ(ExtentW(dc, f.font, L"abc"), f.MeasureText(other.dc, L"abc", false, 0));
  EXPECT_EQ(otherFont, GetCurrentObject(other.dc, OBJ_FONT));
}

TEST(FontHolder, TabOriginShiftsTheStops) {
  uitest::Dib dib(20, 20);
  FontHolder f(dib.dc, "Tahoma", 16, 0, false, false, false);
  int a = ExtentW(dib.dc, f.font, L"abcdefABCDEF") / 12;
  // Tab stops lie eight average character widths apart, the average being taken over the twelve
  // letters above with integer division.
  int t = 8 * a;
  int wx = ExtentW(dib.dc, f.font, L"X");
  // Origin t and 2t both reduce to t: the first stop lies at 0, the next at t.
  int atT = f.MeasureText(nullptr, L"\tX", true, t);
  // A tab at position 0 cannot stay on the stop at 0 and moves on to t, where the X begins.
  EXPECT_EQ(atT, f.MeasureText(nullptr, L"\tX", true, 2 * t));
  EXPECT_EQ(t + wx, atT);
  // Origin 3: stops at t - 3, 2t - 3, ...
  EXPECT_EQ(t - 3 + wx, f.MeasureText(nullptr, L"\tX", true, 3));
  // Whole tab widths in the origin cancel out. If t were 56, origins 3 and 59 would both put the
  // first stop at 53.
  EXPECT_EQ(t - 3 + wx, f.MeasureText(nullptr, L"\tX", true, t + 3));
}

TEST(FontHolder, TextOutDrawsInTheHolderColour) {
  uitest::Dib dib(60, 30, RGB(255, 255, 255));
  FontHolder f(dib.dc, "Tahoma", 20, RGB(255, 0, 0), true, false, false);
  f.TextOut(2, 2, L"WW", false);
  // Counts pixels of the exact colour, and a low limit is enough, since smoothed glyph edges are
  // blends that do not match.
  int red = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 60; ++x)
      if (dib.At(x, y) == RGB(255, 0, 0)) ++red;
  EXPECT_GT(red, 10);
  // Tabbed: the second line goes one line height plus the spacing lower.
  dib.Fill(RGB(255, 255, 255));
  uitest::Dib tall(60, 80, RGB(255, 255, 255));
  FontHolder g(tall.dc, "Tahoma", 16, RGB(0, 0, 255), true, false, false);
  g.lineSpacing = 30;
  g.TextOut(0, 0, L"W\rW", true);
  int h = g.LineHeight();
  bool below = false;
  for (int x = 0; x < 60; ++x)
    if (tall.At(x, h + 30 + h / 2) == RGB(0, 0, 255)) below = true;
  EXPECT_TRUE(below);
}

TEST(BrushAndPenHolders, PutBackWhatTheyDisplaced) {
  uitest::Dib dib(10, 10);
  HGDIOBJ brush = GetCurrentObject(dib.dc, OBJ_BRUSH);
  HGDIOBJ pen = GetCurrentObject(dib.dc, OBJ_PEN);
  {
    BrushHolder b;
    b.Create(RGB(0, 255, 0), dib.dc);
    EXPECT_FALSE(b.borrowed);
    EXPECT_EQ(b.brush, GetCurrentObject(dib.dc, OBJ_BRUSH));
    PenHolder p(0, RGB(0, 0, 255), dib.dc);
    EXPECT_EQ(p.pen, GetCurrentObject(dib.dc, OBJ_PEN));
    // Rectangle draws its outline with the current pen and its inside with the current brush, so
    // one call shows that both are really in use.
    Rectangle(dib.dc, 0, 0, 10, 10);
    EXPECT_EQ(RGB(0, 255, 0), dib.At(5, 5));
    EXPECT_EQ(RGB(0, 0, 255), dib.At(0, 5));
    p.Release();
    p.Release();
    // The pen was released by hand; the brush is left to its destructor, and the check after the
    // block covers that path.
    EXPECT_EQ(pen, GetCurrentObject(dib.dc, OBJ_PEN));
  }
  EXPECT_EQ(brush, GetCurrentObject(dib.dc, OBJ_BRUSH));
  XMemDC mem(dib.dc);
  EXPECT_NE(nullptr, mem.dc);
  mem.Release();
  mem.Release();
  EXPECT_EQ(nullptr, mem.dc);
  // A null window still yields a DC, since GDI takes it to mean the screen.
  XWindowDC screen(nullptr);
  EXPECT_NE(nullptr, screen.dc);
  screen.Release();
  EXPECT_EQ(nullptr, screen.dc);
}

TEST(FontHolder, TextOutIntoADcSelectsOnlyForTheCall) {
  uitest::Dib dib(60, 30, RGB(255, 255, 255));
  HGDIOBJ before = GetCurrentObject(dib.dc, OBJ_FONT);
  FontHolder f(nullptr, "Tahoma", 20, RGB(0, 0, 255), true, false, false);
  ASSERT_FALSE(f.selected);
  // This overload takes the DC as an argument, so a holder built without one can draw and leaves
  // the DC's own font in place afterwards.
  f.TextOut(dib.dc, 2, 2, L"WW", false);
  EXPECT_FALSE(f.selected);
  EXPECT_EQ(before, GetCurrentObject(dib.dc, OBJ_FONT));
  int blue = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 60; ++x)
      if (dib.At(x, y) == RGB(0, 0, 255)) ++blue;
  EXPECT_GT(blue, 10);
}
