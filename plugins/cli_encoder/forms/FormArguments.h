#pragma once
// Readers of each keyword's argument lines. Each is given the index of the
// first argument line (the keyword's needs already checked), fills its part
// of the record and returns the index of the next line to examine.
#include <cstdint>

#include "FormRecords.h"
#include "XLists.h"

int64_t ReadImageArguments(const XStringList& lines, int64_t at, FormImage& image);
int64_t ReadLabelArguments(const XStringList& lines, int64_t at, FormLabel& label);
int64_t ReadCheckBoxArguments(const XStringList& lines, int64_t at, FormCheckBox& box);
// "[combo]" and "[slider]".
int64_t ReadListArguments(const XStringList& lines, int64_t at, FormList& list);
int64_t ReadRadioArguments(const XStringList& lines, int64_t at, FormRadio& radio);
int64_t ReadRadioSliderArguments(const XStringList& lines, int64_t at, FormCompound& compound);
int64_t ReadComboSliderArguments(const XStringList& lines, int64_t at, FormCompound& compound);
// Leaves subForm.index alone: numbering belongs to the whole description.
int64_t ReadSubFormArguments(const XStringList& lines, int64_t at, FormSubForm& subForm);
int64_t ReadHelpButtonArguments(const XStringList& lines, int64_t at, FormHelpButton& help);
// "[clistring]" and "[msgifnoencoder]": one line, kept as it is.
int64_t ReadSingleLineArgument(const XStringList& lines, int64_t at, XString& text);
