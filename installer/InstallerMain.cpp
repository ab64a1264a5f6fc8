// The installer's entry and roles.
#include "InstallerMain.h"

#include <objbase.h>

#include "ContainerInstall.h"
#include "Elevation.h"
#include "Exchange.h"
#include "InstallWorker.h"
#include "InstallerMessages.h"
#include "InstallerOptions.h"
#include "InstallWindow.h"
#include "InstallerState.h"
#include "ParentProcess.h"
#include "ProgressDialog.h"
#include "SetupPackage.h"
#include "SetupScript.h"
#include "UninstallRecord.h"
#include "Uninstaller.h"

namespace {

// IsWow64Process is looked up at run time, because naming it directly would keep the program from
// loading on a Windows without it. When it is missing or fails, the state is left as it was.
void DetectWow64() {
  typedef BOOL(WINAPI * IsWow64Fn)(HANDLE, PBOOL);
  HMODULE kernel = GetModuleHandleW(L"kernel32");
  IsWow64Fn fn = kernel ? reinterpret_cast<IsWow64Fn>(reinterpret_cast<void*>(
                              GetProcAddress(kernel, "IsWow64Process")))
                        : nullptr;
  BOOL wow = FALSE;
  if (fn && fn(GetCurrentProcess(), &wow)) SetWow64(wow != FALSE);
}

}  // namespace

bool RunInstall() {
  if (!InstallWindow::Run()) return false;
  // Asked once more after the window has closed, so both the window and the shared state must
  // report success.
  return InstallSucceeded();
}

// Runs in the user's own account: starts this program again with elevated rights, waits for it and
// returns its exit code. The exchange file is created first because its path is handed over on the
// command line.
int RunAsParent() {
  ProgressDialog waiting;
  waiting.Show(L"Processing Installer");
  // On these versions the elevation prompt lets the user pick an account, so the hint is shown
  // before it.
  const OSVERSIONINFOW& v = GetWindowsVersion();
  if (!HasAdminRights() && IsWindowsXpOrLater() && v.dwMajorVersion < 6)
    InstallerMessage(nullptr,
                     L"Installer requires Administrator rights, on the next page shown, select "
                     L"'The Following User' and choose the Administrator user.",
                     MB_ICONINFORMATION);
  ExchangeFile exchange;
  if (!exchange.Create()) return 1;
  XString parameters;
  parameters.Format(L"--selfrun --IsElevated=\"%s\" %s", exchange.Path().GetText(),
                    Installer().arguments.GetText());
  DWORD code = 1;
  if (!RunElevatedAndWait(GetOwnProgramPath().GetText(), parameters.GetText(), &exchange,
                          waiting.Window(), &code))
    return 1;
  // The records are processed here after the wait, unless the restart event is set.
  if (!IsSignalled(&RebootEvent())) exchange.Process();
  return int(code);
}

int InstallerMain(HINSTANCE instance, const wchar_t* commandLine) {
  SetInstance(instance);
  XString arguments = CommandLineArguments(commandLine);
  SetArguments(arguments);
  InstallerOptions options = ReadInstallerOptions(arguments.GetText());
  if (options.silent) SetSilent(true);
  if (options.noAutoReboot) SetAutoReboot(false);
  DetectWow64();
  RebootEvent();
  // The uninstaller leaves before CoInitializeEx, so this return needs no CoUninitialize.
  if (options.uninstall) return UninstallerMain(arguments.GetText());
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  int code = 1;
  // A child that was started for elevation and still lacks the rights stops with code 1; taking
  // the parent's path again would just repeat the prompt.
  if (options.hasExchange && !HasAdminRights()) {
    InstallerMessage(nullptr,
                     L"Installer requires Administrator rights, change this account to an "
                     L"Administrator, then retry the install.",
                     MB_ICONERROR);
  } else {
    bool failed = false;
    // The elevated child's private folder is for the administrators alone.
    SetupPackage* package = new SetupPackage(instance, failed, options.hasExchange);
    SetPackage(package);
    if (!failed) {
      // On true, code has been filled in by the container's run. A child does not reach the call,
      // since its exchange option is tested first.
      if (!options.hasExchange && RunContainerInstall(&code)) {
        // A container never elevates: each sub-installer does so itself.
      } else if (options.hasExchange) {
        SetExchangeFile(options.exchangePath);
        ParentProcess parent;
        if (parent.Open()) SetParentProcess(parent.Handle());
        else MarkParentEnded();
        code = RunInstall() ? 0 : 1;
        // Cleared while parent still exists, so the state does not keep a handle whose owner is
        // gone.
        SetParentProcess(nullptr);
      } else {
        code = RunAsParent();
      }
    }
    // The state lets go of the package before it is deleted, so Installer().setup does not point
    // to freed memory.
    SetPackage(nullptr);
    delete package;
  }
  CoUninitialize();
  return code;
}
