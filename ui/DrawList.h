#pragma once
// DrawList: the retained display list from which every custom-drawn control
// paints itself. Elements sit on numbered layers, may be tied to a set of
// state bits, and place themselves with encoded coordinates that can be
// anchored to the centre or the far edge of the canvas.
#include <windows.h>
#include <cstdint>

#include "Bitmaps.h"
#include "GdiHolders.h"
#include "XPtrArray.h"
#include "XString.h"

// Encoded coordinates: the low 16 bits are an offset in pixels, these flags
// say how to resolve it against the canvas and the element's extent.
constexpr uint32_t DL_CENTRE = 0x10000;
constexpr uint32_t DL_FAR = 0x20000;
constexpr uint32_t DL_LESS_SIZE = 0x40000;
constexpr uint32_t DL_LESS_HALF_SIZE = 0x80000;
constexpr uint32_t DL_NEGATIVE = 0x100000;

struct DrawListFillElement {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  COLORREF colour = 0;
  uint32_t stateMask = 0;
  int32_t layer = 0;
};

struct DrawListBoxElement {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  COLORREF fillColour = 0;
  COLORREF outlineColour = 0;
  uint32_t stateMask = 0;
  int32_t layer = 0;
  int32_t cornerDiameter = 0;  // 0 = square corners
};

struct DrawListFrameElement {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  COLORREF colour = 0;
  bool focus = false;  // a focus rectangle instead of a coloured frame
  uint32_t stateMask = 0;
  int32_t layer = 0;
};

struct DrawListGradientElement {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  COLORREF topLeft = 0, topRight = 0, bottomLeft = 0, bottomRight = 0;
  uint32_t stateMask = 0;
  int32_t layer = 0;
  XMemBitmap cache;  // rendered once per size; never copied
  int32_t cacheWidth = 0, cacheHeight = 0;
  bool noCache = false;  // release the rendered image after each paint
};

struct DrawListBitmapElement {
  HBITMAP sourceBitmap = nullptr;  // read by DrawList::AddBitmap only
  int32_t x = 0, y = 0;
  uint32_t rop = 0;  // 0 = SRCCOPY
  uint32_t stateMask = 0;
  int32_t layer = 0;
  XMemBitmap image;
  XByteBuffer pictureBytes;                  // an encoded picture file, decoded per pass
  const XByteBuffer* sharedBytes = nullptr;  // the caller's; must outlive the list
};

struct DrawListLineElement {
  COLORREF colour = 0;
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int32_t penWidth = 0;  // 0 = one pixel
  uint32_t stateMask = 0;
  int32_t layer = 0;
};

struct DrawListIconElement {
  HICON icon = nullptr;  // owned copy
  int32_t x = 0, y = 0;
  uint32_t stateMask = 0;
  int32_t layer = 0;
  HICON sourceIcon = nullptr;  // the caller's; copied afresh for every pass
  ~DrawListIconElement() {
    if (icon) DestroyIcon(icon);
  }
};

struct DrawListTextElement {
  int32_t x = 0, y = 0;
  XString text;
  XString face;  // empty = "Tahoma"
  COLORREF colour = 0;
  bool bold = false, italic = false, underline = false;
  int32_t height = 0;      // lfHeight; 0 = ScaleForDpi(13)
  int32_t widthLimit = 0;  // 0 = none, else shortened with "..."
  uint32_t stateMask = 0;
  int32_t layer = 0;
};

class DrawList {
 public:
  XPtrArray fills;
  XPtrArray boxes;
  XPtrArray frames;
  XPtrArray gradients;
  XPtrArray bitmaps;
  XPtrArray lines;
  XPtrArray icons;
  XPtrArray texts;
  int32_t canvasWidth = 0, canvasHeight = 0;
  bool dirty = true;
  int32_t marginX = 0, marginY = 0;
  int32_t minWidth = 0, minHeight = 0;
  int32_t layerCount = 0;
  uint32_t stateWord = 0;
  // The element each list last added or visited (no meaning of its own).
  void* lastFill = nullptr;
  void* lastBox = nullptr;
  void* lastFrame = nullptr;
  void* lastGradient = nullptr;
  void* lastBitmap = nullptr;
  void* lastLine = nullptr;
  void* lastIcon = nullptr;
  void* lastText = nullptr;

  DrawList();
  ~DrawList();
  DrawList(const DrawList&) = delete;
  DrawList& operator=(const DrawList&) = delete;

  void Clear();
  // Layer 0 means the next free layer.
  void AddFillRect(const DrawListFillElement& e, int32_t layer);
  void AddRoundBox(const DrawListBoxElement& e, int32_t layer);
  void AddFrameRect(const DrawListFrameElement& e, int32_t layer);
  void AddGradientBox(const DrawListGradientElement& e, int32_t layer);
  void AddLine(const DrawListLineElement& e, int32_t layer);
  void AddBitmap(const DrawListBitmapElement& e, int32_t layer);
  void AddIcon(const DrawListIconElement& e, int32_t layer);
  void AddText(const DrawListTextElement& e, int32_t layer);
  // This list becomes a copy of the source with every layer one higher.
  void CopyFrom(const DrawList& source);
  // Content size plus margins, at least the minimum size.
  SIZE* Layout(SIZE* size);

  void Paint(HDC dc, int x, int y);
  void PaintLayer(HDC dc, int x, int y, int32_t layer);

  // One coordinate against a canvas length and an element extent.
  static int Resolve(int32_t v, int canvas, int extent);

  template <class T>
  static T* At(const XPtrArray& list, int64_t i) {
    return static_cast<T*>(list.data[i]);
  }

 private:
  int32_t TakeLayer(int32_t layer);
};

// Shortens text with "..." until it is narrower than widthLimit (a text
// longer than 3000 characters is cut first). True when shortened.
bool FitTextWithEllipsis(FontHolder& font, int widthLimit, XString& text);

// Four-corner gradient over a rectangle whose right and bottom are included.
void FillGradient4(HDC dc, const RECT& rect, COLORREF topLeft, COLORREF topRight,
                   COLORREF bottomLeft, COLORREF bottomRight);
// One pixel row from x1 to x2 inclusive.
void FillGradientRow(HDC dc, int x1, int x2, int y, COLORREF left, COLORREF right);

// True when an element with this mask takes part under the state word.
inline bool DrawListMaskMatches(uint32_t mask, uint32_t state) {
  return mask == 0 || (mask & state) == mask;
}
