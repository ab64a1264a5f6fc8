/*
 * Reads, writes, lists and deletes registry values and keys. The operations get their keys from
 * OpenSettingsKey, which puts the stored root path and default hive in place of null arguments, so
 * SetRegistryRoot has to run before calls that rely on those. Writes of text and numbers end in
 * RegWriteValue, and text reads use RegReadValue once the size is known.
 */
#include "Registry.h"

#include <cstdlib>
#include <cstring>

#include "XLists.h"

namespace {

// Written once by the entry function before any other thread exists; read-only afterwards.
XString gRootPath;
HKEY gDefaultHive = nullptr;

const int kSubKeyNameUnits = 1040;

}  // namespace

void SetRegistryRoot() { SetRegistryRoot(HKEY_CURRENT_USER, kProductKey); }

void SetRegistryRoot(HKEY hive, const wchar_t* path) {
  gRootPath = path;
  gDefaultHive = hive;
}

const XString& GetRegistryRootPath() { return gRootPath; }

HKEY GetRegistryDefaultHive() { return gDefaultHive; }

HKEY OpenSettingsKey(REGSAM access, HKEY hive, const wchar_t* path) {
  // Only a null path falls back to the root; an empty one stays empty and is refused by the next
  // test.
  const wchar_t* keyPath = path ? path : gRootPath.GetText();
  if (!keyPath || !keyPath[0]) return nullptr;
  HKEY root = hive ? hive : gDefaultHive;
  if (!root) return nullptr;
  HKEY key = nullptr;
  wchar_t noClass[1] = {0};
  LONG rc = RegCreateKeyExW(root, keyPath, 0, noClass, REG_OPTION_NON_VOLATILE, access, nullptr,
                            &key, nullptr);
  return rc == ERROR_SUCCESS ? key : nullptr;
}

void CloseSettingsKey(HKEY& key) {
  if (key) RegCloseKey(key);
  // Makes a second close of the same holder do nothing.
  key = nullptr;
}

void RegReadValue(void* buffer, uint32_t size, uint32_t expectedType, const wchar_t* valueName,
                  HKEY hive, const wchar_t* path, bool* failed) {
  // Starts as failed, so a key that does not open and a query that fails both reach the zero fill
  // without a branch of their own.
  bool bad = true;
  SettingsKey key(OpenSettingsKey(kRegReadAccess, hive, path));
  if (key.key) {
    DWORD type = 0;
    DWORD got = size;
    LONG rc = RegQueryValueExW(key.key, valueName, nullptr, &type,
                               static_cast<BYTE*>(buffer), &got);
    if (rc == ERROR_SUCCESS) {
      // The type is known only after the data has been copied, so a mismatch here also makes the
      // fill below wipe what was already written to the buffer.
      bad = type != expectedType && !(expectedType == REG_SZ && type == REG_EXPAND_SZ);
    }
  }
  if (bad && buffer && size) std::memset(buffer, 0, size);
  if (failed) *failed = bad;
}

bool RegWriteValue(const void* data, uint32_t size, uint32_t type, const wchar_t* valueName,
                   HKEY hive, const wchar_t* path) {
  SettingsKey key(OpenSettingsKey(kRegWriteAccess, hive, path));
  if (!key.key) return false;
  return RegSetValueExW(key.key, valueName, 0, type, static_cast<const BYTE*>(data), size) ==
         ERROR_SUCCESS;
}

uint32_t RegReadDword(const wchar_t* valueName, HKEY hive, const wchar_t* path) {
  SettingsKey key(OpenSettingsKey(kRegReadAccess, hive, path));
  if (!key.key) return 0;
  DWORD value = 0;
  DWORD type = 0;
  DWORD got = sizeof value;
  LONG rc = RegQueryValueExW(key.key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(&value),
                             &got);
  return (rc == ERROR_SUCCESS && type == REG_DWORD) ? value : 0;
}

bool RegWriteDword(uint32_t value, const wchar_t* valueName, HKEY hive, const wchar_t* path) {
  DWORD v = value;
  return RegWriteValue(&v, sizeof v, REG_DWORD, valueName, hive, path);
}

XString RegReadString(const wchar_t* valueName, HKEY hive, const wchar_t* path) {
  XString result;
  DWORD bytes = 0;
  {
    // This first query asks for the size alone, and its key is closed before RegReadValue opens
    // the key again. If the value grows in between, the second read fails and the result stays
    // empty.
    SettingsKey key(OpenSettingsKey(kRegReadAccess, hive, path));
    if (!key.key) return result;
    if (RegQueryValueExW(key.key, valueName, nullptr, nullptr, nullptr, &bytes) != ERROR_SUCCESS)
      return result;
  }
  if (bytes == 0) return result;
  // Two extra zero bytes end the text even when the stored value has no NUL
  // of its own (two more cover an odd byte count).
  uint8_t* block = static_cast<uint8_t*>(std::calloc(size_t(bytes) + 4, 1));
  if (!block) return result;
  bool failed = true;
  RegReadValue(block, bytes, REG_SZ, valueName, hive, path, &failed);
  if (!failed) result = reinterpret_cast<const wchar_t*>(block);
  std::free(block);
  return result;
}

bool RegWriteString(const wchar_t* text, const wchar_t* valueName, HKEY hive,
                    const wchar_t* path) {
  if (!text) text = L"";
  // The size is in bytes and counts the NUL: "abc" gives (3 + 1) * 2 = 8.
  uint32_t bytes = uint32_t((wcslen(text) + 1) * sizeof(wchar_t));
  return RegWriteValue(text, bytes, REG_SZ, valueName, hive, path);
}

bool RegEnumSubKeys(HKEY hiveOrKey, const wchar_t* path, XStringList& list) {
  list.Clear();
  // Stays null when the caller's own key is enumerated, so the close at the end leaves that handle
  // open.
  HKEY opened = nullptr;
  HKEY key = hiveOrKey;
  if (path && path[0]) {
    opened = OpenSettingsKey(kRegEnumAccess, hiveOrKey, path);
    if (!opened) return false;
    key = opened;
  }
  wchar_t name[kSubKeyNameUnits];
  for (DWORD i = 0;; i++) {
    // RegEnumKeyExW replaces the capacity with the length of the name it found, so it must be set
    // again for each subkey.
    DWORD len = kSubKeyNameUnits;
    // Any error ends the loop, not just the end of the list; the names gathered so far are kept
    // and the result is still true.
    if (RegEnumKeyExW(key, i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      break;
    name[len < DWORD(kSubKeyNameUnits) ? len : kSubKeyNameUnits - 1] = 0;
    list.Add(name, 0);
  }
  CloseSettingsKey(opened);
  return true;
}

void DeleteKeyTree(HKEY hive, const wchar_t* parentPath, const wchar_t* keyName) {
  if (!keyName || !keyName[0]) return;
  // A null parent path means the settings root, as everywhere.
  XString parent(parentPath ? parentPath : gRootPath.GetText());
  // With no parent nothing can be opened to delete from; enumerating "\name"
  // would only create a stray key.
  if (parent.IsEmpty()) return;
  XString full(parent);
  if (full.GetAt(XSTR_LAST) != L'\\') full += L"\\";
  full += keyName;
  // All names are collected before anything goes, so deleting does not disturb
  // the enumeration.
  XStringList children;
  // The enumeration opens the key and so creates it when missing; the delete at the end then
  // removes it again.
  RegEnumSubKeys(hive, full.GetText(), children);
  for (int64_t i = 0; i < children.GetCount(); i++) {
    // The full path becomes the parent of the next level: for parent "A" and name "B" with a
    // subkey "C", the call for ("A\B", "C") finishes before "B" itself is deleted.
    DeleteKeyTree(hive, full.GetText(), children.GetAt(i)->GetText());
  }
  // The parent is opened because RegDeleteKeyW takes a name relative to an open key. It refuses a
  // key that still has subkeys, which is why the children go first.
  SettingsKey key(OpenSettingsKey(kRegDeleteAccess, hive, parent.GetText()));
  if (key.key) RegDeleteKeyW(key.key, keyName);
}
