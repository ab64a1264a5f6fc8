/*
 * Asks for a profile name in a modal dialog and turns it into an entry text tied to one encoder.
 * ShowModal runs the dialog; each edit of the name field enables or greys OK, and OnOk checks the
 * name again, in full, before building the entry. Both the duplicate check and the result use
 * MakeProfileEntry, so they compare and return the same form.
 */
#include "NewProfileDialog.h"

#include "AppMessageBox.h"
#include "new_profile_res.h"

namespace {

constexpr const wchar_t* kProfileExists = L"A profile already exists with this name.";
constexpr const wchar_t* kNoBackslash =
    L"A profile name cannot contain a backslash (\\). Please choose another name.";
constexpr const wchar_t* kNoQuote =
    L"A profile name cannot contain a double quote (\"). Please choose another name.";
constexpr const wchar_t* kTooLong =
    L"This profile name is too long: together with the encoder name it may have at most 255 "
    L"characters. Please choose a shorter name.";

}  // namespace

// Name Fast with encoder X264 gives Fast "X264"; the blank and two quotes add 3 characters to the
// two names.
XString MakeProfileEntry(const XString& name, const XString& encoderName) {
  XString entry(name);
  entry += L" \"";
  entry += encoderName;
  entry += L"\"";
  return entry;
}

const wchar_t* RefuseProfileName(const XString& name, const XString& encoderName,
                                 const XStringList& existingEntries) {
  // A backslash would make the key a path of keys; a quote would move the
  // point where the encoder name is read back from the entry.
  if (name.FindChar(L'\\') != 0) return kNoBackslash;
  if (name.FindChar(L'"') != 0) return kNoQuote;
  const XString entry = MakeProfileEntry(name, encoderName);
  // The limit covers the whole entry, so name and encoder name together may have at most 252
  // characters.
  if (entry.GetLength() > kMaxProfileEntryLength) return kTooLong;
  for (int64_t i = 0; i < existingEntries.count; ++i)
    if (existingEntries[i]->CompareNoCase(entry.GetText()) == 0) return kProfileExists;
  return nullptr;
}

bool ProfileNameAcceptable(const XString& text) {
  // The placeholder counts as no name, so an untouched field cannot be accepted.
  return !text.IsEmpty() && text != kProfileNamePlaceholder;
}

// ---- The dialog ----

frmNewProfile::frmNewProfile(const XString& encoder, const XStringList& existing)
    : encoderName(encoder) {
  existingEntries.AddList(existing);
}

frmNewProfile::~frmNewProfile() { existingEntries.Clear(); }

XString frmNewProfile::ShowModal(HWND owner) {
  // Only OnOk ends with 1; cancelling or closing ends with 0 and gives an empty text.
  if (ShowDialog(IDD_NEW_PROFILE, owner, true) > 0) return XString(profileEntry);
  return XString();
}

XString frmNewProfile::NameFieldText() const { return GetWindowTextOf(GetDlgItem(IDC_PROFILE_NAME)); }

void frmNewProfile::OnShow(uint32_t) {
  HWND edit = GetDlgItem(IDC_PROFILE_NAME);
  SetWindowTextW(edit, kProfileNamePlaceholder);
  // Selecting the whole placeholder lets the first typed character replace it.
  SendMessageW(edit, EM_SETSEL, 0, -1);
  XString shown;
  shown.Format(L"'%s'", encoderName.GetText());
  SetDlgItemTextW(hwnd, IDC_PROFILE_ENCODER, shown.GetText());
}

LRESULT frmNewProfile::OnMessage(HWND, UINT message, WPARAM wParam, LPARAM, uint32_t*) {
  if (message == WM_COMMAND && LOWORD(wParam) == IDC_PROFILE_NAME && HIWORD(wParam) == EN_CHANGE)
    EnableWindow(GetDlgItem(IDOK), ProfileNameAcceptable(NameFieldText()) ? TRUE : FALSE);
  return 0;
}

void frmNewProfile::OnOk() {
  const XString name = NameFieldText();
  // Enter reaches OK even while the button is greyed.
  if (!ProfileNameAcceptable(name)) return;
  // A refusal leaves the dialog open with the typed text in place, and the focus returns to the
  // field for correction.
  if (const wchar_t* refusal = RefuseProfileName(name, encoderName, existingEntries)) {
    ShowAppMessageBox(hwnd, refusal, MB_OK | MB_ICONINFORMATION);
    SetFocus(GetDlgItem(IDC_PROFILE_NAME));
    return;
  }
  // The entry must be set before the dialog ends, because ShowModal copies it afterwards.
  profileEntry = MakeProfileEntry(name, encoderName);
  EndDialog(1);
}

void frmNewProfile::OnCancel() { EndDialog(0); }

void frmNewProfile::OnClose() { EndDialog(0); }
