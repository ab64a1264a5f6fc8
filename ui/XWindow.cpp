/*
 * Binds Win32 windows and dialogs to objects, so that each message for a registered handle becomes
 * a call on that object's virtual handlers. Creation passes the object's pointer along; WM_CREATE
 * or WM_INITDIALOG records the object in a process-wide list, and the static procedures look it up
 * there for later messages. The member handled carries a handler's claim on the current message
 * and decides whether default processing follows. The window list, the class counter and the chain
 * of replaced class icons share one mutex, while timers have a lock of their own. Helpers for DPI
 * scaling, the clipboard and window text close the code.
 */
#include "XWindow.h"

#include <cstring>

#include "ModuleActivation.h"

// The linker supplies this symbol, and its address is the load address of the module containing
// this code. In a DLL that gives the DLL's own instance handle, not the host program's.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {

// Process-wide state: built on first use so that static objects of other
// files may register windows while the program starts.
struct WindowListState {
  // Holds plain pointers to XWindow objects; removing one from the list does not delete the
  // object.
  XPtrArray windows;
  XMutex mutex;
  // Number for the next class name in CreateWnd; read and raised under the mutex so that two
  // threads cannot get the same name.
  int classCounter = 0;
};

WindowListState& State() {
  static WindowListState state;
  return state;
}

// -1 means not measured yet: ScaleForDpi then asks the screen once and keeps the answer, unless
// SetScaleDpi has stored a value first.
int g_scaleDpi = -1;

// The class icons a form replaced with SetIcons. Forms share the system
// dialog class, so several forms may have stacked their icons on one class;
// each entry remembers what it displaced so that the class never keeps an
// icon whose owner has destroyed it.
struct ClassIconEntry {
  XWindow* owner;
  // Entries with the same atom belong to one chain, since class icons are shared by the windows of
  // a class.
  ATOM classAtom;
  HICON big, small;          // what the owner put into the class
  HICON prevBig, prevSmall;  // what the class held before
};

// Guarded by the window-list mutex. SetIcons allocates the entries and UnlinkClassIcons deletes
// them.
XPtrArray& ClassIconEntries() {
  static XPtrArray entries;
  return entries;
}

// Returns an index that holds only while the caller keeps the window-list mutex, or -1. An owner
// has at most one entry, because SetIcons unlinks the old one before it adds another.
int64_t FindClassIconEntry(XWindow* owner) {
  XPtrArray& list = ClassIconEntries();
  for (int64_t i = 0; i < list.count; ++i)
    if (static_cast<ClassIconEntry*>(list.data[i])->owner == owner) return i;
  return -1;
}

// Takes one entry out of its class's chain: the top entry gives the class its
// previous icons back, an entry further down hands its previous icons to the
// entry stacked on it. Call with the window-list mutex held.
void UnlinkClassIcons(int64_t index, HWND window) {
  XPtrArray& list = ClassIconEntries();
  ClassIconEntry* e = static_cast<ClassIconEntry*>(list.data[index]);
  ClassIconEntry* above = nullptr;
  for (int64_t i = 0; i < list.count; ++i) {
    ClassIconEntry* f = static_cast<ClassIconEntry*>(list.data[i]);
    // The entry stacked on this one is recognised by having displaced exactly this entry's icons.
    // Say the class held C, then A and later B set icons: A remembers C, B remembers A's. Removing
    // A first makes B remember C, so B's own removal later puts C back and not A's destroyed
    // icons.
    if (f != e && f->classAtom == e->classAtom && f->prevBig == e->big && f->prevSmall == e->small) {
      above = f;
      break;
    }
  }
  if (above) {
    above->prevBig = e->prevBig;
    above->prevSmall = e->prevSmall;
  } else if (window) {
    // Reached only for the top entry. With a null window there is no handle through which to
    // change the class, so it keeps the icons and the caller must not destroy them.
    SetClassLongPtrW(window, GCLP_HICON, (LONG_PTR)e->prevBig);
    SetClassLongPtrW(window, GCLP_HICONSM, (LONG_PTR)e->prevSmall);
  }
  list.RemoveAt(index);
  delete e;
}

// Going through short keeps the sign: a coordinate word of 0xFFFF becomes -1, not 65535. Negative
// values occur while the mouse is captured and on monitors left of or above the primary one.
inline int SignedLo(LPARAM v) { return (int)(short)LOWORD(v); }
inline int SignedHi(LPARAM v) { return (int)(short)HIWORD(v); }

// Writing the result is a call into the window manager for every message,
// and most messages leave it as it already is (0): reading it back is not.
void StoreDialogResult(HWND window, LRESULT result) {
  // A dialog procedure's return value mostly says just whether the message was claimed; the reply
  // for the sender is read from DWLP_MSGRESULT.
  if (GetWindowLongPtrW(window, DWLP_MSGRESULT) != (LONG_PTR)result)
    SetWindowLongPtrW(window, DWLP_MSGRESULT, (LONG_PTR)result);
}

}  // namespace

// Hold WindowListMutex while using the returned list.
XPtrArray& WindowList() { return State().windows; }
XMutex& WindowListMutex() { return State().mutex; }

HINSTANCE XWindow::Module() { return (HINSTANCE)&__ImageBase; }

XWindow::XWindow()
    : handled(0), hwnd(nullptr), isDialog(0), cursor(nullptr), bigIcon(nullptr), smallIcon(nullptr) {}

XWindow::~XWindow() {
  // Derived parts are already gone here, so messages sent during this call reach the base
  // handlers. A class that needs its own OnDestroy to run must call Destroy earlier.
  Destroy();
  bool stillInClass = false;
  {
    XMutexLock lock(WindowListMutex());
    int64_t i = FindClassIconEntry(this);
    if (i >= 0) {
      // The window went without this object seeing it end, so the class may
      // still show these icons: keeping them alive is the lesser harm.
      UnlinkClassIcons(i, nullptr);
      stillInClass = true;
    }
  }
  if (cursor) DestroyCursor(cursor);
  if (!stillInClass) {
    if (bigIcon) DestroyIcon(bigIcon);
    if (smallIcon) DestroyIcon(smallIcon);
  }
  cursor = nullptr;
  bigIcon = smallIcon = nullptr;
  timerLock.Close();
  timers.Clear();
}

// Base handlers.
void XWindow::OnActivate(HWND, int, int) { handled = 0; }
// Clearing handled gives up the claim DispatchToHandlers makes before calling a handler, so
// default processing follows. An override that leaves handled alone keeps the message.
void XWindow::OnClose() { handled = 0; }
void XWindow::OnContextMenu(HWND, int, int) { handled = 0; }
// Does not clear handled, so WM_COMMAND counts as claimed even when nothing overrides this.
void XWindow::OnCommand(int, HWND, int) {}
void XWindow::OnInit() { handled = 0; }
void XWindow::OnDestroy() { handled = 0; }
void XWindow::OnDeactivate(HWND, int) { handled = 0; }
void XWindow::OnDrawItem(HWND, int, DRAWITEMSTRUCT*) { handled = 0; }
void XWindow::OnEraseBackground(HDC) { handled = 0; }
void XWindow::OnHide(uint32_t) { handled = 0; }
void XWindow::OnKeyDown(uint32_t, uint32_t) { handled = 0; }
void XWindow::OnKeyUp(uint32_t, uint32_t) { handled = 0; }
void XWindow::OnChar(wchar_t) { handled = 0; }
void XWindow::OnMouseDown(int, int, UINT, uint32_t) { handled = 0; }
void XWindow::OnMouseUp(int, int, UINT, uint32_t) { handled = 0; }
void XWindow::OnMouseMove(int, int, uint32_t) { handled = 0; }
void XWindow::OnMouseWheel(int, int, int, int) { handled = 0; }
void XWindow::OnMove(int, int) { handled = 0; }
LRESULT XWindow::OnNotify(NMHDR*) {
  handled = 0;
  return 0;
}
void XWindow::OnPaint() { handled = 0; }
void XWindow::OnShow(uint32_t) { handled = 0; }
void XWindow::OnSize(int, int, uint32_t) { handled = 0; }
void XWindow::OnSysCommand(uint32_t) {}
void XWindow::OnTimer(UINT_PTR) { handled = 0; }
LRESULT XWindow::OnCtlColorStatic() {
  handled = 0;
  return 0;
}
LRESULT XWindow::OnCtlColorDialog() {
  handled = 0;
  return 0;
}
// Leaves the flag at 0, which sends the message on to the individual handlers.
LRESULT XWindow::OnMessage(HWND, UINT, WPARAM, LPARAM, uint32_t*) { return 0; }
void XWindow::OnOk() {}
void XWindow::OnCancel() {}
void XWindow::OnAbort() {}
void XWindow::OnCloseButton() {}
void XWindow::OnHelp() {}
void XWindow::OnIgnore() {}
void XWindow::OnNo() {}
void XWindow::OnRetry() {}
void XWindow::OnYes() {}

// Runs from the first message that carries the object's pointer; earlier ones such as WM_NCCREATE
// find no object and get default handling. Destroy takes out a single list entry, so an object
// must not be registered twice at once; CreateWnd and ShowDialog call Destroy first for that
// reason.
void XWindow::Register(HWND window, bool dialog) {
  hwnd = window;
  isDialog = dialog ? 1 : 0;
  XMutexLock lock(WindowListMutex());
  WindowList().Add(this);
}

// Returns null for a handle that no object has registered. The lock covers the search alone, so
// the object must stay alive for as long as the caller uses the pointer.
XWindow* XWindow::FromHandle(HWND window) {
  XMutexLock lock(WindowListMutex());
  XPtrArray& list = WindowList();
  for (int64_t i = 0; i < list.count; ++i) {
    XWindow* w = static_cast<XWindow*>(list.data[i]);
    if (w->hwnd == window) return w;
  }
  return nullptr;
}

LRESULT CALLBACK XWindow::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // What a handler creates (a dialog, a control, a message box) binds to the
  // module's own manifest, whatever host dispatched the message.
  ModuleActivation activation;
  if (message == WM_CREATE) {
    CREATESTRUCTW* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
    // lpCreateParams is the last argument of CreateWindowExW, where CreateWnd passes this.
    if (cs && cs->lpCreateParams) static_cast<XWindow*>(cs->lpCreateParams)->Register(window, false);
  }
  XWindow* w = FromHandle(window);
  if (w) return w->HandleMessage(window, message, wParam, lParam);
  return DefWindowProcW(window, message, wParam, lParam);
}

INT_PTR CALLBACK XWindow::DialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  ModuleActivation activation;
  if (message == WM_INITDIALOG && lParam) reinterpret_cast<XWindow*>(lParam)->Register(window, true);
  XWindow* w = FromHandle(window);
  if (w) return (INT_PTR)w->HandleMessage(window, message, wParam, lParam);
  return FALSE;
}

// A handler that sends messages to its own window (EndDialog does) must keep
// its own claim: the inner messages' claims are undone when they return, or a
// claimed WM_CLOSE would reach the dialog manager as unclaimed and come back
// as Cancel.
LRESULT XWindow::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const uint32_t outer = handled;
  const LRESULT result = DispatchToHandlers(window, message, wParam, lParam);
  handled = outer;
  return result;
}

LRESULT XWindow::DispatchToHandlers(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  handled = 0;
  if (!hwnd) return 0;
  // The class must not outlive this window showing icons that the object
  // destroys later; the window is still valid here.
  if (message == WM_DESTROY) RestoreClassIcons(window);

  // OnMessage sees every message first and, by setting the flag, keeps it from the switch below.
  LRESULT result = OnMessage(window, message, wParam, lParam, &handled);
  if (handled) {
    if (isDialog) {
      StoreDialogResult(window, result);
      return (LRESULT)handled;
    }
    return result;
  }

  // From here a message counts as claimed with result 0 unless its handler, or the case itself,
  // clears the flag.
  handled = 1;
  result = 0;
  switch (message) {
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE)
        OnDeactivate((HWND)lParam, HIWORD(wParam));
      else
        OnActivate((HWND)lParam, HIWORD(wParam), LOWORD(wParam));
      break;
    case WM_CLOSE:
      OnClose();
      break;
    case WM_CONTEXTMENU:
      OnContextMenu((HWND)wParam, (int)(short)LOWORD(lParam), (int)(short)HIWORD(lParam));
      break;
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      // Code 0 means a button click or a menu choice; an accelerator carries 1 and so reaches
      // OnCommand alone. For ids 1 to 9 the named handler runs first and OnCommand still follows.
      if (HIWORD(wParam) == 0 && id >= 1 && id <= 9) {
        switch (id) {
          case IDOK: OnOk(); break;
          case IDCANCEL: OnCancel(); break;
          case IDABORT: OnAbort(); break;
          case IDRETRY: OnRetry(); break;
          case IDIGNORE: OnIgnore(); break;
          case IDYES: OnYes(); break;
          case IDNO: OnNo(); break;
          case IDCLOSE: OnCloseButton(); break;
          case IDHELP: OnHelp(); break;
        }
      }
      OnCommand(id, (HWND)lParam, HIWORD(wParam));
      break;
    }
    case WM_CREATE:
    case WM_INITDIALOG:
      OnInit();
      // Set again because the base OnInit clears it. A dialog thus returns TRUE, which lets the
      // dialog manager set the initial focus, and a plain window returns 0 from WM_CREATE, which
      // lets creation go on.
      handled = 1;
      break;
    case WM_DESTROY:
      OnDestroy();
      break;
    case WM_DRAWITEM: {
      DRAWITEMSTRUCT* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      OnDrawItem(dis ? dis->hwndItem : nullptr, (int)wParam, dis);
      break;
    }
    case WM_ERASEBKGND:
      OnEraseBackground((HDC)wParam);
      // A nonzero reply tells the system that the background has been erased.
      if (handled) result = 1;
      break;
    case WM_SHOWWINDOW:
      if (wParam == 0)
        OnHide((uint32_t)lParam);
      else
        OnShow((uint32_t)lParam);
      break;
    case WM_KEYDOWN:
      OnKeyDown((uint32_t)wParam, (uint32_t)lParam);
      break;
    case WM_KEYUP:
      OnKeyUp((uint32_t)wParam, (uint32_t)lParam);
      break;
    case WM_CHAR:
      OnChar((wchar_t)wParam);
      break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      OnMouseDown(SignedLo(lParam), SignedHi(lParam), message, (uint32_t)wParam);
      break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      OnMouseUp(SignedLo(lParam), SignedHi(lParam), message, (uint32_t)wParam);
      break;
    case WM_MOUSEMOVE:
      OnMouseMove(SignedLo(lParam), SignedHi(lParam), (uint32_t)wParam);
      break;
    case WM_MOUSEWHEEL:
      OnMouseWheel(SignedLo(lParam), SignedHi(lParam), (int)(short)HIWORD(wParam), LOWORD(wParam));
      break;
    case WM_MOVE:
      OnMove(SignedLo(lParam), SignedHi(lParam));
      break;
    case WM_NOTIFY:
      result = OnNotify(reinterpret_cast<NMHDR*>(lParam));
      break;
    case WM_PAINT:
      OnPaint();
      // Default processing must follow: it validates the update region, and a region left invalid
      // would bring WM_PAINT back endlessly.
      handled = 0;
      break;
    case WM_SIZE:
      OnSize(LOWORD(lParam), HIWORD(lParam), (uint32_t)wParam);
      break;
    case WM_SYSCOMMAND:
      // The low four bits of the command are used by the system itself and have to be masked off
      // before comparing with SC_ values. The command is then left unclaimed, so the system still
      // carries it out.
      OnSysCommand((uint32_t)(wParam & 0xFFF0));
      handled = 0;
      break;
    case WM_TIMER: {
      XMutexLock lock(timerLock);
      // Only ids still in the list are reported, so a WM_TIMER left in the queue after KillTimer
      // is swallowed. The loop ends right after the call and does not touch a list the handler may
      // have changed.
      for (int64_t i = 0; i < timers.GetCount(); ++i) {
        if (timers[i]->id == (UINT_PTR)wParam) {
          OnTimer((UINT_PTR)wParam);
          break;
        }
      }
      break;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORDLG:
      result = message == WM_CTLCOLORSTATIC ? OnCtlColorStatic() : OnCtlColorDialog();
      if (handled) return result;  // the brush itself, also for a dialog
      result = 0;
      break;
    default:
      handled = 0;
      break;
  }

  if (isDialog) {
    StoreDialogResult(window, result);
    return (LRESULT)handled;
  }
  if (handled) return result;
  return DefWindowProcW(window, message, wParam, lParam);
}

INT_PTR XWindow::ShowDialog(int resourceId, HWND parent, bool modal) {
  // Drops an earlier window, and also the registration that a finished dialog may have left in the
  // list.
  Destroy();
  // The template's controls are made before the dialog's first message.
  ModuleActivation activation;
  // The modal call returns when the dialog ends, with the value given to EndDialog. The modeless
  // one returns at once with 1 or 0; in both, Register sets hwnd during WM_INITDIALOG.
  if (modal)
    return DialogBoxParamW(Module(), MAKEINTRESOURCEW(resourceId), parent, DialogProcedure,
                           (LPARAM)this);
  HWND made = CreateDialogParamW(Module(), MAKEINTRESOURCEW(resourceId), parent, DialogProcedure,
                                 (LPARAM)this);
  return made ? 1 : 0;
}

void XWindow::CreateWnd(const RECT& rect, DWORD style, DWORD exStyle, HWND parent) {
  Destroy();
  XString name;
  {
    XMutexLock lock(WindowListMutex());
    // Each window gets a class of its own, XWnd0, XWnd1 and so on, which Destroy unregisters
    // together with the window.
    name.Format(L"XWnd%d", State().classCounter);
    State().classCounter++;
  }
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof wc;
  wc.style = CS_OWNDC | CS_DBLCLKS;
  wc.lpfnWndProc = WindowProcedure;
  wc.hInstance = Module();
  wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  wc.lpszClassName = name.GetText();
  if (!RegisterClassExW(&wc)) return;
  // Stored only once registration has succeeded, so Destroy never unregisters a name that was not
  // registered here.
  className = name;
  ModuleActivation activation;
  HWND made = CreateWindowExW(exStyle, className.GetText(), L"", style, rect.left, rect.top,
                              rect.right - rect.left, rect.bottom - rect.top, parent, nullptr,
                              Module(), this);
  // Register has already set this during WM_CREATE; assigning it again clears it when creation
  // fails after that point.
  hwnd = made;
}

// May be called repeatedly or without a window. hwnd and the list entry stay in place until
// DestroyWindow returns, because WM_DESTROY needs both to reach this object and restore the class
// icons. The class goes after the window, since a class with a live window cannot be unregistered.
void XWindow::Destroy() {
  if (hwnd) {
    ShowWindow(hwnd, SW_HIDE);
    {
      XMutexLock lock(timerLock);
      for (int64_t i = 0; i < timers.GetCount(); ++i) ::KillTimer(hwnd, timers[i]->id);
      timers.Clear();
    }
    DestroyWindow(hwnd);
  }
  if (!className.IsEmpty()) {
    UnregisterClassW(className.GetText(), Module());
    className = L"";
  }
  {
    XMutexLock lock(WindowListMutex());
    XPtrArray& list = WindowList();
    for (int64_t i = 0; i < list.count; ++i) {
      if (list.data[i] == this) {
        list.RemoveAt(i);
        break;
      }
    }
  }
  hwnd = nullptr;
}

// Returns the timer's id, or 0 when there is no window or the system refuses the timer. The id is
// listed only after a successful start, and WM_TIMER is passed on only for listed ids.
UINT_PTR XWindow::SetTimer(UINT elapseMs, UINT_PTR id) {
  if (!hwnd) return 0;
  XMutexLock lock(timerLock);
  if (id == 0) {
    UINT_PTR largest = 0;
    for (int64_t i = 0; i < timers.GetCount(); ++i)
      if (timers[i]->id > largest) largest = timers[i]->id;
    // One above the largest id in use: with timers 1 and 5 the new one is 6, and with none it is
    // 1.
    id = largest + 1;
  }
  UINT_PTR started = ::SetTimer(hwnd, id, elapseMs, nullptr);
  if (!started) return 0;
  timers.AddNew()->id = id;
  return id;
}

// Does nothing for an id that SetTimer did not list.
void XWindow::KillTimer(UINT_PTR id) {
  if (!hwnd) return;
  XMutexLock lock(timerLock);
  for (int64_t i = 0; i < timers.GetCount(); ++i) {
    if (timers[i]->id == id) {
      ::KillTimer(hwnd, id);
      timers.RemoveAt(i);
      return;
    }
  }
}

// XWND_KEEP in any argument keeps that part of the current rectangle. Kept positions are screen
// coordinates, which is what SetWindowPos expects for a top-level window.
void XWindow::SetPos(int x, int y, int width, int height) {
  if (!hwnd) return;
  RECT r;
  if (!GetWindowRect(hwnd, &r)) r = RECT{0, 0, 0, 0};
  if (x == XWND_KEEP) x = r.left;
  if (y == XWND_KEEP) y = r.top;
  if (width == XWND_KEEP) width = r.right - r.left;
  if (height == XWND_KEEP) height = r.bottom - r.top;
  SetWindowPos(hwnd, nullptr, x, y, width, height,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

void XWindow::Move(int x, int y) { SetPos(x, y, XWND_KEEP, XWND_KEEP); }

void XWindow::CenterOnDesktop() {
  if (!hwnd) return;
  RECT d;
  GetClientRect(GetDesktopWindow(), &d);
  int dw = d.right - d.left, dh = d.bottom - d.top;
  // On a desktop 1920 wide, a window 400 wide goes to 960 - 200 = 760.
  Move(dw / 2 - GetWidth() / 2, dh / 2 - GetHeight() / 2);
}

// Takes ownership of both handles whatever happens: the object keeps duplicates and destroys the
// originals. A null handle leaves the class without that icon until the entry is unlinked.
void XWindow::SetIcons(HICON big, HICON small) {
  if (!hwnd) {
    // Ownership was handed over; without a window the icons have no use.
    if (big) DestroyIcon(big);
    if (small) DestroyIcon(small);
    return;
  }
  // The old icons must survive until the chain has been updated, because the class or another
  // entry may still refer to them.
  HICON oldBig = bigIcon, oldSmall = smallIcon;
  bigIcon = big ? DuplicateIcon(nullptr, big) : nullptr;
  smallIcon = small ? DuplicateIcon(nullptr, small) : nullptr;
  {
    XMutexLock lock(WindowListMutex());
    // A second call replaces this object's icons in the chain.
    int64_t i = FindClassIconEntry(this);
    if (i >= 0) UnlinkClassIcons(i, hwnd);
    ClassIconEntry* e = new ClassIconEntry;
    e->owner = this;
    e->classAtom = (ATOM)GetClassLongPtrW(hwnd, GCW_ATOM);
    e->big = bigIcon;
    e->small = smallIcon;
    // SetClassLongPtrW returns the value it replaces, so the displaced icon is recorded in the
    // same step that installs the new one.
    e->prevBig = (HICON)SetClassLongPtrW(hwnd, GCLP_HICON, (LONG_PTR)bigIcon);
    e->prevSmall = (HICON)SetClassLongPtrW(hwnd, GCLP_HICONSM, (LONG_PTR)smallIcon);
    ClassIconEntries().Add(e);
  }
  if (oldBig) DestroyIcon(oldBig);
  if (oldSmall) DestroyIcon(oldSmall);
  if (big) DestroyIcon(big);
  if (small) DestroyIcon(small);
}

// Called on WM_DESTROY while the handle still works. With the entry gone, the destructor knows
// that it may destroy the icons.
void XWindow::RestoreClassIcons(HWND window) {
  XMutexLock lock(WindowListMutex());
  int64_t i = FindClassIconEntry(this);
  if (i >= 0) UnlinkClassIcons(i, window);
}

// Screen coordinates, or all zeros without a window, which makes GetWidth and GetHeight return 0.
RECT XWindow::GetRect() const {
  RECT r = {0, 0, 0, 0};
  if (!hwnd || !GetWindowRect(hwnd, &r)) r = RECT{0, 0, 0, 0};
  return r;
}

int XWindow::GetWidth() const {
  RECT r = GetRect();
  return r.right - r.left;
}

int XWindow::GetHeight() const {
  RECT r = GetRect();
  return r.bottom - r.top;
}

void XWindow::Invalidate() {
  if (hwnd) InvalidateRect(hwnd, nullptr, TRUE);
}

bool XWindow::IsMinimised() const { return hwnd && IsIconic(hwnd); }

HWND XWindow::GetDlgItem(int id) const { return hwnd ? ::GetDlgItem(hwnd, id) : nullptr; }

void XWindow::EndDialog(INT_PTR result) {
  if (hwnd) ::EndDialog(hwnd, result);
}

// Horizontal and vertical dialog units depend on the width and height of the dialog's font, hence
// a function for each axis. The handle must be that of a dialog box, as MapDialogRect requires.
int XWindow::DialogUnitsToPixelsX(int n, HWND dialog) {
  RECT r = {n, 1, 1, 1};
  MapDialogRect(dialog, &r);
  return r.left;
}

int XWindow::DialogUnitsToPixelsY(int n, HWND dialog) {
  RECT r = {1, n, 1, 1};
  MapDialogRect(dialog, &r);
  return r.top;
}

// Scales a 96-DPI length, dropping the fraction: at 144 DPI, 13 becomes 1872 / 96 = 19.
int ScaleForDpi(int value) {
  if (g_scaleDpi == -1) {
    HDC dc = GetDC(nullptr);
    g_scaleDpi = dc ? GetDeviceCaps(dc, LOGPIXELSX) : 96;
    if (dc) ReleaseDC(nullptr, dc);
  }
  return value * g_scaleDpi / 96;
}

// Yields -1 until ScaleForDpi has measured the screen or SetScaleDpi has set a value.
int GetScaleDpi() { return g_scaleDpi; }
void SetScaleDpi(int dpi) { g_scaleDpi = dpi; }

int ScreenScaleTier() {
  // Scaling 100 gives a percentage: 120 DPI gives 125 and tier 1, 144 DPI gives 150 and tier 2.
  // Each limit belongs to the higher tier.
  const int s = ScaleForDpi(100);
  return s < 125 ? 0 : s < 150 ? 1 : s < 200 ? 2 : s < 300 ? 3 : 4;
}

int ScaledIconSize() {
  // One size for each tier from 0 to 4, so a new tier needs an entry here; at 144 DPI the result
  // is 24.
  static const int kSizes[] = {16, 20, 24, 32, 48};
  return kSizes[ScreenScaleTier()];
}

// With alreadyOpen set, opening, emptying and closing the clipboard are left to the caller. A
// byteCount of 0 means data is itself a global memory handle to hand over; otherwise it is text to
// copy, and the count must include the terminating null that CF_UNICODETEXT needs.
bool CopyTextToClipboard(bool alreadyOpen, const void* data, size_t byteCount) {
  if (!alreadyOpen) {
    if (!OpenClipboard(nullptr)) return false;
    EmptyClipboard();
  }
  HANDLE handle = (HANDLE)data;
  if (byteCount > 0) {
    handle = nullptr;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, byteCount);
    if (block) {
      void* p = GlobalLock(block);
      if (p) {
        memcpy(p, data, byteCount);
        GlobalUnlock(block);
        handle = block;
      } else {
        GlobalFree(block);
      }
    }
  }
  bool ok = handle && SetClipboardData(CF_UNICODETEXT, handle) != nullptr;
  // After success the system owns the block. After failure only a block allocated here is freed; a
  // handle passed in stays with the caller.
  if (byteCount > 0 && handle && !ok) GlobalFree(handle);
  if (!alreadyOpen) CloseClipboard();
  return ok;
}

XString GetWindowTextOf(HWND window) {
  XString text;
  if (!window) return text;
  int n = (int)SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
  if (n <= 0) return text;
  text.SetCapacity(n + 1);
  int got = (int)SendMessageW(window, WM_GETTEXT, n + 1, (LPARAM)text.text);
  if (got < 0) got = 0;
  // WM_GETTEXTLENGTH may report more than the text really has, so the length comes from what was
  // copied, kept within the buffer.
  if (got > n) got = n;
  text.text[got] = 0;
  // The size counts the terminator: 5 characters copied give 6.
  text.size = got + 1;
  return text;
}
