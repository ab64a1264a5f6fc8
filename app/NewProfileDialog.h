#pragma once
// frmNewProfile: the modal dialog that asks for a new encoder profile's
// name. The profile is fixed to one encoder; its entry text is the name, a
// blank and the encoder name in double quotes. The entry becomes a registry
// key name and a quoted part of the encoder list, so a name that would break
// either is refused, as is one that already exists for the encoder.
#include <windows.h>

#include "XLists.h"
#include "XString.h"
#include "XWindow.h"

// What the name field shows until the user types.
constexpr const wchar_t* kProfileNamePlaceholder = L"<type profile name>";
// Longest entry text a registry key name can hold.
constexpr int kMaxProfileEntryLength = 255;

// The entry text of a profile: name "encoder".
XString MakeProfileEntry(const XString& name, const XString& encoderName);
// Why a name cannot be taken (null when it can): a backslash, a double
// quote, an entry text too long for a key name, or an entry that exists
// already (ASCII case-insensitive, whole text).
const wchar_t* RefuseProfileName(const XString& name, const XString& encoderName,
                                 const XStringList& existingEntries);
// Whether OK may be pressed for the name field's text.
bool ProfileNameAcceptable(const XString& text);

class frmNewProfile : public XWindow {
 public:
  XString profileEntry;          // the result, built when OK is accepted
  XString encoderName;           // the encoder the new profile is fixed to
  XStringList existingEntries;   // copies of the profile entries that exist

  frmNewProfile(const XString& encoder, const XStringList& existing);
  ~frmNewProfile() override;
  // Runs the dialog modally over owner; answers the new profile's entry
  // text, or empty when no profile is to be made.
  XString ShowModal(HWND owner);

  // The fields, and OK following the name field.
  void OnShow(uint32_t status) override;
  LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                    uint32_t* handledFlag) override;

  // The ways out: OK (when the name is accepted) ends with 1, every other with 0.
  void OnOk() override;
  void OnCancel() override;
  void OnClose() override;

 private:
  XString NameFieldText() const;
};
