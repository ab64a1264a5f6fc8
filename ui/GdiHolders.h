#pragma once
// Small owners of GDI objects and device contexts. Each puts back what it
// displaced when it is released or destroyed.
#include <windows.h>
// The holder's own TextOut, not the system macro.
#ifdef TextOut
#undef TextOut
#endif

#include "XString.h"

class FontHolder {
 public:
  bool selected = false;
  HDC dc = nullptr;  // not owned
  HGDIOBJ previousFont = nullptr;
  COLORREF previousTextColour = 0;
  int previousBkMode = 0;
  bool transparent = true;
  HFONT font = nullptr;
  LOGFONTW logFont = {};
  COLORREF textColour = 0;
  int lineSpacing = 0;  // extra pixels between the lines of multi-line text

  FontHolder() = default;
  FontHolder(HDC target, const char* face, int height, COLORREF colour, bool bold, bool italic,
             bool underline);
  ~FontHolder() { Release(); }
  FontHolder(const FontHolder&) = delete;
  FontHolder& operator=(const FontHolder&) = delete;

  // face: 8-bit text in the system code page; null, empty or 32 bytes and
  // more give "Tahoma". A positive height is a cell height in pixels.
  void Create(HDC target, const char* face, int height, COLORREF colour, bool bold, bool italic,
              bool underline);
  void Select(HDC target);
  void Release();
  // Draws into the DC the font is selected into; tabbed splits at CR and
  // expands tabs at the default stops.
  void TextOut(int x, int y, const wchar_t* text, bool tabbed);
  // The same into a DC: a holder that is not selected yet is selected into
  // it for the call and the DC is restored afterwards (the installer's way).
  void TextOut(HDC target, int x, int y, const wchar_t* text, bool tabbed);
  // Width in pixels; with a DC the font is selected into it for the call.
  int MeasureText(HDC target, const wchar_t* text, bool tabbed, int tabOrigin);
  int MeasureSelected(const wchar_t* text, bool tabbed, int tabOrigin) {
    return MeasureText(nullptr, text, tabbed, tabOrigin);
  }
  int LineHeight();
  int TextHeight(const wchar_t* text, bool split);
};

// Owns one GDI object (a font, a brush, a bitmap) that is kept for a
// window's life rather than made for each drawing; deleted on Reset and
// destruction. It must not be selected into a DC by then.
class GdiObjectHolder {
 public:
  GdiObjectHolder() = default;
  ~GdiObjectHolder() { Reset(nullptr); }
  GdiObjectHolder(const GdiObjectHolder&) = delete;
  GdiObjectHolder& operator=(const GdiObjectHolder&) = delete;

  void Reset(HGDIOBJ object);
  HGDIOBJ Get() const { return object_; }
  HFONT Font() const { return static_cast<HFONT>(object_); }
  HBRUSH Brush() const { return static_cast<HBRUSH>(object_); }

 private:
  HGDIOBJ object_ = nullptr;
};

class BrushHolder {
 public:
  HGDIOBJ previous = nullptr;
  HDC dc = nullptr;  // not owned
  bool borrowed = false;
  HBRUSH brush = nullptr;

  BrushHolder() = default;
  ~BrushHolder() { Release(); }
  BrushHolder(const BrushHolder&) = delete;
  BrushHolder& operator=(const BrushHolder&) = delete;

  void Create(COLORREF colour, HDC target);
  void Release();
};

class PenHolder {
 public:
  HGDIOBJ previous = nullptr;
  HDC dc = nullptr;  // not owned
  HPEN pen = nullptr;

  PenHolder(int width, COLORREF colour, HDC target);  // width 0 = one pixel
  ~PenHolder() { Release(); }
  PenHolder(const PenHolder&) = delete;
  PenHolder& operator=(const PenHolder&) = delete;

  void Release();
};

class XWindowDC {
 public:
  HWND window = nullptr;  // null: the screen
  HDC dc = nullptr;

  XWindowDC() = default;
  explicit XWindowDC(HWND w) { Acquire(w); }
  ~XWindowDC() { Release(); }
  XWindowDC(const XWindowDC&) = delete;
  XWindowDC& operator=(const XWindowDC&) = delete;

  HDC Acquire(HWND w);
  void Release();
};

class XMemDC {
 public:
  HDC dc = nullptr;

  XMemDC() = default;
  explicit XMemDC(HDC compatible) { dc = CreateCompatibleDC(compatible); }
  ~XMemDC() { Release(); }
  XMemDC(const XMemDC&) = delete;
  XMemDC& operator=(const XMemDC&) = delete;

  void Release();
};
