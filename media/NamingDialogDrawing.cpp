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

void dlgNaming::OnMouseDown(int x, int y, UINT message, uint32_t keys) {
  OnMouseMove(x, y, keys);
  if (message != WM_LBUTTONDOWN || y >= DialogUnitsToPixelsY(14, hwnd)) return;
  SetCapture(hwnd);
  GetCursorPos(&dragLast);
  dragging = true;
}

void dlgNaming::OnMouseUp(int x, int y, UINT, uint32_t keys) {
  OnMouseMove(x, y, keys);
  if (!dragging) return;
  ReleaseCapture();
  dragging = false;
}

void dlgNaming::OnMouseMove(int, int, uint32_t) {
  if (!dragging) return;
  POINT p;
  GetCursorPos(&p);
  if (p.x == dragLast.x && p.y == dragLast.y) return;
  const RECT r = GetRect();
  SetWindowPos(hwnd, nullptr, r.left + p.x - dragLast.x, r.top + p.y - dragLast.y,
               r.right - r.left, r.bottom - r.top,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
  dragLast = p;
}
