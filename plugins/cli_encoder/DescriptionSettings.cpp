// The description page's settings text: the command pieces and states of its
// controls, and the sub-forms that keep their own part inside it.
#include "DescriptionPage.h"

#include <commctrl.h>
#include "OptionString.h"
#include "PeekRequest.h"

namespace {

// Values are joined by commas without a leading one: 1, then 0, then 3 gives "1,0,3".
void AppendValue(XString& selection, int value) {
  if (!selection.IsEmpty()) selection += L",";
  selection += XString::FromInt(value);
}

// The value goes between plain quotes, so quotes inside it must have been replaced by the caller,
// as WriteSettings does with kOptQuote.
void AppendItem(XString& out, const wchar_t* key, const XString& value) {
  out += XString::FromFormat(L" -%s=\"%s\"", key, value.GetText());
}

bool Enabled(HWND window) { return window && IsWindowEnabled(window); }

// Points into the record's own list, so nothing is copied; null means that the index has no
// command.
const XString* CommandAt(const XOwnedList<FormChoice>& choices, LRESULT index) {
  if (index < 0 || index >= choices.GetCount()) return nullptr;
  return &choices.GetAt(index)->command;
}

void AppendCommand(XString& cmd, const XString* piece) {
  if (piece) cmd += *piece;
}

// The selected entry of a list; 0 when none or out of range.
int SelectedEntry(HWND list, int64_t count) {
  if (!list) return 0;
  const LRESULT i = SendMessageW(list, CB_GETCURSEL, 0, 0);
  return (i == CB_ERR || i < 0 || i >= count) ? 0 : (int)i;
}

// The state is stored even when the box is disabled, so it isn't lost, but the command piece is
// added just for an enabled one. The other writers follow the same rule.
void WriteCheckBox(const PageControl& c, XString& cmd, XString& sel) {
  const bool checked = SendMessageW(c.window, BM_GETCHECK, 0, 0) == BST_CHECKED;
  AppendValue(sel, checked ? 1 : 0);
  if (Enabled(c.window))
    cmd += checked ? c.record->checkBox.commandChecked : c.record->checkBox.commandUnchecked;
}

void WriteCombo(const PageControl& c, XString& cmd, XString& sel) {
  const XOwnedList<FormChoice>& choices = c.record->list.choices;
  // For an empty list this is still 0; CommandAt then finds no entry and adds nothing.
  const int i = SelectedEntry(c.window, choices.GetCount());
  AppendValue(sel, i);
  if (Enabled(c.window)) AppendCommand(cmd, CommandAt(choices, i));
}

void WriteSlider(const PageControl& c, XString& cmd, XString& sel) {
  const LRESULT p = SendMessageW(c.window, TBM_GETPOS, 0, 0);
  AppendValue(sel, (int)p);
  if (Enabled(c.window)) AppendCommand(cmd, CommandAt(c.record->list.choices, p));
}

// A group with no option checked stores -1, so that the controls after it
// still read their own values at the next opening.
void WriteRadio(const PageControl& c, XString& cmd, XString& sel) {
  for (int64_t i = 0; i < c.options.count; ++i) {
    HWND button = (HWND)c.options.data[i];
    if (SendMessageW(button, BM_GETCHECK, 0, 0) != BST_CHECKED) continue;
    AppendValue(sel, (int)i);
    if (Enabled(button)) cmd += c.record->radio.options.GetAt(i)->command;
    return;
  }
  AppendValue(sel, -1);
}

// Stores two values, the option and then the slider position: option 2 at position 4 turns "1"
// into "1,2,4". Both are written even without a valid option, which keeps the number of values
// fixed.
void WriteCompound(const PageControl& c, XString& cmd, XString& sel) {
  const XOwnedList<FormOption>& options = c.record->compound.options;
  const int o = c.selected;
  AppendValue(sel, o);
  const FormOption* option = (o >= 0 && o < options.GetCount()) ? options.GetAt(o) : nullptr;
  // The chooser is what the user picks the option with: the selected radio button, or the combo
  // box. It decides on the option's command, while the slider's own state decides on the
  // position's.
  HWND chooser = c.record->kind == FormKind::RadioSlider
                     ? (o >= 0 && o < c.options.count ? (HWND)c.options.data[o] : nullptr)
                     : c.window;
  if (option && Enabled(chooser)) cmd += option->command;
  const LRESULT p = SendMessageW(c.slider, TBM_GETPOS, 0, 0);
  AppendValue(sel, (int)p);
  if (option && Enabled(c.slider)) AppendCommand(cmd, CommandAt(option->positions, p));
}

// The sub-form's command text as its saved part holds it; false when absent.
bool SubFormCommand(const PageControl& c, XString& piece) {
  XKeyedStrings items;
  ParseOptions(items, c.saved.GetText());
  return items.Get(XString::FromFormat(L"cli_cmd_sf%d", c.record->subForm.index).GetText(), piece);
}

bool HasSubFormCommand(const PageControl& c) {
  XString piece;
  return SubFormCommand(c, piece);
}

void WriteSubFormCommand(const PageControl& c, XString& cmd) {
  XString piece;
  if (SubFormCommand(c, piece)) cmd += piece;
}

// The order of the controls sets the order of both the command pieces and the stored values. Fixed
// text and sub-forms add to the command but store no value here.
void WriteControl(const PageControl& c, XString& cmd, XString& sel) {
  switch (c.record->kind) {
    case FormKind::CheckBox:
    case FormKind::DisableCheckBox: WriteCheckBox(c, cmd, sel); break;
    case FormKind::Combo: WriteCombo(c, cmd, sel); break;
    case FormKind::Slider: WriteSlider(c, cmd, sel); break;
    case FormKind::Radio: WriteRadio(c, cmd, sel); break;
    case FormKind::RadioSlider:
    case FormKind::ComboSlider: WriteCompound(c, cmd, sel); break;
    case FormKind::CliString: cmd += c.record->text; break;
    case FormKind::SubForm: WriteSubFormCommand(c, cmd); break;
    default: break;
  }
}

}  // namespace

void frmEncoderSettingsEncoderTXT::WriteSettings(XString& out, HWND parentOrPeek) {
  out = L"";
  // A sub-form never opened gets its default text; one restored from its
  // selection alone gets its command text back from those states.
  for (int64_t i = 0; i < controls.GetCount(); ++i) {
    const PageControl& c = *controls.GetAt(i);
    // This has to finish before the commands are collected, because WriteSubFormCommand reads the
    // text that RunSubForm leaves in saved.
    if (c.record->kind == FormKind::SubForm && !HasSubFormCommand(c))
      RunSubForm(c.record->subForm.index, true);
  }
  XString cmd, sel;
  for (int64_t i = 0; i < controls.GetCount(); ++i) WriteControl(*controls.GetAt(i), cmd, sel);
  if (!cmd.IsEmpty()) {
    // The command is about to be put between quotes, so its own quotes are swapped for kOptQuote;
    // the generic page swaps them back when it reads its command line.
    cmd.Replace(L"\"", kOptQuote);
    AppendItem(out, L"cli_cmd", cmd);
  }
  // Written even when there is no command, so the states survive on their own.
  AppendItem(out, L"selection", sel);
  for (int64_t i = 0; i < controls.GetCount(); ++i) {
    const PageControl& c = *controls.GetAt(i);
    if (c.record->kind != FormKind::SubForm) continue;
    // Sub-form parts carry numbered keys, which keeps them apart from the page's own cli_cmd and
    // selection.
    out += L" ";
    out += c.saved;
  }
  // Comes last because the loops above read the live controls, which Destroy takes away.
  if (!IsPeekRequest(parentOrPeek)) Destroy();
}

// Runs the sub-form in a page object of its own and keeps its text under numbered keys. For index
// 2, a result of -cli_cmd="-q" -selection="1,0" is saved as -cli_cmd_sf2="-q"
// -selection_sf2="1,0". An index without a matching control does nothing.
void frmEncoderSettingsEncoderTXT::RunSubForm(int index, bool onlyCompute) {
  PageControl* control = nullptr;
  for (int64_t i = 0; i < controls.GetCount() && !control; ++i) {
    PageControl& c = *controls.GetAt(i);
    if (c.record->kind == FormKind::SubForm && c.record->subForm.index == index) control = &c;
  }
  if (!control) return;
  const FormSubForm& sub = control->record->subForm;
  const XString ownSelection = XString::FromFormat(L"-selection_sf%d=", index);
  XString text = control->saved;
  // The sub-form's page writes its states under the plain key, so the number is taken off on the
  // way in and put back afterwards.
  text.Replace(ownSelection.GetText(), L"-selection=");
  frmEncoderSettingsEncoderTXT form;
  form.SetDescriptionFolder(descriptionFolder);
  XString result;
  form.ShowSubForm(GetParent(hwnd), sub.formWidth, sub.formHeight, sub.title.GetText(),
                   text.GetText(), sub.lines, result, onlyCompute);
  result.Replace(L"-selection=", ownSelection.GetText());
  result.Replace(L"-cli_cmd=", XString::FromFormat(L"-cli_cmd_sf%d=", index).GetText());
  control->saved = result;
}

bool frmEncoderSettingsEncoderTXT::ShowSubForm(HWND parent, int width, int height,
                                               const wchar_t* title, const wchar_t* text,
                                               const XStringList& lines, XString& out,
                                               bool onlyCompute) {
  subFormWidth = width;
  subFormHeight = height;
  isSubForm = true;
  subFormTitle = title ? title : L"";
  settingsText = text ? text : L"";
  formLines.Clear();
  formLines.AddList(lines);
  computeOnly = onlyCompute;
  // Cleared so that a dialog ending without writing its settings can't hand back the text of an
  // earlier run.
  subFormResult = L"";
  Destroy();
  const INT_PTR ended = ShowDialog(kSubFormDialog, parent, true);
  // ShowDialog is modal here, so by now OnMessage has had its chance to fill subFormResult before
  // ending the dialog.
  out = subFormResult;
  return ended > 0;
}
