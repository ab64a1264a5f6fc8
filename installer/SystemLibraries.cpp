// System libraries loaded from the system folder on first use.
#include "SystemLibraries.h"

namespace {

// The library from the system folder alone (the process's search is
// restricted to it as well); null when it cannot be loaded.
HMODULE SystemLibrary(const wchar_t* name) {
  HMODULE module = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module || GetLastError() != ERROR_INVALID_PARAMETER) return module;
  // Systems that predate the search flag: the full path in the system folder.
  wchar_t path[MAX_PATH + 32] = {};
  UINT n = GetSystemDirectoryW(path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return nullptr;
  lstrcatW(path, L"\\");
  lstrcatW(path, name);
  return LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

// The function of the library, looked up once; null when missing.
template <typename Fn>
Fn SystemFunction(const wchar_t* library, const char* name) {
  HMODULE module = SystemLibrary(library);
  return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)))
                : nullptr;
}

}  // namespace

DWORD SystemFileVersionInfoSize(const wchar_t* path) {
  typedef DWORD(WINAPI * Fn)(LPCWSTR, LPDWORD);
  static Fn fn = SystemFunction<Fn>(L"version.dll", "GetFileVersionInfoSizeW");
  DWORD ignored = 0;
  return fn ? fn(path, &ignored) : 0;
}

bool SystemFileVersionInfo(const wchar_t* path, DWORD size, void* block) {
  typedef BOOL(WINAPI * Fn)(LPCWSTR, DWORD, DWORD, LPVOID);
  static Fn fn = SystemFunction<Fn>(L"version.dll", "GetFileVersionInfoW");
  return fn && fn(path, 0, size, block);
}

bool SystemVersionValue(const void* block, const wchar_t* subBlock, void** value, UINT* length) {
  typedef BOOL(WINAPI * Fn)(LPCVOID, LPCWSTR, LPVOID*, PUINT);
  static Fn fn = SystemFunction<Fn>(L"version.dll", "VerQueryValueW");
  return fn && fn(block, subBlock, value, length);
}

bool SystemGradientFill(HDC dc, TRIVERTEX* vertices, ULONG count, void* mesh, ULONG meshCount,
                        ULONG mode) {
  typedef BOOL(WINAPI * Fn)(HDC, PTRIVERTEX, ULONG, PVOID, ULONG, ULONG);
  static Fn fn = SystemFunction<Fn>(L"msimg32.dll", "GradientFill");
  return fn && fn(dc, vertices, count, mesh, meshCount, mode);
}

bool SystemInitCommonControls(const INITCOMMONCONTROLSEX* classes) {
  typedef BOOL(WINAPI * Fn)(const INITCOMMONCONTROLSEX*);
  static Fn fn = SystemFunction<Fn>(L"comctl32.dll", "InitCommonControlsEx");
  return fn && fn(classes);
}
