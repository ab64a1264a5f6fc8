#pragma once
// XValueList: a property list. An owner-drawn list box whose rows show a
// name and a value, each painted from the row's own draw list; the selected
// row gets an in-place editor (ValueListEditor) and a side button. Rows may
// be links, section headings, a header band, check boxes and radio buttons,
// and may be reordered by dragging (the drag-list protocol).
#include <windows.h>
#include <cstdint>

#include "Bitmaps.h"
#include "DrawList.h"
#include "GdiHolders.h"
#include "ValueListEditor.h"
#include "XLists.h"
#include "XString.h"
#include "XSubClassCtrl.h"

class XValueList;
using XValueListCallback = void (*)(XValueList* list);

// Row kinds; any other number behaves as VL_PLAIN.
enum : uint32_t {
  VL_PLAIN = 0,
  VL_FIXED_TEXT = 1,  // painted exactly as inserted
  VL_LINK = 2,        // a double click opens the value
  VL_SECTION = 3,     // name and a rule
  VL_HEADER = 4,      // gradient band; first place is kept
  VL_TEXT = 5,        // EDIT editor, multi-line when lines > 1
  VL_EDIT_CHOICE = 6, // editable COMBOBOX with completion
  VL_FIXED_CHOICE = 7,// drop-down-list COMBOBOX
  VL_CHECK = 8,       // value "1" or empty
  VL_RADIO = 9,       // value: group number, negative when checked
};

// Bits of a row's draw-list state word.
enum : uint32_t {
  VLS_ENABLED = 0x01,
  VLS_DISABLED = 0x02,
  VLS_SELECTED = 0x04,
  VLS_NOT_SELECTED = 0x08,
  VLS_UNCHECKED = 0x10,
  VLS_CHECKED = 0x20,
  VLS_FOCUS = 0x40,
  VLS_NO_FOCUS = 0x80,
  VLS_ALWAYS = 0x100,
  VLS_NOT_EDITED = 0x200,
};

struct XValueListRow {
  uint32_t kind = 0;
  XString name;
  int32_t nameX = 0, valueX = 0;  // scaled draw-list coordinates
  XString value;
  uint8_t disabled = 0;
  DrawList look;
  XStringList choices;
  XString buttonText;
  XValueListCallback onButton = nullptr;
  XValueListCallback onChange = nullptr;
  uint32_t lines = 0;
  int32_t checkX = 0;
  int32_t valueWidth = 0;  // 0: up to the row's right end
  uint8_t trustedLink = 0; // a link the program built itself, not read from data
};

// What InsertRow is given; sizes in 96-DPI pixels, 0 meaning the list default.
struct XValueListRowInfo {
  uint32_t kind = 0;
  XString name;
  uint32_t nameX = 0, nameHeight = 0;
  COLORREF nameColour = 0;
  uint8_t nameBold = 0, nameUnderline = 0, disabled = 0, nameItalic = 0;
  XString value;
  uint32_t valueX = 0;
  COLORREF valueColour = 0;
  uint32_t valueWidth = 0;
  uint32_t lines = 0;
  HICON icon = nullptr;  // owned
  uint32_t iconX = 0;
  uint32_t checkX = 0;
  XStringList choices;
  XString buttonText;
  XValueListCallback onButton = nullptr;
  XValueListCallback onChange = nullptr;
  uint8_t trustedLink = 0;

  XValueListRowInfo() = default;
  ~XValueListRowInfo();
  XValueListRowInfo(const XValueListRowInfo&) = delete;
  XValueListRowInfo& operator=(const XValueListRowInfo&) = delete;
};

class XValueList : public XSubClassCtrl {
 public:
  using clValueControl = ValueListEditor;

  HWND owner = nullptr;
  HWND listWindow = nullptr;
  int32_t controlId = -1;
  UINT dragMessage = 0;  // set by an owner that made the list a drag list
  uint8_t dropAllowed = 0;
  int32_t dragFrom = -1;
  int32_t rowHeight = 0;
  int32_t defaultNameX = 28, defaultValueX = 150, nameFontHeight = 13, valueFontHeight = 13;
  void* userData = nullptr;
  FontHolder font;
  COLORREF backColour = 0xFFFFFF;
  XMemBitmap backBuffer;
  IconHolder checkIcons[8];  // check: on, off, on-disabled, off-disabled; then radio
  XKeyedList<XValueListRow> rows;
  clValueControl editor;

  XValueList() = default;
  ~XValueList() override;

  // Slots.
  LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                    uint32_t* handledFlag) override;  // the list box's own messages
  virtual void OnSelectionChanged();
  virtual void OnRowEdited(int row);  // reserved; never raised
  virtual void OnRightClick(int screenX, int screenY);
  virtual void OnRowDoubleClick(int row);

  // Life and rows.
  void Create(int x, int y, int width, int height, HWND ownerDialog);  // dialog units
  void InsertRow(const XValueListRowInfo& info, int index);
  void DeleteRow(int i);
  void RemoveAllRows();
  void Destroy();
  int GetCount() const { return (int)rows.GetCount(); }
  XValueListRow* Row(int i) const { return (i >= 0 && i < GetCount()) ? rows[i] : nullptr; }
  void SetCheckIcons(HICON checked, HICON unchecked, HICON checkedDisabled, HICON uncheckedDisabled);
  void SetRadioIcons(HICON checked, HICON unchecked, HICON checkedDisabled, HICON uncheckedDisabled);

  // Selection and state.
  int GetSelection() const;
  void SetSelection(int i);
  void EditSelection();
  bool IsRowChecked(int i) const;
  void SetRowChecked(bool checked, int i);
  void Invalidate(bool erase);
  int ItemFromCursor() const;
  static int32_t ScaleCoordinate(int32_t v);

  // Painting and the owner form's hook.
  void PaintRow(const DRAWITEMSTRUCT& item);
  LRESULT OnOwnerMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                         uint32_t* handledFlag);

 private:
  void BuildLook(XValueListRow& row, const XValueListRowInfo& info);
  void AddCheckIcons(XValueListRow& row, int first);
  uint32_t StateWord(int i, UINT itemState) const;
  void RefreshTexts(XValueListRow& row, HDC dc, int width, bool selected);
  void DrawRow(const DRAWITEMSTRUCT& item);
  bool OnDragMessage(int code, LRESULT* result);
  void OnListCommand(int code);
  void OnClickInList();
  void OpenLink(const XValueListRow& row);
  void ToggleBySpace();
  void Navigate(UINT message, WPARAM key);
  bool RowZeroIsHeader() const;
  void SetIcons(int first, HICON checked, HICON unchecked, HICON checkedDisabled,
                HICON uncheckedDisabled);
};
