// Reading the installer's options.
#include "InstallerOptions.h"

#include "OptionString.h"
#include "XLists.h"

// Searches the argument text for each switch, where a non-zero result of Find means present, then
// parses the same text for the value of IsElevated. A switch is also found inside a longer word or
// another option's value.
InstallerOptions ReadInstallerOptions(const wchar_t* arguments) {
  XString args(arguments);
  InstallerOptions o;
  o.silent = args.Find(L"--silent") || args.Find(L"<Silent>");
  o.noAutoReboot = args.Find(L"--noautoreboot") != 0;
  o.uninstall = args.Find(L"--uninstall=") || args.Find(L"<uninstall>");
  o.sayOnRebootRerun = args.Find(L"--sayonrebootruninst") != 0;
  o.elevatedMark = args.Find(L"--IsElevated") != 0;
  o.force32bit = args.Find(L"--force32bit") != 0;
  XKeyedStrings parsed;
  ParseOptions(parsed, args.GetText());
  o.hasExchange = parsed.Get(L"IsElevated", o.exchangePath);
  return o;
}
