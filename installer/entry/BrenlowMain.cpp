// Brenlow.exe: the installer engine.
#include <windows.h>

#include "InstallerMain.h"
#include "InstallerMessages.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  // XFile's boxes go through the installer's one message function too.
  SetInstallerMessageHandler(nullptr);
  return InstallerMain(instance, GetCommandLineW());
}
