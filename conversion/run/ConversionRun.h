#pragma once
// ConversionRun: one conversion run without a window. It examines the
// sources on its pre-scan thread, prepares the jobs and their output names
// on a worker of its own, asks about taken outputs on the ticking thread,
// hands the jobs to its encoder slots, collects what the slots leave behind
// and keeps the run's progress figures. Whoever shows the run calls Tick
// every 50 ms on one thread, and once more soon after a job has ended when
// it asks for that (SetJobEndHandler), and shows what the tick reports; the
// run itself never draws.
#include <windows.h>

#include <atomic>
#include <cstdint>

#include "ConversionRecords.h"
#include "EncoderSlot.h"
#include "Examine.h"
#include "IdTagPass.h"
#include "JobBuilder.h"
#include "JobEndSignal.h"
#include "JobPreparation.h"
#include "OverwriteCheck.h"
#include "Progress.h"
#include "SourceFileRecord.h"
#include "WorkerThread.h"
#include "XLists.h"
#include "XString.h"

// States of a run.
enum ConversionState : uint32_t {
  kStateExamining = 0,
  kStateConverting = 1,
  kStateFinalizing = 2,
  kStateFinished = 3,
  kStateCancelling = 4,
};

// What the program hands to a run and to the window that shows it.
struct ConversionRunValues {
  XString codecEntry;  // the chosen codec entry: an encoder name or 'profile "encoder"'
  // The command line's extra naming tags, lent; null for none. The outputs'
  // names also run the tag pass of the codec entry's effect chain.
  const XTagSet* extraNamingTags = nullptr;
  // Id of the registered message "TaskbarButtonCreated"; 0 when none.
  uint32_t taskbarButtonCreatedMessage = 0;
};

// ---- The pre-scan that can be paused ----

// The pre-scan's argument: what it is asked for, and the gate whose pause
// flag the run sets while it is paused.
struct PausablePrescan : PrescanGate {
  PrescanRequest request;
};

// WorkerThread routine; argument: a PausablePrescan. The media layer's
// pre-scan over the list, several files at once when it runs ffprobe, held
// between files while the pause flag is set.
uint32_t PausablePrescanThread(XEvent* stopEvent, void* prescan);

// The examining status line for examined of total records: 20 cells, "+" in
// cell min((examined * 100 / max(total, 1)) / 5, 19).
XString ExaminingStatusText(int64_t examined, int64_t total);

// The information note of a copy job left out because its destination is its source.
constexpr const wchar_t* kCopyOntoItselfNote =
    L"File not copied: the destination is the source file itself";

// What one tick did, for the one who shows the run.
enum RunTickStep : uint32_t {
  kTickIdle = 0,            // paused or finished
  kTickExamining,           // sources examined or jobs prepared: show ExaminingStatusText
  kTickOverwriteCancelled,  // the user cancelled the overwrite check: the run is over (state 3)
  kTickConverting,          // converting: show LastProgress (not on the tick that built the jobs)
  kTickAllJobsEnded,        // every job has ended and been collected: finish (first pass)
  kTickFinalized,           // finalizing, which holds nothing: finish (second pass)
  kTickCancelling,          // cancelling, some slot still busy
  kTickCancelSettled,       // cancelling and every slot idle: the run may close
};

struct RunTick {
  RunTickStep step = kTickIdle;
  bool rowsAdded = false;  // rows became shown: the layout follows
  bool jobsBuilt = false;  // this tick built the jobs (the status line is emptied)
};

class ConversionRun {
 public:
  // The sources are lent for the life of the run.
  ConversionRun(XKeyedList<SourceFileRecord>& sources, const ConversionRunValues& values);
  // Stops the job preparation and the pre-scan (a pause holds neither) and
  // then the slots, each of which stops its own workers.
  ~ConversionRun();
  ConversionRun(const ConversionRun&) = delete;
  ConversionRun& operator=(const ConversionRun&) = delete;

  // ---- Start ----
  // Counters to their start, the codec's stored settings, the priority, the
  // number of simultaneous encoders for that many processors, and the
  // kEncoderSlotCount slots, bound to no window (hidden as the count says).
  void Prepare(uint32_t processorCount);
  // Starts the pre-scan, and the job preparation's worker, which prepares
  // the jobs once every source is examined; what the pre-scan gathers
  // follows the run's settings. A paused tick before it holds the pre-scan
  // from its first file, and a paused tick holds the preparation too.
  void StartExamining();
  // Before any window: prepares, starts the pre-scan and, when the sources
  // are examined and their jobs prepared within budgetMs with no existing
  // output to confirm, builds the jobs and hands the first ones to the
  // slots, so that their children start while the window is being built.
  // True when jobs went out; otherwise the ticks go on from where it stopped.
  bool StartAhead(uint32_t processorCount, DWORD budgetMs);
  bool IsPrepared() const { return prepared_; }
  bool IsExamining() const { return prescanThread_.thread != nullptr; }
  // Where the overwrite window is owned, and who answers it (null: the window).
  // Who is asked about outputs that are taken (lent); null: the run ends
  // without converting when any output is taken.
  void SetOverwriteAsker(OverwriteAsker* asker);
  // Called on a slot's worker thread when its job has ended (see
  // JobEndSignal): a tick run soon after finishes the job and starts the
  // next. Null: the ticks alone find the ends. Once this returns, no call
  // of the previous handler is still running.
  void SetJobEndHandler(JobEndSignal::Handler handler, void* context);

  // ---- The tick ----
  RunTick Tick(bool paused);

  // ---- Commands ----
  void Pause(uint32_t nowTick);
  void Resume(uint32_t nowTick);
  // Within 1..maxEncoders; the next tick shows the added rows.
  void SetWantedEncoders(int32_t count);
  // 0 normal, 1 above normal, 2 below normal, 3 idle; the slots pass it on.
  void SetPriority(uint32_t level) { priority_ = level; }
  void StartCancelling();
  // First pass: the state after it (2 with an effect chain: the next tick
  // reports kTickFinalized, so that the finalizing status can be shown
  // first; else 3). Second pass: 3. The overall figure is then complete.
  uint32_t Finish(bool secondPass);

  // ---- Figures ----
  uint32_t State() const { return state_; }
  const XString& CodecName() const { return settings_.codecName; }
  const XString& OutputExtension() const { return settings_.outputExtension; }
  const XString& EffectChain() const { return settings_.effectChain; }
  uint32_t Priority() const { return priority_; }
  int32_t MaxEncoders() const { return maxEncoders_; }
  int32_t WantedEncoders() const { return wantedEncoders_; }
  int32_t RowsInUse() const { return rowsInUse_; }
  int32_t JobCount() const { return jobCount_; }
  int32_t NextJob() const { return nextJob_; }
  int32_t CurrentFileNumber() const { return currentFileNumber_; }
  int32_t ExaminedCount() const { return examinedCount_; }
  int64_t SourceCount() const { return sourceFiles_->GetCount(); }
  const SourceFileRecord* Source(int64_t index) const { return sourceFiles_->GetAt(index); }
  int32_t OverallProgress() const { return overallProgress_; }
  int64_t TotalWork() const { return totalWork_; }
  int64_t WorkDone() const { return workDone_; }
  int64_t MediaTimeDone() const { return mediaTimeDone_; }
  uint32_t StartTick() const { return startTick_; }
  // ms of converting time up to now (pauses left out).
  uint32_t ElapsedMs(uint32_t nowTick) const { return nowTick - startTick_; }
  // What the last converting tick computed for the window.
  const ProgressView& LastProgress() const { return progress_; }
  // Whether the pre-scan examines with ffprobe (level 2) or takes sizes only.
  bool WantsMediaInfo() const { return prescan_.request.wantsMediaInfo; }
  bool PrescanHeld() const { return prescan_.pause.load() != 0; }
  bool PrescanWaiting() const { return prescan_.waiting.load() != 0; }

  // ---- Records ----
  XKeyedList<EncoderSlot>& Slots() { return slots_; }
  EncoderSlot* Slot(int32_t index) { return slots_.GetAt(index); }
  const RunJobList& Jobs() const { return jobs_; }
  XKeyedList<ConversionResult>& ErrorResults() { return errorResults_; }
  XKeyedList<ConversionResult>& InfoResults() { return infoResults_; }
  bool AnySlotBusy();
  // Every slot's status texts emptied (the finished form).
  void ClearSlotStatus();
  // The job counts per source file (1, or the multi-encoder's sub-encoders).
  int32_t CountSubEncoders() const;

 private:
  // Start.
  void ReadSettings();
  void ChooseEncoderCount(uint32_t processorCount);
  void ReadMultiCpuForce(int32_t& count);
  bool ConditionalRulesNeedMediaInfo();
  // Tick steps.
  bool ShowWantedRows();
  void UpdateSlots(bool paused);
  bool ExamineSources();
  // Once the preparation is ready: its jobs into the run, with a note for
  // each copy its rules left out.
  void TakePreparedJobs();
  bool BuildJobs();
  void AddNote(XKeyedList<ConversionResult>& list, const RunJob& job, const XString& source,
               const wchar_t* text);
  bool DispatchJobsToSlots();
  void CollectSlotResults();
  void CollectLogLines(EncoderSlot& slot);
  void CollectTexts(EncoderSlot& slot);
  // Deletes the source once every job of it has ended successfully and one
  // of them asked for it.
  void DeleteSourceAfterItsJobs(int32_t sourceIndex);
  void UpdateProgressFigures(uint32_t nowTick);
  bool CancelSettled();
  void ReleasePrescanPause() { prescan_.pause = 0; }

  XKeyedList<SourceFileRecord>* sourceFiles_;  // lent
  ConversionRunValues values_;
  TagPassNameServices nameServices_;
  OverwriteAsker* overwriteAsker_ = nullptr;  // lent
  uint32_t state_ = kStateExamining;
  bool prepared_ = false;
  // Jobs built by StartAhead: the first tick reports them as built.
  bool jobsBuiltAhead_ = false;
  int32_t overallProgress_ = 0;  // 0..10000; never decreases
  int32_t currentFileNumber_ = 1;
  int32_t jobCount_ = 0;
  int32_t nextJob_ = 0;
  uint32_t startTick_ = 0;
  uint32_t pauseStartTick_ = 0;
  int32_t maxEncoders_ = 1;     // min(processors, kEncoderSlotCount)
  int32_t wantedEncoders_ = 2;  // slots that may run at once
  int32_t rowsInUse_ = 1;       // rows shown; 1 = no row shown
  int32_t examinedCount_ = 0;
  int32_t wantedScanLevel_ = 1;  // what the run's pre-scan reads of every record
  int64_t mediaTimeDone_ = 0;
  int64_t totalWork_ = 0;
  int64_t workDone_ = 0;
  uint32_t priority_ = 0;
  JobRunValues settings_;  // what the codec entry stored, read once at the start
  ProgressView progress_;
  // Before the slots, whose workers raise it until they are stopped.
  JobEndSignal jobEnds_;
  XKeyedList<EncoderSlot> slots_;
  XKeyedList<ConversionResult> errorResults_;
  XKeyedList<ConversionResult> infoResults_;
  RunJobList jobs_;
  JobPreparation preparation_;
  PausablePrescan prescan_;
  WorkerThread prescanThread_;
};
