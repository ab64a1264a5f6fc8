#pragma once
// The uninstall window: a question page, a progress page while the
// uninstall worker runs, and a completion page that can offer a restart.
#include <cstdint>

#include "FinishList.h"
#include "InstallerWindow.h"
#include "WorkerThread.h"

class UninstallWindow : public InstallerWindow {
 public:
  int page = 0;  // 0 ready, 1 uninstalling, 2 finished
  uint8_t reRun = 0;

  // Runs the window; in a silent run the uninstall starts at once and the
  // window closes by itself.
  static void Run(bool reRun);

 protected:
  void OnInit() override;
  void OnOk() override;
  void OnCancel() override { OnClose(); }
  void OnClose() override;
  void OnTimer(UINT_PTR id) override;
  void OnCommand(int id, HWND control, int code) override;

 private:
  void DrawPage();
  WorkerThread worker_;
  FinishList restartList_;
};
