// The options window's life: its start, the ways out, the 500 ms timer that
// takes handed-over files, dropped files and the routing of its messages.
#include "OptionsWindow.h"

#include <shellapi.h>

#include "ConversionWindow.h"
#include "Formatting.h"
#include "CodecSettings.h"
#include "HeaderBanner.h"
#include "IdTagPass.h"
#include "ListRenameWindow.h"
#include "OptionString.h"
#include "ShellOpen.h"
#include "options_window_res.h"

namespace {

const int kCloseStrips[5] = {IDB_OPTIONS_CLOSE_100, IDB_OPTIONS_CLOSE_125, IDB_OPTIONS_CLOSE_150,
                             IDB_OPTIONS_CLOSE_200, IDB_OPTIONS_CLOSE_300};
const int kHelpStrips[5] = {IDB_OPTIONS_HELP_100, IDB_OPTIONS_HELP_125, IDB_OPTIONS_HELP_150,
                            IDB_OPTIONS_HELP_200, IDB_OPTIONS_HELP_300};

// The window's timer of its own; the button group's hover timer has another id.
constexpr UINT_PTR kOptionsTimer = 1;

}  // namespace

XString OptionsWindowTitle() { return GetProductTitle(); }

XString CodecDownloadUrl() { return TRV_CODEC_DOWNLOAD_URL; }

void frmConvertToOpt::_CmdClose::OnClick(int) {
  if (requested) *requested = true;
}

void frmConvertToOpt::_cmdHelp::OnClick(int) {
  XString page;
  GetProgramFolder(page);
  page += kOptionsHelpPage;
  OpenWithShell(page.GetText());
}

frmConvertToOpt::frmConvertToOpt(SourceFileList& files, const OptionsWindowValues& given)
    : sourceFiles(files), values(given) {
  handOverEvent.Create(nullptr);
  encoderList.owner = this;
  closeButton.requested = &closeRequested;
}

frmConvertToOpt::~frmConvertToOpt() { Destroy(); }

INT_PTR frmConvertToOpt::ShowModal() { return ShowDialog(kOptionsDialog, nullptr, true); }

void frmConvertToOpt::OnInit() {
  const int big = GetSystemMetrics(SM_CXICON), small = GetSystemMetrics(SM_CXSMICON);
  SetIcons((HICON)LoadImageW(Module(), MAKEINTRESOURCEW(IDI_OPTIONS_PROGRAM), IMAGE_ICON, big, big, 0),
           (HICON)LoadImageW(Module(), MAKEINTRESOURCEW(IDI_OPTIONS_PROGRAM), IMAGE_ICON, small,
                             small, 0));
  SetWindowTextW(hwnd, OptionsWindowTitle().GetText());
  backgroundBrush.Create(0xFFFFFF, nullptr);
  BuildBanner();
  CreateBannerButtons(hwnd, buttons, closeButton, helpButton, banner,
                      kCloseStrips[ScreenScaleTier()], kHelpStrips[ScreenScaleTier()]);
  encoderList.Attach(GetDlgItem(kOptionsEncoderList));
  UpdateFileCount();
  FillEncoderList();
  outputList.AttachAndFill(hwnd, GetDlgItem(kOptionsOutputList));
  CreateEffectList(effectList, hwnd, 9, 197, 320, 65);
  effects.Attach(hwnd, &effectList, values.programFolder);
  SelectEncoder(true);
  DragAcceptFiles(hwnd, TRUE);
  handOverEvent.Close();
  handOverEvent.Create(kHandOverEventName);
  SetTimer(500, kOptionsTimer);
}

void frmConvertToOpt::OnDestroy() {
  TakeEncoderSettings(false);
  encoderList.Detach();
  outputList.Detach();
  effects.Detach();
  effectList.Destroy();
  buttons.DestroyAll();
  balloon.Remove();
  handled = 0;
}

// The offer, a profile command or an entry whose plug-in did not load would
// start a conversion that fails for every file: the window stays open and
// nothing is stored.
void frmConvertToOpt::OnOk() {
  if (!ChosenEntryConverts()) return;
  StoreOnLeave();
  EndDialog(1);
}

void frmConvertToOpt::OnCancel() {
  StoreOnLeave();
  EndDialog(0);
}

// Alt+F4 and the system menu leave without storing anything.
void frmConvertToOpt::OnClose() { EndDialog(0); }

void frmConvertToOpt::OnTimer(UINT_PTR id) {
  if (id != kOptionsTimer) return;
  if (closeRequested && hwnd) {
    EndDialog(0);
    return;
  }
  if (listRenameOpen) return;
  if (TakeHandedOverFiles(sourceFiles, handOverEvent)) {
    UpdateFileCount();
    SetForegroundWindow(hwnd);
  }
}

void frmConvertToOpt::UpdateFileCount() {
  SetDlgItemTextW(hwnd, kOptionsListRename,
                  FileCountCaption(CountFilesToConvert(sourceFiles)).GetText());
}

// Sources dropped anywhere on the window; a selection file dropped on the
// effect list is the effect area's (its hook takes it first).
void frmConvertToOpt::AddDroppedFiles(HDROP drop) {
  ::AddDroppedFiles(sourceFiles, drop);
  DragFinish(drop);
  UpdateFileCount();
}

LRESULT frmConvertToOpt::OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                   uint32_t* handledFlag) {
  LRESULT r = encoderList.OnOwnerMessage(window, message, wParam, lParam, handledFlag);
  if (*handledFlag) return r;
  r = buttons.OnMessage(window, message, wParam, lParam, handledFlag);
  if (*handledFlag) return r;
  r = outputList.OnOwnerMessage(window, message, wParam, lParam, handledFlag);
  if (*handledFlag) return r;
  r = effects.OnOwnerMessage(window, message, wParam, lParam, handledFlag);
  if (*handledFlag) return r;
  if (message == WM_DROPFILES) {
    AddDroppedFiles((HDROP)wParam);
    *handledFlag = 1;
    return 0;
  }
  if (message == WM_COMMAND && LOWORD(wParam) == kOptionsListRename && HIWORD(wParam) == BN_CLICKED) {
    OpenListRename();
    *handledFlag = 1;
    return 0;
  }
  return 0;
}

// The List & Rename window reads the output settings that are stored, so
// the ones shown are stored first. Hand-overs wait while it is open: it
// lists the sources as they were when it opened.
void frmConvertToOpt::OpenListRename() {
  balloon.Remove();
  const XString entry = encoderList.GetText(false);
  if (!loadedEntryName.IsEmpty()) StoreOutputSettings(loadedEntryName);
  else if (!shownEntryName.IsEmpty()) StoreOutputSettings(shownEntryName);
  ListRenameValues lr;
  ReadOutputSettings(entry.GetText(), lr.outputFolder, lr.namingTemplate);
  lr.encoderName = EncoderFromProfileEntry(entry.GetText());
  // The names listed run the same tag pass as the run's: that of the chosen
  // entry's chain, just stored above.
  lr.codecEntry = entry;
  lr.extraNamingTags = values.extraNamingTags;
  listRenameOpen = true;
  {
    frmListNRename window(sourceFiles, lr);
    window.ShowModal(hwnd);
  }
  listRenameOpen = false;
  UpdateFileCount();
}
