/*
 * Drives an owner-drawn combo box through two hooks: OnOwnerMessage takes the painting, measuring
 * and notifications the owner form receives, and OnMessage takes the keys and focus changes of the
 * edit field. An entry lives twice, as a string in the combo and as a record with draw lists in
 * items, and the same index must mean the same entry in both. Releasing a letter, digit or space
 * key writes the completed text with its tail selected and notes it in completion; Enter accepts
 * that tail and losing the focus removes it. Bind the combo before adding entries, because binding
 * starts with Detach, which clears them.
 */
#include "XDropList.h"

#include "ValueListEditor.h"
#include "XWindow.h"

namespace {

// Set while a drop list's owner hook runs; only item painting goes on then,
// so notifications caused by a slot's own work call no slot of any list.
bool dropListHookBusy = false;

// Sets the busy flag for one hook call and puts back what it was: a nested
// paint must not clear the flag of the call it interrupts.
class HookBusyScope {
 public:
  HookBusyScope() : previous_(dropListHookBusy) { dropListHookBusy = true; }
  ~HookBusyScope() { dropListHookBusy = previous_; }
  HookBusyScope(const HookBusyScope&) = delete;
  HookBusyScope& operator=(const HookBusyScope&) = delete;

 private:
  bool previous_;
};

// VkKeyScanW puts the key code in the low byte and the Shift state in the high one; the low byte
// alone can be compared with the wParam of a key message.
int ScanKey(wchar_t c) { return LOBYTE(VkKeyScanW(c)); }

// Reads the positions through pointers, as the return value of EM_GETSEL has just 16 bits for
// each.
void EditSelection(HWND edit, int* start, int* end) {
  DWORD s = 0, e = 0;
  SendMessageW(edit, EM_GETSEL, (WPARAM)&s, (LPARAM)&e);
  *start = (int)s;
  *end = (int)e;
}

}  // namespace

// Compares key codes, not characters, so case and Shift play no part. Keys of the number pad have
// codes of their own, VK_NUMPAD0 and up, apart from the digit row.
bool IsCompletionKey(WPARAM key) {
  int k = (int)key;
  if (k >= ScanKey(L'a') && k <= ScanKey(L'z')) return true;
  if (k >= ScanKey(L'0') && k <= ScanKey(L'9')) return true;
  return k == VK_SPACE;
}

// ---- Life ----

XDropList::~XDropList() {
  // The combo window goes before the font it was told to use with WM_SETFONT.
  Detach();
  font.Release();
  items.Clear();
  itemCache.Release();
  XSubClassCtrl::Detach();
}

void XDropList::Attach(HWND comboWindow) {
  // Destroys the combo bound so far and drops its entries, so the handle passed in must not be the
  // one already bound.
  Detach();
  itemHeight = ScaleForDpi(18);
  textIndent = ScaleForDpi(26);
  fontHeight = ScaleForDpi(13);
  combo = comboWindow;
  if (!combo) return;
  // WM_MEASUREITEM names its control by id and not by window handle, so the id is kept for
  // OnOwnerMessage.
  controlId = (int32_t)GetWindowLongW(combo, GWL_ID);
  SendMessageW(combo, CB_SETITEMHEIGHT, 0, itemHeight);
  // Index -1 stands for the selection field, index 0 for the rows of the list.
  SendMessageW(combo, CB_SETITEMHEIGHT, (WPARAM)-1, itemHeight);
  // The edit field is the combo's child window. A drop-down-list combo has none; editField then
  // stays null and completion is off.
  editField = GetWindow(combo, GW_CHILD);
  if (editField) XSubClassCtrl::Attach(editField);
  font.Create(nullptr, nullptr, fontHeight, 0, false, false, false);
  SendMessageW(combo, WM_SETFONT, (WPARAM)font.font, TRUE);
  if (editField) SendMessageW(editField, WM_SETFONT, (WPARAM)font.font, TRUE);
}

void XDropList::Attach(HWND comboWindow, int indent, bool setFieldHeight) {
  Detach();
  itemHeight = ScaleForDpi(16);
  textIndent = ScaleForDpi(indent);
  fontHeight = ScaleForDpi(13);
  combo = comboWindow;
  if (!combo) return;
  controlId = (int32_t)GetWindowLongW(combo, GWL_ID);
  SendMessageW(combo, CB_SETITEMHEIGHT, 0, itemHeight);
  // Without this the selection field keeps the height the combo gave it, while the rows of the
  // open list still change.
  if (setFieldHeight) SendMessageW(combo, CB_SETITEMHEIGHT, (WPARAM)-1, itemHeight);
  editField = GetWindow(combo, GW_CHILD);
  if (editField) XSubClassCtrl::Attach(editField);
  font.Create(nullptr, nullptr, fontHeight, 0, false, false, false);
  SendMessageW(combo, WM_SETFONT, (WPARAM)font.font, TRUE);
  if (editField) SendMessageW(editField, WM_SETFONT, (WPARAM)font.font, TRUE);
}

// Does not look for an edit field, since CBS_DROPDOWNLIST makes none; SetText and GetText then
// work on the selected entry. For a combo box the height includes the opened list.
void XDropList::CreateCombo(int x, int y, int width, int height, HWND parent) {
  Detach();
  itemHeight = ScaleForDpi(16);
  textIndent = ScaleForDpi(4);
  fontHeight = ScaleForDpi(13);
  // CBS_HASSTRINGS makes the combo store the texts; without it an owner-drawn combo would take the
  // string pointer of CB_INSERTSTRING as plain item data.
  const DWORD style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST |
                      CBS_OWNERDRAWFIXED | CBS_HASSTRINGS;
  combo = CreateWindowExW(WS_EX_CLIENTEDGE | WS_EX_NOPARENTNOTIFY, L"COMBOBOX", L"", style, x, y,
                          width, height, parent, nullptr, XWindow::Module(), nullptr);
  if (!combo) return;
  // A window made at run time has no dialog id of its own; this one is
  // unlikely to meet another control's id in the owner's messages.
  controlId = (int32_t)(GetTickCount() + (uint32_t)(uintptr_t)combo);
  // The window must carry the same id as controlId, or OnOwnerMessage would not recognise its
  // WM_MEASUREITEM.
  SetWindowLongW(combo, GWL_ID, controlId);
  // The combo asks for its measures while it is being created, before controlId is known, so the
  // heights are set afterwards.
  SendMessageW(combo, CB_SETITEMHEIGHT, 0, itemHeight);
  SendMessageW(combo, CB_SETITEMHEIGHT, (WPARAM)-1, itemHeight);
  font.Create(nullptr, nullptr, fontHeight, 0, false, false, false);
  SendMessageW(combo, WM_SETFONT, (WPARAM)font.font, TRUE);
}

void XDropList::Detach() {
  // Unhooked first, so that the edit field's last messages, such as a loss of focus, do not run
  // completion code during the teardown.
  XSubClassCtrl::Detach();
  if (combo) DestroyWindow(combo);
  combo = nullptr;
  editField = nullptr;
  completion = Completion();
  enterPressed = false;
  items.Clear();
  itemCache.Release();
}

// ---- Entries ----

XDropListItem* XDropList::InsertRecord(const wchar_t* text, int index) {
  if (index < 0 || index > GetCount()) index = -1;
  XDropListItem* item = items.InsertNew(index);
  item->text = text ? text : L"";
  return item;
}

int XDropList::AddItem(const wchar_t* text, int index) {
  // Settled before the insert, so record, combo and return value share one index: with 3 entries,
  // -1 or 7 becomes 3.
  if (index < 0 || index > GetCount()) index = GetCount();
  XDropListItem* item = InsertRecord(text, index);
  // CB_INSERTSTRING does not sort, even in a combo with CBS_SORT, which keeps its order equal to
  // that of items. The looks of the new record are left for the caller to fill.
  if (combo) SendMessageW(combo, CB_INSERTSTRING, index, (LPARAM)item->text.GetText());
  return index;
}

// Builds the look before the combo learns of the entry, so a paint caused by the insert finds it
// ready. disabledLook stays empty, so a disabled combo shows the normal look with its text greyed.
void XDropList::AddIconItem(const wchar_t* text, HICON icon, int index) {
  if (index < 0 || index > GetCount()) index = GetCount();
  XDropListItem* item = InsertRecord(text, index);
  BuildIconLook(item->look, item->text.GetText(), icon);
  if (combo) SendMessageW(combo, CB_INSERTSTRING, index, (LPARAM)item->text.GetText());
}

// Adds from back to front: the fill, the frame over it, the shading inside the frame. The last two
// carry XDROP_SELECTED as state mask, so they depend on the state word PaintItem sets. Colours are
// in COLORREF order: 0xFCDBC1 is blue FC, green DB, red C1, a light blue.
void AddDropListSelectionLook(DrawList& look, COLORREF background) {
  const int32_t farEdge = (int32_t)DL_FAR;
  const int32_t farLess = (int32_t)(DL_FAR | DL_NEGATIVE);
  DrawListFillElement back;
  back.right = farEdge, back.bottom = farEdge;
  back.colour = background;
  look.AddFillRect(back, 0);

  DrawListBoxElement frame;
  frame.left = 1, frame.right = farLess + 1, frame.bottom = farEdge;
  frame.fillColour = 0xFFFAEE, frame.outlineColour = 0xDDAC84;
  frame.cornerDiameter = 3, frame.stateMask = XDROP_SELECTED;
  look.AddRoundBox(frame, 0);

  DrawListGradientElement shade;
  shade.left = 3, shade.top = 2, shade.right = farLess + 3, shade.bottom = farLess + 2;
  shade.topLeft = shade.topRight = 0xFEF4EB;
  shade.bottomLeft = shade.bottomRight = 0xFCDBC1;
  shade.stateMask = XDROP_SELECTED;
  look.AddGradientBox(shade, 0);
}

// Reads textIndent, fontHeight and the system's window colour once, while building; a later change
// of them does not reach entries that already exist.
void XDropList::BuildIconLook(DrawList& look, const wchar_t* text, HICON icon) {
  const int32_t centred = (int32_t)(DL_CENTRE | DL_LESS_HALF_SIZE);

  AddDropListSelectionLook(look, GetSysColor(COLOR_WINDOW));

  if (icon) {
    DrawListIconElement image;
    image.icon = icon;  // AddIcon keeps a copy
    image.x = 4, image.y = centred;
    look.AddIcon(image, 0);
  }

  DrawListTextElement label;
  label.x = textIndent;
  // The same centring as the icon, less one pixel.
  label.y = centred | (int32_t)DL_NEGATIVE | 1;
  label.text = text;
  label.height = fontHeight;
  look.AddText(label, 0);
}

void XDropList::RemoveItem(int index) {
  if (index < 0 || index >= GetCount()) return;
  if (combo) SendMessageW(combo, CB_DELETESTRING, index, 0);
  items.RemoveAt(index);
}

// Reads the combo's copy of the text, so a detached list gives an empty string.
XString XDropList::GetItemText(int index) const {
  if (!combo || index < 0 || index >= GetCount()) return XString();
  return GetComboItemText(combo, index);
}

// ---- Text ----

XString XDropList::GetText(bool fromEdit) const {
  if (fromEdit && editField) return GetWindowTextOf(editField);
  if (!combo) return XString();
  // CB_GETCURSEL answers -1 when nothing is selected, which ends in an empty string.
  int selected = (int)SendMessageW(combo, CB_GETCURSEL, 0, 0);
  if (selected < 0 || selected >= GetCount()) return XString();
  return GetItemText(selected);
}

// With an edit field the text is written as it is, whether or not an entry has it. Without one the
// first entry with that text is selected, and if there is none the selection stays as it was.
void XDropList::SetText(const wchar_t* text) {
  if (!combo) return;
  if (editField) {
    SetWindowTextW(combo, text ? text : L"");
    completion = Completion();
    return;
  }
  for (int i = 0; i < GetCount(); ++i) {
    if (items[i]->text == (text ? text : L"")) {
      // CB_SETCURSEL sends no CBN_SELCHANGE, so OnChanged and OnTextChanged do not run for a
      // selection made here.
      SendMessageW(combo, CB_SETCURSEL, i, 0);
      return;
    }
  }
}

// The first entry that begins with the typed text, ignoring case, supplies the tail. With "ber"
// typed and an entry "Berlin", n is 3, From(4) gives "lin", the field shows "berlin" in the user's
// own casing and positions 3 to 6 are selected, so the next character typed replaces the tail.
void XDropList::AutoComplete(const XString& typed) {
  int n = typed.GetLength();
  if (n <= 0 || !combo) return;
  for (int i = 0; i < GetCount(); ++i) {
    const XString& entry = items[i]->text;
    if (entry.GetLength() < n || entry.CompareNoCase(typed.GetText(), n) != 0) continue;
    XString shown(typed);
    shown += entry.From(n + 1);
    SetWindowTextW(combo, shown.GetText());
    SendMessageW(combo, CB_SETEDITSEL, 0, MAKELPARAM(n, -1));
    // An entry exactly as long as the typed text ends the search with nothing to accept: with
    // "Bern" ahead of "Berne", typing "bern" offers no tail.
    completion.pending = shown.GetLength() > n;
    completion.start = n;
    completion.end = shown.GetLength();
    completion.text = shown;
    return;
  }
}

// Compares the field's present selection and text with what AutoComplete wrote, so moving the
// caret or editing cancels the offer without a message of its own.
bool XDropList::HasPendingCompletion() const {
  if (!completion.pending || !editField) return false;
  int start, end;
  EditSelection(editField, &start, &end);
  if (start != completion.start || end != completion.end) return false;
  return GetWindowTextOf(editField) == completion.text;
}

// ---- Painting ----

void XDropList::PaintItem(const DRAWITEMSTRUCT& item) {
  const RECT& r = item.rcItem;
  int w = r.right - r.left, h = r.bottom - r.top;
  int id = (int)item.itemID;
  // A combo without a selection has its field painted with itemID -1; the background is filled and
  // no entry is looked up.
  if (id < 0 || id >= GetCount()) {
    BrushHolder brush;
    brush.Create(GetSysColor(COLOR_WINDOW), nullptr);
    FillRect(item.hDC, &r, brush.brush);
    return;
  }
  XDropListItem* entry = items[id];
  bool disabled = combo && !IsWindowEnabled(combo);
  if (disabled && entry->disabledLook.texts.count > 0) {
    DrawList& look = entry->disabledLook;
    look.dirty = true;
    look.marginX = look.marginY = 0;
    look.minWidth = w, look.minHeight = h;
    look.Paint(item.hDC, r.left, r.top);
    return;
  }
  DrawList& look = entry->look;
  DrawListTextElement* first =
      look.texts.count > 0 ? DrawList::At<DrawListTextElement>(look.texts, 0) : nullptr;
  // The grey is lent for this one paint and the kept colour put back below, so the entry has its
  // own colour once the combo is enabled again.
  COLORREF kept = first ? first->colour : 0;
  if (first && disabled) first->colour = XDROP_GREY_TEXT;
  // One bit of each pair is set, so an element can be tied to either case. A selected, focused row
  // of the open list gives 0x04 + 0x40 + 0x100 = 0x144; an unselected, unfocused selection field
  // gives 0x88.
  uint32_t state = (item.itemState & ODS_SELECTED) ? XDROP_SELECTED : XDROP_NOT_SELECTED;
  state |= (item.itemState & ODS_FOCUS) ? XDROP_FOCUS : XDROP_NO_FOCUS;
  if (!(item.itemState & ODS_COMBOBOXEDIT)) state |= XDROP_IN_LIST;
  look.stateWord = state;
  // The same look serves the list row and the selection field, which differ in size and state, so
  // it is marked dirty for each paint.
  look.dirty = true;
  look.marginX = look.marginY = 0;
  look.minWidth = w, look.minHeight = h;
  look.Paint(item.hDC, r.left, r.top);
  if (first) first->colour = kept;
}

// Paints into the cached bitmap with the rectangle moved to 0, 0 and copies the finished row over,
// which avoids flicker. The cache is remade when a row is wider or higher than it and reused for
// smaller ones.
void XDropList::DrawEntry(const DRAWITEMSTRUCT& item) {
  int w = item.rcItem.right - item.rcItem.left;
  int h = item.rcItem.bottom - item.rcItem.top;
  if (w <= 0 || h <= 0) return;
  if (!itemCache.bitmap || itemCache.Width() < w || itemCache.Height() < h)
    itemCache.Create(item.hDC, w, h);
  if (!itemCache.memDC) return;
  DRAWITEMSTRUCT copy = item;
  copy.hDC = itemCache.memDC;
  copy.rcItem = {0, 0, w, h};
  PaintItem(copy);
  itemCache.Blit(item.hDC, item.rcItem.left, item.rcItem.top, w, h, 0, 0, SRCCOPY);
}

// ---- The owner form's hook ----

void XDropList::Notify(int code) {
  switch (code) {
    case CBN_EDITCHANGE:
      OnChanged();
      OnTextChanged(GetText(true));
      break;
    case CBN_SELCHANGE:
      OnChanged();
      // While CBN_SELCHANGE is sent the edit field still holds the old text, so the text comes
      // from the selected entry.
      OnTextChanged(GetText(false));
      break;
    case CBN_CLOSEUP:
      OnCloseUp();
      break;
    case CBN_DROPDOWN:
      OnDropDown();
      break;
  }
}

// The result counts when the flag is 1, for painting and measuring. WM_COMMAND leaves it at 0, so
// the form can act on the notification as well.
LRESULT XDropList::OnOwnerMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam,
                                  uint32_t* handledFlag) {
  *handledFlag = 0;
  if (!combo && message != WM_MEASUREITEM) return 0;
  if (dropListHookBusy && message != WM_DRAWITEM) return 0;
  HookBusyScope busy;
  if (message == WM_DRAWITEM) {
    const DRAWITEMSTRUCT* item = (const DRAWITEMSTRUCT*)lParam;
    if (!combo || !item || item->hwndItem != combo) return 0;
    *handledFlag = 1;
    DrawEntry(*item);
    return 1;
  }
  if (message == WM_MEASUREITEM) {
    MEASUREITEMSTRUCT* measure = (MEASUREITEMSTRUCT*)lParam;
    if (!measure || (int32_t)measure->CtlID != controlId || measure->CtlType != ODT_COMBOBOX)
      return 0;
    measure->itemHeight = itemHeight;
    *handledFlag = 1;
    return 1;
  }
  if (message == WM_COMMAND && (HWND)lParam == combo) Notify(HIWORD(wParam));
  return 0;
}

// ---- The edit field's hook ----

void XDropList::OnKillFocus() {
  // The release of Enter may now go to another window, so the press is forgotten.
  enterPressed = false;
  // Only the tail this list offered goes; a selection the user made stays.
  if (HasPendingCompletion()) SendMessageW(editField, EM_REPLACESEL, TRUE, (LPARAM)L"");
  completion = Completion();
}

// Enter works in two steps: the first press accepts an offered tail and stays in the field, the
// next one moves the focus when it is released.
void XDropList::OnEnterDown() {
  if (HasPendingCompletion()) {
    // A start of -1 drops the selection and leaves the text, so the offered tail becomes ordinary
    // text.
    SendMessageW(editField, EM_SETSEL, (WPARAM)-1, 0);
    completion = Completion();
    enterPressed = false;
  } else {
    enterPressed = true;
  }
}

void XDropList::OnKeyUp(WPARAM key) {
  // Done on key release, because by then the typed character has reached the edit field.
  if (IsCompletionKey(key)) AutoComplete(GetText(true));
  // Needs a press seen by this field with no other key pressed since; an Enter pressed in another
  // window and released here moves nothing.
  if (enterPressed && key == VK_RETURN) {
    enterPressed = false;
    // The next sibling in z-order, which is also the tab order of a dialog.
    HWND next = GetWindow(combo, GW_HWNDNEXT);
    if (next) SetFocus(next);
  }
}

LRESULT XDropList::OnMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam,
                             uint32_t* handledFlag) {
  switch (message) {
    case WM_KILLFOCUS:
      OnKillFocus();
      break;
    case WM_GETDLGCODE: {
      const MSG* msg = (const MSG*)lParam;
      // Claims letters, digits, Space and Enter from the dialog manager, which would otherwise
      // press the default button on Enter. Other keys, such as Tab and Escape, keep their dialog
      // meaning.
      if (msg && (msg->message == WM_KEYDOWN || msg->message == WM_KEYUP) &&
          (IsCompletionKey(msg->wParam) || msg->wParam == VK_RETURN)) {
        *handledFlag = 1;
        return DLGC_WANTALLKEYS;
      }
      break;
    }
    case WM_KEYDOWN:
      if (wParam == VK_RETURN) OnEnterDown();
      else enterPressed = false;
      break;
    case WM_KEYUP:
      OnKeyUp(wParam);
      break;
  }
  return 0;
}

// ---- Slots ----

void XDropList::OnTextChanged(const XString&) {}
void XDropList::OnChanged() {}
void XDropList::OnDropDown() {}
void XDropList::OnCloseUp() {}
