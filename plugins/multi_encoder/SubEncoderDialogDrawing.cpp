// The sub-encoder dialog's look: the white background, the grey "Encoding"
// panel and the headings, and its help.
#include "SubEncoderDialog.h"
#include "SubEncoderPage.h"

#include "HeaderBanner.h"
#include "OptionString.h"
#include "ShellOpen.h"

namespace tandrel {

namespace {

// The height is given for 96 DPI and scaled here, while x and y must already be pixels.
void DrawHeading(HDC dc, int x, int y, int height96, const wchar_t* text) {
  FontHolder font(dc, "Tahoma", ScaleForDpi(height96), RGB(0, 0, 0), false, false, false);
  font.TextOut(dc, x, y, text, false);
}

}  // namespace

// Paints from back to front: the white fill, then the panel, then the headings, since each step
// would cover what was drawn before it.
void frmConvertToOpt::OnEraseBackground(HDC dc) {
  RECT client;
  GetClientRect(hwnd, &client);
  FillRect(dc, &client, backgroundBrush.brush);
  DrawFormPanel(dc, hwnd, 9, 114);
  DrawHeading(dc, DialogUnitsToPixelsX(18, hwnd), DialogUnitsToPixelsY(16, hwnd), 13, L"Encoding");
  DrawHeading(dc, DialogUnitsToPixelsX(9, hwnd), DialogUnitsToPixelsY(126, hwnd), 16, L"Output To");
  DrawHeading(dc, DialogUnitsToPixelsX(9, hwnd), DialogUnitsToPixelsY(175, hwnd), 16,
              L"DSP Effects");
  handled = 1;
}

// Windows does not free a brush returned for a control colour message, so this hands out the
// dialog's own long-lived brush instead of creating one per message.
LRESULT frmConvertToOpt::OnCtlColorStatic() { return (LRESULT)backgroundBrush.brush; }

LRESULT frmConvertToOpt::OnCtlColorDialog() { return (LRESULT)backgroundBrush.brush; }

void frmConvertToOpt::OnSysCommand(uint32_t command) {
  if (command != SC_CONTEXTHELP) return;
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  // The constructor has already closed programFolder with a backslash, so the relative help path
  // can be appended directly.
  XString help = programFolder;
  help += kTandrelHelpPage;
  OpenWithShell(help.GetText());
}

}  // namespace tandrel
