// Building the description page: one window per control of the description,
// in description order, each with its state from the stored selection.
#include "DescriptionPage.h"

#include <commctrl.h>
#include "FormParser.h"
#include "OptionString.h"

namespace {

// A stored value for the next control when there is one and it is not -1.
bool TakeSaved(XString& selection, int& value) {
  // On false the caller's value is left untouched, so callers load their default into it first. A
  // stored -1 is still consumed, which keeps the following controls aligned with their own values.
  if (selection.IsEmpty()) return false;
  const int v = NextSelectionValue(selection);
  if (v == -1) return false;
  value = v;
  return true;
}

// Descriptions count choices from 1, the stored text from 0: a default of 3 gives 2 when nothing
// is stored.
int SavedOr(XString& selection, int defaultFromOne) {
  int value = defaultFromOne - 1;
  TakeSaved(selection, value);
  return value;
}

// With 5 items, 7 becomes 4 and -1 becomes 0. A count of 0 also gives 0, so callers check for an
// empty list themselves.
int Clamp(int value, int count) {
  if (value >= count) value = count - 1;
  return value < 0 ? 0 : value;
}

// The range goes first because a track bar limits a new position to its current range. Five
// choices give 0 to 4, and a position of -1 ends at 0.
void SetTrackBar(HWND bar, int count, int position) {
  SendMessageW(bar, TBM_SETRANGE, TRUE, MAKELPARAM(0, count > 0 ? count - 1 : 0));
  SendMessageW(bar, TBM_SETPOS, TRUE, position);
}

XString KeyOf(const wchar_t* format, int index) { return XString::FromFormat(format, index); }

}  // namespace

// When no further comma is found the text becomes empty, which is how TakeSaved and BuildRadio
// know that no stored value is left.
int32_t NextSelectionValue(XString& selection) {
  const int32_t value = selection.ToInt32();
  const int comma = selection.FindChar(L',');
  if (comma > 0)
    selection.DropLeft(comma);
  else
    selection = L"";
  return value;
}

// The selection is one list of numbers that the builders use up from the front. The disable groups
// are updated last, when the controls they act on exist.
void frmEncoderSettingsEncoderTXT::OnInit() {
  PlaceWindow();
  buttonGroup.StartTimer(hwnd);
  XKeyedStrings options;
  ParseOptions(options, settingsText.GetText());
  XString selection;
  options.Get(L"selection", selection);
  BuildControls(selection, options);
  UpdateDisableGroups();
  // A compute-only run takes its text from the controls just built, so it must come after
  // BuildControls, and then ends the dialog at once with 0.
  if (isSubForm && computeOnly) {
    WriteSettings(subFormResult, (HWND)(intptr_t)-123);
    EndDialog(0);
  }
}

// A page is only moved and keeps its size. A sub-form is sized first, then centred, and its OK
// button is placed from the client area that results.
void frmEncoderSettingsEncoderTXT::PlaceWindow() {
  if (!isSubForm) {
    SetPos(x, y, XWND_KEEP, XWND_KEEP);
    return;
  }
  SetPos(XWND_KEEP, XWND_KEEP, ScaleForDpi(subFormWidth), ScaleForDpi(subFormHeight));
  CenterOnDesktop();
  SetWindowTextW(hwnd, subFormTitle.GetText());
  HWND ok = GetDlgItem(IDOK);
  RECT client;
  GetClientRect(hwnd, &client);
  SetWindowPos(ok, nullptr, client.right / 2 - UnitsToPixelsX(25),
               client.bottom - UnitsToPixelsY(25), 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

// Description order is also the order of the stored values, so reordering records changes which
// control an old settings text applies to. Records without a window get an entry too, which keeps
// both lists on the same index. The controls point into the records, so the records must outlive
// them.
void frmEncoderSettingsEncoderTXT::BuildControls(XString& selection,
                                                 const XKeyedStrings& options) {
  ParseFormLines(formLines, records);
  controls.Clear();
  for (int64_t i = 0; i < records.GetCount(); ++i) {
    PageControl* control = controls.AddNew();
    control->record = records.GetAt(i);
    BuildControl(*control, selection, options);
  }
}

// Check boxes, combos, sliders and radio groups take one stored value each, the two compound kinds
// take two, and the rest take none. For a check box, a radio group with slider and a combo,
// "1,2,5,0" gives 1 to the box, 2 and 5 to the compound and 0 to the combo. A builder that took a
// different number would shift every later control.
void frmEncoderSettingsEncoderTXT::BuildControl(PageControl& control, XString& selection,
                                                const XKeyedStrings& options) {
  switch (control.record->kind) {
    case FormKind::Image: BuildImage(control); break;
    case FormKind::CheckBox:
    case FormKind::DisableCheckBox: BuildCheckBox(control, selection); break;
    case FormKind::Combo: BuildCombo(control, selection); break;
    case FormKind::Slider: BuildSlider(control, selection); break;
    case FormKind::Radio: BuildRadio(control, selection); break;
    case FormKind::RadioSlider: BuildRadioSlider(control, selection); break;
    case FormKind::ComboSlider: BuildComboSlider(control, selection); break;
    case FormKind::SubForm: BuildSubFormButton(control, options); break;
    case FormKind::HelpButton: BuildHelpButton(*control.record); break;
    default: break;  // labels are painted; fixed texts and group ends have no window
  }
}

HWND frmEncoderSettingsEncoderTXT::MakeButton(const XString& caption, DWORD style, int ux, int uy,
                                              int heightUnits) {
  // The button is as wide as its measured caption plus 16 units, which leaves room for the check
  // mark or radio circle.
  const int width = UnitsToPixelsX(16) + ScaleTextWidth(MeasureText(caption).cx);
  HWND made = CreateWindowExW(0, L"BUTTON", caption.GetText(),
                              WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, UnitsToPixelsX(ux),
                              UnitsToPixelsY(uy), width, UnitsToPixelsY(heightUnits), hwnd,
                              (HMENU)(intptr_t)nextControlId++, XWindow::Module(), nullptr);
  // A newly created control draws in the system font until it is given the page's.
  SendMessageW(made, WM_SETFONT, SendMessageW(hwnd, WM_GETFONT, 0, 0), FALSE);
  return made;
}

HWND frmEncoderSettingsEncoderTXT::MakeTrackBar(int ux, int uy, int widthUnits) {
  HWND made = CreateWindowExW(0, TRACKBAR_CLASSW, L"",
                              WS_CHILD | WS_VISIBLE | WS_TABSTOP | TBS_AUTOTICKS,
                              UnitsToPixelsX(ux), UnitsToPixelsY(uy), UnitsToPixelsX(widthUnits),
                              UnitsToPixelsY(20), hwnd, (HMENU)(intptr_t)nextControlId++,
                              XWindow::Module(), nullptr);
  SendMessageW(made, WM_SETFONT, SendMessageW(hwnd, WM_GETFONT, 0, 0), FALSE);
  return made;
}

void frmEncoderSettingsEncoderTXT::BuildCheckBox(PageControl& control, XString& selection) {
  const FormCheckBox& box = control.record->checkBox;
  int state = box.checked ? 1 : 0;
  // The result can be ignored: without a usable stored value, state still holds the description's
  // default.
  TakeSaved(selection, state);
  control.window = MakeButton(box.caption, BS_AUTOCHECKBOX, box.x, box.y, 10);
  SendMessageW(control.window, BM_SETCHECK, state != 0 ? BST_CHECKED : BST_UNCHECKED, 0);
}

void frmEncoderSettingsEncoderTXT::BuildCombo(PageControl& control, XString& selection) {
  const FormList& list = control.record->list;
  const int chosen = SavedOr(selection, list.defaultChoice);
  // For a drop-down list the window height includes the opened list, hence the 200 units.
  control.window = CreateWindowExW(
      0, L"COMBOBOX", L"",
      WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED |
          CBS_HASSTRINGS,
      UnitsToPixelsX(list.x), UnitsToPixelsY(list.y), UnitsToPixelsX(list.width),
      UnitsToPixelsY(200), hwnd, (HMENU)(intptr_t)nextControlId++, XWindow::Module(), nullptr);
  control.list.Attach(control.window, 4, true);
  for (int64_t i = 0; i < list.choices.GetCount(); ++i)
    control.list.AddIconItem(list.choices.GetAt(i)->caption.GetText(), nullptr, -1);
  // A stored choice beyond the end of the list selects the last item, and an empty list is left
  // without a selection.
  if (list.choices.GetCount() > 0)
    SendMessageW(control.window, CB_SETCURSEL, Clamp(chosen, (int)list.choices.GetCount()), 0);
}

void frmEncoderSettingsEncoderTXT::BuildSlider(PageControl& control, XString& selection) {
  const FormList& list = control.record->list;
  const int position = SavedOr(selection, list.defaultChoice);
  control.window = MakeTrackBar(list.x, list.y, list.width);
  // No clamping is needed here, as the track bar itself limits the position to its range.
  SetTrackBar(control.window, (int)list.choices.GetCount(), position);
}

void frmEncoderSettingsEncoderTXT::BuildRadio(PageControl& control, XString& selection) {
  const FormRadio& radio = control.record->radio;
  // A stored -1 is a group in which no option was checked; only a missing
  // value falls back to the description's default.
  int checked = radio.defaultChoice - 1;
  if (!selection.IsEmpty()) checked = NextSelectionValue(selection);
  for (int64_t i = 0; i < radio.options.GetCount(); ++i) {
    const FormOption& option = *radio.options.GetAt(i);
    // WS_GROUP on the first button starts a new group. Without it, checking an option here could
    // clear one in a radio group created just before.
    HWND button = MakeButton(option.caption, BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP : 0),
                             option.x, option.y, 12);
    // The number is not clamped: -1 or one past the last option leaves the whole group unchecked.
    if (i == checked) SendMessageW(button, BM_SETCHECK, BST_CHECKED, 0);
    control.options.Add(button);
  }
}

void frmEncoderSettingsEncoderTXT::BuildRadioSlider(PageControl& control, XString& selection) {
  const FormCompound& compound = control.record->compound;
  // The option is stored before the slider position, so the two must be taken in this order.
  control.selected = SavedOr(selection, compound.defaultChoice);
  int position = -1;
  TakeSaved(selection, position);
  for (int64_t i = 0; i < compound.options.GetCount(); ++i) {
    const FormOption& option = *compound.options.GetAt(i);
    HWND button = MakeButton(option.caption, BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP : 0),
                             option.x, option.y, 12);
    if (i == control.selected) SendMessageW(button, BM_SETCHECK, BST_CHECKED, 0);
    control.options.Add(button);
  }
  control.slider = MakeTrackBar(compound.sliderX, compound.sliderY, compound.sliderWidth);
  // Called last because it needs both the chosen option and the slider window. The position is
  // still -1 when none was stored.
  SetCompoundRange(control, position);
}

void frmEncoderSettingsEncoderTXT::BuildComboSlider(PageControl& control, XString& selection) {
  const FormCompound& compound = control.record->compound;
  control.selected = SavedOr(selection, compound.defaultChoice);
  int position = -1;
  TakeSaved(selection, position);
  // The list is placed in page units, but its width is in pixels scaled for the DPI, unlike in
  // BuildCombo, where the width is in page units too.
  control.list.CreateCombo(UnitsToPixelsX(compound.listX), UnitsToPixelsY(compound.listY),
                           ScaleForDpi(compound.listWidth), ScaleForDpi(20), hwnd);
  control.window = control.list.combo;
  // This combo uses the font of its own list object, not the page's.
  SendMessageW(control.window, WM_SETFONT, (WPARAM)control.list.font.font, TRUE);
  const int count = (int)compound.options.GetCount();
  for (int i = 0; i < count; ++i)
    control.list.AddIconItem(compound.options.GetAt(i)->caption.GetText(), nullptr, -1);
  if (count > 0) SendMessageW(control.window, CB_SETCURSEL, Clamp(control.selected, count), 0);
  control.slider = MakeTrackBar(compound.sliderX, compound.sliderY, compound.sliderWidth);
  SetCompoundRange(control, position);
}

// A sub-form takes nothing from the page's selection. Its state comes from two options that carry
// its index, and is put together again as text in the control, so it is kept even if the sub-form
// is never opened.
void frmEncoderSettingsEncoderTXT::BuildSubFormButton(PageControl& control,
                                                      const XKeyedStrings& options) {
  const FormSubForm& sub = control.record->subForm;
  control.window = CreateWindowExW(
      0, L"BUTTON", sub.caption.GetText(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
      UnitsToPixelsX(sub.x), UnitsToPixelsY(sub.y), ScaleForDpi(sub.width), UnitsToPixelsY(14),
      hwnd, (HMENU)(intptr_t)nextControlId++, XWindow::Module(), nullptr);
  SendMessageW(control.window, WM_SETFONT, SendMessageW(hwnd, WM_GETFONT, 0, 0), FALSE);
  // A sub-form whose controls add no command text stores its selection
  // alone; that is enough to restore it.
  XString command, chosen;
  options.Get(KeyOf(L"cli_cmd_sf%d", sub.index).GetText(), command);
  options.Get(KeyOf(L"selection_sf%d", sub.index).GetText(), chosen);
  control.saved = L"";
  // Without a selection there is nothing to restore, so a command alone is dropped.
  if (chosen.IsEmpty()) return;
  if (!command.IsEmpty())
    control.saved.Format(L" -cli_cmd_sf%d=\"%s\"", sub.index, command.GetText());
  // Each part starts with a space so that parts can be joined directly. Sub-form 2 with the
  // selection "1,0" and no command gives ` -selection_sf2="1,0"`.
  control.saved += XString::FromFormat(L" -selection_sf%d=\"%s\"", sub.index, chosen.GetText());
}

void frmEncoderSettingsEncoderTXT::BuildHelpButton(const FormRecord& record) {
  if (helpButton.hwnd) return;  // one help button a page
  helpButton.helpFile = record.helpButton.file;
  AddHelpButton(buttonGroup, helpButton, UnitsToPixelsX(record.helpButton.x),
                UnitsToPixelsY(record.helpButton.y));
}

// The file name is joined directly to the folder, so the folder must end in a backslash and be set
// before the page is shown.
void frmEncoderSettingsEncoderTXT::BuildImage(PageControl& control) {
  const FormImage& image = control.record->image;
  XString path = descriptionFolder;
  path += image.file;
  control.picture.LoadFile(path.GetText(), image.transparent);
  // The width alone decides: at 0 the picture stays at its natural size, whatever the height says.
  if (image.width != 0)
    control.picture.StretchTo(control.stretched, ScaleForDpi(image.width),
                              ScaleForDpi(image.height));
}
