#pragma once
// frmConverting: the window that shows one conversion run. ShowModal runs
// dialog 109; its 50 ms timer ticks the run (ConversionRun: examination, job
// building, dispatch to the encoder slots, collection) and shows what each
// tick reports: progress, the rows, the finished form and the end of the
// run. Neither the window nor the run encodes: each job runs on its slot's
// worker thread.
#include <windows.h>
#include <shobjidl.h>

#include <cstdint>

#include "Bitmaps.h"
#include "ConversionRecords.h"
#include "ErrorsInfoWindow.h"
#include "ConversionRun.h"
#include "GdiHolders.h"
#include "OverwriteWindow.h"
#include "OwnerDrawMenu.h"
#include "Progress.h"
#include "TaskbarProgress.h"
#include "SlotRowView.h"
#include "SourceFileRecord.h"
#include "XButton.h"
#include "XLists.h"
#include "XString.h"
#include "XWindow.h"

// The page the Help button opens, under the program folder.
constexpr const wchar_t* kConversionHelpPage = L"Help\\Vqn\\Vqn.htm";

// The banner's text for a whole percentage: "[ 5%] ...", "[100%] ...".
XString BannerText(int32_t percent);

// Dialog units to pixels of the dialog (both directions at once).
POINT DialogUnits(HWND dialog, int x, int y);

// Control ids of row n (0..15): the status text and the label.
int32_t RowStatusControlId(int32_t row);
int32_t RowLabelControlId(int32_t row);

// "Trevalo Halberon", with ": " and the first line of "OEM.txt" of the
// program folder when that file exists.
XString GetProductTitle();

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

  // The sources are lent for the life of the window.
  frmConverting(XKeyedList<SourceFileRecord>& list, const ConversionRunValues& values);
  ~frmConverting() override;

  // Before the dialog: a short list's first jobs start at once (see
  // ConversionRun::StartAhead). True when they did.
  bool StartAhead();
  // Id of the registered message "TaskbarButtonCreated" (0: none), given
  // before ShowModal when it was registered after the run was made.
  void SetTaskbarButtonCreatedMessage(uint32_t id) { taskbarButtonCreatedMessage_ = id; }
  // Runs dialog 109 modally; returns when the run is over. False when the
  // dialog could not be made.
  bool ShowModal();

  ConversionRun& Run() { return run_; }
  bool IsPaused();
  // The percentage last drawn into the banner; -1 before the first drawing.
  int32_t BannerPercent() const { return bannerPercent_; }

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

  // The Options menu.
  void BuildOptionsMenu();
  // The popup of the Options menu (null before BuildOptionsMenu).
  HMENU OptionsPopup() const;

  // Drawing and layout (the figures default to the run's).
  void RenderHeaderBanner();
  void RenderHeaderBanner(int32_t per10000);
  void LayoutEncoderRows();
  void LayoutEncoderRows(int32_t rows);
  void LoadEffectIcons(const XString& chain);

  // What the window shows and the user chooses: looked at by tests.
  XMemBitmap bannerImage;
  XButtonGroup bannerButtons;  // hover timer of the two banner buttons
  CloseButton _CmdClose;
  HelpButton _cmdHelp;
  XKeyedList<IconHolder> effectIcons;
  // Menu 110, loaded afresh before every showing; its first popup is shown.
  OwnerDrawMenu optionsMenu;
  frmErrorsInfo errorsInfo;
  uint32_t afterConversionAction = 0;
  uint32_t skipFinishedMessage = 0;
  uint8_t dragging = 0;
  XString shownStatusLine;

 private:
  // Start.
  void ShowEncoderIcon();
  void ShowStartTexts();
  void BindSlotRows();
  void RefreshSlotRows();
  void MakePauseButtonToggle();
  // Ticks.
  void ShowTick(const RunTick& tick);
  void UpdateConversionProgress();
  // The status line of a cancelled run; settled: every slot is idle, close.
  void CancellingTick(bool settled);
  void FinishConversion(bool secondPass);
  void ShowFinishedForm();
  void CloseConversionWindow();
  // Commands.
  void ShowOptionsMenu();
  void PauseClicked();
  void CheckAfterConversionItems();
  // Writes the run's priority to "WkvPriority" and marks its item.
  void SavePriority();
  void SetPriority(uint32_t level);
  void ToggleSkipFinished();
  void ToggleLogItem(int id, const wchar_t* valueName, bool setMeansShown);
  // Asks "Cancel Conversion?"; Yes starts cancelling.
  void ConfirmCancel();
  void StartCancelling();
  // Drawing.
  void RedrawBanner();
  void FitTitleLine();
  void InvalidateOverallBar();
  void CreateBannerButtons();
  // Writes a control's text when it differs from what it last showed.
  void SetControlText(int id, XString& shown, const XString& text);

  ConversionRun run_;
  uint32_t taskbarButtonCreatedMessage_ = 0;
  TaskbarProgress taskbarList;  // empty until the shell announces the button
  XMemBitmap overallBarImage;  // 322 x 8 dialog units
  XMemBitmap rowBarImage;      // 284 x 6 dialog units, shared by the rows
  SlotRowView rowViews_[kEncoderSlotCount];  // row i shows the run's slot i
  OverwriteWindowAsker overwriteAsker_;  // over this window, lent to the run
  // The banner's tab images and program icon, loaded on its first drawing.
  XMemBitmap bannerTab, bannerTabMask;
  IconHolder bannerIcon;
  XMutex bannerLock;
  int32_t bannerPercent_ = -1;
  // Kept for the window's life: the banner is drawn again at every whole
  // percent, the title line at every job.
  GdiObjectHolder bannerBrush_, bannerFont_, labelFont_;
  // The part of the banner its percentage changes: the tab, the text and
  // the icon beside it (client coordinates of the banner image).
  RECT bannerTextRect_ = {};
  BrushHolder backgroundBrush;
  int32_t dragLastX = 0;
  int32_t dragLastY = 0;
  HICON encoderIcon = nullptr;
  XString shownTitle, shownElapsed, shownRemaining, shownSpeed, shownFileLine;
  int fittedTitleWidth_ = -1;  // the title line's width when it was last fitted
  int32_t buttonRowY = 0;
  // Set while a timer tick runs, so that a tick that pumps messages (a
  // message box, a modal window) cannot run the state machine inside itself.
  bool timerBusy_ = false;
  // What the 50 ms tick keeps between ticks so that it does no work for
  // nothing: the Pause button's handle and the overall bar's fill edge last
  // marked for repainting (-1: none).
  HWND pauseButton = nullptr;
  int32_t overallBarShownRight = -1;
  // Set while CloseConversionWindow runs: the modal errors window pumps
  // messages, and a second close must not start the closing steps again.
  bool closing_ = false;
};
