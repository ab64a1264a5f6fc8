// The options window's look: the banner, the white background with its
// frame, the grey "Encoding" panel and the headings, and moving the window
// by its top band.
#include "OptionsWindow.h"

#include "HeaderBanner.h"
#include "options_window_res.h"

namespace {

// x and y are already device pixels, while height96 is a size at 96 dpi that is scaled here.
void DrawHeading(HDC dc, int x, int y, int height96, const wchar_t* text) {
  FontHolder font(dc, "Tahoma", ScaleForDpi(height96), RGB(0, 0, 0), false, false, false);
  font.TextOut(dc, x, y, text, false);
}

}  // namespace

void frmConvertToOpt::BuildBanner() {
  BuildTitleBanner(hwnd, OptionsWindowTitle().GetText(), IDI_OPTIONS_PROGRAM, banner, bannerLock);
}

void frmConvertToOpt::OnEraseBackground(HDC dc) {
  // The background goes first, because painting it later would cover the panel and the headings.
  PaintHeaderFormBackground(dc, hwnd, banner, bannerLock, backgroundBrush.brush);
  DrawFormPanel(dc, hwnd, 28, 133);
  // Positions are in dialog units, so the headings follow the dialog's font as its controls do.
  DrawHeading(dc, DialogUnitsToPixelsX(18, hwnd), DialogUnitsToPixelsY(35, hwnd), 13, L"Encoding");
  DrawHeading(dc, DialogUnitsToPixelsX(9, hwnd), DialogUnitsToPixelsY(145, hwnd), 16, L"Output To");
  DrawHeading(dc, DialogUnitsToPixelsX(9, hwnd), DialogUnitsToPixelsY(184, hwnd), 16,
              L"DSP Effects");
  handled = 1;
}

void frmConvertToOpt::OnActivate(HWND, int, int) { Invalidate(); }

void frmConvertToOpt::OnDeactivate(HWND, int) { Invalidate(); }

// The same brush as the erased background, so labels blend into it. The window keeps ownership:
// Windows doesn't delete a brush returned for a colour message.
LRESULT frmConvertToOpt::OnCtlColorStatic() { return (LRESULT)backgroundBrush.brush; }

LRESULT frmConvertToOpt::OnCtlColorDialog() { return (LRESULT)backgroundBrush.brush; }

void frmConvertToOpt::OnMouseDown(int, int y, UINT message, uint32_t) {
  // The band's height, 14 dialog units, is converted to pixels at each press.
  drag.OnMouseDown(hwnd, y, message, DialogUnitsToPixelsY(14, hwnd));
}

void frmConvertToOpt::OnMouseUp(int, int, UINT, uint32_t) {
  // The final position is handed over before OnMouseUp ends the drag.
  drag.OnMouseMove(hwnd);
  drag.OnMouseUp();
}

void frmConvertToOpt::OnMouseMove(int, int, uint32_t) { drag.OnMouseMove(hwnd); }
