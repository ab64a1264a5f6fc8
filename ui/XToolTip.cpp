/*
 * Shows tooltips from one shared hover thread, which polls the cursor and alone creates, fades and
 * destroys the popups. Show copies the content into the object under the list mutex, puts the
 * object on the shared list and starts the thread when it is not running; Poll then decides on
 * each pass whether the popup appears or goes. Other threads never destroy a live popup
 * themselves: Hide leaves a request and waits until the hover thread has served it. Remove takes
 * the object off the list and stops the thread when the list is empty. Waits on the caller's side
 * keep serving messages, because the hover thread may be waiting on a window of the caller.
 */
#include "XToolTip.h"

#include <algorithm>

#include "Bitmaps.h"
#include "GdiHolders.h"

namespace {

struct ToolTipState {
  XPtrArray list;
  // Waited on together with the messages sent to the waiting thread.
  XMutex mutex{nullptr, XMutex::kWaitable};
  WorkerThread hover;
  std::atomic<DWORD> hoverThreadId{0};
};

// Built on first use, so a tooltip constructed during static initialisation already finds it: the
// XToolTip constructor calls Remove, which needs the list and the mutex.
ToolTipState& State() {
  static ToolTipState state;
  return state;
}

bool OnHoverThread() {
  DWORD id = State().hoverThreadId;
  return id != 0 && id == GetCurrentThreadId();
}

void PumpMessages() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

// Takes the mutex while handling only messages sent to this thread, so that
// a hover thread that is creating a popup owned by one of this thread's
// windows can finish.
void LockServingSent(XMutex& mutex) {
  if (!mutex.handle) return;
  for (;;) {
    DWORD r = MsgWaitForMultipleObjects(1, &mutex.handle, FALSE, INFINITE, QS_SENDMESSAGE);
    if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED_0) return;
    MSG m;
    // Peeking is what delivers the pending sent messages; nothing is removed, so posted messages
    // stay queued for the thread's normal loop.
    PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
}

// Holds the list mutex for a scope. A Win32 mutex can be taken again by the thread that owns it,
// so methods that lock may be called from Poll, which already runs under the lock. Each
// acquisition needs its own release, which the destructor gives.
class ServingLock {
 public:
  explicit ServingLock(XMutex& m) : handle_(m.handle) { LockServingSent(m); }
  ~ServingLock() {
    if (handle_) ReleaseMutex(handle_);
  }
  ServingLock(const ServingLock&) = delete;
  ServingLock& operator=(const ServingLock&) = delete;

 private:
  HANDLE handle_;
};

// Never waits. An abandoned mutex counts as taken, since Windows has then given it to this thread
// and it must be released like any other.
bool TryLock(XMutex& mutex) {
  if (!mutex.handle) return true;
  DWORD r = WaitForSingleObject(mutex.handle, 0);
  return r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
}

void Unlock(XMutex& mutex) {
  if (mutex.handle) ReleaseMutex(mutex.handle);
}

// Each ToolTipItem destroys its three icons, so it must hold duplicates and never the caller's
// handles.
HICON CopyOf(HICON icon) { return icon ? DuplicateIcon(nullptr, icon) : nullptr; }

}  // namespace

XPtrArray& ToolTipList() { return State().list; }
XMutex& ToolTipListMutex() { return State().mutex; }
WorkerThread& ToolTipHoverThread() { return State().hover; }
bool ToolTipHoverRunning() {
  WorkerThread& t = State().hover;
  return t.thread != nullptr && !t.HasEnded();
}

ToolTipItem::~ToolTipItem() {
  if (icon) DestroyIcon(icon);
  if (hotIcon) DestroyIcon(hotIcon);
  if (pressedIcon) DestroyIcon(pressedIcon);
}

XToolTip::XToolTip() { Remove(); }

XToolTip::~XToolTip() { Remove(); }

// Builds a ToolTipContent with a gradient background, a frame, an optional icon and one text, then
// passes it to Show. The content is a local, which is enough because Show copies what it needs
// before it returns.
void XToolTip::ShowStandard(const ToolTipRequest& request) {
  ToolTipContent content;
  content.frameMode = 0;
  content.target = request.target;
  content.rect = request.rect;
  content.rectWindow = request.rectWindow;
  content.fixedX = request.fixedX;
  content.fixedY = request.fixedY;
  content.showDelay = request.showDelay;
  content.displayTime = request.displayTime;
  content.noFade = request.noFade;

  DrawListGradientElement g;
  g.left = 0, g.top = 0, g.right = (int32_t)DL_FAR, g.bottom = (int32_t)DL_FAR;
  g.topLeft = g.topRight = 0xFFFEFE;
  g.bottomLeft = g.bottomRight = 0xF0E5E4;
  content.look.AddGradientBox(g, 0);
  DrawListFrameElement f;
  f.left = 0, f.top = 0, f.right = (int32_t)DL_FAR, f.bottom = (int32_t)DL_FAR;
  f.colour = 0x767676;
  content.look.AddFrameRect(f, 0);

  const wchar_t* text = request.text ? request.text : L"";
  bool multiLine = wcschr(text, L'\r') != nullptr;
  int32_t textX = 5;
  if (request.icon) {
    DrawListIconElement ie;
    ie.icon = request.icon;  // AddIcon keeps its own copy
    ie.x = 4;
    // A carriage return marks the text as multi-line; the icon then sits at the top instead of
    // being centred.
    ie.y = multiLine ? 1 : (int32_t)(DL_CENTRE | DL_LESS_HALF_SIZE);
    content.look.AddIcon(ie, 0);
    ie.icon = nullptr;  // the caller's icon stays the caller's
    // The icon starts at x 4 and the text leaves 4 more after it: a 16 pixel wide icon puts the
    // text at 24.
    textX = IconHolder::IconWidth(request.icon) + 8;
  }
  DrawListTextElement te;
  te.x = textX;
  te.y = (int32_t)(DL_CENTRE | DL_LESS_HALF_SIZE);
  te.text = text;
  te.colour = 0;
  content.look.AddText(te, 0);
  Show(content);
}

void XToolTip::Show(const ToolTipContent& content) {
  // Clears the previous popup, items and list entry first, so the copy below starts from an empty
  // object and the object is never listed twice.
  Remove();
  ToolTipState& s = State();
  {
    ServingLock lock(s.mutex);
    frameMode = content.frameMode;
    target = content.target;
    targetParent = target ? GetParent(target) : nullptr;
    rect = content.rect;
    rectWindow = content.rectWindow;
    fixedX = content.fixedX;
    fixedY = content.fixedY;
    showDelay = content.showDelay;
    displayTime = content.displayTime;
    noFade = content.noFade;
    // A fixed point needs no hovering. The delay is 1 and not 0 because Poll replaces 0 with 1000.
    if (fixedX || fixedY) showDelay = 1;
    look.CopyFrom(content.look);
    for (int64_t i = 0; i < content.items.GetCount(); ++i) {
      const ToolTipItem* from = content.items[i];
      ToolTipItem* to = items.AddNew();
      to->x = from->x;
      to->y = from->y;
      to->onClick = from->onClick;
      to->argument = from->argument;
      to->text = from->text;
      to->colour = from->colour;
      to->face = from->face;
      to->bold = from->bold;
      to->height = from->height;
      to->icon = CopyOf(from->icon);
      to->hotIcon = CopyOf(from->hotIcon);
      to->pressedIcon = CopyOf(from->pressedIcon);
      if (to->height == 0) to->height = 14;
      if (to->colour == 0xFFFFFFFF) to->colour = 0xFF0000;
    }
    if (!ToolTipHoverRunning()) {
      // The thread has ended but its handle is still open; both handle and stop event are closed
      // before a new thread is started in the same record.
      if (s.hover.thread) {
        CloseHandle(s.hover.thread);
        s.hover.thread = nullptr;
        s.hover.stopEvent.Close();
      }
      s.hover.Start(TooltipHoverLoop, nullptr, 0);
    }
    // Added last and still under the lock, so the hover thread never polls a half-filled object.
    s.list.Add(this);
  }

  // A tooltip at a fixed point is shown at once: wait until it is there.
  if ((fixedX || fixedY) && !target && !OnHoverThread()) {
    DWORD start = GetTickCount();
    for (;;) {
      bool visible;
      {
        ServingLock lock(s.mutex);
        visible = PopupVisible();
      }
      if (visible || GetTickCount() - start >= 10000) break;
      PumpMessages();
      Sleep(50);
    }
  }
}

// On return the object has no popup. Setting shown to 1 keeps Poll from showing it again until the
// cursor has left the area; a tooltip at a fixed point counts as always active, so it stays hidden
// until the next Show.
void XToolTip::Hide() {
  ToolTipState& s = State();
  if (OnHoverThread()) {
    if (!hwnd) return;
    DestroyPopup();
    shown = 1;
    return;
  }
  {
    ServingLock lock(s.mutex);
    if (!hwnd) return;
    hideRequested = 1;
  }
  // The popup belongs to the hover thread, which alone can destroy it and
  // its class: ask it, and serve this thread's messages meanwhile in case it
  // is waiting on one of our windows.
  for (;;) {
    {
      ServingLock lock(s.mutex);
      if (!hwnd) break;
      if (!ToolTipHoverRunning()) {
        // The thread has ended, and its windows with it: only the object's
        // record of the popup (window list entry, class) is left to clear.
        XWindow::Destroy();
        break;
      }
    }
    // Done outside the lock, so the hover thread can take the mutex between two checks and serve
    // the request in Poll.
    PumpMessages();
    Sleep(10);
  }
  hideRequested = 0;
  shown = 1;
}

void XToolTip::Remove() {
  ToolTipState& s = State();
  // Taken off the list only while no popup exists, so that a popup the hover
  // thread made meanwhile is still seen and destroyed by it.
  for (;;) {
    Hide();
    // Messages are pumped between attempts rather than blocking, since the hover thread may hold
    // the mutex while it waits on a window of this thread.
    while (!TryLock(s.mutex)) {
      PumpMessages();
      Sleep(1);
    }
    // The hover thread can create a popup between Hide's return and the lock. In that case the
    // lock is given back and Hide runs again; the loop is left with the mutex held and no popup.
    if (!hwnd) break;
    Unlock(s.mutex);
  }
  for (int64_t i = 0; i < s.list.count; ++i) {
    if (s.list.data[i] == this) {
      s.list.RemoveAt(i);
      break;
    }
  }
  bool empty = s.list.count == 0;
  Unlock(s.mutex);

  // The hover thread cannot wait for itself; it then stays for the next Show.
  if (empty && s.hover.thread && !OnHoverThread()) {
    // Must run after the Unlock above: the hover thread takes the mutex for its final cleanup
    // before it ends, so stopping it while holding the mutex would leave each waiting for the
    // other.
    s.hover.Stop();
    CloseHandle(s.hover.thread);
    s.hover.thread = nullptr;
    s.hover.stopEvent.Close();
  }

  ServingLock lock(s.mutex);
  look.Clear();
  items.Clear();
  target = targetParent = nullptr;
  rect = RECT{};
  rectWindow = nullptr;
  fixedX = fixedY = 0;
  hoverStart = 0;
  shown = 0;
  hideRequested = 0;
}

bool XToolTip::PopupVisible() const { return hwnd && IsWindowVisible(hwnd); }

bool XToolTip::InProgress() const { return hideRequested || hoverStart != 0 || PopupVisible(); }

void XToolTip::DestroyPopup() {
  if (!hwnd) return;
  ShowWindow(hwnd, SW_HIDE);
  XWindow::Destroy();
}

// With rectWindow set, rect is in that window's client coordinates and is converted on each call,
// so the area follows the window when it moves. Without it, rect is already in screen coordinates.
RECT XToolTip::ScreenRect() const {
  RECT r = rect;
  if (rectWindow) {
    POINT p = {rect.left, rect.top};
    ClientToScreen(rectWindow, &p);
    r.left = p.x;
    r.top = p.y;
    r.right = p.x + (rect.right - rect.left);
    r.bottom = p.y + (rect.bottom - rect.top);
  }
  return r;
}

// One pass of the tooltip's state machine, called by the hover thread with the list mutex held. It
// serves a hide request first, then works out whether the cursor is in the active area, and then
// either ages the visible popup or counts the delay towards a new one. shown blocks a second
// appearance during the same hover and is cleared when the cursor leaves.
void XToolTip::Poll(POINT cursor) {
  if (hideRequested) {
    hideRequested = 0;
    DestroyPopup();  // also one that is no longer visible: nothing is left behind
    shown = 1;
    return;
  }
  // A popup whose window went (its owner was destroyed) is forgotten here,
  // on the thread that made its class.
  if (hwnd && !IsWindow(hwnd)) XWindow::Destroy();

  bool active;
  // A target without a parent window does not take this branch; its activity is decided by the
  // fixed point or the rectangle.
  if (target && targetParent) {
    active = WindowFromPoint(cursor) == target;
  } else if (fixedX || fixedY) {
    active = true;
  } else {
    RECT r = ScreenRect();
    active = cursor.x >= r.left && cursor.x <= r.right && cursor.y >= r.top && cursor.y <= r.bottom;
  }
  if (!active) {
    hoverStart = 0;
    shown = 0;
  }

  DWORD now = GetTickCount();
  if (PopupVisible()) {
    // Unsigned subtraction stays right when GetTickCount wraps round to 0.
    uint32_t elapsed = now - shownAt;
    if (!active) {
      DestroyPopup();
    } else if (displayTime != kToolTipNoLimit && elapsed > displayTime) {
      DestroyPopup();
      shown = 1;
    } else if (noFade) {
      // stays as it is
    } else if (displayTime == kToolTipNoLimit) {
      if (alpha != 255) {
        alpha = 255;
        SetLayeredWindowAttributes(hwnd, 0, 255, LWA_ALPHA);
      }
    } else {
      // The last third of the display time, at most 2500 ms, is the fade. With displayTime 10000
      // the fade is 2500 and starts at 7500; at 8750 ms alpha is 255 - 1250 * 255 / 2500 = 128.
      uint32_t fade = std::min<uint32_t>(displayTime / 3, 2500);
      uint32_t start = displayTime - fade;
      int a = 255;
      if (fade != 0 && elapsed >= start) a = 255 - (int)((elapsed - start) * 255 / fade);
      if (a < 0) a = 0;
      if (a != alpha) {
        alpha = a;
        SetLayeredWindowAttributes(hwnd, 0, (BYTE)a, LWA_ALPHA);
      }
    }
  } else if (active && !shown) {
    // The first active pass only starts the clock, so the popup comes on a later pass, once more
    // than showDelay ms have gone by.
    if (hoverStart == 0) hoverStart = now;
    if (showDelay == 0) showDelay = 1000;
    if (displayTime == 0) displayTime = 10000;
    if (now - hoverStart > showDelay) {
      hoverStart = 0;
      shownAt = now;
      CreatePopup();
    }
  }
}

void XToolTip::CreatePopup() {
  RECT r = Layout();
  DWORD style = WS_POPUP | WS_DISABLED;
  if (frameMode == 1) style |= WS_DLGFRAME;
  DWORD ex = WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
  if (!noFade) ex |= WS_EX_LAYERED;
  // The target, or else rectWindow, becomes the popup's owner, so Windows destroys the popup along
  // with it; Poll notices that through IsWindow.
  CreateWnd(r, style, ex, target ? target : rectWindow);
  // When creation fails shown stays 0 and Poll has already reset hoverStart, so the delay starts
  // over and creation is tried again.
  if (!hwnd) return;
  ShowWindow(hwnd, SW_SHOWNA);
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  shown = 1;
  // No real alpha equals -1, so the next Poll is sure to set the attributes; a layered window
  // stays invisible until they have been set once.
  alpha = -1;
  EnableWindow(hwnd, TRUE);
}

// Returns the popup's screen rectangle. The items are measured first and set the minimum size of
// look, whose own layout gives the final size; the position is then chosen above the target,
// rectangle or fixed point, or below it when there is no room.
RECT XToolTip::Layout() {
  ServingLock lock(State().mutex);
  int right = 0, bottom = 0;
  HDC screen = GetDC(nullptr);
  for (int64_t i = 0; i < items.GetCount(); ++i) {
    ToolTipItem* it = items[i];
    int r, b;
    if (it->text.IsEmpty()) {
      r = it->x + IconHolder::IconWidth(it->icon);
      b = it->y + IconHolder::IconHeight(it->icon);
    } else {
      FontHolder font;
      XString face = it->face;
      font.Create(screen, face.IsEmpty() ? nullptr : face.GetAnsi(), (int)it->height, it->colour,
                  it->bold != 0, false, true);
      r = it->x + font.MeasureText(nullptr, it->text.GetText(), true, it->x) + 1;
      b = it->y + font.TextHeight(it->text.GetText(), true);
    }
    right = std::max(right, r);
    bottom = std::max(bottom, b);
  }
  if (screen) ReleaseDC(nullptr, screen);

  look.marginX = frameMode == 1 ? 8 : 2;
  look.marginY = frameMode == 1 ? 10 : 4;
  // In frame mode 1, items that reach to 100 by 40 give a minimum of 108 by 50.
  look.minWidth = look.marginX + right;
  look.minHeight = look.marginY + bottom;
  look.dirty = true;
  SIZE size = {};
  look.Layout(&size);
  int w = size.cx, h = size.cy;

  POINT cursor = {};
  GetCursorPos(&cursor);
  int top, bot, x;
  bool cursorRule = true;
  if (target) {
    RECT wr = {};
    GetWindowRect(target, &wr);
    top = wr.top;
    bot = wr.bottom;
    x = cursor.x;
  } else if (fixedX || fixedY) {
    top = fixedY;
    bot = fixedY + 1;
    x = fixedX;
    cursorRule = false;
  } else {
    RECT sr = ScreenRect();
    top = sr.top;
    bot = sr.bottom;
    x = cursor.x;
  }

  int y = top - h - 2;
  if (cursorRule && y < cursor.y) {
    // Keeps the popup near the cursor over a tall area. With top 100, height 40 and the cursor at
    // 600, y starts at 58; as 600 - 40 - 58 is more than 50, it becomes 510, which leaves 50
    // pixels between popup and cursor.
    if ((cursor.y - h) - y > 50) y = cursor.y - h - 50;
  }
  // No room above, so it goes below the area. For fixedY 10 and height 40, y is -32 and becomes
  // 12. Over a tall area it is again held 50 pixels from the cursor.
  if (y < 0) {
    y = bot + 1;
    if (cursorRule && y - cursor.y >= 51) y = cursor.y + 50;
  }
  RECT desk = {};
  GetWindowRect(GetDesktopWindow(), &desk);
  if (x + w > desk.right) x = desk.right - w;
  RECT out = {x, y, x + w, y + h};
  return out;
}

// Takes client coordinates of the popup. An item with empty text is an icon and is measured by its
// normal icon, whatever its state; a text is measured with the font it is drawn in. The right and
// bottom edges count as inside.
bool XToolTip::HitTestItem(int x, int y, ToolTipItem* item) {
  if (x < item->x || y < item->y) return false;
  int w, h;
  if (item->text.IsEmpty()) {
    w = IconHolder::IconWidth(item->icon);
    h = IconHolder::IconHeight(item->icon);
  } else {
    HDC dc = GetDC(hwnd);
    FontHolder font;
    XString face = item->face;
    font.Create(dc, face.IsEmpty() ? nullptr : face.GetAnsi(), (int)item->height, item->colour,
                item->bold != 0, false, true);
    w = font.MeasureText(nullptr, item->text.GetText(), false, 0);
    h = font.TextHeight(item->text.GetText(), false);
    font.Release();
    if (dc) ReleaseDC(hwnd, dc);
  }
  return x <= item->x + w && y <= item->y + h;
}

// Sets the state of each icon item from the cursor's present position: 0 away from it, 1 over it,
// 2 over it while pressed. Text items keep no hover state. A repaint is asked for only when a
// state changes, so mouse moves within one icon cause no flicker.
void XToolTip::UpdateHover() {
  ServingLock lock(State().mutex);
  if (!hwnd) return;
  POINT p = {};
  GetCursorPos(&p);
  ScreenToClient(hwnd, &p);
  for (int64_t i = 0; i < items.GetCount(); ++i) {
    ToolTipItem* it = items[i];
    if (!it->text.IsEmpty()) continue;
    uint32_t st = 0;
    if (HitTestItem(p.x, p.y, it)) st = it->pressed ? 2 : 1;
    if (st != it->state) {
      it->state = st;
      if (PopupVisible()) InvalidateRect(hwnd, nullptr, TRUE);
    }
  }
}

// With paintNow false it only records a changed state and asks for a repaint; OnPaint later calls
// it with paintNow true to draw. A null dc makes it borrow the window's own and release it
// afterwards.
void XToolTip::DrawItemIcon(HDC dc, uint32_t st, ToolTipItem* item, bool paintNow) {
  if (!PopupVisible()) return;
  if (!paintNow) {
    if (st == item->state) return;
    item->state = st;
    InvalidateRect(hwnd, nullptr, TRUE);
    return;
  }
  item->state = st;
  HDC use = dc ? dc : GetDC(hwnd);
  if (!use) return;
  HICON icon = st == 0 ? item->icon : st == 1 ? item->hotIcon : item->pressedIcon;
  if (icon) DrawIconEx(use, item->x, item->y, icon, 0, 0, 0, nullptr, DI_NORMAL);
  if (!dc) ReleaseDC(hwnd, use);
}

void XToolTip::OnMouseDown(int x, int y, UINT, uint32_t) {
  {
    ServingLock lock(State().mutex);
    for (int64_t i = 0; i < items.GetCount(); ++i)
      if (HitTestItem(x, y, items[i])) items[i]->pressed = 1;
  }
  UpdateHover();
}

// Runs on the hover thread with the list mutex held, so a callback holds up other threads that
// need the mutex until it returns. An item without a callback closes the popup when clicked.
void XToolTip::OnMouseUp(int x, int y, UINT, uint32_t) {
  {
    ServingLock lock(State().mutex);
    // hwnd is tested on each round because a callback or an item without one may have destroyed
    // the popup.
    for (int64_t i = 0; i < items.GetCount() && hwnd; ++i) {
      ToolTipItem* it = items[i];
      // An icon needs state 2, so the press must have begun on it and the cursor must still have
      // been there at the last hover update; a text needs only the release over it.
      bool activate = it->text.IsEmpty() ? it->state == 2 : HitTestItem(x, y, it);
      // Cleared before the callback, which may call Remove and so delete the item; it is not used
      // after the call.
      it->pressed = 0;
      if (!activate) continue;
      if (it->onClick) {
        it->onClick(it->argument);
      } else {
        DestroyPopup();
        shown = 1;
      }
    }
  }
  UpdateHover();
}

void XToolTip::OnMouseMove(int, int, uint32_t) { UpdateHover(); }

void XToolTip::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  {
    ServingLock lock(State().mutex);
    if (look.dirty) {
      SIZE s = {};
      look.Layout(&s);
      look.canvasWidth = s.cx;
      look.canvasHeight = s.cy;
      look.dirty = false;
    }
    // The background layers come first, as the items are drawn on top of them.
    for (int32_t layer = 0; layer < look.layerCount; ++layer) look.PaintLayer(dc, 0, 0, layer);
    for (int64_t i = 0; i < items.GetCount(); ++i) {
      ToolTipItem* it = items[i];
      if (it->text.IsEmpty()) {
        DrawItemIcon(dc, it->state, it, true);
      } else {
        FontHolder font;
        XString face = it->face;
        font.Create(dc, face.IsEmpty() ? nullptr : face.GetAnsi(), (int)it->height, it->colour,
                    it->bold != 0, false, true);
        font.TextOut(it->x, it->y, it->text.GetText(), true);
      }
    }
  }
  EndPaint(hwnd, &ps);
}

// The hover thread looks at the cursor every kHoverPassMs. Once the cursor
// has stood still for kHoverRestAfterMs with no tooltip under way, it looks
// every kHoverRestPassMs: a still mouse during a long conversion then costs
// a fifth, and the first move is seen well within any tooltip's delay.
constexpr DWORD kHoverPassMs = 50;
constexpr DWORD kHoverRestAfterMs = 1000;
constexpr DWORD kHoverRestPassMs = 250;

// Body of the hover thread. Each pass polls the listed tooltips, sleeps until the next pass or the
// stop event, and then pumps messages, which is where the popups get their paint and mouse
// messages.
uint32_t TooltipHoverLoop(XEvent* stopEvent, void*) {
  ToolTipState& s = State();
  s.hoverThreadId = GetCurrentThreadId();
  POINT last = {};
  DWORD stillSince = GetTickCount();
  while (!IsSignalled(stopEvent)) {
    POINT cursor = {};
    GetCursorPos(&cursor);
    const DWORD now = GetTickCount();
    if (cursor.x != last.x || cursor.y != last.y) stillSince = now;
    last = cursor;
    bool underWay = true;  // a list it could not look at counts as busy
    // A busy mutex skips the polling for this pass instead of blocking, so the thread goes on to
    // pump messages for its popups.
    if (TryLock(s.mutex)) {
      underWay = false;
      for (int64_t i = 0; i < s.list.count; ++i) {
        XToolTip* t = static_cast<XToolTip*>(s.list.data[i]);
        t->Poll(cursor);
        underWay = underWay || t->InProgress();
      }
      Unlock(s.mutex);
    }
    const bool resting = !underWay && (DWORD)(now - stillSince) >= kHoverRestAfterMs;
    // Woken at once by the stop request: the owner waits for this thread.
    if (stopEvent && stopEvent->handle) {
      WaitForSingleObject(stopEvent->handle, resting ? kHoverRestPassMs : kHoverPassMs);
    } else {
      Sleep(resting ? kHoverRestPassMs : kHoverPassMs);
    }
    PumpMessages();
  }
  // Popups die with this thread: leave none, and no class, behind.
  XMutexLock lock(s.mutex);
  for (int64_t i = 0; i < s.list.count; ++i) {
    XToolTip* t = static_cast<XToolTip*>(s.list.data[i]);
    if (t->hwnd) {
      ShowWindow(t->hwnd, SW_HIDE);
      t->XWindow::Destroy();
    }
  }
  // Cleared while the mutex is still held, so OnHoverThread no longer matches this thread's id
  // once it has ended.
  s.hoverThreadId = 0;
  return 0;
}
