// The engine's manifest: run as the invoking user (Windows would otherwise
// elevate a program named like a setup on its own, and the parent must run
// as the logged-on user), common controls 6 and DPI awareness. Packages are
// copies of the engine and carry it too.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "TestSupport.h"

namespace {

std::string Manifest(const std::wstring& exe) {
  HMODULE m = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!m) return std::string();
  std::string text;
  HRSRC r = FindResourceW(m, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  if (r) {
    HGLOBAL g = LoadResource(m, r);
    if (g) text.assign(static_cast<const char*>(LockResource(g)), SizeofResource(m, r));
  }
  FreeLibrary(m);
  return text;
}

TEST(Manifest, EngineAndSuitePackageRunAsInvoker) {
  for (const wchar_t* exe : {L"Brenlow.exe", L"TrevaloVideoSetup.exe"}) {
    std::string m = Manifest(trvtest::BinDir() + exe);
    ASSERT_FALSE(m.empty()) << exe;
    EXPECT_NE(m.find("<requestedExecutionLevel level=\"asInvoker\""), std::string::npos) << exe;
    EXPECT_NE(m.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""), std::string::npos)
        << exe;
    // System DPI awareness: the windows scale once from the screen's DPI.
    EXPECT_NE(m.find(">true</dpiAware>"), std::string::npos) << exe;
    EXPECT_EQ(m.find("PerMonitor"), std::string::npos) << exe;
  }
}

}  // namespace
