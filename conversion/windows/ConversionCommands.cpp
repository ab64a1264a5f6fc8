// The conversion window's commands: the Options menu (owner-drawn, rebuilt
// before every showing so that its marks follow the members and the stored
// values), Pause, and Cancel with its question.
#include <windows.h>

#include "ConversionWindow.h"
#include "Finishing.h"
#include "ProductCaption.h"
#include "Registry.h"
#include "resource.h"

void frmConverting::OnClose() {
  if (run_.State() == kStateFinished)
    CloseConversionWindow();
  else
    ConfirmCancel();
}

void frmConverting::ConfirmCancel() {
  // The box pumps messages: the timer goes on and the run may end meanwhile.
  const int answer = MessageBoxW(hwnd, L"Cancel Conversion?", kProductCaption,
                                 MB_YESNO | MB_ICONQUESTION);
  if (answer == IDYES && run_.State() != kStateFinished) StartCancelling();
}

void frmConverting::StartCancelling() {
  // Unchecked without a command: the next tick tells every slot that the
  // run goes on, and is cancelled, so the children resume and are stopped.
  if (IsPaused()) {
    SendDlgItemMessageW(hwnd, IDC_CONV_PAUSE, BM_SETCHECK, BST_UNCHECKED, 0);
    run_.Resume(GetTickCount());
  }
  run_.StartCancelling();
}

void frmConverting::OnCommand(int id, HWND, int code) {
  // A command of the menu may come before it was ever shown.
  if (!optionsMenu.menuHandle) BuildOptionsMenu();
  if (id >= IDM_ENCODER_COUNT_BASE + 1 && id <= IDM_ENCODER_COUNT_BASE + run_.MaxEncoders()) {
    // The next tick shows the added rows; dispatch uses the new number.
    run_.SetWantedEncoders(id - IDM_ENCODER_COUNT_BASE);
    return;
  }
  const int32_t action = AfterConversionActionForCommand(id);
  if (action >= 0) {
    afterConversionAction = (uint32_t)action;
    CheckAfterConversionItems();
    return;
  }
  switch (id) {
    case IDCANCEL:  // Esc closes only a finished run.
      if (run_.State() == kStateFinished) CloseConversionWindow();
      break;
    case IDC_CONV_OPTIONS:
      if (code == BN_CLICKED) ShowOptionsMenu();
      break;
    case IDC_CONV_PAUSE:
      if (code == BN_CLICKED) PauseClicked();
      break;
    case IDC_CONV_CANCEL:
      if (code == BN_CLICKED) OnClose();
      break;
    case IDM_PRIORITY_ABOVE_NORMAL: SetPriority(1); break;
    case IDM_PRIORITY_NORMAL: SetPriority(0); break;
    case IDM_PRIORITY_BELOW_NORMAL: SetPriority(2); break;
    case IDM_PRIORITY_IDLE: SetPriority(3); break;
    case IDM_SKIP_FINISHED: ToggleSkipFinished(); break;
    case IDM_VIEW_LOGS:
      // Modeless: the run goes on while the user reads.
      errorsInfo.Show(&run_.ErrorResults(), &run_.InfoResults(), false, hwnd, false);
      break;
    case IDM_DISPLAY_ERRORS: ToggleLogItem(IDM_DISPLAY_ERRORS, L"Wkv-NoDisplayError", false); break;
    case IDM_DISPLAY_INFO: ToggleLogItem(IDM_DISPLAY_INFO, L"Wkv-DisplayInfo", true); break;
    default: break;
  }
}

void frmConverting::ShowOptionsMenu() {
  BuildOptionsMenu();
  HMENU popup = OptionsPopup();
  HWND button = GetDlgItem(IDC_CONV_OPTIONS);
  if (!popup || !button) return;
  RECT r;
  GetWindowRect(button, &r);
  TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, r.left,
                 r.top + DialogUnits(hwnd, 0, 14).y, 0, hwnd, nullptr);
}

void frmConverting::PauseClicked() {
  if (IsPaused()) {
    run_.Pause(GetTickCount());
    taskbarList.SetState(hwnd, TBPF_PAUSED);
  } else {
    run_.Resume(GetTickCount());
    taskbarList.SetState(hwnd, TBPF_NORMAL);
  }
}

void frmConverting::SetPriority(uint32_t level) {
  run_.SetPriority(level);
  SavePriority();
}

void frmConverting::ToggleSkipFinished() {
  skipFinishedMessage = ToggleSkipFinishedMessage(skipFinishedMessage);
  if (HMENU popup = OptionsPopup())
    CheckMenuItem(popup, IDM_SKIP_FINISHED,
                  MF_BYCOMMAND | (skipFinishedMessage ? MF_CHECKED : MF_UNCHECKED));
  optionsMenu.UpdateItem(IDM_SKIP_FINISHED, nullptr);
}

// The two log items flip their mark; the stored value says "shown" for the
// information log and "not shown" for the error log.
void frmConverting::ToggleLogItem(int id, const wchar_t* valueName, bool setMeansShown) {
  HMENU popup = OptionsPopup();
  const bool was = popup && (GetMenuState(popup, id, MF_BYCOMMAND) & MF_CHECKED) != 0;
  const bool shown = !was;
  RegWriteDword(shown == setMeansShown ? 1 : 0, valueName, nullptr, nullptr);
  if (popup) CheckMenuItem(popup, id, MF_BYCOMMAND | (shown ? MF_CHECKED : MF_UNCHECKED));
  optionsMenu.UpdateItem(id, nullptr);
}

void frmConverting::BuildOptionsMenu() {
  optionsMenu.Load(IDM_CONV_OPTIONS, ScaleForDpi(16), ScaleForDpi(16));
  HMENU popup = OptionsPopup();
  if (!popup) return;
  CheckMenuItem(popup, IDM_SKIP_FINISHED,
                MF_BYCOMMAND | (skipFinishedMessage ? MF_CHECKED : MF_UNCHECKED));
  optionsMenu.UpdateItem(IDM_SKIP_FINISHED, nullptr);
  CheckAfterConversionItems();
  SavePriority();
  CheckMenuItem(popup, IDM_DISPLAY_INFO,
                MF_BYCOMMAND | (InformationLogWanted() ? MF_CHECKED : MF_UNCHECKED));
  optionsMenu.UpdateItem(IDM_DISPLAY_INFO, nullptr);
  CheckMenuItem(popup, IDM_DISPLAY_ERRORS,
                MF_BYCOMMAND | (ErrorLogWanted() ? MF_CHECKED : MF_UNCHECKED));
  optionsMenu.UpdateItem(IDM_DISPLAY_ERRORS, nullptr);
  const bool anyRecord =
      run_.ErrorResults().GetCount() > 0 || run_.InfoResults().GetCount() > 0;
  EnableMenuItem(popup, IDM_VIEW_LOGS, MF_BYCOMMAND | (anyRecord ? MF_ENABLED : MF_GRAYED));
  optionsMenu.UpdateItem(IDM_VIEW_LOGS, nullptr);
  // Each goes before the placeholder, so the counts stand in ascending order.
  for (int32_t k = 1; k <= run_.MaxEncoders(); ++k) {
    wchar_t text[64];
    wsprintfW(text, L"Using %d %s", k, k == 1 ? L"Encoder" : L"Encoders");
    MenuItemDesc item;
    item.text = text;
    item.commandId = (uint32_t)(IDM_ENCODER_COUNT_BASE + k);
    item.checked = k == run_.WantedEncoders() ? 1 : 0;
    optionsMenu.AddItem(item, IDM_ENCODER_COUNT_PLACE, nullptr);
  }
  DeleteMenu(popup, IDM_ENCODER_COUNT_PLACE, MF_BYCOMMAND);
}

HMENU frmConverting::OptionsPopup() const {
  return optionsMenu.menuHandle ? GetSubMenu(optionsMenu.menuHandle, 0) : nullptr;
}

void frmConverting::CheckAfterConversionItems() {
  HMENU popup = OptionsPopup();
  if (!popup) return;
  for (uint32_t a = kAfterNothing; a <= kAfterRestart; ++a) {
    const int id = AfterConversionCommandForAction(a);
    CheckMenuItem(popup, id,
                  MF_BYCOMMAND | (a == afterConversionAction ? MF_CHECKED : MF_UNCHECKED));
    optionsMenu.UpdateItem(id, nullptr);
  }
}

void frmConverting::SavePriority() {
  const uint32_t priority = run_.Priority();
  RegWriteDword(priority, L"WkvPriority", nullptr, nullptr);
  HMENU popup = OptionsPopup();
  if (!popup) return;
  const int ids[4] = {IDM_PRIORITY_NORMAL, IDM_PRIORITY_ABOVE_NORMAL, IDM_PRIORITY_BELOW_NORMAL,
                      IDM_PRIORITY_IDLE};
  for (uint32_t p = 0; p < 4; ++p) {
    CheckMenuItem(popup, ids[p], MF_BYCOMMAND | (p == priority ? MF_CHECKED : MF_UNCHECKED));
    optionsMenu.UpdateItem(ids[p], nullptr);
  }
}
