#pragma once
// The context menu of the windows that list one output per row (the
// overwrite window and the List & Rename window): "Check All",
// "Uncheck All" and, under a separator, "Give All Unique Filenames".
#include <windows.h>
#include <cstdint>

#include "OwnerDrawMenu.h"

struct RowChecksMenuIds {
  uint32_t checkAll, uncheckAll, uniqueNames;  // the commands
  int checkIcon, uncheckIcon;                  // icon resources
};

// Fills the menu anew with the three commands and their icons.
void BuildRowChecksMenu(OwnerDrawMenu& menu, const RowChecksMenuIds& ids);
// Shows the menu at a screen point over the owner; the chosen command or 0.
// The menu is emptied afterwards.
uint32_t ShowRowChecksMenu(OwnerDrawMenu& menu, const RowChecksMenuIds& ids, HWND owner, POINT at);
