/*
 * Stores the elements of a display list and works out how large a canvas they need. Each Add
 * method puts a heap copy into the array for its kind, and TakeLayer gives it a layer and sets
 * dirty; the next Paint then runs Layout and keeps the result as the canvas against which anchored
 * coordinates resolve. The arrays hold untyped pointers, so each must be read and deleted as the
 * element type its Add method stores. Code that changes margins, minimum sizes or elements
 * directly has to set dirty itself, or Paint keeps the old canvas size.
 */
#include "DrawList.h"

#include <algorithm>

#include "XWindow.h"

namespace {

// The cast back to T makes delete run the element's destructor, which for an icon element destroys
// its icon.
template <class T>
void DeleteAll(XPtrArray& list) {
  for (int64_t i = 0; i < list.count; ++i) delete static_cast<T*>(list.data[i]);
  list.Free();
}

inline int NonNegative(int v) { return v < 0 ? 0 : v; }

}  // namespace

DrawList::DrawList() { Clear(); }

DrawList::~DrawList() { Clear(); }

// Margins, minimum sizes and stateWord return to zero as well, so a caller that refills the list
// must set them again.
void DrawList::Clear() {
  DeleteAll<DrawListFillElement>(fills);
  DeleteAll<DrawListBoxElement>(boxes);
  DeleteAll<DrawListFrameElement>(frames);
  DeleteAll<DrawListGradientElement>(gradients);
  DeleteAll<DrawListBitmapElement>(bitmaps);
  DeleteAll<DrawListLineElement>(lines);
  DeleteAll<DrawListIconElement>(icons);
  DeleteAll<DrawListTextElement>(texts);
  lastFill = lastBox = lastFrame = lastGradient = lastBitmap = lastLine = lastIcon = lastText = nullptr;
  dirty = true;
  marginX = marginY = 0;
  minWidth = minHeight = 0;
  layerCount = 0;
  stateWord = 0;
}

// Zero asks for a new layer on top; another value is kept and raises layerCount to cover it. On an
// empty list the requests 0, 5, 0 give layers 0, 5 and 6, and layerCount ends at 7.
int32_t DrawList::TakeLayer(int32_t layer) {
  int32_t stored = layer;
  if (layer == 0) stored = layerCount++;
  dirty = true;
  layerCount = std::max(layerCount, layer + 1);
  return stored;
}

void DrawList::AddFillRect(const DrawListFillElement& e, int32_t layer) {
  DrawListFillElement* n = new DrawListFillElement(e);
  fills.Add(n);
  lastFill = n;
  n->layer = TakeLayer(layer);
}

void DrawList::AddRoundBox(const DrawListBoxElement& e, int32_t layer) {
  DrawListBoxElement* n = new DrawListBoxElement(e);
  boxes.Add(n);
  lastBox = n;
  n->layer = TakeLayer(layer);
}

void DrawList::AddFrameRect(const DrawListFrameElement& e, int32_t layer) {
  DrawListFrameElement* n = new DrawListFrameElement(e);
  frames.Add(n);
  lastFrame = n;
  n->layer = TakeLayer(layer);
}

// Copied field by field because the element holds an XMemBitmap, which cannot be copied. The new
// element starts with an empty cache and renders its own when painted.
void DrawList::AddGradientBox(const DrawListGradientElement& e, int32_t layer) {
  DrawListGradientElement* n = new DrawListGradientElement;
  gradients.Add(n);
  lastGradient = n;
  n->left = e.left;
  n->top = e.top;
  n->right = e.right;
  n->bottom = e.bottom;
  n->topLeft = e.topLeft;
  n->topRight = e.topRight;
  n->bottomLeft = e.bottomLeft;
  n->bottomRight = e.bottomRight;
  n->stateMask = e.stateMask;
  n->noCache = e.noCache;
  n->layer = TakeLayer(layer);
}

void DrawList::AddLine(const DrawListLineElement& e, int32_t layer) {
  DrawListLineElement* n = new DrawListLineElement(e);
  lines.Add(n);
  lastLine = n;
  n->layer = TakeLayer(layer);
}

void DrawList::AddBitmap(const DrawListBitmapElement& e, int32_t layer) {
  DrawListBitmapElement* n = new DrawListBitmapElement;
  bitmaps.Add(n);
  lastBitmap = n;
  n->x = e.x;
  n->y = e.y;
  n->rop = e.rop;
  n->stateMask = e.stateMask;
  n->sharedBytes = e.sharedBytes;
  // One source is taken, in this order of preference. sourceBitmap is not kept in the new element,
  // so CopyFrom later reaches the picture through pictureBytes or image.
  if (e.sourceBitmap)
    n->image.SetFromHBitmap(e.sourceBitmap);
  else if (e.pictureBytes.size > 0)
    n->pictureBytes.Assign(e.pictureBytes.data, e.pictureBytes.size);
  else if (e.image.bitmap && e.image.Width() != 0)
    n->image.CopyFrom(e.image);
  n->layer = TakeLayer(layer);
}

void DrawList::AddIcon(const DrawListIconElement& e, int32_t layer) {
  DrawListIconElement* n = new DrawListIconElement;
  icons.Add(n);
  lastIcon = n;
  n->x = e.x;
  n->y = e.y;
  n->stateMask = e.stateMask;
  n->sourceIcon = e.sourceIcon;
  // The element's destructor destroys icon, so it needs a duplicate; a shared handle would be
  // destroyed twice.
  n->icon = e.icon ? DuplicateIcon(nullptr, e.icon) : nullptr;
  n->layer = TakeLayer(layer);
}

void DrawList::AddText(const DrawListTextElement& e, int32_t layer) {
  DrawListTextElement* n = new DrawListTextElement;
  texts.Add(n);
  lastText = n;
  n->x = e.x;
  n->y = e.y;
  n->text = e.text;
  n->face = e.face;
  n->colour = e.colour;
  n->bold = e.bold;
  n->italic = e.italic;
  n->underline = e.underline;
  n->height = e.height;
  n->widthLimit = e.widthLimit;
  n->stateMask = e.stateMask;
  n->layer = TakeLayer(layer);
}

// Layers are passed as layer + 1 because a 0 would ask TakeLayer for a free layer and lose the
// order between kinds. Source layers 0, 1 and 2 become 1, 2 and 3, and layer 0 stays empty.
// Margins, minimum sizes and stateWord are not taken over.
void DrawList::CopyFrom(const DrawList& source) {
  if (&source == this) return;
  Clear();
  for (int64_t i = 0; i < source.fills.count; ++i) {
    auto* e = At<DrawListFillElement>(source.fills, i);
    AddFillRect(*e, e->layer + 1);
  }
  for (int64_t i = 0; i < source.boxes.count; ++i) {
    auto* e = At<DrawListBoxElement>(source.boxes, i);
    AddRoundBox(*e, e->layer + 1);
  }
  for (int64_t i = 0; i < source.frames.count; ++i) {
    auto* e = At<DrawListFrameElement>(source.frames, i);
    AddFrameRect(*e, e->layer + 1);
  }
  for (int64_t i = 0; i < source.gradients.count; ++i) {
    auto* e = At<DrawListGradientElement>(source.gradients, i);
    AddGradientBox(*e, e->layer + 1);
  }
  for (int64_t i = 0; i < source.lines.count; ++i) {
    auto* e = At<DrawListLineElement>(source.lines, i);
    AddLine(*e, e->layer + 1);
  }
  for (int64_t i = 0; i < source.bitmaps.count; ++i) {
    auto* e = At<DrawListBitmapElement>(source.bitmaps, i);
    AddBitmap(*e, e->layer + 1);
  }
  for (int64_t i = 0; i < source.icons.count; ++i) {
    auto* e = At<DrawListIconElement>(source.icons, i);
    AddIcon(*e, e->layer + 1);
  }
  for (int64_t i = 0; i < source.texts.count; ++i) {
    auto* e = At<DrawListTextElement>(source.texts, i);
    AddText(*e, e->layer + 1);
  }
}

// With canvas 200 and extent 50, DL_CENTRE | DL_LESS_HALF_SIZE gives 100 - 25 = 75, and DL_FAR |
// DL_LESS_SIZE | DL_NEGATIVE | 10 gives 200 - 50 - 10 = 140. A plain negative number must not be
// passed, since its high bits would read as flags.
int DrawList::Resolve(int32_t v, int canvas, int extent) {
  uint32_t u = (uint32_t)v;
  int base = 0;
  if (u & DL_CENTRE) base = canvas / 2;
  if (u & DL_FAR) base += canvas;
  if (u & DL_LESS_HALF_SIZE) base -= extent / 2;
  if (u & DL_LESS_SIZE) base -= extent;
  int offset = (int)(u & 0xFFFF);
  if (u & DL_NEGATIVE) offset = -offset;
  return base + offset;
}

namespace {

// Rectangle kinds grow the content to their resolved edges.
template <class T>
void MeasureRects(const XPtrArray& list, int cw, int ch, int& width, int& height) {
  for (int64_t i = 0; i < list.count; ++i) {
    const T* e = static_cast<const T*>(list.data[i]);
    // These subtract encoded values, so they are pixel sizes only when both edges carry the same
    // flags and DL_NEGATIVE is not among them.
    int ex = e->right - e->left, ey = e->bottom - e->top;
    int l = NonNegative(DrawList::Resolve(e->left, cw, ex));
    int r = NonNegative(DrawList::Resolve(e->right, cw, ex));
    int t = NonNegative(DrawList::Resolve(e->top, ch, ey));
    int b = NonNegative(DrawList::Resolve(e->bottom, ch, ey));
    width = std::max(width, std::max(l, r));
    height = std::max(height, std::max(t, b));
  }
}

}  // namespace

// Measures against a canvas of zero, so only offsets and element sizes count: a right edge of
// DL_FAR | DL_NEGATIVE | 10 resolves to -10, is clamped to 0 and asks for no room. State masks are
// ignored, so a change of stateWord needs no new layout.
SIZE* DrawList::Layout(SIZE* size) {
  int width = 0, height = 0;
  int keptW = canvasWidth, keptH = canvasHeight;
  canvasWidth = canvasHeight = 0;
  const int cw = 0, ch = 0;
  HDC screen = GetDC(nullptr);

  MeasureRects<DrawListFillElement>(fills, cw, ch, width, height);
  MeasureRects<DrawListBoxElement>(boxes, cw, ch, width, height);
  MeasureRects<DrawListFrameElement>(frames, cw, ch, width, height);
  MeasureRects<DrawListGradientElement>(gradients, cw, ch, width, height);

  for (int64_t i = 0; i < lines.count; ++i) {
    auto* e = At<DrawListLineElement>(lines, i);
    int ex = e->x2 - e->x1, ey = e->y2 - e->y1;
    width = std::max(width, std::max(NonNegative(Resolve(e->x1, cw, ex)), NonNegative(Resolve(e->x2, cw, ex))));
    height = std::max(height, std::max(NonNegative(Resolve(e->y1, ch, ey)), NonNegative(Resolve(e->y2, ch, ey))));
  }

  for (int64_t i = 0; i < bitmaps.count; ++i) {
    auto* e = At<DrawListBitmapElement>(bitmaps, i);
    // Bytes of its own are decoded for this pass only, beside the element's
    // own image, and released again at once; shared bytes are not decoded.
    int w, h;
    if (e->pictureBytes.size > 0) {
      XMemBitmap decoded;
      decoded.LoadPicture(e->pictureBytes.data, e->pictureBytes.size);
      decoded.SelectIntoDC(screen);
      w = decoded.Width();
      h = decoded.Height();
    } else {
      w = e->image.Width();
      h = e->image.Height();
    }
    width = std::max(width, NonNegative(Resolve(e->x, cw, w)) + w);
    height = std::max(height, NonNegative(Resolve(e->y, ch, h)) + h);
  }

  for (int64_t i = 0; i < icons.count; ++i) {
    auto* e = At<DrawListIconElement>(icons, i);
    if (e->sourceIcon) {
      if (e->icon) DestroyIcon(e->icon);
      e->icon = DuplicateIcon(nullptr, e->sourceIcon);
    }
    int w = IconHolder::IconWidth(e->icon), h = IconHolder::IconHeight(e->icon);
    width = std::max(width, NonNegative(Resolve(e->x, cw, w)) + w);
    height = std::max(height, NonNegative(Resolve(e->y, ch, h)) + h);
    if (e->sourceIcon && e->icon) {
      DestroyIcon(e->icon);
      e->icon = nullptr;
    }
  }

  {
    FontHolder font;
    const DrawListTextElement* prev = nullptr;
    for (int64_t i = 0; i < texts.count; ++i) {
      auto* e = At<DrawListTextElement>(texts, i);
      // Neighbouring texts in the same font share one HFONT. Colour is not compared because it
      // does not affect the size.
      bool same = prev && prev->face == e->face && prev->height == e->height &&
                  prev->bold == e->bold && prev->italic == e->italic &&
                  prev->underline == e->underline;
      if (!same) {
        XString face = e->face;
        font.Create(screen, face.GetAnsi(), e->height ? e->height : ScaleForDpi(13), 0, e->bold,
                    e->italic, e->underline);
      }
      prev = e;
      XString copy = e->text;
      if (e->widthLimit != 0) FitTextWithEllipsis(font, e->widthLimit, copy);
      int w = font.selected ? font.MeasureText(nullptr, copy.GetText(), true, e->x & 0xFFFF) : 0;
      int h = font.selected ? font.TextHeight(copy.GetText(), true) : 0;
      int x = NonNegative(Resolve(e->x, cw, w));
      int y = NonNegative(Resolve(e->y, ch, h));
      // A text 50 wide and 16 high at offset 10, 5 asks for 64 by 22.
      width = std::max(width, x + w + 4);
      height = std::max(height, y + h + 1);
    }
    // The font has to leave the screen DC before that DC is given back below.
    font.Release();
  }

  // Margins count towards the minimum: content 100 with margin 8 and minimum 105 gives 108, with
  // minimum 120 it gives 120.
  width += marginX;
  height += marginY;
  width = std::max(width, minWidth);
  height = std::max(height, minHeight);
  canvasWidth = keptW;
  canvasHeight = keptH;
  if (screen) ReleaseDC(nullptr, screen);
  size->cx = width;
  size->cy = height;
  return size;
}

// Drops one character at a time and measures the rest with the dots attached. If every character
// and dot is 10 wide and the limit is 70, "Settings" ends as "Set...", 60 wide, because "Sett..."
// at 70 is not below the limit. If nothing fits, text ends empty and the result is still true. The
// cut to 3000 characters alone does not count as shortening.
bool FitTextWithEllipsis(FontHolder& font, int widthLimit, XString& text) {
  if (text.GetLength() > 3000) text = text.Left(3000);
  if (text.IsEmpty()) return false;
  bool shortened = false;
  for (;;) {
    XString candidate = text;
    if (shortened) candidate += L"...";
    int w = (font.font && font.selected) ? font.MeasureText(nullptr, candidate.GetText(), false, 0) : 0;
    if (w < widthLimit) break;
    shortened = true;
    text.DeleteChar(XSTR_LAST);
    if (text.IsEmpty()) break;
  }
  if (shortened && !text.IsEmpty()) text += L"...";
  return shortened;
}
