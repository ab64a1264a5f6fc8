#pragma once
// What the form parser hands to the page builder: one record per recognised
// keyword, in description order, with its arguments already read. Values are
// kept as written: default choices count from 1, px96 sizes are unscaled and
// command texts still hold their plain double quotes.
#include <cstdint>

#include "FormKeywords.h"
#include "FormValues.h"
#include "XLists.h"
#include "XString.h"

// A caption and the command text it stands for: a list item, a slider
// position, or one caption pair of a compound control's slider.
struct FormChoice {
  XString caption;
  XString command;
};

// One radio option, or one option/item of "[radio&slider]" and
// "[combo&slider]" with the slider captions that belong to it.
struct FormOption {
  int x = 0;                        // radio buttons only
  int y = 0;                        // radio buttons only
  XString caption;                  // button caption or list text
  XString command;
  int defaultPosition = 0;          // compound controls: slider default, from 1
  XOwnedList<FormChoice> positions; // compound controls: the slider's captions
};

struct FormImage {
  int x = 0;
  int y = 0;
  XString file;              // relative to the encoder's description folder
  bool transparent = false;  // top-left pixel colour shows the dialog face
  int width = 0;             // px96; 0: the picture's natural size
  int height = 0;            // px96; read only when width is not 0
};

struct FormLabel {
  int x = 0;
  int y = 0;
  XString text;
  FormColour colour;
  int fontHeight = 13;  // px96
  bool bold = false;
  bool italic = false;
};

// "[checkbox]" and "[disablecheckbox]".
struct FormCheckBox {
  int x = 0;
  int y = 0;
  bool checked = false;  // default state
  XString caption;
  XString commandChecked;
  XString commandUnchecked;
};

// "[combo]" and "[slider]": a list of captions with their command texts.
struct FormList {
  int x = 0;
  int y = 0;
  int width = 0;
  int defaultChoice = 0;  // from 1
  XOwnedList<FormChoice> choices;
};

struct FormRadio {
  int defaultChoice = 0;  // from 1
  XOwnedList<FormOption> options;
};

// "[radio&slider]" and "[combo&slider]": one slider whose captions follow the
// chosen option. The list placement is used by "[combo&slider]" only.
struct FormCompound {
  int sliderX = 0;
  int sliderY = 0;
  int sliderWidth = 0;
  int defaultChoice = 0;  // from 1
  int listX = 0;
  int listY = 0;
  int listWidth = 0;      // px96
  XOwnedList<FormOption> options;
};

struct FormSubForm {
  int index = 0;     // from 0, in order of the "[subform]" lines of one description
  int x = 0;
  int y = 0;
  int width = 0;     // button width px96
  XString caption;
  int formWidth = 0;   // px96
  int formHeight = 0;  // px96
  XString title;
  XStringList lines;   // the sub-form's own description, for the same parser
};

struct FormHelpButton {
  int x = 0;
  int y = 0;
  XString file;  // relative to the host program's folder
};

// Only the part named by `kind` is filled; the others keep their defaults.
struct FormRecord {
  FormKind kind = FormKind::MsgIfNoEncoder;
  int64_t line = 0;           // index of the keyword's line in the description
  // Index in the record list of the "[disablecheckbox]" whose group this
  // control belongs to, or -1. Set for controls with windows of their own
  // state only: check boxes, lists, sliders and radio buttons.
  int64_t disableGroup = -1;
  FormImage image;
  FormLabel label;
  FormCheckBox checkBox;      // CheckBox, DisableCheckBox
  FormList list;              // Combo, Slider
  FormRadio radio;
  FormCompound compound;      // RadioSlider, ComboSlider
  FormSubForm subForm;
  FormHelpButton helpButton;
  XString text;               // CliString: the command text; MsgIfNoEncoder: its line
};

typedef XOwnedList<FormRecord> FormRecordList;
