// The conversion window: its start, the 50 ms tick that drives the run and
// shows what it reports, the finished form and the closing.
#include "ConversionWindow.h"

#include <commctrl.h>

#include "CodecDiscovery.h"
#include "Finishing.h"
#include "WindowFinishing.h"
#include "Formatting.h"
#include "Paths.h"
#include "OptionString.h"
#include "ProductCaption.h"
#include "Icons.h"
#include "EncoderSlot.h"
#include "FrameworkImages.h"
#include "XFile.h"
#include "resource.h"

namespace {

// Row control ids (status text, label), one pair per slot row.
const int32_t kRowIds[kEncoderSlotCount][2] = {
    {1017, 1025}, {1018, 1026}, {1019, 1027}, {1020, 1028}, {1033, 1032}, {1035, 1034},
    {1037, 1036}, {1039, 1038}, {1045, 1044}, {1047, 1046}, {1049, 1048}, {1051, 1050},
    {1057, 1056}, {1059, 1058}, {1061, 1060}, {1063, 1062}};

constexpr UINT_PTR kStateTimerId = 1;
constexpr uint32_t kStateTimerPeriodMs = 50;
// How long the start ahead of the window may take with a list's examination
// and jobs before the window goes up and shows them: a few hundred files fit
// (a folder of short clips), a list of thousands is left to the ticks.
constexpr DWORD kAheadBudgetMs = 300;

// Sets the flag for a tick and clears it on every way out.
class TimerBusyScope {
 public:
  explicit TimerBusyScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~TimerBusyScope() { flag_ = false; }
  TimerBusyScope(const TimerBusyScope&) = delete;
  TimerBusyScope& operator=(const TimerBusyScope&) = delete;

 private:
  bool& flag_;
};

// The run's job-end handler, on a slot's worker thread: a tick comes at once
// (posted messages go before the timer's), so that a freed slot gets its
// next job without waiting for the period.
void PostStateTick(void* window) {
  PostMessageW(static_cast<HWND>(window), WM_TIMER, kStateTimerId, 0);
}

}  // namespace

POINT DialogUnits(HWND dialog, int x, int y) {
  RECT r = {0, 0, x, y};
  if (dialog) MapDialogRect(dialog, &r);
  POINT p = {r.right, r.bottom};
  return p;
}

int32_t RowStatusControlId(int32_t row) {
  return row >= 0 && row < kEncoderSlotCount ? kRowIds[row][0] : 0;
}

int32_t RowLabelControlId(int32_t row) {
  return row >= 0 && row < kEncoderSlotCount ? kRowIds[row][1] : 0;
}

XString GetProductTitle() {
  XString title(kProductCaption);
  XString folder;
  GetProgramFolder(folder);
  XFile file;
  file.name = folder;
  file.name += L"OEM.txt";
  if (!PathExists(file.name)) return title;
  file.Open(GENERIC_READ, OPEN_EXISTING, false, true, FILE_ATTRIBUTE_NORMAL);
  XString line;
  if (file.IsOpen() && file.ReadLine(line, true)) {
    title += L": ";
    title += line;
  }
  return title;
}


// ---- Start ----

frmConverting::frmConverting(XKeyedList<SourceFileRecord>& list,
                             const ConversionRunValues& values)
    : run_(list, values), taskbarButtonCreatedMessage_(values.taskbarButtonCreatedMessage) {}

frmConverting::~frmConverting() {
  // The group lists the buttons; it lets go of them before they go.
  bannerButtons.DestroyAll();
  // A window still open from "View Current Error & Information Logs" reads
  // the run's lists: it goes before them.
  errorsInfo.Destroy();
  optionsMenu.Clear();
  effectIcons.Clear();
  if (encoderIcon) DestroyIcon(encoderIcon);
  encoderIcon = nullptr;
  backgroundBrush.Release();
  bannerImage.Release();
  bannerTab.Release();
  bannerTabMask.Release();
  rowBarImage.Release();
  overallBarImage.Release();
}

bool frmConverting::StartAhead() { return run_.StartAhead(GetProcessorCount(), kAheadBudgetMs); }

bool frmConverting::ShowModal() {
  Destroy();
  return ShowDialog(IDD_CONVERTING, nullptr, true) != -1;
}

void frmConverting::OnInit() {
  taskbarList.Release();
  dragging = 0;
  backgroundBrush.Create(RGB(255, 255, 255), nullptr);
  if (!run_.IsPrepared()) run_.Prepare(GetProcessorCount());
  overwriteAsker_ = OverwriteWindowAsker(hwnd);
  run_.SetOverwriteAsker(&overwriteAsker_);

  RenderHeaderBanner();

  HICON big = (HICON)LoadImageW(Module(), MAKEINTRESOURCEW(IDI_PROGRAM), IMAGE_ICON, 32, 32, 0);
  HICON small = (HICON)LoadImageW(Module(), MAKEINTRESOURCEW(IDI_PROGRAM), IMAGE_ICON, 16, 16, 0);
  if (big || small) SetIcons(big, small);

  afterConversionAction = 0;
  skipFinishedMessage = ReadSkipFinishedMessage();
  ShowEncoderIcon();
  ShowStartTexts();
  BindSlotRows();
  LayoutEncoderRows();

  if (!MoveToStoredPosition(hwnd)) CenterOnDesktop();

  {
    XWindowDC dc(hwnd);
    const POINT overall = DialogUnits(hwnd, 322, 8);
    const POINT bar = DialogUnits(hwnd, 284, 6);
    overallBarImage.Create(dc.dc, overall.x, overall.y);
    rowBarImage.Create(dc.dc, bar.x, bar.y);
  }
  // The menu is built when it is first needed (every showing rebuilds it);
  // the priority is stored now.
  SavePriority();
  CreateBannerButtons();
  MakePauseButtonToggle();

  SetTimer(kStateTimerPeriodMs, kStateTimerId);
  run_.SetJobEndHandler(&PostStateTick, hwnd);
  if (!run_.IsExamining()) run_.StartExamining();
  // The first tick comes as soon as the window is up rather than a period
  // later: a short list is examined by then and its first jobs go out.
  PostMessageW(hwnd, WM_TIMER, kStateTimerId, 0);
  SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
}

void frmConverting::ShowEncoderIcon() {
  IconHolder icon;
  XString dll = EncoderDllPath(run_.CodecName().GetText());
  LoadIconForEncoder(icon, run_.OutputExtension().GetText(), dll.GetText());
  if (icon.icon) encoderIcon = CopyIcon(icon.icon);
  if (encoderIcon)
    SendDlgItemMessageW(hwnd, IDC_CONV_ENCODER_ICON, STM_SETICON, (WPARAM)encoderIcon, 0);
}

void frmConverting::ShowStartTexts() {
  shownTitle = GetProductTitle();
  SetWindowTextW(hwnd, shownTitle.GetText());
  SetDlgItemTextW(hwnd, IDC_CONV_SPEED, L"");
  SetDlgItemTextW(hwnd, IDC_CONV_ELAPSED, L"");
  SetDlgItemTextW(hwnd, IDC_CONV_REMAINING, L"");
  const int32_t jobCount = run_.JobCount();
  XString line(L"Converting ");
  line += FormatGroupedNumber((int64_t)jobCount);
  line += jobCount == 1 ? L" File to " : L" Files to ";
  line += run_.CodecName();
  SetControlText(IDC_CONV_TITLE, shownFileLine, line);
  FitTitleLine();
  LoadEffectIcons(run_.EffectChain());
}

// Every slot shows its status and bar in its own row; with one encoder no
// row is shown at all. A slot may already run a job handed out ahead.
void frmConverting::BindSlotRows() {
  const POINT bar = DialogUnits(hwnd, 284, 6);
  const int32_t count = run_.WantedEncoders();
  for (int32_t i = 0; i < kEncoderSlotCount && i < run_.Slots().GetCount(); ++i) {
    const POINT at = DialogUnits(hwnd, 48, 87 + 25 * i);
    const bool hide = i == 0 ? count <= 1 : count < i + 1;
    EncoderSlot* slot = run_.Slot(i);
    slot->AttachRow(hide);
    const RECT place = {at.x, at.y, at.x + bar.x, at.y + bar.y};
    rowViews_[i].Bind(hwnd, RowStatusControlId(i), RowLabelControlId(i), place, *slot);
  }
}

// What the run changed in its slots reaches their rows.
void frmConverting::RefreshSlotRows() {
  for (int32_t i = 0; i < kEncoderSlotCount && i < run_.Slots().GetCount(); ++i)
    rowViews_[i].Refresh(*run_.Slot(i));
}

// The Pause button stays pressed while the run is paused.
void frmConverting::MakePauseButtonToggle() {
  HWND pause = GetDlgItem(IDC_CONV_PAUSE);
  if (!pause) return;
  LONG_PTR style = GetWindowLongPtrW(pause, GWL_STYLE);
  style = (style & ~(LONG_PTR)BS_TYPEMASK) | BS_AUTOCHECKBOX | BS_PUSHLIKE;
  SetWindowLongPtrW(pause, GWL_STYLE, style);
  SendMessageW(pause, BM_SETSTYLE, BS_AUTOCHECKBOX | BS_PUSHLIKE, TRUE);
}

void frmConverting::OnDestroy() {
  // The workers outlive the window: they must not post to it once it goes.
  run_.SetJobEndHandler(nullptr, nullptr);
  bannerButtons.DestroyAll();
  taskbarList.Release();
  SetThreadExecutionState(ES_CONTINUOUS);
}

void frmConverting::OnActivate(HWND, int, int) { InvalidateRect(hwnd, nullptr, TRUE); }

void frmConverting::OnDeactivate(HWND, int) { InvalidateRect(hwnd, nullptr, TRUE); }

LRESULT frmConverting::OnCtlColorStatic() { return (LRESULT)backgroundBrush.brush; }

LRESULT frmConverting::OnCtlColorDialog() { return (LRESULT)backgroundBrush.brush; }

LRESULT frmConverting::OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                 uint32_t* handledFlag) {
  // The banner buttons' hover timer, their painting and the mouse.
  LRESULT result = bannerButtons.OnMessage(window, message, wParam, lParam, handledFlag);
  if (*handledFlag) return result;
  // Measuring and painting of the Options menu's owner-drawn items.
  result = optionsMenu.OnOwnerMessage(window, message, wParam, lParam, handledFlag);
  if (*handledFlag) return result;
  // Not claimed: the default handling of the message goes on.
  if (taskbarButtonCreatedMessage_ != 0 && message == taskbarButtonCreatedMessage_)
    taskbarList.Create();
  return 0;
}

void frmConverting::SetControlText(int id, XString& shown, const XString& text) {
  if (shown == text) return;
  shown = text;
  SetDlgItemTextW(hwnd, id, text.GetText());
}

bool frmConverting::IsPaused() {
  return SendDlgItemMessageW(hwnd, IDC_CONV_PAUSE, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// ---- The tick ----

void frmConverting::OnTimer(UINT_PTR id) {
  if (id != kStateTimerId) return;
  if (timerBusy_) return;
  TimerBusyScope busyScope(timerBusy_);

  // The button lives as long as the dialog: it is looked up once.
  if (!pauseButton) pauseButton = GetDlgItem(IDC_CONV_PAUSE);
  const bool paused =
      pauseButton && SendMessageW(pauseButton, BM_GETCHECK, 0, 0) == BST_CHECKED;
  const RunTick tick = run_.Tick(paused);
  RefreshSlotRows();
  ShowTick(tick);
}

void frmConverting::ShowTick(const RunTick& tick) {
  if (tick.rowsAdded) {
    LayoutEncoderRows();
    InvalidateRect(hwnd, nullptr, TRUE);
  }
  if (tick.jobsBuilt) {
    // Written whatever was shown: a pre-scan that ended before the first
    // tick leaves the dialog's own placeholder text in the line.
    shownStatusLine = XString();
    SetDlgItemTextW(hwnd, IDC_CONV_STATUS, L"");
  }
  switch (tick.step) {
    case kTickExamining:
      SetControlText(IDC_CONV_STATUS, shownStatusLine,
                     ExaminingStatusText(run_.ExaminedCount(), run_.SourceCount()));
      break;
    case kTickOverwriteCancelled: EndDialog(0); break;
    case kTickConverting:
      if (!tick.jobsBuilt) UpdateConversionProgress();
      break;
    case kTickAllJobsEnded:
      if (!tick.jobsBuilt) UpdateConversionProgress();
      FinishConversion(false);
      break;
    case kTickFinalized: FinishConversion(true); break;
    case kTickCancelling: CancellingTick(false); break;
    case kTickCancelSettled: CancellingTick(true); break;
    default: break;
  }
}

void frmConverting::UpdateConversionProgress() {
  const ProgressView& v = run_.LastProgress();
  if (!(v.fileLine == shownFileLine)) {
    SetControlText(IDC_CONV_TITLE, shownFileLine, v.fileLine);
    FitTitleLine();
  }
  if (!v.statusLine.IsEmpty()) SetControlText(IDC_CONV_STATUS, shownStatusLine, v.statusLine);

  const int32_t overall = run_.OverallProgress();
  // The bar is repainted only when its fill would end at another pixel.
  if (BarFillRight(overallBarImage.Width(), overall) != overallBarShownRight)
    InvalidateOverallBar();
  taskbarList.ShowProgress(hwnd, overall, run_.ErrorResults().GetCount() > 0);

  if (!(v.windowTitle == shownTitle)) {
    shownTitle = v.windowTitle;
    SetWindowTextW(hwnd, shownTitle.GetText());
    RedrawBanner();
  }

  SetControlText(IDC_CONV_ELAPSED, shownElapsed, v.elapsed);
  if (v.estimatesDue) {
    if (v.remainingKnown) SetControlText(IDC_CONV_REMAINING, shownRemaining, v.remaining);
    SetControlText(IDC_CONV_SPEED, shownSpeed, v.speed);
  }
}

void frmConverting::CancellingTick(bool settled) {
  SetControlText(IDC_CONV_STATUS, shownStatusLine, XString(L"Cancelling Conversion..."));
  if (settled) CloseConversionWindow();
}

// ---- Finishing and closing ----

void frmConverting::FinishConversion(bool secondPass) {
  SetControlText(IDC_CONV_TITLE, shownFileLine,
                 ConvertedFilesLine(run_.JobCount(), run_.CodecName().GetText()));
  FitTitleLine();
  const uint32_t next = run_.Finish(secondPass);
  InvalidateOverallBar();
  if (next == kStateFinalizing) {
    SetControlText(IDC_CONV_STATUS, shownStatusLine, FinalizingStatusText());
    UpdateWindow(hwnd);
    // With the status drawn, the second pass comes at the next message
    // rather than a period later.
    PostMessageW(hwnd, WM_TIMER, kStateTimerId, 0);
    return;
  }
  ShowFinishedForm();
  if (CloseAtOnceWhenFinished(skipFinishedMessage, run_.ErrorResults().GetCount()))
    CloseConversionWindow();
}

void frmConverting::ShowFinishedForm() {
  shownTitle = FinishedWindowTitle();
  SetWindowTextW(hwnd, shownTitle.GetText());
  // A run whose last tick was short of 100 % (empty sources, every job
  // skipped) shows the full figure now.
  RedrawBanner();
  SetControlText(IDC_CONV_REMAINING, shownRemaining, XString());
  SetControlText(IDC_CONV_ELAPSED, shownElapsed, XString());
  const uint32_t elapsed = run_.ElapsedMs(GetTickCount());
  SetControlText(IDC_CONV_STATUS, shownStatusLine, CompletedInText(elapsed));
  run_.ClearSlotStatus();
  RefreshSlotRows();
  SetControlText(IDC_CONV_SPEED, shownSpeed,
                 FormatSpeedText((double)run_.MediaTimeDone(), (double)elapsed,
                                 SumSlotFps(run_.Slots())));
  SetDlgItemTextW(hwnd, IDC_CONV_CANCEL, L"Finish");
  SendDlgItemMessageW(hwnd, IDC_CONV_PAUSE, BM_SETCHECK, BST_UNCHECKED, 0);
  EnableWindow(GetDlgItem(IDC_CONV_PAUSE), FALSE);
  taskbarList.ShowProgress(hwnd, run_.OverallProgress(), run_.ErrorResults().GetCount() > 0);
}

void frmConverting::CloseConversionWindow() {
  if (closing_) return;
  closing_ = true;
  // Position, the after-conversion action (requested before anything is
  // shown) and the dropping of the records the user does not want to see.
  if (RunClosingSteps(hwnd, afterConversionAction, run_.ErrorResults(), run_.InfoResults()))
    errorsInfo.Show(&run_.ErrorResults(), &run_.InfoResults(), true, hwnd, true);
  EndDialog(0);
}
