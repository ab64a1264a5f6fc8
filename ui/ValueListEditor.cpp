/*
 * Lays an edit field or combo box over the value of one list row, with an optional side button,
 * and writes the text back when the edit ends. BeginEdit closes the edit before it, builds the
 * windows and subclasses the one that receives the keys, so that OnMessage sees them. EndEdit and
 * CloseOnEnter both run StoreEdit while row, list and edit still name the edited row, and only
 * then clear them. In an editable combo a key release can offer the rest of a matching entry as
 * selected text, which is taken back if the focus leaves while the offer is untouched.
 */
#include "ValueListEditor.h"

#include "GdiHolders.h"
#include "XDropList.h"
#include "XValueList.h"
#include "XWindow.h"

namespace {

constexpr DWORD kEditStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL;
constexpr DWORD kMultiLineStyle = ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL;
constexpr DWORD kEditChoiceStyle =
    WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_AUTOHSCROLL | CBS_DROPDOWN;
constexpr DWORD kFixedChoiceStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST;

// The screen's vertical DPI, read once: the side button's text is measured at 9 points.
int ButtonFontHeight() {
  // An eighth of an inch is 9 points: at 96 dpi the height is 96 / 8 = 12 pixels. The -1 marks a
  // value not read yet.
  static int height = -1;
  if (height < 0) {
    HDC screen = GetDC(nullptr);
    height = (screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96) / 8;
    if (screen) ReleaseDC(nullptr, screen);
  }
  return height;
}

void Selection(HWND edit, int* start, int* end) {
  DWORD s = 0, e = 0;
  SendMessageW(edit, EM_GETSEL, (WPARAM)&s, (LPARAM)&e);
  *start = (int)s;
  *end = (int)e;
}

}  // namespace

XString GetControlText(HWND window) { return GetWindowTextOf(window); }

XString GetComboItemText(HWND combo, int i) {
  XString text;
  LRESULT n = SendMessageW(combo, CB_GETLBTEXTLEN, i, 0);
  if (n == CB_ERR || n < 0) return text;
  // The extra character is for the terminator, which size counts too: a 4-letter entry needs room
  // for 5 and ends with size 5.
  text.SetCapacity((int)n + 1);
  LRESULT got = SendMessageW(combo, CB_GETLBTEXT, i, (LPARAM)text.text);
  if (got == CB_ERR || got < 0) got = 0;
  if (got > n) got = n;
  text.text[got] = 0;
  text.size = (int32_t)got + 1;
  return text;
}

// Typed "ab" with an entry "Abcd" shows "abcd": the typed letters keep their case and 2 to 4 is
// selected. The first match ends the search even when it is no longer than the typed text; the
// result is then false.
bool AutoCompleteCombo(const XString& typed, HWND combo, int* start, int* end) {
  int n = typed.GetLength();
  if (n <= 0 || !combo) return false;
  int count = (int)SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (int i = 0; i < count; ++i) {
    XString entry = GetComboItemText(combo, i);
    if (entry.GetLength() < n || entry.CompareNoCase(typed.GetText(), n) != 0) continue;
    XString shown(typed);
    shown += entry.From(n + 1);
    SetWindowTextW(combo, shown.GetText());
    SendMessageW(combo, CB_SETEDITSEL, 0, MAKELPARAM(n, -1));
    if (start) *start = n;
    if (end) *end = shown.GetLength();
    return shown.GetLength() > n;
  }
  return false;
}

// ---- Life ----

ValueListEditor::~ValueListEditor() {
  if (edit) DestroyWindow(edit);
  if (button) DestroyWindow(button);
  edit = button = nullptr;
  XSubClassCtrl::Detach();
}

XValueListRow* ValueListEditor::EditedRow() const {
  return (list && row >= 0) ? list->Row(row) : nullptr;
}

// The text's width plus 20 pixels, or 20 alone when the row cannot be found. The row is read
// through list, so list has to be set first.
int ValueListEditor::ButtonWidth(int r) const {
  XValueListRow* rec = list ? list->Row(r) : nullptr;
  if (!rec) return 20;
  FontHolder measure;
  measure.Create(nullptr, nullptr, ButtonFontHeight(), 0, false, false, false);
  HDC screen = GetDC(nullptr);
  int w = measure.MeasureText(screen, rec->buttonText.GetText(), false, 0);
  ReleaseDC(nullptr, screen);
  return w + 20;
}

void ValueListEditor::BeginEdit(int r, HWND listBox, int defaultX, XValueList* owner) {
  // Stores and closes an edit that is still open. It has to come first, since it clears list and
  // listWindow, which are set below.
  EndEdit();
  XValueListRow* rec = owner ? owner->Row(r) : nullptr;
  if (!rec || !listBox) return;
  list = owner;
  listWindow = listBox;
  RECT item = {};
  SendMessageW(listBox, LB_GETITEMRECT, r, (LPARAM)&item);
  int h = ScaleForDpi(21);
  int top = item.top + (item.bottom - item.top) / 2 - h / 2;
  // A disabled row gets no editor and no button; row stays -1, so nothing is stored for it later.
  if (rec->disabled) {
    SetFocus(listBox);
    return;
  }
  int x = (rec->valueX ? rec->valueX : defaultX) - 5;
  // Without a fixed width the editor runs to one pixel before the item's right edge: an item 300
  // wide with x = 95 gives 204. A side button's width then comes off that.
  int width = rec->valueWidth ? rec->valueWidth : (item.right - item.left) - x - 1;
  bool edits = rec->kind == VL_TEXT || rec->kind == VL_EDIT_CHOICE || rec->kind == VL_FIXED_CHOICE;
  if (edits && !rec->buttonText.IsEmpty()) width -= ButtonWidth(r);
  HWND made = edits ? MakeEditor(*rec, x, top, width, h, item) : nullptr;
  if (made) {
    row = r;
    RECT own;
    GetWindowRect(made, &own);
    // MakeEditor may have moved the editor, so its real top, turned into the list's coordinates,
    // is where the button goes.
    MapWindowPoints(nullptr, listBox, (POINT*)&own, 2);
    top = own.top;
  }
  if (!rec->buttonText.IsEmpty()) MakeButton(*rec, r, item, top, h);
  SetFocus(made ? made : listBox);
}

HWND ValueListEditor::MakeEditor(const XValueListRow& r, int x, int top, int width, int h,
                                 const RECT& item) {
  HINSTANCE module = XWindow::Module();
  HFONT listFont = list->font.font;
  bool multiLine = r.kind == VL_TEXT && r.lines > 1;
  if (r.kind == VL_TEXT) {
    DWORD style = kEditStyle | (multiLine ? kMultiLineStyle : 0);
    int height = multiLine ? h * (int)r.lines : h;
    RECT client;
    GetClientRect(listWindow, &client);
    // A tall editor that would pass the list's bottom grows upwards instead: with h = 21 and 4
    // lines it is 84 high, and a top of 100 becomes 37, so its lower edge stays at 121.
    if (multiLine && top + height > client.bottom) top -= height - h;
    edit = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", style, x, top, width, height, listWindow,
                           nullptr, module, nullptr);
    if (!edit) return nullptr;
    SendMessageW(edit, WM_SETFONT, (WPARAM)listFont, TRUE);
    SetWindowTextW(edit, r.value.GetText());
    SendMessageW(edit, EM_SETSEL, 0, -1);
  } else {
    bool editable = r.kind == VL_EDIT_CHOICE;
    edit = CreateWindowExW(0, L"COMBOBOX", L"", editable ? kEditChoiceStyle : kFixedChoiceStyle, x,
                           top, width, ScaleForDpi(200), listWindow, nullptr, module, nullptr);
    if (!edit) return nullptr;
    SendMessageW(edit, WM_SETFONT, (WPARAM)listFont, TRUE);
    for (int64_t i = 0; i < r.choices.count; ++i)
      SendMessageW(edit, CB_ADDSTRING, 0, (LPARAM)r.choices[i]->GetText());
    if (editable) {
      SetWindowTextW(edit, r.value.GetText());
      // An editable combo gets its keys in its inner edit window, so that child is subclassed; for
      // the other kinds the window itself is attached at the end.
      XSubClassCtrl::Attach(GetWindow(edit, GW_CHILD));
    } else {
      // A value equal to no choice selects the first one; among equal choices the last one wins.
      int chosen = 0;
      for (int64_t i = 0; i < r.choices.count; ++i)
        if (*r.choices[i] == r.value) chosen = (int)i;
      SendMessageW(edit, CB_SETCURSEL, chosen, 0);
    }
  }
  // A single-line editor or a combo sits centred on its row; a multi-line
  // editor keeps its top, which was moved up only so that it fits the list.
  if (!multiLine) {
    RECT own;
    GetWindowRect(edit, &own);
    int y = item.top + (item.bottom - item.top) / 2 - (own.bottom - own.top) / 2;
    SetWindowPos(edit, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (r.kind == VL_TEXT) SendMessageW(edit, EM_SETSEL, 0, -1);
  else if (r.kind == VL_EDIT_CHOICE) SendMessageW(edit, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
  if (r.kind != VL_EDIT_CHOICE) XSubClassCtrl::Attach(edit);
  return edit;
}

void ValueListEditor::MakeButton(const XValueListRow& r, int rowIndex, const RECT& item, int top,
                                 int h) {
  int w = ButtonWidth(rowIndex);
  // The editor was made narrower by w, so both fit side by side: with valueX 100, valueWidth 150,
  // item.left 0 and w 40, the editor covers 95 to 205 and the button 210 to 250.
  int x = r.valueWidth ? r.valueX + r.valueWidth + item.left - w : item.right - item.left - w;
  button = CreateWindowExW(0, L"BUTTON", r.buttonText.GetText(), WS_CHILD | WS_VISIBLE, x, top, w,
                           h, listWindow, nullptr, XWindow::Module(), nullptr);
  if (button) SendMessageW(button, WM_SETFONT, (WPARAM)list->font.font, TRUE);
}

// ---- Storing and ending ----

int ValueListEditor::StoreEdit() {
  XValueListRow* rec = EditedRow();
  if (!rec || !edit) return 0;
  if (rec->kind == VL_TEXT || rec->kind == VL_EDIT_CHOICE) {
    rec->value = GetControlText(edit);
  } else if (rec->kind == VL_FIXED_CHOICE) {
    LRESULT chosen = SendMessageW(edit, CB_GETCURSEL, 0, 0);
    if (chosen != CB_ERR) rec->value = GetComboItemText(edit, (int)chosen);
  }
  return 0;
}

void ValueListEditor::EndEdit() {
  if (row != -1 && edit) {
    StoreEdit();
    // Detaching and clearing the fields come before DestroyWindow, so messages sent during the
    // destruction no longer reach OnMessage or find a row to store.
    XSubClassCtrl::Detach();
    HWND gone = edit;
    edit = nullptr;
    row = -1;
    DestroyWindow(gone);
  }
  if (button) DestroyWindow(button);
  button = nullptr;
  XSubClassCtrl::Detach();
  completion = Completion();
  list = nullptr;
  listWindow = nullptr;
}

// Enter in a single-line editor: the value is kept, the editor closes and the
// side button stays until the next EndEdit.
void ValueListEditor::CloseOnEnter() {
  HWND listBox = listWindow;
  StoreEdit();
  XSubClassCtrl::Detach();
  HWND gone = edit;
  edit = nullptr;
  row = -1;
  completion = Completion();
  list = nullptr;
  listWindow = nullptr;
  if (gone) DestroyWindow(gone);
  if (listBox) SetFocus(listBox);
}

// ---- Completion ----

void ValueListEditor::Complete() {
  Completion offered;
  offered.pending = AutoCompleteCombo(GetControlText(edit), edit, &offered.start, &offered.end);
  // The completed text is kept with its selected range, so that HasPendingCompletion can tell the
  // offer from anything typed or selected since.
  if (offered.pending) offered.text = GetControlText(edit);
  completion = offered;
}

bool ValueListEditor::HasPendingCompletion() const {
  if (!completion.pending || !hwnd) return false;
  int start, end;
  Selection(hwnd, &start, &end);
  if (start != completion.start || end != completion.end) return false;
  return GetControlText(hwnd) == completion.text;
}

void ValueListEditor::DropOfferedCompletion() {
  // Only the tail this editor offered goes; a selection the user made stays.
  if (HasPendingCompletion()) SendMessageW(hwnd, EM_REPLACESEL, TRUE, (LPARAM)L"");
  completion = Completion();
}

// ---- The editor's messages ----

// Up and Down move to the neighbouring row; in a multi-line editor only from
// its first or last line and with nothing selected.
bool ValueListEditor::OnKeyDown(WPARAM key, LPARAM keyData) {
  XValueListRow* rec = EditedRow();
  if (key == VK_TAB) {
    PostMessageW(listWindow, WM_KEYDOWN, VK_TAB, keyData);
    return true;
  }
  if ((key != VK_UP && key != VK_DOWN) || !rec || !list) return false;
  if (rec->lines != 0) {
    int start, end;
    Selection(edit, &start, &end);
    if (start != end) return false;
    int line = (int)SendMessageW(edit, EM_LINEFROMCHAR, (WPARAM)-1, 0);
    int last = (int)SendMessageW(edit, EM_GETLINECOUNT, 0, 0) - 1;
    if (key == VK_UP && line != 0) return false;
    if (key == VK_DOWN && line != last) return false;
  }
  XValueList* owner = list;
  int next = owner->GetSelection() + (key == VK_DOWN ? 1 : -1);
  owner->SetSelection(next);
  return true;
}

LRESULT ValueListEditor::OnMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam,
                                   uint32_t* handledFlag) {
  XValueListRow* rec = EditedRow();
  switch (message) {
    case WM_GETDLGCODE:
      *handledFlag = 1;
      // Without this a dialog would keep Tab, Enter and the arrow keys for itself.
      return DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
      if (OnKeyDown(wParam, lParam)) *handledFlag = 1;
      break;
    case WM_KEYUP:
      if (wParam == VK_TAB) {
        PostMessageW(listWindow, WM_KEYUP, VK_TAB, lParam);
        *handledFlag = 1;
      } else if (wParam == VK_RETURN && rec && rec->lines == 0) {
        CloseOnEnter();
        *handledFlag = 1;
      } else if (rec && rec->kind == VL_EDIT_CHOICE && IsCompletionKey(wParam)) {
        // By the time the key is released its character is already in the text, so the search uses
        // what the user now sees.
        Complete();
      }
      break;
    case WM_CHAR:
      // The Tab key press has already been passed to the list; its character must not land in the
      // text.
      if (wParam == L'\t') *handledFlag = 1;
      break;
    case WM_KILLFOCUS:
      if (rec && rec->kind == VL_EDIT_CHOICE) DropOfferedCompletion();
      break;
    case WM_MOUSEWHEEL:
      PostMessageW(listWindow, WM_MOUSEWHEEL, wParam, lParam);
      *handledFlag = 1;
      break;
  }
  return 0;
}
