/*
 * Keeps a window's top-left corner in the registry between runs and carries out the steps that end
 * a run. RunClosingSteps stores the corner, and MoveToStoredPosition later reads it back, checks
 * it against the present screens and moves the window there.
 */
#include "WindowFinishing.h"

#include "Finishing.h"
#include "Registry.h"

namespace {

const wchar_t kValueX[] = L"Wkv-X";
const wchar_t kValueY[] = L"Wkv-Y";

}  // namespace

// ---- Window position ----

bool StoreWindowPosition(HWND window) {
  if (!window || !IsWindow(window) || IsZoomed(window) || IsIconic(window)) return false;
  RECT r;
  if (!GetWindowRect(window, &r)) return false;
  // Both writes are made before the results are combined, so a failed first one does not skip the
  // second.
  const bool x = RegWriteDword((uint32_t)r.left, kValueX, nullptr, nullptr);
  const bool y = RegWriteDword((uint32_t)r.top, kValueY, nullptr, nullptr);
  return x && y;
}

void ReadStoredWindowPosition(int32_t& x, int32_t& y) {
  x = (int32_t)RegReadDword(kValueX, nullptr, nullptr);
  y = (int32_t)RegReadDword(kValueY, nullptr, nullptr);
}

bool StoredPositionUsable(int32_t x, int32_t y, int32_t width, int32_t height) {
  // Zero is also what a missing value reads as, so a window stored exactly at an edge of 0 counts
  // as not stored.
  if (x == 0 || y == 0) return false;
  if (x >= GetSystemMetrics(SM_CXSCREEN) || y >= GetSystemMetrics(SM_CYSCREEN)) return false;
  // An 800 x 600 window at (100, 200) is tested at (500, 500). Negative corners can pass, as on a
  // monitor left of the primary one.
  POINT centre = {(LONG)((int64_t)x + width / 2), (LONG)((int64_t)y + height / 2)};
  return MonitorFromPoint(centre, MONITOR_DEFAULTTONULL) != nullptr;
}

bool MoveToStoredPosition(HWND window) {
  if (!window) return false;
  RECT r;
  if (!GetWindowRect(window, &r)) return false;
  int32_t x, y;
  ReadStoredWindowPosition(x, y);
  if (!StoredPositionUsable(x, y, r.right - r.left, r.bottom - r.top)) return false;
  return SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE) !=
         0;
}

// ---- Closing ----

bool RunClosingSteps(HWND window, uint32_t action, XKeyedList<ConversionResult>& errors,
                     XKeyedList<ConversionResult>& information) {
  StoreWindowPosition(window);
  RunAfterConversionAction(action);
  DropUnwantedResults(errors, information);
  return errors.GetCount() > 0 || information.GetCount() > 0;
}
