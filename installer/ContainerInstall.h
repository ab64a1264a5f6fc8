#pragma once
// Container packages: the archive holds complete installers that run one
// after the other, as processes of their own, optionally in a 32-bit and a
// 64-bit variant of which only the fitting one runs.
#include <windows.h>
#include <cstdint>

#include "InstallerWindow.h"

// False when the run's script has no "[InstallContainer]" line; otherwise
// runs the whole container and returns true. exitCode: 0 when every
// sub-installer succeeded, else the first failing one's code.
bool RunContainerInstall(int* exitCode);
// The force test over every "[Message]" of the script.
bool Force32BitRequested();
// Dispatches every waiting message of the thread; false once WM_QUIT was
// seen (the flag keeps it).
bool PumpMessages(bool& quitSeen);

// The container's progress window: "Running Install %d of %d".
class ContainerWindow : public InstallerWindow {
 protected:
  void OnInit() override;
  void OnTimer(UINT_PTR id) override;
  void OnCancel() override { Destroy(); }

 private:
  void Draw();
  int32_t shownCurrent_ = -1, shownTotal_ = -1;
};
