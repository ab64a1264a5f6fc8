/*
 * Turns what the parser yields into text a test can compare with a table. Parse copies the
 * description lines into an XStringList, runs ParseFormLines on it, and writes for each record its
 * line index, the text that Body selects by kind, and the suffix from Group. Body hands nested
 * lists to Choices and Options, so a difference deep in a record shows in the same line. The
 * expected strings in the tests depend on this exact wording and spacing.
 */
#pragma once
// One line of text per form record, so parser tests read as tables of
// description lines against the records they must give.
#include <string>
#include <vector>

#include "FormParser.h"

typedef std::vector<std::wstring> Lines;

inline XStringList ToList(const Lines& lines) {
  XStringList list;
  for (const std::wstring& line : lines) list.Add(line.c_str());
  return list;
}

inline std::wstring Num(int v) { return std::to_wstring(v); }

// Joins "caption:command" pairs with bars. A command's own leading blank is kept, so caption
// "Fast" with command " -f" gives {Fast: -f}, and an empty list gives {}.
inline std::wstring Choices(const XOwnedList<FormChoice>& choices) {
  std::wstring out = L"{";
  for (int64_t i = 0; i < choices.GetCount(); ++i) {
    if (i) out += L"|";
    // The wrapped colon makes this a std::wstring concatenation; two bare text pointers cannot be
    // added.
    out += choices[i]->caption.GetText() + std::wstring(L":") + choices[i]->command.GetText();
  }
  return out + L"}";
}

// The flags say which fields the kind uses. With both set, an option reads "1,2 A: -a pos=2 {a1:
// -a1|a2: -a2}"; without placed the "1,2 " is dropped, and without slider everything from " pos="
// on.
inline std::wstring Options(const XOwnedList<FormOption>& options, bool placed, bool slider) {
  std::wstring out = L"[";
  for (int64_t i = 0; i < options.GetCount(); ++i) {
    const FormOption& o = *options[i];
    if (i) out += L"|";
    if (placed) out += Num(o.x) + L"," + Num(o.y) + L" ";
    out += o.caption.GetText() + std::wstring(L":") + o.command.GetText();
    if (slider) out += L" pos=" + Num(o.defaultPosition) + L" " + Choices(o.positions);
  }
  return out + L"]";
}

inline std::wstring Colour(const FormColour& c) {
  wchar_t buffer[16];
  swprintf(buffer, 16, L"%02X%02X%02X", c.red, c.green, c.blue);
  return buffer;
}

// Shown only for members of a disable group, so a wrong membership shows too.
inline std::wstring Group(const FormRecord& r) {
  // The number is the index of the record that opened the group, not its line; a negative value
  // means no group.
  return r.disableGroup < 0 ? L"" : L" group=" + Num(int(r.disableGroup));
}

inline std::wstring Body(const FormRecord& r) {
  switch (r.kind) {
    case FormKind::Image: {
      const FormImage& m = r.image;
      return L"image " + Num(m.x) + L"," + Num(m.y) + L" " + m.file.GetText() +
             L" transparent=" + Num(m.transparent) + L" size=" + Num(m.width) + L"x" + Num(m.height);
    }
    case FormKind::Label: {
      const FormLabel& m = r.label;
      return L"label " + Num(m.x) + L"," + Num(m.y) + L" " + m.text.GetText() + L" #" +
             Colour(m.colour) + L" h=" + Num(m.fontHeight) + L" b=" + Num(m.bold) + L" i=" + Num(m.italic);
    }
    case FormKind::CheckBox:
    case FormKind::DisableCheckBox: {
      const FormCheckBox& m = r.checkBox;
      return std::wstring(r.kind == FormKind::CheckBox ? L"checkbox " : L"disablecheckbox ") +
             Num(m.x) + L"," + Num(m.y) + L" checked=" + Num(m.checked) + L" " + m.caption.GetText() +
             L" on=" + m.commandChecked.GetText() + L" off=" + m.commandUnchecked.GetText();
    }
    case FormKind::EndDisableGroup: return L"enddisable";
    case FormKind::Combo:
    case FormKind::Slider: {
      const FormList& m = r.list;
      return std::wstring(r.kind == FormKind::Combo ? L"combo " : L"slider ") + Num(m.x) + L"," +
             Num(m.y) + L" w=" + Num(m.width) + L" default=" + Num(m.defaultChoice) + L" " +
             Choices(m.choices);
    }
    case FormKind::Radio:
      return L"radio default=" + Num(r.radio.defaultChoice) + L" " +
             Options(r.radio.options, true, false);
    case FormKind::RadioSlider:
    case FormKind::ComboSlider: {
      const FormCompound& m = r.compound;
      bool radio = r.kind == FormKind::RadioSlider;
      std::wstring out = std::wstring(radio ? L"radio&slider" : L"combo&slider") + L" slider=" +
                         Num(m.sliderX) + L"," + Num(m.sliderY) + L" w=" + Num(m.sliderWidth) +
                         L" default=" + Num(m.defaultChoice);
      // Combo items share one list box, so its place and width are printed once here, while radio
      // options each print their own place.
      if (!radio) out += L" list=" + Num(m.listX) + L"," + Num(m.listY) + L" w=" + Num(m.listWidth);
      return out + L" " + Options(m.options, radio, true);
    }
    case FormKind::SubForm: {
      const FormSubForm& m = r.subForm;
      std::wstring lines;
      // A sub-form's lines are printed raw, since the outer parse leaves them unparsed.
      for (int64_t i = 0; i < m.lines.count; ++i) lines += (i ? L"|" : L"") + std::wstring(m.lines[i]->GetText());
      return L"subform " + Num(m.index) + L" " + Num(m.x) + L"," + Num(m.y) + L" w=" + Num(m.width) + L" " +
             m.caption.GetText() + L" form=" + Num(m.formWidth) + L"x" + Num(m.formHeight) + L" " +
             m.title.GetText() + L" lines=[" + lines + L"]";
    }
    case FormKind::HelpButton:
      return L"help " + Num(r.helpButton.x) + L"," + Num(r.helpButton.y) + L" " + r.helpButton.file.GetText();
    case FormKind::MsgIfNoEncoder: return L"msg " + std::wstring(r.text.GetText());
    case FormKind::CliString: return L"cli " + std::wstring(r.text.GetText());
  }
  // A kind without a case above prints as "?", so it fails the comparison visibly.
  return L"?";
}

// "@line body" for each record of the parsed lines.
inline Lines Parse(const Lines& lines) {
  XStringList list = ToList(lines);
  FormRecordList records;
  ParseFormLines(list, records);
  Lines out;
  for (int64_t i = 0; i < records.GetCount(); ++i)
    out.push_back(L"@" + Num(int(records[i]->line)) + L" " + Body(*records[i]) + Group(*records[i]));
  return out;
}
