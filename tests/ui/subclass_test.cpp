// Control subclassing with real child windows of two recording classes.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "XSubClassCtrl.h"

namespace {

// One message as a class procedure received it. The letter names the procedure that ran, which the
// window handle alone cannot tell: a message for one window passed to the other class's procedure
// would show as a mismatch.
struct Seen {
  char cls;
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
std::vector<Seen> g_seen;

// Records messages from WM_USER up and leaves the rest, such as creation messages, to the default
// procedure. The result names the procedure that answered: for 20 this one returns 41, RecordB
// returns 60. The two formulas agree only at 1, where both give 3.
LRESULT CALLBACK RecordA(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m >= WM_USER) {
    g_seen.push_back({'A', h, m, w, l});
    return (LRESULT)(w * 2 + 1);
  }
  return DefWindowProcW(h, m, w, l);
}
LRESULT CALLBACK RecordB(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m >= WM_USER) {
    g_seen.push_back({'B', h, m, w, l});
    return (LRESULT)(w * 3);
  }
  return DefWindowProcW(h, m, w, l);
}

void RegisterRecorders() {
  // A window class name can be registered only once per module, so later fixtures skip this.
  static bool done = false;
  if (done) return;
  done = true;
  WNDCLASSW wc = {};
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpfnWndProc = RecordA;
  wc.lpszClassName = L"TrvTestRecA";
  RegisterClassW(&wc);
  wc.lpfnWndProc = RecordB;
  wc.lpszClassName = L"TrvTestRecB";
  RegisterClassW(&wc);
}

// A fresh window of each class. Tests declare it before their wrapper, so the wrapper is destroyed
// first, while the windows it may have to restore still exist.
struct Windows {
  HWND a, b;
  Windows() {
    RegisterRecorders();
    a = CreateWindowExW(0, L"TrvTestRecA", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                        GetModuleHandleW(nullptr), nullptr);
    b = CreateWindowExW(0, L"TrvTestRecB", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                        GetModuleHandleW(nullptr), nullptr);
    // The list is global, so entries left by an earlier test would spoil the counts.
    g_seen.clear();
  }
  ~Windows() {
    DestroyWindow(a);
    DestroyWindow(b);
  }
};

// All lie above WM_USER, so both the recorders and the wrapper's list take note of them.
constexpr UINT kPass = WM_USER + 1;
constexpr UINT kClaim = WM_USER + 2;
constexpr UINT kMoveToOther = WM_USER + 3;
constexpr UINT kDetachSelf = WM_USER + 4;

class Wrapper : public XSubClassCtrl {
 public:
  HWND other = nullptr;
  std::vector<UINT> offered;
  // Notes the message before acting on it, so claimed ones are listed too. A claim returns without
  // calling the base; a move or detach happens first and the base is then called for the same
  // message, with the object's state already changed.
  LRESULT OnMessage(HWND w, UINT m, WPARAM wp, LPARAM lp, uint32_t* handled) override {
    if (m >= WM_USER) offered.push_back(m);
    if (m == kClaim) {
      *handled = 1;
      return 1234;
    }
    if (m == kMoveToOther) Attach(other);
    if (m == kDetachSelf) Detach();
    return XSubClassCtrl::OnMessage(w, m, wp, lp, handled);
  }
};

}  // namespace

TEST(XSubClassCtrl, UnclaimedMessageReachesThePreviousProcedureUnchanged) {
  Windows win;
  Wrapper w;
  w.Attach(win.a);
  ASSERT_EQ(win.a, w.hwnd);
  EXPECT_EQ((WNDPROC)RecordA, w.oldProc);
  EXPECT_EQ((LONG_PTR)&w, GetWindowLongPtrW(win.a, GWLP_USERDATA));
  EXPECT_EQ((LONG_PTR)XSubClassCtrl::SubclassProc, GetWindowLongPtrW(win.a, GWLP_WNDPROC));

  // RecordA's answer must come back through the wrapper: 20 * 2 + 1 = 41.
  EXPECT_EQ(41, SendMessageW(win.a, kPass, 20, 0x7777));
  ASSERT_EQ(1u, g_seen.size());
  EXPECT_EQ('A', g_seen[0].cls);
  EXPECT_EQ(win.a, g_seen[0].hwnd);
  EXPECT_EQ(kPass, g_seen[0].message);
  EXPECT_EQ(20u, g_seen[0].wParam);
  EXPECT_EQ(0x7777, g_seen[0].lParam);

  g_seen.clear();
  EXPECT_EQ(1234, SendMessageW(win.a, kClaim, 5, 0));
  EXPECT_TRUE(g_seen.empty());
  // kPass and kClaim were both offered, though only the first reached RecordA.
  EXPECT_EQ(2u, w.offered.size());
}

TEST(XSubClassCtrl, DetachRestoresAndNullAttachDetaches) {
  Windows win;
  Wrapper w;
  w.Detach();  // detached already: nothing happens
  EXPECT_EQ(nullptr, w.hwnd);
  w.Attach(win.a);
  w.Detach();
  EXPECT_EQ(nullptr, w.hwnd);
  EXPECT_EQ(0, GetWindowLongPtrW(win.a, GWLP_USERDATA));
  EXPECT_EQ((LONG_PTR)RecordA, GetWindowLongPtrW(win.a, GWLP_WNDPROC));
  EXPECT_EQ((WNDPROC)RecordA, w.oldProc);  // kept after Detach

  w.Attach(win.b);
  w.Attach(nullptr);
  EXPECT_EQ(nullptr, w.hwnd);
  EXPECT_EQ((LONG_PTR)RecordB, GetWindowLongPtrW(win.b, GWLP_WNDPROC));
  EXPECT_EQ(0, GetWindowLongPtrW(win.b, GWLP_USERDATA));

  // Attaching elsewhere first gives the earlier control its procedure back.
  w.Attach(win.a);
  w.Attach(win.b);
  EXPECT_EQ((LONG_PTR)RecordA, GetWindowLongPtrW(win.a, GWLP_WNDPROC));
  EXPECT_EQ((LONG_PTR)XSubClassCtrl::SubclassProc, GetWindowLongPtrW(win.b, GWLP_WNDPROC));
  // 21 * 3 = 63 comes from RecordB; RecordA would have answered 43.
  EXPECT_EQ(63, SendMessageW(win.b, kPass, 21, 0));
}

TEST(XSubClassCtrl, DestructorRestoresTheControl) {
  Windows win;
  {
    // The inner scope ends the wrapper while the window lives on, so the restored state can be
    // read.
    Wrapper w;
    w.Attach(win.a);
  }
  EXPECT_EQ((LONG_PTR)RecordA, GetWindowLongPtrW(win.a, GWLP_WNDPROC));
  EXPECT_EQ(0, GetWindowLongPtrW(win.a, GWLP_USERDATA));
  EXPECT_EQ(11, SendMessageW(win.a, kPass, 5, 0));
}

// A handler that moves its object to another control while a message of the
// first is in hand: the message still goes to the first control's own
// procedure, never to the procedure the object now wraps.
TEST(XSubClassCtrl, MessageGoesToItsOwnControlsProcedureWhenTheHandlerMovesTheObject) {
  Windows win;
  Wrapper w;
  w.other = win.b;
  w.Attach(win.a);
  // The handler attaches to the second window before this message is forwarded. RecordA makes 21
  // out of 10, RecordB would make 30.
  LRESULT r = SendMessageW(win.a, kMoveToOther, 10, 0);
  ASSERT_EQ(1u, g_seen.size());
  EXPECT_EQ('A', g_seen[0].cls);
  EXPECT_EQ(win.a, g_seen[0].hwnd);
  EXPECT_EQ(21, r);
  EXPECT_EQ(win.b, w.hwnd);
  EXPECT_EQ((WNDPROC)RecordB, w.oldProc);
  // The object now serves the second control only.
  g_seen.clear();
  EXPECT_EQ(30, SendMessageW(win.b, kPass, 10, 0));
  EXPECT_EQ(21, SendMessageW(win.a, kPass, 10, 0));
  ASSERT_EQ(2u, g_seen.size());
  EXPECT_EQ('B', g_seen[0].cls);
  EXPECT_EQ('A', g_seen[1].cls);
}

TEST(XSubClassCtrl, MessageStillReachesTheControlWhenTheHandlerDetaches) {
  Windows win;
  Wrapper w;
  w.Attach(win.a);
  // Detach runs inside the handler, yet RecordA still answers 4 * 2 + 1 = 9.
  EXPECT_EQ(9, SendMessageW(win.a, kDetachSelf, 4, 0));
  ASSERT_EQ(1u, g_seen.size());
  EXPECT_EQ('A', g_seen[0].cls);
  EXPECT_EQ(nullptr, w.hwnd);
}

// A control whose user-data word still names an object that wraps another
// control is not handed to that object's procedure.
TEST(XSubClassCtrl, StaleUserDataIsNotForwarded) {
  Windows win;
  Wrapper w;
  w.Attach(win.b);
  // Builds the stale state by hand: the first window runs SubclassProc and names the wrapper,
  // whose own handle is the second window.
  SetWindowLongPtrW(win.a, GWLP_USERDATA, (LONG_PTR)&w);
  WNDPROC before = (WNDPROC)SetWindowLongPtrW(win.a, GWLP_WNDPROC, (LONG_PTR)XSubClassCtrl::SubclassProc);
  // Zero with both lists empty means that neither the handler nor a recorder was reached.
  EXPECT_EQ(0, SendMessageW(win.a, kPass, 10, 0));
  EXPECT_TRUE(g_seen.empty());
  EXPECT_TRUE(w.offered.empty());
  // The window gets its own procedure back before the fixture destroys it.
  SetWindowLongPtrW(win.a, GWLP_WNDPROC, (LONG_PTR)before);
  SetWindowLongPtrW(win.a, GWLP_USERDATA, 0);
}

namespace {
// Holds kPass in the handler long enough for another thread to try a detach. The event is
// manual-reset, so it stays signalled even if that thread starts waiting late.
struct Slow : Wrapper {
    HANDLE entered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    LONG detachedDuring = 0;
    LRESULT OnMessage(HWND w, UINT m, WPARAM wp, LPARAM lp, uint32_t* h) override {
      if (m == kPass) {
        SetEvent(entered);
        Sleep(150);
        // Here hwnd is the object's member, not the parameter w; null would mean that the detach
        // went through in the middle of the message.
        detachedDuring = hwnd == nullptr;
      }
      return Wrapper::OnMessage(w, m, wp, lp, h);
    }
};
struct Arg {
  Slow* w;
};
DWORD WINAPI DetachWhenEntered(void* p) {
  Arg* a = (Arg*)p;
  WaitForSingleObject(a->w->entered, INFINITE);
  a->w->Detach();
  return 0;
}
}  // namespace

TEST(XSubClassCtrl, AnotherThreadWaitsForTheMessageInHand) {
  Windows win;
  Slow w;
  w.Attach(win.a);
  Arg arg{&w};
  HANDLE t = CreateThread(nullptr, 0, DetachWhenEntered, &arg, 0, nullptr);
  // The window belongs to this thread, so the handler runs inside this call while the other thread
  // calls Detach. The answer is 1 * 2 + 1 = 3.
  EXPECT_EQ(3, SendMessageW(win.a, kPass, 1, 0));
  WaitForSingleObject(t, 5000);
  CloseHandle(t);
  CloseHandle(w.entered);
  // The handle was still set after the sleep; it is null only once the other thread has finished.
  EXPECT_EQ(0, w.detachedDuring);
  EXPECT_EQ(nullptr, w.hwnd);
}
