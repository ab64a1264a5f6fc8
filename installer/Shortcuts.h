#pragma once
// Shortcut files: making one, and reading the target of an existing one.
#include <windows.h>
#include <cstdint>

#include "XString.h"

struct ShortcutDescription {
  XString target;
  uint32_t mask = 0;  // 1 description, 2 arguments, 4 icon, 8 working folder, 0x10 hotkey, 0x20 show
  XString description;
  XString arguments;
  XString iconPath;
  int32_t iconIndex = 0;
  XString workingFolder;
  int32_t showCommand = SW_SHOWNORMAL;
  uint16_t hotkey = 0;
};

// Saves a shortcut at the path (macros expanded in every path), creating its
// folders. COM must be started on the calling thread.
HRESULT CreateShortcut(const wchar_t* shortcutPath, const ShortcutDescription& description);
// The target path of an existing shortcut file (macros expanded in the
// path); false when there is none.
bool LocateInstallFromShortcut(const wchar_t* shortcutPath, XString& target);
