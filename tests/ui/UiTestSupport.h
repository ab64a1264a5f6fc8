#pragma once
// Helpers of the window-framework tests: resource ids of the test forms,
// icons and bitmaps made in memory, and pixel access to 32-bit DIB sections.
#include <windows.h>
#include <cstdint>
#include <string>
#include <functional>
#include <vector>

#include "DrawList.h"
#include "MessagePump.h"

#define IDD_TEST_FORM 100
#define IDD_TEST_FORM2 101
#define IDC_TEST_EDIT 1001

namespace uitest {

// A square colour icon of one colour (opaque mask).
inline HICON MakeIcon(COLORREF colour, int size) {
  HDC screen = GetDC(nullptr);
  HBITMAP color = CreateCompatibleBitmap(screen, size, size);
  HDC mem = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(mem, color);
  HBRUSH b = CreateSolidBrush(colour);
  RECT r = {0, 0, size, size};
  FillRect(mem, &r, b);
  DeleteObject(b);
  SelectObject(mem, old);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  std::vector<uint8_t> maskBits(((size + 15) / 16) * 2 * size, 0);
  HBITMAP mask = CreateBitmap(size, size, 1, 1, maskBits.data());
  ICONINFO ii = {TRUE, 0, 0, mask, color};
  HICON icon = CreateIconIndirect(&ii);
  DeleteObject(mask);
  DeleteObject(color);
  return icon;
}

// A monochrome icon: no colour bitmap, a double-height mask.
inline HICON MakeMonoIcon(int size) {
  std::vector<uint8_t> bits(((size + 15) / 16) * 2 * size * 2, 0);
  HBITMAP mask = CreateBitmap(size, size * 2, 1, 1, bits.data());
  ICONINFO ii = {TRUE, 0, 0, mask, nullptr};
  HICON icon = CreateIconIndirect(&ii);
  DeleteObject(mask);
  return icon;
}

// A destroyed icon no longer answers GetIconInfo.
inline bool IconAlive(HICON icon) {
  ICONINFO ii = {};
  if (!GetIconInfo(icon, &ii)) return false;
  if (ii.hbmMask) DeleteObject(ii.hbmMask);
  if (ii.hbmColor) DeleteObject(ii.hbmColor);
  return true;
}

// A top-down 32-bit DIB section selected into its own memory DC.
class Dib {
 public:
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  uint32_t* bits = nullptr;
  int width = 0, height = 0;

  Dib(int w, int h, COLORREF fill = RGB(255, 255, 255)) : width(w), height(h) {
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* p = nullptr;
    bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = (uint32_t*)p;
    dc = CreateCompatibleDC(nullptr);
    old = SelectObject(dc, bitmap);
    Fill(fill);
  }
  ~Dib() {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  Dib(const Dib&) = delete;
  Dib& operator=(const Dib&) = delete;

  void Fill(COLORREF c) {
    GdiFlush();
    for (int i = 0; i < width * height; ++i) bits[i] = ToPixel(c);
  }
  static uint32_t ToPixel(COLORREF c) {
    return ((uint32_t)GetRValue(c) << 16) | ((uint32_t)GetGValue(c) << 8) | GetBValue(c);
  }
  // The pixel as a COLORREF (alpha dropped).
  COLORREF At(int x, int y) const {
    GdiFlush();
    uint32_t p = bits[y * width + x];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
};

// A 24-bit BMP file of w x h pixels of one colour.
inline std::string BmpFile(int w, int h, COLORREF c) {
  int row = (w * 3 + 3) & ~3;
  std::string s(14 + 40 + row * h, '\0');
  auto put32 = [&](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = (char)((v >> (8 * i)) & 0xFF);
  };
  s[0] = 'B';
  s[1] = 'M';
  put32(2, (uint32_t)s.size());
  put32(10, 54);
  put32(14, 40);
  put32(18, w);
  put32(22, h);
  s[26] = 1;
  s[28] = 24;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int at = 54 + y * row + x * 3;
      s[at] = (char)GetBValue(c);
      s[at + 1] = (char)GetGValue(c);
      s[at + 2] = (char)GetRValue(c);
    }
  return s;
}

inline std::string Hex(COLORREF c) {
  char b[16];
  snprintf(b, sizeof b, "%06lX", (unsigned long)c);
  return b;
}

// A filled rectangle element of a draw list.
inline DrawListFillElement Fill(int32_t l, int32_t t, int32_t r, int32_t b, COLORREF c = 0, uint32_t mask = 0) {
  DrawListFillElement e;
  e.left = l;
  e.top = t;
  e.right = r;
  e.bottom = b;
  e.colour = c;
  e.stateMask = mask;
  return e;
}

using trvtest::Pump;

// The time-out of waits for something that must happen: far beyond any delay
// of a busy machine, and costless when it happens, since the waits return
// as soon as it has. Waits that measure a duration use their own bounds.
constexpr DWORD kDeadlineMs = 20000;

// Pumps this thread's messages until done() or the time-out; answers the
// milliseconds waited.
inline DWORD WaitFor(const std::function<bool()>& done, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  while (!done() && GetTickCount() - start < timeoutMs) {
    Pump();
    Sleep(5);
  }
  return GetTickCount() - start;
}

inline void PumpFor(DWORD ms) { WaitFor([] { return false; }, ms); }

}  // namespace uitest
