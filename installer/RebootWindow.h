#pragma once
// The restart window: counts down 40 seconds and restarts Windows unless
// the user cancels (asked first); "Reboot Now" restarts at once.
#include <cstdint>

#include "InstallerWindow.h"

class RebootWindow : public InstallerWindow {
 public:
  uint8_t reRun = 0;     // shows "Re-run install after restart"
  uint8_t rebooted = 0;  // a restart was started
  uint32_t startTick = 0;

  // Silent: restarts without a window. Returns whether a restart was started.
  static bool Run(bool reRun, HWND owner);

 protected:
  void OnInit() override;
  void OnTimer(UINT_PTR id) override;
  void OnCommand(int id, HWND control, int code) override;
  void OnCancel() override {}

 private:
  void DrawCountdown(int seconds);
  void Restart();
};
