#include "XSubClassCtrl.h"

#include "ModuleActivation.h"

XMutex& SubclassMutex() {
  static XMutex mutex;
  return mutex;
}

XSubClassCtrl::~XSubClassCtrl() { Detach(); }

LRESULT XSubClassCtrl::OnMessage(HWND, UINT, WPARAM, LPARAM, uint32_t*) { return 0; }

void XSubClassCtrl::Attach(HWND control) {
  Detach();
  if (!control) return;
  XMutexLock lock(SubclassMutex());
  hwnd = control;
  SetWindowLongPtrW(control, GWLP_USERDATA, (LONG_PTR)this);
  oldProc = (WNDPROC)SetWindowLongPtrW(control, GWLP_WNDPROC, (LONG_PTR)SubclassProc);
  if (!oldProc) {
    SetWindowLongPtrW(control, GWLP_USERDATA, 0);
    hwnd = nullptr;
  }
}

void XSubClassCtrl::Detach() {
  if (!hwnd) return;
  XMutexLock lock(SubclassMutex());
  // Another thread may have detached the object while this one waited.
  if (!hwnd) return;
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
  SetWindowLongPtrW(hwnd, GWLP_WNDPROC, (LONG_PTR)oldProc);
  hwnd = nullptr;
}

LRESULT CALLBACK XSubClassCtrl::SubclassProc(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
  ModuleActivation activation;
  XMutexLock lock(SubclassMutex());
  XSubClassCtrl* self = (XSubClassCtrl*)GetWindowLongPtrW(window, GWLP_USERDATA);
  // An object that is no longer attached to this control (its word is
  // stale) is treated as absent.
  if (!self || !self->oldProc || self->hwnd != window) return 0;
  // The procedure that belongs to this control, taken before the handler
  // runs: a handler may detach the object or move it to another control, and
  // then its oldProc is no longer this control's.
  WNDPROC ownProc = self->oldProc;
  uint32_t flag = 0;
  LRESULT result = self->OnMessage(window, message, wParam, lParam, &flag);
  if (flag) return result;
  XSubClassCtrl* now = (XSubClassCtrl*)GetWindowLongPtrW(window, GWLP_USERDATA);
  if (now == self && self->hwnd == window) return CallWindowProcW(self->oldProc, window, message, wParam, lParam);
  // Detached during the handler: the control has its own procedure back, and
  // the message goes there rather than to whatever the object now wraps.
  return CallWindowProcW(ownProc, window, message, wParam, lParam);
}
