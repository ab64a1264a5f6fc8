#pragma once
// The menu command "Convert To": what QueryContextMenu inserts, the verbs
// and help texts GetCommandString answers, and how InvokeCommand reads the
// command it is asked for.
#include <windows.h>
#include <shlobj.h>

#include "XString.h"

// Command indexes relative to the first id the file manager gave.
constexpr int kConvertCommand = 0;
constexpr int kEditTagsCommand = 1;  // answered, never in the menu, does nothing

constexpr wchar_t kMenuText[] = L"Convert To";
constexpr wchar_t kConvertVerb[] = L"Convert_ToV";
constexpr wchar_t kEditTagsVerb[] = L"Edit_IDTagV";

// ---- The menu ----
// Inserts the item (with its picture for the screen's scale) at the position
// and answers the HRESULT of QueryContextMenu: one command, or none with
// CMF_DEFAULTONLY or when firstId is past lastId (the range the file manager
// gave, both ends included, holds no id for it).
HRESULT AddConvertMenuItem(HMENU menu, UINT position, UINT firstId, UINT lastId, UINT flags);
// The bitmap resource for a scale in percent (ScaleForDpi(100)).
int MenuBitmapForScale(int scalePercent);
// Frees the pictures loaded for menus; at process detach.
void ReleaseMenuBitmaps();

// ---- Command strings ----
// GetCommandString: the verb or help text of command 0 or 1 into the buffer
// (narrow or wide by the kind), cut to the buffer; E_INVALIDARG for any
// other command. A buffer of size 0 receives nothing.
HRESULT CopyCommandString(UINT_PTR command, UINT kind, char* buffer, UINT size);

// ---- Invoking ----
// What an invoke structure asks for: a verb (index -1), or an index.
struct InvokedCommand {
  XString verb;
  int index = -1;
};
// A verb field that is a pointer holds a narrow verb in the system code
// page; any other value is a command index in its low word.
InvokedCommand ReadInvokedCommand(const CMINVOKECOMMANDINFO& info);
// The command an invoke request names: kConvertCommand, kEditTagsCommand,
// or -1 when it names none of them (verbs match exactly, letter case too).
int ResolveInvokedCommand(const InvokedCommand& command);
