/*
 * Keeps two arrays in step with a tab control's tabs and shows the page window that belongs to the
 * selected tab. Attach must come first, since AddPage does nothing without a tab control;
 * SetPageWindow then fills the slots that AddPage made. A selection notification reaches
 * OnOwnerMessage, which switches the page before it calls the handler.
 */
#include "XTabPage.h"

void XTabPage::OnSelChange(int) {}
void XTabPage::OnSelChanging(int) {}

// ---- Tabs and their pages ----

void XTabPage::Attach(HWND tabWindow, XWindow* form) {
  tab = tabWindow;
  owner = form;
}

void XTabPage::AddPage(const wchar_t* text, int image) {
  if (!tab) return;
  TCITEMW item = {};
  item.mask = TCIF_TEXT;
  item.pszText = const_cast<wchar_t*>(text ? text : L"");
  if (image != -1) {
    item.mask |= TCIF_IMAGE;
    item.iImage = image;
  }
  int index = (int)SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0);
  SendMessageW(tab, TCM_INSERTITEMW, index, (LPARAM)&item);
  // The tab is inserted at the end, so the null entries added here get the same index as the tab.
  pageValues.Add(nullptr);
  pageWindows.Add(nullptr);
}

void XTabPage::SetPageWindow(int index, HWND page) {
  if (index >= 0 && index < pageWindows.GetCount()) pageWindows.SetAt(index, page);
}

HWND XTabPage::GetPageWindow(int index) const {
  if (index < 0 || index >= pageWindows.GetCount()) return nullptr;
  return (HWND)pageWindows.GetAt(index);
}

void XTabPage::PlacePage(HWND pageWindow) {
  if (!tab || !pageWindow) return;
  RECT r;
  GetWindowRect(tab, &r);
  // MoveWindow takes coordinates of the page's parent, so the page must be a sibling of the tab
  // control.
  MapWindowPoints(nullptr, GetParent(tab), (POINT*)&r, 2);
  SendMessageW(tab, TCM_ADJUSTRECT, FALSE, (LPARAM)&r);
  MoveWindow(pageWindow, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
}

// A tab without a page window shows nothing and leaves the pages as they are.
void XTabPage::ShowSelectedPage() {
  int selected = GetCurSel();
  HWND page = GetPageWindow(selected);
  if (!page) return;
  PlacePage(page);
  ShowWindow(page, SW_SHOW);
  for (int64_t i = 0; i < pageWindows.GetCount(); ++i) {
    HWND other = (HWND)pageWindows.GetAt(i);
    if (other && other != page) ShowWindow(other, SW_HIDE);
  }
  InvalidateRect(page, nullptr, TRUE);
}

int XTabPage::GetCurSel() const {
  return tab ? (int)SendMessageW(tab, TCM_GETCURSEL, 0, 0) : -1;
}

// ---- The form's messages ----

LRESULT XTabPage::OnOwnerMessage(HWND, UINT message, WPARAM, LPARAM lParam, uint32_t* handled) {
  *handled = 0;
  if (message != WM_NOTIFY || !lParam || !tab) return 0;
  NMHDR* header = (NMHDR*)lParam;
  if (header->hwndFrom != tab) return 0;
  if (header->code == TCN_SELCHANGE) {
    *handled = 1;
    ShowSelectedPage();
    OnSelChange(GetCurSel());
  } else if (header->code == TCN_SELCHANGING) {
    *handled = 1;
    // Sent before the switch, so the handler gets the tab being left; the 0 returned below lets
    // the switch go on.
    OnSelChanging(GetCurSel());
  }
  return 0;
}
