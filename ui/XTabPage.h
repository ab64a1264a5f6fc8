#pragma once
// XTabPage: wrapper of a tab control whose pages are child windows of the
// form. Not subclassed: the form's OnMessage hands the form's messages to
// OnOwnerMessage, which shows the chosen tab's page and raises the handlers.
#include <windows.h>
#include <commctrl.h>

#include "XPtrArray.h"

class XWindow;

class XTabPage {
 public:
  HWND tab = nullptr;
  XPtrArray pageValues;   // one value per tab, 0 when the tab is added
  XPtrArray pageWindows;  // the page window of each tab (owned by the form), 0 until set
  XWindow* owner = nullptr;

  XTabPage() = default;
  virtual ~XTabPage() = default;
  XTabPage(const XTabPage&) = delete;
  XTabPage& operator=(const XTabPage&) = delete;

  // Handlers; each base does nothing.
  virtual void OnSelChange(int index);
  virtual void OnSelChanging(int index);

  // Tabs and their pages.
  void Attach(HWND tabWindow, XWindow* form);
  void AddPage(const wchar_t* text, int image);  // image -1: none
  void SetPageWindow(int index, HWND page);
  HWND GetPageWindow(int index) const;
  void PlacePage(HWND pageWindow);
  void ShowSelectedPage();
  int GetCurSel() const;  // -1 without a tab control

  // The form's messages.
  LRESULT OnOwnerMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                         uint32_t* handled);
};
