// The application manifest the built program carries: Windows reads it before
// the first window opens, so a wrong or missing one shows only as old-style
// controls, stretched bitmaps or cut long paths on a user's machine.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "TestSupport.h"

namespace {

// The manifest resource of a program, as its bytes; empty when it has none.
std::string ProgramManifest(const std::wstring& program) {
  HMODULE module = LoadLibraryExW(program.c_str(), nullptr,
                                  LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (!module) return std::string();
  std::string text;
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (bytes) text.assign(static_cast<const char*>(bytes), SizeofResource(module, found));
  FreeLibrary(module);
  return text;
}

}  // namespace

TEST(ProgramManifest, AsksForCommonControlsSixDpiAwarenessVersionsAndLongPaths) {
  const std::string manifest = ProgramManifest(trvtest::BinDir() + L"Halberon.exe");
  ASSERT_FALSE(manifest.empty());
  const char* wanted[] = {
      "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
      "publicKeyToken=\"6595b64144ccf1df\"",
      ">true/pm</dpiAware>",
      ">PerMonitorV2, PerMonitor</dpiAwareness>",
      ">true</longPathAware>",
      "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // Windows 10 and 11
      "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // Windows 7
      "level=\"asInvoker\"",
  };
  for (const char* text : wanted) EXPECT_NE(std::string::npos, manifest.find(text)) << text;
}

TEST(ProgramManifest, TheTestBinaryRunsWithCommonControlsSix) {
  // The control tests drive the version the programs ask for: the manifest
  // makes the loader pick the side-by-side library of version 6, whose edit
  // control takes a cue banner (the system's older one refuses it).
  HMODULE controls = LoadLibraryW(L"comctl32.dll");
  ASSERT_NE(nullptr, controls);
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(controls, path, MAX_PATH);
  std::wstring lower(path);
  for (auto& c : lower) c = (wchar_t)towlower(c);
  EXPECT_NE(std::wstring::npos, lower.find(L"common-controls")) << path;

  INITCOMMONCONTROLSEX init = {sizeof init, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&init);
  HWND edit = CreateWindowExW(0, L"Edit", L"", WS_POPUP, 0, 0, 40, 20, nullptr, nullptr, nullptr,
                              nullptr);
  ASSERT_NE(nullptr, edit);
  EXPECT_TRUE(SendMessageW(edit, EM_SETCUEBANNER, FALSE, (LPARAM)L"cue"));
  DestroyWindow(edit);
  FreeLibrary(controls);
}
