#pragma once
// The installer's process-wide state: one record that every piece of the
// engine reads and writes, the lock of its progress fields and the named
// event by which an uninstaller tells an install that Windows restarts.
#include <windows.h>
#include <atomic>
#include <cstdint>

#include "XEvent.h"
#include "XMutex.h"
#include "XString.h"

class SetupPackage;

// A count that one thread raises while another reads it. The record is reset
// by assigning a fresh one, so a copy takes the value.
struct SharedCount : std::atomic<int32_t> {
  SharedCount() : std::atomic<int32_t>(0) {}
  SharedCount(const SharedCount& other) : std::atomic<int32_t>(other.load()) {}
  SharedCount& operator=(const SharedCount& other) {
    store(other.load());
    return *this;
  }
  using std::atomic<int32_t>::operator=;
};

struct InstallerState {
  HINSTANCE instance = nullptr;
  SetupPackage* setup = nullptr;  // the package of this run, once built
  BOOL isWow64 = 0;               // the process runs on 64-bit Windows
  uint8_t silent = 0;             // no questions, no optional actions
  uint8_t autoReboot = 1;
  uint8_t uninstallEnabled = 1;
  uint8_t offerUninstallOld = 1;
  uint8_t saveInstallPath = 0;
  uint8_t use64BitFolders = 0;    // path macros name the 64-bit system folders
  uint8_t restartRequired = 0;    // a file is replaced at the next restart
  uint8_t abortRequested = 0;     // cancelled or failed: the worker stops
  uint8_t scriptStopped = 0;      // the script was ended early (a question answered No)
  uint8_t parentEnded = 0;        // the elevated child's parent has gone: no records are handed over
  HANDLE parentProcess = nullptr; // the elevated child's parent, to wait on (held by InstallerMain)
  uint8_t progressChanged = 0;
  int32_t progressTotal = 0;
  int32_t progressCurrent = 0;
  // The progress bar's position: progressCurrent of progressTotal in percent.
  int32_t ProgressPercent() const { return progressTotal ? progressCurrent * 100 / progressTotal : 0; }
  uint8_t uninstallRestartRequired = 0;
  uint64_t totalSizeKiB = 0;
  int32_t filesInstalled = 0;     // files the worker has put in place
  SharedCount finishActionsDone;  // finish actions performed, the restart counted
  HWND finishOwner = nullptr;     // owner of the finish thread's message boxes
  int32_t containerTotal = 0;     // sub-installers a container will run
  SharedCount containerCurrent;   // sub-installers started so far
  XString projectName{L"Setup"};
  XString caption{L"Setup"};
  XString programVersion;
  XString installFolder;
  XString publisher;
  XString saveInstallPathName;
  XString exchangeFilePath;
  XString currentAction;  // guarded by ProgressLock
  XString shownAction;
  XString uninstallRecordPath;
  XString arguments;      // the command line without the program path
};

// The one record of the process.
extern InstallerState gInstaller;
// Guards currentAction and the progress fields.
XMutex& ProgressLock();
// "evtReRunInstallAsUninstallReboot", created (or opened) on first use.
XEvent& RebootEvent();

// ---- Progress, written by the workers ----
void SetCurrentAction(const wchar_t* text);
void SetProgress(int32_t current, int32_t total);

// Back to the state of a fresh process (tests run several installs in one).
void ResetInstallerState();

// True when the install ended as it should: not aborted and not stopped early.
bool InstallSucceeded();
