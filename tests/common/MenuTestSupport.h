#pragma once
// Looking at a popup menu that is open on the screen: finding its window and
// reading what its items are, as the system holds them.
#include <windows.h>

#include <string>
#include <vector>

#include "OwnerDrawMenu.h"

namespace trvtest {

// The visible popup menu window, if any.
inline HWND ShownPopupMenu() {
  HWND w = nullptr;
  while ((w = FindWindowExW(nullptr, w, L"#32768", nullptr)) != nullptr)
    if (IsWindowVisible(w)) return w;
  return nullptr;
}

// What an open menu holds, item by item; separators have the id 0 and no
// entry in iconElements, which counts the icon elements of each item's
// record in `menu` (-1: no record).
struct SeenMenuItems {
  std::vector<UINT> ids;
  std::vector<std::wstring> texts;
  int notOwnerDrawn = 0;
  std::vector<int64_t> iconElements;
};

inline SeenMenuItems ReadMenuItems(HMENU handle, OwnerDrawMenu* menu) {
  SeenMenuItems seen;
  for (int i = 0; handle && i < GetMenuItemCount(handle); ++i) {
    wchar_t text[200] = {};
    MENUITEMINFOW mii = {};
    mii.cbSize = sizeof mii;
    mii.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING;
    mii.dwTypeData = text;
    mii.cch = 200;
    GetMenuItemInfoW(handle, (UINT)i, TRUE, &mii);
    if (!(mii.fType & MFT_OWNERDRAW)) ++seen.notOwnerDrawn;
    const bool separator = (mii.fType & MFT_SEPARATOR) != 0;
    seen.ids.push_back(separator ? 0 : mii.wID);
    seen.texts.push_back(text);
    if (!separator && menu) {
      OwnerDrawMenuItem* record = menu->FindRecord(mii.wID);
      seen.iconElements.push_back(record ? record->look.icons.count : -1);
    }
  }
  return seen;
}

}  // namespace trvtest
