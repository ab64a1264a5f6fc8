#pragma once
// The effect settings dialog: a modal window that binds one effect plug-in
// for the time it is shown and hosts the effect's own settings page in it.
// One object serves one showing.
// Every way of closing it (OK, Escape, the close box) takes the page's
// settings: the page has no way of discarding its changes.
#include <windows.h>

#include "PluginBindings.h"
#include "XString.h"
#include "XWindow.h"

class EffectSettingsDialog : public XWindow {
 public:
  XString effectPath;  // the effect DLL's full path
  clTrDSP effect;      // bound from OnShow to OnDestroy
  XString settings;    // in: what the page is shown with; out: what it ended with
  int dialogId;        // the dialog resource of the linking module
  // Cancel and Escape end the dialog like OK (the program's); false leaves
  // them without effect (the plug-in's).
  bool cancelKeepsSettings;

  EffectSettingsDialog(const XString& dllPath, const XString& settingsText, int dialogResource,
                       bool cancelKeeps);
  ~EffectSettingsDialog() override;

  // Runs the dialog modally over owner; answers the settings it ends with
  // (the given ones when the effect cannot be bound or makes no instance).
  XString ShowModal(HWND owner);

  // The effect's page: bound and placed when shown, taken down when destroyed.
  void OnShow(uint32_t status) override;
  void OnDestroy() override;
  void ReleaseEffect();

  // The ways out, each ending the dialog with 1.
  void OnOk() override;
  void OnClose() override;
  LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                    uint32_t* handledFlag) override;
};
