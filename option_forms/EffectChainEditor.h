#pragma once
// The effect chain area of the options window: the "DSP Effects" list (one
// row per effect, its name and its settings text), the popup menu of the
// area (add an installed effect, remove, clear, save and load a selection,
// the link for getting effects), the "Settings" button of a row with the
// effect settings dialog, and ".dspeffect" files dropped on the list.
//
// The editor works on a value list its owner window made (CreateEffectList
// makes one the way the options window shows it) and is driven from the
// owner's message hook:
//
//   OnInit:     CreateEffectList(list, hwnd, ...); editor.Attach(hwnd, &list, programFolder);
//   OnMessage:  after the hooks that come first, editor.OnOwnerMessage(...):
//               it takes the menu's and the list's painting, the list's
//               drag-and-drop reordering, WM_COMMAND 1040 (the "Add" button,
//               also posted by a right click in the list) and WM_DROPFILES
//               with a .dspeffect over the list; anything else it leaves.
//   storing:    editor.BuildEffectChain(); showing an entry: editor.LoadEffectChain(chain)
//   OnDestroy:  editor.Detach(); list.Destroy();
//
// Everything runs on the UI thread. The menu shows only while the owner's
// "Add" button (1040) is enabled, so disabling that button also closes the
// area's commands.
#include <windows.h>
#include <shellapi.h>
#include <cstdint>

#include "Bitmaps.h"
#include "OwnerDrawMenu.h"
#include "XLists.h"
#include "XString.h"
#include "XValueList.h"

// The owner's "Add" button; a right click in the list posts the same command.
constexpr int kEffectAddButtonId = 1040;

// The numbers the area works with: the owner's "Add" button, the popup menu
// with its commands and icons, and the effect settings dialog. The program's
// are ProgramEffectAreaIds(); a plug-in carrying the area passes its own.
struct EffectAreaIds {
  int addButton;
  int menu, addPlace, remove, clear, save, load;
  int iconSave, iconLoad, iconRemove;
  int settingsDialog;
  bool offerDownload;        // "Install DSP Effects Now..." when no effect is installed
  bool cancelKeepsSettings;  // Cancel/Escape in the settings dialog act as OK
};
const EffectAreaIds& ProgramEffectAreaIds();
// Effect items of the "Add DSP Effect" sub-menu: this base + the effect's index.
constexpr uint32_t kFirstEffectCommand = 10000;
// How an effect row looks: the settings text in light grey, the icon 8
// pixels from the row's left edge, the side button "Settings".
constexpr COLORREF kEffectRowColour = 0xC0C0C0;
constexpr uint32_t kEffectIconX = 8;

// The address "Install DSP Effects Now..." opens: fixed by the build.
const wchar_t* EffectDownloadAddress();

// ---- The list ----

// The effect list control: a value list whose right click acts as a press
// on the owner's "Add" button.
class EffectList : public XValueList {
 public:
  int addCommand = kEffectAddButtonId;
  void OnRightClick(int screenX, int screenY) override;
};

// Makes the list as a child of owner at x, y, width, height (dialog units)
// and makes it a drag list, so rows can be reordered by dragging.
bool CreateEffectList(EffectList& list, HWND owner, int x, int y, int width, int height);

// ---- Effects on disk ----

// The effect's icon: the DLL path with ".ico" in place of its extension, at
// 16 pixels scaled for the screen; empty when the file is missing.
void LoadEffectIcon(IconHolder& holder, const XString& dllPath);
// "<program folder>DSPs\<name>.dll".
XString EffectDllPath(const XString& programFolder, const XString& name);
// The full paths of every "DSPs\*.dll" of the program folder whose name does
// not begin with "_", sorted ascending (ASCII case-insensitive).
void ListInstalledEffects(const XString& programFolder, XStringList& paths);

// ---- The editor ----

class EffectChainEditor {
 public:
  EffectChainEditor() = default;
  ~EffectChainEditor();
  EffectChainEditor(const EffectChainEditor&) = delete;
  EffectChainEditor& operator=(const EffectChainEditor&) = delete;

  // Life: the owner window (the options window), its effect list, and the
  // program folder whose DSPs\ the effects come from.
  void Attach(HWND ownerWindow, XValueList* list, const XString& programFolder,
              const EffectAreaIds& ids = ProgramEffectAreaIds());
  // Ends an edit of the list keeping its text and lets go of list and owner;
  // the list itself belongs to the owner. Call it while both still exist
  // (the owner's OnDestroy): the destructor does not touch the list.
  void Detach();

  // The chain: the effect chain text of the rows, and replacing all rows by
  // the effects of a chain text (an effect that is not installed gets a row
  // without icon; one whose name is refused gets none, and the user is told).
  XString BuildEffectChain() const;
  void LoadEffectChain(const XString& chain);

  // The owner window's hook: the popup menu's painting, the list's own
  // owner messages, WM_COMMAND 1040 and a .dspeffect dropped on the list.
  LRESULT OnOwnerMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                         uint32_t* handledFlag);

  // The popup menu and its commands.
  void ShowEffectMenu();
  void BuildEffectMenu(const XStringList& effects);
  void RunMenuCommand(uint32_t command, const XStringList& effects);
  void AddEffect(const XString& dllPath);
  void RemoveSelected();
  void ClearAll();
  void SaveSelection();
  void LoadSelection();

  // A saved selection: true when the file gave effects and they replaced the
  // rows; otherwise the rows stay and the user is told why.
  bool AddDroppedEffectFile(const XString& path);
  // WM_DROPFILES: true (and the drop finished) when the drop lies over the
  // list and names a .dspeffect file; false leaves the drop to the owner.
  bool TakeDroppedFiles(HDROP drop);

  // The "Settings" button of the selected row.
  void EditEffectSettings();

  // What the editor works with.
  XValueList* List() const { return list_; }
  HWND Owner() const { return owner_; }
  const XString& ProgramFolder() const { return programFolder_; }
  OwnerDrawMenu& Menu() { return menu_; }

 private:
  // One effect row as the list shows it.
  void InsertEffectRow(const XString& name, const XString& settings, int index);
  bool AddButtonEnabled() const;
  // One message naming every effect a chain's reading refused.
  void TellRefusedEffects(const XStringList& refused, bool rowsKept);
  static void OnSettingsButton(XValueList* list);

  HWND owner_ = nullptr;
  XValueList* list_ = nullptr;
  EffectAreaIds ids_ = ProgramEffectAreaIds();
  XString programFolder_;
  OwnerDrawMenu menu_;
};
