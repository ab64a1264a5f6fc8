#pragma once
// XDropList: an owner-drawn combo box of a dialog. Every entry carries a
// draw list for its normal look and one for its disabled look; entries are
// painted through one cached memory bitmap. A combo with an edit field
// completes typed text from its entries.
#include <windows.h>
#include <cstdint>

#include "Bitmaps.h"
#include "DrawList.h"
#include "GdiHolders.h"
#include "XLists.h"
#include "XString.h"
#include "XSubClassCtrl.h"

// One entry: its text (also stored in the combo) and its two looks.
struct XDropListItem {
  XString text;
  DrawList look;          // state bits: see the XDROP_ constants
  DrawList disabledLook;  // used while the combo is disabled, when it has text
};

// State bits of an entry's normal look, set before every paint.
constexpr uint32_t XDROP_SELECTED = 0x04;
constexpr uint32_t XDROP_NOT_SELECTED = 0x08;
constexpr uint32_t XDROP_FOCUS = 0x40;
constexpr uint32_t XDROP_NO_FOCUS = 0x80;
constexpr uint32_t XDROP_IN_LIST = 0x100;  // painted in the open list, not the selection field

// Colour of a disabled combo's first text.
constexpr COLORREF XDROP_GREY_TEXT = 0xC0C0C0;

class XDropList : public XSubClassCtrl {
 public:
  bool enterPressed = false;
  HWND combo = nullptr;  // null while detached
  int32_t controlId = -1;
  int32_t itemHeight = 0;
  int32_t textIndent = 0;
  int32_t fontHeight = 0;
  HWND editField = nullptr;  // null for a drop-down-list combo
  XMemBitmap itemCache;
  XKeyedList<XDropListItem> items;
  FontHolder font;

  XDropList() = default;
  ~XDropList() override;

  // Slots.
  LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                    uint32_t* handledFlag) override;  // the edit field's messages
  virtual void OnTextChanged(const XString& text);   // after OnChanged
  virtual void OnChanged();
  virtual void OnDropDown();
  virtual void OnCloseUp();

  // Binding to a combo of a dialog.
  void Attach(HWND comboWindow);
  // The settings pages' binding: entries 16 px96 high, text indented by
  // textIndent px96; the selection field gets the same height when asked.
  void Attach(HWND comboWindow, int textIndent, bool setFieldHeight);
  // Makes an owner-drawn drop-down list of its own at (x, y), size in pixels,
  // and binds it as Attach(16 px96 entries, indent 4) does. The combo is not
  // subclassed: the owner passes its messages to OnOwnerMessage.
  void CreateCombo(int x, int y, int width, int height, HWND parent);
  void Detach();  // also destroys the combo window and the entries

  // Entries; index -1 appends.
  int AddItem(const wchar_t* text, int index);
  void AddIconItem(const wchar_t* text, HICON icon, int index);
  void RemoveItem(int index);
  XString GetItemText(int index) const;
  int GetCount() const { return (int)items.GetCount(); }

  // Text of the edit field (fromEdit, when there is one) or of the selected entry.
  XString GetText(bool fromEdit) const;
  void SetText(const wchar_t* text);
  void AutoComplete(const XString& typed);
  bool HasPendingCompletion() const;

  // Painting and the owner form's hook.
  void PaintItem(const DRAWITEMSTRUCT& item);
  LRESULT OnOwnerMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                         uint32_t* handledFlag);

 private:
  // The completion this list offered last: the edit text it wrote and the
  // selected tail. Only that exact selection is ever removed or accepted.
  struct Completion {
    bool pending = false;
    int start = 0, end = 0;
    XString text;
  };
  Completion completion;

  XDropListItem* InsertRecord(const wchar_t* text, int index);
  void BuildIconLook(DrawList& look, const wchar_t* text, HICON icon);
  void DrawEntry(const DRAWITEMSTRUCT& item);
  void Notify(int code);
  void OnKillFocus();
  void OnEnterDown();
  void OnKeyUp(WPARAM key);
};

// An entry's white background and the rounded, shaded box of its selected state.
void AddDropListSelectionLook(DrawList& look, COLORREF background);

// True for the keys that type into a completing field: letters, digits, space.
bool IsCompletionKey(WPARAM key);
