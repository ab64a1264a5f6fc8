// The licence window.
#include "LicenseWindow.h"

#include <string>

#include "InstallerIds.h"
#include "InstallerState.h"
#include "SetupPackage.h"
#include "Text.h"
#include "XFile.h"

// Shows the licence text from the package's folder in a modal dialog, which lives on the stack
// until EndDialog lets RunModal return. Without a package, a readable file or a complete read, the
// window still opens with an empty field.
void LicenseWindow::Run(HWND owner) {
  LicenseWindow window;
  window.RunModal(IDD_LICENSE, owner);
}

void LicenseWindow::OnInit() {
  ApplyLook(L"Installer");
  SetText(IDC_HEADING, L"License", 26);
  XString text;
  if (Installer().setup) {
    XFile file;
    file.name = Cat(Installer().setup->Folder().GetText(), L"setup.lic");
    file.Open(GENERIC_READ, OPEN_EXISTING, false, true);
    if (file.IsOpen()) {
      uint64_t size = file.GetSize();
      std::string bytes(size_t(size), '\0');
      if (size && file.Read(&bytes[0], uint32_t(size)) == size)
        text = XString::FromAnsiBytes(bytes.data(), size);
    }
  }
  SetDlgItemTextW(hwnd, IDC_LICENSE_TEXT, text.GetText());
}

void LicenseWindow::OnCommand(int id, HWND control, int code) {
  InstallerWindow::OnCommand(id, control, code);
  // The base handler has just set this flag if the close box was clicked.
  if (closeRequested) EndDialog(1);
}
