#pragma once
// The keyword table of the form language: each keyword's text and how many
// argument lines must follow it before it counts as that keyword.
#include <cstdint>

#include "XString.h"

enum class FormKind {
  Image,
  Label,
  CheckBox,
  DisableCheckBox,   // a check box that opens a disable group
  EndDisableGroup,   // "[/disablecheckbox]": closes the open group
  Combo,
  Slider,
  Radio,
  RadioSlider,       // "[radio&slider]"
  ComboSlider,       // "[combo&slider]"
  SubForm,
  HelpButton,
  MsgIfNoEncoder,    // read and ignored
  CliString,         // a fixed command text
};

// Lines that close a list inside a keyword's arguments; on their own they
// are no keyword.
extern const wchar_t kFormSliderEnd[];   // "[/sliderend]"
extern const wchar_t kFormSubFormEnd[];  // "[/subform]"

// True and the kind when the whole line is a keyword (ASCII case-insensitive,
// no trimming). The closing lines above are not found here.
bool FindFormKeyword(const XString& line, FormKind& kind);
// Argument lines that must follow the keyword for it to be recognised.
int FormKeywordNeeds(FormKind kind);
// The keyword as the description writes it.
const wchar_t* FormKeywordText(FormKind kind);
// True when the whole line is `keyword`, ASCII case-insensitively.
bool IsFormLine(const XString& line, const wchar_t* keyword);
