/*
 * Shows the error and information results of a conversion run as a two-level tree, one group per
 * result, and lets the user copy them or start the program again on the sources that failed. Show
 * keeps pointers to the two lists and creates the dialog; OnInit works out which lists have
 * entries, OnShow builds images, tabs and buttons from that, then OnSize and FillTree lay out and
 * fill the window. A tab change runs FillTree again, so the lists must outlive a modeless window,
 * which is still open when Show returns. Closing differs by mode: a modal dialog is ended, a
 * modeless one gives up its key hook and is destroyed.
 */
#include "ErrorsInfoWindow.h"

#include "ConversionWindow.h"
#include "Finishing.h"
#include "OptionString.h"
#include "Paths.h"
#include "Process.h"
#include "TempFile.h"
#include "XFile.h"
#include "errors_info_res.h"

bool ProgramStarter::Start(const wchar_t* commandLine) {
  return RunCommandLine(commandLine, NORMAL_PRIORITY_CLASS);
}

// ---- Tabs and tree ----

void frmErrorsInfo::TabPage::OnSelChange(int index) {
  if (owner) owner->FillTree(index);
}

// Fits a page into the tab control's display area. TCM_ADJUSTRECT works on the screen rectangle
// first; the result is then mapped to the parent's client coordinates, which SetWindowPos expects
// for a sibling of the tab control. HWND_TOP keeps the page above the tab control that it
// overlaps.
void frmErrorsInfo::TabPage::PlacePage(HWND page) {
  if (!hwnd || !page) return;
  RECT r;
  GetWindowRect(hwnd, &r);
  SendMessageW(hwnd, TCM_ADJUSTRECT, FALSE, (LPARAM)&r);
  MapWindowPoints(nullptr, GetParent(hwnd), reinterpret_cast<POINT*>(&r), 2);
  SetWindowPos(page, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOACTIVATE);
}

void frmErrorsInfo::TreeView::OnContextMenu() {
  if (owner) owner->ShowTreeMenu();
}

// ---- The window ----

namespace {

// The modeless window lives inside the conversion window's modal loop, which
// gives only its own dialog the dialog keys. A message filter of the thread
// passes this window's messages to its own dialog handling, so Esc, Enter
// and Tab work in it too.
HHOOK gKeysHook = nullptr;
// The one window the hook serves; a later TakeDialogKeys call redirects the hook to its own
// window.
HWND gKeysWindow = nullptr;
bool gInKeysHook = false;

LRESULT CALLBACK DialogKeysHook(int code, WPARAM wParam, LPARAM lParam) {
  MSG* m = reinterpret_cast<MSG*>(lParam);
  // Only the dialog loop's own filtering: a menu's loop gives its keys to
  // the menu. The inner dialog handling calls the filter again: that call
  // passes.
  if (code == MSGF_DIALOGBOX && !gInKeysHook && m && gKeysWindow && IsWindow(gKeysWindow) &&
      IsWindowVisible(gKeysWindow) && (m->hwnd == gKeysWindow || IsChild(gKeysWindow, m->hwnd))) {
    gInKeysHook = true;
    // Returning 1 tells the modal loop that the message is used up, so the conversion dialog does
    // not act on the same key as well.
    const BOOL taken = IsDialogMessageW(gKeysWindow, m);
    gInKeysHook = false;
    if (taken) return 1;
  }
  return CallNextHookEx(gKeysHook, code, wParam, lParam);
}

// Installs the hook for the calling thread at the first call; while it is in place, further calls
// just change the window it serves.
void TakeDialogKeys(HWND window) {
  gKeysWindow = window;
  if (!gKeysHook)
    gKeysHook = SetWindowsHookExW(WH_MSGFILTER, DialogKeysHook, nullptr, GetCurrentThreadId());
}

// Does nothing unless the given window is the one being served, so a window that closes late
// cannot take the keys from another. A null handle is accepted, which lets callers pass hwnd
// before a window exists.
void ReleaseDialogKeys(HWND window) {
  if (!gKeysHook || !window || gKeysWindow != window) return;
  UnhookWindowsHookEx(gKeysHook);
  gKeysHook = nullptr;
  gKeysWindow = nullptr;
}

}  // namespace

frmErrorsInfo::frmErrorsInfo() {
  tabs.owner = this;
  tree.owner = this;
}

// The hook is released while hwnd still names the window, because ReleaseDialogKeys compares
// handles. The image list goes after the window, since the tree and tab controls refer to it and
// do not free it.
frmErrorsInfo::~frmErrorsInfo() {
  balloon.Remove();
  for (int64_t i = 0; i < controlTips.GetCount(); ++i) controlTips.GetAt(i)->Remove();
  controlTips.Clear();
  ReleaseDialogKeys(hwnd);
  Destroy();
  treeMenu.Clear();
  if (images) ImageList_Destroy(images);
  background.Release();
}

// Takes down the window of an earlier call before making the new one, so one object can be shown
// repeatedly. The lists are kept as pointers, and either may be null, which counts as empty. A
// modal call returns the value given to Close: 1 for OK, 0 for closing or cancelling.
INT_PTR frmErrorsInfo::Show(ConversionResultList* errors, ConversionResultList* information,
                            bool reconvert, HWND owner, bool modal) {
  errorList = errors;
  informationList = information;
  allowReconvert = reconvert ? 1 : 0;
  ReleaseDialogKeys(hwnd);
  Destroy();
  // Set before the dialog is made, because a modal ShowDialog returns after the window has closed
  // and Close has already read this.
  modal_ = modal;
  // For a modeless dialog 1 means that it was made; a modal one closed with OK also returns 1, so
  // the mode has to be tested too.
  INT_PTR result = ShowDialog(IDD_ERRORSINFO, owner, modal);
  // A modeless window is made hidden; showing it fills it.
  if (!modal && result == 1 && hwnd) {
    TakeDialogKeys(hwnd);
    ShowWindow(hwnd, SW_SHOW);
  }
  return result;
}

void frmErrorsInfo::OnClose() { Close(0); }
void frmErrorsInfo::OnCancel() { Close(0); }
void frmErrorsInfo::OnOk() { Close(1); }

// EndDialog only hides a modeless dialog: that one is destroyed instead, so
// that no hidden window stays behind holding the lists.
void frmErrorsInfo::Close(INT_PTR result) {
  if (modal_) {
    EndDialog(result);
    return;
  }
  ReleaseDialogKeys(hwnd);
  Destroy();
}

// Runs for each new window, ahead of OnShow, which relies on these flags for the title, the tabs
// and the layout. The brush is made here so that it exists before the first background is painted.
void frmErrorsInfo::OnInit() {
  background.Release();
  background.Create(RGB(255, 255, 255), nullptr);
  hasErrors = errorList && errorList->GetCount() > 0 ? 1 : 0;
  hasInformation = informationList && informationList->GetCount() > 0 ? 1 : 0;
  hasBoth = hasErrors && hasInformation ? 1 : 0;
  handled = 1;
}

XString frmErrorsInfo::TitleText() const {
  XString title = GetProductTitle();
  title += L": Conversion ";
  if (hasErrors) {
    title += L"Errors";
    if (hasInformation) title += L" & Information";
  } else {
    title += L"Information";
  }
  return title;
}

// Builds the content at each real showing. The order matters: the controls need their handles and
// images first, and OnSize needs hasBoth and the tabs in place to find the display area for the
// tree.
void frmErrorsInfo::OnShow(uint32_t status) {
  handled = 0;
  // The owner being restored shows the window again: it keeps its tab and tree.
  if (status != 0) return;
  SetWindowTextW(hwnd, TitleText().GetText());

  if (images) ImageList_Destroy(images);
  const int size = ScaleForDpi(16);
  images = ImageList_Create(size, size, ILC_MASK | ILC_COLOR24, 3, 16);
  // The order fixes the image indexes used below: 0 error, 1 information, 2 detail line. FillTree
  // uses its kind value directly as an index into this list.
  const int iconIds[3] = {IDI_EI_ERROR, IDI_EI_INFO, IDI_EI_LINE};
  for (int id : iconIds) {
    HICON icon = (HICON)LoadImageW(Module(), MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, 0);
    ImageList_AddIcon(images, icon);
    if (icon) DestroyIcon(icon);
  }

  tree.hwnd = GetDlgItem(IDC_EI_TREE);
  SendMessageW(tree.hwnd, TVM_SETIMAGELIST, TVSIL_NORMAL, (LPARAM)images);
  tabs.hwnd = GetDlgItem(IDC_EI_TABS);
  SendMessageW(tabs.hwnd, TCM_SETIMAGELIST, 0, (LPARAM)images);
  SendMessageW(tabs.hwnd, TCM_DELETEALLITEMS, 0, 0);
  // Counts the tabs actually inserted. With information alone, its tab gets index 0, not 1, and
  // FillTree corrects for that.
  int page = 0;
  if (hasErrors) {
    TCITEMW item = {};
    item.mask = TCIF_TEXT | TCIF_IMAGE;
    item.pszText = const_cast<wchar_t*>(L"Errors");
    item.iImage = 0;
    SendMessageW(tabs.hwnd, TCM_INSERTITEMW, page++, (LPARAM)&item);
  }
  if (hasInformation) {
    TCITEMW item = {};
    item.mask = TCIF_TEXT | TCIF_IMAGE;
    item.pszText = const_cast<wchar_t*>(L"Information");
    item.iImage = 1;
    SendMessageW(tabs.hwnd, TCM_INSERTITEMW, page++, (LPARAM)&item);
  }
  // With one kind of result the tab control is hidden and OnSize gives the tree the whole area.
  ShowWindow(tabs.hwnd, hasBoth ? SW_SHOWNA : SW_HIDE);

  HWND reconvert = GetDlgItem(IDC_EI_RECONVERT);
  // Tips of an earlier showing belong to controls that are gone.
  for (int64_t i = 0; i < controlTips.GetCount(); ++i) controlTips.GetAt(i)->Remove();
  controlTips.Clear();
  if (allowReconvert && errorList && errorList->GetCount() > 0) {
    XToolTip* tip = controlTips.AddNew();
    ToolTipRequest request = {};
    request.target = reconvert;
    request.text =
        L"File(s) with Errors are re-added to Halberon\rfor re-converting (perhaps with changed "
        L"settings).";
    tip->ShowStandard(request);
    ShowWindow(reconvert, SW_SHOWNA);
  } else {
    ShowWindow(reconvert, SW_HIDE);
  }

  RECT client;
  GetClientRect(hwnd, &client);
  OnSize(client.right, client.bottom, 0);
  FillTree(0);
}

// Lays out the controls from the client size in pixels. Redrawing is off during the moves so that
// the steps in between are not seen.
void frmErrorsInfo::OnSize(int w, int h, uint32_t) {
  if (!hwnd) return;
  SendMessageW(hwnd, WM_SETREDRAW, FALSE, 0);
  // Sizes in dialog units of the client area, as the dialog maps them.
  RECT units = {0, 0, 4, 8};
  MapDialogRect(hwnd, &units);
  // MapDialogRect turns 4 by 8 dialog units into the pixel size of one base unit. With bx 8 and by
  // 16, px(14) is 28 and py(30) is 60, so a client area of 800 x 600 leaves 772 x 540 for the
  // list. The fallback to 1 keeps the sizes usable if the mapping gives nothing.
  const int bx = units.right > 0 ? units.right : 1, by = units.bottom > 0 ? units.bottom : 1;
  auto px = [bx](int n) { return MulDiv(n, bx, 4); };
  auto py = [by](int n) { return MulDiv(n, by, 8); };
  const int cw = w - px(14), ch = h - py(30);
  if (hasBoth) {
    SetWindowPos(tabs.hwnd, nullptr, px(7), py(7), cw, ch, SWP_NOZORDER | SWP_NOACTIVATE);
    // Must follow the move of the tab control, since PlacePage reads its current rectangle.
    tabs.PlacePage(tree.hwnd);
  } else {
    SetWindowPos(tree.hwnd, nullptr, px(7), py(7), cw, ch, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  const UINT keep = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
  SetWindowPos(GetDlgItem(IDC_EI_COPY), nullptr, px(7), h - py(19), 0, 0, keep);
  SetWindowPos(GetDlgItem(IDC_EI_RECONVERT), nullptr, px(100), h - py(19), 0, 0, keep);
  SetWindowPos(GetDlgItem(IDC_EI_OK), nullptr, w / 2 - px(25), h - py(19), 0, 0, keep);
  SendMessageW(hwnd, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(hwnd, nullptr, TRUE);
  // The children were moved while redrawing was off, so they are invalidated along with the
  // window, including their frames.
  RedrawWindow(hwnd, nullptr, nullptr, RDW_ALLCHILDREN | RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
  UpdateWindow(hwnd);
}

// Rebuilds the tree for tab k. From here on kind is 0 for errors and 1 for information, and it
// selects the list, the wording and the icon together.
void frmErrorsInfo::FillTree(int k) {
  int kind = k;
  // With information alone, k is 0 for the first tab, so kind becomes 1 and the information list
  // is shown.
  if (!hasErrors && hasInformation) kind = k + 1;
  HWND t = tree.hwnd;
  SendMessageW(t, WM_SETREDRAW, FALSE, 0);
  SendMessageW(t, TVM_DELETEITEM, 0, (LPARAM)TVI_ROOT);
  SetDlgItemTextW(hwnd, IDC_EI_COPY, kind == 0 ? L"Copy Errors to Clipboard"
                                               : L"Copy Info to Clipboard");
  ConversionResultList* list = kind == 0 ? errorList : informationList;
  for (int64_t i = 0; list && i < list->GetCount(); ++i) {
    ConversionResult* entry = list->GetAt(i);
    // A result without text lines gets no group, so the tree can hold fewer groups than the list
    // has entries.
    if (entry->lines.count == 0) continue;
    XString header(kind == 0 ? L"Error" : L"Information");
    header += L" converting to ";
    header += entry->encoderName;
    header += L", '";
    header += entry->sourcePath;
    header += L"' to '";
    header += entry->destinationPath;
    header += L"'";
    TVINSERTSTRUCTW insert = {};
    insert.hParent = TVI_ROOT;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    // The tree copies the text during the insertion, so the local string may go at the end of this
    // pass.
    insert.item.pszText = const_cast<wchar_t*>(header.GetText());
    insert.item.iImage = insert.item.iSelectedImage = kind;
    HTREEITEM root = (HTREEITEM)SendMessageW(t, TVM_INSERTITEMW, 0, (LPARAM)&insert);
    // Runs one step past the last line: a result with 2 lines gets 3 children, the third one
    // empty.
    for (int64_t j = 0; j <= entry->lines.count; ++j) {
      TVINSERTSTRUCTW child = {};
      child.hParent = root;
      child.hInsertAfter = TVI_LAST;
      child.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
      // The group ends with an empty line.
      child.item.pszText =
          const_cast<wchar_t*>(j < entry->lines.count ? entry->lines.GetAt(j)->GetText() : L"");
      child.item.iImage = child.item.iSelectedImage = 2;
      SendMessageW(t, TVM_INSERTITEMW, 0, (LPARAM)&child);
    }
    // Expanded after its children are in, because an item without children cannot be expanded.
    SendMessageW(t, TVM_EXPAND, TVE_EXPAND, (LPARAM)root);
  }
  SendMessageW(t, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(t, nullptr, TRUE);
}

namespace {

XString TreeItemText(HWND tree, HTREEITEM item) {
  wchar_t buffer[1000];
  // Leaves an empty string as the result if the tree does not fill the buffer.
  buffer[0] = 0;
  TVITEMW tv = {};
  tv.mask = TVIF_TEXT;
  tv.hItem = item;
  tv.pszText = buffer;
  tv.cchTextMax = 1000;
  SendMessageW(tree, TVM_GETITEMW, 0, (LPARAM)&tv);
  buffer[999] = 0;
  return XString(buffer);
}

HTREEITEM NextItem(HWND tree, HTREEITEM item, UINT how) {
  return (HTREEITEM)SendMessageW(tree, TVM_GETNEXTITEM, how, (LPARAM)item);
}

}  // namespace

// Reads the text back from the tree, so it covers the tab now shown, collapsed groups included.
// Child lines are indented by three blanks, and the empty last child of each group separates it
// from the next header.
XString frmErrorsInfo::BuildClipboardText() {
  XString text;
  HWND t = tree.hwnd;
  for (HTREEITEM root = NextItem(t, nullptr, TVGN_ROOT); root; root = NextItem(t, root, TVGN_NEXT)) {
    if (!text.IsEmpty()) text += L"\r\n";
    text += TreeItemText(t, root);
    for (HTREEITEM child = NextItem(t, root, TVGN_CHILD); child;
         child = NextItem(t, child, TVGN_NEXT)) {
      text += L"\r\n   ";
      text += TreeItemText(t, child);
    }
  }
  return text;
}

void frmErrorsInfo::CopyToClipboard() {
  // Taken before the copying, so the balloon appears where the user clicked even if the mouse
  // moves on meanwhile.
  POINT cursor;
  GetCursorPos(&cursor);
  XString text = BuildClipboardText();
  CopyTextToClipboard(false, text.GetText(), (size_t)text.size * sizeof(wchar_t));
  const int size = ScaleForDpi(16);
  HICON icon = (HICON)LoadImageW(Module(), MAKEINTRESOURCEW(IDI_EI_INFO), IMAGE_ICON, size, size, 0);
  ToolTipRequest request = {};
  request.fixedX = cursor.x;
  request.fixedY = cursor.y - 10;
  request.text = L"Details Copied to Clipboard";
  request.displayTime = 3000;
  request.icon = icon;
  balloon.ShowStandard(request);
  if (icon) DestroyIcon(icon);
}

// Writes the source path of each error result to a temporary list file, one per line, and starts
// the program with that file as its argument. The flag written carries success from step to step:
// a failed open, write or start skips what follows and has the list deleted. After a successful
// start the file stays, because the new process has yet to read it.
void frmErrorsInfo::ReconvertFailed() {
  XString listPath;
  {
    XTempFile reserved;
    reserved.Create("TrS", nullptr);
    listPath = reserved.path;
    // The name is kept; the file is made again below.
    reserved.ownsFile = 0;
  }
  bool written = !listPath.IsEmpty();
  if (written) {
    XFile file;
    file.name = listPath;
    file.Open(GENERIC_WRITE, CREATE_ALWAYS, true, true);
    written = file.IsOpen();
    for (int64_t i = 0; written && errorList && i < errorList->GetCount(); ++i)
      written = file.WriteWideLine(errorList->GetAt(i)->sourcePath.GetText());
    // Closed before the program is started, so that all lines are in the file and the handle does
    // not stand in the reader's way.
    file.Close();
  }
  if (written) {
    XString program;
    GetProgramFolder(program);
    program += L"Halberon.exe";
    // The quotes keep a program folder with blanks in its name together as one argument; the list
    // path gets its own below.
    AddQuotes(program);
    XString command = program;
    command += L" -list_to_conv=\"";
    command += listPath;
    command += L"\"";
    ProgramStarter systemStarter;
    // A starter set from outside takes the place of the system one, so the command can be received
    // without starting a process.
    ProgramStarter* use = starter ? starter : &systemStarter;
    written = use->Start(command.GetText());
  }
  if (!written && !listPath.IsEmpty()) DeleteFileRetry(listPath);
  OnOk();
}

// Going through the roots is enough, as the tree has just two levels.
void frmErrorsInfo::ExpandAll(bool expand) {
  HWND t = tree.hwnd;
  SendMessageW(t, WM_SETREDRAW, FALSE, 0);
  for (HTREEITEM root = NextItem(t, nullptr, TVGN_ROOT); root; root = NextItem(t, root, TVGN_NEXT))
    SendMessageW(t, TVM_EXPAND, expand ? TVE_EXPAND : TVE_COLLAPSE, (LPARAM)root);
  SendMessageW(t, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(t, nullptr, TRUE);
}

// Builds the menu afresh, shows it at the cursor and carries out the choice from the returned id.
// The items must live until the menu has closed, because OnMessage hands their measuring and
// painting to treeMenu while it is open.
void frmErrorsInfo::ShowTreeMenu() {
  treeMenu.Clear();
  treeMenu.menuHandle = CreatePopupMenu();
  treeMenu.ownsMenu = 1;
  treeMenu.iconWidth = treeMenu.iconHeight = ScaleForDpi(16);
  if (!treeMenu.menuHandle) return;
  const int size = treeMenu.iconWidth;
  struct Entry {
    uint32_t id;
    const wchar_t* text;
    int icon;
  };
  // Each item is added at the top, so the list runs from the bottom up.
  const Entry entries[] = {{IDM_EI_COLLAPSEALL, L"Collapse All", IDI_EI_COLLAPSEALL},
                           {IDM_EI_EXPANDALL, L"Expand All", IDI_EI_EXPANDALL}};
  for (const Entry& e : entries) {
    MenuItemDesc desc;
    desc.text = e.text;
    desc.commandId = e.id;
    HICON icon = (HICON)LoadImageW(Module(), MAKEINTRESOURCEW(e.icon), IMAGE_ICON, size, size, 0);
    treeMenu.AddItem(desc, 0, icon);
    // The item's look keeps its own copy.
    if (icon) DestroyIcon(icon);
  }
  const uint32_t chosen = TrackPopupMenuAtCursor(treeMenu.menuHandle, hwnd);
  if (chosen == IDM_EI_EXPANDALL) ExpandAll(true);
  if (chosen == IDM_EI_COLLAPSEALL) ExpandAll(false);
  treeMenu.Clear();
}

void frmErrorsInfo::OnContextMenu(HWND window, int, int) {
  if (window == tree.hwnd) {
    tree.OnContextMenu();
    return;
  }
  handled = 0;
}

void frmErrorsInfo::OnCommand(int id, HWND, int code) {
  // BN_CLICKED is 0, the same code that a menu command carries, so the tree menu's ids pass this
  // test as well.
  if (code != BN_CLICKED) return;
  if (id == IDC_EI_COPY) CopyToClipboard();
  if (id == IDC_EI_RECONVERT) ReconvertFailed();
  // The tree menu's commands, also when they come as commands.
  if (id == IDM_EI_EXPANDALL) ExpandAll(true);
  if (id == IDM_EI_COLLAPSEALL) ExpandAll(false);
}

LRESULT frmErrorsInfo::OnNotify(NMHDR* header) {
  if (header && header->hwndFrom == tabs.hwnd && header->code == TCN_SELCHANGE) {
    // The control has already switched when TCN_SELCHANGE arrives, so the current selection is the
    // new tab.
    tabs.OnSelChange((int)SendMessageW(tabs.hwnd, TCM_GETCURSEL, 0, 0));
    return 0;
  }
  handled = 0;
  return 0;
}

void frmErrorsInfo::OnEraseBackground(HDC dc) {
  RECT r;
  GetClientRect(hwnd, &r);
  FillRect(dc, &r, background.brush);
}

LRESULT frmErrorsInfo::OnCtlColorStatic() { return (LRESULT)background.brush; }
LRESULT frmErrorsInfo::OnCtlColorDialog() { return (LRESULT)background.brush; }

// The grip is the 16 pixel square in the lower right corner of the client area: at 600 x 400 it
// starts at x 584, y 384. A maximised window has none.
bool frmErrorsInfo::HitSizeGrip(int x, int y) {
  if (IsZoomed(hwnd)) return false;
  RECT r;
  GetClientRect(hwnd, &r);
  return x >= r.right - 16 && y >= r.bottom - 16;
}

void frmErrorsInfo::OnMouseDown(int x, int y, UINT message, uint32_t) {
  if (message != WM_LBUTTONDOWN || !HitSizeGrip(x, y)) {
    handled = 0;
    return;
  }
  GetCursorPos(&dragOrigin);
  dragging = 1;
  // With the capture, moves and the button's release still arrive when the cursor runs ahead of
  // the window's edge.
  SetCapture(hwnd);
}

void frmErrorsInfo::OnMouseMove(int x, int y, uint32_t) {
  if (dragging) {
    POINT now;
    GetCursorPos(&now);
    RECT r;
    GetWindowRect(hwnd, &r);
    // Adds the cursor's movement since the last call to the window's size; the upper left corner
    // stays. From 1000 to 1012 across, a width of 600 becomes 612, and dragOrigin then moves to
    // 1012 so that the same 12 pixels are not added again.
    SetWindowPos(hwnd, nullptr, 0, 0, r.right - r.left + now.x - dragOrigin.x,
                 r.bottom - r.top + now.y - dragOrigin.y, SWP_NOMOVE | SWP_NOZORDER);
    dragOrigin = now;
  }
  gripCursor = HitSizeGrip(x, y) ? 1 : 0;
  if (gripCursor) SetCursor(LoadCursorW(nullptr, IDC_SIZENWSE));
}

// The sizing cursor over the grip is this window's answer to WM_SETCURSOR,
// never the dialog class's cursor, which every other dialog of the program
// shares.
LRESULT frmErrorsInfo::OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                 uint32_t* handledFlag) {
  // Measuring and painting of the tree menu's owner-drawn items.
  LRESULT result = treeMenu.OnOwnerMessage(window, message, wParam, lParam, handledFlag);
  if (*handledFlag) return result;
  // Over a child control wParam names that child, and over the frame the hit code is not HTCLIENT;
  // both are left unhandled so that they keep their usual cursors.
  if (message != WM_SETCURSOR || (HWND)wParam != window || LOWORD(lParam) != HTCLIENT) return 0;
  POINT p;
  GetCursorPos(&p);
  ScreenToClient(window, &p);
  const bool grip = dragging || HitSizeGrip(p.x, p.y);
  HCURSOR cursor = grip ? LoadCursorW(nullptr, IDC_SIZENWSE)
                        : (HCURSOR)GetClassLongPtrW(window, GCLP_HCURSOR);
  if (!cursor) cursor = LoadCursorW(nullptr, IDC_ARROW);
  SetCursor(cursor);
  *handledFlag = 1;
  return TRUE;
}

void frmErrorsInfo::OnMouseUp(int, int, UINT message, uint32_t) {
  if (message == WM_LBUTTONUP && dragging) {
    ReleaseCapture();
    dragging = 0;
  }
}

// Passes the wheel on to the tree, so it scrolls without having the focus. The movement is rounded
// up to whole notches of 120: a delta of 30 gives 1 step, 150 gives 2, and -240 gives 2 steps
// downwards.
void frmErrorsInfo::OnMouseWheel(int, int, int delta, int) {
  if (delta == 0) return;
  int steps = delta > 0 ? (delta + 119) / 120 : (-delta + 119) / 120;
  short notch = delta > 0 ? 120 : -120;
  for (int i = 0; i < steps; ++i)
    SendMessageW(tree.hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)notch), 0);
}
