// Drawing the description page: pictures, labels and the caption of each
// slider's position, and the page's unit conversions.
#include "DescriptionPage.h"

#include <commctrl.h>

#include <initializer_list>

#include "GdiHolders.h"

namespace {

// The caption of a slider's current position, or empty.
XString PositionCaption(const XOwnedList<FormChoice>& captions, HWND slider) {
  const LRESULT position = SendMessageW(slider, TBM_GETPOS, 0, 0);
  // A track bar can have more positions than there are captions; those beyond the list show no
  // text.
  if (position < 0 || position >= captions.GetCount()) return XString();
  return captions.GetAt(position)->caption;
}

int CaptionFontHeight() { return ScaleForDpi(13); }

}  // namespace

int frmEncoderSettingsEncoderTXT::UnitsToPixelsX(int units) {
  return XWindow::DialogUnitsToPixelsX(units, hwnd);
}

int frmEncoderSettingsEncoderTXT::UnitsToPixelsY(int units) {
  return XWindow::DialogUnitsToPixelsY(units, hwnd);
}

// Scales a width for a dialog font where 1000 units are not 1500 pixels. If they are 1750, a width
// of 100 becomes 100 * 1750 / 1500 = 116; multiplying before dividing keeps the precision.
int frmEncoderSettingsEncoderTXT::ScaleTextWidth(int pixels) {
  return pixels * UnitsToPixelsX(1000) / 1500;
}

SIZE frmEncoderSettingsEncoderTXT::MeasureText(const XString& text) {
  SIZE size = {0, 0};
  HDC dc = GetDC(hwnd);
  if (!dc) return size;
  FontHolder font;
  // The same font settings as in PaintSliderCaptions, so that a measured text matches the drawn
  // one.
  font.Create(nullptr, nullptr, CaptionFontHeight(), 0, false, false, false);
  font.Select(dc);
  GetTextExtentPoint32W(dc, text.GetText(), text.GetLength(), &size);
  font.Release();
  ReleaseDC(hwnd, dc);
  return size;
}

// The strip 10 dialog units high just above a slider. For ux 20, uy 50 and a width of 100 it runs
// from (20, 40) to (120, 50) in units, which MapDialogRect then turns into pixels in place.
RECT frmEncoderSettingsEncoderTXT::CaptionBand(int ux, int uy, int widthUnits) {
  RECT band = {ux, uy - 10, ux + widthUnits, uy};
  MapDialogRect(hwnd, &band);
  return band;
}

// The control must be a slider or a compound, as other kinds would be read through the compound
// fields.
void frmEncoderSettingsEncoderTXT::InvalidateCaptionBand(const PageControl& control) {
  const FormRecord& r = *control.record;
  RECT band = r.kind == FormKind::Slider
                  ? CaptionBand(r.list.x, r.list.y, r.list.width)
                  : CaptionBand(r.compound.sliderX, r.compound.sliderY, r.compound.sliderWidth);
  // Erasing the background matters: a shorter caption would otherwise leave the end of the longer
  // one visible.
  InvalidateRect(hwnd, &band, TRUE);
}

void frmEncoderSettingsEncoderTXT::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  if (dc) {
    // Pictures are drawn first so that labels and captions land on top of them.
    PaintImages(dc);
    PaintLabels(dc);
    PaintSliderCaptions(dc);
  }
  EndPaint(hwnd, &ps);
}

void frmEncoderSettingsEncoderTXT::PaintImages(HDC dc) {
  for (int64_t i = 0; i < controls.GetCount(); ++i) {
    PageControl& c = *controls.GetAt(i);
    if (c.record->kind != FormKind::Image) continue;
    // A width of 0 in the record means the picture is shown in its own size; otherwise the
    // stretched bitmap is used.
    XMemBitmap& shown = c.record->image.width != 0 ? c.stretched : c.picture;
    shown.Blit(dc, UnitsToPixelsX(c.record->image.x), UnitsToPixelsY(c.record->image.y), -1, -1,
               0, 0, SRCCOPY);
  }
}

void frmEncoderSettingsEncoderTXT::PaintLabels(HDC dc) {
  for (int64_t i = 0; i < controls.GetCount(); ++i) {
    const PageControl& c = *controls.GetAt(i);
    if (c.record->kind != FormKind::Label) continue;
    const FormLabel& label = c.record->label;
    // Height, colour and style differ between labels, so a font is made for each one.
    FontHolder font;
    font.Create(nullptr, nullptr, ScaleForDpi(label.fontHeight), label.colour.ToColorRef(), label.bold,
                label.italic, false);
    font.Select(dc);
    ExtTextOutW(dc, UnitsToPixelsX(label.x), UnitsToPixelsY(label.y), 0, nullptr,
                label.text.GetText(), label.text.GetLength(), nullptr);
  }
}

void frmEncoderSettingsEncoderTXT::PaintSliderCaptions(HDC dc) {
  FontHolder font;
  font.Create(nullptr, nullptr, CaptionFontHeight(), 0, false, false, false);
  font.Select(dc);
  for (FormKind kind : {FormKind::Slider, FormKind::RadioSlider, FormKind::ComboSlider}) {
    for (int64_t i = 0; i < controls.GetCount(); ++i) {
      const PageControl& c = *controls.GetAt(i);
      const FormRecord& r = *c.record;
      if (r.kind != kind) continue;
      XString caption;
      int ux = r.list.x, uy = r.list.y;
      if (kind == FormKind::Slider) {
        caption = PositionCaption(r.list.choices, c.window);
      } else {
        ux = r.compound.sliderX, uy = r.compound.sliderY;
        // The caption comes from the selected option's own positions; with no valid selection it
        // stays empty and nothing is drawn.
        if (c.selected >= 0 && c.selected < r.compound.options.GetCount())
          caption = PositionCaption(r.compound.options.GetAt(c.selected)->positions, c.slider);
      }
      // The offset of 10 units must match CaptionBand, or InvalidateCaptionBand would repaint the
      // wrong strip.
      ExtTextOutW(dc, UnitsToPixelsX(ux), UnitsToPixelsY(uy - 10), 0, nullptr, caption.GetText(),
                  caption.GetLength(), nullptr);
    }
  }
}
