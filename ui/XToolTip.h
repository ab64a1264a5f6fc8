#pragma once
// XToolTip: the system's own tooltip, a top-most captionless popup whose
// content is a DrawList plus optional clickable items. One process-wide hover
// thread watches every tooltip: it shows a popup after the pointer has rested,
// fades it during the last part of its display time and hides it when the
// pointer leaves. Popups are created, painted and destroyed on that thread
// only; the UI thread asks it and waits.
#include <windows.h>
#include <atomic>
#include <cstdint>

#include "DrawList.h"
#include "WorkerThread.h"
#include "XLists.h"
#include "XMutex.h"
#include "XString.h"
#include "XWindow.h"

typedef void (*ToolTipCallback)(uint64_t argument);

struct ToolTipItem {
  int32_t x = 0, y = 0;  // in the popup's client area
  XString text;          // empty for an icon button
  ToolTipCallback onClick = nullptr;
  uint64_t argument = 0;
  COLORREF colour = 0;   // 0xFFFFFFFF becomes blue when the tooltip takes the item
  XString face;          // empty = the default face
  uint8_t bold = 0;
  uint32_t height = 0;   // font height; 0 becomes 14
  HICON icon = nullptr, hotIcon = nullptr, pressedIcon = nullptr;  // owned copies
  uint32_t state = 0;    // icon buttons: 0 normal, 1 hot, 2 pressed
  uint8_t pressed = 0;   // the left button went down on the item

  ToolTipItem() = default;
  ~ToolTipItem();
  ToolTipItem(const ToolTipItem&) = delete;
  ToolTipItem& operator=(const ToolTipItem&) = delete;
};

// What Show takes. The tooltip copies everything; the caller keeps its own.
struct ToolTipContent {
  uint32_t frameMode = 0;  // 1 = framed popup
  HWND target = nullptr;
  RECT rect = {};
  HWND rectWindow = nullptr;
  int32_t fixedX = 0, fixedY = 0;
  uint32_t showDelay = 0;
  uint32_t displayTime = 0;
  uint8_t noFade = 0;
  DrawList look;
  XKeyedList<ToolTipItem> items;
};

// What ShowStandard takes; zero it and fill what is needed.
struct ToolTipRequest {
  HWND target;
  RECT rect;
  HWND rectWindow;
  int32_t fixedX, fixedY;
  const wchar_t* text;
  uint32_t showDelay;
  uint32_t displayTime;
  HICON icon;  // the caller keeps it
  uint8_t noFade;
};

constexpr uint32_t kToolTipNoLimit = 0xFFFFFFFF;

class XToolTip : public XWindow {
 public:
  uint32_t frameMode = 0;
  DrawList look;
  XKeyedList<ToolTipItem> items;
  HWND target = nullptr;
  HWND targetParent = nullptr;
  RECT rect = {};
  HWND rectWindow = nullptr;
  int32_t fixedX = 0, fixedY = 0;
  uint32_t showDelay = 0;    // 0 = 1000 ms
  uint32_t displayTime = 0;  // 0 = 10000 ms; kToolTipNoLimit = no limit, no fading
  uint8_t noFade = 0;
  std::atomic<uint8_t> hideRequested{0};
  uint32_t hoverStart = 0;  // 0 = not resting
  uint32_t shownAt = 0;
  uint8_t shown = 0;
  int alpha = -1;

  XToolTip();
  ~XToolTip() override;

  void ShowStandard(const ToolTipRequest& request);
  void Show(const ToolTipContent& content);
  void Remove();
  void Hide();

  // Hover-thread work (call with the tooltip-list mutex held).
  void Poll(POINT cursor);
  void CreatePopup();
  RECT Layout();
  RECT ScreenRect() const;
  bool HitTestItem(int x, int y, ToolTipItem* item);
  void UpdateHover();
  void DrawItemIcon(HDC dc, uint32_t state, ToolTipItem* item, bool paintNow);

  // True while the popup window exists and is visible.
  bool PopupVisible() const;
  // True while the tooltip has something under way: a hover being timed, a
  // popup shown or a hide asked for.
  bool InProgress() const;

  void OnMouseDown(int x, int y, UINT message, uint32_t keys) override;
  void OnMouseUp(int x, int y, UINT message, uint32_t keys) override;
  void OnMouseMove(int x, int y, uint32_t keys) override;
  void OnPaint() override;

 private:
  // Hides and destroys the popup; on the hover thread only.
  void DestroyPopup();
};

uint32_t TooltipHoverLoop(XEvent* stopEvent, void* argument);

// The process-wide tooltip list, its mutex and the hover thread.
XPtrArray& ToolTipList();
XMutex& ToolTipListMutex();
WorkerThread& ToolTipHoverThread();
// True while the hover thread runs.
bool ToolTipHoverRunning();
