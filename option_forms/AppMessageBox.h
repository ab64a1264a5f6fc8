#pragma once
// The message boxes of the program's option forms, all through one
// replaceable function so that tests can read and answer them without a
// window waiting for a click.
#include <windows.h>

#include "ProductCaption.h"

// Shows a box and returns the button pressed (IDYES, IDOK, ...).
typedef int (*AppMessageBoxFn)(HWND owner, const wchar_t* text, const wchar_t* caption, UINT style);
// Replaces the box function for the whole process; null restores the
// system's MessageBoxW. Returns the previous one.
AppMessageBoxFn SetAppMessageBoxHandler(AppMessageBoxFn fn);
// A box owned by owner, captioned with the product title.
int ShowAppMessageBox(HWND owner, const wchar_t* text, UINT style);
