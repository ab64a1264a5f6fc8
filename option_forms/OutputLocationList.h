#pragma once
// The output location list of the option forms: four commands that make a
// new output value (pick a folder, keep the source folders, keep the source
// path below a folder, edit the naming template), then the recent values
// with their icons and coloured previews. A value is the output root,
// "{_._}" and the naming template.
#include <windows.h>

#include "NamingDialog.h"
#include "XDropList.h"
#include "XString.h"

class OutputLocationList : public XDropList {
 public:
  XString currentValue;      // the value last confirmed by a command or a pick
  int fixedOutputCount = 0;  // the commands at the top (4 once filled)
  // The Dynamic Naming dialog's resource in the linking module.
  int namingDialogId = kNamingDialogResource;

  // Binds the combo of the owner form and fills it: the commands, then the
  // history values of the product key (n = 9 down to 0), or the videos
  // folders when there is none. Nothing is selected yet.
  void AttachAndFill(HWND ownerForm, HWND comboWindow);
  // A command entry inserted at the top.
  void AddOutputMode(const wchar_t* text, bool separatorAfter, COLORREF textColour);
  // Puts a value at the top of the history (a value is never listed twice),
  // optionally selecting it.
  void AddOutputLocation(const XString& value, bool mustExist, bool select, bool appendFileName);
  // Writes every history value but the selected one as the product key's
  // recent values, from n = 0.
  void WriteHistory() const;
  // A picked command makes its value; a picked value becomes current.
  void OnChanged() override;

 private:
  HWND owner_ = nullptr;
  void BuildLooks(XDropListItem& item, const XString& value);
};
