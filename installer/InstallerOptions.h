#pragma once
// The installer's command-line options. They are looked for in the
// arguments only (never in the program's own path): most as case-sensitive
// texts anywhere in them, "IsElevated" with its value as a parsed option.
#include "XString.h"

struct InstallerOptions {
  bool silent = false;           // "--silent" or "<Silent>"
  bool noAutoReboot = false;     // "--noautoreboot"
  bool uninstall = false;        // "--uninstall=" or "<uninstall>"
  bool sayOnRebootRerun = false; // "--sayonrebootruninst"
  bool elevatedMark = false;     // "--IsElevated" anywhere (the uninstaller's copy)
  bool hasExchange = false;      // the parsed option "IsElevated" (any case)
  XString exchangePath;          // its value
  bool force32bit = false;       // "--force32bit"
};

// The options of the arguments (the command line without the program path).
InstallerOptions ReadInstallerOptions(const wchar_t* arguments);
