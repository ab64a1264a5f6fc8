// The script's registry lines in the package's registry view.
#include "ScriptRegistry.h"

#include <vector>

#include "InstallerState.h"
#include "PathMacros.h"

// Writes and undoes registry values in one view, which is derived from the installer state at the
// time of each call. The folder choice must therefore be the same at the undo as at the write, or
// the undo looks in the other view. RemoveScriptValue knows a key's default value by its empty
// name. It deletes such a value only when StillHolds confirms it, closes the key, then lets
// RemoveEmptyKeys climb towards the hive.
REGSAM ScriptRegistryView() { return Installer().use64BitFolders ? KEY_WOW64_64KEY : 0; }

bool WriteScriptValue(HKEY hive, const XString& key, const XString& name, DWORD type,
                      const void* data, uint32_t size) {
  HKEY opened = nullptr;
  if (RegCreateKeyExW(hive, key.GetText(), 0, nullptr, 0, KEY_WRITE | ScriptRegistryView(), nullptr,
                      &opened, nullptr) != ERROR_SUCCESS)
    return false;
  LONG result = RegSetValueExW(opened, name.GetText(), 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(opened);
  return result == ERROR_SUCCESS;
}

namespace {

// True when the open key's value is still what the line wrote: the same
// number, or the same text once the line's macros are expanded.
bool StillHolds(HKEY opened, const XString& type, const XString& name, const XString& data) {
  DWORD kind = 0, size = 0;
  if (RegQueryValueExW(opened, name.GetText(), nullptr, &kind, nullptr, &size) != ERROR_SUCCESS)
    return false;
  if (type == L"BINARY") return true;  // its bytes left with the package
  // The four zero bytes past the reported size end a text that was stored without its terminator.
  std::vector<BYTE> bytes(size + sizeof(wchar_t) * 2, 0);
  if (RegQueryValueExW(opened, name.GetText(), nullptr, &kind, bytes.data(), &size) != ERROR_SUCCESS)
    return false;
  if (type == L"DWORD")
    return kind == REG_DWORD && size == sizeof(uint32_t) &&
           *reinterpret_cast<const uint32_t*>(bytes.data()) == uint32_t(uint64_t(data.ToInt()));
  XString expected = data;
  ExpandPathMacros(expected);
  return kind == REG_SZ && expected == reinterpret_cast<const wchar_t*>(bytes.data());
}

bool IsEmptyKey(HKEY hive, const XString& key, REGSAM view) {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(hive, key.GetText(), 0, KEY_READ | view, &opened) != ERROR_SUCCESS) return false;
  // Starting at 1 keeps a count that was never filled in from looking like an empty key.
  DWORD subkeys = 1, values = 1;
  LONG result = RegQueryInfoKeyW(opened, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr,
                                 &values, nullptr, nullptr, nullptr, nullptr);
  RegCloseKey(opened);
  return result == ERROR_SUCCESS && subkeys == 0 && values == 0;
}

void RemoveEmptyKeys(HKEY hive, XString key, REGSAM view) {
  for (;;) {
    // Climbs one level per pass: "A\B\C" is tried, then "A\B"; "A" has no backslash, so it stays.
    // A key that is not empty or cannot be deleted ends the climb.
    int slash = key.ReverseFindChar(L'\\');
    if (!slash || !IsEmptyKey(hive, key, view)) return;
    if (RegDeleteKeyExW(hive, key.GetText(), view, 0) != ERROR_SUCCESS) return;
    key = key.Left(slash - 1);
  }
}

}  // namespace

void RemoveScriptValue(HKEY hive, const XString& key, const XString& type, const XString& name,
                       const XString& data) {
  const REGSAM view = ScriptRegistryView();
  HKEY opened = nullptr;
  if (RegOpenKeyExW(hive, key.GetText(), 0, KEY_ALL_ACCESS | view, &opened) != ERROR_SUCCESS) return;
  const bool entry = name.IsEmpty();
  if (!entry || StillHolds(opened, type, name, data)) RegDeleteValueW(opened, name.GetText());
  RegCloseKey(opened);
  if (entry) RemoveEmptyKeys(hive, key, view);
}
