// The conversion window: start of a run, the 50 ms state machine,
// examination, dispatch of jobs to the encoder slots and collection of their
// results.
#include "ConversionWindow.h"

#include <commctrl.h>

#include "CodecDiscovery.h"
#include "Examine.h"
#include "Finishing.h"
#include "Formatting.h"
#include "Naming.h"
#include "OptionString.h"
#include "Paths.h"
#include "Registry.h"
#include "Icons.h"
#include "EncoderSlot.h"
#include "MultiCpuForce.h"
#include "OverwriteCheck.h"
#include "FrameworkImages.h"
#include "XFile.h"
#include "resource.h"

// Names the codec whose run values OnInit reads, so it must be set before the conversion window is
// shown.
XString CurrentCodecName;
// Zero means that no message number is known yet. OnMessage tests for that first, because 0 is
// also the number of WM_NULL.
uint32_t TaskbarButtonCreatedMessage = 0;
// Set while a tick runs. A message box or dialog opened inside a tick pumps messages, so WM_TIMER
// can arrive again before the first tick has returned; OnTimer drops such a nested tick.
uint8_t TimerBusy = 0;
int32_t BannerPercent = -1;

namespace {

// Row control ids (status text, label), rows 1 to 16.
const int32_t kRowIds[kEncoderSlotCount][2] = {
    {1017, 1025}, {1018, 1026}, {1019, 1027}, {1020, 1028}, {1033, 1032}, {1035, 1034},
    {1037, 1036}, {1039, 1038}, {1045, 1044}, {1047, 1046}, {1049, 1048}, {1051, 1050},
    {1057, 1056}, {1059, 1058}, {1061, 1060}, {1063, 1062}};

constexpr UINT_PTR kStateTimerId = 1;
constexpr uint32_t kStateTimerPeriodMs = 50;

// Clears the flag on every way out of a tick.
class TimerBusyScope {
 public:
  TimerBusyScope() { TimerBusy = 1; }
  ~TimerBusyScope() { TimerBusy = 0; }
};

}  // namespace

// MapDialogRect scales a rectangle by the dialog's font, so the point travels as the right and
// bottom edges of a rectangle at the origin. Without a dialog the numbers come back unscaled.
POINT DialogUnits(HWND dialog, int x, int y) {
  RECT r = {0, 0, x, y};
  if (dialog) MapDialogRect(dialog, &r);
  POINT p = {r.right, r.bottom};
  return p;
}

// A row outside 0 to 15 gives 0 instead of reading past the table.
int32_t RowStatusControlId(int32_t row) {
  return row >= 0 && row < kEncoderSlotCount ? kRowIds[row][0] : 0;
}

int32_t RowLabelControlId(int32_t row) {
  return row >= 0 && row < kEncoderSlotCount ? kRowIds[row][1] : 0;
}

// Draws a marker in a strip of 20 cells, each worth 5 percent. With 7 of 10 files examined, 70 / 5
// gives cell 14, so the plus sign is the fifteenth character. At 100 percent the division gives
// 20, which is held at 19, and a total below 1 counts as 1 to avoid dividing by zero.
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

// The first line of OEM.txt, when it can be read, is put after the built-in name and a colon. If
// the file is missing, cannot be opened or has no line, the plain name is returned.
XString GetProductTitle() {
  XString title(L"Trevalo Halberon");
  XString folder;
  GetProgramFolder(folder);
  XFile file;
  file.name = folder;
  // Appended without a separator, so the folder has to end with a backslash.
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
    // A pause takes effect between two files, never within one. The stop event is tested on every
    // turn, so that a stop request also ends a paused scan, within about 25 ms.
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
    // Called as a plain function on this thread with a list of one record. Handing over the whole
    // list would leave no point between files at which to pause.
    ProbeFilesThread(stopEvent, &view);
    view.items.Free();
  }
  return 0;
}

// ---- The window ----

frmConverting::frmConverting(XKeyedList<SourceFileRecord>& list) {
  // Both list pointers are set before the dialog is shown, because OnInit counts the files and
  // starts the pre-scan through them.
  sourceFiles = &list;
  prescan.list = &list;
  Destroy();
  ShowDialog(IDD_CONVERTING, nullptr, true);
}

frmConverting::~frmConverting() {
  // The group lists the buttons; it lets go of them before they go.
  bannerButtons.DestroyAll();
  jobs.Clear();
  // This thread was given the window itself as its argument, so it is stopped while the members
  // still exist.
  finalizeThread.Stop();
  // A pause must not keep the pre-scan waiting through its stop.
  prescan.pause = 0;
  prescanThread.Stop();
  // A window still open from "View Current Error & Information Logs" reads
  // the lists: it goes before them.
  errorsInfo.Destroy();
  infoResults.Clear();
  errorResults.Clear();
  optionsMenu.Clear();
  effectIcons.Clear();
  if (encoderIcon) DestroyIcon(encoderIcon);
  encoderIcon = nullptr;
  // Destroying a slot stops its copy worker and its runner, so this line may have to wait for
  // them.
  slots.Clear();
  backgroundBrush.Release();
  bannerImage.Release();
  bannerTab.Release();
  bannerTabMask.Release();
  rowBarImage.Release();
  overallBarImage.Release();
}

int32_t frmConverting::CountSubEncoders() const {
  // The leading :: selects the free function, which the member of the same name would otherwise
  // hide.
  return ::CountSubEncoders(codecName, encoderSettings);
}

// Prepares the run in an order that later steps rely on: the run's values come first, since the
// icon, title line and encoder count use them; then the slots and bitmaps; and last the timer and
// the pre-scan thread, which need the rest in place.
void frmConverting::OnInit() {
  overallProgress = 0;
  examinedCount = 0;
  state = kStateExamining;
  mediaTimeDone = totalWork = workDone = 0;
  currentFileNumber = 1;
  // A provisional count of the source files not marked as skipped, used for the title and the
  // encoder limit. BuildJobs replaces it with the number of jobs, which can differ.
  jobCount = 0;
  for (int64_t i = 0; i < sourceFiles->GetCount(); ++i)
    if (sourceFiles->GetAt(i)->skip == 0) ++jobCount;
  nextJob = 0;
  taskbarList.Release();
  dragging = 0;
  backgroundBrush.Create(RGB(255, 255, 255), nullptr);

  RenderHeaderBanner();

  JobRunValues run;
  // The values are copied into members once. BuildJobs works from these copies, so a setting
  // stored differently while the sources are examined does not change this run.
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
  skipFinishedMessage = ReadSkipFinishedMessage();

  {
    IconHolder icon;
    XString dll = EncoderDllPath(codecName.GetText());
    LoadIconForEncoder(icon, outputExtension.GetText(), dll.GetText());
    // The copy is the window's own handle, independent of the holder that ends with this block.
    // The destructor destroys it.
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
  // The highest number the Options menu offers: the processor count, held between 1 and 16.
  maxEncoders = (int32_t)info.dwNumberOfProcessors;
  if (maxEncoders > kEncoderSlotCount) maxEncoders = kEncoderSlotCount;
  if (maxEncoders < 1) maxEncoders = 1;
  // Two encoders are the default when ReadMultiCpuForce leaves the number alone.
  int32_t count = 2;
  ReadMultiCpuForce(count);
  // There is no use for more encoders than pieces of work. One file with one sub-encoder gives a
  // cap of 1, which lowers the default of 2 to 1. A cap of 0 is ignored, so the count does not
  // drop to zero. The product is taken in 64 bits so that it cannot overflow.
  const int64_t cap = (int64_t)CountSubEncoders() * jobCount;
  if (cap > 0 && cap < count) count = (int32_t)cap;
  wantedEncoders = rowsInUse = count;

  const POINT bar = DialogUnits(hwnd, 284, 6);
  // All 16 slots are created at once, also those beyond the count. Raising the number of encoders
  // during the run then only has to show rows that already exist.
  for (int32_t i = 0; i < kEncoderSlotCount; ++i) {
    EncoderSlot* slot = slots.AddNew();
    const POINT at = DialogUnits(hwnd, 48, 87 + 25 * i);
    // With one encoder even the first row is hidden, so no row shows at all. With a count of 3,
    // rows 0 to 2 are visible and row 3 is hidden because 3 < 4.
    const bool hide = i == 0 ? count <= 1 : count < i + 1;
    slot->BindProgressControls(this, hwnd, RowStatusControlId(i), RowLabelControlId(i), at.x,
                               at.y, hide, bar.x, bar.y);
  }
  LayoutEncoderRows();

  if (!MoveToStoredPosition(hwnd)) CenterOnDesktop();

  {
    XWindowDC dc(hwnd);
    // The bitmaps are sized in dialog units like the rows, so that they follow the dialog's font.
    // The row bar has the same size that was given to each slot above.
    const POINT overall = DialogUnits(hwnd, 322, 8);
    overallBarImage.Create(dc.dc, overall.x, overall.y);
    rowBarImage.Create(dc.dc, bar.x, bar.y);
  }
  BuildOptionsMenu();

  CreateBannerButtons();

  pauseStartTick = GetTickCount();
  if (HWND pause = GetDlgItem(IDC_CONV_PAUSE)) {
    LONG_PTR style = GetWindowLongPtrW(pause, GWL_STYLE);
    // Turns the button into a check box that looks like a push button and stays down while paused.
    // Its check state is the run's pause state, and other methods read it from there.
    style = (style & ~(LONG_PTR)BS_TYPEMASK) | BS_AUTOCHECKBOX | BS_PUSHLIKE;
    SetWindowLongPtrW(pause, GWL_STYLE, style);
    SendMessageW(pause, BM_SETSTYLE, BS_AUTOCHECKBOX | BS_PUSHLIKE, TRUE);
  }

  SetTimer(kStateTimerPeriodMs, kStateTimerId);

  // Settled before the pre-scan thread starts. An output extension equal to kIgnoreExtension asks
  // for no media information; otherwise the naming template decides, since
  // ConditionalRulesNeedMediaInfo returns false.
  if (outputExtension.CompareNoCase(kIgnoreExtension) == 0)
    MediaInfoWanted = false;
  else
    MediaInfoWanted = ConditionalRulesNeedMediaInfo() || TemplateUsesTags(namingTemplate);
  prescan.pause = 0;
  prescanThread.Start(PausablePrescanThread, &prescan, 20000);

  // Keeps the system from going to sleep by itself during the run, though the display may still
  // turn off. The request belongs to the calling thread and lasts until OnDestroy withdraws it.
  SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
}

void frmConverting::OnDestroy() {
  bannerButtons.DestroyAll();
  taskbarList.Release();
  SetThreadExecutionState(ES_CONTINUOUS);
}

void frmConverting::OnActivate(HWND, int, int) { InvalidateRect(hwnd, nullptr, TRUE); }

void frmConverting::OnDeactivate(HWND, int) { InvalidateRect(hwnd, nullptr, TRUE); }

// The dialog paints with this brush after the call returns, so the brush stays the window's and is
// released only in the destructor.
LRESULT frmConverting::OnCtlColorStatic() { return (LRESULT)backgroundBrush.brush; }

LRESULT frmConverting::OnCtlColorDialog() { return (LRESULT)backgroundBrush.brush; }

// Offers a message first to the banner buttons and then to the menu; whichever sets the flag ends
// the search. The taskbar list is created when the shell announces the taskbar button, because
// progress cannot be shown on a button that does not exist yet. The announcement can come again
// when Explorer restarts.
LRESULT frmConverting::OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                 uint32_t* handledFlag) {
  // The banner buttons' hover timer, their painting and the mouse.
  LRESULT result = bannerButtons.OnMessage(window, message, wParam, lParam, handledFlag);
  if (*handledFlag) return result;
  // Measuring and painting of the Options menu's owner-drawn items.
  result = optionsMenu.OnOwnerMessage(window, message, wParam, lParam, handledFlag);
  if (*handledFlag) return result;
  // Not claimed: the default handling of the message goes on.
  if (TaskbarButtonCreatedMessage != 0 && message == TaskbarButtonCreatedMessage)
    taskbarList.Create();
  return 0;
}

// The text last shown is remembered beside the control, so calling this on every 50 ms tick causes
// no flicker. Code that writes to a control directly has to keep the remembered text in step, or a
// later change may be taken for no change.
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

  // The button lives as long as the dialog: it is looked up once.
  if (!pauseButton) pauseButton = GetDlgItem(IDC_CONV_PAUSE);
  // Read from the button on every tick, so no separate flag can disagree with what the user sees.
  const bool paused =
      pauseButton && SendMessageW(pauseButton, BM_GETCHECK, 0, 0) == BST_CHECKED;
  const bool cancelling = state == kStateCancelling;

  // Rows are only ever added. When the user lowers the number, the extra rows stay visible and
  // their jobs run to the end, but DispatchJobsToSlots gives them no new ones.
  if (rowsInUse < wantedEncoders) {
    // The first row is hidden while a single encoder is in use, so it has to appear together with
    // the second.
    if (rowsInUse == 1 && slots.GetCount() > 0) slots.GetAt(0)->ShowRow(true);
    while (rowsInUse < wantedEncoders && rowsInUse < kEncoderSlotCount) {
      slots.GetAt(rowsInUse)->ShowRow(true);
      ++rowsInUse;
    }
    LayoutEncoderRows();
    InvalidateRect(hwnd, nullptr, TRUE);
  }

  // Runs while paused too, because this call is what passes the pause, the cancel request and the
  // priority to the slots.
  for (int64_t i = 0; i < slots.GetCount(); ++i)
    slots.GetAt(i)->UpdateProgress(paused, cancelling, (int32_t)priority);

  // While paused the state machine stands still: nothing is dispatched, collected or finished.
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
  // Counts examined files from the front of the list and stops at the first whose scan level is
  // still 0. The position is kept between ticks, so files already passed are not read again.
  while (examinedCount < total && ReadScanLevel(*sourceFiles->GetAt(examinedCount)) != 0) {
    ++examinedCount;
  }
  if (examinedCount >= total) {
    // May end the run instead of starting it, when the overwrite step is declined, which is why
    // the state is tested before dispatching.
    BuildJobs();
    // The first jobs go out in this tick rather than the next one.
    if (state == kStateConverting) DispatchJobsToSlots();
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

  // Refusing here closes the window before any job has been started.
  if (!PrepareOutputsAndOverwrite()) {
    state = kStateFinished;
    EndDialog(0);
    return;
  }
  // Removal comes before the counting, so that the file count and the total work cover only jobs
  // that will run. Otherwise progress could not reach the end.
  RemoveSkippedJobs(jobs);
  jobCount = (int32_t)jobs.GetCount();
  totalWork = (int64_t)SumJobWork(*sourceFiles, jobs);
  // Written whatever was shown: a pre-scan that ended before the first tick
  // leaves the dialog's own placeholder text in the line.
  shownStatusLine = XString();
  SetDlgItemTextW(hwnd, IDC_CONV_STATUS, L"");
  // Raises the window's own thread so that ticks and painting keep up while the encoders load the
  // processors.
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
  // Taken only now, so examining the sources and answering the overwrite window do not count as
  // conversion time.
  startTick = GetTickCount();
  state = kStateConverting;
}

void frmConverting::DispatchJobsToSlots() {
  // Results are taken before new jobs go out, because a slot keeps the size, duration and texts of
  // only its latest job.
  CollectSlotResults();
  const int64_t count = jobs.GetCount();
  // Both limits matter. After a change from 4 encoders to 2, slots 2 and 3 finish their jobs and
  // then stay idle; after an increase, a slot gets work only once its row is shown.
  for (int32_t i = 0; i < kEncoderSlotCount && i < wantedEncoders && i < rowsInUse &&
                      nextJob < count && i < slots.GetCount();
       ++i) {
    EncoderSlot* slot = slots.GetAt(i);
    if (slot->busy) continue;
    RunJob* job = jobs.GetAt(nextJob);
    const SourceFileRecord* source = sourceFiles->GetAt(job->sourceIndex);
    slot->StartConversion(source->fileSize, source->path.GetText(), job->destination.GetText(),
                          job->copyOnly != 0, job->encoderName.GetText(),
                          job->encoderSettings.GetText(), job->effectChain.GetText(),
                          KnownSourceDuration(*source));
    ++nextJob;
  }
  // The run ends when no job is left to hand out and no slot is working. With an empty job list
  // this holds at once, so such a run finishes in its first converting tick.
  if (nextJob >= count && !AnySlotBusy()) {
    CollectSlotResults();
    FinishConversion(false);
  }
}

// Moves the results of ended jobs into the run's totals and lists. Several methods call it, some
// within the same tick, so each result must be taken exactly once.
void frmConverting::CollectSlotResults() {
  for (int64_t i = 0; i < slots.GetCount(); ++i) {
    EncoderSlot* slot = slots.GetAt(i);
    if (slot->busy) continue;

    int64_t v = slot->finishedDurationMs;
    // An idle slot gains log lines and texts only from a job that has ended
    // since it was last collected; without one there is nothing to take, and
    // the slot's locks are not taken on every tick for nothing.
    if (v == -1) continue;
    // A copy adds no media time, which would distort the speed figure, but its size still counts
    // as work done below.
    if (slot->isCopy) v = 0;
    // Marks the result as taken. Without this the next call would add the same job again.
    slot->finishedDurationMs = -1;
    mediaTimeDone += v;
    workDone += (int64_t)slot->jobSourceSize;
    currentFileNumber += 1;

    if (DebugLogFile.IsOpen()) {
      XStringList lines;
      {
        // The lines are copied out and the lock is released before the file is written, so a slow
        // disk does not hold up a worker that wants to log.
        XMutexLock lock(slot->jobMutex);
        for (int64_t k = 0; k < slot->log.GetCount(); ++k) lines.Add(*slot->log.GetAt(k));
        slot->log.Clear();
      }
      if (lines.GetCount() > 0) {
        DebugLogFile.Seek(DebugLogFile.GetSize());
        // An empty file first gets a byte order mark, which marks the text after it as UTF-16. A
        // file that already has content is only appended to.
        if (DebugLogFile.GetSize() == 0) {
          const wchar_t bom = 0xFEFF;
          DebugLogFile.Write(&bom, sizeof bom, kWriteAtCurrent);
        }
        for (int64_t k = 0; k < lines.GetCount(); ++k)
          DebugLogFile.WriteWideLine(lines.GetAt(k)->GetText());
      }
    }

    if (ResultHeader* header = slot->TakeErrorResult()) {
      // The header belongs to the slot and is overwritten by its next call, so its texts are
      // copied into an entry of the window's own list.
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

// Also reached from the Cancel button. After the run has finished that button reads "Finish", and
// the same click closes the window without a question.
void frmConverting::OnClose() {
  if (state == kStateFinished)
    CloseConversionWindow();
  else
    ConfirmCancel();
}

bool frmConverting::IsPaused() {
  return SendDlgItemMessageW(hwnd, IDC_CONV_PAUSE, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void frmConverting::ConfirmCancel() {
  // The box pumps messages: the timer goes on and the run may end meanwhile.
  const int answer = MessageBoxW(hwnd, L"Cancel Conversion?", L"Trevalo Halberon",
                                 MB_YESNO | MB_ICONQUESTION);
  // The state is tested again after the answer, so that a run which finished behind the box is not
  // put back into cancelling.
  if (answer == IDYES && state != kStateFinished) StartCancelling();
}

void frmConverting::OnCommand(int id, HWND, int code) {
  // The command id carries the number itself: the base plus 4 means four encoders.
  if (id >= IDM_ENCODER_COUNT_BASE + 1 && id <= IDM_ENCODER_COUNT_BASE + maxEncoders) {
    // The next tick shows the added rows; dispatch uses the new number.
    wantedEncoders = id - IDM_ENCODER_COUNT_BASE;
    return;
  }
  const int32_t action = AfterConversionActionForCommand(id);
  // A negative result means that the command is not one of the after-conversion choices.
  if (action >= 0) {
    afterConversionAction = (uint32_t)action;
    CheckAfterConversionItems();
    return;
  }
  switch (id) {
    case IDCANCEL:  // Esc closes only a finished run.
      if (state == kStateFinished) CloseConversionWindow();
      break;
    case IDC_CONV_OPTIONS: {
      if (code != BN_CLICKED) break;
      // Rebuilt at each click, so that the check marks, the encoder count and the state of the log
      // entry are current.
      BuildOptionsMenu();
      HMENU popup = OptionsPopup();
      HWND button = GetDlgItem(IDC_CONV_OPTIONS);
      if (!popup || !button) break;
      RECT r;
      GetWindowRect(button, &r);
      TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, r.left,
                     r.top + DialogUnits(hwnd, 0, 14).y, 0, hwnd, nullptr);
      break;
    }
    case IDC_CONV_PAUSE:
      if (code != BN_CLICKED) break;
      if (IsPaused()) {
        pauseStartTick = GetTickCount();
        taskbarList.SetState(hwnd, TBPF_PAUSED);
      } else {
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to
        // 0x00000100 gives 0x200, or 512 ms.
        const uint32_t pausedFor = GetTickCount() - pauseStartTick;
        // Elapsed time counts converting only.
        if (state == kStateConverting) startTick += pausedFor;
        ReleasePrescanPause();
        taskbarList.SetState(hwnd, TBPF_NORMAL);
      }
      break;
    case IDC_CONV_CANCEL:
      if (code != BN_CLICKED) break;
      OnClose();
      break;
    // The numbers are those of EncodeJob::priorityLevel. The next tick passes the new value to the
    // slots, so running jobs are affected as well.
    case IDM_PRIORITY_ABOVE_NORMAL: priority = 1; SavePriority(); break;
    case IDM_PRIORITY_NORMAL: priority = 0; SavePriority(); break;
    case IDM_PRIORITY_BELOW_NORMAL: priority = 2; SavePriority(); break;
    case IDM_PRIORITY_IDLE: priority = 3; SavePriority(); break;
    case IDM_SKIP_FINISHED:
      skipFinishedMessage = ToggleSkipFinishedMessage(skipFinishedMessage);
      if (HMENU popup = OptionsPopup())
        CheckMenuItem(popup, IDM_SKIP_FINISHED,
                      MF_BYCOMMAND | (skipFinishedMessage ? MF_CHECKED : MF_UNCHECKED));
      optionsMenu.UpdateItem(IDM_SKIP_FINISHED, nullptr);
      break;
    case IDM_VIEW_LOGS:
      // Modeless: the run goes on while the user reads.
      errorsInfo.Show(&errorResults, &infoResults, false, hwnd, false);
      break;
    case IDM_DISPLAY_ERRORS: {
      HMENU popup = OptionsPopup();
      const bool was =
          popup && (GetMenuState(popup, IDM_DISPLAY_ERRORS, MF_BYCOMMAND) & MF_CHECKED) != 0;
      // The stored value has the opposite sense of the check mark: removing the mark writes 1,
      // setting it writes 0.
      RegWriteDword(was ? 1 : 0, L"Wkv-NoDisplayError", nullptr, nullptr);
      if (popup)
        CheckMenuItem(popup, IDM_DISPLAY_ERRORS, MF_BYCOMMAND | (was ? MF_UNCHECKED : MF_CHECKED));
      optionsMenu.UpdateItem(IDM_DISPLAY_ERRORS, nullptr);
      break;
    }
    case IDM_DISPLAY_INFO: {
      HMENU popup = OptionsPopup();
      const bool was =
          popup && (GetMenuState(popup, IDM_DISPLAY_INFO, MF_BYCOMMAND) & MF_CHECKED) != 0;
      // Here the stored value has the same sense as the check mark, unlike the one for errors.
      RegWriteDword(was ? 0 : 1, L"Wkv-DisplayInfo", nullptr, nullptr);
      if (popup)
        CheckMenuItem(popup, IDM_DISPLAY_INFO, MF_BYCOMMAND | (was ? MF_UNCHECKED : MF_CHECKED));
      optionsMenu.UpdateItem(IDM_DISPLAY_INFO, nullptr);
      break;
    }
    default:
      break;
  }
}

// ---- Outputs, conditional rules and the encoder count ----
// Existing outputs, and outputs two jobs of the run would share, are shown
// in the overwrite window before anything converts. The conditional-encoding
// rules are not applied yet: no rule asks for media information.

bool frmConverting::PrepareOutputsAndOverwrite() {
  // The output paths have to exist before the next call can look for existing files and for jobs
  // that share an output.
  BuildJobDestinations(*sourceFiles, jobs);
  return ConfirmExistingOutputs(jobs, hwnd);
}

void frmConverting::ReadMultiCpuForce(int32_t& count) {
  ::ReadMultiCpuForce(effectChain.GetText(), count);
}

bool frmConverting::ConditionalRulesNeedMediaInfo() { return false; }

// ---- Progress, commands and finishing ----
// The Options menu is a plain menu with the system's check marks.

void frmConverting::UpdateConversionProgress() {
  // Jobs that have just ended move into the finished totals first, so that
  // none is counted both as finished and as running.
  CollectSlotResults();
  SlotProgress running[kEncoderSlotCount];
  const int32_t count = ReadSlotsProgress(slots, running, kEncoderSlotCount);

  // The input borrows pointers to texts owned by the window and the first slot, so it is good only
  // within this call.
  ProgressInput in;
  in.currentFileNumber = currentFileNumber;
  in.jobCount = jobCount;
  in.rowsInUse = rowsInUse;
  in.codecName = codecName.GetText();
  in.firstSlotStatus = slots.GetCount() > 0 ? slots.GetAt(0)->shownStatus.GetText() : L"";
  in.workDone = TotalWorkDone(workDone, running, count);
  in.totalWork = totalWork;
  in.mediaTimeDone = TotalMediaTimeDone(mediaTimeDone, running, count);
  in.startTick = startTick;
  in.nowTick = GetTickCount();
  // The frames per second go only into the speed text, which is not due in
  // the first seconds.
  in.fps = (uint32_t)(in.nowTick - in.startTick) > kProgressEstimateDelayMs
               ? SumSlotFps(slots)
               : 0;
  in.overallProgress = overallProgress;
  ProgressView v;
  ComputeProgressView(in, v);

  if (!(v.fileLine == shownFileLine)) {
    SetControlText(IDC_CONV_TITLE, shownFileLine, v.fileLine);
    FitTitleLine();
  }
  if (!v.statusLine.IsEmpty()) SetControlText(IDC_CONV_STATUS, shownStatusLine, v.statusLine);

  // The figure never moves backwards, even if the estimate falls between two ticks. Its full value
  // is 10000, so 5000 is half.
  if (v.overallProgress > overallProgress) overallProgress = v.overallProgress;
  // The bar is repainted only when its fill would end at another pixel.
  if (BarFillRight(overallBarImage.Width(), overallProgress) != overallBarShownRight)
    InvalidateOverallBar();
  taskbarList.ShowProgress(hwnd, overallProgress, errorResults.GetCount() > 0);

  if (!(v.windowTitle == shownTitle)) {
    shownTitle = v.windowTitle;
    SetWindowTextW(hwnd, shownTitle.GetText());
    RedrawBanner();
  }

  if (!(v.elapsed == shownElapsed) || shownElapsed.IsEmpty()) {
    shownElapsed = v.elapsed;
    SetDlgItemTextW(hwnd, IDC_CONV_ELAPSED, v.elapsed.GetText());
  }
  if (v.estimatesDue) {
    // When the remaining time is not known, the last text stays in place instead of being cleared.
    if (v.remainingKnown) SetControlText(IDC_CONV_REMAINING, shownRemaining, v.remaining);
    SetControlText(IDC_CONV_SPEED, shownSpeed, v.speed);
  }
}

void frmConverting::BuildOptionsMenu() {
  optionsMenu.Load(IDM_CONV_OPTIONS, ScaleForDpi(16), ScaleForDpi(16));
  HMENU popup = OptionsPopup();
  if (!popup) return;
  CheckMenuItem(popup, IDM_SKIP_FINISHED,
                MF_BYCOMMAND | (skipFinishedMessage ? MF_CHECKED : MF_UNCHECKED));
  optionsMenu.UpdateItem(IDM_SKIP_FINISHED, nullptr);
  CheckAfterConversionItems();
  // Called for the check marks of the priority items; it also writes the unchanged priority back
  // to the registry.
  SavePriority();
  CheckMenuItem(popup, IDM_DISPLAY_INFO,
                MF_BYCOMMAND | (InformationLogWanted() ? MF_CHECKED : MF_UNCHECKED));
  optionsMenu.UpdateItem(IDM_DISPLAY_INFO, nullptr);
  CheckMenuItem(popup, IDM_DISPLAY_ERRORS,
                MF_BYCOMMAND | (ErrorLogWanted() ? MF_CHECKED : MF_UNCHECKED));
  optionsMenu.UpdateItem(IDM_DISPLAY_ERRORS, nullptr);
  const bool anyRecord = errorResults.GetCount() > 0 || infoResults.GetCount() > 0;
  EnableMenuItem(popup, IDM_VIEW_LOGS, MF_BYCOMMAND | (anyRecord ? MF_ENABLED : MF_GRAYED));
  optionsMenu.UpdateItem(IDM_VIEW_LOGS, nullptr);
  // Each goes before the placeholder, so the counts stand in ascending order.
  for (int32_t k = 1; k <= maxEncoders; ++k) {
    // Ample room: the longest text, "Using 16 Encoders", has 17 characters.
    wchar_t text[64];
    wsprintfW(text, L"Using %d %s", k, k == 1 ? L"Encoder" : L"Encoders");
    MenuItemSpec spec;
    spec.text = text;
    spec.commandId = (uint32_t)(IDM_ENCODER_COUNT_BASE + k);
    spec.checked = k == wantedEncoders ? 1 : 0;
    optionsMenu.AddItem(spec, IDM_ENCODER_COUNT_PLACE, nullptr);
  }
  // The placeholder only marks where the items go, so it can be removed once the last one has been
  // inserted.
  DeleteMenu(popup, IDM_ENCODER_COUNT_PLACE, MF_BYCOMMAND);
}

HMENU frmConverting::OptionsPopup() const {
  return optionsMenu.menuHandle ? GetSubMenu(optionsMenu.menuHandle, 0) : nullptr;
}

void frmConverting::CheckAfterConversionItems() {
  HMENU popup = OptionsPopup();
  if (!popup) return;
  // Walks the actions as consecutive numbers and marks one while clearing the others, so the items
  // behave like a radio group.
  for (uint32_t a = kAfterNothing; a <= kAfterRestart; ++a) {
    const int id = AfterConversionCommandForAction(a);
    CheckMenuItem(popup, id, MF_BYCOMMAND | (a == afterConversionAction ? MF_CHECKED : MF_UNCHECKED));
    optionsMenu.UpdateItem(id, nullptr);
  }
}

void frmConverting::SavePriority() {
  RegWriteDword(priority, L"WkvPriority", nullptr, nullptr);
  HMENU popup = OptionsPopup();
  if (!popup) return;
  // Indexed by the priority value, so the order must stay normal, above normal, below normal,
  // idle. The menu itself may list them differently.
  const int ids[4] = {IDM_PRIORITY_NORMAL, IDM_PRIORITY_ABOVE_NORMAL, IDM_PRIORITY_BELOW_NORMAL,
                      IDM_PRIORITY_IDLE};
  for (uint32_t p = 0; p < 4; ++p) {
    CheckMenuItem(popup, ids[p], MF_BYCOMMAND | (p == priority ? MF_CHECKED : MF_UNCHECKED));
    optionsMenu.UpdateItem(ids[p], nullptr);
  }
}


void frmConverting::StartCancelling() {
  // The state machine does not run while paused, so the pause must be lifted or the cancelling
  // would never proceed. BM_SETCHECK sends no click notification, hence the clock correction and
  // the release of the pre-scan are done here too.
  if (SendDlgItemMessageW(hwnd, IDC_CONV_PAUSE, BM_GETCHECK, 0, 0) == BST_CHECKED) {
    SendDlgItemMessageW(hwnd, IDC_CONV_PAUSE, BM_SETCHECK, BST_UNCHECKED, 0);
    startTick += GetTickCount() - pauseStartTick;
  }
  ReleasePrescanPause();
  state = kStateCancelling;
}

void frmConverting::CancellingTick() {
  SetControlText(IDC_CONV_STATUS, shownStatusLine, XString(L"Cancelling Conversion..."));
  // Waits over as many ticks as needed until the slots are idle and the finalizing thread has
  // ended. The window stays responsive meanwhile, and it closes without passing through the
  // finished state.
  if (AnySlotBusy()) return;
  if (finalizeThread.thread && !finalizeThread.HasEnded()) return;
  CollectSlotResults();
  CloseConversionWindow();
}

// Can run twice. The first pass may switch to the finalizing state and return early; the timer
// then calls again with secondPass true once that thread has ended, and the rest of the method
// completes the run.
void frmConverting::FinishConversion(bool secondPass) {
  SetControlText(IDC_CONV_TITLE, shownFileLine, ConvertedFilesLine(jobCount, codecName.GetText()));
  FitTitleLine();
  overallProgress = 10000;
  InvalidateOverallBar();

  if (FinishNextState(effectChain, secondPass) == kStateFinalizing) {
    SetControlText(IDC_CONV_STATUS, shownStatusLine, FinalizingStatusText());
    // Paints the new status now instead of waiting for the message queue to become idle.
    UpdateWindow(hwnd);
    finalizeThread.Start(NoOp, this, 60000);
    state = kStateFinalizing;
    return;
  }

  state = kStateFinished;
  shownTitle = FinishedWindowTitle();
  SetWindowTextW(hwnd, shownTitle.GetText());
  // A run whose last tick was short of 100 % (empty sources, every job
  // skipped) shows the full figure now.
  RedrawBanner();
  SetControlText(IDC_CONV_REMAINING, shownRemaining, XString());
  SetControlText(IDC_CONV_ELAPSED, shownElapsed, XString());
  // Pauses are already out of this figure, because each one moved startTick forward.
  const uint32_t elapsed = GetTickCount() - startTick;
  SetControlText(IDC_CONV_STATUS, shownStatusLine, CompletedInText(elapsed));
  for (int64_t i = 0; i < slots.GetCount(); ++i) slots.GetAt(i)->ClearStatus();
  SetControlText(IDC_CONV_SPEED, shownSpeed,
                 FormatSpeedText((double)mediaTimeDone, (double)elapsed, SumSlotFps(slots)));
  SetDlgItemTextW(hwnd, IDC_CONV_CANCEL, L"Finish");
  // Clears a pause that was pressed as the run ended, before the button is disabled and can no
  // longer be released.
  SendDlgItemMessageW(hwnd, IDC_CONV_PAUSE, BM_SETCHECK, BST_UNCHECKED, 0);
  EnableWindow(GetDlgItem(IDC_CONV_PAUSE), FALSE);
  taskbarList.ShowProgress(hwnd, overallProgress, errorResults.GetCount() > 0);

  if (CloseAtOnceWhenFinished(skipFinishedMessage, errorResults.GetCount())) CloseConversionWindow();
}

void frmConverting::CloseConversionWindow() {
  // The steps below can show windows that pump messages, so a further close request may arrive
  // before EndDialog. The flag keeps the closing steps from running twice.
  if (closing_) return;
  closing_ = true;
  // Position, the after-conversion action (requested before anything is
  // shown) and the dropping of the records the user does not want to see.
  if (RunClosingSteps(hwnd, afterConversionAction, errorResults, infoResults))
    errorsInfo.Show(&errorResults, &infoResults, true, hwnd, true);
  EndDialog(0);
}
