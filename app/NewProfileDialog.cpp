#include "NewProfileDialog.h"

XString RunNewProfileDialog(HWND, const XString&, const XStringList&) { return XString(); }
