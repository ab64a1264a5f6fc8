#pragma once
// ValueListEditor: the value list's in-place editor. It owns the editor
// window laid over the selected row's value (an EDIT, an editable COMBOBOX
// or a drop-down-list COMBOBOX) and the side BUTTON, stores the edited text
// back into the row and handles the editor's keys.
#include <windows.h>
#include <cstdint>

#include "XString.h"
#include "XSubClassCtrl.h"

class XValueList;
struct XValueListRow;

class ValueListEditor : public XSubClassCtrl {
 public:
  int row = -1;               // the row being edited; -1 when no editor is open
  HWND button = nullptr;      // the side button
  HWND edit = nullptr;        // the editor window (EDIT or COMBOBOX)
  HWND listWindow = nullptr;  // the list box; null when idle
  XValueList* list = nullptr;

  ValueListEditor() = default;
  ~ValueListEditor() override;

  // The editor window's messages (for an editable combo: its inner edit's).
  LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                    uint32_t* handledFlag) override;

  void BeginEdit(int r, HWND listBox, int defaultX, XValueList* owner);
  int StoreEdit();  // always 0: the list's edited slot is never raised
  void EndEdit();
  int ButtonWidth(int r) const;
  bool HasPendingCompletion() const;

 private:
  // The completion this editor offered last; only that exact selection is
  // ever dropped when the editor loses the focus.
  struct Completion {
    bool pending = false;
    int start = 0, end = 0;
    XString text;
  };
  Completion completion;

  XValueListRow* EditedRow() const;
  HWND MakeEditor(const XValueListRow& r, int x, int top, int width, int h, const RECT& item);
  void MakeButton(const XValueListRow& r, int rowIndex, const RECT& item, int top, int h);
  void CloseOnEnter();
  void Complete();
  void DropOfferedCompletion();
  bool OnKeyDown(WPARAM key, LPARAM keyData);
};

// Completes a combo's text from its entries: the first whose start equals
// typed (ASCII case-insensitively) gives the rest, which is selected. True
// when something was offered; start and end are the selected tail.
bool AutoCompleteCombo(const XString& typed, HWND combo, int* start = nullptr, int* end = nullptr);
XString GetComboItemText(HWND combo, int i);
XString GetControlText(HWND window);
