// The run's state machine: examination, job building, dispatch of jobs to
// the encoder slots, collection of their results and the progress figures.
#include "ConversionRun.h"

#include "CodecDiscovery.h"
#include "ConditionalEncoding.h"
#include "EncoderSlot.h"
#include "Examine.h"
#include "Finishing.h"
#include "MultiCpuForce.h"
#include "Naming.h"
#include "Paths.h"
#include "Registry.h"
#include "XFile.h"

// ---- Pre-scan ----

uint32_t PausablePrescanThread(XEvent* stopEvent, void* argument) {
  PausablePrescan* p = static_cast<PausablePrescan*>(argument);
  if (!p) return 0;
  ProbeFiles(stopEvent, p->request, PrescanProbeCount(GetProcessorCount()), p);
  return 0;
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

// ---- Start ----

ConversionRun::ConversionRun(XKeyedList<SourceFileRecord>& sources,
                             const ConversionRunValues& values)
    : sourceFiles_(&sources), values_(values), nameServices_(values.extraNamingTags, values.codecEntry) {
  prescan_.request.list = &sources;
}

ConversionRun::~ConversionRun() {
  preparation_.Stop();
  jobs_.Clear();
  // A pause must not keep the pre-scan waiting through its stop.
  ReleasePrescanPause();
  prescanThread_.Stop();
  infoResults_.Clear();
  errorResults_.Clear();
  slots_.Clear();
}

void ConversionRun::Prepare(uint32_t processorCount) {
  overallProgress_ = 0;
  examinedCount_ = 0;
  state_ = kStateExamining;
  mediaTimeDone_ = totalWork_ = workDone_ = 0;
  currentFileNumber_ = 1;
  jobCount_ = 0;
  for (int64_t i = 0; i < sourceFiles_->GetCount(); ++i)
    if (sourceFiles_->GetAt(i)->skip == 0) ++jobCount_;
  nextJob_ = 0;
  ReadSettings();
  priority_ = RegReadDword(L"WkvPriority", nullptr, nullptr);
  ChooseEncoderCount(processorCount);
  slots_.Clear();
  for (int32_t i = 0; i < kEncoderSlotCount; ++i) {
    const bool hide = i == 0 ? wantedEncoders_ <= 1 : wantedEncoders_ < i + 1;
    EncoderSlot* slot = slots_.AddNew();
    slot->BindRow(hide);
    slot->SetEndNotice(jobEnds_.Notice());
  }
  pauseStartTick_ = GetTickCount();
  prepared_ = true;
}

void ConversionRun::ReadSettings() { ReadJobRunValues(values_.codecEntry.GetText(), settings_); }

void ConversionRun::ChooseEncoderCount(uint32_t processorCount) {
  maxEncoders_ = processorCount > (uint32_t)kEncoderSlotCount ? kEncoderSlotCount
                                                               : (int32_t)processorCount;
  if (maxEncoders_ < 1) maxEncoders_ = 1;
  int32_t count = 2;
  ReadMultiCpuForce(count);
  const int64_t cap = (int64_t)CountSubEncoders() * jobCount_;
  if (cap > 0 && cap < count) count = (int32_t)cap;
  wantedEncoders_ = rowsInUse_ = count;
}

int32_t ConversionRun::CountSubEncoders() const {
  return ::CountSubEncoders(settings_.codecName, settings_.encoderSettings);
}

void ConversionRun::ReadMultiCpuForce(int32_t& count) {
  ::ReadMultiCpuForce(settings_.effectChain.GetText(), count);
}

bool ConversionRun::ConditionalRulesNeedMediaInfo() {
  ConditionRuleList rules;
  bool needsMedia = false;
  ParseConditionalEncoding(settings_.effectChain.GetText(), rules, needsMedia);
  return needsMedia;
}

void ConversionRun::StartExamining() {
  if (settings_.outputExtension.CompareNoCase(kIgnoreExtension) == 0)
    prescan_.request.wantsMediaInfo = false;
  else
    prescan_.request.wantsMediaInfo =
        ConditionalRulesNeedMediaInfo() || TemplateUsesTags(settings_.namingTemplate);
  wantedScanLevel_ = prescan_.request.WantedLevel();
  prescanThread_.Start(PausablePrescanThread, &prescan_, 20000);
  JobPreparationInputs inputs;
  inputs.sources = sourceFiles_;
  inputs.settings = &settings_;
  inputs.nameServices = &nameServices_;
  inputs.scanLevel = wantedScanLevel_;
  inputs.pause = &prescan_.pause;
  preparation_.Start(inputs);
}

bool ConversionRun::StartAhead(uint32_t processorCount, DWORD budgetMs) {
  const DWORD start = GetTickCount();
  Prepare(processorCount);
  StartExamining();
  // A long list (or one that is probed with ffprobe) is left to the window's
  // ticks; its preparation goes on meanwhile.
  const DWORD spent = GetTickCount() - start;
  if (!preparation_.WaitReady(spent < budgetMs ? budgetMs - spent : 0)) return false;
  if (!ExamineSources()) return false;
  // Taken outputs are asked about through the conversion window, once it exists.
  if (preparation_.Result().outputs.Items().GetCount() > 0) return false;
  TakePreparedJobs();
  if (!BuildJobs()) return false;
  DispatchJobsToSlots();
  jobsBuiltAhead_ = true;
  return true;
}

void ConversionRun::SetOverwriteAsker(OverwriteAsker* asker) { overwriteAsker_ = asker; }

void ConversionRun::SetJobEndHandler(JobEndSignal::Handler handler, void* context) {
  jobEnds_.SetHandler(handler, context);
}

// ---- The tick ----

RunTick ConversionRun::Tick(bool paused) {
  RunTick tick;
  // Every end raised from now on asks for another tick; those before are
  // seen by this one.
  jobEnds_.Rearm();
  tick.jobsBuilt = jobsBuiltAhead_;
  jobsBuiltAhead_ = false;
  tick.rowsAdded = ShowWantedRows();
  UpdateSlots(paused);
  if (paused) {
    // The pre-scan waits between files instead of being suspended: a thread
    // held anywhere could hold the loader's or the heap's lock.
    if (state_ == kStateExamining) prescan_.pause = 1;
    return tick;
  }
  // A pause released while examining lets the pre-scan go on.
  if (prescan_.pause) ReleasePrescanPause();
  switch (state_) {
    case kStateExamining:
      if (!ExamineSources() || !preparation_.IsReady()) {
        tick.step = kTickExamining;
        return tick;
      }
      TakePreparedJobs();
      if (!BuildJobs()) {
        tick.step = kTickOverwriteCancelled;
        return tick;
      }
      tick.jobsBuilt = true;
      // The first jobs go out in this tick rather than the next one.
      tick.step = DispatchJobsToSlots() ? kTickAllJobsEnded : kTickConverting;
      return tick;
    case kStateConverting:
      UpdateProgressFigures(GetTickCount());
      tick.step = DispatchJobsToSlots() ? kTickAllJobsEnded : kTickConverting;
      return tick;
    case kStateFinalizing:
      tick.step = kTickFinalized;
      return tick;
    case kStateCancelling:
      tick.step = CancelSettled() ? kTickCancelSettled : kTickCancelling;
      return tick;
    default:
      return tick;
  }
}

bool ConversionRun::ShowWantedRows() {
  if (rowsInUse_ >= wantedEncoders_) return false;
  if (rowsInUse_ == 1 && slots_.GetCount() > 0) slots_.GetAt(0)->ShowRow(true);
  while (rowsInUse_ < wantedEncoders_ && rowsInUse_ < slots_.GetCount()) {
    slots_.GetAt(rowsInUse_)->ShowRow(true);
    ++rowsInUse_;
  }
  return true;
}

void ConversionRun::UpdateSlots(bool paused) {
  const bool cancelling = state_ == kStateCancelling;
  for (int64_t i = 0; i < slots_.GetCount(); ++i)
    slots_.GetAt(i)->UpdateProgress(paused, cancelling, (int32_t)priority_);
}

bool ConversionRun::ExamineSources() {
  const int64_t total = sourceFiles_->GetCount();
  // A record that List & Rename examined for sizes alone is examined again
  // for its tags when this run's names or rules need them: until then its
  // fields are the pre-scan's, and a name built from it would lack its tags.
  while (examinedCount_ < total &&
         ReadScanLevel(*sourceFiles_->GetAt(examinedCount_)) >= wantedScanLevel_)
    ++examinedCount_;
  return examinedCount_ >= total;
}

void ConversionRun::TakePreparedJobs() {
  // The worker has ended: what it made belongs to this thread now.
  preparation_.Stop();
  PreparedJobs& prepared = preparation_.Result();
  MoveJobs(prepared.jobs, jobs_);
  for (const int64_t index : prepared.copiesOntoSource) {
    const RunJob& job = *jobs_.GetAt(index);
    AddNote(infoResults_, job, sourceFiles_->GetAt(job.sourceIndex)->path, kCopyOntoItselfNote);
  }
}

bool ConversionRun::BuildJobs() {
  // Existing outputs, and outputs two jobs of the run would share, are put
  // to the user before anything converts; with nobody to ask, nothing is
  // replaced unseen and the run ends.
  OverwriteItemList& taken = preparation_.Result().outputs.Items();
  if (taken.GetCount() > 0 &&
      (!overwriteAsker_ || !ConfirmCollectedOutputs(jobs_, taken, *overwriteAsker_))) {
    state_ = kStateFinished;
    return false;
  }
  RemoveSkippedJobs(jobs_);
  jobCount_ = (int32_t)jobs_.GetCount();
  totalWork_ = (int64_t)SumJobWork(*sourceFiles_, jobs_);
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
  startTick_ = GetTickCount();
  state_ = kStateConverting;
  return true;
}

bool ConversionRun::DispatchJobsToSlots() {
  CollectSlotResults();
  const int64_t count = jobs_.GetCount();
  for (int32_t i = 0; i < kEncoderSlotCount && i < wantedEncoders_ && i < rowsInUse_ &&
                      nextJob_ < count && i < slots_.GetCount();
       ++i) {
    EncoderSlot* slot = slots_.GetAt(i);
    if (slot->Busy()) continue;
    RunJob* job = jobs_.GetAt(nextJob_);
    const SourceFileRecord* source = sourceFiles_->GetAt(job->sourceIndex);
    // Another job of the same source may still need it.
    slot->AssignRunJob(nextJob_);
    slot->StartConversion(source->fileSize, source->path.GetText(), job->destination.GetText(),
                          job->copyOnly != 0, job->encoderName.GetText(),
                          job->encoderSettings.GetText(), job->effectChain.GetText(),
                          KnownSourceDuration(*source));
    ++nextJob_;
  }
  if (nextJob_ < count || AnySlotBusy()) return false;
  CollectSlotResults();
  return true;
}

void ConversionRun::CollectSlotResults() {
  for (int64_t i = 0; i < slots_.GetCount(); ++i) {
    EncoderSlot* slot = slots_.GetAt(i);
    if (slot->Busy()) continue;
    int64_t v = slot->TakeFinishedDuration();
    // An idle slot gains log lines and texts only from a job that has ended
    // since it was last collected; without one there is nothing to take, and
    // the slot's locks are not taken on every tick for nothing.
    if (v == -1) continue;
    if (slot->IsCopy()) v = 0;
    mediaTimeDone_ += v;
    workDone_ += (int64_t)slot->JobSourceSize();
    currentFileNumber_ += 1;
    CollectLogLines(*slot);
    CollectTexts(*slot);
    if (slot->RunJobIndex() >= 0 && slot->RunJobIndex() < jobs_.GetCount()) {
      RunJob* job = jobs_.GetAt(slot->RunJobIndex());
      job->ended = 1;
      job->succeeded = slot->JobSucceeded();
      job->wantsSourceDelete = slot->SourceDeleteWanted();
      DeleteSourceAfterItsJobs(job->sourceIndex);
    }
  }
}

void ConversionRun::DeleteSourceAfterItsJobs(int32_t sourceIndex) {
  if (sourceIndex < 0 || sourceIndex >= sourceFiles_->GetCount()) return;
  const XString& source = sourceFiles_->GetAt(sourceIndex)->path;
  bool wanted = false;
  for (int64_t i = 0; i < jobs_.GetCount(); ++i) {
    const RunJob* job = jobs_.GetAt(i);
    if (job->sourceIndex != sourceIndex) continue;
    if (!job->ended || !job->succeeded) return;
    if (job->wantsSourceDelete) wanted = true;
  }
  // Comparing files opens both: done only when the source is to go.
  if (!wanted) return;
  for (int64_t i = 0; i < jobs_.GetCount(); ++i) {
    const RunJob* job = jobs_.GetAt(i);
    // Converted onto itself the source is an output now, however the two
    // names are spelt.
    if (job->sourceIndex == sourceIndex && IsSameFile(source, job->destination)) return;
  }
  DeleteFileRetry(source);
}

void ConversionRun::CollectLogLines(EncoderSlot& slot) {
  if (!DebugLogFile.IsOpen()) return;
  XStringList lines = slot.TakeLog();
  if (lines.GetCount() == 0) return;
  DebugLogFile.Seek(DebugLogFile.GetSize());
  if (DebugLogFile.GetSize() == 0) {
    const wchar_t bom = 0xFEFF;
    DebugLogFile.Write(&bom, sizeof bom, kWriteAtCurrent);
  }
  for (int64_t k = 0; k < lines.GetCount(); ++k)
    DebugLogFile.WriteWideLine(lines.GetAt(k)->GetText());
}

namespace {

void AddResult(XKeyedList<ConversionResult>& list, const XString& codecName,
               const ResultHeader& header) {
  ConversionResult* r = list.AddNew();
  r->encoderName = codecName;
  r->sourcePath = header.sourcePath;
  r->destinationPath = header.destinationPath;
  SplitLines(header.text.GetText(), r->lines);
}

}  // namespace

void ConversionRun::AddNote(XKeyedList<ConversionResult>& list, const RunJob& job,
                            const XString& source, const wchar_t* text) {
  ResultHeader header;
  header.sourcePath = source;
  header.destinationPath = job.destination;
  header.text = text;
  AddResult(list, settings_.codecName, header);
}

void ConversionRun::CollectTexts(EncoderSlot& slot) {
  if (ResultHeader* header = slot.TakeErrorResult())
    AddResult(errorResults_, settings_.codecName, *header);
  if (ResultHeader* header = slot.TakeInformationResult())
    AddResult(infoResults_, settings_.codecName, *header);
}

void ConversionRun::UpdateProgressFigures(uint32_t nowTick) {
  // Jobs that have just ended move into the finished totals first, so that
  // none is counted both as finished and as running.
  CollectSlotResults();
  SlotProgress running[kEncoderSlotCount];
  const int32_t count = ReadSlotsProgress(slots_, running, kEncoderSlotCount);

  ProgressInput in;
  in.currentFileNumber = currentFileNumber_;
  in.jobCount = jobCount_;
  in.rowsInUse = rowsInUse_;
  in.codecName = settings_.codecName.GetText();
  in.firstSlotStatus = slots_.GetCount() > 0 ? slots_.GetAt(0)->RowStatus().GetText() : L"";
  in.workDone = TotalWorkDone(workDone_, running, count);
  in.totalWork = totalWork_;
  in.mediaTimeDone = TotalMediaTimeDone(mediaTimeDone_, running, count);
  in.startTick = startTick_;
  in.nowTick = nowTick;
  // The frames per second go only into the speed text, which is not due in
  // the first seconds.
  in.fps = (uint32_t)(in.nowTick - in.startTick) > kProgressEstimateDelayMs ? SumSlotFps(slots_)
                                                                             : 0;
  in.overallProgress = overallProgress_;
  ComputeProgressView(in, progress_);
  if (progress_.overallProgress > overallProgress_) overallProgress_ = progress_.overallProgress;
}

bool ConversionRun::CancelSettled() {
  if (AnySlotBusy()) return false;
  CollectSlotResults();
  return true;
}

// ---- Commands ----

void ConversionRun::Pause(uint32_t nowTick) { pauseStartTick_ = nowTick; }

void ConversionRun::Resume(uint32_t nowTick) {
  // Elapsed time counts converting only.
  if (state_ == kStateConverting) startTick_ += nowTick - pauseStartTick_;
  ReleasePrescanPause();
}

void ConversionRun::SetWantedEncoders(int32_t count) {
  if (count >= 1 && count <= maxEncoders_) wantedEncoders_ = count;
}

void ConversionRun::StartCancelling() {
  // Nothing prepared is used any more.
  preparation_.Stop();
  ReleasePrescanPause();
  state_ = kStateCancelling;
}

uint32_t ConversionRun::Finish(bool secondPass) {
  overallProgress_ = 10000;
  // The effects' finalizing has nothing of its own to do: the finalizing
  // state only lets its status be shown before the next tick finishes.
  state_ = FinishNextState(settings_.effectChain, secondPass) == kStateFinalizing
               ? kStateFinalizing
               : kStateFinished;
  return state_;
}

// ---- Records ----

bool ConversionRun::AnySlotBusy() {
  for (int64_t i = 0; i < slots_.GetCount(); ++i)
    if (slots_.GetAt(i)->Busy()) return true;
  return false;
}

void ConversionRun::ClearSlotStatus() {
  for (int64_t i = 0; i < slots_.GetCount(); ++i) slots_.GetAt(i)->ClearStatus();
}
