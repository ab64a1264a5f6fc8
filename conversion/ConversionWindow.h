#pragma once
// frmConverting: the window that carries out one conversion run. Its
// constructor runs dialog 109 modally; one 50 ms timer drives everything on
// the UI thread: examination of the sources by the pre-scan thread, job
// building, dispatch of jobs to the 16 encoder slots, collection of their
// results, progress and the end of the run. The window never encodes: each
// job runs on its slot's worker thread.
#include <windows.h>
#include <shobjidl.h>

#include <atomic>
#include <cstdint>

#include "Bitmaps.h"
#include "ConversionRecords.h"
#include "ErrorsInfoWindow.h"
#include "GdiHolders.h"
#include "JobBuilder.h"
#include "OwnerDrawMenu.h"
#include "Progress.h"
#include "SourceFileRecord.h"
#include "XButton.h"
#include "WorkerThread.h"
#include "XLists.h"
#include "XString.h"
#include "XWindow.h"

// ---- Process-wide values of the main program ----

// The chosen codec entry (an encoder name or 'profile "encoder"').
extern XString CurrentCodecName;
// Id of the registered message "TaskbarButtonCreated"; 0 until registered.
extern uint32_t TaskbarButtonCreatedMessage;
// Set while the conversion window's timer tick runs, so that a tick that
// pumps messages (a message box, a modal window) cannot run the state
// machine inside itself.
extern uint8_t TimerBusy;
// The percentage last drawn into a conversion window's banner; -1 at start.
extern int32_t BannerPercent;

// The number of slots a conversion window has.
constexpr int32_t kEncoderSlotCount = 16;

// States of a run.
enum ConversionState : uint32_t {
  kStateExamining = 0,
  kStateConverting = 1,
  kStateFinalizing = 2,
  kStateFinished = 3,
  kStateCancelling = 4,
};

// Control ids of row n (0..15): the status text and the label.
// The banner's text for a whole percentage: "[ 5%] ...", "[100%] ...".
XString BannerText(int32_t percent);

// Dialog units to pixels of the dialog (both directions at once).
POINT DialogUnits(HWND dialog, int x, int y);

int32_t RowStatusControlId(int32_t row);
int32_t RowLabelControlId(int32_t row);

// The examining status line for examined of total records: 20 cells, "+" in
// cell min((examined * 100 / max(total, 1)) / 5, 19).
XString ExaminingStatusText(int64_t examined, int64_t total);

// "Trevalo Halberon", with ": " and the first line of "OEM.txt" of the
// program folder when that file exists.
XString GetProductTitle();

// ---- The pre-scan that can be paused ----

// The pre-scan's argument: the list and the pause flag the window sets while
// the run is paused. The thread is never suspended (it may hold a lock inside
// process creation); it waits between files while the flag is set.
struct PausablePrescan {
  XKeyedList<SourceFileRecord>* list = nullptr;
  std::atomic<uint8_t> pause{0};
  std::atomic<uint8_t> waiting{0};  // set while the thread waits on the pause flag
};

// WorkerThread routine; argument: a PausablePrescan. Examines the records one
// at a time (the media layer's pre-scan over a one-record view), looking at
// the stop event and the pause flag before each.
uint32_t PausablePrescanThread(XEvent* stopEvent, void* prescan);

class frmConverting : public XWindow {
 public:
  // The banner's close button: asks to cancel a run, closes a finished one.
  class CloseButton : public XButton {
   public:
    frmConverting* owner = nullptr;
    void OnClick(int button) override;
  };
  // The banner's help button: opens the help page of the program folder.
  class HelpButton : public XButton {
   public:
    frmConverting* owner = nullptr;
    void OnClick(int button) override;
  };

  TaskbarProgress taskbarList;  // empty until the shell announces the button
  XMemBitmap overallBarImage;  // 322 x 8 dialog units
  XMemBitmap rowBarImage;      // 284 x 6 dialog units, shared by the rows
  XButtonGroup bannerButtons;  // hover timer of the two banner buttons
  CloseButton _CmdClose;
  HelpButton _cmdHelp;
  uint32_t pauseStartTick = 0;
  int32_t maxEncoders = 1;     // min(processors, 16)
  int32_t wantedEncoders = 2;  // slots that may run at once
  int32_t rowsInUse = 1;       // rows laid out; 1 = no row shown
  XMemBitmap bannerImage;
  // The banner's tab images and program icon, loaded on its first drawing.
  XMemBitmap bannerTab, bannerTabMask;
  IconHolder bannerIcon;
  XMutex bannerLock;
  BrushHolder backgroundBrush;
  uint8_t dragging = 0;
  int32_t dragLastX = 0;
  int32_t dragLastY = 0;
  XKeyedList<SourceFileRecord>* sourceFiles = nullptr;  // lent
  int32_t overallProgress = 0;  // 0..10000
  int32_t currentFileNumber = 1;
  int32_t jobCount = 0;
  int32_t nextJob = 0;
  uint32_t startTick = 0;
  uint32_t state = kStateExamining;
  XString codecName;
  XString encoderSettings;
  XString outputFolder;
  XString namingTemplate;
  XString outputExtension;
  XString effectChain;
  XString shownTitle, shownElapsed, shownRemaining, shownSpeed, shownFileLine, shownStatusLine;
  XKeyedList<EncoderSlot> slots;
  HICON encoderIcon = nullptr;
  XKeyedList<IconHolder> effectIcons;
  // Menu 110, loaded afresh before every showing; its first popup is shown.
  OwnerDrawMenu optionsMenu;
  XKeyedList<ConversionResult> errorResults;
  XKeyedList<ConversionResult> infoResults;
  frmErrorsInfo errorsInfo;
  uint32_t afterConversionAction = 0;
  uint32_t priority = 0;
  uint32_t skipFinishedMessage = 0;
  int32_t buttonRowY = 0;
  WorkerThread prescanThread;
  WorkerThread finalizeThread;
  int32_t examinedCount = 0;
  int64_t mediaTimeDone = 0;
  int64_t totalWork = 0;
  int64_t workDone = 0;
  RunJobList jobs;
  PausablePrescan prescan;
  // What the 50 ms tick keeps between ticks so that it does no work for
  // nothing: the Pause button's handle and the overall bar's fill edge last
  // marked for repainting (-1: none).
  HWND pauseButton = nullptr;
  int32_t overallBarShownRight = -1;

  // Runs dialog 109 modally over the lent list; returns when the run is over.
  explicit frmConverting(XKeyedList<SourceFileRecord>& list);
  ~frmConverting() override;

  // Handlers.
  void OnActivate(HWND other, int minimised, int state) override;
  void OnDeactivate(HWND other, int minimised) override;
  void OnClose() override;
  void OnCommand(int id, HWND control, int code) override;
  void OnInit() override;
  void OnDestroy() override;
  void OnTimer(UINT_PTR id) override;
  void OnPaint() override;
  void OnEraseBackground(HDC dc) override;
  void OnMouseDown(int x, int y, UINT message, uint32_t keys) override;
  void OnMouseUp(int x, int y, UINT message, uint32_t keys) override;
  void OnMouseMove(int x, int y, uint32_t keys) override;
  LRESULT OnCtlColorStatic() override;
  LRESULT OnCtlColorDialog() override;
  LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                    uint32_t* handledFlag) override;

  // The state machine's steps.
  void ExamineSources();
  void BuildJobs();
  void DispatchJobsToSlots();
  void CollectSlotResults();
  int32_t CountSubEncoders() const;

  // Outputs of the built jobs: names, and the check of existing outputs. False
  // when the user cancelled the overwrite confirmation.
  bool PrepareOutputsAndOverwrite();
  // The number of simultaneous encoders a "Multi-CPU Force" effect asks for.
  void ReadMultiCpuForce(int32_t& count);
  // True when the chain's conditional-encoding rules need media information.
  bool ConditionalRulesNeedMediaInfo();

  // Progress, commands, finishing and drawing.
  void UpdateConversionProgress();
  void BuildOptionsMenu();
  // The popup of the Options menu (null before BuildOptionsMenu).
  HMENU OptionsPopup() const;
  void CheckAfterConversionItems();
  // Writes `priority` to "WkvPriority" and marks its item.
  void SavePriority();
  bool IsPaused();
  // Asks "Cancel Conversion?"; Yes starts cancelling.
  void ConfirmCancel();
  void StartCancelling();
  void CancellingTick();
  void FinishConversion(bool secondPass);
  void CloseConversionWindow();
  void RenderHeaderBanner();
  // Rebuilds the banner and repaints its band.
  void RedrawBanner();
  void FitTitleLine();
  void LoadEffectIcons(const XString& chain);
  void LayoutEncoderRows();
  void InvalidateOverallBar();
  // Puts the close and help buttons on the banner's right end.
  void CreateBannerButtons();

  // Writes a control's text when it differs from what it last showed.
  void SetControlText(int id, XString& shown, const XString& text);
  bool AnySlotBusy();
  // Resumes a pre-scan that a pause holds.
  void ReleasePrescanPause();

 private:
  // Set while CloseConversionWindow runs: the modal errors window pumps
  // messages, and a second close must not start the closing steps again.
  bool closing_ = false;
};
