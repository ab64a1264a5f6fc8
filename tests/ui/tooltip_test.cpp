// Tooltips under the test display, driven by the real cursor (SetCursorPos)
// and real messages: rest delay, fading, hiding, placement, clickable items,
// and the hover thread that alone makes and destroys the popups.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>

#include "UiTestSupport.h"
#include "XToolTip.h"
#include "XWindow.h"

namespace {

using uitest::PumpFor;
using uitest::WaitFor;

// Keeps the pointer at p while waiting: under the test display another thread
// may see a late motion event of an earlier move first.
DWORD HoldCursor(POINT p, const std::function<bool()>& done, DWORD timeoutMs) {
  return WaitFor(
      [&] {
        SetCursorPos(p.x, p.y);
        return done();
      },
      timeoutMs);
}

// Upper bound of the display times measured here: they are timed by the
// hover thread, which a busy machine delays, so the bound is generous, yet
// well below the 10 s a tip shows for without a display time of its own.
constexpr DWORD kDisplayBoundMs = 5000;

bool Visible(const XToolTip& t) { return t.hwnd && IsWindowVisible(t.hwnd); }

bool ClassExists(const XString& name) {
  WNDCLASSEXW wc = {sizeof wc};
  return !name.IsEmpty() && GetClassInfoExW(XWindow::Module(), name.GetText(), &wc);
}

// A plain top-level form with one static control to hover over.
class HoverForm : public XWindow {
 public:
  HWND label = nullptr;
  RECT labelScreen = {};
  HoverForm() {
    RECT r = {100, 100, 520, 420};
    CreateWnd(r, WS_POPUP | WS_VISIBLE | WS_BORDER, 0, nullptr);
    label = CreateWindowExW(0, L"STATIC", L"hover here", WS_CHILD | WS_VISIBLE, 60, 200, 140, 30,
                            hwnd, nullptr, Module(), nullptr);
    GetWindowRect(label, &labelScreen);
    PumpFor(100);
  }
  ~HoverForm() override {
    if (label) DestroyWindow(label);
    Destroy();
  }
  POINT LabelCentre() const {
    return {(labelScreen.left + labelScreen.right) / 2, (labelScreen.top + labelScreen.bottom) / 2};
  }
  POINT AwayPoint() const { return {110, 110}; }
  void CursorAway() { SetCursorPos(110, 110); }
  void CursorOnLabel() {
    POINT p = LabelCentre();
    SetCursorPos(p.x, p.y);
  }
};

ToolTipRequest Request(HWND target, const wchar_t* text) {
  ToolTipRequest r;
  ZeroMemory(&r, sizeof r);
  r.target = target;
  r.text = text;
  return r;
}

BYTE AlphaOf(HWND popup) {
  BYTE a = 0;
  DWORD flags = 0;
  COLORREF key = 0;
  if (!GetLayeredWindowAttributes(popup, &key, &a, &flags)) return 0;
  return a;
}

TEST(ToolTipHover, AppearsAfterRestFadesHidesAndReturnsOnlyAfterLeaving) {
  HoverForm form;
  ASSERT_NE(form.label, nullptr);
  form.CursorAway();
  XToolTip tip;
  ToolTipRequest req = Request(form.label, L"Converts the chosen files");
  req.showDelay = 400;
  req.displayTime = 1800;  // opaque for 1200 ms, then 600 ms of fading
  tip.ShowStandard(req);
  EXPECT_TRUE(ToolTipHoverRunning());
  HoldCursor(form.AwayPoint(), [] { return false; }, 300);
  EXPECT_FALSE(Visible(tip));  // the pointer is elsewhere

  DWORD waited = HoldCursor(form.LabelCentre(), [&] { return Visible(tip); }, uitest::kDeadlineMs);
  ASSERT_TRUE(Visible(tip));
  EXPECT_GE(waited, 400u);
  HWND popup = tip.hwnd;
  XString className = tip.className;
  EXPECT_NE(GetWindowThreadProcessId(popup, nullptr), GetCurrentThreadId());
  LONG_PTR ex = GetWindowLongPtrW(popup, GWL_EXSTYLE);
  EXPECT_TRUE(ex & WS_EX_LAYERED);
  EXPECT_TRUE(ex & WS_EX_TOPMOST);
  EXPECT_TRUE(ex & WS_EX_TOOLWINDOW);

  // Above the control, starting at the pointer.
  RECT pr = {};
  GetWindowRect(popup, &pr);
  EXPECT_EQ(pr.bottom, form.labelScreen.top - 2);
  EXPECT_EQ(pr.left, form.LabelCentre().x);
  EXPECT_GT(pr.right - pr.left, 40);

  HoldCursor(form.LabelCentre(), [] { return false; }, 400);
  EXPECT_EQ(AlphaOf(popup), 255);
  HoldCursor(form.LabelCentre(), [&] { return !Visible(tip) || AlphaOf(popup) < 200; },
             uitest::kDeadlineMs);
  ASSERT_TRUE(Visible(tip));
  BYTE fading = AlphaOf(popup);
  EXPECT_LT(fading, 200);
  EXPECT_GT(fading, 0);
  DWORD fadeEnd = HoldCursor(form.LabelCentre(), [&] { return tip.hwnd == nullptr; }, uitest::kDeadlineMs);
  EXPECT_FALSE(Visible(tip));
  EXPECT_LE(fadeEnd, kDisplayBoundMs);
  EXPECT_FALSE(IsWindow(popup));
  EXPECT_FALSE(ClassExists(className));

  // It stays away while the pointer rests on.
  HoldCursor(form.LabelCentre(), [] { return false; }, 800);
  EXPECT_FALSE(Visible(tip));
  // Once the hover thread has seen the pointer leave, a new rest shows it again.
  EXPECT_LT(HoldCursor(form.AwayPoint(), [&] { return tip.shown == 0; }, uitest::kDeadlineMs), uitest::kDeadlineMs);
  EXPECT_LT(HoldCursor(form.LabelCentre(), [&] { return Visible(tip); }, uitest::kDeadlineMs), uitest::kDeadlineMs);

  tip.Remove();
  EXPECT_FALSE(ToolTipHoverRunning());
  EXPECT_EQ(tip.hwnd, nullptr);
  EXPECT_EQ(ToolTipList().count, 0);
}

TEST(ToolTipHover, NoLimitStaysOpaqueUntilThePointerLeaves) {
  HoverForm form;
  form.CursorOnLabel();
  XToolTip tip;
  ToolTipRequest req = Request(form.label, L"Stays");
  req.showDelay = 100;
  req.displayTime = kToolTipNoLimit;
  tip.ShowStandard(req);
  ASSERT_LT(HoldCursor(form.LabelCentre(), [&] { return Visible(tip); }, uitest::kDeadlineMs), uitest::kDeadlineMs);
  HoldCursor(form.LabelCentre(), [] { return false; }, 1200);
  ASSERT_TRUE(Visible(tip));
  EXPECT_EQ(AlphaOf(tip.hwnd), 255);
  EXPECT_LT(HoldCursor(form.AwayPoint(), [&] { return !Visible(tip); }, uitest::kDeadlineMs),
            uitest::kDeadlineMs);
  tip.Remove();
}

TEST(ToolTipHover, NoFadePopupIsNotLayeredAndEndsAtOnce) {
  HoverForm form;
  form.CursorOnLabel();
  XToolTip tip;
  ToolTipRequest req = Request(form.label, L"Plain");
  req.showDelay = 100;
  req.displayTime = 600;
  req.noFade = 1;
  tip.ShowStandard(req);
  ASSERT_LT(HoldCursor(form.LabelCentre(), [&] { return Visible(tip); }, uitest::kDeadlineMs), uitest::kDeadlineMs);
  EXPECT_FALSE(GetWindowLongPtrW(tip.hwnd, GWL_EXSTYLE) & WS_EX_LAYERED);
  DWORD shownFor = HoldCursor(form.LabelCentre(), [&] { return !Visible(tip); }, uitest::kDeadlineMs);
  EXPECT_GE(shownFor, 450u);
  EXPECT_LE(shownFor, kDisplayBoundMs);
  tip.Remove();
}

TEST(ToolTipPlacement, FixedPointShowsAtOnceAndKeepsInsideTheDesktop) {
  RECT desk = {};
  GetWindowRect(GetDesktopWindow(), &desk);
  struct Case {
    int x, y;
  } cases[] = {{300, 400}, {(int)desk.right - 10, 400}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    XToolTip tip;
    ToolTipRequest req = Request(nullptr, L"At a fixed point");
    req.fixedX = c.x;
    req.fixedY = c.y;
    // A rest far longer than any delay of a busy machine: a fixed point
    // ignores it.
    req.showDelay = 2 * uitest::kDeadlineMs;
    DWORD start = GetTickCount();
    tip.ShowStandard(req);
    DWORD took = GetTickCount() - start;
    ASSERT_TRUE(Visible(tip));  // Show returned only once it was there
    EXPECT_LT(took, uitest::kDeadlineMs);
    RECT pr = {};
    GetWindowRect(tip.hwnd, &pr);
    int h = pr.bottom - pr.top, w = pr.right - pr.left;
    EXPECT_EQ(pr.top, c.y - h - 2);
    if (c.x + w > desk.right)
      EXPECT_EQ(pr.right, desk.right);
    else
      EXPECT_EQ(pr.left, c.x);
    tip.Remove();
  }
  EXPECT_FALSE(ToolTipHoverRunning());
}

// Records where its popup's WM_DESTROY ran; the first paint can be made slow
// so that the hover thread is busy when the UI thread asks it to hide.
class WatchedTip : public XToolTip {
 public:
  std::atomic<int> destroys{0};
  std::atomic<DWORD> destroyThread{0};
  std::atomic<int> slowPaints{0};
  std::atomic<bool> paintStarted{false};
  void OnDestroy() override {
    destroys++;
    destroyThread = GetCurrentThreadId();
    XToolTip::OnDestroy();
  }
  void OnPaint() override {
    paintStarted = true;
    if (slowPaints > 0) {
      slowPaints--;
      Sleep(5600);
    }
    XToolTip::OnPaint();
  }
};

TEST(ToolTipThread, HideWaitsForTheBusyHoverThreadWhichAloneDestroysThePopup) {
  WatchedTip tip;
  tip.slowPaints = 1;
  ToolTipRequest req = Request(nullptr, L"Busy");
  req.fixedX = 200;
  req.fixedY = 300;
  req.noFade = 1;  // painted at once
  tip.ShowStandard(req);
  ASSERT_TRUE(Visible(tip));
  HWND popup = tip.hwnd;
  XString className = tip.className;
  ASSERT_TRUE(ClassExists(className));
  ASSERT_LT(WaitFor([&] { return tip.paintStarted.load(); }, uitest::kDeadlineMs), uitest::kDeadlineMs);
  DWORD hoverThread = GetWindowThreadProcessId(popup, nullptr);
  ASSERT_NE(hoverThread, GetCurrentThreadId());

  DWORD start = GetTickCount();
  tip.Hide();  // longer than any give-up time: the hover thread is still painting
  DWORD took = GetTickCount() - start;
  EXPECT_GE(took, 5000u);
  EXPECT_EQ(tip.hwnd, nullptr);
  EXPECT_FALSE(IsWindow(popup));
  EXPECT_EQ(tip.destroys.load(), 1);
  EXPECT_EQ(tip.destroyThread.load(), hoverThread);
  EXPECT_FALSE(ClassExists(className));
  EXPECT_EQ(XWindow::FromHandle(popup), nullptr);

  tip.Remove();
  EXPECT_EQ(tip.destroys.load(), 1);  // nothing destroyed twice
  EXPECT_FALSE(ToolTipHoverRunning());
}

TEST(ToolTipThread, RemoveWhileShownLeavesNoWindowOrClassAndTheLastRemoveStopsTheThread) {
  WatchedTip a, b;
  ToolTipRequest req = Request(nullptr, L"One");
  req.fixedX = 150;
  req.fixedY = 300;
  a.ShowStandard(req);
  req.text = L"Two";
  req.fixedX = 450;
  b.ShowStandard(req);
  ASSERT_TRUE(Visible(a));
  ASSERT_TRUE(Visible(b));
  HANDLE firstThread = ToolTipHoverThread().thread;
  XString classA = a.className, classB = b.className;
  HWND popupA = a.hwnd;

  a.Remove();
  EXPECT_FALSE(IsWindow(popupA));
  EXPECT_FALSE(ClassExists(classA));
  EXPECT_EQ(a.destroys.load(), 1);
  EXPECT_TRUE(ToolTipHoverRunning());  // b is still watched
  EXPECT_TRUE(Visible(b));

  b.Remove();
  EXPECT_FALSE(ClassExists(classB));
  EXPECT_EQ(b.destroys.load(), 1);
  EXPECT_FALSE(ToolTipHoverRunning());
  EXPECT_EQ(ToolTipHoverThread().thread, nullptr);

  // Showing again starts a fresh thread.
  a.ShowStandard(req);
  EXPECT_TRUE(ToolTipHoverRunning());
  EXPECT_TRUE(Visible(a));
  EXPECT_NE(ToolTipHoverThread().thread, nullptr);
  (void)firstThread;
  a.Remove();
  EXPECT_EQ(a.destroys.load(), 2);
  EXPECT_FALSE(ToolTipHoverRunning());
}

std::atomic<uint64_t> gClicked{0};
void OnItemClick(uint64_t argument) { gClicked = argument; }

TEST(ToolTipItems, TextAndIconButtonsActivateOnRelease) {
  HICON icon = uitest::MakeIcon(RGB(0, 120, 0), 16);
  HICON hot = uitest::MakeIcon(RGB(0, 200, 0), 16);
  HICON pressed = uitest::MakeIcon(RGB(0, 60, 0), 16);
  ToolTipContent content;
  content.fixedX = 300;
  content.fixedY = 500;
  content.displayTime = kToolTipNoLimit;
  ToolTipItem* link = content.items.AddNew();
  link->x = 4, link->y = 4;
  link->text = L"Open the help page";
  link->colour = 0xFFFFFFFF;
  link->onClick = OnItemClick;
  link->argument = 41;
  ToolTipItem* button = content.items.AddNew();
  button->x = 4, button->y = 30;
  button->icon = icon, button->hotIcon = hot, button->pressedIcon = pressed;
  button->onClick = OnItemClick;
  button->argument = 42;
  ToolTipItem* closer = content.items.AddNew();
  closer->x = 40, closer->y = 30;
  closer->icon = icon;  // no callback: closes the tooltip
  XToolTip tip;
  tip.Show(content);
  content.items.GetAt(0)->icon = nullptr;
  content.items.GetAt(1)->icon = content.items.GetAt(1)->hotIcon =
      content.items.GetAt(1)->pressedIcon = nullptr;
  content.items.GetAt(2)->icon = nullptr;
  ASSERT_TRUE(Visible(tip));
  EXPECT_EQ(tip.items.GetAt(0)->colour, 0xFF0000u);
  EXPECT_EQ(tip.items.GetAt(0)->height, 14u);
  HWND popup = tip.hwnd;
  auto client = [&](int x, int y) {
    POINT p = {x, y};
    ClientToScreen(popup, &p);
    return p;
  };
  auto post = [&](UINT msg, int x, int y) { PostMessageW(popup, msg, 0, MAKELPARAM(x, y)); };

  // The link activates on button-up over it.
  gClicked = 0;
  post(WM_LBUTTONDOWN, 10, 8);
  post(WM_LBUTTONUP, 10, 8);
  EXPECT_LT(WaitFor([] { return gClicked.load() != 0; }, uitest::kDeadlineMs), uitest::kDeadlineMs);
  EXPECT_EQ(gClicked.load(), 41u);

  // Icon button: down and up over it activates...
  gClicked = 0;
  POINT over = client(10, 36);
  SetCursorPos(over.x, over.y);
  post(WM_LBUTTONDOWN, 10, 36);
  EXPECT_LT(WaitFor(
                [&] {
                  SetCursorPos(over.x, over.y);
                  post(WM_MOUSEMOVE, 10, 36);
                  return tip.items.GetAt(1)->state == 2;
                },
                uitest::kDeadlineMs),
            uitest::kDeadlineMs);
  post(WM_LBUTTONUP, 10, 36);
  EXPECT_LT(WaitFor([] { return gClicked.load() != 0; }, uitest::kDeadlineMs), uitest::kDeadlineMs);
  EXPECT_EQ(gClicked.load(), 42u);

  // ...releasing elsewhere does not.
  gClicked = 0;
  post(WM_LBUTTONDOWN, 10, 36);
  EXPECT_LT(WaitFor(
                [&] {
                  SetCursorPos(over.x, over.y);
                  post(WM_MOUSEMOVE, 10, 36);
                  return tip.items.GetAt(1)->state == 2;
                },
                uitest::kDeadlineMs),
            uitest::kDeadlineMs);
  POINT away = client(200, 36);
  SetCursorPos(away.x, away.y);
  post(WM_MOUSEMOVE, 200, 36);
  // Under the test display the hover thread may see a late motion event of
  // the earlier move first: keep putting the pointer where it belongs.
  // Wait until it has stayed normal for a while.
  DWORD normalSince = 0;
  EXPECT_LT(WaitFor(
                [&] {
                  SetCursorPos(away.x, away.y);
                  post(WM_MOUSEMOVE, 200, 36);
                  if (tip.items.GetAt(1)->state != 0) normalSince = 0;
                  else if (!normalSince) normalSince = GetTickCount();
                  return normalSince && GetTickCount() - normalSince > 300;
                },
                uitest::kDeadlineMs),
            uitest::kDeadlineMs);
  post(WM_LBUTTONUP, 200, 36);
  PumpFor(200);
  EXPECT_EQ(gClicked.load(), 0u);
  EXPECT_TRUE(Visible(tip));

  // An item without a callback closes the tooltip.
  POINT onCloser = client(44, 36);
  SetCursorPos(onCloser.x, onCloser.y);
  WaitFor(
      [&] {
        SetCursorPos(onCloser.x, onCloser.y);
        post(WM_MOUSEMOVE, 44, 36);
        return tip.items.GetAt(2)->state == 1;
      },
      uitest::kDeadlineMs);
  post(WM_LBUTTONDOWN, 44, 36);
  post(WM_LBUTTONUP, 44, 36);
  EXPECT_LT(WaitFor([&] { return tip.hwnd == nullptr; }, uitest::kDeadlineMs), uitest::kDeadlineMs);
  EXPECT_FALSE(IsWindow(popup));
  tip.Remove();
  DestroyIcon(icon);
  DestroyIcon(hot);
  DestroyIcon(pressed);
}

}  // namespace

namespace {

// Hover areas given as rectangles (no target): where the popup goes relative
// to the area and the pointer.
TEST(ToolTipPlacement, AboveTheAreaButNeverFarAboveThePointer) {
  struct Case {
    RECT area;
    POINT cursor;
    const char* rule;
  } cases[] = {
      {{200, 300, 400, 340}, {250, 320}, "above the area"},
      {{200, 100, 400, 600}, {250, 560}, "50 above the pointer"},
      {{200, 0, 400, 40}, {250, 20}, "below the area"},
      {{200, 0, 400, 400}, {250, 30}, "50 below the pointer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    XToolTip tip;
    ToolTipRequest req = Request(nullptr, L"Area tip");
    req.rect = c.area;
    req.showDelay = 50;
    tip.ShowStandard(req);
    ASSERT_LT(WaitFor(
                  [&] {
                    SetCursorPos(c.cursor.x, c.cursor.y);
                    return Visible(tip);
                  },
                  uitest::kDeadlineMs),
              uitest::kDeadlineMs);
    RECT pr = {};
    GetWindowRect(tip.hwnd, &pr);
    int h = pr.bottom - pr.top;
    int top = pr.top;
    std::string rule = c.rule;
    int expected = rule == "above the area"         ? c.area.top - h - 2
                   : rule == "50 above the pointer" ? c.cursor.y - h - 50
                   : rule == "below the area"       ? c.area.bottom + 1
                                                    : c.cursor.y + 50;
    EXPECT_EQ(top, expected);
    EXPECT_EQ(pr.left, c.cursor.x);
    tip.Remove();
  }
}

}  // namespace

namespace {

TEST(ToolTipStandard, IconShiftsTheTextAndSitsAtTheTopOfSeveralLines) {
  HICON icon = uitest::MakeIcon(RGB(0, 0, 200), 20);
  struct Case {
    const wchar_t* text;
    HICON icon;
    int textX;
    int32_t iconY;
  } cases[] = {
      {L"One line", nullptr, 5, 0},
      {L"One line", icon, 28, (int32_t)(DL_CENTRE | DL_LESS_HALF_SIZE)},
      {L"First\rSecond", icon, 28, 1},
  };
  for (const Case& c : cases) {
    XToolTip tip;
    ToolTipRequest req = Request(nullptr, c.text);
    req.fixedX = 300, req.fixedY = 300;
    req.icon = c.icon;
    tip.ShowStandard(req);
    ASSERT_TRUE(Visible(tip));
    EXPECT_EQ(tip.look.gradients.count, 1);
    EXPECT_EQ(tip.look.frames.count, 1);
    EXPECT_EQ(DrawList::At<DrawListFrameElement>(tip.look.frames, 0)->colour, (COLORREF)0x767676);
    ASSERT_EQ(tip.look.texts.count, 1);
    auto* text = DrawList::At<DrawListTextElement>(tip.look.texts, 0);
    EXPECT_EQ(text->x, c.textX);
    EXPECT_STREQ(text->text.GetText(), c.text);
    ASSERT_EQ(tip.look.icons.count, c.icon ? 1 : 0);
    if (c.icon) {
      auto* ie = DrawList::At<DrawListIconElement>(tip.look.icons, 0);
      EXPECT_EQ(ie->x, 4);
      EXPECT_EQ(ie->y, c.iconY);
      EXPECT_NE(ie->icon, icon);  // a copy; the caller keeps its own
    }
    EXPECT_EQ(tip.showDelay, 1u);  // a fixed point needs no rest
    tip.Remove();
    EXPECT_TRUE(uitest::IconAlive(icon));
  }
  DestroyIcon(icon);
}

}  // namespace
