#pragma once
// The painted header of the borderless forms: a banner band with a tab
// behind its title, and the frame whose inner lines follow the activation.
// The tab comes as a colour image and a mask (see res/BannerImages.h): the
// mask is ANDed, the colour image ORed, the first and last 40 columns are the
// tab's caps and its middle is repeated to fill the span.
#include <windows.h>

#include "Bitmaps.h"
#include "XMutex.h"
#include "XButton.h"

// Width of each cap of the tab images.
constexpr int kBannerTabCap = 40;
constexpr COLORREF kHeaderBannerColour = 0xF6F6F6;
constexpr COLORREF kHeaderFrameOuterColour = 0x808080;
constexpr COLORREF kHeaderFrameInactiveColour = 0xC8C8C8;

// The tab's colour and mask resource ids at the screen scale tier.
int BannerTabImageId();
int BannerTabMaskId();

// Draws the tab span pixels wide around centre, from y = 0 at the images'
// height; nothing when either image is missing or has no middle.
void DrawBannerTab(HDC dc, int centre, int span, XMemBitmap& image, XMemBitmap& mask);
// One outer line and four inner ones in the caption colour (active) or grey.
void DrawActivationFrame(HDC dc, const RECT& client, bool active);
// A header form's background: the banner (under its lock) 4 pixels below the
// top, the rest of the client area in the brush (white when null), and the
// frame in the window's activation colours.
void PaintHeaderFormBackground(HDC dc, HWND window, XMemBitmap& banner, XMutex& bannerLock,
                               HBRUSH background);

// (Re)builds a header form's banner under its lock: the band 16 dialog units
// (plus one pixel) high across the window, the tab behind the title, the icon
// resource left of the title and the title in 21-pixel "Tahoma". A banner of
// the window's width is kept.
void BuildTitleBanner(HWND window, const wchar_t* title, int iconId, XMemBitmap& banner,
                      XMutex& bannerLock);
// Adds the banner's Close and Help buttons (the image strips given) at its
// top right, drawn over the banner and left out of the tab order.
void CreateBannerButtons(HWND window, XButtonGroup& group, XButton& close, XButton& help,
                         XMemBitmap& banner, int closeImageId, int helpImageId);

// Moving a header form by its top band: a left press above `bandHeight`
// pixels of the client area captures the mouse; every move then shifts the
// window by the cursor's movement; the release ends it.
class TitleBandDrag {
 public:
  void OnMouseDown(HWND window, int y, UINT message, int bandHeight);
  void OnMouseUp();
  void OnMouseMove(HWND window);
  bool Dragging() const { return dragging_; }
  POINT Last() const { return last_; }  // the cursor's screen position last seen

 private:
  bool dragging_ = false;
  POINT last_ = {0, 0};
};

// The grey rounded panel of the option forms, from `top` to `bottom` dialog
// units, 9 dialog units in from both sides, corners of 10 dialog units.
void DrawFormPanel(HDC dc, HWND window, int top, int bottom);
