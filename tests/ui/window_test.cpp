// The window base: message dispatch of dialogs and plain windows, timers,
// position helpers, screen scaling, the clipboard and the class icons, with
// real windows from the test resources.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "XWindow.h"

namespace {

// Records every handler call as one text. In base mode each handler then runs
// the base implementation; in claim mode it leaves the message claimed and the
// handlers with results answer fixed values.
class RecordingForm : public XWindow {
 public:
  bool claim = false;
  // 0 means that no message is claimed this way.
  UINT claimInOnMessage = 0;  // OnMessage claims this message with result 99
  std::vector<std::string> calls;

  // Text beyond 255 characters is cut off and not written past the buffer.
  void Rec(const char* fmt, ...) {
    char buf[256];
    va_list a;
    va_start(a, fmt);
    vsnprintf(buf, sizeof buf, fmt, a);
    va_end(a);
    calls.push_back(buf);
  }
  // The OnMessage entries are left out because each dispatched message adds one. What remains is
  // the sequence of specific handlers.
  std::string Joined() const {
    std::string s;
    for (auto& c : calls) {
      if (c.rfind("OnMessage", 0) == 0) continue;
      if (!s.empty()) s += ";";
      s += c;
    }
    return s;
  }

  void OnActivate(HWND o, int m, int s) override {
    // Handles are cut to 32 bits to fit %x, so a small number passed as a handle prints the same
    // in 32-bit and 64-bit builds.
    Rec("OnActivate %x %d %d", (unsigned)(uintptr_t)o, m, s);
    // The base call is what gives the message back as unhandled. With the same message, kCases
    // expects 0 after the base has run and 1 without it; the other handlers follow this pattern.
    if (!claim) XWindow::OnActivate(o, m, s);
  }
  void OnClose() override {
    Rec("OnClose");
    if (!claim) XWindow::OnClose();
  }
  void OnContextMenu(HWND w, int x, int y) override {
    Rec("OnContextMenu %x %d %d", (unsigned)(uintptr_t)w, x, y);
    if (!claim) XWindow::OnContextMenu(w, x, y);
  }
  void OnCommand(int id, HWND c, int code) override {
    Rec("OnCommand %d %x %d", id, (unsigned)(uintptr_t)c, code);
    if (!claim) XWindow::OnCommand(id, c, code);
  }
  void OnInit() override {
    Rec("OnInit");
    if (!claim) XWindow::OnInit();
  }
  void OnDestroy() override {
    Rec("OnDestroy");
    if (!claim) XWindow::OnDestroy();
  }
  void OnDeactivate(HWND o, int m) override {
    Rec("OnDeactivate %x %d", (unsigned)(uintptr_t)o, m);
    if (!claim) XWindow::OnDeactivate(o, m);
  }
  void OnDrawItem(HWND item, int id, DRAWITEMSTRUCT* dis) override {
    // A missing structure is logged as item -1 instead of being read.
    Rec("OnDrawItem %x %d %d", (unsigned)(uintptr_t)item, id, dis ? (int)dis->itemID : -1);
    if (!claim) XWindow::OnDrawItem(item, id, dis);
  }
  void OnEraseBackground(HDC dc) override {
    Rec("OnEraseBackground %x", (unsigned)(uintptr_t)dc);
    if (!claim) XWindow::OnEraseBackground(dc);
  }
  void OnHide(uint32_t s) override {
    Rec("OnHide %u", s);
    if (!claim) XWindow::OnHide(s);
  }
  void OnKeyDown(uint32_t w, uint32_t l) override {
    Rec("OnKeyDown %u %x", w, l);
    if (!claim) XWindow::OnKeyDown(w, l);
  }
  void OnKeyUp(uint32_t w, uint32_t l) override {
    Rec("OnKeyUp %u %x", w, l);
    if (!claim) XWindow::OnKeyUp(w, l);
  }
  void OnChar(wchar_t c) override {
    // Characters are logged as numbers, so the text does not depend on a code page: 0x20AC becomes
    // 8364.
    Rec("OnChar %d", (int)c);
    if (!claim) XWindow::OnChar(c);
  }
  void OnMouseDown(int x, int y, UINT m, uint32_t k) override {
    Rec("OnMouseDown %d %d %x %u", x, y, m, k);
    if (!claim) XWindow::OnMouseDown(x, y, m, k);
  }
  void OnMouseUp(int x, int y, UINT m, uint32_t k) override {
    Rec("OnMouseUp %d %d %x %u", x, y, m, k);
    if (!claim) XWindow::OnMouseUp(x, y, m, k);
  }
  void OnMouseMove(int x, int y, uint32_t k) override {
    Rec("OnMouseMove %d %d %u", x, y, k);
    if (!claim) XWindow::OnMouseMove(x, y, k);
  }
  void OnMouseWheel(int x, int y, int d, int k) override {
    Rec("OnMouseWheel %d %d %d %d", x, y, d, k);
    if (!claim) XWindow::OnMouseWheel(x, y, d, k);
  }
  void OnMove(int x, int y) override {
    Rec("OnMove %d %d", x, y);
    if (!claim) XWindow::OnMove(x, y);
  }
  LRESULT OnNotify(NMHDR* h) override {
    Rec("OnNotify %d", h ? (int)h->code : 0);
    if (!claim) return XWindow::OnNotify(h);
    // A number the base would hardly return, so a test can follow it from the handler to the
    // sender.
    return 42;
  }
  void OnPaint() override {
    Rec("OnPaint");
    if (!claim) XWindow::OnPaint();
  }
  void OnShow(uint32_t s) override {
    Rec("OnShow %u", s);
    if (!claim) XWindow::OnShow(s);
  }
  void OnSize(int w, int h, uint32_t t) override {
    Rec("OnSize %d %d %u", w, h, t);
    if (!claim) XWindow::OnSize(w, h, t);
  }
  void OnSysCommand(uint32_t c) override {
    Rec("OnSysCommand %x", c);
    if (!claim) XWindow::OnSysCommand(c);
  }
  void OnTimer(UINT_PTR id) override {
    Rec("OnTimer %u", (unsigned)id);
    if (!claim) XWindow::OnTimer(id);
  }
  LRESULT OnCtlColorStatic() override {
    Rec("OnCtlColorStatic");
    if (!claim) return XWindow::OnCtlColorStatic();
    return 0x4321;
  }
  LRESULT OnCtlColorDialog() override {
    Rec("OnCtlColorDialog");
    if (!claim) return XWindow::OnCtlColorDialog();
    return 0x8765;
  }
  // Runs ahead of the specific handlers and logs before it decides, so the entry is there even
  // when the message is claimed and goes no further.
  LRESULT OnMessage(HWND w, UINT m, WPARAM wp, LPARAM lp, uint32_t* h) override {
    Rec("OnMessage %x", m);
    // The first test keeps the default of 0 from matching message number 0, WM_NULL.
    if (claimInOnMessage && m == claimInOnMessage) {
      *h = 1;
      return 99;
    }
    return XWindow::OnMessage(w, m, wp, lp, h);
  }
  // The button handlers just record, in both modes. Whether the command ends up claimed is
  // therefore decided by the OnCommand that follows.
  void OnOk() override { Rec("OnOk"); }
  void OnCancel() override { Rec("OnCancel"); }
  void OnAbort() override { Rec("OnAbort"); }
  void OnCloseButton() override { Rec("OnCloseButton"); }
  void OnHelp() override { Rec("OnHelp"); }
  void OnIgnore() override { Rec("OnIgnore"); }
  void OnNo() override { Rec("OnNo"); }
  void OnRetry() override { Rec("OnRetry"); }
  void OnYes() override { Rec("OnYes"); }
};

// Written to DWLP_MSGRESULT before each case. Finding it there afterwards means that the dialog
// procedure did not store a result.
constexpr LONG_PTR kUntouched = 0x5A5A5A;

// One message with what is expected in both modes: the base columns apply when the handlers pass
// it on, the claim columns when they keep it. The handler calls are the same in both.
struct DispatchCase {
  const char* name;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  const char* calls;  // handler calls after OnMessage, in order
  INT_PTR baseReturn;
  LONG_PTR baseResult;  // DWLP_MSGRESULT afterwards; kUntouched = not written
  INT_PTR claimReturn;
  LONG_PTR claimResult;
};

// The values are control type, control id and item id. The window stays null, which gives
// "OnDrawItem 0 1001 3".
DRAWITEMSTRUCT g_dis = {ODT_STATIC, 1001, 3};
// The code is stored unsigned, and the recorder casts it back, so the log shows -12.
NMHDR g_nm = {nullptr, 1001, (UINT)-12};
MINMAXINFO g_mmi = {};

// Parameters are chosen so that a wrong unpacking shows. 0xFFF0 as a menu x must arrive as -16,
// and the wheel's high word as -120. System command 0xF012 arrives as f010, because Windows uses
// the low four bits itself. Command 2 with code 0 calls OnCancel and then OnCommand, but with code
// 5 just OnCommand. A timer id that was never set reaches no handler.
const DispatchCase kCases[] = {
    {"activate", WM_ACTIVATE, MAKEWPARAM(WA_CLICKACTIVE, 1), 0x1234, "OnActivate 1234 1 2", 0, 0, 1, 0},
    {"deactivate", WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), 0x55, "OnDeactivate 55 0", 0, 0, 1, 0},
    {"close", WM_CLOSE, 0, 0, "OnClose", 0, 0, 1, 0},
    {"contextmenu", WM_CONTEXTMENU, 0x77, MAKELPARAM(0xFFF0, 20), "OnContextMenu 77 -16 20", 0, 0, 1, 0},
    {"cancel", WM_COMMAND, MAKEWPARAM(2, 0), 0, "OnCancel;OnCommand 2 0 0", 1, 0, 1, 0},
    {"cancel-notify", WM_COMMAND, MAKEWPARAM(2, 5), 0x99, "OnCommand 2 99 5", 1, 0, 1, 0},
    {"command10", WM_COMMAND, MAKEWPARAM(10, 0), 0, "OnCommand 10 0 0", 1, 0, 1, 0},
    {"initdialog", WM_INITDIALOG, 0, 0, "OnInit", 1, 0, 1, 0},
    {"create", WM_CREATE, 0, 0, "OnInit", 1, 0, 1, 0},
    {"drawitem", WM_DRAWITEM, 1001, (LPARAM)&g_dis, "OnDrawItem 0 1001 3", 0, 0, 1, 0},
    {"erase", WM_ERASEBKGND, 0x66, 0, "OnEraseBackground 66", 0, 0, 1, 1},
    {"hide", WM_SHOWWINDOW, 0, 3, "OnHide 3", 0, 0, 1, 0},
    {"show", WM_SHOWWINDOW, 1, 0, "OnShow 0", 0, 0, 1, 0},
    {"keydown", WM_KEYDOWN, VK_RETURN, 0x1C0001, "OnKeyDown 13 1c0001", 0, 0, 1, 0},
    {"keyup", WM_KEYUP, VK_SPACE, (LPARAM)(LONG)0xC0390001, "OnKeyUp 32 c0390001", 0, 0, 1, 0},
    {"char", WM_CHAR, 0x20AC, 1, "OnChar 8364", 0, 0, 1, 0},
    {"lbuttondown", WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(-5, 7), "OnMouseDown -5 7 201 1", 0, 0, 1, 0},
    {"rbuttondown", WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(3, -4), "OnMouseDown 3 -4 204 2", 0, 0, 1, 0},
    {"mbuttondown", WM_MBUTTONDOWN, MK_MBUTTON, MAKELPARAM(1, 2), "OnMouseDown 1 2 207 16", 0, 0, 1, 0},
    {"lbuttonup", WM_LBUTTONUP, 0, MAKELPARAM(8, 9), "OnMouseUp 8 9 202 0", 0, 0, 1, 0},
    {"rbuttonup", WM_RBUTTONUP, 0, MAKELPARAM(8, 9), "OnMouseUp 8 9 205 0", 0, 0, 1, 0},
    {"mbuttonup", WM_MBUTTONUP, 0, MAKELPARAM(8, 9), "OnMouseUp 8 9 208 0", 0, 0, 1, 0},
    {"mousemove", WM_MOUSEMOVE, MK_SHIFT, MAKELPARAM(-1, -2), "OnMouseMove -1 -2 4", 0, 0, 1, 0},
    {"wheel", WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, (WORD)(short)-120), MAKELPARAM(-3, 400),
     "OnMouseWheel -3 400 -120 8", 0, 0, 1, 0},
    {"move", WM_MOVE, 0, MAKELPARAM(-10, 20), "OnMove -10 20", 0, 0, 1, 0},
    {"notify", WM_NOTIFY, 1001, (LPARAM)&g_nm, "OnNotify -12", 0, 0, 1, 42},
    {"paint", WM_PAINT, 0, 0, "OnPaint", 0, 0, 0, 0},
    {"size", WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(300, 200), "OnSize 300 200 2", 0, 0, 1, 0},
    {"syscommand", WM_SYSCOMMAND, 0xF012, 0, "OnSysCommand f010", 0, 0, 0, 0},
    {"timer-unknown", WM_TIMER, 4242, 0, "", 1, 0, 1, 0},
    {"ctlcolorstatic", WM_CTLCOLORSTATIC, 0x11, 0x22, "OnCtlColorStatic", 0, 0, 0x4321, kUntouched},
    {"ctlcolordlg", WM_CTLCOLORDLG, 0x11, 0x22, "OnCtlColorDialog", 0, 0, 0x8765, kUntouched},
    {"getminmaxinfo", WM_GETMINMAXINFO, 0, (LPARAM)&g_mmi, "", 0, 0, 0, 0},
    {"doubleclick", WM_LBUTTONDBLCLK, 0, 0, "", 0, 0, 0, 0},
};

}  // namespace

TEST(XWindowDispatch, EachMessageReachesItsSlotWithItsDialogResult) {
  for (int claim = 0; claim < 2; ++claim) {
    RecordingForm form;
    // Set before the dialog is made, so the messages of its creation run in the same mode.
    form.claim = claim != 0;
    ASSERT_EQ(1, form.ShowDialog(IDD_TEST_FORM, nullptr, false));
    ASSERT_NE(nullptr, form.hwnd);
    EXPECT_EQ(1, form.isDialog);
    for (const DispatchCase& c : kCases) {
      SCOPED_TRACE(std::string(c.name) + (claim ? " claimed" : " base"));
      form.calls.clear();
      // Refilled for each case, since the case before may have stored a result.
      SetWindowLongPtrW(form.hwnd, DWLP_MSGRESULT, kUntouched);
      // The procedure is called directly to see its return value and the stored result separately.
      // SendMessage would give back just one number.
      INT_PTR r = XWindow::DialogProcedure(form.hwnd, c.message, c.wParam, c.lParam);
      ASSERT_FALSE(form.calls.empty());
      char first[32];
      snprintf(first, sizeof first, "OnMessage %x", c.message);
      // Handlers may cause further messages while they run, so just the first entry is compared
      // with the message sent.
      EXPECT_EQ(first, form.calls[0]);
      EXPECT_EQ(c.calls, form.Joined());
      EXPECT_EQ(claim ? c.claimReturn : c.baseReturn, r);
      EXPECT_EQ(claim ? c.claimResult : c.baseResult,
                GetWindowLongPtrW(form.hwnd, DWLP_MSGRESULT));
    }
  }
}

// The ids 1 to 9 are the system's IDOK to IDHELP, in the order of the array: id 4 is IDRETRY and
// takes slots[3], "OnRetry". Each is followed by the general OnCommand.
TEST(XWindowDispatch, ButtonIdsGoToTheirFixedSlots) {
  const char* slots[] = {"OnOk", "OnCancel", "OnAbort", "OnRetry", "OnIgnore",
                         "OnYes", "OnNo", "OnCloseButton", "OnHelp"};
  RecordingForm form;
  ASSERT_EQ(1, form.ShowDialog(IDD_TEST_FORM, nullptr, false));
  for (int id = 1; id <= 9; ++id) {
    form.calls.clear();
    XWindow::DialogProcedure(form.hwnd, WM_COMMAND, MAKEWPARAM(id, 0), 0);
    EXPECT_EQ(std::string(slots[id - 1]) + ";OnCommand " + std::to_string(id) + " 0 0",
              form.Joined());
  }
}

TEST(XWindowDispatch, OnMessageClaimIsFinal) {
  RecordingForm form;
  form.claimInOnMessage = WM_CLOSE;
  ASSERT_EQ(1, form.ShowDialog(IDD_TEST_FORM, nullptr, false));
  form.calls.clear();
  SetWindowLongPtrW(form.hwnd, DWLP_MSGRESULT, kUntouched);
  // The return value says that the message was handled, while the 99 from OnMessage travels in
  // DWLP_MSGRESULT. OnClose is not called at all.
  EXPECT_EQ(1, XWindow::DialogProcedure(form.hwnd, WM_CLOSE, 0, 0));
  EXPECT_EQ(99, GetWindowLongPtrW(form.hwnd, DWLP_MSGRESULT));
  EXPECT_EQ("", form.Joined());
}

TEST(XWindowDispatch, TimerInListCallsOnTimerAndStaysUnclaimed) {
  RecordingForm form;
  ASSERT_EQ(1, form.ShowDialog(IDD_TEST_FORM, nullptr, false));
  // With a period of 100 seconds the real timer does not fire during the test; the WM_TIMER
  // messages are made by hand.
  ASSERT_EQ(5u, form.SetTimer(100000, 5));
  form.calls.clear();
  // A timer in the list is passed to OnTimer, and the base leaves it unclaimed, hence 0. An id
  // that is not in the list gives 1, as the "timer-unknown" case shows.
  EXPECT_EQ(0, XWindow::DialogProcedure(form.hwnd, WM_TIMER, 5, 0));
  EXPECT_EQ("OnTimer 5", form.Joined());
  form.claim = true;
  form.calls.clear();
  EXPECT_EQ(1, XWindow::DialogProcedure(form.hwnd, WM_TIMER, 5, 0));
  EXPECT_EQ("OnTimer 5", form.Joined());
}

TEST(XWindowDispatch, UnknownWindowGetsFalse) {
  RecordingForm form;
  ASSERT_EQ(1, form.ShowDialog(IDD_TEST_FORM, nullptr, false));
  // Copied first, because Destroy resets form.hwnd to null.
  HWND h = form.hwnd;
  form.Destroy();
  form.calls.clear();
  // The object is still alive, but its old handle no longer leads to it, so a late message cannot
  // reach its handlers.
  EXPECT_EQ(nullptr, XWindow::FromHandle(h));
  EXPECT_EQ(0, XWindow::DialogProcedure(h, WM_COMMAND, MAKEWPARAM(1, 0), 0));
  EXPECT_TRUE(form.calls.empty());
}

TEST(XWindowDispatch, RealMessagesThroughTheDialogManager) {
  RecordingForm form;
  ASSERT_EQ(1, form.ShowDialog(IDD_TEST_FORM, nullptr, false));
  // WM_INITDIALOG ran through the dialog procedure while the form was made.
  ASSERT_FALSE(form.calls.empty());
  EXPECT_NE(std::string::npos, form.Joined().find("OnInit"));
  form.calls.clear();
  SendMessageW(form.hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  EXPECT_EQ("OnCancel;OnCommand 2 0 0", form.Joined());
  form.calls.clear();
  form.claim = true;
  // Sent through the dialog manager, the caller receives the value stored in DWLP_MSGRESULT.
  EXPECT_EQ(42, SendMessageW(form.hwnd, WM_NOTIFY, 1001, (LPARAM)&g_nm));
  // For the colour messages the dialog manager hands on the procedure's own return value. That is
  // why the table expects the stored result to stay untouched for them.
  EXPECT_EQ(0x4321, SendMessageW(form.hwnd, WM_CTLCOLORSTATIC, 0, 0));
  form.calls.clear();
  form.claim = false;
  form.Destroy();
  // The log belongs to the object and not to the window, so it can still be read after the window
  // is gone.
  EXPECT_NE(std::string::npos, form.Joined().find("OnDestroy"));
  EXPECT_EQ(nullptr, form.hwnd);
}

namespace {

// A modal form that starts a timer when it opens and ends itself from it.
class TimedForm : public RecordingForm {
 public:
  UINT_PTR started = 0;
  void OnInit() override {
    RecordingForm::OnInit();
    // Id 0 lets the form choose. The list is empty at this point, so the id is 1.
    started = SetTimer(20, 0);
  }
  void OnTimer(UINT_PTR id) override {
    RecordingForm::OnTimer(id);
    // Removed before the dialog ends, so the timer cannot fire again meanwhile and the list is
    // empty afterwards.
    KillTimer(id);
    EndDialog(7);
  }
};

}  // namespace

namespace {

// Claims WM_CLOSE and ends itself, as a window does that leaves without
// storing: EndDialog sends the window messages of its own meanwhile.
class EndOnCloseForm : public RecordingForm {
 public:
  // The base is not called, so the message stays claimed whatever the claim flag says.
  void OnClose() override {
    // Logged before EndDialog, so the entry stands ahead of those for the messages which that call
    // causes.
    Rec("OnClose");
    EndDialog(0);
  }
};

}  // namespace

TEST(XWindowDispatch, ClaimedCloseStaysClaimedThroughTheMessagesItSends) {
  EndOnCloseForm form;
  ASSERT_EQ(1, form.ShowDialog(IDD_TEST_FORM, nullptr, false));
  // The dialog has to be visible, so that ending it hides a shown window and really causes
  // messages inside OnClose.
  ShowWindow(form.hwnd, SW_SHOW);
  form.calls.clear();
  SendMessageW(form.hwnd, WM_CLOSE, 0, 0);
  // An unclaimed close would have the dialog manager post Cancel.
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  EXPECT_EQ(std::string::npos, form.Joined().find("OnCancel")) << form.Joined();
  // Searching backwards from position 0 can match just at the start, so this checks that the log
  // begins with OnClose.
  EXPECT_EQ(0, form.Joined().rfind("OnClose", 0));
}

TEST(XWindowDispatch, ModalFormEndsFromItsTimer) {
  TimedForm form;
  // A modal call returns after the dialog has ended and gives the number passed to EndDialog.
  EXPECT_EQ(7, form.ShowDialog(IDD_TEST_FORM, nullptr, true));
  EXPECT_EQ(1u, form.started);
  EXPECT_NE(std::string::npos, form.Joined().find("OnTimer 1"));
  EXPECT_EQ(0, form.timers.GetCount());
}

TEST(XWindowPlain, WindowProcedureResultsAndDefaultProcessing) {
  RecordingForm w;
  RECT r = {10, 10, 110, 60};
  w.CreateWnd(r, WS_POPUP, 0, nullptr);
  ASSERT_NE(nullptr, w.hwnd);
  EXPECT_EQ(0, w.isDialog);
  EXPECT_NE(std::string::npos, w.Joined().find("OnInit"));
  w.claim = true;
  // A plain window has no DWLP_MSGRESULT; the handler's value is returned by the window procedure
  // itself.
  EXPECT_EQ(42, XWindow::WindowProcedure(w.hwnd, WM_NOTIFY, 0, (LPARAM)&g_nm));
  EXPECT_EQ(1, XWindow::WindowProcedure(w.hwnd, WM_ERASEBKGND, 0, 0));
  // From here on, messages are passed on again, so the default procedure can store the title and
  // report its length.
  w.claim = false;
  // Unclaimed: the default procedure answers (WM_GETTEXTLENGTH of an empty title).
  EXPECT_EQ(0, XWindow::WindowProcedure(w.hwnd, WM_GETTEXTLENGTH, 0, 0));
  SetWindowTextW(w.hwnd, L"abc");
  EXPECT_EQ(3, XWindow::WindowProcedure(w.hwnd, WM_GETTEXTLENGTH, 0, 0));
  w.claimInOnMessage = WM_GETTEXTLENGTH;
  // The title still has three characters, so 99 shows that the claim replaced the default answer.
  EXPECT_EQ(99, XWindow::WindowProcedure(w.hwnd, WM_GETTEXTLENGTH, 0, 0));
}

TEST(XWindowPlain, EachWindowRegistersTheNextClassAndDestroyUnregistersIt) {
  RecordingForm a, b;
  RECT r = {0, 0, 50, 50};
  a.CreateWnd(r, WS_POPUP, 0, nullptr);
  b.CreateWnd(r, WS_POPUP, 0, nullptr);
  // A class name is "XWnd" and a running number. The first four characters are skipped to compare
  // the numbers of two windows made one after the other.
  int na = XString(a.className.GetText() + 4).ToInt32();
  int nb = XString(b.className.GetText() + 4).ToInt32();
  EXPECT_EQ(na + 1, nb);
  EXPECT_EQ(0, wcsncmp(a.className.GetText(), L"XWnd", 4));
  wchar_t cls[64];
  GetClassNameW(a.hwnd, cls, 64);
  EXPECT_STREQ(a.className.GetText(), cls);
  // Destroy empties className, so the name is copied to look the class up afterwards.
  XString name = a.className;
  a.Destroy();
  EXPECT_TRUE(a.className.IsEmpty());
  WNDCLASSEXW wc = {sizeof wc};
  EXPECT_FALSE(GetClassInfoExW(XWindow::Module(), name.GetText(), &wc));
  // Destroying one window must leave the class of the other registered.
  EXPECT_TRUE(GetClassInfoExW(XWindow::Module(), b.className.GetText(), &wc));
}

TEST(XWindowTimers, NewIdsFollowTheLargest) {
  RecordingForm form;
  // Without a window no timer can be set: the answer is 0 and nothing is added to the list.
  EXPECT_EQ(0u, form.SetTimer(500, 0));
  EXPECT_EQ(0, form.timers.GetCount());
  ASSERT_EQ(1, form.ShowDialog(IDD_TEST_FORM, nullptr, false));
  EXPECT_EQ(1u, form.SetTimer(500, 0));
  form.KillTimer(1);
  EXPECT_EQ(0, form.timers.GetCount());
  EXPECT_EQ(7u, form.SetTimer(500, 7));
  EXPECT_EQ(3u, form.SetTimer(500, 3));
  // The new id is one above the largest in the list, not above the latest: with 7 and 3 present it
  // is 8. Counting on from 3 could sooner or later meet an id in use.
  EXPECT_EQ(8u, form.SetTimer(500, 0));
  ASSERT_EQ(3, form.timers.GetCount());
  // The list keeps the order in which the timers were set and is not sorted by id.
  EXPECT_EQ(7u, form.timers[0]->id);
  EXPECT_EQ(3u, form.timers[1]->id);
  EXPECT_EQ(8u, form.timers[2]->id);
  form.KillTimer(3);
  EXPECT_EQ(2, form.timers.GetCount());
  // Two timers are still set here; ending the window must remove them without separate KillTimer
  // calls.
  form.Destroy();
  EXPECT_EQ(0, form.timers.GetCount());
}

TEST(XWindowLook, SetPosKeepsWhatIsAskedToBeKept) {
  RecordingForm form;
  ASSERT_EQ(1, form.ShowDialog(IDD_TEST_FORM, nullptr, false));
  form.SetPos(30, 50, 300, 200);
  RECT a = form.GetRect();
  EXPECT_EQ(30, a.left);
  EXPECT_EQ(50, a.top);
  EXPECT_EQ(300, form.GetWidth());
  EXPECT_EQ(200, form.GetHeight());
  // Each XWND_KEEP leaves that one value as it is, so just the top edge moves, from 50 to 40.
  form.SetPos(XWND_KEEP, 40, XWND_KEEP, XWND_KEEP);
  RECT b = form.GetRect();
  EXPECT_EQ(30, b.left);
  EXPECT_EQ(40, b.top);
  EXPECT_EQ(300, b.right - b.left);
  EXPECT_EQ(200, b.bottom - b.top);
  form.Move(5, 6);
  EXPECT_EQ(5, form.GetRect().left);
  EXPECT_EQ(300, form.GetWidth());

  // Odd sizes show how the halves are rounded. On a desktop 1920 wide the left edge is 960 - 150 =
  // 810, while (1920 - 301) / 2 would give 809.
  form.SetPos(0, 0, 301, 201);
  form.CenterOnDesktop();
  RECT d;
  GetClientRect(GetDesktopWindow(), &d);
  RECT c = form.GetRect();
  EXPECT_EQ(d.right / 2 - 301 / 2, c.left);
  EXPECT_EQ(d.bottom / 2 - 201 / 2, c.top);

  form.Destroy();
  RECT z = form.GetRect();
  // The combined value is 0 just when all four edges are 0, so one comparison covers the whole
  // rectangle.
  EXPECT_EQ(0, z.left | z.top | z.right | z.bottom);
  EXPECT_EQ(nullptr, form.GetDlgItem(IDOK));
  EXPECT_FALSE(form.IsMinimised());
}

TEST(XWindowLook, DialogUnitsMapThroughTheDialogFont) {
  RecordingForm form;
  ASSERT_EQ(1, form.ShowDialog(IDD_TEST_FORM, nullptr, false));
  // One horizontal and one vertical distance are mapped in a single call; the other two edges stay
  // 0. The system's own conversion for this dialog's font serves as the reference.
  RECT r = {40, 0, 0, 24};
  MapDialogRect(form.hwnd, &r);
  EXPECT_EQ(r.left, XWindow::DialogUnitsToPixelsX(40, form.hwnd));
  EXPECT_EQ(r.bottom, XWindow::DialogUnitsToPixelsY(24, form.hwnd));
  EXPECT_GT(XWindow::DialogUnitsToPixelsX(40, form.hwnd), 40);
}

// The value is multiplied by dpi / 96 and the fraction dropped. At 120 dpi, 7 gives 8.75 and so 8,
// and -7 gives -8. Rounding down would make that -9.
TEST(ScaleForDpi, ScalesWithTheInjectedDpiTruncatingTowardZero) {
  struct {
    int dpi, value, expected;
  } cases[] = {{96, 16, 16}, {144, 16, 24}, {120, -7, -8}, {120, 7, 8}, {120, 13, 16},
               {144, -1, -1}, {192, 13, 26}, {96, -7, -7}};
  for (auto& c : cases) {
    SetScaleDpi(c.dpi);
    EXPECT_EQ(c.expected, ScaleForDpi(c.value)) << c.dpi << " " << c.value;
  }
  // -1 marks the scale as not yet read. Asking for it does not read the screen, but the next
  // scaling does.
  SetScaleDpi(-1);
  EXPECT_EQ(-1, GetScaleDpi());
  ScaleForDpi(1);
  HDC dc = GetDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), GetScaleDpi());
  ReleaseDC(nullptr, dc);
}

// The dpi values lie on both sides of each limit: 119 is still tier 0 with 16-pixel icons, 120 is
// tier 1 with 20. Values under 96, even 0, count as the lowest tier, and those above 288 stay in
// the highest.
TEST(ScaleForDpi, TierAndIconSizeFollowTheFiveScreenScales) {
  struct {
    int dpi, tier, icon;
  } cases[] = {{96, 0, 16},  {119, 0, 16}, {120, 1, 20}, {143, 1, 20}, {144, 2, 24},
               {191, 2, 24}, {192, 3, 32}, {287, 3, 32}, {288, 4, 48}, {480, 4, 48},
               {0, 0, 16},   {72, 0, 16}};
  // The scale is shared by the whole process, so it is put back at the end for the tests that
  // follow.
  const int previous = GetScaleDpi();
  for (auto& c : cases) {
    SetScaleDpi(c.dpi);
    EXPECT_EQ(c.tier, ScreenScaleTier()) << c.dpi;
    EXPECT_EQ(c.icon, ScaledIconSize()) << c.dpi;
  }
  // An unread scale is read from the screen first.
  SetScaleDpi(-1);
  const int tier = ScreenScaleTier();
  EXPECT_NE(-1, GetScaleDpi());
  // Stores the value just read as if it had been set by hand; the tier must be the same either
  // way.
  SetScaleDpi(GetScaleDpi());
  EXPECT_EQ(tier, ScreenScaleTier());
  SetScaleDpi(previous);
}

namespace {
std::wstring ClipboardText() {
  std::wstring s;
  // The marker keeps a clipboard that could not be opened apart from an empty one, which gives "".
  if (!OpenClipboard(nullptr)) return L"<closed>";
  HANDLE h = GetClipboardData(CF_UNICODETEXT);
  if (h) {
    const wchar_t* p = (const wchar_t*)GlobalLock(h);
    // The text is copied while the memory is locked. The block belongs to the clipboard, so it is
    // not freed here, and the pointer must not be used after closing.
    if (p) s = p;
    GlobalUnlock(h);
  }
  CloseClipboard();
  return s;
}
}  // namespace

TEST(Clipboard, CopiesTextWithItsNul) {
  const wchar_t text[] = L"Trevalo clip";
  // The size is in bytes and includes the terminator: 12 characters and the NUL make 13 * 2 = 26.
  ASSERT_TRUE(CopyTextToClipboard(false, text, (wcslen(text) + 1) * 2));
  EXPECT_EQ(std::wstring(text), ClipboardText());

  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  const wchar_t second[] = L"opened by the caller";
  // With true the clipboard is already open, and opening, emptying and closing it are the caller's
  // job, as the lines around this show.
  EXPECT_TRUE(CopyTextToClipboard(true, second, (wcslen(second) + 1) * 2));
  CloseClipboard();
  EXPECT_EQ(std::wstring(second), ClipboardText());

  // Byte count 0: the data is the clipboard handle itself.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 8);
  // The 8 bytes hold exactly the three letters and the terminator, at two bytes each.
  wchar_t* p = (wchar_t*)GlobalLock(block);
  wcscpy(p, L"own");
  GlobalUnlock(block);
  // Once the call succeeds the system owns the block, so the test must not free it.
  EXPECT_TRUE(CopyTextToClipboard(false, block, 0));
  EXPECT_EQ(L"own", ClipboardText());
}

// Icons set by a form are restored out of the shared dialog class before the
// form destroys them, whatever order the forms end in.
TEST(XWindowIcons, ClassGetsItsPreviousIconsBackBeforeTheFormDestroysItsOwn) {
  // The probe stays open throughout. Its window shares the dialog class with the other forms, so
  // the class icons can be read through it after those forms have gone.
  RecordingForm probe;
  ASSERT_EQ(1, probe.ShowDialog(IDD_TEST_FORM2, nullptr, false));
  HICON original = (HICON)GetClassLongPtrW(probe.hwnd, GCLP_HICON);
  HICON originalSmall = (HICON)GetClassLongPtrW(probe.hwnd, GCLP_HICONSM);

  for (int order = 0; order < 2; ++order) {
    SCOPED_TRACE(order == 0 ? "inner form ends first" : "outer form ends first");
    // Made on the heap so that the test can choose which form ends first.
    RecordingForm* a = new RecordingForm;
    RecordingForm* b = new RecordingForm;
    ASSERT_EQ(1, a->ShowDialog(IDD_TEST_FORM, nullptr, false));
    // The form takes over both icons and destroys them itself; the test must not do so.
    a->SetIcons(uitest::MakeIcon(RGB(255, 0, 0), 32), uitest::MakeIcon(RGB(255, 0, 0), 16));
    // Kept separately because it is still compared after the form has been deleted.
    HICON aBig = a->bigIcon;
    ASSERT_NE(nullptr, aBig);
    EXPECT_EQ(aBig, (HICON)GetClassLongPtrW(probe.hwnd, GCLP_HICON));
    EXPECT_EQ(a->smallIcon, (HICON)GetClassLongPtrW(probe.hwnd, GCLP_HICONSM));
    ASSERT_EQ(1, b->ShowDialog(IDD_TEST_FORM2, nullptr, false));
    b->SetIcons(uitest::MakeIcon(RGB(0, 0, 255), 32), uitest::MakeIcon(RGB(0, 0, 255), 16));
    EXPECT_EQ(b->bigIcon, (HICON)GetClassLongPtrW(probe.hwnd, GCLP_HICON));
    if (order == 0) {
      delete b;
      // The inner form had found the outer form's icon in the class, so it must put that one back,
      // still alive.
      EXPECT_EQ(aBig, (HICON)GetClassLongPtrW(probe.hwnd, GCLP_HICON));
      EXPECT_TRUE(uitest::IconAlive(aBig));
      delete a;
    } else {
      delete a;
      // The outer form's icon is destroyed now. It must not be in the class here, and the inner
      // form, which found it there when it set its own, must not bring it back when it ends.
      EXPECT_NE(aBig, (HICON)GetClassLongPtrW(probe.hwnd, GCLP_HICON));
      delete b;
    }
    EXPECT_EQ(original, (HICON)GetClassLongPtrW(probe.hwnd, GCLP_HICON));
    EXPECT_EQ(originalSmall, (HICON)GetClassLongPtrW(probe.hwnd, GCLP_HICONSM));
  }
  // A later form shows the class's icons, which are still alive.
  RecordingForm later;
  ASSERT_EQ(1, later.ShowDialog(IDD_TEST_FORM, nullptr, false));
  HICON shown = (HICON)GetClassLongPtrW(later.hwnd, GCLP_HICON);
  EXPECT_EQ(original, shown);
  // The class may have no large icon at all; then there is nothing to test.
  if (shown) {
    EXPECT_TRUE(uitest::IconAlive(shown));
  }
}

namespace {
class IconModalForm : public RecordingForm {
 public:
  HICON seen = nullptr;
  void OnInit() override {
    SetIcons(uitest::MakeIcon(RGB(0, 255, 0), 32), nullptr);
    // Read while the dialog is open, since the class has its former icon back by the time
    // ShowDialog returns.
    seen = (HICON)GetClassLongPtrW(hwnd, GCLP_HICON);
    SetTimer(10, 0);
  }
  // The timer is not removed here; the dialog ends with 3 on its first tick.
  void OnTimer(UINT_PTR) override { EndDialog(3); }
};
}  // namespace

TEST(XWindowIcons, ModalFormRestoresTheClassWhenItsWindowEnds) {
  RecordingForm probe;
  ASSERT_EQ(1, probe.ShowDialog(IDD_TEST_FORM2, nullptr, false));
  HICON original = (HICON)GetClassLongPtrW(probe.hwnd, GCLP_HICON);
  // Deleting the form is a step of its own here, so the class can be examined after the window has
  // ended and again after the object has gone.
  IconModalForm* form = new IconModalForm;
  EXPECT_EQ(3, form->ShowDialog(IDD_TEST_FORM, nullptr, true));
  EXPECT_NE(original, form->seen);
  EXPECT_EQ(form->bigIcon, form->seen);
  // The dialog manager has destroyed the window; the object still holds its icon.
  EXPECT_EQ(original, (HICON)GetClassLongPtrW(probe.hwnd, GCLP_HICON));
  EXPECT_TRUE(uitest::IconAlive(form->bigIcon));
  delete form;
  // Deleting the object must not change the class a second time.
  EXPECT_EQ(original, (HICON)GetClassLongPtrW(probe.hwnd, GCLP_HICON));
}

// A context-menu request carries screen coordinates, which are negative on a
// monitor left of or above the primary one; Shift+F10 and the menu key send
// -1, -1. Both reach the handler as the signed numbers they are.
TEST(XWindowDispatch, ContextMenuCoordinatesArriveSigned) {
  RecordingForm form;
  ASSERT_EQ(1, form.ShowDialog(IDD_TEST_FORM, nullptr, false));
  // Each coordinate travels in 16 bits: -1200 is sent as 0xFB50 and would be 64336 if read as
  // unsigned. 32767 is the largest positive value that fits.
  const struct {
    int x, y;
  } cases[] = {{-1, -1}, {-1200, 40}, {300, -20}, {32767, 5}};
  for (const auto& c : cases) {
    form.calls.clear();
    SendMessageW(form.hwnd, WM_CONTEXTMENU, (WPARAM)form.hwnd, MAKELPARAM(c.x, c.y));
    char expected[64];
    snprintf(expected, sizeof expected, "OnContextMenu %x %d %d",
             (unsigned)(uintptr_t)form.hwnd, c.x, c.y);
    EXPECT_EQ(expected, form.Joined()) << c.x << ", " << c.y;
  }
}
