// The Dynamic Naming dialog's look and its title bar: the banner with the
// tab, icon and title, the white background with its frame and labels, and
// dragging the window by its top band.
#include "NamingDialog.h"

#include "HeaderBanner.h"
#include "FrameworkImages.h"

namespace {

// Draws text in black "Tahoma" of height96 (scaled) at (x, y); answers its width.
int DrawTahoma(HDC dc, int x, int y, int height96, const wchar_t* text, bool draw) {
  FontHolder font(dc, "Tahoma", ScaleForDpi(height96), RGB(0, 0, 0), false, false, false);
  const int width = font.MeasureText(dc, text, false, 0);
  if (draw) font.TextOut(dc, x, y, text, false);
  return width;
}

}  // namespace

void dlgNaming::BuildBanner() {
  BuildTitleBanner(hwnd, L"Trevalo: Dynamic Naming", IDI_PROGRAM, bannerBitmap, bannerLock);
}

void dlgNaming::OnEraseBackground(HDC dc) {
  PaintHeaderFormBackground(dc, hwnd, bannerBitmap, bannerLock, backgroundBrush.brush);
  static const wchar_t* const kLabels[3] = {L"Base Location", L"Dynamic Naming", L"Example"};
  static const int kLabelY[3] = {30, 72, 174};
  const int x = DialogUnitsToPixelsX(9, hwnd);
  for (int i = 0; i < 3; ++i)
    DrawTahoma(dc, x, DialogUnitsToPixelsY(kLabelY[i], hwnd), 16, kLabels[i], true);
  handled = 1;
}

void dlgNaming::OnActivate(HWND, int, int) { Invalidate(); }

void dlgNaming::OnDeactivate(HWND, int) { Invalidate(); }

LRESULT dlgNaming::OnCtlColorStatic() { return (LRESULT)backgroundBrush.brush; }

LRESULT dlgNaming::OnCtlColorDialog() { return (LRESULT)backgroundBrush.brush; }

// ---- Dragging by the top band ----

void dlgNaming::OnMouseDown(int, int y, UINT message, uint32_t) {
  drag.OnMouseDown(hwnd, y, message, DialogUnitsToPixelsY(14, hwnd));
}

void dlgNaming::OnMouseUp(int, int, UINT, uint32_t) {
  drag.OnMouseMove(hwnd);
  drag.OnMouseUp();
}

void dlgNaming::OnMouseMove(int, int, uint32_t) { drag.OnMouseMove(hwnd); }
