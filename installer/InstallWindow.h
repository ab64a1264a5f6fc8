#pragma once
// The install window of the elevated child: a ready page with the folder,
// the size and the licence link, an installing page while the install
// worker runs, a finish page with the result and the optional actions, and
// a processing page while the finish thread performs them. A silent run
// starts at once and closes by itself.
#include <cstdint>

#include "FinishList.h"
#include "InstallerWindow.h"
#include "WorkerThread.h"
#include "XString.h"

class InstallWindow : public InstallerWindow {
 public:
  int page = 0;  // 0 ready, 1 installing, 2 finished, 3 processing actions
  uint8_t installDone = 0;  // the install ran to its end and succeeded
  uint8_t hasOptions = 0;
  uint64_t freeMB = 0;
  XString folderText;

  // Runs the window; true only when the install ran to its end and
  // succeeded: false when the Windows requirement was not met, when it was
  // cancelled (on any page) and when it failed or its script stopped it.
  static bool Run();

  // The folder browser's answer: the chosen folder, or empty when none was
  // chosen.
  XString BrowseForFolder();
  void StartInstall();
  void ShowFinishPage();
  void StartFinishActions();
  void ShowFolder();
  void DrawInstallPage();

 protected:
  void OnInit() override;
  void OnCancel() override { OnClose(); }
  void OnClose() override;
  void OnTimer(UINT_PTR id) override;
  void OnCommand(int id, HWND control, int code) override;
  LRESULT OnNotify(NMHDR* header) override;

 private:
  WorkerThread worker_, finisher_;
  FinishList list_;
  int seenActions_ = 0;
};

// The finish thread; argument: the restart flag (non-null = restart).
uint32_t FinishActionsWorker(XEvent* stopEvent, void* restart);
