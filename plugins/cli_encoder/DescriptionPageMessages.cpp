// The description page's live behaviour: dependent sliders, disable groups,
// the clicks and scrolls of its controls, and tearing it down.
#include "DescriptionPage.h"

#include <commctrl.h>

#include "PeekRequest.h"

namespace {

bool IsCompound(FormKind kind) {
  return kind == FormKind::RadioSlider || kind == FormKind::ComboSlider;
}

bool IsSlider(const PageControl& c) {
  return c.record->kind == FormKind::Slider || IsCompound(c.record->kind);
}

// A plain slider's track bar is the control's main window; a compound keeps it in slider, since
// its window may be the combo box.
HWND SliderOf(const PageControl& c) {
  return c.record->kind == FormKind::Slider ? c.window : c.slider;
}

void EnableAll(const PageControl& c, bool enable) {
  if (c.window) EnableWindow(c.window, enable);
  if (c.slider) EnableWindow(c.slider, enable);
  for (int64_t i = 0; i < c.options.count; ++i) EnableWindow((HWND)c.options.data[i], enable);
}

}  // namespace

frmEncoderSettingsEncoderTXT::frmEncoderSettingsEncoderTXT() {}

frmEncoderSettingsEncoderTXT::~frmEncoderSettingsEncoderTXT() { Destroy(); }

bool frmEncoderSettingsEncoderTXT::Show(HWND parent, int px, int py, const wchar_t* text,
                                        const XStringList& lines) {
  x = px;
  y = py;
  isSubForm = false;
  settingsText = text ? text : L"";
  formLines.Clear();
  formLines.AddList(lines);
  Destroy();
  ShowDialog(kDescriptionPageDialog, parent, false);
  return hwnd != nullptr;
}

// Fits the slider to the selected option. A position of -1 asks for the option's default, which
// counts from 1: with five positions and a default of 3, the range becomes 0 to 4 and the position
// 2. Without positions the range is 0 to 0.
void frmEncoderSettingsEncoderTXT::SetCompoundRange(PageControl& control, int position) {
  const XOwnedList<FormOption>& options = control.record->compound.options;
  const int count = (int)options.GetCount();
  // The upper limit goes first: an empty option list takes selected to -1, and the next line
  // brings it back to 0.
  if (control.selected >= count) control.selected = count - 1;
  if (control.selected < 0) control.selected = 0;
  int positions = 0;
  if (count > 0) {
    const FormOption& option = *options.GetAt(control.selected);
    positions = (int)option.positions.GetCount();
    if (position == -1) position = option.defaultPosition - 1;
  }
  // The range is set before the position because a track bar cuts a new position to its current
  // range: 7 sent while the old range ends at 3 would become 3.
  SendMessageW(control.slider, TBM_SETRANGE, TRUE, MAKELPARAM(0, positions > 0 ? positions - 1 : 0));
  SendMessageW(control.slider, TBM_SETPOS, TRUE, position < 0 ? 0 : position);
  // The page draws the caption, not the slider, so a new position needs a repaint here.
  InvalidateCaptionBand(control);
}

void frmEncoderSettingsEncoderTXT::SetRadioSliderRange(int64_t index, int position) {
  if (index < 0 || index >= controls.GetCount()) return;
  PageControl& control = *controls.GetAt(index);
  if (control.record->kind == FormKind::RadioSlider) SetCompoundRange(control, position);
}

void frmEncoderSettingsEncoderTXT::SetComboSliderRange(int64_t index, int position) {
  if (index < 0 || index >= controls.GetCount()) return;
  PageControl& control = *controls.GetAt(index);
  if (control.record->kind == FormKind::ComboSlider) SetCompoundRange(control, position);
}

// disableGroup is the index in controls of the check box that governs the member: checked enables
// it, otherwise it is disabled. An index out of range means no group, and the member's state is
// left alone.
void frmEncoderSettingsEncoderTXT::UpdateDisableGroups() {
  for (int64_t i = 0; i < controls.GetCount(); ++i) {
    const PageControl& member = *controls.GetAt(i);
    const int64_t group = member.record->disableGroup;
    if (group < 0 || group >= controls.GetCount()) continue;
    HWND box = controls.GetAt(group)->window;
    EnableAll(member, SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED);
  }
}

// option receives the number of the matching option button, or -1 when the window is the control's
// main window or track bar. The window must not be null, because null would match an empty window
// or slider field.
PageControl* frmEncoderSettingsEncoderTXT::FindControlOf(HWND window, int64_t* index,
                                                         int* option) {
  for (int64_t i = 0; i < controls.GetCount(); ++i) {
    PageControl& c = *controls.GetAt(i);
    int found = -1;
    for (int64_t k = 0; k < c.options.count; ++k)
      if ((HWND)c.options.data[k] == window) found = (int)k;
    if (found < 0 && c.window != window && c.slider != window) continue;
    if (index) *index = i;
    if (option) *option = found;
    return &c;
  }
  return nullptr;
}

bool frmEncoderSettingsEncoderTXT::OnSliderScroll(HWND trackBar) {
  for (int64_t i = 0; i < controls.GetCount(); ++i) {
    PageControl& c = *controls.GetAt(i);
    // A window's own scroll bar sends a null handle, which must not match an empty slider field.
    if (!IsSlider(c) || SliderOf(c) != trackBar || !trackBar) continue;
    InvalidateCaptionBand(c);
    return true;
  }
  return false;
}

bool frmEncoderSettingsEncoderTXT::OnControlCommand(HWND from, int code) {
  int64_t index = -1;
  int option = -1;
  PageControl* c = from ? FindControlOf(from, &index, &option) : nullptr;
  // No branch below tests for this kind, so c is not read when it is null.
  const FormKind kind = c ? c->record->kind : FormKind::MsgIfNoEncoder;
  if (code == BN_CLICKED && kind == FormKind::SubForm) {
    RunSubForm(c->record->subForm.index, false);
    return true;
  }
  if (code == BN_CLICKED && kind == FormKind::RadioSlider && option >= 0) {
    c->selected = option;
    SetRadioSliderRange(index, -1);
    return true;
  }
  // The click may have toggled a group's check box, so the groups are worked out afresh; false
  // passes the message on as unhandled.
  if (code == BN_CLICKED) {
    UpdateDisableGroups();
    return false;
  }
  if (code == CBN_SELCHANGE && kind == FormKind::ComboSlider && from == c->window) {
    const LRESULT chosen = SendMessageW(from, CB_GETCURSEL, 0, 0);
    c->selected = chosen == CB_ERR ? 0 : (int)chosen;
    SetComboSliderRange(index, -1);
    return true;
  }
  return false;
}

LRESULT frmEncoderSettingsEncoderTXT::OnMessage(HWND window, UINT message, WPARAM wParam,
                                                LPARAM lParam, uint32_t* handledFlag) {
  LRESULT result = buttonGroup.OnMessage(window, message, wParam, lParam, handledFlag);
  if (*handledFlag) return result;
  for (int64_t i = 0; i < controls.GetCount(); ++i) {
    PageControl& c = *controls.GetAt(i);
    if (c.record->kind != FormKind::Combo && c.record->kind != FormKind::ComboSlider) continue;
    result = c.list.OnOwnerMessage(window, message, wParam, lParam, handledFlag);
    if (*handledFlag) return result;
  }
  *handledFlag = 1;
  // The flag is already 1 here, so a return inside the switch reports the message as handled,
  // while a break reaches the reset below.
  switch (message) {
    case WM_HSCROLL:
    case WM_VSCROLL:
      if (OnSliderScroll((HWND)lParam)) return 0;
      break;
    case WM_PAINT:
      Paint();
      return 0;
    case WM_CLOSE:
      if (!isSubForm) break;
      // The controls are read before the dialog ends, and the peek value keeps WriteSettings from
      // destroying it first. Closing a sub-form keeps its settings just as OK does.
      WriteSettings(subFormResult, PeekRequest());
      EndDialog(0);
      return 0;
    case WM_COMMAND:
      if (isSubForm && LOWORD(wParam) == IDOK && HIWORD(wParam) == 0) {
        WriteSettings(subFormResult, PeekRequest());
        EndDialog(0);
        return 0;
      }
      if (OnControlCommand((HWND)lParam, HIWORD(wParam))) return 0;
      break;
  }
  *handledFlag = 0;
  return 0;
}

void frmEncoderSettingsEncoderTXT::OnDestroy() {
  for (int64_t i = 0; i < controls.GetCount(); ++i) {
    PageControl& c = *controls.GetAt(i);
    c.list.Detach();  // destroys its combo
    // Detach may have destroyed this window already, hence the IsWindow test.
    if (c.window && IsWindow(c.window)) DestroyWindow(c.window);
    if (c.slider) DestroyWindow(c.slider);
    for (int64_t k = 0; k < c.options.count; ++k) DestroyWindow((HWND)c.options.data[k]);
  }
  // Controls point to their records, so they are cleared first.
  controls.Clear();
  records.Clear();
  buttonGroup.DestroyAll();
  handled = 0;
}
