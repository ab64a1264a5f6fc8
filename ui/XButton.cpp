/*
 * Runs picture buttons and draw-list buttons that a group watches for their owner window. Each
 * button is an owner-drawn static control: its own key and focus messages come to
 * XButton::OnMessage, while the owner's timer, mouse and draw messages go through
 * XButtonGroup::OnMessage. Both set down flags on the button; UpdateStates turns these and the
 * cursor position into a state number, and Paint draws that state through a back buffer. The group
 * needs its owner window before buttons are added, and it keeps pointers to the buttons without
 * deleting them.
 */
#include "XButton.h"

#include "XWindow.h"

namespace {

// Set while a group handles a message. It is shared by all groups, so a message that arrives
// meanwhile, for example from a menu's message loop, is dropped unless it is WM_DRAWITEM.
uint8_t g_groupBusy = 0;
int g_timerCounter = 0;
// How long the cursor stands still before a group looks at it less often.
constexpr DWORD kButtonRestAfterMs = 1000;

bool HasStyle(uint32_t style, uint32_t bit) { return (style & bit) != 0; }

// Blits a frame of the strip (or its mask row) into the back buffer.
void CopyFramePart(XButton& b, int index, int row, DWORD rop) {
  if (!b.image.memDC || !b.backBuffer.memDC) return;
  BitBlt(b.backBuffer.memDC, 0, 0, b.frameWidth, b.frameHeight, b.image.memDC,
         index * b.frameWidth, row * b.frameHeight, rop);
}

}  // namespace

bool ButtonGroupBusy() { return g_groupBusy != 0; }

// The images for the scale tiers must have consecutive resource ids: base 100 at tier 2 gives 102.
int ScaledImageId(int baseId) { return baseId + ScreenScaleTier(); }

// ---- XButton ----

XButton::~XButton() {
  Destroy();
  lock.Close();
}

int XButton::FrameCount(uint32_t style) {
  int n = 2;
  if (style & kButtonHotFrame) n++;
  if (style & kButtonFocusFrame) n++;
  if (style & kButtonDisabledFrame) n++;
  if (style & kButtonHotPressedFrame) n++;
  return n;
}

int XButton::FrameIndex(uint32_t kind) const {
  if (kind == 0) return 0;
  if (kind == 1) return 1;
  int index = 2;
  // The order of the frames after normal and pressed. Frames the style lacks take no place: with
  // hot and disabled, disabled is at 3; with disabled alone it is at 2. The caller checks that the
  // style has the wanted kind.
  const uint32_t order[] = {kButtonHotFrame, kButtonFocusFrame, kButtonDisabledFrame,
                            kButtonHotPressedFrame};
  for (uint32_t bit : order) {
    if (bit == kind) return index;
    if (style & bit) index++;
  }
  return 0;
}

void XButton::Create(HWND parentWindow, const XButtonLook& look, uint64_t value, int width,
                     int height) {
  parent = parentWindow;
  userValue = value;
  style = look.style ? look.style : kButtonDefaultStyle;
  menuId = look.menuId;
  menu = look.menu;

  if (drawListMode) {
    frameWidth = width;
    frameHeight = height;
  } else {
    // The picture must be loaded by now, since the button's size comes from it: 160 by 40 with
    // four frames and a mask row gives 40 by 20.
    frameWidth = image.Width() / FrameCount(style);
    frameHeight = image.Height();
    if (style & kButtonMasks) frameHeight /= 2;
  }

  HDC dc = GetDC(parent);
  backBuffer.Create(dc, frameWidth, frameHeight);
  background.Create(dc, frameWidth, frameHeight);
  if (background.memDC) {
    // Keeps the piece of the given background that lies under the button, so masked frames can be
    // laid over it at each repaint.
    if (look.background && look.background->memDC) {
      BitBlt(background.memDC, 0, 0, frameWidth, frameHeight, look.background->memDC, look.x,
             look.y, SRCCOPY);
    } else {
      RECT r = {0, 0, frameWidth, frameHeight};
      FillRect(background.memDC, &r, GetSysColorBrush(COLOR_BTNFACE));
    }
  }
  if (dc) ReleaseDC(parent, dc);

  // A static control without SS_NOTIFY lets mouse messages fall through to its parent, which is
  // why the group handles the clicks.
  DWORD ws = WS_CHILD | WS_VISIBLE | SS_OWNERDRAW;
  if (style & kButtonFocusFrame) ws |= WS_TABSTOP;
  HWND made = CreateWindowExW(0, L"STATIC", look.text ? look.text : L"", ws, look.x, look.y,
                              frameWidth, frameHeight, parent, nullptr, XWindow::Module(), nullptr);
  if (made) Attach(made);

  if (look.toolTipText && hwnd) {
    ToolTipRequest req;
    ZeroMemory(&req, sizeof req);
    req.target = hwnd;
    req.text = look.toolTipText;
    toolTip.ShowStandard(req);
  }
}

void XButton::Destroy() {
  toolTip.Remove();
  HWND window = hwnd;
  if (window) {
    Detach();
    DestroyWindow(window);
  }
  hwnd = nullptr;
  backBuffer.Release();
  background.Release();
  image.Release();
  {
    XMutexLock guard(lock);
    normalLook.Clear();
    hotLook.Clear();
    pressedLook.Clear();
    hotPressedLook.Clear();
    disabledLook.Clear();
    focusLook.Clear();
  }
  if (partner) {
    if (partner->partner == this) partner->partner = nullptr;
    partner = nullptr;
  }
}

// The mask goes first: where it is white the background stays, where it is black a hole is cut for
// the picture to fill. The picture has to be black outside its shape.
void XButton::BlendFrame(int index) {
  CopyFramePart(*this, index, 1, SRCAND);
  CopyFramePart(*this, index, 0, SRCPAINT);
}

// States are 0 normal, 1 pressed, 2 hot, 3 hot and pressed. UpdateStates calls this for each
// button every time, so an unchanged state is skipped unless the call is forced or brings a dc.
void XButton::Paint(HDC dc, uint32_t newState, bool force) {
  if (!hwnd) return;
  if (!force && newState == state && !dc) return;
  state = newState;

  bool disabled = !IsWindowEnabled(hwnd);
  bool focused = GetFocus() == hwnd && (style & kButtonFocusFrame) && showFocus;
  // With masks the disabled frame does not replace the state's frame but is blended over it
  // further down.
  bool disabledLookApplies =
      disabled && HasStyle(style, kButtonDisabledFrame) && !HasStyle(style, kButtonMasks);

  if (drawListMode) {
    XMutexLock guard(lock);
    DrawList* look = &normalLook;
    if (disabledLookApplies) {
      look = &disabledLook;
    } else if (state == 1) {
      look = &pressedLook;
    } else if (state == 2) {
      look = HasStyle(style, kButtonHotFrame) ? &hotLook : &normalLook;
    } else if (state == 3) {
      look = HasStyle(style, kButtonHotPressedFrame) ? &hotPressedLook : &pressedLook;
    }
    if (backBuffer.memDC) {
      look->marginX = look->marginY = 0;
      look->minWidth = frameWidth;
      look->minHeight = frameHeight;
      look->dirty = true;
      look->Paint(backBuffer.memDC, 0, 0);
      if (focused) {
        focusLook.marginX = focusLook.marginY = 0;
        focusLook.minWidth = frameWidth;
        focusLook.minHeight = frameHeight;
        focusLook.dirty = true;
        focusLook.Paint(backBuffer.memDC, 0, 0);
      }
    }
  } else {
    int index;
    if (disabledLookApplies)
      index = FrameIndex(kButtonDisabledFrame);
    else if (state == 1)
      index = 1;
    else if (state == 2)
      index = HasStyle(style, kButtonHotFrame) ? FrameIndex(kButtonHotFrame) : 0;
    else if (state == 3)
      index = HasStyle(style, kButtonHotPressedFrame) ? FrameIndex(kButtonHotPressedFrame) : 1;
    else
      index = 0;
    if (!HasStyle(style, kButtonMasks)) {
      CopyFramePart(*this, index, 0, SRCCOPY);
    } else if (backBuffer.memDC) {
      if (background.memDC)
        BitBlt(backBuffer.memDC, 0, 0, frameWidth, frameHeight, background.memDC, 0, 0, SRCCOPY);
      BlendFrame(index);
      if (disabled && HasStyle(style, kButtonDisabledFrame))
        BlendFrame(FrameIndex(kButtonDisabledFrame));
      if (focused) BlendFrame(FrameIndex(kButtonFocusFrame));
    }
  }

  HDC target = dc ? dc : GetDC(hwnd);
  if (target && backBuffer.memDC)
    BitBlt(target, 0, 0, frameWidth, frameHeight, backBuffer.memDC, 0, 0, SRCCOPY);
  if (!dc && target) ReleaseDC(hwnd, target);
}

// True means the press is dealt with and the caller must not call OnPress; that includes a
// disabled button that has a menu. False means there was no menu to show.
bool XButton::ShowMenu(HWND owner) {
  if (!menuId && !menu) return false;
  if (hwnd && !IsWindowEnabled(hwnd)) return true;
  HMENU use = menu;
  bool loaded = false;
  if (!use) {
    use = LoadMenuW(XWindow::Module(), MAKEINTRESOURCEW((WORD)menuId));
    if (!use) return false;
    loaded = true;
  }
  // TrackPopupMenu returns only after the menu has closed. Until then keyDown marks the button as
  // held, wherever the cursor is.
  keyDown = 1;
  POINT p = {0, frameHeight};
  ClientToScreen(hwnd, &p);
  HMENU popup = GetSubMenu(use, 0);
  if (popup) TrackPopupMenu(popup, TPM_RIGHTBUTTON, p.x, p.y, 0, owner, nullptr);
  if (loaded) DestroyMenu(use);
  keyDown = 0;
  return true;
}

void XButton::Disable() {
  if (!hwnd) return;
  EnableWindow(hwnd, FALSE);
  Paint(nullptr, state, true);
}

LRESULT XButton::OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                           uint32_t* handledFlag) {
  switch (message) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      Paint(nullptr, state, true);
      break;
    case WM_GETDLGCODE: {
      // Only Enter is claimed, so a dialog does not use it for its default button while Tab and
      // the arrows keep moving the focus. lParam is null when no particular key is asked about.
      MSG* m = reinterpret_cast<MSG*>(lParam);
      if (m && (m->message == WM_KEYDOWN || m->message == WM_KEYUP) && m->wParam == VK_RETURN) {
        *handledFlag = 1;
        return DLGC_WANTALLKEYS;
      }
      break;
    }
    case WM_KEYDOWN:
      if ((wParam == VK_SPACE || wParam == VK_RETURN) && IsWindowEnabled(window)) {
        keyDown = 1;
        Paint(nullptr, state, true);
        if (ShowMenu(parent)) {
          // The menu has taken the press, so the key's release must not count as a click.
          keyDown = 0;
          *handledFlag = 1;
          Paint(nullptr, state, true);
          return 0;
        }
        OnPress(0);
      } else {
        keyDown = 0;
      }
      Paint(nullptr, state, true);
      break;
    case WM_KEYUP:
      if ((wParam == VK_SPACE || wParam == VK_RETURN) && keyDown) {
        keyDown = 0;
        OnClick(0);
      } else if (wParam == VK_TAB) {
        // Paint draws the focus frame only with showFocus set, and releasing Tab on this button
        // sets it.
        showFocus = 1;
      }
      Paint(nullptr, state, true);
      break;
    default:
      break;
  }
  return 0;
}

// ---- XButtonGroup ----

XButtonGroup::~XButtonGroup() {
  DestroyAll();
  lock.Close();
  buttons.Free();
}

void XButtonGroup::StartTimer(HWND ownerWindow) {
  owner = ownerWindow;
  // A fresh id for each call keeps groups on the same window apart: the first one gets 7788.
  g_timerCounter++;
  timerId = ::SetTimer(owner, 7787 + g_timerCounter, 50, nullptr);
}

void XButtonGroup::AddButton(XButton* button, const XButtonLook& look, int imageId,
                             uint64_t value) {
  button->drawListMode = 0;
  button->image.LoadResource(imageId);
  button->Create(owner, look, value);
  XMutexLock guard(lock);
  buttons.Add(button);
}

// The caller must have filled button->image already, because Create takes the frame size from it.
void XButtonGroup::AddImageButton(XButton* button, const XButtonLook& look, uint64_t value) {
  button->drawListMode = 0;
  button->Create(owner, look, value);
  XMutexLock guard(lock);
  buttons.Add(button);
}

void XButtonGroup::AddDrawListButton(XButton* button, const XButtonLook& look, int width,
                                     int height) {
  button->drawListMode = 1;
  button->Create(owner, look, 0, width, height);
  XMutexLock guard(lock);
  buttons.Add(button);
}

XButton* XButtonGroup::ButtonUnderCursor() {
  if (!owner) return nullptr;
  POINT p = {};
  GetCursorPos(&p);
  // The timer relies on this side effect to know how long the cursor has stood still.
  if (p.x != lastCursor_.x || p.y != lastCursor_.y) stillSince_ = GetTickCount();
  lastCursor_ = p;
  ScreenToClient(owner, &p);
  HWND child = ChildWindowFromPointEx(owner, p, CWP_SKIPINVISIBLE);
  if (!child) return nullptr;
  for (int64_t i = 0; i < buttons.count; ++i) {
    XButton* b = static_cast<XButton*>(buttons.data[i]);
    if (b->hwnd == child) return IsWindowVisible(child) ? b : nullptr;
  }
  return nullptr;
}

bool XButtonGroup::AnyButtonActive() const {
  for (int64_t i = 0; i < buttons.count; ++i) {
    const XButton* b = static_cast<const XButton*>(buttons.data[i]);
    if (b->state != 0 || b->leftDown || b->rightDown || b->keyDown) return true;
  }
  return false;
}

void XButtonGroup::UpdateStates() {
  // Some callers already hold the lock, so the same thread must be able to take it twice.
  XMutexLock guard(lock);
  XButton* under = ButtonUnderCursor();
  bool ownerEnabled = owner && IsWindowEnabled(owner);
  for (int64_t i = 0; i < buttons.count; ++i) {
    XButton* b = static_cast<XButton*>(buttons.data[i]);
    // Partners light up together. A held key counts as hot even with the cursor elsewhere, but a
    // held mouse button does not: dragging off the button gives state 0, and coming back gives 1.
    bool hot = (under && (under == b || under == b->partner)) || b->keyDown;
    if (b->hwnd && !IsWindowEnabled(b->hwnd)) hot = false;
    uint32_t next = 0;
    if (ownerEnabled && hot) next = (b->leftDown || b->rightDown || b->keyDown) ? 1 : 2;
    b->Paint(nullptr, next, false);
  }
}

LRESULT XButtonGroup::OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                uint32_t* handledFlag) {
  *handledFlag = 0;
  if (g_groupBusy && message != WM_DRAWITEM) return 0;
  // A nested item paint must give the flag back as it found it, or the
  // outer hook would run on unguarded.
  struct BusyScope {
    uint8_t saved;
    BusyScope() : saved(g_groupBusy) { g_groupBusy = 1; }
    ~BusyScope() { g_groupBusy = saved; }
  } busy;

  switch (message) {
    case WM_TIMER: {
      if (!timerId || (UINT_PTR)wParam != timerId) return 0;
      {
        XMutexLock guard(lock);
        for (int64_t i = 0; i < buttons.count; ++i) {
          XButton* b = static_cast<XButton*>(buttons.data[i]);
          // Repeats on each tick while the button is pressed; 1 stands for the right mouse button,
          // 0 for the left one or a key.
          if (b->state == 1 || b->state == 3) b->OnHeld(!b->leftDown && !b->keyDown ? 1 : 0);
        }
        ticks++;
        // The cursor is looked at every second tick; once it has stood
        // still for a second with no button hot, held or pressed, every
        // fifth: a mouse left alone during a long run costs less, and its
        // next move is seen within a quarter of a second.
        const bool resting =
            !AnyButtonActive() && (DWORD)(GetTickCount() - stillSince_) >= kButtonRestAfterMs;
        if (ticks % (resting ? 5 : 2) == 0) UpdateStates();
      }
      *handledFlag = 1;
      return 0;
    }
    case WM_DRAWITEM: {
      DRAWITEMSTRUCT* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      if (!dis) return 0;
      XMutexLock guard(lock);
      for (int64_t i = 0; i < buttons.count; ++i) {
        XButton* b = static_cast<XButton*>(buttons.data[i]);
        if (b->hwnd && b->hwnd == dis->hwndItem) {
          b->Paint(dis->hDC, b->state, true);
          *handledFlag = 1;
          return TRUE;
        }
      }
      return 0;
    }
    case WM_MOUSEMOVE:
      UpdateStates();
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: {
      bool right = message == WM_RBUTTONDOWN || message == WM_RBUTTONDBLCLK;
      XMutexLock guard(lock);
      XButton* b = ButtonUnderCursor();
      if (!b) return 0;
      if (right)
        b->rightDown = 1;
      else
        b->leftDown = 1;
      UpdateStates();
      if (b->ShowMenu(owner)) {
        // The press ended with the menu, so the flag is taken back here and no later release
        // counts as a click.
        if (right)
          b->rightDown = 0;
        else
          b->leftDown = 0;
      } else {
        if (b->style & kButtonFocusFrame) SetFocus(b->hwnd);
        // With the capture the release arrives here even when it happens outside the window.
        SetCapture(window);
        b->OnPress(right ? 1 : 0);
      }
      UpdateStates();
      *handledFlag = 1;
      return 0;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
      bool right = message == WM_RBUTTONUP;
      ReleaseCapture();
      {
        XMutexLock guard(lock);
        for (int64_t i = 0; i < buttons.count; ++i) {
          XButton* b = static_cast<XButton*>(buttons.data[i]);
          uint8_t& down = right ? b->rightDown : b->leftDown;
          if (!down) continue;
          down = 0;
          // The state is the one UpdateStates gave last: a press dragged off the button has state
          // 0 by then and is cancelled instead of clicked.
          if (b->state == 1 || b->state == 3)
            b->OnClick(right ? 1 : 0);
          else
            b->OnPressCancelled(right ? 1 : 0);
        }
        UpdateStates();
      }
      return 0;
    }
    default:
      return 0;
  }
}

void XButtonGroup::DestroyAll() {
  if (owner && timerId) ::KillTimer(owner, timerId);
  timerId = 0;
  XMutexLock guard(lock);
  for (int64_t i = 0; i < buttons.count; ++i) {
    XButton* b = static_cast<XButton*>(buttons.data[i]);
    if (b->partner && b->partner->partner == b) b->partner->partner = nullptr;
    b->partner = nullptr;
    b->Destroy();
  }
  buttons.Free();
}

namespace {

void DrawIconFrame(HDC dc, int left, int size, int iconId) {
  RECT r = {left, 0, left + size, size};
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  HICON icon = (HICON)LoadImageW(XWindow::Module(), MAKEINTRESOURCEW(iconId), IMAGE_ICON, size,
                                 size, 0);
  if (!icon) return;
  DrawIconEx(dc, left, 0, icon, size, size, 0, nullptr, DI_NORMAL);
  DestroyIcon(icon);
}

}  // namespace

// The order normal, pressed, hot is what FrameIndex expects of a style whose only extra frame is
// hot and that has no masks. With side 20 the strip is 60 by 20 and the frames start at 0, 20 and
// 40.
void BuildIconButtonStrip(XMemBitmap& strip, int side, int normalIcon, int pressedIcon,
                          int hotIcon) {
  HDC screen = GetDC(nullptr);
  strip.Create(screen, side * 3, side);
  ReleaseDC(nullptr, screen);
  if (!strip.memDC) return;
  DrawIconFrame(strip.memDC, 0, side, normalIcon);
  DrawIconFrame(strip.memDC, side, side, pressedIcon);
  DrawIconFrame(strip.memDC, side * 2, side, hotIcon);
}

int IconButtonSide() {
  // Tier 0 gives 20 and tier 4 gives 60; a tier outside 0 to 4 would read past the table.
  static const int sides[] = {20, 25, 30, 40, 60};
  return sides[ScreenScaleTier()];
}
