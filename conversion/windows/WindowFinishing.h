#pragma once
// The conversion window's part of the end of a run: its stored position and
// the closing steps before the errors window.
//
// The position lives directly under the settings root (the product key):
// "Wkv-X" and "Wkv-Y", the window's left and top in screen pixels, signed
// values stored as DWORDs.
#include <windows.h>

#include <cstdint>

#include "ConversionRecords.h"
#include "XLists.h"

// ---- Window position ----

// Writes the window's left and top edges to "Wkv-X" and "Wkv-Y" unless it is
// maximised or minimised. True when both were written.
bool StoreWindowPosition(HWND window);
// Reads "Wkv-X" and "Wkv-Y" as signed values; 0 when missing.
void ReadStoredWindowPosition(int32_t& x, int32_t& y);
// A stored position is used when both values are non-zero, x lies left of
// the primary screen's right edge, y above its bottom edge, and the centre of
// a width x height window at (x, y) lies on a monitor.
bool StoredPositionUsable(int32_t x, int32_t y, int32_t width, int32_t height);
// Moves the window (keeping its size) to the stored position when that is
// usable; false otherwise, and the caller centres it.
bool MoveToStoredPosition(HWND window);

// ---- Closing ----

// The closing steps before the errors window: stores the position, carries
// out the action (before anything is shown, so that a shutdown is already
// requested) and drops the unwanted records. True when records are left for
// the errors window; either way the dialog ends afterwards.
bool RunClosingSteps(HWND window, uint32_t action, XKeyedList<ConversionResult>& errors,
                     XKeyedList<ConversionResult>& information);
