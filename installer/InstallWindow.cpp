// The install window.
#include "InstallWindow.h"

#include <commctrl.h>
#include <objbase.h>
#include <shlobj.h>

#include "InstallWorker.h"
#include "InstallerIds.h"
#include "InstallerMessages.h"
#include "InstallerState.h"
#include "InstallerTables.h"
#include "LicenseWindow.h"
#include "Paths.h"
#include "PathMacros.h"
#include "RebootWindow.h"
#include "RunPrograms.h"
#include "SetupPackage.h"
#include "SetupScript.h"
#include "Shortcuts.h"
#include "UninstallRecord.h"

// RunModal blocks until one of the pages calls EndDialog. The code given to EndDialog is not
// looked at here: the result comes from installDone, which stays 0 unless ShowFinishPage has seen
// a successful install.
bool InstallWindow::Run() {
  ClearShownAction();
  InstallWindow window;
  window.RunModal(IDD_INSTALL, nullptr);
  // A confirmed Cancel ends the window while the worker may still copy: it
  // stops at its next line. The files it had put in place by then get their
  // record and their entry in the list of installed programs, so that they
  // can be removed again.
  window.worker_.Stop();
  if (Installer().filesInstalled) WriteUninstallRecord();
  return window.installDone != 0;
}

void InstallWindow::OnInit() {
  // The scan comes before anything is drawn. When it refuses, the window ends with installDone
  // still 0, so Run returns false.
  if (!PreScanScript(folderText)) {
    EndDialog(1);
    return;
  }
  ApplyLook(L"Installer");
  const InstallerState& state = Installer();
  XString name = state.projectName;
  if (!state.programVersion.IsEmpty()) name += XString::FromFormat(L" %s", state.programVersion.GetText());
  SetText(IDC_NAME_TEXT, name.GetText(), 18);
  SendDlgItemMessageW(hwnd, IDC_PROGRESS, PBM_SETRANGE32, 0, 100);
  Show(IDC_LICENSE_LINK, Installer().setup && Installer().setup->hasLicence);
  ShowFolder();
  DrawInstallPage();
  SetTimer(250, 1);
  // With nobody to press Install, a silent run starts here; the timer set just before is what
  // later notices that the worker has ended.
  if (Installer().silent) StartInstall();
  SetForegroundWindow(hwnd);
}

// Works on Installer().installFolder, not on folderText, so a caller with a new folder must call
// SetInstallFolder first. The expanded path is stored back into the state.
void InstallWindow::ShowFolder() {
  XString folder = Installer().installFolder;
  ExpandPathMacros(folder);
  SetInstallFolder(folder);
  SetDlgItemTextW(hwnd, IDC_FOLDER, folder.GetText());
  freeMB = 0;
  if (!folder.IsEmpty()) {
    // GetAt counts from 1: for "D:\Apps" the root becomes "D:\".
    wchar_t root[4] = {folder.GetAt(1), L':', L'\\', 0};
    DWORD sectors = 0, bytes = 0, freeClusters = 0, clusters = 0;
    // The cast makes the whole product 64 bits wide. 1,000,000 free clusters of 8 sectors of 512
    // bytes are 4,096,000,000 bytes, shown as 3906 MB. If the call fails, freeMB stays 0.
    if (GetDiskFreeSpaceW(root, &sectors, &bytes, &freeClusters, &clusters))
      freeMB = uint64_t(freeClusters) * sectors * bytes / 1024 / 1024;
  }
  DrawInstallPage();
}

// Sets up the controls for the current page. IDC_LINE1 and IDC_LINE2 serve several pages with
// different texts and places, so each page that uses them sets them anew. Page 3 gets its heading
// alone, as the check list is still on show.
void InstallWindow::DrawInstallPage() {
  bool licence = Installer().setup && Installer().setup->hasLicence;
  Show(IDC_LINE1, page == 0 || page == 1);
  Show(IDC_LINE2, page == 0 && licence);
  Show(IDC_SIZE_TEXT, page == 0);
  Show(IDC_LINE3, page == 2);
  Show(IDC_RESULT_ICON, page == 2);
  if (page == 0) {
    SetText(IDC_HEADING, L"Ready to Install", 30);
    SetText(IDC_LINE1, L"Install To", 20);
    SetText(IDC_LINE2, L"Terms & Conditions", 20);
    SetText(IDC_SIZE_TEXT, SizeRequirementText(Installer().totalSizeKiB, freeMB).GetText(), 12);
  } else if (page == 1) {
    SetText(IDC_HEADING, L"Installing", 30);
    Place(IDC_LINE1, 25, 106, 349, 12);
    SetText(IDC_LINE1, ShownAction().GetText(), 14);
  } else if (page == 2) {
    // Cancelled, failed, or stopped by the script's own question.
    bool aborted = !InstallSucceeded();
    SetText(IDC_HEADING, aborted ? L"Install is Incomplete" : L"Successful Install", 30);
    SetResultIcon(aborted ? IDI_ERROR : IDI_INFORMATION);
    // With a check list below, the icon and both lines sit 15 units higher (75 becomes 60, 97
    // becomes 82, 113 becomes 98).
    Place(IDC_RESULT_ICON, 25, hasOptions ? 60 : 75, 50, 50);
    Place(IDC_LINE2, 85, hasOptions ? 82 : 97, 300, 14);
    Place(IDC_LINE3, 85, hasOptions ? 98 : 113, 300, 14);
    Show(IDC_LINE2, true);
    SetText(IDC_LINE2,
            aborted ? L"Installation was not successful." : L"Installation has completed successfully.",
            18);
    SetText(IDC_LINE3, hasOptions ? L"Review and click Finish to exit." : L"Click Finish to exit.", 18);
  } else {
    SetText(IDC_HEADING, L"Processing Actions", 30);
  }
  RedrawWindow(hwnd, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

// The dialog's new style needs COM in an apartment on this thread, which InstallerMain sets up.
// The item list returned belongs to the caller, so it is freed whether or not it has a path; a
// choice without a file system path counts as no choice.
XString InstallWindow::BrowseForFolder() {
  BROWSEINFOW info = {};
  info.hwndOwner = hwnd;
  info.lpszTitle = L"Select Installation Folder";
  info.ulFlags = BIF_NEWDIALOGSTYLE | BIF_EDITBOX;
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
  if (!chosen) return XString();
  wchar_t path[MAX_PATH * 2] = {};
  bool ok = SHGetPathFromIDListW(chosen, path);
  CoTaskMemFree(chosen);
  return ok ? XString(path) : XString();
}

// The same button is Cancel at first and Finish later, so its click goes to OnClose, which decides
// by page. Install and Choose are tied to page 0, so a late click cannot start a second worker or
// move the folder during the copy.
void InstallWindow::OnCommand(int id, HWND control, int code) {
  InstallerWindow::OnCommand(id, control, code);
  if (code != BN_CLICKED) return;
  if (id == IDC_INSTALL && page == 0) {
    StartInstall();
  } else if (id == IDC_CANCEL) {
    OnClose();
  } else if (id == IDC_CHOOSE && page == 0) {
    XString chosen = BrowseForFolder();
    if (chosen.IsEmpty()) return;
    // Choosing a parent folder keeps the product's own folder name.
    folderText = ComposeChosenFolder(chosen.GetText(), folderText);
    SetInstallFolder(folderText);
    ShowFolder();
  }
}

LRESULT InstallWindow::OnNotify(NMHDR* header) {
  // NM_CLICK is the mouse and NM_RETURN the Enter key on the link.
  if (header->idFrom == IDC_LICENSE_LINK && (header->code == NM_CLICK || header->code == NM_RETURN)) {
    LicenseWindow::Run(hwnd);
    return 0;
  }
  handled = 0;
  return 0;
}

void InstallWindow::StartInstall() {
  page = 1;
  worker_.Start(InstallWorker, hwnd, 60000);
  for (int id : {IDC_FOLDER, IDC_CHOOSE, IDC_LICENSE_LINK, IDC_INSTALL}) Show(id, false);
  Show(IDC_PROGRESS, true);
  // Centres the button, 54 wide, in a width of 399: (399 - 54) / 2 gives 172.
  Place(IDC_CANCEL, (399 - 54) / 2, 211, 54, 16);
  DrawInstallPage();
}

// Called by OnTimer once the worker has ended. Setting page to 2 first keeps the next tick from
// coming here again. Drawing is held back while the controls change, and each way out turns it on
// again before DrawInstallPage repaints the window.
void InstallWindow::ShowFinishPage() {
  page = 2;
  SetDlgItemTextW(hwnd, IDC_CANCEL, L"Finish");
  Show(IDC_PROGRESS, false);
  SendMessageW(hwnd, WM_SETREDRAW, FALSE, 0);
  // Whatever was installed gets its record, so that its files can be
  // removed again even when the install did not run to its end.
  bool succeeded = InstallSucceeded();
  if (succeeded || Installer().filesInstalled) WriteUninstallRecord();
  if (!succeeded) {
    SendMessageW(hwnd, WM_SETREDRAW, TRUE, 0);
    DrawInstallPage();
    if (Installer().parentEnded && !Installer().silent)
      InstallerMessage(hwnd,
                       L"The setup program that started this install has ended, so the install "
                       L"was stopped. Run the setup again to install.",
                       MB_ICONERROR);
    // Nobody watches a silent run, and a parent that has gone waits for no
    // result: it ends, and the exit code tells.
    if (Installer().silent || Installer().parentEnded) EndDialog(1);
    return;
  }
  // Set before the optional actions run, so closing the window after them still reports a
  // successful install.
  installDone = 1;
  bool offers = RunOptions().GetCount() || IconOptions().GetCount() || Installer().restartRequired;
  if (offers) {
    hasOptions = 1;
    list_.Attach(GetDlgItem(IDC_FINISH_LIST));
    // The row order is restart, icons, programs. StartFinishActions and OnTimer find an option by
    // counting in this order, so the three must change together.
    if (Installer().restartRequired)
      list_.AddRow(L"Restart Computer [Required to Finalize Setup]", true);
    for (int64_t i = 0; i < IconOptions().GetCount(); ++i) {
      IconOption* o = IconOptions()[i];
      bool checked = ApplyBangRule(o->label);
      list_.AddRow(XString::FromFormat(L"Create Icon: %s", o->label.GetText()).GetText(), checked);
    }
    for (int64_t i = 0; i < RunOptions().GetCount(); ++i) {
      RunOption* o = RunOptions()[i];
      bool checked = ApplyBangRule(o->label);
      list_.AddRow(XString::FromFormat(L"Run Program: %s", o->label.GetText()).GetText(), checked);
    }
  }
  SendMessageW(hwnd, WM_SETREDRAW, TRUE, 0);
  DrawInstallPage();
  // RunScriptLine stores no options in a silent run, so what it leaves to do here is the restart,
  // whose row was added checked.
  if (offers && Installer().silent) StartFinishActions();
  else if (!offers && Installer().silent) EndDialog(0);
}

void InstallWindow::StartFinishActions() {
  Enable(IDC_CANCEL, false);
  Enable(IDC_CLOSE_BOX, false);
  SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  page = 3;
  // Copies the check marks into the options before the thread starts, because the thread reads the
  // options and not the control. With a restart, two icons and one program, the restart is row 0,
  // the icons are rows 1 and 2 and the program is row 3.
  int row = 0;
  bool restart = false;
  if (Installer().restartRequired) restart = list_.IsChecked(row++);
  for (int64_t i = 0; i < IconOptions().GetCount(); ++i) IconOptions()[i]->checked = list_.IsChecked(row++);
  for (int64_t i = 0; i < RunOptions().GetCount(); ++i) RunOptions()[i]->checked = list_.IsChecked(row++);
  StartFinishCount(hwnd);
  seenActions_ = 0;
  for (int r = 0; r < list_.Count(); ++r)
    if (list_.IsChecked(r)) list_.MarkRow(r, L"in progress");
  // The window pointer serves merely as a non-null flag for the restart; the thread does not use
  // it as a window.
  finisher_.Start(FinishActionsWorker, restart ? this : nullptr, 60000);
  DrawInstallPage();
}

void InstallWindow::OnTimer(UINT_PTR) {
  if (page == 1 && worker_.HasEnded()) ShowFinishPage();
  if (page == 3) {
    int done = Installer().finishActionsDone;
    // The thread counts options from 0, while a restart row pushes them down by one: with it, the
    // first finished action is row 1.
    int offset = Installer().restartRequired ? 1 : 0;
    for (; seenActions_ < done; ++seenActions_) {
      int row = seenActions_ + offset;
      // The restart is counted last. With three options it is action 3, row 4 of a list of 4, so
      // the range test drops it; without that test IsChecked would be asked about a missing row.
      if (row < list_.Count() && list_.IsChecked(row)) list_.MarkRow(row, L"done");
    }
    if (finisher_.HasEnded()) {
      SetCursor(LoadCursorW(nullptr, IDC_ARROW));
      OnClose();
      return;
    }
  }
  if (page == 1) {
    ProgressUpdate update = TakeProgress();
    if (update.changed) {
      if (update.actionChanged) SetText(IDC_LINE1, update.action.GetText(), 14);
      SendDlgItemMessageW(hwnd, IDC_PROGRESS, PBM_SETPOS, update.percent, 0);
    }
  }
  if (closeRequested) {
    // Cleared before the call, because the Cancel question runs its own message loop in which this
    // timer can tick again.
    closeRequested = 0;
    OnClose();
  }
}

// What closing means depends on the page: the ready page just ends, the installing page asks and
// requests the abort, a finish page with options starts them, and the processing page refuses
// until its thread has ended.
void InstallWindow::OnClose() {
  if (page == 1) {
    if (InstallerMessage(hwnd, L"Cancel Install?", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    RequestAbort();
    KillTimer(1);
    EndDialog(1);
    return;
  }
  if (page == 2 && hasOptions) {
    StartFinishActions();
    return;
  }
  if (page == 3 && !finisher_.HasEnded()) return;
  KillTimer(1);
  EndDialog(0);
}

uint32_t FinishActionsWorker(XEvent*, void* restart) {
  // COM is set up per thread, so the window thread's own call does not cover this one.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  for (int64_t i = 0; i < IconOptions().GetCount(); ++i) {
    IconOption* o = IconOptions()[i];
    if (o->checked) {
      ShortcutDescription d;
      d.target = o->targetPath;
      d.arguments = o->arguments;
      XString folder;
      d.workingFolder = GetFolder(o->targetPath, folder);
      d.mask = 0x0A;
      CreateShortcut(o->shortcutPath.GetText(), d);
    }
    // Counted for unchecked options too, since OnTimer turns the count into a row number and a
    // skipped entry would shift the later rows.
    CountFinishAction();
  }
  for (int64_t i = 0; i < RunOptions().GetCount(); ++i) {
    RunOption* o = RunOptions()[i];
    if (o->checked)
      RunSetupFile(o->programPath.GetText(), o->parameters.GetText(), o->wait != 0, true,
                   Installer().finishOwner);
    CountFinishAction();
  }
  if (restart) {
    // The restart comes last, after the chosen shortcuts and programs have had their turn.
    RebootWindow::Run(false, nullptr);
    CountFinishAction();
  }
  CoUninitialize();
  return 0;
}
