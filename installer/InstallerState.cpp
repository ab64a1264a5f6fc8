// The installer's process-wide state: the record and its only writers.
#include "InstallerState.h"

namespace {

// Holds the run's one record: setters fill it from the arguments and the script, then the workers
// report events and progress into it. Flags and counts that cross threads are atomic, while the
// action text and the bar's numbers change together under one lock. A window's timer empties that
// progress with TakeProgress, which hands out each change once.
InstallerState gInstaller;

// Guards currentAction, shownAction and the progress fields.
XMutex& ProgressLock() {
  static XMutex lock;
  return lock;
}

}  // namespace

const InstallerState& Installer() { return gInstaller; }

XEvent& RebootEvent() {
  // If Create left no handle, the next call tries again.
  static XEvent event;
  if (!event.handle) event.Create(L"evtReRunInstallAsUninstallReboot");
  return event;
}

// A required restart does not count against success.
bool InstallSucceeded() { return !gInstaller.abortRequested && !gInstaller.scriptStopped; }

// ---- The run's start ----

void SetInstance(HINSTANCE instance) { gInstaller.instance = instance; }
void SetArguments(const XString& arguments) { gInstaller.arguments = arguments; }
void SetSilent(bool silent) { gInstaller.silent = silent ? 1 : 0; }
void SetAutoReboot(bool autoReboot) { gInstaller.autoReboot = autoReboot ? 1 : 0; }
void SetWow64(bool isWow64) { gInstaller.isWow64 = isWow64 ? TRUE : FALSE; }
void SetPackage(SetupPackage* setup) { gInstaller.setup = setup; }
void SetExchangeFile(const XString& path) { gInstaller.exchangeFilePath = path; }
void SetParentProcess(HANDLE parent) { gInstaller.parentProcess = parent; }

// ---- The script's values ----

void SetProject(const XString& name) {
  gInstaller.projectName = name;
  gInstaller.caption.Format(L"%s Installer", name.GetText());
}

// SetProject writes the caption too, so a caption of its own has to be set after the project's
// name.
void SetCaption(const XString& caption) { gInstaller.caption = caption; }
void SetProgramVersion(const XString& version) { gInstaller.programVersion = version; }
void SetPublisher(const XString& publisher) { gInstaller.publisher = publisher; }
void SetInstallFolder(const XString& folder) { gInstaller.installFolder = folder; }

void SetSaveInstallPath(const XString& valueName) {
  gInstaller.saveInstallPath = 1;
  gInstaller.saveInstallPathName = valueName;
}

void DisableUninstall() { gInstaller.uninstallEnabled = 0; }
void DisableOfferUninstallOld() { gInstaller.offerUninstallOld = 0; }
void SetTotalSizeKiB(uint64_t kib) { gInstaller.totalSizeKiB = kib; }
void SetUse64BitFolders(bool use) { gInstaller.use64BitFolders = use ? 1 : 0; }

// ---- The uninstaller's ----

void SetUninstallTarget(const XString& recordPath, const XString& project, const XString& folder) {
  gInstaller.caption = L"UnInstaller";
  gInstaller.uninstallRecordPath = recordPath;
  gInstaller.projectName = project;
  gInstaller.installFolder = folder;
}

void MarkUninstallRestartRequired() { gInstaller.uninstallRestartRequired = 1; }

// ---- Events of a running install ----

void RequestAbort() { gInstaller.abortRequested = 1; }
void MarkScriptStopped() { gInstaller.scriptStopped = 1; }
void MarkRestartRequired() { gInstaller.restartRequired = 1; }
void MarkParentEnded() { gInstaller.parentEnded = 1; }
void CountInstalledFile() { ++gInstaller.filesInstalled; }

// Restarts the numbering, so the first CountContainerStart after it returns 1.
void StartContainerCount(int32_t total) {
  gInstaller.containerCurrent = 0;
  gInstaller.containerTotal = total;
}

int32_t CountContainerStart() { return ++gInstaller.containerCurrent; }

void StartFinishCount(HWND owner) {
  gInstaller.finishOwner = owner;
  gInstaller.finishActionsDone = 0;
}

void CountFinishAction() { ++gInstaller.finishActionsDone; }

// ---- Progress ----

void SetCurrentAction(const wchar_t* text) {
  XMutexLock lock(ProgressLock());
  gInstaller.currentAction = text;
  // Set under the same lock as the text, so a take never sees the mark without the new action.
  gInstaller.progressChanged = 1;
}

void SetProgress(int32_t current, int32_t total) {
  XMutexLock lock(ProgressLock());
  gInstaller.progressCurrent = current;
  gInstaller.progressTotal = total;
  gInstaller.progressChanged = 1;
}

// Without a change the update comes back with an empty action and 0 percent, so the caller has to
// test changed before it draws.
ProgressUpdate TakeProgress() {
  XMutexLock lock(ProgressLock());
  ProgressUpdate update;
  if (!gInstaller.progressChanged) return update;
  gInstaller.progressChanged = 0;
  update.changed = true;
  // An action set again with the same text, or a mere move of the bar, leaves actionChanged false.
  if (gInstaller.currentAction != gInstaller.shownAction) {
    gInstaller.shownAction = gInstaller.currentAction;
    update.actionChanged = true;
  }
  update.action = gInstaller.shownAction;
  int32_t total = gInstaller.progressTotal;
  // A total of 0 means no known length and gives 0 percent; 3 of 8 gives 300 / 8 = 37, rounded
  // down.
  update.percent = total ? gInstaller.progressCurrent * 100 / total : 0;
  return update;
}

// This does not mark progress as changed: the action is reported as new at the first take after
// the next SetCurrentAction or SetProgress.
void ClearShownAction() {
  XMutexLock lock(ProgressLock());
  gInstaller.shownAction = L"";
}

XString ShownAction() {
  XMutexLock lock(ProgressLock());
  return gInstaller.shownAction;
}

// The instance, package pointer, Windows kind and arguments are carried over; the rest returns to
// its defaults. The progress lock is not taken, so no worker or window may be running.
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
