// The conversion window's drawing: the banner with its tab, program icon and
// close and help buttons, the frame, the bars, the effect strip, the title
// fitting, the height that follows the rows, and dragging by the top band.
#include <windows.h>

#include "ConversionWindow.h"
#include "DspEffectChain.h"
#include "Paths.h"
#include "ShellOpen.h"
#include "Progress.h"
#include "FrameworkImages.h"
#include "HeaderBanner.h"
#include "OptionString.h"
#include "resource.h"

namespace {

// A COLORREF is laid out as 0x00BBGGRR. The three bytes of each value here are equal, so the order
// makes no difference, but a tinted colour would have to be written blue first.
constexpr COLORREF kBarOutlineColour = 0xB4B4B4;
constexpr COLORREF kBarBackgroundColour = 0xF0F0F0;
constexpr COLORREF kBarFillColour = 0x787878;

// "Tahoma" at a height given at 96 DPI.
HFONT MakeTahoma(int height96) {
  // The minus sign makes the height that of the characters rather than of the whole cell. Each
  // call makes a new font, so callers keep the result in a holder.
  return CreateFontW(-ScaleForDpi(height96), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                     DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                     DEFAULT_PITCH, L"Tahoma");
}

int TextWidth(HDC dc, HFONT font, const XString& text) {
  // The font has to be selected for the measurement to apply to it, and the previous one goes back
  // before the DC is used again.
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size = {};
  GetTextExtentPoint32W(dc, text.GetText(), (int)wcslen(text.GetText()), &size);
  SelectObject(dc, old);
  return size.cx;
}

}  // namespace

XString BannerText(int32_t percent) {
  return XString::FromFormat(L"[%2d%%] Trevalo Converting", (int)percent);
}

void frmConverting::RenderHeaderBanner() { RenderHeaderBanner(run_.OverallProgress()); }

// Brings the cached banner picture up to date without putting it on the screen; erasing the
// background does that. Progress is in hundredths of a percent, so 5230 and 5299 both give 52 and
// the second call draws nothing. The lock is the one handed to the background painting, since the
// bitmap may be released and made again here.
void frmConverting::RenderHeaderBanner(int32_t per10000) {
  XMutexLock lock(bannerLock);
  RECT client;
  GetClientRect(hwnd, &client);
  const int32_t percent = per10000 / 100;
  const int width = GetWidth() > 0 ? GetWidth() : client.right;
  const bool sameImage = bannerImage.memDC && bannerImage.Width() == width;
  if (sameImage && bannerPercent_ == percent) return;
  if (!sameImage) {
    bannerImage.Release();
    XWindowDC windowDc(hwnd);
    // RedrawBanner and LayoutEncoderRows fall back on this same height while there is no bitmap,
    // so the three must change together.
    bannerImage.Create(windowDc.dc, width, DialogUnits(hwnd, 0, 16).y + 1);
    if (!bannerImage.memDC) return;
  }
  bannerPercent_ = percent;
  if (!bannerBrush_.Get()) bannerBrush_.Reset(CreateSolidBrush(kHeaderBannerColour));
  if (!bannerFont_.Get()) bannerFont_.Reset(MakeTahoma(21));
  HDC dc = bannerImage.memDC;
  const int height = bannerImage.Height();
  RECT all = {0, 0, width, height};
  FillRect(dc, &all, bannerBrush_.Brush());

  const XString text = BannerText(percent);
  const int w = TextWidth(dc, bannerFont_.Font(), text);
  // The text is centred on the client area, even where the bitmap has another width.
  const int c = client.right / 2;
  const int textX = c - w / 2;
  if (!bannerTab.memDC) {
    bannerTab.LoadResource(BannerTabImageId());
    bannerTabMask.LoadResource(BannerTabMaskId());
  }
  // The tab is a third wider than the text: 180 pixels of text give 240. Multiplying before
  // dividing keeps the integer result close.
  const int tabSpan = w * 24 / 18;
  DrawBannerTab(dc, c, tabSpan, bannerTab, bannerTabMask);
  HGDIOBJ old = SelectObject(dc, bannerFont_.Font());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  TextOutW(dc, textX, 1, text.GetText(), (int)wcslen(text.GetText()));
  SelectObject(dc, old);

  const int iconSize = ScaledIconSize();
  // Converting 1000 units at once keeps the fractions that a few units would lose to rounding.
  // With units.x at 1500 the gap beside the icon is 6 pixels, at 1750 it is 7.
  const POINT units = DialogUnits(hwnd, 1000, 1000);
  if (!bannerIcon.icon) bannerIcon.LoadResource(IDI_PROGRAM, iconSize, iconSize);
  const int iconX = textX - iconSize - 6 * units.x / 1500;
  if (bannerIcon.icon)
    DrawIconEx(dc, iconX, 1 + 4 * units.y / 1625, bannerIcon.icon, iconSize, iconSize, 0, nullptr,
               DI_NORMAL);
  // The rectangle spans whatever reaches furthest on each side, plus 2 pixels. With c = 300, w =
  // 180 and an icon 16 wide with a gap of 6, the icon starts at 188 and the tab covers 180 to 420,
  // so the result is 178 to 422.
  const int left = iconX < c - tabSpan / 2 ? iconX : c - tabSpan / 2;
  const int right = textX + w > c + tabSpan / 2 ? textX + w : c + tabSpan / 2;
  bannerTextRect_ = {left - 2, 0, right + 2, height};
}

void frmConverting::RedrawBanner() {
  // These are read first because RenderHeaderBanner overwrites them; comparing afterwards shows
  // whether anything was drawn.
  const RECT before = bannerTextRect_;
  const int32_t percentBefore = bannerPercent_;
  const int widthBefore = bannerImage.Width();
  RenderHeaderBanner();
  if (bannerPercent_ == percentBefore && bannerImage.Width() == widthBefore) return;
  RECT band;
  GetClientRect(hwnd, &band);
  // The banner stands 4 pixels below the top. A new percentage changes only
  // its middle, the text and the tab: the buttons at its end stay as they are.
  band.bottom =
      (bannerImage.Height() > 0 ? bannerImage.Height() : DialogUnits(hwnd, 0, 16).y + 1) + 4;
  if (bannerImage.Width() == widthBefore && !IsRectEmpty(&before)) {
    // The old and new extents are joined so that nothing of a wider earlier text or tab stays
    // behind. Both are in bitmap coordinates, hence the shift down.
    UnionRect(&band, &before, &bannerTextRect_);
    OffsetRect(&band, 0, 4);
  }
  // Erasing must be requested, because the banner is painted in OnEraseBackground and not in
  // OnPaint.
  InvalidateRect(hwnd, &band, TRUE);
}

void frmConverting::CreateBannerButtons() {
  bannerButtons.StartTimer(hwnd);
  RECT client;
  GetClientRect(hwnd, &client);
  _CmdClose.owner = this;
  _cmdHelp.owner = this;
  XButtonLook look;
  look.style = kButtonDefaultStyle;
  // The buttons get a pointer to the banner bitmap object, so it has to outlive them; the
  // destructor destroys the buttons before releasing it.
  look.background = &bannerImage;
  look.y = 5;
  look.x = client.right - DialogUnits(hwnd, 20, 0).x;
  look.toolTipText = L"Close";
  bannerButtons.AddButton(&_CmdClose, look, ScaledImageId(IDB_BUTTON_CLOSE),
                          (uint64_t)(uintptr_t)this);
  look.x = client.right - DialogUnits(hwnd, 36, 0).x;
  look.toolTipText = L"Help";
  bannerButtons.AddButton(&_cmdHelp, look, ScaledImageId(IDB_BUTTON_HELP),
                          (uint64_t)(uintptr_t)this);
  // Tab and Enter stay with the Options, Pause and Cancel buttons.
  XButton* const made[2] = {&_CmdClose, &_cmdHelp};
  for (XButton* b : made) {
    if (!b->hwnd) continue;
    SetWindowLongPtrW(b->hwnd, GWL_STYLE,
                      GetWindowLongPtrW(b->hwnd, GWL_STYLE) & ~(LONG_PTR)WS_TABSTOP);
  }
}

void frmConverting::CloseButton::OnClick(int) {
  // The owner is null until CreateBannerButtons sets it.
  if (owner) owner->OnClose();
}

void frmConverting::HelpButton::OnClick(int) {
  XString page;
  GetProgramFolder(page);
  // The page is appended without a separator, so the folder text has to end in a backslash.
  page += kConversionHelpPage;
  OpenWithShell(page.GetText());
}

void frmConverting::OnEraseBackground(HDC dc) {
  PaintHeaderFormBackground(dc, hwnd, bannerImage, bannerLock, backgroundBrush.brush);
  handled = 1;
}

void frmConverting::FitTitleLine() {
  HWND title = GetDlgItem(IDC_CONV_TITLE);
  if (!title) return;
  XWindowDC dc(hwnd);
  if (!labelFont_.Get()) labelFont_.Reset(MakeTahoma(13));
  // The width comes from shownFileLine, so callers store the new text through SetControlText
  // before calling this.
  const int w = TextWidth(dc.dc, labelFont_.Font(), shownFileLine) + 2;
  // A line as wide as the last one (most "File N of M" lines) leaves the
  // line and the icon where they stand: the line repaints its own text, and
  // moving them would repaint the whole band for nothing.
  if (w == fittedTitleWidth_) return;
  fittedTitleWidth_ = w;
  const POINT at = DialogUnits(hwnd, 13, 28);
  if (HWND icon = GetDlgItem(IDC_CONV_ENCODER_ICON))
    SetWindowPos(icon, nullptr, at.x + 1 + w, at.y - 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(title, nullptr, 0, 0, w, DialogUnits(hwnd, 0, 8).y,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT client;
  GetClientRect(hwnd, &client);
  const POINT left = DialogUnits(hwnd, 10, 28);
  // The band runs to the right edge because OnPaint places the effect strip relative to the
  // encoder icon, so the strip moves along with it.
  RECT band = {left.x, left.y - 2, client.right, left.y + 2 + ScaleForDpi(20)};
  InvalidateRect(hwnd, &band, TRUE);
}

void frmConverting::LoadEffectIcons(const XString& chain) {
  effectIcons.Clear();
  XKeyedStrings effects;
  ReadDspEffectChain(chain.GetText(), effects);
  XString folder;
  GetProgramFolder(folder);
  for (int64_t i = 0; i < effects.GetCount(); ++i) {
    const XString& name = *effects.names.GetAt(i);
    if (name.IsEmpty()) continue;
    XString path = folder;
    path += L"DSPs\\";
    path += name;
    path += L".ico";
    // An effect without an icon file gets no entry, so the count that OnPaint uses for its label
    // is that of the icons, not of the effects in the chain.
    if (!PathExists(path)) continue;
    IconHolder* icon = effectIcons.AddNew();
    icon->LoadFile(path.GetText(), ScaleForDpi(16), ScaleForDpi(16));
  }
}

void frmConverting::LayoutEncoderRows() { LayoutEncoderRows(run_.RowsInUse()); }

void frmConverting::LayoutEncoderRows(int32_t rowsInUse) {
  // The banner band is 16 dialog units and a pixel high, drawn or not.
  const int bannerHeight =
      bannerImage.Height() > 0 ? bannerImage.Height() : DialogUnits(hwnd, 0, 16).y + 1;
  // Each row takes 25 units, the same pitch as in BindSlotRows, but a single encoder shows no row:
  // 0 or 1 gives 90, 3 gives 165.
  const int rowsDlu = rowsInUse > 1 ? 25 * rowsInUse + 90 : 90;
  const POINT height = DialogUnits(hwnd, 0, rowsDlu);
  SetPos(XWND_KEEP, XWND_KEEP, XWND_KEEP, bannerHeight + height.y);
  // The client area is read after the resize, since the button row is measured up from the new
  // bottom edge.
  RECT client;
  GetClientRect(hwnd, &client);
  buttonRowY = client.bottom - DialogUnits(hwnd, 0, 21).y;
  const int ids[3] = {IDC_CONV_OPTIONS, IDC_CONV_PAUSE, IDC_CONV_CANCEL};
  const int xs[3] = {10, 242, 288};
  for (int k = 0; k < 3; ++k) {
    HWND button = GetDlgItem(ids[k]);
    if (button)
      SetWindowPos(button, nullptr, DialogUnits(hwnd, xs[k], 0).x, buttonRowY, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER);
  }
}

// Marks the bar for painting and notes where its fill will end, which UpdateConversionProgress
// compares to skip needless repaints. No erasing is needed, as DrawBar covers the whole rectangle.
// The position must match the one in OnPaint.
void frmConverting::InvalidateOverallBar() {
  const POINT at = DialogUnits(hwnd, 10, 56);
  RECT r = {at.x, at.y, at.x + overallBarImage.Width(), at.y + overallBarImage.Height()};
  InvalidateRect(hwnd, &r, FALSE);
  overallBarShownRight = BarFillRight(overallBarImage.Width(), run_.OverallProgress());
}

namespace {

// The bars' three brushes, made on first use and kept for the process: the
// bars are painted on every tick of a run.
struct BarBrushes {
  HBRUSH background = CreateSolidBrush(kBarBackgroundColour);
  HBRUSH outline = CreateSolidBrush(kBarOutlineColour);
  HBRUSH fill = CreateSolidBrush(kBarFillColour);
};

const BarBrushes& GetBarBrushes() {
  static const BarBrushes brushes;
  return brushes;
}

// One bar: an outlined background and the fill up to per10000 of the inner width.
void DrawBar(XMemBitmap& image, HDC target, int x, int y, int64_t per10000) {
  const int w = image.Width(), h = image.Height();
  // The bar bitmaps are made late in OnInit, so a bar without one is skipped.
  if (!image.memDC || w <= 0 || h <= 0) return;
  const BarBrushes& brushes = GetBarBrushes();
  RECT all = {0, 0, w, h};
  FillRect(image.memDC, &all, brushes.background);
  FrameRect(image.memDC, &all, brushes.outline);
  // The fill starts 2 pixels in, leaving one pixel of background inside the outline. At very low
  // progress its right edge may not pass the left one, and nothing is filled.
  RECT bar = {2, 2, BarFillRight(w, per10000), h - 2};
  if (bar.right > bar.left) FillRect(image.memDC, &bar, brushes.fill);
  // The bar is composed in memory and copied in one go, so the screen never shows it half drawn.
  BitBlt(target, x, y, w, h, image.memDC, 0, 0, SRCCOPY);
}

// True when the bar image at (x, y) reaches into the part being painted.
bool BarNeedsPaint(const RECT& paint, const XMemBitmap& image, int x, int y) {
  const RECT bar = {x, y, x + image.Width(), y + image.Height()};
  RECT both;
  // A bitmap that has no size yet gives an empty rectangle, which intersects nothing.
  return IntersectRect(&both, &paint, &bar) != FALSE;
}

}  // namespace

void frmConverting::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  HWND iconControl = effectIcons.GetCount() > 0 ? GetDlgItem(IDC_CONV_ENCODER_ICON) : nullptr;
  if (iconControl) {
    RECT r;
    GetWindowRect(iconControl, &r);
    // The count of 2 treats the rectangle as its two corner points and converts both from screen
    // to client coordinates.
    MapWindowPoints(nullptr, hwnd, (POINT*)&r, 2);
    if (!labelFont_.Get()) labelFont_.Reset(MakeTahoma(13));
    HFONT font = labelFont_.Font();
    const XString label(effectIcons.GetCount() == 1 ? L"DSP: " : L"DSPs: ");
    const int textX = r.left + ScaleForDpi(36);
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    TextOutW(dc, textX, r.top + 2, label.GetText(), (int)wcslen(label.GetText()));
    SelectObject(dc, old);
    RECT client;
    GetClientRect(hwnd, &client);
    int x = textX + TextWidth(dc, font, label) + 6;
    for (int64_t i = 0; i < effectIcons.GetCount(); ++i) {
      // The strip stops 50 pixels short of the right edge; icons beyond that are left out.
      if (x > client.right - 50) break;
      effectIcons.GetAt(i)->Draw(dc, x, r.top);
      x += ScaleForDpi(24);
    }
  }
  // Only the bars inside the part to paint are drawn: the rest of the
  // window keeps what it shows.
  const POINT at = DialogUnits(hwnd, 10, 56);
  if (BarNeedsPaint(ps.rcPaint, overallBarImage, at.x, at.y))
    DrawBar(overallBarImage, dc, at.x, at.y, run_.OverallProgress());
  XKeyedList<EncoderSlot>& slots = run_.Slots();
  // The second limit keeps the index inside rowViews_, which has a fixed size.
  for (int64_t i = 0; i < slots.GetCount() && i < kEncoderSlotCount; ++i) {
    EncoderSlot* slot = slots.GetAt(i);
    const RECT& bar = rowViews_[i].Bar();
    if (slot->RowHidden() || !BarNeedsPaint(ps.rcPaint, rowBarImage, bar.left, bar.top)) continue;
    // Rows report whole percents while DrawBar takes hundredths: 45 becomes 4500.
    DrawBar(rowBarImage, dc, bar.left, bar.top,
            (int64_t)RowBarPercent(slot->Busy(), slot->Done(), slot->Percent()) * 100);
  }
  EndPaint(hwnd, &ps);
}

void frmConverting::OnMouseDown(int x, int y, UINT message, uint32_t keys) {
  OnMouseMove(x, y, keys);
  if (message != WM_LBUTTONDOWN || y >= DialogUnits(hwnd, 0, 14).y) return;
  // With the mouse captured, moves and the release still arrive when the pointer leaves the
  // window.
  SetCapture(hwnd);
  POINT p;
  // Screen coordinates are used because client coordinates shift as the window itself moves.
  GetCursorPos(&p);
  dragLastX = p.x;
  dragLastY = p.y;
  dragging = 1;
}

void frmConverting::OnMouseUp(int x, int y, UINT message, uint32_t keys) {
  OnMouseMove(x, y, keys);
  (void)message;
  // The message is not looked at, so the release of another button reported here also ends the
  // drag.
  if (dragging) ReleaseCapture();
  dragging = 0;
}

void frmConverting::OnMouseMove(int, int, uint32_t) {
  if (!dragging) return;
  POINT p;
  GetCursorPos(&p);
  // Moving a window can bring a mouse move although the pointer stood still; it is dropped here.
  if (p.x == dragLastX && p.y == dragLastY) return;
  RECT r = GetRect();
  // The window moves by the pointer's step since the last call: left 100 with the pointer going
  // from 500 to 512 gives 112. The new position is then stored, so that no step counts twice.
  SetWindowPos(hwnd, nullptr, r.left + p.x - dragLastX, r.top + p.y - dragLastY, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  dragLastX = p.x;
  dragLastY = p.y;
}
