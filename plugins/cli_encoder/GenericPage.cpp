/*
 * Turns a stored settings text into the controls of a dialog page and back. Show keeps the text
 * and opens the dialog, OnInit parses it and fills the controls, and WriteSettings composes a new
 * text from them. The encoder path has no edit field: it lives in encoderPath, which LocateEncoder
 * changes and the label merely reflects. List positions carry meaning, so the order in which the
 * lists are filled and the tables used for writing must stay in step.
 */
#include "GenericPage.h"

#include <commdlg.h>

#include <initializer_list>

#include "IconIds.h"
#include "OptionString.h"
#include "Paths.h"
#include "PeekRequest.h"

namespace {

void AppendItem(XString& out, const wchar_t* key, const XString& value) {
  out += XString::FromFormat(L" -%s=\"%s\"", key, value.GetText());
}

// The icon isn't loaded as shared, so the caller has to destroy it.
HICON SmallIcon(int id) {
  return (HICON)LoadImageW(XWindow::Module(), MAKEINTRESOURCEW(id), IMAGE_ICON, 16, 16, 0);
}

void AddItemWithIcon(XDropList& list, const XString& text, int iconId) {
  HICON icon = SmallIcon(iconId);
  list.AddIconItem(text.GetText(), icon, -1);
  if (icon) DestroyIcon(icon);  // the list keeps a copy
}

// An index past the end selects the last item; an empty list ends up asking for item 0.
void Select(XDropList& list, int index) {
  if (index >= list.GetCount()) index = list.GetCount() - 1;
  SendMessageW(list.combo, CB_SETCURSEL, index < 0 ? 0 : index, 0);
}

// The selected item, or -1 when none is.
int Selected(const XDropList& list) {
  const LRESULT i = SendMessageW(list.combo, CB_GETCURSEL, 0, 0);
  return (i == CB_ERR || i < 0 || i >= list.GetCount()) ? -1 : (int)i;
}

bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

// The table has nine entries and the index isn't checked, so count must lie between 0 and 8.
// Counts 7 and 8 use the same icon as the "[leave]" item.
int ChannelIcon(int count) {
  static const int icons[] = {kIconChannelsLeave, kIconMono,     kIconStereo,
                              kIconChannels3,     kIconChannels4, kIconChannels5,
                              kIconChannels6,     kIconChannelsLeave, kIconChannelsLeave};
  return icons[count];
}

}  // namespace

frmEncoderSettings::~frmEncoderSettings() { Destroy(); }

bool frmEncoderSettings::Show(HWND parent, int px, int py, const wchar_t* text) {
  x = px;
  y = py;
  settingsText = text ? text : L"";
  // A page still open goes first, so one object never holds two dialogs.
  Destroy();
  ShowDialog(kGenericPageDialog, parent, false);
  return hwnd != nullptr;
}

void frmEncoderSettings::OnInit() {
  SetPos(x, y, XWND_KEEP, XWND_KEEP);
  buttonGroup.StartTimer(hwnd);
  AddHelpButton(buttonGroup, helpButton, DialogUnitsToPixelsX(283, hwnd),
                DialogUnitsToPixelsY(0, hwnd));
  helpButton.helpFile = kGenericPageHelpFile;
  bitmap.LoadResource(kGenericBitmap);
  XKeyedStrings options;
  ParseOptions(options, settingsText.GetText());
  encoderPath = L"";
  options.Get(L"cli_encoder", encoderPath);
  XString command;
  options.Get(L"cli_cmd", command);
  // A missing or empty command gets this template, so the field doesn't start out blank.
  if (command.IsEmpty()) command = L"[infile] [outfile]";
  // Undoes the replacement made in WriteSettings, where plain quotes would have ended the stored
  // value early.
  command.Replace(kOptQuote, L"\"");
  SetDlgItemTextW(hwnd, kGenericCommandLine, command.GetText());
  FillBits(options);
  FillFrequencies(options);
  FillChannels(options);
  XString unused;
  // Just the presence of these keys counts, not their value. The first two are negative switches:
  // a text without them ticks both boxes, while high quality stays off until its key appears.
  CheckDlgButton(hwnd, kGenericPassWaveHeader, options.Get(L"nowavehdr", unused) ? 0 : 1);
  CheckDlgButton(hwnd, kGenericWriteTags, options.Get(L"notrtag", unused) ? 0 : 1);
  CheckDlgButton(hwnd, kGenericHighQuality, options.Get(L"hi_quality", unused) ? 1 : 0);
  UpdateEncoderLabel();
}

// Item 0 leaves the format alone, and items 1 to 5 must keep the order of the bits table in
// WriteSettings. A stored 24 selects item 3, which is written back as bits[2], again 24; a number
// such as 12 falls back to item 0.
void frmEncoderSettings::FillBits(const XKeyedStrings& options) {
  bitsList.Attach(GetDlgItem(kGenericBits), 26, true);
  for (int i = 0; i <= 5; ++i) AddItemWithIcon(bitsList, BitsLabel(i), i == 0 ? kIconBitsLeave : kIconBits);
  XString bits;
  int item = 0;
  if (options.Get(L"bits", bits) && !bits.IsEmpty()) {
    const int64_t n = bits.ToInt();
    item = n == 8 ? 1 : n == 16 ? 2 : n == 24 ? 3 : n == 32 ? 4 : 0;
    // Tested after the number, so the word overrides whatever ToInt made of it.
    if (bits.CompareNoCase(L"float") == 0) item = 5;
  }
  Select(bitsList, item);
}

void frmEncoderSettings::AddFrequencyItem(int rate, int icon) {
  AddItemWithIcon(frequencyList, FrequencyLabel(rate), icon);
}

// The "[leave]" item shifts the rates by one: kGenericRates[3] is item 4, and WriteSettings
// subtracts the 1 again. A rate not in the table selects "[leave]".
void frmEncoderSettings::FillFrequencies(const XKeyedStrings& options) {
  frequencyList.Attach(GetDlgItem(kGenericFrequency), 26, true);
  AddItemWithIcon(frequencyList, L"[leave]", kIconFrequency);
  for (int rate : kGenericRates) AddFrequencyItem(rate, kIconFrequency);
  XString freq;
  int item = 0;
  if (options.Get(L"freq", freq)) {
    const int64_t rate = freq.ToInt();
    for (int i = 0; i < 11; ++i)
      if (kGenericRates[i] == rate) item = i + 1;
  }
  Select(frequencyList, item);
}

// The item index is the channel count itself, with 0 for "[leave]". Stored values are limited to
// that range, so 9 selects 8.
void frmEncoderSettings::FillChannels(const XKeyedStrings& options) {
  channelsList.Attach(GetDlgItem(kGenericChannels), 26, true);
  AddItemWithIcon(channelsList, L"[leave]", kIconChannelsLeave);
  for (int count = 1; count <= 8; ++count)
    AddItemWithIcon(channelsList, ChannelCountLabel(count), ChannelIcon(count));
  XString channels;
  options.Get(L"channels", channels);
  int64_t count = channels.ToInt();
  if (count < 0) count = 0;
  if (count > 8) count = 8;
  Select(channelsList, (int)count);
}

void frmEncoderSettings::UpdateEncoderLabel() {
  XString label(L"Click 'Locate Encoder' to choose encoder");
  if (!encoderPath.IsEmpty()) {
    XString name;
    GetFileName(encoderPath, name);
    label.Format(L"Encoding with '%s'", name.GetText());
  }
  SetDlgItemTextW(hwnd, kGenericEncoderLabel, label.GetText());
}

void frmEncoderSettings::LocateEncoder() {
  XString folder;
  GetFolder(encoderPath, folder);
  XStringList chosen;
  // Cancelling returns here, with the path and label as they were.
  if (!ChooseEncoderFile(chosen, folder.GetText(), encoderPath.GetText(), hwnd)) return;
  encoderPath = *chosen.GetAt(0);
  UpdateEncoderLabel();
}

LRESULT frmEncoderSettings::OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                      uint32_t* handledFlag) {
  // The lists and then the button group see a message first; what they handle never reaches the
  // page's own code.
  for (XDropList* list : {&bitsList, &frequencyList, &channelsList}) {
    LRESULT r = list->OnOwnerMessage(window, message, wParam, lParam, handledFlag);
    if (*handledFlag) return r;
  }
  LRESULT r = buttonGroup.OnMessage(window, message, wParam, lParam, handledFlag);
  if (*handledFlag) return r;
  // Without a loaded bitmap the message stays unhandled and painting is left to the default.
  if (message == WM_PAINT && bitmap.memDC) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    bitmap.Blit(dc, DialogUnitsToPixelsX(207, window), DialogUnitsToPixelsY(65, window), -1, -1,
                0, 0, SRCCOPY);
    EndPaint(window, &ps);
    *handledFlag = 1;
    return 0;
  }
  if (message == WM_COMMAND && LOWORD(wParam) == kGenericLocateEncoder &&
      HIWORD(wParam) == BN_CLICKED) {
    LocateEncoder();
    *handledFlag = 1;
  }
  return 0;
}

void frmEncoderSettings::WriteSettings(XString& out, HWND parentOrPeek) {
  out = L"";
  if (!encoderPath.IsEmpty()) AppendItem(out, L"cli_encoder", encoderPath);
  // The whole command line, however long: a cut one would run a different command.
  XString command = GetWindowTextOf(GetDlgItem(kGenericCommandLine));
  if (!command.IsEmpty()) {
    command.Replace(L"\"", kOptQuote);
    AppendItem(out, L"cli_cmd", command);
  }
  static const wchar_t* const bits[] = {L"8", L"16", L"24", L"32", L"float"};
  const int b = Selected(bitsList);
  // Item 0 and a missing selection (-1) both write no key, which reads back as "[leave]".
  if (b >= 1 && b <= 5) AppendItem(out, L"bits", bits[b - 1]);
  const int f = Selected(frequencyList);
  if (f >= 1 && f <= 11) AppendItem(out, L"freq", XString::FromInt(kGenericRates[f - 1]));
  const int c = Selected(channelsList);
  if (c != 0) AppendItem(out, L"channels", XString::FromInt(c));
  // The same sense as in OnInit: an unticked box writes the negative switch, so the default state
  // adds nothing to the text.
  if (!Checked(hwnd, kGenericPassWaveHeader)) out += L" -nowavehdr";
  if (!Checked(hwnd, kGenericWriteTags)) out += L" -notrtag";
  if (Checked(hwnd, kGenericHighQuality)) out += L" -hi_quality";
  // Has to follow the reads above, since the controls go away with the page.
  if (!IsPeekRequest(parentOrPeek)) Destroy();
}

void frmEncoderSettings::OnDestroy() {
  bitsList.Detach();
  frequencyList.Detach();
  channelsList.Detach();
  buttonGroup.DestroyAll();
  handled = 0;
}

// On false, out is empty, whether the user cancelled or the dialog failed.
bool ChooseEncoderFile(XStringList& out, const wchar_t* folder, const wchar_t* file, HWND owner) {
  // Serves both ways: it proposes the current file and receives the chosen path. With the
  // terminator it holds 999 characters; a longer proposal is cut.
  wchar_t buffer[1000] = {};
  if (file) lstrcpynW(buffer, file, 1000);
  OPENFILENAMEW ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  // The filter list must end with two nulls: one is written out, the other is the literal's own
  // terminator.
  ofn.lpstrFilter = L"Executables (*.com; *.exe)\0*.com;*.exe\0";
  ofn.lpstrFile = buffer;
  ofn.nMaxFile = 1000;
  ofn.lpstrInitialDir = folder;
  ofn.lpstrTitle = L"Trevalo: Choose Encoder";
  ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
  out.Clear();
  if (!GetOpenFileNameW(&ofn)) return false;
  out.Add(buffer);
  return true;
}
