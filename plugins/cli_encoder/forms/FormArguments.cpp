#include "FormArguments.h"

namespace {

// Lines of one list entry: x, y, caption, command of a radio option; the
// five lines from an entry's start that a compound control needs.
constexpr int64_t kRadioOptionLines = 4;
constexpr int64_t kCompoundEntryLines = 5;

bool Exists(const XStringList& lines, int64_t index) { return index >= 0 && index < lines.count; }

const XString& LineAt(const XStringList& lines, int64_t index) { return *lines.GetAt(index); }

int NumberAt(const XStringList& lines, int64_t index) { return ReadFormNumber(LineAt(lines, index)); }

// An entry starts when its lines all exist and its first line is not empty;
// an empty first line ends the list without being consumed.
bool EntryStartsAt(const XStringList& lines, int64_t at, int64_t entryLines) {
  return Exists(lines, at + entryLines - 1) && !LineAt(lines, at).IsEmpty();
}

// Caption/command pairs up to the first line that does not start an entry.
int64_t ReadChoices(const XStringList& lines, int64_t at, XOwnedList<FormChoice>& choices) {
  while (EntryStartsAt(lines, at, 2)) {
    FormChoice* choice = choices.AddNew();
    choice->caption = LineAt(lines, at);
    choice->command = LineAt(lines, at + 1);
    at += 2;
  }
  return at;
}

// A compound control's slider captions. Returns the next line; `listEnded`
// tells that an empty caption line stopped it, which ends the option list
// too. A closing line is taken only while a full pair could still follow,
// so one that is the description's last line stays unconsumed.
int64_t ReadSliderPositions(const XStringList& lines, int64_t at, FormOption& option,
                            bool& listEnded) {
  listEnded = false;
  while (Exists(lines, at + 1)) {
    const XString& caption = LineAt(lines, at);
    if (IsFormLine(caption, kFormSliderEnd)) return at + 1;
    if (caption.IsEmpty()) {
      listEnded = true;
      return at;
    }
    FormChoice* choice = option.positions.AddNew();
    choice->caption = caption;
    choice->command = LineAt(lines, at + 1);
    at += 2;
  }
  return at;
}

// Options of "[radio&slider]" (placed: x and y first) or items of
// "[combo&slider]" (not placed), each followed by its slider captions.
int64_t ReadCompoundOptions(const XStringList& lines, int64_t at, bool placed,
                            XOwnedList<FormOption>& options) {
  while (EntryStartsAt(lines, at, kCompoundEntryLines)) {
    FormOption* option = options.AddNew();
    if (placed) {
      option->x = NumberAt(lines, at);
      option->y = NumberAt(lines, at + 1);
      at += 2;
    }
    option->caption = LineAt(lines, at);
    option->command = LineAt(lines, at + 1);
    option->defaultPosition = NumberAt(lines, at + 2);
    bool listEnded = false;
    at = ReadSliderPositions(lines, at + 3, *option, listEnded);
    if (listEnded) break;
  }
  return at;
}

void ReadSliderPlacement(const XStringList& lines, int64_t at, FormCompound& compound) {
  compound.sliderX = NumberAt(lines, at);
  compound.sliderY = NumberAt(lines, at + 1);
  compound.sliderWidth = NumberAt(lines, at + 2);
  compound.defaultChoice = NumberAt(lines, at + 3);
}

}  // namespace

// Lines 5 and 6 are optional and read where they stand; the parser examines
// them again, which is harmless as a number is never a keyword.
int64_t ReadImageArguments(const XStringList& lines, int64_t at, FormImage& image) {
  image.x = NumberAt(lines, at);
  image.y = NumberAt(lines, at + 1);
  image.file = LineAt(lines, at + 2);
  image.transparent = ReadFormTruth(LineAt(lines, at + 3), L"yes");
  if (Exists(lines, at + 4)) image.width = NumberAt(lines, at + 4);
  if (image.width != 0 && Exists(lines, at + 5)) image.height = NumberAt(lines, at + 5);
  return at + 4;
}

// The optional lines are taken by position, so a keyword right after a label
// is read as its font height (0) and the line after that as its bold flag.
int64_t ReadLabelArguments(const XStringList& lines, int64_t at, FormLabel& label) {
  label.x = NumberAt(lines, at);
  label.y = NumberAt(lines, at + 1);
  label.text = LineAt(lines, at + 2);
  label.colour = ReadFormColour(LineAt(lines, at + 3));
  if (!Exists(lines, at + 4) || LineAt(lines, at + 4).IsEmpty()) return at + 4;
  label.fontHeight = NumberAt(lines, at + 4);
  if (!Exists(lines, at + 5) || LineAt(lines, at + 5).IsEmpty()) return at + 4;
  label.bold = ReadFormTruth(LineAt(lines, at + 5), L"true");
  if (Exists(lines, at + 6)) label.italic = ReadFormTruth(LineAt(lines, at + 6), L"true");
  return at + 4;
}

int64_t ReadCheckBoxArguments(const XStringList& lines, int64_t at, FormCheckBox& box) {
  box.x = NumberAt(lines, at);
  box.y = NumberAt(lines, at + 1);
  box.checked = NumberAt(lines, at + 2) != 0;
  box.caption = LineAt(lines, at + 3);
  box.commandChecked = LineAt(lines, at + 4);
  box.commandUnchecked = LineAt(lines, at + 5);
  return at + 6;
}

int64_t ReadListArguments(const XStringList& lines, int64_t at, FormList& list) {
  list.x = NumberAt(lines, at);
  list.y = NumberAt(lines, at + 1);
  list.width = NumberAt(lines, at + 2);
  list.defaultChoice = NumberAt(lines, at + 3);
  return ReadChoices(lines, at + 4, list.choices);
}

int64_t ReadRadioArguments(const XStringList& lines, int64_t at, FormRadio& radio) {
  radio.defaultChoice = NumberAt(lines, at);
  at += 1;
  while (EntryStartsAt(lines, at, kRadioOptionLines)) {
    FormOption* option = radio.options.AddNew();
    option->x = NumberAt(lines, at);
    option->y = NumberAt(lines, at + 1);
    option->caption = LineAt(lines, at + 2);
    option->command = LineAt(lines, at + 3);
    at += kRadioOptionLines;
  }
  return at;
}

int64_t ReadRadioSliderArguments(const XStringList& lines, int64_t at, FormCompound& compound) {
  ReadSliderPlacement(lines, at, compound);
  return ReadCompoundOptions(lines, at + 4, true, compound.options);
}

int64_t ReadComboSliderArguments(const XStringList& lines, int64_t at, FormCompound& compound) {
  ReadSliderPlacement(lines, at, compound);
  compound.listX = NumberAt(lines, at + 4);
  compound.listY = NumberAt(lines, at + 5);
  compound.listWidth = NumberAt(lines, at + 6);
  return ReadCompoundOptions(lines, at + 7, false, compound.options);
}

// Sub-forms do not nest: the first closing line ends this one, and without
// one the sub-form takes every remaining line.
int64_t ReadSubFormArguments(const XStringList& lines, int64_t at, FormSubForm& subForm) {
  subForm.x = NumberAt(lines, at);
  subForm.y = NumberAt(lines, at + 1);
  subForm.width = NumberAt(lines, at + 2);
  subForm.caption = LineAt(lines, at + 3);
  subForm.formWidth = NumberAt(lines, at + 4);
  subForm.formHeight = NumberAt(lines, at + 5);
  subForm.title = LineAt(lines, at + 6);
  for (at += 7; Exists(lines, at); ++at) {
    if (IsFormLine(LineAt(lines, at), kFormSubFormEnd)) return at + 1;
    subForm.lines.Add(LineAt(lines, at));
  }
  return at;
}

int64_t ReadHelpButtonArguments(const XStringList& lines, int64_t at, FormHelpButton& help) {
  help.x = NumberAt(lines, at);
  help.y = NumberAt(lines, at + 1);
  help.file = LineAt(lines, at + 2);
  return at + 3;
}

int64_t ReadSingleLineArgument(const XStringList& lines, int64_t at, XString& text) {
  text = LineAt(lines, at);
  return at + 1;
}
