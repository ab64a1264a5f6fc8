// The uninstall window.
#include "UninstallWindow.h"

#include <commctrl.h>

#include "InstallerIds.h"
#include "InstallerState.h"
#include "RebootWindow.h"
#include "Uninstaller.h"
#include "XString.h"

// Shows the uninstall as three pages in one modal window, with the removal itself on a worker
// thread. OnOk moves from page 0 to 1 and starts UninstallWorker; the timer set in OnInit polls
// that worker, moves the progress bar, and turns to page 2 once it has ended. The page number is
// what the handlers go by: it decides whether a click starts, is ignored or closes the window. A
// silent run takes the same path without clicks.
void UninstallWindow::Run(bool reRun) {
  ClearShownAction();
  UninstallWindow window;
  window.reRun = reRun ? 1 : 0;
  window.RunModal(IDD_UNINSTALL, nullptr);
}

void UninstallWindow::OnInit() {
  ApplyLook(L"Uninstaller");
  SetText(IDC_NAME_TEXT, Installer().projectName.GetText(), 18);
  SendDlgItemMessageW(hwnd, IDC_PROGRESS, PBM_SETRANGE32, 0, 100);
  DrawPage();
  SetTimer(250, 1);
  SetForegroundWindow(hwnd);
  if (Installer().silent) OnOk();
}

void UninstallWindow::DrawPage() {
  static const wchar_t* const kHeadings[] = {L"Ready to Uninstall", L"Uninstalling",
                                             L"Uninstall Completed"};
  SetText(IDC_HEADING, kHeadings[page], 30);
  Show(IDC_RESULT_ICON, page != 1);
  Show(IDC_LINE1, page != 1);
  Show(IDC_LINE3, page == 2);
  if (page == 0) {
    SetResultIcon(IDI_QUESTION);
    SetText(IDC_LINE1, XString::FromFormat(L"Remove %s?", Installer().projectName.GetText()).GetText(),
            21);
  } else if (page == 2) {
    bool restart = Installer().uninstallRestartRequired != 0;
    SetResultIcon(IDI_INFORMATION);
    Place(IDC_RESULT_ICON, 25, restart ? 75 : 90, 50, 50);
    Place(IDC_LINE1, 85, restart ? 97 : 105, 300, 14);
    Place(IDC_LINE3, 85, restart ? 113 : 121, 300, 14);
    SetText(IDC_LINE1,
            XString::FromFormat(L"%s has been removed successfully.", Installer().projectName.GetText())
                .GetText(),
            18);
    SetText(IDC_LINE3, restart ? L"Review and click Finish to exit." : L"Click Finish to exit.", 18);
  }
  RedrawWindow(hwnd, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void UninstallWindow::OnOk() {
  // A second OK must not start a second worker, so the page changes before the thread starts.
  if (page != 0) return;
  page = 1;
  worker_.Start(UninstallWorker, hwnd, 60000);
  Show(IDOK, false);
  // Centres the 54 wide button in a width of 399: (399 - 54) / 2 gives 172.
  Place(IDCANCEL, (399 - 54) / 2, 211, 54, 16);
  Enable(IDCANCEL, false);
  Enable(IDC_CLOSE_BOX, false);
  Show(IDC_PROGRESS, true);
  DrawPage();
}

void UninstallWindow::OnTimer(UINT_PTR) {
  if (page == 1 && worker_.HasEnded()) {
    page = 2;
    SetDlgItemTextW(hwnd, IDCANCEL, L"Finish");
    Enable(IDCANCEL, true);
    Enable(IDC_CLOSE_BOX, true);
    Show(IDC_PROGRESS, false);
    if (Installer().uninstallRestartRequired) {
      restartList_.Attach(GetDlgItem(IDC_FINISH_LIST));
      restartList_.AddRow(L"Restart Computer [Required to Finalize Uninstall]", true);
    }
    DrawPage();
    // An unattended uninstall never waits for a click: with a restart
    // needed it goes on through the restart window, which restarts only
    // when "--noautoreboot" was not given.
    if (Installer().silent) {
      // Returns right after closing, so a pending closeRequested below cannot run OnClose a second
      // time.
      OnClose();
      return;
    }
  } else if (page == 1) {
    ProgressUpdate update = TakeProgress();
    if (update.changed) SendDlgItemMessageW(hwnd, IDC_PROGRESS, PBM_SETPOS, update.percent, 0);
  }
  if (closeRequested) {
    // Cleared before the call: a request made during page 1 is dropped, because OnClose refuses to
    // close while the worker runs.
    closeRequested = 0;
    OnClose();
  }
}

void UninstallWindow::OnClose() {
  if (page == 1) return;
  // The list is filled only when a restart is needed, so Count is tested before row 0 is read.
  if (page == 2 && Installer().uninstallRestartRequired && restartList_.Count() &&
      restartList_.IsChecked(0)) {
    // Stopped first, so that no tick can enter OnTimer, and through it OnClose, while the restart
    // window is open.
    KillTimer(1);
    if (RebootWindow::Run(reRun != 0, hwnd)) SetEvent(RebootEvent().handle);
  }
  EndDialog(0);
}

void UninstallWindow::OnCommand(int id, HWND control, int code) {
  InstallerWindow::OnCommand(id, control, code);
}
