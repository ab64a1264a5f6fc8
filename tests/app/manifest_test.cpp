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
  for (const trvtest::FoundEntry& entry : trvtest::FindEntries(bin + L"encoder\\*.dll"))
    found.push_back(bin + L"encoder\\" + entry.name);
  return found;
}

// The lines the manifest-less host writes for one library: "<where> <class>
// v6|old" for every system control of its own, of the library's page and,
// with pressAdd, of the dialog the page's Add button opens.
std::vector<std::string> ControlsInAPlainHost(const std::wstring& library, bool pressAdd) {
  const std::wstring record = trvtest::BinDir() + L"plain_host_record.txt";
  DeleteFileW(record.c_str());
  const std::wstring command = L"\"" + trvtest::BinDir() + L"plain_host_child.exe\" \"" + library +
                               L"\" \"" + record + L"\"" + (pressAdd ? L" add" : L"");
  trvtest::ChildProcess host;
  std::vector<std::string> lines;
  if (!host.Start(command, true) || host.WaitExit(60000) != 0) return lines;
  const std::string text = trvtest::ReadBytes(record);
  DeleteFileW(record.c_str());
  size_t at = 0;
  for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(text.substr(at, end - at));
  return lines;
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

TEST(LibraryManifest, PagesAndTheirDialogsGetCommonControlsSixInAHostWithout) {
  // A program without a manifest gets the old controls; a plug-in it loads
  // still shows its page, and the dialogs the page opens, with version 6.
  struct Case {
    const wchar_t* library;
    bool pressAdd;  // the multi-encoder page's Add opens its entry dialog
  } cases[] = {
      {L"encoder\\MP4 (H264).dll", false},
      {L"Tandrel.dll", true},
  };
  for (const Case& c : cases) {
    const std::string name = XString(c.library).GetAnsi();
    const std::vector<std::string> lines = ControlsInAPlainHost(trvtest::BinDir() + c.library, c.pressAdd);
    ASSERT_FALSE(lines.empty()) << name << ": the host wrote no record";
    EXPECT_EQ("host Button old", lines[0]) << name << ": the host itself must lack version 6";
    int page = 0, dialog = 0;
    for (size_t i = 1; i < lines.size(); ++i) {
      const std::string& line = lines[i];
      if (line.rfind("page ", 0) == 0) ++page;
      if (line.rfind("dialog ", 0) == 0) ++dialog;
      EXPECT_EQ(" v6", line.substr(line.size() - 3)) << name << ": " << line;
    }
    EXPECT_GT(page, 0) << name;
    if (c.pressAdd) {
      EXPECT_GT(dialog, 0) << name;
    }
  }
}
