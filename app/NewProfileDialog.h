#pragma once
// Asks for the name of a new encoder profile.
#include <windows.h>

#include "XLists.h"
#include "XString.h"

// The new profile's entry text (name, blank, encoder in double quotes), or
// empty when the user cancelled.
XString RunNewProfileDialog(HWND owner, const XString& encoderName, const XStringList& existing);
