#pragma once
// The install worker: offers to remove an older version, performs the
// script's actions in order and registers the installed libraries.
#include <windows.h>
#include <cstdint>

#include "XEvent.h"
#include "XLists.h"
#include "XString.h"

// A shortcut the script offers on the finish page instead of making it.
struct IconOption {
  uint8_t checked = 0;
  XString shortcutPath, targetPath, arguments, label;
};
// A program the script offers to run on the finish page.
struct RunOption {
  uint8_t checked = 0;
  XString programPath, parameters;
  uint8_t wait = 0;
  XString label;
};
XOwnedList<IconOption>& IconOptions();
XOwnedList<RunOption>& RunOptions();

// The worker's routine; argument: the window that owns its message boxes (or
// null). The result tells whether the install succeeded (InstallSucceeded).
uint32_t InstallWorker(XEvent* stopEvent, void* ownerWindow);

// The label of an optional action: the option line from its twelfth
// character; false for a mandatory one (no "Optional - " in the line).
bool OptionalLabel(const XString& optionLine, XString& label);
// One "[Registry]" command.
void ApplyRegistryCommand(const XString& hive, const XString& key, const XString& type,
                          const XString& valueName, const XString& data, HWND owner);
// The hive of a script hive word; null for an unknown one.
HKEY HiveFromWord(const XString& word);
