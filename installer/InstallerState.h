#pragma once
// The installer's process-wide state: one record that every piece of the
// engine reads through Installer() and that only the writers below change,
// the lock of its progress fields and the named event by which an
// uninstaller tells an install that Windows restarts.
#include <windows.h>
#include <atomic>
#include <cstdint>

#include "XEvent.h"
#include "XMutex.h"
#include "XString.h"

class SetupPackage;

// A value that one thread changes while another reads it. The record is
// reset by assigning a fresh one, so a copy takes the value.
template <typename T>
struct Shared : std::atomic<T> {
  Shared() : std::atomic<T>(T()) {}
  Shared(const Shared& other) : std::atomic<T>(other.load()) {}
  Shared& operator=(const Shared& other) {
    this->store(other.load());
    return *this;
  }
  using std::atomic<T>::operator=;
};
using SharedCount = Shared<int32_t>;
using SharedFlag = Shared<uint8_t>;

// What a window's timer draws: whether the workers changed anything since
// the last take, whether the action differs from the one last shown (it is
// then the shown one), that action and the bar's position in percent.
struct ProgressUpdate {
  bool changed = false;
  bool actionChanged = false;
  XString action;
  int32_t percent = 0;
};

// The fields that the workers and the windows share under the progress
// lock are private: only the progress calls below reach them.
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
  SharedFlag restartRequired;     // a file is replaced at the next restart
  SharedFlag abortRequested;      // cancelled or failed: the worker stops
  SharedFlag scriptStopped;       // the script was ended early (a question answered No)
  SharedFlag parentEnded;         // the elevated child's parent has gone: no records are handed over
  HANDLE parentProcess = nullptr; // the elevated child's parent, to wait on (held by InstallerMain)

 private:
  uint8_t progressChanged = 0;
  int32_t progressTotal = 0;
  int32_t progressCurrent = 0;

 public:
  SharedFlag uninstallRestartRequired;
  uint64_t totalSizeKiB = 0;
  SharedCount filesInstalled;     // files the worker has put in place
  SharedCount finishActionsDone;  // finish actions performed, the restart counted
  HWND finishOwner = nullptr;     // owner of the finish thread's message boxes
  SharedCount containerTotal;     // sub-installers a container will run
  SharedCount containerCurrent;   // sub-installers started so far
  XString projectName{L"Setup"};
  XString caption{L"Setup"};
  XString programVersion;
  XString installFolder;
  XString publisher;
  XString saveInstallPathName;
  XString exchangeFilePath;

 private:
  XString currentAction;
  XString shownAction;  // what the open window last drew

 public:
  XString uninstallRecordPath;
  XString arguments;      // the command line without the program path

 private:
  friend void SetCurrentAction(const wchar_t* text);
  friend void SetProgress(int32_t current, int32_t total);
  friend ProgressUpdate TakeProgress();
  friend void ClearShownAction();
  friend XString ShownAction();
};

// ---- Reading ----
// The one record of the process.
const InstallerState& Installer();
// "evtReRunInstallAsUninstallReboot", created (or opened) on first use.
XEvent& RebootEvent();
// True when the install ended as it should: not aborted and not stopped early.
bool InstallSucceeded();

// ---- The run's start ----
void SetInstance(HINSTANCE instance);
void SetArguments(const XString& arguments);
void SetSilent(bool silent);
void SetAutoReboot(bool autoReboot);
void SetWow64(bool isWow64);
void SetPackage(SetupPackage* setup);
// The elevated child's side of the hand-over: the parent's exchange file and
// the parent to wait on (null: none, or no longer held).
void SetExchangeFile(const XString& path);
void SetParentProcess(HANDLE parent);

// ---- The script's values ----
// The project's name and the message boxes' caption "<name> Installer".
void SetProject(const XString& name);
void SetCaption(const XString& caption);
void SetProgramVersion(const XString& version);
void SetPublisher(const XString& publisher);
void SetInstallFolder(const XString& folder);
// "[SaveInstallPath]": the folder is remembered under this value name.
void SetSaveInstallPath(const XString& valueName);
void DisableUninstall();
void DisableOfferUninstallOld();
void SetTotalSizeKiB(uint64_t kib);
void SetUse64BitFolders(bool use);

// ---- The uninstaller's ----
// The record being removed, its project and the folder it was installed to;
// the caption becomes "UnInstaller".
void SetUninstallTarget(const XString& recordPath, const XString& project, const XString& folder);
void MarkUninstallRestartRequired();

// ---- Events of a running install, from any thread ----
void RequestAbort();
void MarkScriptStopped();
void MarkRestartRequired();
void MarkParentEnded();
void CountInstalledFile();
// A container's count of sub-installers, and one more of them started (the
// new number returned).
void StartContainerCount(int32_t total);
int32_t CountContainerStart();
// The finish thread's start (the owner of its message boxes) and each
// action it has performed.
void StartFinishCount(HWND owner);
void CountFinishAction();

// ---- Progress, written by the workers, taken by the windows ----
void SetCurrentAction(const wchar_t* text);
void SetProgress(int32_t current, int32_t total);
// The progress since the last take, for a window's timer.
ProgressUpdate TakeProgress();
// A new window starts with no action shown.
void ClearShownAction();
// The action the open window last drew.
XString ShownAction();

// Back to the state of a fresh process (tests run several installs in one).
void ResetInstallerState();
