/*
 * Creates GDI fonts, brushes and pens, selects them into a device context on request and undoes
 * that when they are released. A holder remembers what its object displaced and puts it back
 * before deleting the object, because GDI objects must not be deleted while selected. The DC given
 * to a font, brush or pen holder is not owned and has to stay valid until Release. FontHolder also
 * draws and measures text, splitting it into lines when asked to handle tabs.
 */
#include "GdiHolders.h"

#include <cstring>
#include <vector>

#include "XLists.h"

FontHolder::FontHolder(HDC target, const char* face, int height, COLORREF colour, bool bold,
                       bool italic, bool underline) {
  Create(target, face, height, colour, bold, italic, underline);
}

// Resets transparent and lineSpacing, so changes to them belong after this call. With a target the
// font is selected at once; without one, Select must follow before text can be drawn.
void FontHolder::Create(HDC target, const char* face, int height, COLORREF colour, bool bold,
                        bool italic, bool underline) {
  Release();
  selected = false;
  transparent = true;
  textColour = colour;
  lineSpacing = 0;
  XString faceName(L"Tahoma");
  // A name of 32 bytes or more is ignored in favour of Tahoma, not cut.
  if (face && face[0] && strlen(face) < 32) faceName.AssignAnsi(face);
  memset(&logFont, 0, sizeof logFont);
  logFont.lfHeight = height;
  logFont.lfWeight = bold ? 700 : 400;
  logFont.lfItalic = italic ? 1 : 0;
  logFont.lfUnderline = underline ? 1 : 0;
  int n = faceName.GetLength();
  if (n > LF_FACESIZE - 1) n = LF_FACESIZE - 1;
  memcpy(logFont.lfFaceName, faceName.GetText(), n * sizeof(wchar_t));
  logFont.lfFaceName[n] = 0;
  font = CreateFontIndirectW(&logFont);
  if (target) Select(target);
}

// The old selection is undone first, while dc still names the context it was made in.
void FontHolder::Select(HDC target) {
  if (selected) {
    SelectObject(dc, previousFont);
    SetTextColor(dc, previousTextColour);
    SetBkMode(dc, previousBkMode);
    selected = false;
  }
  if (!font) return;
  dc = target;
  previousFont = SelectObject(dc, font);
  previousTextColour = SetTextColor(dc, textColour);
  previousBkMode = SetBkMode(dc, transparent ? TRANSPARENT : OPAQUE);
  selected = true;
}

void FontHolder::Release() {
  if (!font) return;
  if (selected) {
    SelectObject(dc, previousFont);
    SetTextColor(dc, previousTextColour);
    SetBkMode(dc, previousBkMode);
    selected = false;
  }
  DeleteObject(font);
  font = nullptr;
}

void FontHolder::TextOut(int x, int y, const wchar_t* text, bool tabbed) {
  if (!font || !selected || !text) return;
  if (!tabbed) {
    ExtTextOutW(dc, x, y, transparent ? 0 : ETO_OPAQUE, nullptr, text, (UINT)wcslen(text), nullptr);
    return;
  }
  XStringList lines;
  SplitLines(text, lines);
  int h = LineHeight();
  for (int64_t i = 0; i < lines.GetCount(); ++i) {
    // With line height 16 and lineSpacing 2, lines start at y, y + 18 and y + 36.
    XString* line = lines[i];
    TabbedTextOutW(dc, x, y, line->GetText(), line->GetLength(), 0, nullptr, 0);
    y += h + lineSpacing;
  }
}

// If the font is already selected, target is ignored and the text goes to the DC that holds the
// font. Otherwise the selection lasts for this call only.
void FontHolder::TextOut(HDC target, int x, int y, const wchar_t* text, bool tabbed) {
  if (selected || !target) {
    TextOut(x, y, text, tabbed);
    return;
  }
  Select(target);
  TextOut(x, y, text, tabbed);
  if (selected) {
    SelectObject(dc, previousFont);
    SetTextColor(dc, previousTextColour);
    SetBkMode(dc, previousBkMode);
    selected = false;
  }
}

// With a target the font is selected just for the measurement; without one it must already be
// selected, or the result is 0. Tabbed text gives the width of its widest line, untabbed text is
// measured as one run.
int FontHolder::MeasureText(HDC target, const wchar_t* text, bool tabbed, int tabOrigin) {
  HDC use;
  HGDIOBJ displaced = nullptr;
  if (target) {
    use = target;
    if (font) displaced = SelectObject(use, font);
  } else {
    if (!selected) return 0;
    use = dc;
  }
  if (!text) text = L"";

  std::vector<INT> stops;
  if (tabbed && tabOrigin != 0) {
    SIZE sz = {0, 0};
    GetTextExtentPoint32W(use, L"abcdefABCDEF", 12, &sz);
    int a = sz.cx / 12;
    if (a < 1) a = 1;
    int t = 8 * a;
    RECT desk = {0, 0, 0, 0};
    GetClientRect(GetDesktopWindow(), &desk);
    int n = desk.right / a + 10;
    // TextOut counts tab stops from x = 0, while the extent call counts from the start of the
    // text, so the stops are shifted. With a = 6 stops lie 48 apart; origin 100 is reduced to 4,
    // giving stops at 44, 92 and 140.
    int o = tabOrigin;
    while (o > t) o -= t;
    stops.resize(n > 0 ? n : 0);
    for (int i = 0; i < n; ++i) stops[i] = (i + 1) * t - o;
  }

  int width = 0;
  if (tabbed) {
    XStringList lines;
    SplitLines(text, lines);
    for (int64_t i = 0; i < lines.GetCount(); ++i) {
      XString* line = lines[i];
      DWORD ext = GetTabbedTextExtentW(use, line->GetText(), line->GetLength(), (int)stops.size(),
                                       stops.empty() ? nullptr : stops.data());
      int w = LOWORD(ext);
      if (w > width) width = w;
    }
  } else {
    SIZE sz = {0, 0};
    GetTextExtentPoint32W(use, text, (int)wcslen(text), &sz);
    width = sz.cx;
  }
  if (target && displaced) SelectObject(use, displaced);
  return width;
}

// Depends on the number of lines, not their characters: three lines of 16 with lineSpacing 2 give
// 52.
int FontHolder::TextHeight(const wchar_t* text, bool split) {
  if (!font || !selected) return 0;
  int lines = 1;
  if (split) {
    XStringList list;
    SplitLines(text ? text : L"", list);
    lines = (int)list.GetCount();
  }
  SIZE sz = {0, 0};
  GetTextExtentPoint32W(dc, L"Ay", 2, &sz);
  int total = 0;
  for (int i = 0; i < lines; ++i) {
    if (total != 0) total += lineSpacing;
    total += sz.cy;
  }
  return total;
}

int FontHolder::LineHeight() { return TextHeight(L"Ay", false); }

void GdiObjectHolder::Reset(HGDIOBJ object) {
  // Setting the handle already held must not delete it.
  if (object_ && object_ != object) DeleteObject(object_);
  object_ = object;
}

void BrushHolder::Create(COLORREF colour, HDC target) {
  Release();
  LOGBRUSH lb = {BS_SOLID, colour, 0};
  brush = CreateBrushIndirect(&lb);
  borrowed = false;
  if (target) {
    dc = target;
    previous = SelectObject(target, brush);
  }
}

void BrushHolder::Release() {
  if (previous) {
    SelectObject(dc, previous);
    previous = nullptr;
  }
  // A borrowed brush is deselected but left for its owner to delete.
  if (brush && !borrowed) DeleteObject(brush);
  brush = nullptr;
  borrowed = false;
}

PenHolder::PenHolder(int width, COLORREF colour, HDC target) {
  pen = CreatePen(PS_SOLID, width, colour);
  if (target) {
    dc = target;
    previous = SelectObject(target, pen);
  }
}

void PenHolder::Release() {
  if (previous) {
    SelectObject(dc, previous);
    previous = nullptr;
  }
  if (pen) DeleteObject(pen);
  pen = nullptr;
}

HDC XWindowDC::Acquire(HWND w) {
  Release();
  // The window is kept because ReleaseDC needs the one the DC came from.
  window = w;
  dc = GetDC(w);
  return dc;
}

void XWindowDC::Release() {
  if (dc) {
    ReleaseDC(window, dc);
    dc = nullptr;
  }
}

void XMemDC::Release() {
  if (dc) DeleteDC(dc);
  dc = nullptr;
}
