// The one place where the installer's message boxes are shown.
#include "InstallerMessages.h"

#include "InstallerState.h"
#include "XFile.h"

namespace {

int SystemBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT style) {
  return MessageBoxW(owner, text, caption, style);
}

InstallerMessageFn gBox = SystemBox;

// XFile's boxes carry their own caption; they are answered like the others.
int FileBox(const wchar_t* text, const wchar_t* caption, UINT style) {
  return gBox(nullptr, text, caption, style);
}

}  // namespace

int InstallerMessage(HWND owner, const wchar_t* text, UINT style) {
  XString caption = Installer().caption;
  return gBox(owner, text, caption.GetText(), style);
}

int InstallerMessageCaptioned(HWND owner, const wchar_t* text, const wchar_t* caption,
                              UINT style) {
  return gBox(owner, text, caption, style);
}

InstallerMessageFn SetInstallerMessageHandler(InstallerMessageFn fn) {
  InstallerMessageFn previous = gBox;
  gBox = fn ? fn : SystemBox;
  SetFileMessageBoxHandler(FileBox);
  return previous;
}
