// Reading values of keys that may be missing.
#include "RegistryRead.h"

#include <vector>

// Queries the value twice, first for its type and byte size, then for the text; a value of any
// other type yields an empty string.
XString ReadExistingString(HKEY hive, const wchar_t* path, const wchar_t* valueName,
                           REGSAM view) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(hive, path, 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS) return XString();
  DWORD type = 0, size = 0;
  XString out;
  if (RegQueryValueExW(key, valueName, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ) && size > 0) {
    // Stored text may lack its terminator; the two extra zeros supply one: 6 bytes give 5
    // elements.
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 2, 0);
    if (RegQueryValueExW(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()),
                         &size) == ERROR_SUCCESS)
      out = buffer.data();
  }
  RegCloseKey(key);
  return out;
}
