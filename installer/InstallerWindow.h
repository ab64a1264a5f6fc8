#pragma once
// The common look of every installer window: a borderless, centred popup of
// the class "BrenlowDialog" with a drop shadow and rounded corners, white
// with grey gradients in its top and bottom thirds, the top line ("Installer"
// or "Uninstaller") in Tahoma, a close box at the top right, and dragged by
// pressing the left button anywhere on it.
#include <windows.h>

#include "XWindow.h"

class InstallerWindow : public XWindow {
 public:
  InstallerWindow();
  ~InstallerWindow() override;

  // Runs the dialog resource modally (registers the window class first).
  INT_PTR RunModal(int resourceId, HWND owner);
  // Creates it modeless.
  bool CreateModeless(int resourceId, HWND owner);

 protected:
  // The look, for OnInit: title, top line, region, close box.
  void ApplyLook(const wchar_t* topLine);
  // Tahoma at px scaled pixels (kept until the window object goes).
  HFONT Font(int px, int weight = FW_NORMAL);
  void SetText(int id, const wchar_t* text, int px = 0, int weight = FW_NORMAL);
  void Show(int id, bool shown);
  void Enable(int id, bool enabled);
  // Moves a control to dialog units.
  void Place(int id, int x, int y, int width, int height);
  // A system icon shown in the result-icon size.
  void SetResultIcon(const wchar_t* systemIcon);
  // Set by the close box; the windows poll it on their timers.
  uint8_t closeRequested = 0;

  void OnEraseBackground(HDC dc) override;
  void OnMouseDown(int x, int y, UINT message, uint32_t keys) override;
  LRESULT OnCtlColorStatic() override;
  LRESULT OnCtlColorDialog() override;
  LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                    uint32_t* handledFlag) override;
  void OnCommand(int id, HWND control, int code) override;

 private:
  HBRUSH white_ = nullptr;
  HFONT fonts_[16] = {};
  int fontKeys_[16] = {};
  HICON icon_ = nullptr;
};

// The installer's own window class; made once per process.
void RegisterInstallerWindowClass();
