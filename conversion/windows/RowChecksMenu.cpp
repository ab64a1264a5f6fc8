/*
 * Rebuilds a three-command popup for each showing, tracks it over the owner, empties it and hands
 * the chosen id back, so the caller runs the command once the menu is gone.
 */
#include "RowChecksMenu.h"

#include "XWindow.h"

void BuildRowChecksMenu(OwnerDrawMenu& menu, const RowChecksMenuIds& ids) {
  menu.Clear();
  menu.menuHandle = CreatePopupMenu();
  menu.ownsMenu = 1;
  menu.iconWidth = menu.iconHeight = ScaleForDpi(16);
  // Without a menu handle no items are added, and ShowRowChecksMenu then returns 0, as when
  // nothing is chosen.
  if (!menu.menuHandle) return;
  const int size = menu.iconWidth;
  struct Entry {
    uint32_t id;
    const wchar_t* text;
    int icon;  // 0: none
  };
  // Each item is added at the top, so the list runs from the bottom up.
  const Entry entries[] = {
      {ids.uniqueNames, L"Give All Unique Filenames (Append Time & Date)", 0},
      {ids.uncheckAll, L"Uncheck All", ids.uncheckIcon},
      {ids.checkAll, L"Check All", ids.checkIcon},
  };
  for (const Entry& e : entries) {
    MenuItemDesc desc;
    desc.text = e.text;
    desc.commandId = e.id;
    HICON icon = e.icon ? (HICON)LoadImageW(XWindow::Module(), MAKEINTRESOURCEW(e.icon),
                                            IMAGE_ICON, size, size, 0)
                        : nullptr;
    menu.AddItem(desc, 0, icon);
    // The item's look keeps its own copy.
    if (icon) DestroyIcon(icon);
  }
  MenuItemDesc separator;
  separator.separator = 1;
  // The unique-names id marks the place, so the order becomes Check All, Uncheck All, separator,
  // Give All Unique Filenames.
  menu.InsertItem(0, ids.uniqueNames, separator);
}

uint32_t ShowRowChecksMenu(OwnerDrawMenu& menu, const RowChecksMenuIds& ids, HWND owner, POINT at) {
  BuildRowChecksMenu(menu, ids);
  const uint32_t chosen = menu.menuHandle ? TrackPopupMenuAt(menu.menuHandle, owner, at) : 0;
  menu.Clear();
  return chosen;
}
