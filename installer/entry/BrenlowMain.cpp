// Brenlow.exe: the installer engine.
#include <windows.h>

#include "InstallerMain.h"
#include "InstallerMessages.h"
#include "LibrarySearch.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  // Before anything can load a library: the program imports only libraries
  // the system always takes from its own folder; any other is loaded later
  // and then found in the system folder alone.
  RestrictLibrarySearch();
  // XFile's boxes go through the installer's one message function too.
  SetInstallerMessageHandler(nullptr);
  return InstallerMain(instance, GetCommandLineW());
}
