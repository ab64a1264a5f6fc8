// The common look of the installer's windows.
#include "InstallerWindow.h"

#include <commctrl.h>

#include "InstallerIds.h"
#include "InstallerState.h"
#include "InstallerTables.h"
#include "SystemLibraries.h"

// Registers the dialog class once and gives the windows built on it their shared look and
// behaviour. RunModal and CreateModeless register the class before they show the dialog, because
// its resource can name the class. A derived window calls ApplyLook while it initialises; painting
// and dragging are then handled here. The close box merely sets closeRequested, and the derived
// window has to end itself.
void RegisterInstallerWindowClass() {
  static bool done = false;
  if (done) return;
  INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_PROGRESS_CLASS | ICC_LISTVIEW_CLASSES | ICC_LINK_CLASS |
                                              ICC_STANDARD_CLASSES};
  SystemInitCommonControls(&icc);
  WNDCLASSEXW wc = {sizeof wc};
  // Starting from the system's dialog class keeps its window procedure and extra bytes, which the
  // dialog manager needs.
  GetClassInfoExW(nullptr, L"#32770", &wc);
  wc.cbSize = sizeof wc;
  wc.lpszClassName = L"BrenlowDialog";
  wc.hInstance = XWindow::Module();
  wc.style |= CS_DROPSHADOW | CS_GLOBALCLASS;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  RegisterClassExW(&wc);
  done = true;
}

InstallerWindow::InstallerWindow() { white_ = CreateSolidBrush(RGB(255, 255, 255)); }

InstallerWindow::~InstallerWindow() {
  // The window goes first, since its controls still use the fonts, icon and brush deleted below.
  Destroy();
  for (HFONT f : fonts_)
    if (f) DeleteObject(f);
  if (icon_) DestroyIcon(icon_);
  DeleteObject(white_);
}

INT_PTR InstallerWindow::RunModal(int resourceId, HWND owner) {
  RegisterInstallerWindowClass();
  return ShowDialog(resourceId, owner, true);
}

bool InstallerWindow::CreateModeless(int resourceId, HWND owner) {
  RegisterInstallerWindowClass();
  if (ShowDialog(resourceId, owner, false) != 1) return false;
  ShowWindow(hwnd, SW_SHOWNORMAL);
  UpdateWindow(hwnd);
  return true;
}

HFONT InstallerWindow::Font(int px, int weight) {
  // Weights below 1000 keep the keys apart: 21 px at weight 400 gives 21400.
  int key = px * 1000 + weight;
  for (int i = 0; i < 16; ++i) {
    if (fonts_[i] && fontKeys_[i] == key) return fonts_[i];
    if (!fonts_[i]) {
      // A negative height asks for the height of the characters rather than of the whole line
      // cell.
      fonts_[i] = CreateFontW(-ScaleForDpi(px), 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                              OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                              DEFAULT_PITCH, L"Tahoma");
      fontKeys_[i] = key;
      return fonts_[i];
    }
  }
  // With all 16 slots taken by other keys the last font is returned whatever its size, so a window
  // must keep to 16 pairs of size and weight.
  return fonts_[15];
}

// A px of 0 leaves the control's font as it is. An id without a control is ignored.
void InstallerWindow::SetText(int id, const wchar_t* text, int px, int weight) {
  HWND item = GetDlgItem(id);
  if (!item) return;
  if (px) SendMessageW(item, WM_SETFONT, WPARAM(Font(px, weight)), FALSE);
  SetWindowTextW(item, text);
  InvalidateRect(item, nullptr, TRUE);
}

void InstallerWindow::Show(int id, bool shown) { ShowWindow(GetDlgItem(id), shown ? SW_SHOW : SW_HIDE); }

void InstallerWindow::Enable(int id, bool enabled) { EnableWindow(GetDlgItem(id), enabled); }

void InstallerWindow::Place(int id, int x, int y, int width, int height) {
  RECT r = {x, y, x + width, y + height};
  MapDialogRect(hwnd, &r);
  MoveWindow(GetDlgItem(id), r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

void InstallerWindow::SetResultIcon(const wchar_t* systemIcon) {
  // Without a scale dpi of its own, the window takes 96 scaled pixels as the dpi.
  int size = ResultIconSize(GetScaleDpi() > 0 ? GetScaleDpi() : ScaleForDpi(96));
  if (icon_) DestroyIcon(icon_);
  icon_ = static_cast<HICON>(LoadImageW(nullptr, systemIcon, IMAGE_ICON, size, size, LR_SHARED));
  // A shared system icon must not be destroyed, so the window keeps a copy that it owns and can
  // free.
  icon_ = icon_ ? CopyIcon(icon_) : nullptr;
  SendDlgItemMessageW(hwnd, IDC_RESULT_ICON, STM_SETICON, WPARAM(icon_), 0);
  SetWindowPos(GetDlgItem(IDC_RESULT_ICON), nullptr, 0, 0, size, size, SWP_NOMOVE | SWP_NOZORDER);
}

void InstallerWindow::ApplyLook(const wchar_t* topLine) {
  SetWindowTextW(hwnd, Installer().caption.GetText());
  SetText(IDC_TOP_TEXT, topLine, 21);
  RECT client;
  GetClientRect(hwnd, &client);
  // Both rectangles start at 0, so after mapping their right and bottom are plain pixel distances;
  // the box is half as wide as mapped.
  RECT box = {0, 0, 24, 12};
  MapDialogRect(hwnd, &box);
  RECT margin = {0, 0, 10, 4};
  MapDialogRect(hwnd, &margin);
  MoveWindow(GetDlgItem(IDC_CLOSE_BOX), client.right - margin.right - box.right / 2, margin.bottom,
             box.right / 2, box.bottom, FALSE);
  RECT window;
  GetWindowRect(hwnd, &window);
  // The system owns the region once it is set, so it is not deleted here.
  SetWindowRgn(hwnd,
               CreateRoundRectRgn(0, 0, window.right - window.left + 1,
                                  window.bottom - window.top + 1, 40, 40),
               TRUE);
  CenterOnDesktop();
}

void InstallerWindow::OnEraseBackground(HDC dc) {
  RECT r;
  GetClientRect(hwnd, &r);
  FillRect(dc, &r, white_);
  // At a height of 300 the gradients cover 0 to 100 and 200 to 300; the middle keeps the white
  // fill.
  int third = (r.bottom - r.top) / 3;
  TRIVERTEX v[4] = {{0, 0, 0xF500, 0xF500, 0xF500, 0}, {r.right, third, 0xFF00, 0xFF00, 0xFF00, 0},
                    {0, r.bottom - third, 0xFF00, 0xFF00, 0xFF00, 0},
                    {r.right, r.bottom, 0xF500, 0xF500, 0xF500, 0}};
  GRADIENT_RECT g[2] = {{0, 1}, {2, 3}};
  SystemGradientFill(dc, v, 4, g, 2, GRADIENT_FILL_RECT_V);
  handled = 1;
}

void InstallerWindow::OnMouseDown(int, int, UINT message, uint32_t) {
  if (message != WM_LBUTTONDOWN) return;
  // With the capture released, the press is passed on as one on the caption and Windows runs its
  // own move loop.
  ReleaseCapture();
  SendMessageW(hwnd, WM_NCLBUTTONDOWN, HTCAPTION, 0);
}

LRESULT InstallerWindow::OnCtlColorStatic() { return LRESULT(white_); }
LRESULT InstallerWindow::OnCtlColorDialog() { return LRESULT(white_); }

LRESULT InstallerWindow::OnMessage(HWND, UINT message, WPARAM wParam, LPARAM,
                                   uint32_t* handledFlag) {
  // The brush comes from OnCtlColorStatic; the text's own background here.
  if (message == WM_CTLCOLORSTATIC) {
    SetBkColor(HDC(wParam), RGB(255, 255, 255));
    SetTextColor(HDC(wParam), RGB(40, 40, 40));
  }
  *handledFlag = 0;
  return 0;
}

void InstallerWindow::OnCommand(int id, HWND, int code) {
  if (id == IDC_CLOSE_BOX && code == BN_CLICKED) closeRequested = 1;
}
