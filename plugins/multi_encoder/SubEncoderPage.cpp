// The sub-encoder list page: its rows, its buttons and the settings string.
#include "SubEncoderPage.h"

#include <initializer_list>

#include "AppMessageBox.h"
#include "CodecDiscovery.h"
#include "Icons.h"
#include "OptionString.h"
#include "PluginBindings.h"
#include "ShellOpen.h"
#include "SubEncoderDialog.h"
#include "multi_encoder_res.h"

namespace tandrel {

namespace {

constexpr uint32_t kRowIconX = 6;

// The encoder's icon as the encoder list shows it; the plug-in's own entry
// icon for a row not confirmed yet.
HICON RowIcon(const XString& name, bool justAdded) {
  IconHolder icon;
  if (justAdded) {
    icon.LoadResource(IDI_TANDREL_ENTRY, 16, 16);
  } else {
    LoadIconForEncoder(icon, ReadEncoderInfo(name.GetText(), nullptr).GetText(),
                       EncoderDllPath(name.GetText()).GetText());
  }
  // Takes the handle out of the holder so that it outlives this function; ownership passes to the
  // caller.
  HICON taken = icon.icon;
  icon.icon = nullptr;
  return taken;
}

}  // namespace

XString HostProgramFolder() { return MediaProgramFolder(); }

// Destroying the window here, while this class's part of the object still exists, lets OnDestroy
// run with the list and buttons intact.
frmEncoderSettings::~frmEncoderSettings() { Destroy(); }

// Position and text are kept in members because OnInit needs them while ShowDialog creates the
// window. The dialog is modeless, so success is judged by whether a window exists afterwards. A
// null text opens an empty list.
bool frmEncoderSettings::Show(HWND parent, int x, int y, const wchar_t* text) {
  posX = x;
  posY = y;
  settingsText = text ? text : L"";
  Destroy();
  ShowDialog(IDD_TANDREL_PAGE, parent, false);
  return hwnd != nullptr;
}

void frmEncoderSettings::BuildSettings(XString& out, HWND parentOrPeek) {
  out = L"";
  SubEncoderList list;
  // Without a window no row is read, and the result is whatever BuildSubEncoderSettings makes of
  // an empty list.
  for (int i = 0; hwnd && i < encoderList.GetCount(); ++i)
    ReadRow(*encoderList.Row(i), *list.AddNew());
  out = BuildSubEncoderSettings(list);
  // Closing comes last because OnDestroy tears down the list the rows were just read from.
  if (parentOrPeek != ENC_PEEK_SETTINGS) Destroy();
}

// ---- Rows ----

void frmEncoderSettings::ReadRow(const XValueListRow& row, SubEncoderEntry& entry) {
  entry.name = row.name;
  XString* texts[3] = {&entry.settings, &entry.outputOptions, &entry.effectChain};
  // Texts missing from the row read as empty: a row with one choice gives the settings and two
  // empty strings. This also overwrites whatever the entry held before.
  for (int64_t i = 0; i < 3; ++i) *texts[i] = i < row.choices.count ? *row.choices[i] : XString();
}

void frmEncoderSettings::InsertEntry(const SubEncoderEntry& entry, bool justAdded, int index) {
  XValueListRowInfo row;
  row.kind = VL_PLAIN;
  row.name = entry.name;
  row.icon = RowIcon(entry.name, justAdded);  // the row description owns it
  row.iconX = kRowIconX;
  row.buttonText = L"Settings";
  row.onButton = &frmEncoderSettings::EditSelectedEncoder;
  // The order must match the one in ReadRow, which tells the three texts apart only by their
  // position.
  for (const XString* t : {&entry.settings, &entry.outputOptions, &entry.effectChain})
    row.choices.Add(t->GetText());
  encoderList.InsertRow(row, index);
}

// Appends to the list without clearing it, so it relies on OnInit having just created the list.
void frmEncoderSettings::ParseSettings(const XString& text) {
  SubEncoderList list;
  ReadSubEncoderSettings(text.GetText(), list);
  for (int64_t i = 0; i < list.GetCount(); ++i) InsertEntry(*list.GetAt(i), false, -1);
}

// Static so that it can serve as the row's button callback; the page is found through userData,
// which OnInit sets. The second check makes sure the calling list is that page's own.
void frmEncoderSettings::EditSelectedEncoder(XValueList* list) {
  frmEncoderSettings* page = list ? static_cast<frmEncoderSettings*>(list->userData) : nullptr;
  if (page && &page->encoderList == list) page->EditSelected();
}

// Copies the selected row into an entry, edits the copy in the modal dialog and changes the list
// only afterwards. On OK the row is replaced; on any other way out an existing row stays as it
// was, while a row just made by AddEncoder is removed. With no row selected only the repaint at
// the end happens.
void frmEncoderSettings::EditSelected() {
  const int selected = encoderList.GetSelection();
  XValueListRow* row = encoderList.Row(selected);
  if (row) {
    SubEncoderEntry entry;
    ReadRow(*row, entry);
    frmConvertToOpt dialog(entry.name, entry.settings, entry.outputOptions, entry.effectChain,
                           HostProgramFolder());
    const int result = dialog.Run(hwnd);
    // The dialog pumps messages: look the row up again.
    row = hwnd ? encoderList.Row(selected) : nullptr;
    if (row && result == 1 && dialog.EncoderName().IsEmpty()) {
      // No encoder could be loaded for a new entry: a row without a name
      // would stand for nothing, so it goes again and the user hears why.
      // A confirmed entry always keeps the encoder it had.
      if (addingEntry) {
        encoderList.DeleteRow(selected);
        ShowAppMessageBox(hwnd, L"No encoder could be loaded, so the entry was not added.",
                          MB_OK | MB_ICONEXCLAMATION);
      }
    } else if (row && result == 1) {
      row->name = dialog.EncoderName();
      row->choices.Clear();
      for (const XString* t : {&dialog.EncoderSettings(), &dialog.OutputOptions(), &dialog.EffectChain()})
        row->choices.Add(t->GetText());
      // The row's look carries its icon: it is made anew for the new encoder.
      SubEncoderEntry changed;
      // The new texts are copied out before DeleteRow, after which the row pointer must not be
      // used. Inserting at the same index keeps the order: with rows 0 to 4 and row 2 edited, row
      // 3 moves to 2 and back to 3.
      ReadRow(*row, changed);
      encoderList.DeleteRow(selected);
      InsertEntry(changed, false, selected);
      encoderList.SetSelection(selected);
    } else if (row && addingEntry) {
      // The dialog was left without OK, so the placeholder row that AddEncoder put in goes away.
      encoderList.DeleteRow(selected);
    }
  }
  encoderList.Invalidate(true);
  if (encoderList.listWindow) {
    encoderList.EditSelection();
    InvalidateRect(encoderList.listWindow, nullptr, TRUE);
  }
}

// Adds an empty row first and selects it, so that EditSelected can treat it like any other row.
// The flag is set only around that call; it tells EditSelected to delete the row again if no
// encoder comes out of the dialog.
void frmEncoderSettings::AddEncoder() {
  InsertEntry(SubEncoderEntry(), true, -1);
  encoderList.SetSelection(encoderList.GetCount() - 1);
  addingEntry = true;
  EditSelected();
  addingEntry = false;
  UpdateRemoveButton();
}

void frmEncoderSettings::RemoveSelected() {
  const int selected = encoderList.GetSelection();
  if (selected >= 0 && selected < encoderList.GetCount()) {
    encoderList.DeleteRow(selected);
    const int count = encoderList.GetCount();
    // The selection stays at the same index, now the following row, or moves to the new last one.
    // Removing row 2 of three leaves two rows and selects row 1; removing row 0 selects row 0
    // again.
    if (count > 0) encoderList.SetSelection(selected < count ? selected : count - 1);
  }
  UpdateRemoveButton();
}

void frmEncoderSettings::UpdateRemoveButton() {
  EnableWindow(::GetDlgItem(hwnd, IDC_TANDREL_REMOVE), encoderList.GetCount() > 0);
}

// ---- Life ----

void frmEncoderSettings::AddHelpButton() {
  BuildIconButtonStrip(helpButton.image, IconButtonSide(), IDI_TANDREL_HELP_NORMAL,
                       IDI_TANDREL_HELP_PRESSED, IDI_TANDREL_HELP_HOT);
  XButtonLook look;
  look.x = DialogUnitsToPixelsX(284, hwnd);
  look.y = DialogUnitsToPixelsY(36, hwnd);
  look.text = L"Help";
  look.toolTipText = L"Displays Help For This Codec";
  look.style = 3;
  helpButton.helpPath = HostProgramFolder();
  helpButton.helpPath += kTandrelHelpPage;
  buttons.AddImageButton(&helpButton, look, 0);
}

// The list must exist before ParseSettings puts rows into it, and userData must be set before a
// row's button can find the page.
void frmEncoderSettings::OnInit() {
  SetPos(posX, posY, XWND_KEEP, XWND_KEEP);
  cornerImage.LoadResource(IDB_TANDREL_CORNER);
  buttons.StartTimer(hwnd);
  AddHelpButton();
  encoderList.Create(0, 0, 234, 78, hwnd);
  encoderList.userData = this;
  if (encoderList.listWindow) {
    HWND list = encoderList.listWindow;
    SetWindowLongPtrW(list, GWL_STYLE, GetWindowLongPtrW(list, GWL_STYLE) | WS_BORDER);
    SetWindowLongPtrW(list, GWL_EXSTYLE, GetWindowLongPtrW(list, GWL_EXSTYLE) & ~WS_EX_CLIENTEDGE);
    // Windows caches the frame, so the swap from a sunken edge to a thin border takes effect only
    // with SWP_FRAMECHANGED. The other flags leave position, size and order alone.
    SetWindowPos(list, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  }
  ParseSettings(settingsText);
  if (encoderList.GetCount() > 0) {
    encoderList.editor.EndEdit();
    encoderList.SetSelection(0);
    encoderList.EditSelection();
    encoderList.OnSelectionChanged();
  }
  UpdateRemoveButton();
}

void frmEncoderSettings::OnDestroy() {
  // An open editor is closed while the list it works on still exists.
  encoderList.editor.EndEdit();
  encoderList.Destroy();
  buttons.DestroyAll();
  handled = 0;
}

// Draws the corner image at the bottom right: a 40 by 30 image in a 300 by 200 client area starts
// at (260, 170). BeginPaint and EndPaint run even without an image, since otherwise the area would
// stay invalid and WM_PAINT would keep coming.
void frmEncoderSettings::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  if (cornerImage.bitmap && cornerImage.memDC) {
    BITMAP info = {};
    GetObjectW(cornerImage.bitmap, sizeof info, &info);
    RECT client;
    GetClientRect(hwnd, &client);
    BitBlt(dc, client.right - info.bmWidth, client.bottom - info.bmHeight, info.bmWidth,
           info.bmHeight, cornerImage.memDC, 0, 0, SRCCOPY);
  }
  EndPaint(hwnd, &ps);
}

// The list and the button group see each message first, and the first one to set the flag ends the
// search. Only clicks that neither has claimed reach the Add and Remove buttons.
LRESULT frmEncoderSettings::OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                      uint32_t* handledFlag) {
  *handledFlag = 0;
  LRESULT result = encoderList.OnOwnerMessage(window, message, wParam, lParam, handledFlag);
  if (*handledFlag) return result;
  result = buttons.OnMessage(window, message, wParam, lParam, handledFlag);
  if (*handledFlag) return result;
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    if (LOWORD(wParam) == IDC_TANDREL_ADD) {
      *handledFlag = 1;
      AddEncoder();
    } else if (LOWORD(wParam) == IDC_TANDREL_REMOVE) {
      *handledFlag = 1;
      RemoveSelected();
    }
  }
  return 0;
}

void frmEncoderSettings::_cmdHelp::OnClick(int) { OpenWithShell(helpPath.GetText()); }

}  // namespace tandrel
