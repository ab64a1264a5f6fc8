// Painting a DrawList: layer by layer, kind by kind, each element whose state
// mask matches the list's state word.
#include <algorithm>

#include "DrawList.h"
#include "XWindow.h"

// Measures again only when dirty, and stores the size as the canvas, margins included, so DL_FAR
// means the far edge of the measured content. x and y only shift the result and play no part in
// resolving coordinates.
void DrawList::Paint(HDC dc, int x, int y) {
  if (dirty) {
    dirty = false;
    SIZE s;
    Layout(&s);
    canvasWidth = s.cx;
    canvasHeight = s.cy;
  }
  for (int32_t layer = 0; layer < layerCount; ++layer) PaintLayer(dc, x, y, layer);
}

// Within a layer the kinds are painted in a fixed order: fills, boxes, gradients, frames, lines,
// bitmaps, icons, texts. A fill that should cover a text therefore needs a higher layer. Elements
// of one kind follow the order in which they were added. This method does not look at dirty, so a
// direct caller needs canvasWidth and canvasHeight to be set already.
void DrawList::PaintLayer(HDC dc, int ox, int oy, int32_t layer) {
  const int cw = canvasWidth, ch = canvasHeight;
  auto takesPart = [&](int32_t elementLayer, uint32_t mask) {
    return elementLayer == layer && DrawListMaskMatches(mask, stateWord);
  };
  auto resolveRect = [&](int32_t l, int32_t t, int32_t r, int32_t b) {
    int ex = r - l, ey = b - t;
    RECT rc = {Resolve(l, cw, ex) + ox, Resolve(t, ch, ey) + oy, Resolve(r, cw, ex) + ox,
               Resolve(b, ch, ey) + oy};
    return rc;
  };

  for (int64_t i = 0; i < fills.count; ++i) {
    auto* e = At<DrawListFillElement>(fills, i);
    if (!takesPart(e->layer, e->stateMask)) continue;
    lastFill = e;
    RECT rc = resolveRect(e->left, e->top, e->right, e->bottom);
    BrushHolder brush;
    brush.Create(e->colour, nullptr);
    // FillRect takes the brush as an argument, so nothing is selected into dc. Right and bottom
    // are left out: edges 0 and 10 fill pixels 0 to 9.
    FillRect(dc, &rc, brush.brush);
  }

  for (int64_t i = 0; i < boxes.count; ++i) {
    auto* e = At<DrawListBoxElement>(boxes, i);
    if (!takesPart(e->layer, e->stateMask)) continue;
    lastBox = e;
    RECT rc = resolveRect(e->left, e->top, e->right, e->bottom);
    BrushHolder brush;
    brush.Create(e->fillColour, dc);
    // Width 0 makes a one pixel pen. Rectangle and RoundRect draw the outline with the selected
    // pen and the inside with the selected brush, so both holders are given dc.
    PenHolder pen(0, e->outlineColour, dc);
    if (e->cornerDiameter == 0)
      Rectangle(dc, rc.left, rc.top, rc.right, rc.bottom);
    else
      RoundRect(dc, rc.left, rc.top, rc.right, rc.bottom, e->cornerDiameter, e->cornerDiameter);
    pen.Release();
    brush.Release();
  }

  for (int64_t i = 0; i < gradients.count; ++i) {
    auto* e = At<DrawListGradientElement>(gradients, i);
    if (!takesPart(e->layer, e->stateMask)) continue;
    lastGradient = e;
    RECT rc = resolveRect(e->left, e->top, e->right, e->bottom);
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
    // The rendered image is reused while the size stays the same. Colours are not compared, so
    // code that recolours an element must also reset cacheWidth. The size is noted before the
    // bitmap is made, so a failed creation is not tried again until the size changes or noCache
    // resets it.
    if (e->cacheWidth != w || e->cacheHeight != h) {
      e->cacheWidth = w;
      e->cacheHeight = h;
      e->cache.Release();
      if (w != 0 && h != 0) e->cache.Create(nullptr, w, h);
      if (e->cache.memDC) {
        RECT local = {0, 0, w, h};
        // FillGradient4 includes the right and bottom edges, so it also draws column w and row h,
        // which fall outside the bitmap and are clipped. With w = 100 the last visible column is
        // 99/100 of the way to the right colour.
        FillGradient4(e->cache.memDC, local, e->topLeft, e->topRight, e->bottomLeft, e->bottomRight);
      }
    }
    if (e->cache.bitmap && e->cache.memDC && dc)
      BitBlt(dc, rc.left, rc.top, e->cache.Width(), e->cache.Height(), e->cache.memDC, 0, 0, SRCCOPY);
    if (e->noCache) {
      e->cache.Release();
      // Without this reset the next paint would find the size unchanged, skip rendering and have
      // no image to draw.
      e->cacheWidth = e->cacheHeight = 0;
    }
  }

  for (int64_t i = 0; i < frames.count; ++i) {
    auto* e = At<DrawListFrameElement>(frames, i);
    if (!takesPart(e->layer, e->stateMask)) continue;
    lastFrame = e;
    RECT rc = resolveRect(e->left, e->top, e->right, e->bottom);
    if (e->focus) {
      // DrawFocusRect works by XOR, so painting it a second time over the same pixels removes it.
      DrawFocusRect(dc, &rc);
    } else {
      BrushHolder brush;
      brush.Create(e->colour, nullptr);
      FrameRect(dc, &rc, brush.brush);
    }
  }

  for (int64_t i = 0; i < lines.count; ++i) {
    auto* e = At<DrawListLineElement>(lines, i);
    if (!takesPart(e->layer, e->stateMask)) continue;
    lastLine = e;
    int ex = e->x2 - e->x1, ey = e->y2 - e->y1;
    PenHolder pen(e->penWidth, e->colour, dc);
    MoveToEx(dc, Resolve(e->x1, cw, ex) + ox, Resolve(e->y1, ch, ey) + oy, nullptr);
    // LineTo leaves out the end point: a line from 0 to 10 covers pixels 0 to 9.
    LineTo(dc, Resolve(e->x2, cw, ex) + ox, Resolve(e->y2, ch, ey) + oy);
  }

  for (int64_t i = 0; i < bitmaps.count; ++i) {
    auto* e = At<DrawListBitmapElement>(bitmaps, i);
    if (!takesPart(e->layer, e->stateMask)) continue;
    lastBitmap = e;
    // Pictures given as bytes are decoded for this pass into an image of the
    // pass, so the element's own image (given as a bitmap) is never lost:
    // the pass releases only what it decoded. Own bytes win over shared ones.
    XMemBitmap decoded;
    const XByteBuffer* bytes = nullptr;
    if (e->pictureBytes.size > 0)
      bytes = &e->pictureBytes;
    else if (e->sharedBytes && e->sharedBytes->size > 0)
      bytes = e->sharedBytes;
    // Decoding comes before Resolve because centred and far-anchored positions need the picture's
    // size. Layout does not decode shared bytes, so a picture given only that way adds no room for
    // itself to the canvas.
    if (bytes) {
      decoded.LoadPicture(bytes->data, bytes->size);
      decoded.SelectIntoDC(dc);
    }
    // Once there are bytes, the element's own image is not used as a fallback, even if decoding
    // fails.
    XMemBitmap& image = bytes ? decoded : e->image;
    int w = image.Width(), h = image.Height();
    int x = Resolve(e->x, cw, w) + ox, y = Resolve(e->y, ch, h) + oy;
    if (image.memDC && dc && image.bitmap)
      BitBlt(dc, x, y, w, h, image.memDC, 0, 0, e->rop ? e->rop : SRCCOPY);
  }

  for (int64_t i = 0; i < icons.count; ++i) {
    auto* e = At<DrawListIconElement>(icons, i);
    if (!takesPart(e->layer, e->stateMask)) continue;
    lastIcon = e;
    if (e->sourceIcon) {
      if (e->icon) DestroyIcon(e->icon);
      e->icon = DuplicateIcon(nullptr, e->sourceIcon);
    }
    // Both sizes are 0 for a monochrome icon, so DL_LESS_SIZE and DL_LESS_HALF_SIZE do not move
    // it. The zero sizes given to DrawIconEx make it draw at the icon's actual size.
    int w = IconHolder::IconWidth(e->icon), h = IconHolder::IconHeight(e->icon);
    if (e->icon)
      DrawIconEx(dc, Resolve(e->x, cw, w) + ox, Resolve(e->y, ch, h) + oy, e->icon, 0, 0, 0,
                 nullptr, DI_NORMAL);
    if (e->sourceIcon && e->icon) {
      DestroyIcon(e->icon);
      e->icon = nullptr;
    }
  }

  FontHolder font;
  const DrawListTextElement* prev = nullptr;
  for (int64_t i = 0; i < texts.count; ++i) {
    auto* e = At<DrawListTextElement>(texts, i);
    if (!takesPart(e->layer, e->stateMask)) continue;
    lastText = e;
    // Unlike in Layout, colour is compared too, because Create is what sets the text colour in dc.
    // prev is the last text drawn, not the last in the list, since skipped elements never reach
    // the assignment.
    bool same = prev && prev->face == e->face && prev->height == e->height &&
                prev->bold == e->bold && prev->italic == e->italic &&
                prev->underline == e->underline && prev->colour == e->colour;
    if (!same) {
      XString face = e->face;
      font.Create(dc, face.GetAnsi(), e->height ? e->height : ScaleForDpi(13), e->colour, e->bold,
                  e->italic, e->underline);
    }
    prev = e;
    // Shortening works on a copy, so the element keeps its full text for later passes.
    XString copy = e->text;
    if (e->widthLimit != 0) FitTextWithEllipsis(font, e->widthLimit, copy);
    int w = font.selected ? font.MeasureText(nullptr, copy.GetText(), true, e->x & 0xFFFF) : 0;
    int x = Resolve(e->x, cw, w) + ox;
    int h = font.selected ? font.TextHeight(copy.GetText(), true) : 0;
    int y = Resolve(e->y, ch, h) + oy;
    font.TextOut(x, y, copy.GetText(), true);
  }
  // Puts back the font, text colour and background mode that dc had before the texts.
  font.Release();
}

namespace {

// Channels are signed ints so that Lerp can form a negative difference.
struct Rgb {
  int r, g, b;
};
Rgb Split(COLORREF c) { return {GetRValue(c), GetGValue(c), GetBValue(c)}; }
// Multiplies before dividing to keep the fraction: from 200 to 100 at t 1 of span 4 gives 200 - 25
// = 175. t = span gives exactly b; span must not be 0.
int Lerp(int a, int b, int t, int span) { return a + (b - a) * t / span; }
COLORREF LerpColour(COLORREF from, COLORREF to, int t, int span) {
  Rgb a = Split(from), b = Split(to);
  return RGB(Lerp(a.r, b.r, t, span), Lerp(a.g, b.g, t, span), Lerp(a.b, b.b, t, span));
}

// The end point is not drawn, so callers pass one pixel past the last they want.
void SolidLine(HDC dc, int x1, int y1, int x2, int y2, COLORREF c) {
  PenHolder pen(1, c, dc);
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
}

}  // namespace

// When the left corners match and the right corners match, colour changes only across, and one
// vertical line per column is enough. Otherwise each row gets its two end colours from the left
// and right sides and is filled by FillGradientRow. A rectangle from 0 to 100 has 101 columns and
// span 100, so the last column gets exactly the right colour. The minimum span of 1 avoids a
// division by zero when the edges coincide.
void FillGradient4(HDC dc, const RECT& rect, COLORREF topLeft, COLORREF topRight,
                   COLORREF bottomLeft, COLORREF bottomRight) {
  if (topLeft == bottomLeft && topRight == bottomRight) {
    int span = std::max((int)(rect.right - rect.left), 1);
    for (int x = rect.left; x <= rect.right; ++x)
      SolidLine(dc, x, rect.top, x, rect.bottom + 1, LerpColour(topLeft, topRight, x - rect.left, span));
    return;
  }
  int span = std::max((int)(rect.bottom - rect.top), 1);
  for (int y = rect.top; y <= rect.bottom; ++y) {
    int t = y - rect.top;
    FillGradientRow(dc, rect.left, rect.right, y, LerpColour(topLeft, bottomLeft, t, span),
                    LerpColour(topRight, bottomRight, t, span));
  }
}

void FillGradientRow(HDC dc, int x1, int x2, int y, COLORREF left, COLORREF right) {
  if (left == right) {
    SolidLine(dc, x1, y, x2 + 1, y, left);
    return;
  }
  TRIVERTEX v[2];
  v[0].x = x1;
  v[0].y = y;
  v[0].Red = (COLOR16)(GetRValue(left) * 256);
  v[0].Green = (COLOR16)(GetGValue(left) * 256);
  v[0].Blue = (COLOR16)(GetBValue(left) * 256);
  v[0].Alpha = 0;
  // GradientFill leaves out the right and bottom edges, hence the + 1 on both. Channels are 16
  // bits wide, so 255 becomes 255 * 256 = 65280, which still fits.
  v[1].x = x2 + 1;
  v[1].y = y + 1;
  v[1].Red = (COLOR16)(GetRValue(right) * 256);
  v[1].Green = (COLOR16)(GetGValue(right) * 256);
  v[1].Blue = (COLOR16)(GetBValue(right) * 256);
  v[1].Alpha = 0;
  GRADIENT_RECT gr = {0, 1};
  GradientFill(dc, v, 2, &gr, 1, GRADIENT_FILL_RECT_H);
}
