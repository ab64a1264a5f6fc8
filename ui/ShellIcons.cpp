/*
 * Asks the Windows shell for small icons: one function finds the system's shared image list
 * through a drive root, the other puts a file's icon into a holder.
 */
#include "ShellIcons.h"

#include <shellapi.h>

#include "Paths.h"
#include "ShellOpen.h"
#include "SpecialFolders.h"

HIMAGELIST GetSystemSmallImageList() {
  XString path = GetSpecialFolder(kFolderWindows);
  XString part;
  // Cut components until only the root is left.
  for (;;) {
    SplitLastComponent(part, path);
    if (part.IsEmpty()) break;
  }
  if (path.IsEmpty()) path = L"C:\\";
  SHFILEINFOW info;
  ZeroMemory(&info, sizeof info);
  DWORD_PTR list =
      SHGetFileInfoW(path.GetText(), 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
  return reinterpret_cast<HIMAGELIST>(list);
}

IconHolder& LoadShellIcon(IconHolder& holder, const wchar_t* path) {
  holder.Release();
  HICON shellIcon = GetShellIconHandle(path, kShellIconRealFile);
  if (shellIcon) {
    holder.CopyHIcon(shellIcon);
    // The holder took only a copy, so without this each call would leak an icon.
    DestroyIcon(shellIcon);
  }
  return holder;
}
