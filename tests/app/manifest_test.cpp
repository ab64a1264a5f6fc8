// The application manifest the built program carries: Windows reads it before
// the first window opens, so a wrong or missing one shows only as old-style
// controls, stretched bitmaps or cut long paths on a user's machine.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "XString.h"

namespace {

// A manifest resource of a program (1) or a library (2), as its bytes; empty
// when it has none.
std::string ManifestResource(const std::wstring& file, int id) {
  HMODULE module = LoadLibraryExW(file.c_str(), nullptr,
                                  LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (!module) return std::string();
  std::string text;
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(24));
  HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (bytes) text.assign(static_cast<const char*>(bytes), SizeofResource(module, found));
  FreeLibrary(module);
  return text;
}

std::string ProgramManifest(const std::wstring& program) { return ManifestResource(program, 1); }

// The suite's libraries with windows: the plug-ins, every encoder laid out as
// a copy of one, and the shell extension with its message box.
std::vector<std::wstring> LibrariesWithWindows() {
  const std::wstring bin = trvtest::BinDir();
  std::vector<std::wstring> found = {bin + L"Cordanne.dll", bin + L"Tandrel.dll", bin + L"Sarnet.dll"};
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((bin + L"encoder\\*.dll").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return found;
  do found.push_back(bin + L"encoder\\" + fd.cFileName);
  while (FindNextFileW(h, &fd));
  FindClose(h);
  return found;
}

}  // namespace

TEST(ProgramManifest, AsksForCommonControlsSystemDpiAwarenessVersionsAndLongPaths) {
  const std::string manifest = ProgramManifest(trvtest::BinDir() + L"Halberon.exe");
  ASSERT_FALSE(manifest.empty());
  const char* wanted[] = {
      "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
      "publicKeyToken=\"6595b64144ccf1df\"",
      ">true</dpiAware>",
      ">true</longPathAware>",
      "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // Windows 10 and 11
      "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // Windows 7
      "level=\"asInvoker\"",
  };
  for (const char* text : wanted) EXPECT_NE(std::string::npos, manifest.find(text)) << text;
  // The windows scale once from the screen's DPI and do not follow a move to
  // a screen of another scale, so the program claims no per-monitor awareness.
  for (const char* text : {"true/pm", "dpiAwareness", "PerMonitor"})
    EXPECT_EQ(std::string::npos, manifest.find(text)) << text;
}

TEST(ProgramManifest, EveryLibraryWithWindowsCarriesTheSameManifestAsResourceTwo) {
  const std::string program = ProgramManifest(trvtest::BinDir() + L"Halberon.exe");
  ASSERT_FALSE(program.empty());
  const std::vector<std::wstring> libraries = LibrariesWithWindows();
  ASSERT_GE(libraries.size(), 5u);  // with the copies MP4 (H264) and [Tandrel]
  for (const std::wstring& library : libraries) {
    const std::string name = XString(library.c_str()).GetAnsi();
    EXPECT_EQ(ManifestResource(library, 2), program) << name;
    EXPECT_TRUE(ManifestResource(library, 1).empty()) << name;
  }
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
