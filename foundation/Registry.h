#pragma once
// The registry helper: every settings access of the suite goes through here.
//
// One process-wide settings root (hive and key path) is set at start-up. Each
// operation takes (hive, path): a hive of null means the default hive, a null
// path means the root path, and a non-null path replaces the root path (it is
// a full path under the hive). A null or empty value name addresses the key's
// default value. Every open creates the key it opens, so reading a missing
// value leaves its key behind, empty. No key handle is kept between calls;
// nothing is cached, nothing is retried, no message is shown.
#include <windows.h>
#include <cstdint>

#include "XString.h"

class XStringList;

// Access masks of the operations below.
const REGSAM kRegReadAccess = KEY_QUERY_VALUE;   // 1
const REGSAM kRegWriteAccess = KEY_WRITE;        // 0x20006
const REGSAM kRegEnumAccess = KEY_READ;          // 0x20019
const REGSAM kRegDeleteAccess = KEY_ALL_ACCESS;  // 0xF003F

// The product's settings key under HKEY_CURRENT_USER.
constexpr wchar_t kProductKey[] = L"Software\\Morvane\\TrevaloVideo";

// Root path := kProductKey, default hive := HKEY_CURRENT_USER.
// Called once by each deliverable before any window or thread exists.
void SetRegistryRoot();
// The same with a root of the caller's choice.
void SetRegistryRoot(HKEY hive, const wchar_t* path);

// The current settings root (empty before SetRegistryRoot) and default hive.
const XString& GetRegistryRootPath();
HKEY GetRegistryDefaultHive();

// Opens (creating when missing) the key; null on failure or when the path
// that results is empty.
HKEY OpenSettingsKey(REGSAM access, HKEY hive, const wchar_t* path);
// Closes the handle when it is not null; the holder becomes null.
void CloseSettingsKey(HKEY& key);

// A key handle that is closed when it goes out of scope.
class SettingsKey {
 public:
  HKEY key = nullptr;
  SettingsKey() = default;
  explicit SettingsKey(HKEY k) : key(k) {}
  ~SettingsKey() { CloseSettingsKey(key); }
  SettingsKey(const SettingsKey&) = delete;
  SettingsKey& operator=(const SettingsKey&) = delete;
};

// Reads a value of the expected type into buffer (size bytes). On failure
// (no key, no value, buffer too small, another type) the whole buffer is
// zero-filled. Where REG_SZ is expected REG_EXPAND_SZ is accepted too (its
// text is not expanded); the reverse is not. `failed` receives whether the
// read failed.
void RegReadValue(void* buffer, uint32_t size, uint32_t expectedType, const wchar_t* valueName,
                  HKEY hive, const wchar_t* path, bool* failed = nullptr);
// True when the value was stored.
bool RegWriteValue(const void* data, uint32_t size, uint32_t type, const wchar_t* valueName,
                   HKEY hive, const wchar_t* path);
// The REG_DWORD value, or 0 in every other case.
uint32_t RegReadDword(const wchar_t* valueName, HKEY hive, const wchar_t* path);
bool RegWriteDword(uint32_t value, const wchar_t* valueName, HKEY hive, const wchar_t* path);
// The REG_SZ (or REG_EXPAND_SZ, unexpanded) text, or empty; a missing value
// and an empty one cannot be told apart.
XString RegReadString(const wchar_t* valueName, HKEY hive, const wchar_t* path);
// RegWriteValue of the text as REG_SZ with its terminating NUL.
bool RegWriteString(const wchar_t* text, const wchar_t* valueName, HKEY hive,
                    const wchar_t* path);

// Fills the list with the names of the direct subkeys, in registry order.
// With a null or empty path, hiveOrKey is used directly as an open key (the
// default hive is not substituted). False only when the key named by a
// non-empty path could not be opened.
bool RegEnumSubKeys(HKEY hiveOrKey, const wchar_t* path, XStringList& list);

// Deletes parentPath\keyName with all its subkeys, deepest first. Nothing
// happens for an empty key name; failures are not reported.
void DeleteKeyTree(HKEY hive, const wchar_t* parentPath, const wchar_t* keyName);
