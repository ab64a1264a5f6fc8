#pragma once
// The settings page built from an encoder's form description: one window per
// control of the description, states restored from the stored settings text
// and written back into it. The same class runs a sub-form as a modal dialog.
#include <windows.h>
#include <cstdint>

#include "Bitmaps.h"
#include "FormRecords.h"
#include "PageHelpButton.h"
#include "XButton.h"
#include "XDropList.h"
#include "XLists.h"
#include "XString.h"
#include "XWindow.h"

// Dialog resources of the page and of a sub-form.
constexpr int kDescriptionPageDialog = 102;
constexpr int kSubFormDialog = 116;

// What the page made for one record of the description. Records without a
// window of their own (labels, fixed texts, group ends) carry only the record.
struct PageControl {
  const FormRecord* record = nullptr;
  HWND window = nullptr;       // check box, "[combo]", slider, sub-form button
  XPtrArray options;           // HWND of each radio button, description order
  HWND slider = nullptr;       // the track bar of the compound kinds
  XDropList list;              // "[combo]" and the list of "[combo&slider]"
  int selected = 0;            // compound kinds: the chosen option or item, from 0
  XMemBitmap picture;          // "[image]", at its natural size
  XMemBitmap stretched;        // "[image]" with a size: the picture at that size
  XString saved;               // sub-form: its part of the settings text
};

class frmEncoderSettingsEncoderTXT : public XWindow {
 public:
  frmEncoderSettingsEncoderTXT();
  ~frmEncoderSettingsEncoderTXT() override;

  // The page: a modeless child of parent at (x, y) (XWND_KEEP keeps one),
  // built from lines with the states of settingsText. True when it exists.
  bool Show(HWND parent, int x, int y, const wchar_t* settingsText, const XStringList& lines);
  // Composes the settings text; closes the page unless parentOrPeek is the
  // peek value.
  void WriteSettings(XString& out, HWND parentOrPeek);
  // Runs one sub-form (shown, or only to compute its default text) and keeps
  // its text in that sub-form's control.
  void RunSubForm(int index, bool computeOnly);
  // One modal sub-form run on this (fresh) object; out receives its text.
  bool ShowSubForm(HWND parent, int width, int height, const wchar_t* title,
                   const wchar_t* settingsText, const XStringList& lines, XString& out,
                   bool computeOnly);

  // The folder the description's pictures are read from, with its "\".
  void SetDescriptionFolder(const XString& folder) { descriptionFolder = folder; }

  // What the page holds, for its host and its tests.
  int64_t ControlCount() const { return controls.GetCount(); }
  const PageControl* ControlAt(int64_t index) const { return controls.GetAt(index); }

  // Window handlers.
  void OnInit() override;
  void OnDestroy() override;
  LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                    uint32_t* handledFlag) override;

 private:
  // Where the page stands and what it was handed.
  bool isSubForm = false;
  int subFormWidth = 0, subFormHeight = 0;  // px96
  XString subFormTitle;
  XString subFormResult;
  bool computeOnly = false;
  XString settingsText;
  int x = XWND_KEEP, y = XWND_KEEP;
  XStringList formLines;
  XString descriptionFolder;
  // What the description made.
  FormRecordList records;
  XOwnedList<PageControl> controls;  // one per record, same index
  XButtonGroup buttonGroup;
  PageHelpButton helpButton;
  int nextControlId = 1000;

  // Building (DescriptionPageBuild.cpp).
  void PlaceWindow();
  void BuildControls(XString& selection, const XKeyedStrings& options);
  void BuildControl(PageControl& control, XString& selection, const XKeyedStrings& options);
  HWND MakeButton(const XString& caption, DWORD style, int x, int y, int height);
  HWND MakeTrackBar(int x, int y, int width);
  void BuildCheckBox(PageControl& control, XString& selection);
  void BuildCombo(PageControl& control, XString& selection);
  void BuildSlider(PageControl& control, XString& selection);
  void BuildRadio(PageControl& control, XString& selection);
  void BuildRadioSlider(PageControl& control, XString& selection);
  void BuildComboSlider(PageControl& control, XString& selection);
  void BuildSubFormButton(PageControl& control, const XKeyedStrings& options);
  void BuildHelpButton(const FormRecord& record);
  void BuildImage(PageControl& control);

  // Dependent controls (DescriptionPageMessages.cpp).
  void SetRadioSliderRange(int64_t index, int position);
  void SetComboSliderRange(int64_t index, int position);
  void SetCompoundRange(PageControl& control, int position);
  void UpdateDisableGroups();
  bool OnSliderScroll(HWND trackBar);
  bool OnControlCommand(HWND from, int code);
  PageControl* FindControlOf(HWND window, int64_t* index, int* option);

  // Drawing (DescriptionPagePaint.cpp).
  void Paint();
  void PaintImages(HDC dc);
  void PaintLabels(HDC dc);
  void PaintSliderCaptions(HDC dc);
  RECT CaptionBand(int x, int y, int width);
  void InvalidateCaptionBand(const PageControl& control);

  // Units and text sizes of the page.
  SIZE MeasureText(const XString& text);
  int UnitsToPixelsX(int units);
  int UnitsToPixelsY(int units);
  int ScaleTextWidth(int pixels);
  XString DescriptionFolder() const;
};

// The next integer of a selection text, removed from it with its ",".
int32_t NextSelectionValue(XString& selection);
