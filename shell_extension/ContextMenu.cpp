// The "Convert To" menu item, its command strings and invoke requests.
#include "ContextMenu.h"

#include <mutex>

#include "SarnetIds.h"
#include "ServerModule.h"
#include "XWindow.h"

namespace {

constexpr wchar_t kConvertHelp[] = L"Trevalo: Convert Video File(s) to...";
constexpr wchar_t kEditTagsHelp[] = L"Trevalo: Edit Audio ID Tag(s)";

// The menu pictures, loaded once and kept: the file manager may still show
// a menu after the object that filled it has gone.
std::mutex bitmapLock;
HBITMAP menuBitmaps[5] = {};

HBITMAP MenuBitmap(int resourceId) {
  const int slot = resourceId - IDB_MENU_12;
  if (slot < 0 || slot >= 5) return nullptr;
  std::lock_guard<std::mutex> lock(bitmapLock);
  if (!menuBitmaps[slot])
    menuBitmaps[slot] = static_cast<HBITMAP>(LoadImageW(
        ExtensionModule(), MAKEINTRESOURCEW(resourceId), IMAGE_BITMAP, 0, 0, 0));
  return menuBitmaps[slot];
}

// The verb or help text of a command; false for a command that has none.
bool CommandText(UINT_PTR command, UINT kind, const wchar_t*& text) {
  const bool verb = (kind & ~(UINT)GCS_UNICODE) == GCS_VERBA;
  if (command == kConvertCommand) {
    text = verb ? kConvertVerb : kConvertHelp;
  } else if (command == kEditTagsCommand) {
    text = verb ? kEditTagsVerb : kEditTagsHelp;
  } else {
    return false;
  }
  return true;
}

}  // namespace

int MenuBitmapForScale(int scalePercent) {
  if (scalePercent < 125) return IDB_MENU_12;
  if (scalePercent < 150) return IDB_MENU_15;
  if (scalePercent < 200) return IDB_MENU_18;
  if (scalePercent < 300) return IDB_MENU_24;
  return IDB_MENU_36;
}

HRESULT AddConvertMenuItem(HMENU menu, UINT position, UINT firstId, UINT lastId, UINT flags) {
  if ((flags & CMF_DEFAULTONLY) || firstId > lastId)
    return MAKE_HRESULT(SEVERITY_SUCCESS, FACILITY_NULL, 0);
  const int bitmapId = MenuBitmapForScale(ScaleForDpi(100));
  InsertMenuW(menu, position, MF_BYPOSITION | MF_STRING, firstId, kMenuText);
  if (HBITMAP picture = MenuBitmap(bitmapId))
    SetMenuItemBitmaps(menu, position, MF_BYPOSITION, picture, nullptr);
  return MAKE_HRESULT(SEVERITY_SUCCESS, FACILITY_NULL, 1);
}

void ReleaseMenuBitmaps() {
  std::lock_guard<std::mutex> lock(bitmapLock);
  for (HBITMAP& picture : menuBitmaps) {
    if (picture) DeleteObject(picture);
    picture = nullptr;
  }
}

HRESULT CopyCommandString(UINT_PTR command, UINT kind, char* buffer, UINT size) {
  const wchar_t* found = nullptr;
  if (!CommandText(command, kind, found)) return E_INVALIDARG;
  // No room means nothing may be written, not even the NUL.
  if (size == 0 || !buffer) return S_OK;
  XString text(found);
  if (text.GetLength() >= (int)size - 1) text = text.Left((int)size - 1);
  if (kind == GCS_VERBA || kind == GCS_HELPTEXTA) {
    const char* narrow = text.GetAnsi();
    size_t n = narrow ? strlen(narrow) : 0;
    // A character of a multi-byte code page may take more than one byte.
    if (n > size - 1) n = size - 1;
    memcpy(buffer, narrow, n);
    buffer[n] = 0;
  } else if (kind == GCS_VERBW || kind == GCS_HELPTEXTW) {
    text.CopyTo(reinterpret_cast<wchar_t*>(buffer));
  }
  return S_OK;
}

InvokedCommand ReadInvokedCommand(const CMINVOKECOMMANDINFO& info) {
  InvokedCommand command;
  // A pointer on 64-bit Windows may have a zero high word of its low half;
  // only values below 0x10000 are indexes.
  if (!IS_INTRESOURCE(info.lpVerb)) {
    command.verb.AssignAnsi(info.lpVerb);
  } else {
    command.index = LOWORD(reinterpret_cast<UINT_PTR>(info.lpVerb));
  }
  return command;
}

int ResolveInvokedCommand(const InvokedCommand& command) {
  if (command.verb == kConvertVerb || command.index == kConvertCommand) return kConvertCommand;
  if (command.verb == kEditTagsVerb || command.index == kEditTagsCommand) return kEditTagsCommand;
  return -1;
}
