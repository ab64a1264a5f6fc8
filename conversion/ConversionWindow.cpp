// The conversion window: start of a run, the 50 ms state machine,
// examination, dispatch of jobs to the encoder slots and collection of their
// results.
#include "ConversionWindow.h"

#include <commctrl.h>

#include "CodecDiscovery.h"
#include "Examine.h"
#include "Formatting.h"
#include "Naming.h"
#include "OptionString.h"
#include "Paths.h"
#include "Registry.h"
#include "Icons.h"
#include "MultiCpuForce.h"
#include "XFile.h"
#include "resource.h"

XString CurrentCodecName;
uint32_t TaskbarButtonCreatedMessage = 0;
uint8_t TimerBusy = 0;

namespace {

// Row control ids (status text, label), rows 1 to 16.
const int32_t kRowIds[kEncoderSlotCount][2] = {
    {1017, 1025}, {1018, 1026}, {1019, 1027}, {1020, 1028}, {1033, 1032}, {1035, 1034},
    {1037, 1036}, {1039, 1038}, {1045, 1044}, {1047, 1046}, {1049, 1048}, {1051, 1050},
    {1057, 1056}, {1059, 1058}, {1061, 1060}, {1063, 1062}};

constexpr UINT_PTR kStateTimerId = 1;
constexpr uint32_t kStateTimerPeriodMs = 50;

// Dialog units to pixels of the dialog (both directions at once).
POINT DialogUnits(HWND dialog, int x, int y) {
  RECT r = {0, 0, x, y};
  if (dialog) MapDialogRect(dialog, &r);
  POINT p = {r.right, r.bottom};
  return p;
}

// Clears the flag on every way out of a tick.
class TimerBusyScope {
 public:
  TimerBusyScope() { TimerBusy = 1; }
  ~TimerBusyScope() { TimerBusy = 0; }
};

}  // namespace

int32_t RowStatusControlId(int32_t row) {
  return row >= 0 && row < kEncoderSlotCount ? kRowIds[row][0] : 0;
}

int32_t RowLabelControlId(int32_t row) {
  return row >= 0 && row < kEncoderSlotCount ? kRowIds[row][1] : 0;
}

XString ExaminingStatusText(int64_t examined, int64_t total) {
  if (total < 1) total = 1;
  int64_t cell = (examined * 100 / total) / 5;
  if (cell > 19) cell = 19;
  if (cell < 0) cell = 0;
  XString text(L"Examining Source & Overwrite Check      [");
  for (int64_t i = 0; i < 20; ++i) text += i == cell ? L"+" : L" ";
  text += L"]";
  return text;
}

XString GetProductTitle() {
  XString title(L"Trevalo Halberon");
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

// ---- Pre-scan ----

uint32_t PausablePrescanThread(XEvent* stopEvent, void* argument) {
  PausablePrescan* p = static_cast<PausablePrescan*>(argument);
  if (!p || !p->list) return 0;
  for (int64_t i = 0; i < p->list->GetCount(); ++i) {
    while (p->pause.load() && !IsSignalled(stopEvent)) {
      p->waiting = 1;
      Sleep(25);
    }
    p->waiting = 0;
    if (IsSignalled(stopEvent)) return 0;
    // A view that lends the one record to the media layer's pre-scan; it is
    // emptied before it goes, so the record stays the list's.
    XKeyedList<SourceFileRecord> view;
    view.items.Add(p->list->GetAt(i));
    ProbeFilesThread(stopEvent, &view);
    view.items.Free();
  }
  return 0;
}

// ---- The window ----

frmConverting::frmConverting(XKeyedList<SourceFileRecord>& list) {
  sourceFiles = &list;
  prescan.list = &list;
  Destroy();
  ShowDialog(IDD_CONVERTING, nullptr, true);
}

frmConverting::~frmConverting() {
  jobs.Clear();
  finalizeThread.Stop();
  // A pause must not keep the pre-scan waiting through its stop.
  prescan.pause = 0;
  prescanThread.Stop();
  infoResults.Clear();
  errorResults.Clear();
  effectIcons.Clear();
  if (encoderIcon) DestroyIcon(encoderIcon);
  encoderIcon = nullptr;
  slots.Clear();
  backgroundBrush.Release();
  bannerImage.Release();
  rowBarImage.Release();
  overallBarImage.Release();
}

int32_t frmConverting::CountSubEncoders() const {
  return ::CountSubEncoders(codecName, encoderSettings);
}

void frmConverting::OnInit() {
  overallProgress = 0;
  examinedCount = 0;
  state = kStateExamining;
  mediaTimeDone = totalWork = workDone = 0;
  currentFileNumber = 1;
  jobCount = 0;
  for (int64_t i = 0; i < sourceFiles->GetCount(); ++i)
    if (sourceFiles->GetAt(i)->skip == 0) ++jobCount;
  nextJob = 0;
  taskbarList = nullptr;
  dragging = 0;
  backgroundBrush.Create(RGB(255, 255, 255), nullptr);

  RenderHeaderBanner();

  JobRunValues run;
  ReadJobRunValues(CurrentCodecName.GetText(), run);
  codecName = run.codecName;
  encoderSettings = run.encoderSettings;
  outputFolder = run.outputFolder;
  namingTemplate = run.namingTemplate;
  outputExtension = run.outputExtension;
  effectChain = run.effectChain;

  HICON big = (HICON)LoadImageW(Module(), MAKEINTRESOURCEW(IDI_PROGRAM), IMAGE_ICON, 32, 32, 0);
  HICON small = (HICON)LoadImageW(Module(), MAKEINTRESOURCEW(IDI_PROGRAM), IMAGE_ICON, 16, 16, 0);
  if (big || small) SetIcons(big, small);

  afterConversionAction = 0;
  priority = RegReadDword(L"WkvPriority", nullptr, nullptr);
  skipFinishedMessage = RegReadDword(L"WkvSkipedFinish", nullptr, nullptr);

  {
    IconHolder icon;
    XString dll = EncoderDllPath(codecName.GetText());
    LoadIconForEncoder(icon, outputExtension.GetText(), dll.GetText());
    if (icon.icon) encoderIcon = CopyIcon(icon.icon);
    if (encoderIcon)
      SendDlgItemMessageW(hwnd, IDC_CONV_ENCODER_ICON, STM_SETICON, (WPARAM)encoderIcon, 0);
  }

  shownTitle = GetProductTitle();
  SetWindowTextW(hwnd, shownTitle.GetText());
  SetDlgItemTextW(hwnd, IDC_CONV_SPEED, L"");
  SetDlgItemTextW(hwnd, IDC_CONV_ELAPSED, L"");
  SetDlgItemTextW(hwnd, IDC_CONV_REMAINING, L"");
  XString line(L"Converting ");
  line += FormatGroupedNumber((int64_t)jobCount);
  line += jobCount == 1 ? L" File to " : L" Files to ";
  line += codecName;
  SetControlText(IDC_CONV_TITLE, shownFileLine, line);
  FitTitleLine();
  LoadEffectIcons(effectChain);

  SYSTEM_INFO info;
  GetSystemInfo(&info);
  maxEncoders = (int32_t)info.dwNumberOfProcessors;
  if (maxEncoders > kEncoderSlotCount) maxEncoders = kEncoderSlotCount;
  if (maxEncoders < 1) maxEncoders = 1;
  int32_t count = 2;
  ReadMultiCpuForce(count);
  const int64_t cap = (int64_t)CountSubEncoders() * jobCount;
  if (cap > 0 && cap < count) count = (int32_t)cap;
  wantedEncoders = rowsInUse = count;

  const POINT bar = DialogUnits(hwnd, 284, 6);
  for (int32_t i = 0; i < kEncoderSlotCount; ++i) {
    EncoderSlot* slot = slots.AddNew();
    const POINT at = DialogUnits(hwnd, 48, 87 + 25 * i);
    const bool hide = i == 0 ? count <= 1 : count < i + 1;
    slot->BindProgressControls(this, hwnd, RowStatusControlId(i), RowLabelControlId(i), at.x,
                               at.y, hide, bar.x, bar.y);
  }
  LayoutEncoderRows();

  const int32_t x = (int32_t)RegReadDword(L"Wkv-X", nullptr, nullptr);
  const int32_t y = (int32_t)RegReadDword(L"Wkv-Y", nullptr, nullptr);
  bool placed = false;
  if (x != 0 && y != 0 && x < GetSystemMetrics(SM_CXSCREEN) && y < GetSystemMetrics(SM_CYSCREEN)) {
    POINT centre = {x + GetWidth() / 2, y + GetHeight() / 2};
    if (MonitorFromPoint(centre, MONITOR_DEFAULTTONULL)) {
      SetPos(x, y, XWND_KEEP, XWND_KEEP);
      placed = true;
    }
  }
  if (!placed) CenterOnDesktop();

  {
    XWindowDC dc(hwnd);
    const POINT overall = DialogUnits(hwnd, 322, 8);
    overallBarImage.Create(dc.dc, overall.x, overall.y);
    rowBarImage.Create(dc.dc, bar.x, bar.y);
  }
  BuildOptionsMenu();

  pauseStartTick = GetTickCount();
  if (HWND pause = GetDlgItem(IDC_CONV_PAUSE)) {
    LONG_PTR style = GetWindowLongPtrW(pause, GWL_STYLE);
    style = (style & ~(LONG_PTR)BS_TYPEMASK) | BS_AUTOCHECKBOX | BS_PUSHLIKE;
    SetWindowLongPtrW(pause, GWL_STYLE, style);
    SendMessageW(pause, BM_SETSTYLE, BS_AUTOCHECKBOX | BS_PUSHLIKE, TRUE);
  }

  SetTimer(kStateTimerPeriodMs, kStateTimerId);

  if (outputExtension.CompareNoCase(kIgnoreExtension) == 0)
    MediaInfoWanted = false;
  else
    MediaInfoWanted = ConditionalRulesNeedMediaInfo() || TemplateUsesTags(namingTemplate);
  prescan.pause = 0;
  prescanThread.Start(PausablePrescanThread, &prescan, 20000);

  SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
}

void frmConverting::OnDestroy() {
  if (taskbarList) taskbarList->Release();
  taskbarList = nullptr;
  SetThreadExecutionState(ES_CONTINUOUS);
}

void frmConverting::OnActivate(HWND, int, int) { InvalidateRect(hwnd, nullptr, TRUE); }

void frmConverting::OnDeactivate(HWND, int) { InvalidateRect(hwnd, nullptr, TRUE); }

LRESULT frmConverting::OnCtlColorStatic() { return (LRESULT)backgroundBrush.brush; }

LRESULT frmConverting::OnCtlColorDialog() { return (LRESULT)backgroundBrush.brush; }

LRESULT frmConverting::OnMessage(HWND, UINT message, WPARAM, LPARAM, uint32_t*) {
  if (TaskbarButtonCreatedMessage != 0 && message == TaskbarButtonCreatedMessage && !taskbarList) {
    void* made = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_ITaskbarList3, &made)))
      taskbarList = static_cast<ITaskbarList3*>(made);
  }
  return 0;
}

void frmConverting::SetControlText(int id, XString& shown, const XString& text) {
  if (shown == text) return;
  shown = text;
  SetDlgItemTextW(hwnd, id, text.GetText());
}

bool frmConverting::AnySlotBusy() {
  for (int64_t i = 0; i < slots.GetCount(); ++i)
    if (slots.GetAt(i)->busy) return true;
  return false;
}

void frmConverting::ReleasePrescanPause() { prescan.pause = 0; }

void frmConverting::OnTimer(UINT_PTR id) {
  if (id != kStateTimerId) return;
  if (TimerBusy) return;
  TimerBusyScope busyScope;

  const bool paused = SendDlgItemMessageW(hwnd, IDC_CONV_PAUSE, BM_GETCHECK, 0, 0) == BST_CHECKED;
  const bool cancelling = state == kStateCancelling;

  if (rowsInUse < wantedEncoders) {
    if (rowsInUse == 1 && slots.GetCount() > 0) slots.GetAt(0)->ShowRow(true);
    while (rowsInUse < wantedEncoders && rowsInUse < kEncoderSlotCount) {
      slots.GetAt(rowsInUse)->ShowRow(true);
      ++rowsInUse;
    }
    LayoutEncoderRows();
    InvalidateRect(hwnd, nullptr, TRUE);
  }

  for (int64_t i = 0; i < slots.GetCount(); ++i)
    slots.GetAt(i)->UpdateProgress(paused, cancelling, (int32_t)priority);

  if (!paused) {
    // A pause released while examining lets the pre-scan go on.
    if (prescan.pause) ReleasePrescanPause();
    switch (state) {
      case kStateExamining: ExamineSources(); break;
      case kStateConverting:
        UpdateConversionProgress();
        DispatchJobsToSlots();
        break;
      case kStateFinalizing:
        if (!finalizeThread.thread || finalizeThread.HasEnded()) FinishConversion(true);
        break;
      case kStateCancelling: CancellingTick(); break;
      default: break;
    }
  } else if (state == kStateExamining) {
    // The pre-scan waits between files instead of being suspended: a thread
    // held anywhere could hold the loader's or the heap's lock.
    prescan.pause = 1;
  }
}

void frmConverting::ExamineSources() {
  const int64_t total = sourceFiles->GetCount();
  while (examinedCount < total && ReadScanLevel(*sourceFiles->GetAt(examinedCount)) != 0) {
    ++examinedCount;
  }
  if (examinedCount >= total) {
    BuildJobs();
    return;
  }
  SetControlText(IDC_CONV_STATUS, shownStatusLine, ExaminingStatusText(examinedCount, total));
}

void frmConverting::BuildJobs() {
  JobRunValues run;
  run.codecName = codecName;
  run.encoderSettings = encoderSettings;
  run.outputFolder = outputFolder;
  run.namingTemplate = namingTemplate;
  run.outputExtension = outputExtension;
  run.effectChain = effectChain;
  BuildJobList(*sourceFiles, run, jobs);

  if (!PrepareOutputsAndOverwrite()) {
    state = kStateFinished;
    EndDialog(0);
    return;
  }
  RemoveSkippedJobs(jobs);
  jobCount = (int32_t)jobs.GetCount();
  totalWork = (int64_t)SumJobWork(*sourceFiles, jobs);
  SetControlText(IDC_CONV_STATUS, shownStatusLine, XString());
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
  startTick = GetTickCount();
  state = kStateConverting;
}

void frmConverting::DispatchJobsToSlots() {
  CollectSlotResults();
  const int64_t count = jobs.GetCount();
  for (int32_t i = 0; i < kEncoderSlotCount && i < wantedEncoders && i < rowsInUse &&
                      nextJob < count && i < slots.GetCount();
       ++i) {
    EncoderSlot* slot = slots.GetAt(i);
    if (slot->busy) continue;
    RunJob* job = jobs.GetAt(nextJob);
    const SourceFileRecord* source = sourceFiles->GetAt(job->sourceIndex);
    slot->StartConversion(source->fileSize, source->path.GetText(), job->destination.GetText(),
                          job->copyOnly != 0, job->encoderName.GetText(),
                          job->encoderSettings.GetText(), job->effectChain.GetText());
    ++nextJob;
  }
  if (nextJob >= count && !AnySlotBusy()) {
    CollectSlotResults();
    FinishConversion(false);
  }
}

void frmConverting::CollectSlotResults() {
  for (int64_t i = 0; i < slots.GetCount(); ++i) {
    EncoderSlot* slot = slots.GetAt(i);
    if (slot->busy) continue;

    int64_t v = slot->finishedDurationMs;
    if (slot->isCopy && v != -1) v = 0;
    slot->finishedDurationMs = -1;
    if (v != -1) {
      mediaTimeDone += v;
      workDone += (int64_t)slot->jobSourceSize;
      currentFileNumber += 1;
    }

    if (DebugLogFile.IsOpen()) {
      XStringList lines;
      {
        XMutexLock lock(slot->jobMutex);
        for (int64_t k = 0; k < slot->log.GetCount(); ++k) lines.Add(*slot->log.GetAt(k));
        slot->log.Clear();
      }
      if (lines.GetCount() > 0) {
        DebugLogFile.Seek(DebugLogFile.GetSize());
        if (DebugLogFile.GetSize() == 0) {
          const wchar_t bom = 0xFEFF;
          DebugLogFile.Write(&bom, sizeof bom, kWriteAtCurrent);
        }
        for (int64_t k = 0; k < lines.GetCount(); ++k)
          DebugLogFile.WriteWideLine(lines.GetAt(k)->GetText());
      }
    }

    if (ResultHeader* header = slot->TakeErrorResult()) {
      ConversionResult* r = errorResults.AddNew();
      r->encoderName = codecName;
      r->sourcePath = header->sourcePath;
      r->destinationPath = header->destinationPath;
      SplitLines(header->text.GetText(), r->lines);
    }
    if (ResultHeader* header = slot->TakeInformationResult()) {
      ConversionResult* r = infoResults.AddNew();
      r->encoderName = codecName;
      r->sourcePath = header->sourcePath;
      r->destinationPath = header->destinationPath;
      SplitLines(header->text.GetText(), r->lines);
    }
  }
}

void frmConverting::OnClose() {
  if (state == kStateFinished)
    CloseConversionWindow();
  else if (state != kStateCancelling)
    StartCancelling();
}

void frmConverting::OnCommand(int id, HWND, int code) {
  switch (id) {
    case IDCANCEL:  // Esc
      if (state == kStateFinished) CloseConversionWindow();
      break;
    case IDC_CONV_CANCEL:
      if (code != BN_CLICKED) break;
      if (state == kStateFinished)
        CloseConversionWindow();
      else if (state != kStateCancelling)
        StartCancelling();
      break;
    case IDC_CONV_PAUSE:
      if (code != BN_CLICKED) break;
      if (SendDlgItemMessageW(hwnd, IDC_CONV_PAUSE, BM_GETCHECK, 0, 0) == BST_CHECKED) {
        pauseStartTick = GetTickCount();
      } else {
        startTick += GetTickCount() - pauseStartTick;
        ReleasePrescanPause();
      }
      break;
    case IDC_CONV_OPTIONS:
      break;
    default:
      break;
  }
}

// ---- Outputs, conditional rules and the encoder count ----
// The conditional-encoding rules, the check of existing outputs with the
// overwrite window (ConfirmExistingOutputs over `jobs`, owned by this
// window) and the "Multi-CPU Force" effect plug in here. Until they do,
// every job converts to its built name, the slot replaces an existing output
// in one step, and the default count stands.

bool frmConverting::PrepareOutputsAndOverwrite() {
  BuildJobDestinations(*sourceFiles, jobs);
  return true;
}

void frmConverting::ReadMultiCpuForce(int32_t& count) {
  ::ReadMultiCpuForce(effectChain.GetText(), count);
}

bool frmConverting::ConditionalRulesNeedMediaInfo() { return false; }

// ---- Progress, commands and finishing ----
// Plain forms: the speed and remaining-time texts, the Options menu, the
// cancel confirmation and the errors window come with the progress, command
// and errors-window code.

void frmConverting::UpdateConversionProgress() {
  CollectSlotResults();
  if (totalWork > 0) {
    int64_t p = workDone * 10000 / totalWork;
    if (p > 10000) p = 10000;
    if (p > overallProgress) {
      overallProgress = (int32_t)p;
      InvalidateOverallBar();
    }
  }
  XString line(L"Converting File ");
  int32_t shown = currentFileNumber > jobCount ? jobCount : currentFileNumber;
  line += FormatGroupedNumber((int64_t)shown);
  line += L" of ";
  line += FormatGroupedNumber((int64_t)jobCount);
  SetControlText(IDC_CONV_STATUS, shownStatusLine, line);
}

void frmConverting::BuildOptionsMenu() {}

void frmConverting::StartCancelling() {
  if (SendDlgItemMessageW(hwnd, IDC_CONV_PAUSE, BM_GETCHECK, 0, 0) == BST_CHECKED) {
    SendDlgItemMessageW(hwnd, IDC_CONV_PAUSE, BM_SETCHECK, BST_UNCHECKED, 0);
    startTick += GetTickCount() - pauseStartTick;
  }
  ReleasePrescanPause();
  state = kStateCancelling;
  SetControlText(IDC_CONV_STATUS, shownStatusLine, XString(L"Cancelling..."));
}

void frmConverting::CancellingTick() {
  if (AnySlotBusy()) return;
  if (finalizeThread.thread && !finalizeThread.HasEnded()) return;
  CollectSlotResults();
  CloseConversionWindow();
}

void frmConverting::FinishConversion(bool secondPass) {
  XString line(L"Converted ");
  line += FormatGroupedNumber((int64_t)jobCount);
  line += jobCount == 1 ? L" File to " : L" Files to ";
  line += codecName;
  SetControlText(IDC_CONV_TITLE, shownFileLine, line);
  FitTitleLine();
  overallProgress = 10000;
  InvalidateOverallBar();

  if (!effectChain.IsEmpty() && !secondPass) {
    SetControlText(IDC_CONV_STATUS, shownStatusLine, XString(L"Finalizing DSP Effects..."));
    UpdateWindow(hwnd);
    finalizeThread.Start(NoOp, this, 60000);
    state = kStateFinalizing;
    return;
  }

  state = kStateFinished;
  shownTitle = L"[Finished] Trevalo Halberon";
  SetWindowTextW(hwnd, shownTitle.GetText());
  SetControlText(IDC_CONV_REMAINING, shownRemaining, XString());
  SetControlText(IDC_CONV_ELAPSED, shownElapsed, XString());
  const uint32_t elapsed = GetTickCount() - startTick;
  XString done(L"Completed in ");
  done += FormatDuration((int64_t)elapsed / 1000 * 1000, kDurationWords);
  SetControlText(IDC_CONV_STATUS, shownStatusLine, done);
  for (int64_t i = 0; i < slots.GetCount(); ++i) slots.GetAt(i)->ClearStatus();
  SetDlgItemTextW(hwnd, IDC_CONV_CANCEL, L"Finish");
  SendDlgItemMessageW(hwnd, IDC_CONV_PAUSE, BM_SETCHECK, BST_UNCHECKED, 0);
  EnableWindow(GetDlgItem(IDC_CONV_PAUSE), FALSE);

  if (skipFinishedMessage != 0 || errorResults.GetCount() > 0) CloseConversionWindow();
}

void frmConverting::CloseConversionWindow() {
  if (!IsZoomed(hwnd) && !IsIconic(hwnd)) {
    RECT r = GetRect();
    RegWriteDword((uint32_t)r.left, L"Wkv-X", nullptr, nullptr);
    RegWriteDword((uint32_t)r.top, L"Wkv-Y", nullptr, nullptr);
  }
  // The after-conversion actions (turn off, hibernate, ...) plug in here.
  if (RegReadDword(L"Wkv-DisplayInfo", nullptr, nullptr) == 0) infoResults.Clear();
  if (RegReadDword(L"Wkv-NoDisplayError", nullptr, nullptr) != 0) errorResults.Clear();
  if (errorResults.GetCount() > 0 || infoResults.GetCount() > 0) ShowErrorsAndInformation();
  EndDialog(0);
}

void frmConverting::ShowErrorsAndInformation() {
  // The errors and information window plugs in here; the records stay in
  // errorResults and infoResults until the window goes.
}

// ---- Drawing ----
// Plain: the dialog's own controls on a white background, the bars, the
// height that follows the rows, and dragging by the top band. The banner with
// its buttons, the frame, the title fitting and the effect strip come with
// the window's full drawing.

void frmConverting::RenderHeaderBanner() {}

void frmConverting::FitTitleLine() {}

void frmConverting::LoadEffectIcons(const XString& chain) { (void)chain; }

void frmConverting::LayoutEncoderRows() {
  // The banner band is 16 dialog units and a pixel high, drawn or not.
  const int bannerHeight =
      bannerImage.Height() > 0 ? bannerImage.Height() : DialogUnits(hwnd, 0, 16).y + 1;
  const int rowsDlu = rowsInUse > 1 ? 25 * rowsInUse + 90 : 90;
  const POINT height = DialogUnits(hwnd, 0, rowsDlu);
  SetPos(XWND_KEEP, XWND_KEEP, XWND_KEEP, bannerHeight + height.y);
  RECT client;
  GetClientRect(hwnd, &client);
  buttonRowY = client.bottom - DialogUnits(hwnd, 0, 21).y;
  const int ids[3] = {IDC_CONV_OPTIONS, IDC_CONV_PAUSE, IDC_CONV_CANCEL};
  const int xs[3] = {10, 242, 288};
  for (int k = 0; k < 3; ++k) {
    HWND button = GetDlgItem(ids[k]);
    if (button)
      SetWindowPos(button, nullptr, DialogUnits(hwnd, xs[k], 0).x, buttonRowY, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER);
  }
}

void frmConverting::InvalidateOverallBar() {
  const POINT at = DialogUnits(hwnd, 10, 56);
  RECT r = {at.x, at.y, at.x + overallBarImage.Width(), at.y + overallBarImage.Height()};
  InvalidateRect(hwnd, &r, FALSE);
}

namespace {

// One bar: an outlined background and the fill up to per10000 of the inner width.
void DrawBar(XMemBitmap& image, HDC target, int x, int y, int64_t per10000) {
  const int w = image.Width(), h = image.Height();
  if (!image.memDC || w <= 0 || h <= 0) return;
  if (per10000 < 0) per10000 = 0;
  if (per10000 > 10000) per10000 = 10000;
  HBRUSH background = CreateSolidBrush(RGB(240, 240, 240));
  HBRUSH outline = CreateSolidBrush(RGB(160, 160, 160));
  HBRUSH fill = CreateSolidBrush(RGB(60, 130, 200));
  RECT all = {0, 0, w, h};
  FillRect(image.memDC, &all, background);
  FrameRect(image.memDC, &all, outline);
  RECT bar = {2, 2, (int)((w - 2) * per10000 / 10000), h - 2};
  if (bar.right > bar.left) FillRect(image.memDC, &bar, fill);
  DeleteObject(background);
  DeleteObject(outline);
  DeleteObject(fill);
  BitBlt(target, x, y, w, h, image.memDC, 0, 0, SRCCOPY);
}

}  // namespace

void frmConverting::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  const POINT at = DialogUnits(hwnd, 10, 56);
  DrawBar(overallBarImage, dc, at.x, at.y, overallProgress);
  for (int64_t i = 0; i < slots.GetCount(); ++i) {
    EncoderSlot* slot = slots.GetAt(i);
    if (slot->hidden) continue;
    const int64_t p = slot->busy ? slot->percent.load() : (slot->done ? 100 : 0);
    DrawBar(rowBarImage, dc, slot->barX, slot->barY, p * 100);
  }
  EndPaint(hwnd, &ps);
}

void frmConverting::OnMouseDown(int x, int y, UINT message, uint32_t keys) {
  OnMouseMove(x, y, keys);
  if (message != WM_LBUTTONDOWN || y >= DialogUnits(hwnd, 0, 14).y) return;
  SetCapture(hwnd);
  POINT p;
  GetCursorPos(&p);
  dragLastX = p.x;
  dragLastY = p.y;
  dragging = 1;
}

void frmConverting::OnMouseUp(int x, int y, UINT message, uint32_t keys) {
  OnMouseMove(x, y, keys);
  (void)message;
  if (dragging) ReleaseCapture();
  dragging = 0;
}

void frmConverting::OnMouseMove(int, int, uint32_t) {
  if (!dragging) return;
  POINT p;
  GetCursorPos(&p);
  if (p.x == dragLastX && p.y == dragLastY) return;
  RECT r = GetRect();
  SetWindowPos(hwnd, nullptr, r.left + p.x - dragLastX, r.top + p.y - dragLastY, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  dragLastX = p.x;
  dragLastY = p.y;
}
