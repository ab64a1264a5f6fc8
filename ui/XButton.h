#pragma once
// XButton: the owner-drawn push button of every form, a STATIC child in
// SS_OWNERDRAW style drawn from a strip of frames in one bitmap (optionally
// with a row of masks for drawing over the form's background picture) or from
// six DrawLists. XButtonGroup owns the mouse side for a form's buttons: it is
// fed the form's messages, keeps the pressed and hot states, runs a 50 ms
// timer for hover tracking and the held notification, and paints on
// WM_DRAWITEM. The button itself handles focus and the Space and Enter keys.
#include <windows.h>
#include <cstdint>

#include "Bitmaps.h"
#include "DrawList.h"
#include "XMutex.h"
#include "XPtrArray.h"
#include "XSubClassCtrl.h"
#include "XToolTip.h"

// Style bits of a button and its frame strip.
constexpr uint32_t kButtonHotFrame = 0x02;
constexpr uint32_t kButtonFocusFrame = 0x04;  // also a tab stop that takes the focus
constexpr uint32_t kButtonDisabledFrame = 0x08;
constexpr uint32_t kButtonHotPressedFrame = 0x10;
constexpr uint32_t kButtonMasks = 0x80;
constexpr uint32_t kButtonDefaultStyle = 0x87;

struct XButtonLook {
  int32_t x = 0, y = 0;
  const wchar_t* text = nullptr;
  const wchar_t* toolTipText = nullptr;  // null = no tooltip
  uint32_t style = 0;                    // 0 = kButtonDefaultStyle
  XMemBitmap* background = nullptr;      // the form's background picture, or null
  uint32_t menuId = 0;
  HMENU menu = nullptr;  // not owned
};

class XButton : public XSubClassCtrl {
 public:
  uint32_t state = 0;  // 0 normal, 1 pressed, 2 hot, 3 hot-pressed
  uint8_t leftDown = 0, rightDown = 0, keyDown = 0;
  XButton* partner = nullptr;
  uint64_t userValue = 0;
  uint32_t style = 0;
  uint32_t menuId = 0;
  HMENU menu = nullptr;
  HWND parent = nullptr;
  XMemBitmap image;
  XMemBitmap backBuffer;
  XMemBitmap background;
  int32_t frameWidth = 0, frameHeight = 0;
  XToolTip toolTip;
  uint8_t drawListMode = 0;
  XMutex lock;
  DrawList normalLook, hotLook, pressedLook, hotPressedLook, disabledLook, focusLook;
  uint8_t showFocus = 0;

  XButton() = default;
  ~XButton() override;

  LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                    uint32_t* handledFlag) override;
  // button: 0 left mouse button or keyboard, 1 right mouse button.
  virtual void OnClick(int button) {}
  virtual void OnHeld(int onlyRight) {}
  virtual void OnPress(int button) {}
  virtual void OnPressCancelled(int button) {}

  // width and height are used only in draw-list mode.
  void Create(HWND parentWindow, const XButtonLook& look, uint64_t value, int width = 0,
              int height = 0);
  void Destroy();
  // dc null = the button's own DC.
  void Paint(HDC dc, uint32_t newState, bool force);
  bool ShowMenu(HWND owner);
  void Disable();

  // Frames in the strip for a style, and the strip index of each kind.
  static int FrameCount(uint32_t style);
  int FrameIndex(uint32_t kindBit) const;  // 0 normal, 1 pressed, else one style bit

 private:
  void BlendFrame(int index);
};

class XButtonGroup {
 public:
  UINT_PTR timerId = 0;
  int32_t ticks = 0;
  XPtrArray buttons;  // XButton*, not owned
  XMutex lock;
  HWND owner = nullptr;

  XButtonGroup() = default;
  ~XButtonGroup();
  XButtonGroup(const XButtonGroup&) = delete;
  XButtonGroup& operator=(const XButtonGroup&) = delete;

  void StartTimer(HWND ownerWindow);
  void AddButton(XButton* button, const XButtonLook& look, int imageId, uint64_t value);
  // The same with the frame strip the caller already put into button->image.
  void AddImageButton(XButton* button, const XButtonLook& look, uint64_t value);
  void AddDrawListButton(XButton* button, const XButtonLook& look, int width, int height);
  XButton* ButtonUnderCursor();
  void UpdateStates();
  // True when a button is hot, held or pressed (by mouse or key).
  bool AnyButtonActive() const;
  LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                    uint32_t* handledFlag);
  void DestroyAll();

 private:
  // Where the cursor was at the last look, and since when it stood there.
  POINT lastCursor_ = {};
  DWORD stillSince_ = 0;
};

// The frame strip of a settings page's square icon button: three frames
// (normal, pressed, hot) of the dialog face with each icon resource drawn
// over it at `side` pixels.
void BuildIconButtonStrip(XMemBitmap& strip, int side, int normalIcon, int pressedIcon, int hotIcon);
// The side of such a button for the screen scale: 20, 25, 30, 40 or 60 pixels.
int IconButtonSide();

// Set while any group's hook runs; nested messages to group hooks are then
// ignored, except item painting.
bool ButtonGroupBusy();

// The resource id among five consecutive ones (100, 125, 150, 200, 300 %)
// that suits the screen scale (horizontal logical DPI x 100 / 96).
int ScaledImageId(int baseId);
