/*
 * Recognises the keywords of the form language through one table that ties each kind to its text
 * and its required line count. The parser first looks a line up to get the kind, then asks for
 * that kind's count before it reads any arguments. The two closing texts stay outside the table,
 * since only the list readers look for them, through the same whole-line comparison.
 */
#include "FormKeywords.h"

const wchar_t kFormSliderEnd[] = L"[/sliderend]";
const wchar_t kFormSubFormEnd[] = L"[/subform]";

namespace {

struct KeywordRow {
  FormKind kind;
  const wchar_t* text;
  // Lines after the keyword, not counting its own. "[combo]" needs 6: x, y, width and default,
  // then one caption and its command.
  int needs;
};

// Needs count the fixed lines plus the lines of the first list entry, which
// is why "[radio]" wants nine lines even for one option.
const KeywordRow kKeywords[] = {
    {FormKind::Image, L"[image]", 4},
    {FormKind::Label, L"[label]", 4},
    {FormKind::CheckBox, L"[checkbox]", 6},
    {FormKind::DisableCheckBox, L"[disablecheckbox]", 6},
    {FormKind::EndDisableGroup, L"[/disablecheckbox]", 0},
    {FormKind::Combo, L"[combo]", 6},
    {FormKind::Slider, L"[slider]", 6},
    {FormKind::Radio, L"[radio]", 9},
    {FormKind::RadioSlider, L"[radio&slider]", 11},
    {FormKind::ComboSlider, L"[combo&slider]", 11},
    {FormKind::SubForm, L"[subform]", 7},
    {FormKind::HelpButton, L"[helpbutton]", 3},
    {FormKind::MsgIfNoEncoder, L"[msgifnoencoder]", 1},
    {FormKind::CliString, L"[clistring]", 1},
};

const KeywordRow* RowOf(FormKind kind) {
  for (const KeywordRow& row : kKeywords)
    if (row.kind == kind) return &row;
  return nullptr;
}

}  // namespace

bool IsFormLine(const XString& line, const wchar_t* keyword) {
  return line.CompareNoCase(keyword) == 0;
}

// On false the kind is left unset, so callers must test the result before using it.
bool FindFormKeyword(const XString& line, FormKind& kind) {
  for (const KeywordRow& row : kKeywords) {
    if (!IsFormLine(line, row.text)) continue;
    kind = row.kind;
    return true;
  }
  return false;
}

// A kind added without a table row would give 0 here and an empty text below, and no line would
// ever be recognised as it.
int FormKeywordNeeds(FormKind kind) {
  const KeywordRow* row = RowOf(kind);
  return row ? row->needs : 0;
}

const wchar_t* FormKeywordText(FormKind kind) {
  const KeywordRow* row = RowOf(kind);
  return row ? row->text : L"";
}
