#pragma once
// XWindow: the base of every form, settings page and popup of the system.
// One object wraps one window; every message of that window goes through one
// dispatcher that turns it into a call of a virtual handler.
#include <windows.h>
#include <cstdint>

#include "XMutex.h"
#include "XLists.h"
#include "XString.h"

// One started timer of a window (the list keeps no names).
struct XTimerRecord {
  UINT_PTR id = 0;
};

class XWindow {
 public:
  uint32_t handled;  // reset for every dispatched message; 1 claims it
  HWND hwnd;         // null while the object has no window
  uint8_t isDialog;  // 1: made from a template, results go through DWLP_MSGRESULT
  HCURSOR cursor;    // owned; destroyed by the destructor
  HICON bigIcon;     // owned copies made by SetIcons
  HICON smallIcon;
  XString className;  // class registered by CreateWnd; empty for dialogs
  XKeyedList<XTimerRecord> timers;
  XMutex timerLock;  // guards timers; held while OnTimer runs

  XWindow();
  virtual ~XWindow();
  XWindow(const XWindow&) = delete;
  XWindow& operator=(const XWindow&) = delete;

  // Handlers, in the order of the dispatch table. "clears" handlers set
  // handled to 0 in the base; the button handlers and OnCommand keep it set.
  virtual void OnActivate(HWND other, int minimised, int state);
  virtual void OnClose();
  virtual void OnContextMenu(HWND window, int x, int y);
  virtual void OnCommand(int id, HWND control, int code);
  virtual void OnInit();
  virtual void OnDestroy();
  virtual void OnDeactivate(HWND other, int minimised);
  virtual void OnDrawItem(HWND item, int id, DRAWITEMSTRUCT* dis);
  virtual void OnEraseBackground(HDC dc);
  virtual void OnHide(uint32_t status);
  virtual void OnKeyDown(uint32_t wParam, uint32_t lParam);
  virtual void OnKeyUp(uint32_t wParam, uint32_t lParam);
  virtual void OnChar(wchar_t c);
  virtual void OnMouseDown(int x, int y, UINT message, uint32_t keys);
  virtual void OnMouseUp(int x, int y, UINT message, uint32_t keys);
  virtual void OnMouseMove(int x, int y, uint32_t keys);
  virtual void OnMouseWheel(int x, int y, int delta, int keys);
  virtual void OnMove(int x, int y);
  virtual LRESULT OnNotify(NMHDR* header);
  virtual void OnPaint();
  virtual void OnShow(uint32_t status);
  virtual void OnSize(int width, int height, uint32_t type);
  virtual void OnSysCommand(uint32_t command);
  virtual void OnTimer(UINT_PTR id);
  virtual LRESULT OnCtlColorStatic();
  virtual LRESULT OnCtlColorDialog();
  virtual LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                            uint32_t* handledFlag);
  virtual void OnOk();
  virtual void OnCancel();
  virtual void OnAbort();
  virtual void OnCloseButton();
  virtual void OnHelp();
  virtual void OnIgnore();
  virtual void OnNo();
  virtual void OnRetry();
  virtual void OnYes();

  // Lifetime and registration.
  void Register(HWND window, bool dialog);
  static XWindow* FromHandle(HWND window);
  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static INT_PTR CALLBACK DialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT DispatchToHandlers(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // Modal: the value given to EndDialog (-1 when the dialog could not be
  // made); modeless: 1 when made, else 0.
  INT_PTR ShowDialog(int resourceId, HWND parent, bool modal);
  void CreateWnd(const RECT& rect, DWORD style, DWORD exStyle, HWND parent);
  void Destroy();

  // Timers.
  UINT_PTR SetTimer(UINT elapseMs, UINT_PTR id);
  void KillTimer(UINT_PTR id);

  // Position, size and look; each does nothing without a window.
  void SetPos(int x, int y, int width, int height);  // -12345 keeps a value
  void Move(int x, int y);
  void CenterOnDesktop();
  void SetIcons(HICON big, HICON small);  // takes ownership of both
  RECT GetRect() const;
  int GetWidth() const;
  int GetHeight() const;
  void Invalidate();
  bool IsMinimised() const;
  HWND GetDlgItem(int id) const;
  void EndDialog(INT_PTR result);
  static int DialogUnitsToPixelsX(int n, HWND dialog);
  static int DialogUnitsToPixelsY(int n, HWND dialog);

  // Module whose resources and classes the framework uses: the deliverable
  // this code is linked into (the program, or a plug-in library).
  static HINSTANCE Module();

 private:
  void RestoreClassIcons(HWND window);
};

// Value kept by SetPos/Move to mean "unchanged".
constexpr int XWND_KEEP = -12345;

// value x horizontal logical DPI / 96, truncating toward zero; the DPI is read
// once per process.
int ScaleForDpi(int value);
// The cached screen DPI; -1 until ScaleForDpi first reads it. Setting it (or
// setting -1 to read the screen again) serves tests and callers that must
// scale for another screen.
int GetScaleDpi();
void SetScaleDpi(int dpi);
// The screen-scale tier that picks among images and icon sizes made for
// five scales: 0 to 4 for 100, 125, 150, 200 and 300 % (ScaleForDpi(100)
// below 125, below 150, below 200, below 300, and the rest).
int ScreenScaleTier();
// The small-icon size of the tier: 16, 20, 24, 32 or 48 pixels.
int ScaledIconSize();

// Puts UTF-16 text on the clipboard. byteCount 0 hands data itself over as the
// clipboard handle. Returns whether SetClipboardData succeeded.
bool CopyTextToClipboard(bool alreadyOpen, const void* data, size_t byteCount);

// A window's whole text; empty for a null window.
XString GetWindowTextOf(HWND window);

// The process-wide window list (order of registration) and its mutex; the
// tooltip thread takes the mutex, always after its own list mutex.
XPtrArray& WindowList();
XMutex& WindowListMutex();
