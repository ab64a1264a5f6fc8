#pragma once
// The licence window: the package's "setup.lic" in a read-only field.
#include "InstallerWindow.h"

class LicenseWindow : public InstallerWindow {
 public:
  static void Run(HWND owner);

 protected:
  void OnInit() override;
  void OnOk() override { EndDialog(1); }
  void OnCancel() override { EndDialog(1); }
  void OnCommand(int id, HWND control, int code) override;
};
