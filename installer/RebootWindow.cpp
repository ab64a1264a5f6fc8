// The restart window.
#include "RebootWindow.h"

#include "InstallerIds.h"
#include "InstallerMessages.h"
#include "InstallerState.h"
#include "InstallerTables.h"
#include "Restart.h"

// Restarts Windows after a countdown that the user can cut short or cancel. Run sets reRun before
// the window opens, because OnInit lays out the lines by it; OnInit then notes the start tick and
// starts a one-second timer. OnTimer and the "Reboot Now" button both go through Restart, which
// sets rebooted, the value Run returns.
bool RebootWindow::Run(bool reRun, HWND owner) {
  if (Installer().silent) {
    RestartWindows();
    return true;
  }
  RebootWindow window;
  window.reRun = reRun ? 1 : 0;
  window.RunModal(IDD_REBOOTING, owner);
  return window.rebooted != 0;
}

void RebootWindow::OnInit() {
  ApplyLook(Installer().projectName.GetText());
  SetText(IDC_TOP_TEXT, Installer().projectName.GetText(), 21);
  SetResultIcon(IDI_WARNING);
  // With the extra line the texts sit at 30, 58 and 78; without it at 40 and 69.
  int first = reRun ? 40 : 50;
  Place(IDC_HEADING, 95, first - 10, 210, 20);
  SetText(IDC_HEADING, L"Restarting Windows", 24);
  Show(IDC_LINE2, reRun != 0);
  if (reRun) {
    Place(IDC_LINE2, 95, first + 24 - 6, 210, 14);
    SetText(IDC_LINE2, L"Re-run install after restart", 20, 200);
  }
  Place(IDC_LINE1, 95, first + (reRun ? 44 : 25) - 6, 200, 14);
  startTick = RestartClockNow();
  DrawCountdown(40);
  SetTimer(1000, 1);
  SetForegroundWindow(hwnd);
}

void RebootWindow::DrawCountdown(int seconds) {
  if (IsMinimised()) return;
  SetText(IDC_LINE1, CountdownText(seconds).GetText(), 20);
}

void RebootWindow::Restart() {
  rebooted = 1;
  RestartWindows();
}

void RebootWindow::OnTimer(UINT_PTR) {
  // The time left comes from the clock, so late or missed ticks do not stretch the wait. Zero is
  // still drawn; the restart comes with the first negative value.
  int left = CountdownLeft(startTick, RestartClockNow());
  if (left >= 0) {
    DrawCountdown(left);
    return;
  }
  KillTimer(1);
  Restart();
  DrawCountdown(0);
}

void RebootWindow::OnCommand(int id, HWND control, int code) {
  InstallerWindow::OnCommand(id, control, code);
  if (code != BN_CLICKED) return;
  if (id == IDC_REBOOT_NOW) {
    DrawCountdown(0);
    Restart();
  } else if (id == IDC_CANCEL_REBOOT) {
    // The message box keeps dispatching messages, so a running timer could restart Windows before
    // the user answers.
    KillTimer(1);
    int answer = InstallerMessageCaptioned(
        hwnd, L"Cancel reboot?\r\n\r\nWindows will require restarting to finalize install.",
        Installer().projectName.GetText(), MB_YESNO | MB_ICONQUESTION);
    if (answer == IDYES) {
      EndDialog(0);
      return;
    }
    // The time spent on the question counts: past 40 s the next tick restarts.
    SetTimer(1000, 1);
  }
}
