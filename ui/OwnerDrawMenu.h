#pragma once
// OwnerDrawMenu: a popup menu whose items paint themselves. Every item has a
// DrawList holding all its variants (normal, hot, checked, disabled); the
// state word picks the variant when the item is painted. The owner form hands
// its WM_MEASUREITEM and WM_DRAWITEM messages to OnOwnerMessage.
#include <windows.h>
#include <cstdint>

#include "Bitmaps.h"
#include "DrawList.h"
#include "XLists.h"
#include "XString.h"

struct OwnerDrawMenuItem {
  DrawList look;
  uint32_t commandId = 0;
};

struct MenuItemDesc {
  XString text;
  uint8_t checked = 0;
  uint8_t disabled = 0;
  uint8_t separator = 0;
  uint32_t commandId = 0;  // 0 when inserting: take the next automatic id
  uint64_t itemData = 0;
};

// First id handed out to items inserted without one.
constexpr uint32_t kFirstAutomaticMenuId = 53000;
// Takes the process-wide automatic command id and raises it by one.
uint32_t TakeAutomaticMenuId();
// The id the next TakeAutomaticMenuId will hand out.
uint32_t PeekAutomaticMenuId();

class OwnerDrawMenu {
 public:
  HMENU menuHandle = nullptr;
  uint8_t ownsMenu = 1;  // an owned menu is destroyed by Clear
  // One record per owner-drawn item that is not a separator, sub-menus included.
  XKeyedList<OwnerDrawMenuItem> items;
  DrawList separatorLook;  // shared by every separator, built on first use
  XMemBitmap backBuffer;   // grown, never shrunk
  int32_t iconHeight = 0, iconWidth = 0;  // 0: ChooseIconSize picks

  OwnerDrawMenu() = default;
  ~OwnerDrawMenu();
  OwnerDrawMenu(const OwnerDrawMenu&) = delete;
  OwnerDrawMenu& operator=(const OwnerDrawMenu&) = delete;

  // Loads a menu resource of the program; its top row stays as it is and
  // every item below it becomes owner-drawn.
  bool Load(int resourceId, int iconWidth, int iconHeight);
  void ChooseIconSize();
  // Makes the items owner-drawn and adds their records to list (null: items).
  void Prepare(XKeyedList<OwnerDrawMenuItem>* list, bool topLevel);

  // The item with that command id (0: the item at position 0); empty when absent.
  MenuItemDesc GetItem(uint32_t commandId);
  MenuItemDesc GetItemById(uint32_t commandId);
  bool IsItemChecked(uint32_t commandId);

  uint32_t MakeOwnerDrawn(int position, uint32_t commandId);
  // Before the item beforeId, or at position when beforeId is 0. Returns the
  // command id, 0 when nothing was inserted.
  uint32_t InsertItem(int position, uint32_t beforeId, const MenuItemDesc& desc);
  // An owner-drawn item with a record; with beforeId 0 it goes to the top.
  // Returns its command id (also stored in desc), 0 when nothing was inserted.
  uint32_t AddItem(MenuItemDesc& desc, uint32_t beforeId, HICON icon);
  void AppendSeparator();
  // Rebuilds the item's look from its current check and text.
  void UpdateItem(uint32_t commandId, HICON icon);
  void BuildItem(const MenuItemDesc& desc, DrawList& look, HICON icon);
  void Clear();

  LRESULT OnOwnerMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                         uint32_t* handled);

  OwnerDrawMenuItem* FindRecord(uint32_t commandId);
};

// A menu caption as an item shows it: "&&" stands for one "&", and a single
// "&" only marks the access key, which is drawn without an underline.
XString MenuCaptionAsShown(const XString& caption);

// Shows a menu at the cursor, or at a screen point, and returns the chosen
// command id (0: none).
uint32_t TrackPopupMenuAtCursor(HMENU menu, HWND owner);
uint32_t TrackPopupMenuAt(HMENU menu, HWND owner, POINT at);
