// The options window's encoder list: the encoders of the program's encoder
// folder, the codec offer, the profiles, and the one plug-in whose settings
// page is shown inside the window.
#include <initializer_list>

#include "AppMessageBox.h"
#include "CodecDiscovery.h"
#include "CodecSettings.h"
#include "EncoderExtension.h"
#include "Icons.h"
#include "NewProfileDialog.h"
#include "OptionString.h"
#include "OptionsWindow.h"
#include "Paths.h"
#include "Registry.h"
#include "ShellOpen.h"

namespace {

const wchar_t kDefaultEncoder[] = L"MP4 (H264)";
const wchar_t kDownloadOffer[] = L"[Install Codecs: mp4, VP9, Matroska]";
const wchar_t kCreateProfile[] = L"[Create New Profile]";
const wchar_t kDeleteProfile[] = L"[Delete Selected Profile]";
const wchar_t kCodecFolderKey[] = L"Software\\Morvane\\TrevaloVideo\\WkvCodec";

// The encoders of the folder, sorted ASCII case-insensitively.
void EncoderPlugins(const XString& programFolder, XStringList& paths) {
  XFolderScan scan(programFolder, L"encoder\\*.dll");
  while (scan.Next())
    if (!scan.IsFolder()) paths.Add(scan.found.GetText());
  paths.Sort(true);
}

// A separator line under the entry, drawn only in the open list.
void AddSeparator(XDropListItem& item) {
  DrawListLineElement line;
  line.colour = 0xC0C0C0;
  line.x1 = 2;
  line.y1 = (int32_t)(DL_FAR | DL_NEGATIVE) + 1;
  line.x2 = (int32_t)(DL_FAR | DL_NEGATIVE) + 2;
  line.y2 = line.y1;
  line.stateMask = XDROP_IN_LIST;
  item.look.AddLine(line, 0);
}

}  // namespace

// Adds one row to the combo and one to entries, which are matched by index alone, so both must
// grow and shrink together. The icon comes from the encoder's DLL, not from the shown text: a
// profile passes the name of the encoder beneath it, while a command passes an empty name and gets
// no icon.
void frmConvertToOpt::AddEncoderEntry(const XString& text, const XString& encoderName,
                                      uint32_t kind) {
  IconHolder icon;
  if (kind == kEntryEncoder || kind == kEntryProfile) {
    XString dll = values.programFolder;
    dll += L"encoder\\";
    dll += encoderName;
    dll += L".dll";
    LoadIconForEncoder(icon, EncoderOutputExtension(encoderName.GetText()).GetText(), dll.GetText());
  }
  encoderList.AddIconItem(text.GetText(), icon.icon, -1);
  encoderList.entries.AddNew()->kind = kind;
}

void frmConvertToOpt::FillEncoderList() {
  XStringList paths;
  EncoderPlugins(values.programFolder, paths);
  // A reference to the caller's string: assigning to it further down changes the name the program
  // keeps.
  XString& current = *values.currentCodecName;
  int sel = -1;
  bool mp4Found = false;
  for (int64_t i = 0; i < paths.count; ++i) {
    XString name;
    GetNameWithoutExtension(*paths.GetAt(i), name);
    if (name.CompareNoCase(kDefaultEncoder) == 0) mp4Found = true;
    AddEncoderEntry(name, name, kEntryEncoder);
    if (name == current) sel = (int)i;
  }
  if (!mp4Found) {
    // The offer goes in at index 0 of both lists, so every row already there moves down by one. A
    // stored encoder found at 1 is now at 2, which is why sel is raised, but not when it is still
    // -1.
    encoderList.AddIconItem(kDownloadOffer, nullptr, 0);
    EncoderEntry* offer = new EncoderEntry();
    offer->kind = kEntryDownloadOffer;
    offer->value = values.codecDownloadUrl;
    encoderList.entries.items.InsertAt(0, offer);
    if (sel != -1) sel++;
  }
  if (RegReadDword(kAllowProfilesValue, nullptr, nullptr) != 0) {
    // The line belongs to the last row before the commands, so it has to be added before they are.
    if (encoderList.GetCount() > 0) AddSeparator(*encoderList.items.GetAt(encoderList.GetCount() - 1));
    AddEncoderEntry(kCreateProfile, XString(), kEntryCreateProfile);
    AddEncoderEntry(kDeleteProfile, XString(), kEntryDeleteProfile);
    XStringList keys;
    RegEnumSubKeys(HKEY_CURRENT_USER, kCodecFolderKey, keys);
    for (int64_t i = 0; i < keys.count; ++i) {
      const XString& key = *keys.GetAt(i);
      // Only a key name that ends in a quotation mark is listed as a profile; other keys in the
      // folder are passed over.
      if (key.GetAt(XSTR_LAST) != L'"') continue;
      AddEncoderEntry(key, EncoderFromProfileEntry(key.GetText()), kEntryProfile);
      if (key == current) sel = encoderList.GetCount() - 1;
    }
  }
  const int count = encoderList.GetCount();
  if (count == 0) return;
  // Nothing matched the stored name, so the default's text replaces it and the kept name agrees
  // with the row selected below.
  if (sel == -1) {
    sel = DefaultEntryIndex();
    current = encoderList.GetItemText(sel);
  }
  // CB_SETCURSEL sends no CBN_SELCHANGE, so OnChanged does not run from here. OnInit calls
  // SelectEncoder itself after this.
  SendMessageW(encoderList.combo, CB_SETCURSEL, sel < count ? sel : count - 1, 0);
}

// With nothing stored, or a stored entry that is gone, the suite's own MP4
// encoder is the first choice; then "AVI", then the first entry.
int frmConvertToOpt::DefaultEntryIndex() {
  const int count = encoderList.GetCount();
  // The kind is checked as well as the text, so that only an encoder's own row can match in this
  // first search.
  for (int i = 0; i < count && i < encoderList.entries.GetCount(); ++i)
    if (encoderList.entries.GetAt(i)->kind == kEntryEncoder &&
        encoderList.GetItemText(i).CompareNoCase(kDefaultEncoder) == 0)
      return i;
  for (int i = 0; i < count; ++i)
    if (encoderList.GetItemText(i) == L"AVI") return i;
  return 0;
}

// A command runs first and may move the selection. The name is then read and SelectEncoder loads
// whatever row is selected by that time.
void frmConvertToOpt::_CmbEncoders::OnChanged() {
  const LRESULT sel = SendMessageW(combo, CB_GETCURSEL, 0, 0);
  if (sel >= 0 && sel < GetCount() && sel < entries.GetCount()) {
    current = entries.GetAt(sel);
    switch (current->kind) {
      case kEntryDownloadOffer: owner->OfferCodecDownload(current->value); break;
      case kEntryCreateProfile: owner->ProfileCommand(false); break;
      case kEntryDeleteProfile: owner->ProfileCommand(true); break;
      default: break;
    }
    *owner->values.currentCodecName = GetText(false);
  }
  owner->SelectEncoder(false);
}

void frmConvertToOpt::SelectEntryNamed(const XString& text) {
  for (int i = 0; i < encoderList.GetCount(); ++i)
    if (encoderList.GetItemText(i) == text) {
      SendMessageW(encoderList.combo, CB_SETCURSEL, i, 0);
      return;
    }
}

// The offer's address is the build's own https address; nothing read from
// outside reaches the shell.
void frmConvertToOpt::OfferCodecDownload(const XString& address) {
  // The list goes back to the loaded entry before the question is asked, so after "No" it agrees
  // with the settings page still shown. With nothing loaded no row matches and the selection stays
  // on the offer.
  SelectEntryNamed(loadedEntryName);
  const int answer = ShowAppMessageBox(
      nullptr,
      L"This component has to be downloaded and installed before it can be used.\r\n\r\n"
      L"Close Trevalo Halberon and install?",
      MB_YESNO | MB_TOPMOST);
  if (answer != IDYES) return;
  if (address.CompareNoCase(L"https://", 8) != 0) return;
  ShowWindow(hwnd, SW_HIDE);
  OpenWithShell(address.GetText());
  // This only queues WM_QUIT, so OnChanged still runs to its end after the return.
  PostQuitMessage(0);
}

// Works on the loaded entry, because the selected row is the command itself. With no entry loaded
// there is nothing to copy or delete, and it returns at once.
void frmConvertToOpt::ProfileCommand(bool deleting) {
  int i = -1;
  for (int k = 0; k < encoderList.GetCount() && i < 0; ++k)
    if (encoderList.GetItemText(k) == loadedEntryName) i = k;
  if (i < 0) return;
  if (deleting) {
    // A plain encoder cannot be deleted: the selection returns to it and its stored settings stay.
    if (encoderList.entries.GetAt(i)->kind != kEntryProfile) {
      SendMessageW(encoderList.combo, CB_SETCURSEL, i, 0);
      return;
    }
    DeleteKeyTree(HKEY_CURRENT_USER, kCodecFolderKey, loadedEntryName.GetText());
    encoderList.RemoveItem(i);
    encoderList.entries.RemoveAt(i);
    if (encoderList.GetCount() > 0) SendMessageW(encoderList.combo, CB_SETCURSEL, 0, 0);
    // Nothing is stored for the deleted profile, not even its shown output.
    loadedEntryName = L"";
    shownEntryName = L"";
    return;
  }
  // A profile made while another profile is loaded builds on the same encoder, not on that
  // profile.
  const XString encoderName = EncoderFromProfileEntry(loadedEntryName.GetText());
  XStringList existing;
  for (int k = 0; k < encoderList.GetCount(); ++k)
    if (encoderList.entries.GetAt(k)->kind == kEntryProfile)
      existing.Add(encoderList.GetItemText(k).GetText());
  XString created;
  {
    frmNewProfile dialog(encoderName, existing);
    created = dialog.ShowModal(hwnd);
  }
  // An empty name means no profile was made. Back on row i, SelectEncoder finds the loaded entry
  // chosen and leaves its page alone.
  if (created.IsEmpty()) {
    SendMessageW(encoderList.combo, CB_SETCURSEL, i, 0);
    return;
  }
  AddEncoderEntry(created, encoderName, kEntryProfile);
  SendMessageW(encoderList.combo, CB_SETCURSEL, encoderList.GetCount() - 1, 0);
}

// Swaps the hosted settings page: stores and removes the old one, loads the chosen entry's
// plug-in, shows its page with the stored text, then loads that entry's output and effects. The
// last step runs even when the plug-in did not load.
void frmConvertToOpt::SelectEncoder(bool quiet) {
  const XString chosen = encoderList.GetText(false);
  if (chosen == loadedEntryName && !loadedEntryName.IsEmpty()) return;
  // Must come before LoadEncoder, which fills the same encoder member, and before the names
  // change, since the old page is stored under the old name.
  TakeEncoderSettings(true);
  const XString encoderName = EncoderFromProfileEntry(chosen.GetText());
  if (!chosen.IsEmpty() &&
      clTrCodecHandler::LoadEncoder(encoderName.GetText(), encoder, ZeroTraceCtx())) {
    const XString stored = ReadCodecString(chosen.GetText(), kCodecEncoderSettings);
    encoder.ENC_ShowConfigBit(encoder.instance, hwnd, DialogUnitsToPixelsX(21, hwnd),
                              DialogUnitsToPixelsY(52, hwnd), stored.GetText());
    // Set only after a successful load, so a filled name also tells the other methods that a page
    // is hosted.
    loadedEntryName = chosen;
  }
  // Only an encoder's or a profile's entry has output settings of its own.
  shownEntryName = SelectedEntryIsEncoder() ? chosen : XString();
  LoadEntrySettings(quiet);
}

bool frmConvertToOpt::SelectedEntryIsEncoder() {
  const LRESULT sel = SendMessageW(encoderList.combo, CB_GETCURSEL, 0, 0);
  if (sel < 0 || sel >= encoderList.entries.GetCount()) return false;
  const uint32_t kind = encoderList.entries.GetAt(sel)->kind;
  return kind == kEntryEncoder || kind == kEntryProfile;
}

// An encoder row called AVI that failed to load gives: The encoder "AVI" could not be loaded. The
// offer or a command gives: "..." is not an encoder. An empty selection has a message of its own.
bool frmConvertToOpt::ChosenEntryConverts() {
  const XString chosen = encoderList.GetText(false);
  const bool encoderEntry = SelectedEntryIsEncoder();
  if (encoderEntry && !loadedEntryName.IsEmpty() && chosen == loadedEntryName) return true;
  XString text;
  if (chosen.IsEmpty()) {
    text = L"There is no encoder to convert with.";
  } else {
    text = encoderEntry ? L"The encoder \"" : L"\"";
    text += chosen;
    text += encoderEntry ? L"\" could not be loaded." : L"\" is not an encoder.";
    text += L"\r\n\r\nChoose the encoder to convert with from the list.";
  }
  ShowAppMessageBox(hwnd, text.GetText(), MB_OK | MB_ICONEXCLAMATION);
  return false;
}

// Ends the hosted page and returns its settings text, writing it only when store is true. Both
// names are empty afterwards, so a second call stores nothing: StoreOnLeave saves, and the later
// call from OnDestroy finds no entry left.
XString frmConvertToOpt::TakeEncoderSettings(bool store) {
  XString text;
  // An entry whose plug-in did not load has no page to take, but the output
  // and effects the user sees for it are still its own: they are stored, so
  // that the conversion uses them; its encoder settings stay as they were.
  const XString shown = shownEntryName;
  shownEntryName = L"";
  if (loadedEntryName.IsEmpty()) {
    if (store && !shown.IsEmpty()) StoreOutputSettings(shown);
    return text;
  }
  // The text has to be fetched while the instance exists; ENC_Destroy below ends it.
  if (encoder.instance) text = encoder.RemoveConfigBit(hwnd);
  if (store) {
    WriteCodecString(loadedEntryName.GetText(), kCodecEncoderSettings, text.GetText());
    StoreOutputSettings(loadedEntryName);
  }
  if (encoder.instance) encoder.ENC_Destroy(encoder.instance);
  encoder.instance = nullptr;
  loadedEntryName = L"";
  return text;
}

// Asks the plug-in for its settings text without ending the page: the instance and both names
// stay, unlike in TakeEncoderSettings. Empty when no plug-in is loaded.
XString frmConvertToOpt::PeekEncoderSettings() {
  if (loadedEntryName.IsEmpty() || !encoder.instance) return XString();
  return encoder.RemoveConfigBit(ENC_PEEK_SETTINGS);
}
