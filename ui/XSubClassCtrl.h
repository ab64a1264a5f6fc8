#pragma once
// XSubClassCtrl: base of the wrappers that see a child control's own messages
// before the control's window procedure does.
#include <windows.h>
#include <cstdint>

#include "XMutex.h"

class XSubClassCtrl {
 public:
  WNDPROC oldProc = nullptr;  // the control's procedure before subclassing (kept after Detach)
  HWND hwnd = nullptr;        // the subclassed control; null while detached

  XSubClassCtrl() = default;
  virtual ~XSubClassCtrl();
  XSubClassCtrl(const XSubClassCtrl&) = delete;
  XSubClassCtrl& operator=(const XSubClassCtrl&) = delete;

  // Sees every message of the control first; setting *handledFlag makes the
  // result final and keeps the message from the control's own procedure.
  virtual LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                            uint32_t* handledFlag);

  // While attached the control's GWLP_USERDATA holds this object.
  void Attach(HWND control);
  void Detach();

  static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};

// Guards every Attach, Detach and subclassed message; recursive for its owner.
XMutex& SubclassMutex();
