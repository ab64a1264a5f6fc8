// The effect area's commands: the owner's hook, the popup menu with what it
// offers, saved selections and .dspeffect files dropped on the list.
#include <windows.h>
#include <shellapi.h>

#include <vector>

#include "AppMessageBox.h"
#include "Dialogs.h"
#include "DspEffectChain.h"
#include "EffectChainEditor.h"
#include "EffectSettingsDialog.h"
#include "Paths.h"
#include "ShellOpen.h"

namespace {

constexpr const wchar_t* kLoadTitle = L"Trevalo: Load DSP Effect Selections";
constexpr const wchar_t* kSelectionsFilter = L"DSP Effect Selections (*.dspeffect)\r*.dspeffect";
// Explorer style; the file and its path must exist.
constexpr uint32_t kLoadFlags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;

bool IsEffectSelectionFile(const XString& path) {
  XString extension;
  return GetExtension(path, extension).CompareNoCase(L".dspeffect") == 0;
}

// The menu icons, loaded for one showing of the menu.
struct MenuIcons {
  IconHolder remove, save, load;
  explicit MenuIcons(const EffectAreaIds& ids) {
    const int size = ScaleForDpi(16);
    remove.LoadResource(ids.iconRemove, size, size);
    save.LoadResource(ids.iconSave, size, size);
    load.LoadResource(ids.iconLoad, size, size);
  }
};

}  // namespace

// ---- The owner's hook ----

LRESULT EffectChainEditor::OnOwnerMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                          uint32_t* handledFlag) {
  *handledFlag = 0;
  // The menu, then the list, see each message first, and whichever sets the flag ends the
  // handling. When neither does, their result is dropped and the flag stays 0 unless a case below
  // matches.
  LRESULT result = menu_.OnOwnerMessage(window, message, wParam, lParam, handledFlag);
  if (*handledFlag) return result;
  if (list_) {
    result = list_->OnOwnerMessage(window, message, wParam, lParam, handledFlag);
    if (*handledFlag) return result;
  }
  if (message == WM_DROPFILES && TakeDroppedFiles((HDROP)wParam)) {
    *handledFlag = 1;
    return 0;
  }
  // A right click in an EffectList arrives here too, provided its addCommand equals
  // ids_.addButton; both are 1040 by default.
  if (message == WM_COMMAND && LOWORD(wParam) == ids_.addButton &&
      (HIWORD(wParam) == BN_CLICKED)) {
    *handledFlag = 1;
    ShowEffectMenu();
    return 0;
  }
  return 0;
}

// A missing button counts as enabled, so only one that exists and is disabled blocks the menu.
bool EffectChainEditor::AddButtonEnabled() const {
  HWND button = owner_ ? GetDlgItem(owner_, ids_.addButton) : nullptr;
  return !button || IsWindowEnabled(button);
}

// ---- The popup menu ----

void EffectChainEditor::ShowEffectMenu() {
  if (!owner_ || !list_ || !AddButtonEnabled()) return;
  XStringList effects;
  // One list serves both building the menu and running the choice, because a command number is an
  // index into it; a second scan could find other files and shift the indexes.
  ListInstalledEffects(programFolder_, effects);
  BuildEffectMenu(effects);
  HMENU popup = menu_.menuHandle ? GetSubMenu(menu_.menuHandle, 0) : nullptr;
  if (!popup) return;
  const uint32_t chosen = TrackPopupMenuAtCursor(popup, owner_);
  // Its icons and records go with it; the command runs without the menu.
  menu_.Clear();
  if (chosen) RunMenuCommand(chosen, effects);
}

// Needs a list: ShowEffectMenu has tested list_ before the call.
void EffectChainEditor::BuildEffectMenu(const XStringList& effects) {
  const int size = ScaleForDpi(16);
  if (!menu_.Load(ids_.menu, size, size)) return;
  MenuIcons icons(ids_);  // the items keep copies
  menu_.UpdateItem(ids_.remove, icons.remove.icon);
  menu_.UpdateItem(ids_.load, icons.load.icon);
  menu_.UpdateItem(ids_.save, icons.save.icon);
  if (effects.count == 0 && ids_.offerDownload) {
    MenuItemDesc item;
    item.text = L"Install DSP Effects Now...";
    item.commandId = kFirstEffectCommand;
    menu_.AddItem(item, ids_.addPlace, nullptr);
  }
  for (int64_t i = 0; i < effects.count; ++i) {
    MenuItemDesc item;
    GetNameWithoutExtension(*effects[i], item.text);
    // Effect 2 gets 10002, and RunMenuCommand takes the base off again to find it in the same
    // list.
    item.commandId = kFirstEffectCommand + (uint32_t)i;
    IconHolder icon;
    LoadEffectIcon(icon, *effects[i]);
    menu_.AddItem(item, ids_.addPlace, icon.icon);
  }
  // The added items name the placeholder as their position, so it can go only after the last of
  // them is in.
  DeleteMenu(menu_.menuHandle, ids_.addPlace, MF_BYCOMMAND);
  const bool anyRow = list_->GetCount() > 0;
  struct Greying {
    int id;
    bool grey;
    HICON icon;
  } greying[] = {{ids_.remove, list_->GetSelection() < 0, icons.remove.icon},
                 {ids_.clear, !anyRow, nullptr},
                 {ids_.save, !anyRow, icons.save.icon}};
  for (const Greying& g : greying) {
    if (!g.grey) continue;
    EnableMenuItem(menu_.menuHandle, g.id, MF_BYCOMMAND | MF_GRAYED);
    menu_.UpdateItem(g.id, g.icon);
  }
}

void EffectChainEditor::RunMenuCommand(uint32_t command, const XStringList& effects) {
  // With 3 effects this range is 10000 to 10002. With none it is empty, so 10000 falls through to
  // the download item, which uses the same first number.
  if (command >= kFirstEffectCommand && command < kFirstEffectCommand + (uint32_t)effects.count) {
    AddEffect(*effects[command - kFirstEffectCommand]);
    return;
  }
  const int id = (int)command;
  if (command == kFirstEffectCommand && ids_.offerDownload)  // none installed: the page that offers them
    OpenWithShell(EffectDownloadAddress(), ShellSource::Program);
  else if (id == ids_.remove)
    RemoveSelected();
  else if (id == ids_.clear)
    ClearAll();
  else if (id == ids_.save)
    SaveSelection();
  else if (id == ids_.load)
    LoadSelection();
}

// ---- The commands ----

void EffectChainEditor::AddEffect(const XString& dllPath) {
  XString name;
  GetNameWithoutExtension(dllPath, name);
  // The row is added however the dialog was closed.
  EffectSettingsDialog dialog(dllPath, XString(), ids_.settingsDialog, ids_.cancelKeepsSettings);
  const XString settings = dialog.ShowModal(owner_);
  // Detach may have run while the dialog was open. The selection is also read only now, so that it
  // fits the rows as they are.
  if (!list_) return;
  const int selected = list_->GetSelection();
  const int last = list_->GetCount() - 1;
  // -1 appends. With 3 rows and row 1 selected, the new row goes in at 1 and is selected there;
  // with row 2, the last, or none selected, it goes to the end and is selected as row 3.
  const int index = (selected < 0 || selected == last) ? -1 : selected;
  InsertEffectRow(name, settings, index);
  list_->SetSelection(index < 0 ? list_->GetCount() - 1 : index);
  list_->Invalidate(true);
}

void EffectChainEditor::RemoveSelected() {
  if (list_) list_->DeleteRow(list_->GetSelection());
}

void EffectChainEditor::ClearAll() {
  if (!list_) return;
  if (ShowAppMessageBox(owner_, L"Clear All?", MB_YESNO | MB_ICONQUESTION) == IDYES)
    list_->RemoveAllRows();
}

void EffectChainEditor::SaveSelection() {
  XString path;
  if (!ShowSaveDspSelectionsDialog(path, owner_)) return;
  // A file that cannot be created or written is told by the file's own boxes.
  SaveDspEffectFile(path.GetText(), BuildEffectChain(), true);
}

void EffectChainEditor::LoadSelection() {
  XStringList paths;
  if (!ShowOpenFileDialog(paths, kLoadTitle, kLoadFlags, kSelectionsFilter, nullptr, nullptr, owner_) ||
      paths.count == 0)
    return;
  // Only the first chosen file is used, and it goes the way of a dropped one, with the same tests
  // and messages.
  AddDroppedEffectFile(*paths[0]);
}

// ---- Saved selections ----

bool EffectChainEditor::AddDroppedEffectFile(const XString& path) {
  if (!list_) return false;
  const XString chain = LoadDspEffectFile(path.GetText());
  XKeyedStrings effects;
  XStringList refused;
  // A trial reading, because LoadEffectChain removes the rows before it reads. With 0 accepted and
  // 2 refused the rows stay; with 3 accepted and 1 refused they are replaced by the 3, and
  // LoadEffectChain names the refused one.
  ReadDspEffectChain(chain.GetText(), effects, &refused);
  if (effects.GetCount() == 0 && refused.count > 0) {
    TellRefusedEffects(refused, true);
    return false;
  }
  if (effects.GetCount() == 0) {
    // Loading it would only empty the list: the current effects stay.
    XString message(L"No DSP effects could be read from '");
    message += path;
    message += L"': the file cannot be opened, is empty or holds no effect selection.\r\n"
               L"The current DSP effects are kept.";
    ShowAppMessageBox(owner_, message.GetText(), MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  LoadEffectChain(chain);
  return true;
}

// Each return of false comes before DragFinish, so the owner can still read the drop and has to
// finish it itself.
bool EffectChainEditor::TakeDroppedFiles(HDROP drop) {
  if (!drop || !list_ || !list_->listWindow || !owner_) return false;
  POINT at = {};
  DragQueryPoint(drop, &at);
  // The drop point is in client coordinates but GetWindowRect gives screen ones, so owner_ must be
  // the window that received the drop.
  ClientToScreen(owner_, &at);
  RECT listRect = {};
  GetWindowRect(list_->listWindow, &listRect);
  if (!PtInRect(&listRect, at)) return false;
  XString found;
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count && found.IsEmpty(); ++i) {
    // This length leaves out the NUL: "C:\a.dspeffect" gives 14, so the buffer holds 15.
    const UINT length = DragQueryFileW(drop, i, nullptr, 0);
    std::vector<wchar_t> buffer(length + 1, L'\0');
    DragQueryFileW(drop, i, buffer.data(), length + 1);
    const XString name(buffer.data());
    if (IsEffectSelectionFile(name)) found = name;
  }
  if (found.IsEmpty()) return false;
  // The drop handle is invalid from here on; the name was copied before, and loading may wait on a
  // message box.
  DragFinish(drop);
  AddDroppedEffectFile(found);
  // True even when the file gave no effects: the drop is finished and the user has been told.
  return true;
}
