// The installer's library search.
#include "LibrarySearch.h"

void RestrictLibrarySearch() {
  typedef BOOL(WINAPI * SetDirectoriesFn)(DWORD);
  // kernel32 is mapped into every process: asking for it loads nothing.
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  SetDirectoriesFn setDirectories =
      kernel ? reinterpret_cast<SetDirectoriesFn>(reinterpret_cast<void*>(
                   GetProcAddress(kernel, "SetDefaultDllDirectories")))
             : nullptr;
  if (setDirectories && setDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32)) return;
  SetDllDirectoryW(L"");
}

HMODULE LoadInstalledLibrary(const wchar_t* path) {
  HMODULE module = LoadLibraryExW(
      path, nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  // Systems that predate the search flags refuse them as a bad parameter.
  if (!module && GetLastError() == ERROR_INVALID_PARAMETER)
    module = LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  return module;
}
