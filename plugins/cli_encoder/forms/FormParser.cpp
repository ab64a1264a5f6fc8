#include "FormParser.h"

#include "FormArguments.h"

namespace {

// What the parse carries from one keyword to the next.
struct ParseState {
  int64_t openGroup = -1;  // record index of the open "[disablecheckbox]"
  int nextSubForm = 0;
};

int64_t ReadArguments(const XStringList& lines, int64_t at, FormRecord& record) {
  switch (record.kind) {
    case FormKind::Image: return ReadImageArguments(lines, at, record.image);
    case FormKind::Label: return ReadLabelArguments(lines, at, record.label);
    case FormKind::CheckBox:
    case FormKind::DisableCheckBox: return ReadCheckBoxArguments(lines, at, record.checkBox);
    case FormKind::EndDisableGroup: return at;
    case FormKind::Combo:
    case FormKind::Slider: return ReadListArguments(lines, at, record.list);
    case FormKind::Radio: return ReadRadioArguments(lines, at, record.radio);
    case FormKind::RadioSlider: return ReadRadioSliderArguments(lines, at, record.compound);
    case FormKind::ComboSlider: return ReadComboSliderArguments(lines, at, record.compound);
    case FormKind::SubForm: return ReadSubFormArguments(lines, at, record.subForm);
    case FormKind::HelpButton: return ReadHelpButtonArguments(lines, at, record.helpButton);
    case FormKind::MsgIfNoEncoder:
    case FormKind::CliString: return ReadSingleLineArgument(lines, at, record.text);
  }
  return at;
}

// Groups do not nest: a disable check box inside an open group is one of its
// members and then becomes the open group itself.
void PlaceInGroups(FormRecord& record, int64_t index, ParseState& state) {
  if (IsDisableGroupMember(record.kind)) record.disableGroup = state.openGroup;
  if (record.kind == FormKind::DisableCheckBox) state.openGroup = index;
  if (record.kind == FormKind::EndDisableGroup) state.openGroup = -1;
  if (record.kind == FormKind::SubForm) record.subForm.index = state.nextSubForm++;
}

// The record for the keyword at `at` and the line to examine next; false when
// the line is no keyword or lacks its argument lines.
bool ParseKeyword(const XStringList& lines, int64_t at, FormRecordList& records,
                  ParseState& state, int64_t& next) {
  FormKind kind;
  if (!FindFormKeyword(*lines.GetAt(at), kind)) return false;
  if (at + FormKeywordNeeds(kind) >= lines.count) return false;
  FormRecord* record = records.AddNew();
  record->kind = kind;
  record->line = at;
  next = ReadArguments(lines, at + 1, *record);
  PlaceInGroups(*record, records.GetCount() - 1, state);
  return true;
}

}  // namespace

bool IsDisableGroupMember(FormKind kind) {
  switch (kind) {
    case FormKind::CheckBox:
    case FormKind::DisableCheckBox:
    case FormKind::Combo:
    case FormKind::Slider:
    case FormKind::Radio:
    case FormKind::RadioSlider:
    case FormKind::ComboSlider: return true;
    default: return false;
  }
}

void ParseFormLines(const XStringList& lines, FormRecordList& records) {
  records.Clear();
  ParseState state;
  int64_t at = 0;
  while (at < lines.count) {
    int64_t next = at + 1;  // a line that is no keyword is passed over
    ParseKeyword(lines, at, records, state, next);
    at = next;
  }
}
