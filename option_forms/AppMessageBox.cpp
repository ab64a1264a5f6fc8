/*
 * Routes message boxes through one process-wide function pointer, which starts as the system box
 * and is never null, since setting null puts the system box back.
 */
#include "AppMessageBox.h"

namespace {

int SystemMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT style) {
  return MessageBoxW(owner, text, caption, style);
}

AppMessageBoxFn g_messageBox = SystemMessageBox;

}  // namespace

AppMessageBoxFn SetAppMessageBoxHandler(AppMessageBoxFn fn) {
  AppMessageBoxFn old = g_messageBox;
  g_messageBox = fn ? fn : SystemMessageBox;
  return old;
}

int ShowAppMessageBox(HWND owner, const wchar_t* text, UINT style) {
  return g_messageBox(owner, text, kProductCaption, style);
}
