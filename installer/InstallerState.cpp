// The installer's process-wide state.
#include "InstallerState.h"

InstallerState gInstaller;

XMutex& ProgressLock() {
  static XMutex lock;
  return lock;
}

XEvent& RebootEvent() {
  static XEvent event;
  if (!event.handle) event.Create(L"evtReRunInstallAsUninstallReboot");
  return event;
}

void SetCurrentAction(const wchar_t* text) {
  XMutexLock lock(ProgressLock());
  gInstaller.currentAction = text;
  gInstaller.progressChanged = 1;
}

void SetProgress(int32_t current, int32_t total) {
  XMutexLock lock(ProgressLock());
  gInstaller.progressCurrent = current;
  gInstaller.progressTotal = total;
  gInstaller.progressChanged = 1;
}

void ResetInstallerState() {
  HINSTANCE instance = gInstaller.instance;
  SetupPackage* setup = gInstaller.setup;
  BOOL wow = gInstaller.isWow64;
  XString arguments = gInstaller.arguments;
  gInstaller = InstallerState();
  gInstaller.instance = instance;
  gInstaller.setup = setup;
  gInstaller.isWow64 = wow;
  gInstaller.arguments = arguments;
}

bool InstallSucceeded() { return !gInstaller.abortRequested && !gInstaller.scriptStopped; }
