// The effect list: its rows, the chain text they stand for, and the effects
// installed in the program folder.
#include "EffectChainEditor.h"

#include <commctrl.h>

#include "AppMessageBox.h"
#include "DspEffectChain.h"
#include "EffectSettingsDialog.h"
#include "Paths.h"
#include "effect_chain_res.h"

#ifndef TRV_EFFECTS_DOWNLOAD_URL
#error "the build sets TRV_EFFECTS_DOWNLOAD_URL"
#endif

const wchar_t* EffectDownloadAddress() { return TRV_EFFECTS_DOWNLOAD_URL; }

// The initialiser goes by position, so its order must follow the fields of EffectAreaIds. The
// object is static, so the returned reference outlives the call.
const EffectAreaIds& ProgramEffectAreaIds() {
  static const EffectAreaIds ids = {kEffectAddButtonId, IDM_EFFECTS, IDM_EFFECT_ADD_PLACE,
                                    IDM_EFFECT_REMOVE, IDM_EFFECT_CLEAR, IDM_EFFECT_SAVE,
                                    IDM_EFFECT_LOAD, IDI_EFFECT_SAVE, IDI_EFFECT_LOAD,
                                    IDI_EFFECT_REMOVE, IDD_EFFECT_SETTINGS, true, true};
  return ids;
}

// ---- The list ----

void EffectList::OnRightClick(int, int) {
  // Posted rather than sent, so this handler returns before the menu opens. The high word 0 equals
  // BN_CLICKED, which OnOwnerMessage asks for.
  if (owner) PostMessageW(owner, WM_COMMAND, MAKEWPARAM(addCommand, 0), 0);
}

bool CreateEffectList(EffectList& list, HWND owner, int x, int y, int width, int height) {
  list.Create(x, y, width, height, owner);
  if (!list.listWindow) return false;
  MakeDragList(list.listWindow);
  // A drag list reports to its parent through a message number that Windows hands out at run time,
  // so it is looked up here and kept with the list.
  list.dragMessage = RegisterWindowMessageW(DRAGLISTMSGSTRING);
  return true;
}

// ---- Effects on disk ----

void LoadEffectIcon(IconHolder& holder, const XString& dllPath) {
  XString path;
  RemoveExtension(dllPath, path);
  path += L".ico";
  // Released before the file test, so that a reused holder ends up empty, not with its old icon,
  // when the .ico is missing.
  holder.Release();
  if (!PathExists(path)) return;
  const int size = ScaleForDpi(16);
  holder.LoadFile(path.GetText(), size, size);
}

// The name goes in as given: "C:\App\" and "Echo" give "C:\App\DSPs\Echo.dll". Names from a chain
// text have been through ReadDspEffectChain first.
XString EffectDllPath(const XString& programFolder, const XString& name) {
  XString path(programFolder);
  AddBackslash(path);
  path += L"DSPs\\";
  path += name;
  path += L".dll";
  return path;
}

void ListInstalledEffects(const XString& programFolder, XStringList& paths) {
  paths.Clear();
  XFolderScan scan(programFolder, L"DSPs\\*.dll");
  while (scan.Next()) {
    if (scan.IsFolder() || scan.findData.cFileName[0] == L'_') continue;
    paths.Add(scan.found);
  }
  paths.Sort(true);
}

// ---- Life ----

// The list may be gone already: only Detach, called while both live, touches it.
EffectChainEditor::~EffectChainEditor() { menu_.Clear(); }

void EffectChainEditor::Attach(HWND ownerWindow, XValueList* list, const XString& programFolder,
                               const EffectAreaIds& ids) {
  owner_ = ownerWindow;
  ids_ = ids;
  list_ = list;
  programFolder_ = programFolder;
  AddBackslash(programFolder_);
  // OnSettingsButton finds the editor through this pointer, so the editor must stay at its address
  // until Detach clears it.
  if (list_) list_->userData = this;
}

void EffectChainEditor::Detach() {
  if (list_) {
    list_->editor.EndEdit();  // stores an edited text first
    list_->userData = nullptr;
  }
  list_ = nullptr;
  owner_ = nullptr;
  menu_.Clear();
}

// ---- Rows and the chain ----

void EffectChainEditor::InsertEffectRow(const XString& name, const XString& settings, int index) {
  if (!list_) return;
  XValueListRowInfo row;
  row.kind = VL_PLAIN;
  row.name = name;
  row.value = settings;
  row.valueColour = kEffectRowColour;
  IconHolder icon;
  LoadEffectIcon(icon, EffectDllPath(programFolder_, name));
  row.icon = icon.icon;  // the row description owns it from here
  icon.icon = nullptr;
  row.iconX = kEffectIconX;
  row.buttonText = L"Settings";
  row.onButton = &EffectChainEditor::OnSettingsButton;
  list_->InsertRow(row, index);
}

// Rows are taken from top to bottom, so the chain follows the order in the list. Without a list it
// is built from no effects.
XString EffectChainEditor::BuildEffectChain() const {
  XKeyedStrings effects;
  for (int i = 0; list_ && i < list_->GetCount(); ++i)
    effects.Add(list_->Row(i)->name.GetText(), list_->Row(i)->value.GetText());
  return BuildDspEffectChain(effects);
}

void EffectChainEditor::LoadEffectChain(const XString& chain) {
  if (!list_) return;
  // The rows go before the chain is read, so a text that yields no effect leaves the list empty. A
  // caller that wants to keep the rows must test the text first, as AddDroppedEffectFile does.
  list_->RemoveAllRows();
  XKeyedStrings effects;
  XStringList refused;
  ReadDspEffectChain(chain.GetText(), effects, &refused);
  for (int64_t i = 0; i < effects.GetCount(); ++i)
    InsertEffectRow(*effects.names[i], *effects.values[i], -1);
  list_->Invalidate(true);
  if (refused.count > 0) TellRefusedEffects(refused, false);
}

void EffectChainEditor::TellRefusedEffects(const XStringList& refused, bool rowsKept) {
  XString message(L"These DSP effects were left out: an effect name may not hold \\, /, : or .., "
                  L"as effects are loaded only from the DSPs folder of the program.");
  for (int64_t i = 0; i < refused.count; ++i) {
    message += L"\r\n'";
    message += *refused[i];
    message += L"'";
  }
  if (rowsKept) message += L"\r\nThe current DSP effects are kept.";
  ShowAppMessageBox(owner_, message.GetText(), MB_OK | MB_ICONEXCLAMATION);
}

// ---- The Settings button ----

void EffectChainEditor::OnSettingsButton(XValueList* list) {
  EffectChainEditor* editor = list ? static_cast<EffectChainEditor*>(list->userData) : nullptr;
  // The second test drops a call from a list this editor does not hold.
  if (editor && editor->list_ == list) editor->EditEffectSettings();
}

void EffectChainEditor::EditEffectSettings() {
  if (!list_ || !list_->listWindow) return;
  const LRESULT selected = SendMessageW(list_->listWindow, LB_GETCURSEL, 0, 0);
  XValueListRow* row = selected == LB_ERR ? nullptr : list_->Row((int)selected);
  if (!row) return;
  // A copy, because the row pointer may be stale once the dialog has run.
  const XString name(row->name);
  EffectSettingsDialog dialog(EffectDllPath(programFolder_, name), row->value, ids_.settingsDialog,
                              ids_.cancelKeepsSettings);
  const XString settings = dialog.ShowModal(list_->owner);
  // The dialog pumps messages: the row may have gone meanwhile.
  row = list_ ? list_->Row((int)selected) : nullptr;
  // The index alone is not enough: if row 2 was removed while the dialog ran, another effect may
  // now be row 2, and it must not receive these settings.
  if (!row || row->name != name) return;
  row->value = settings;
  list_->Invalidate(true);
}
