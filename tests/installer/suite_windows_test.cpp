// The suite's own installer as a user runs it, without "--silent": the
// install window is clicked through, the suite lands where the silent run
// puts it, and the uninstall window takes it away again.
#include <gtest/gtest.h>

#include "InstallerTestSupport.h"
#include "InstallerWindowDriver.h"
#include "PathMacros.h"
#include "Registry.h"
#include "RegistryRead.h"
#include "RemoteBoxAnswerer.h"

namespace {

const wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Trevalo Video";

std::wstring UninstallString() {
  return ReadExistingString(HKEY_LOCAL_MACHINE, kUninstallKey, L"UninstallString").GetText();
}

class SuiteWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clicker is there before the uninstaller opens its windows and ends with SetUp. It must
    // not last into the test, which works the windows itself and would find its buttons already
    // pressed.
    trvinst::ClickThrough clicker(false);
    std::wstring old = UninstallString();
    if (!old.empty()) trvtest::RunAndWait(old, 120000);
    // An entry whose uninstaller is gone (an earlier run ended half-way)
    // would only bring up the question about an older version.
    if (!UninstallString().empty())
      DeleteKeyTree(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
                    L"Trevalo Video");
  }
  void TearDown() override {
    trvinst::RemoveSuiteUninstallerCopy();
  }
  trvinst::SavedPendingRenames savedRenames_;
};

TEST_F(SuiteWindows, InstallAndUninstallClickedThrough) {
  std::wstring setup = trvtest::BinDir() + L"TrevaloVideoSetup.exe";
  ASSERT_TRUE(trvtest::FileExists(setup));
  trvinst::RemoteBoxAnswerer boxes(L"Trevalo Video Installer", IDCANCEL);
  trvtest::ChildProcess install;
  // Started without waiting, because the test has to read and click the window while the setup
  // runs.
  ASSERT_TRUE(install.Start(L"\"" + setup + L"\""));
  HWND w = trvinst::WaitForInstallerWindow(L"Trevalo Video Installer", IDC_INSTALL, false, 120000);
  ASSERT_TRUE(w);
  const std::wstring folder = trvinst::ProgramFiles64() + L"Morvane\\Trevalo Video\\";
  EXPECT_EQ(trvinst::ItemText(w, IDC_HEADING), L"Ready to Install");
  EXPECT_EQ(trvinst::ItemText(w, IDC_NAME_TEXT), L"Trevalo Video 1.0.0");
  EXPECT_EQ(trvinst::ItemText(w, IDC_FOLDER), folder);
  // The suite carries no licence.
  EXPECT_FALSE(trvinst::ItemShown(w, IDC_LICENSE_LINK));
  EXPECT_FALSE(trvinst::ItemShown(w, IDC_LINE2));
  trvinst::Screenshot(L"suite-ready");
  trvinst::PostClick(w, IDC_INSTALL);
  // The wait is for the heading and not for the end of the process, which stays alive until the
  // finished window is closed. A failed install runs into the limit of four minutes.
  bool installed = trvinst::WaitForText(w, IDC_HEADING, L"Successful Install", 240000);
  std::wstring shown;
  // Gathered before the assertion, so that a failure reports both the heading reached and the
  // boxes that came up on the way.
  for (const std::wstring& t : boxes.Texts()) shown += t + L" | ";
  ASSERT_TRUE(installed) << trvtest::AnsiText(trvinst::ItemText(w, IDC_HEADING) + L": " + shown);
  EXPECT_EQ(trvinst::ItemText(w, IDC_LINE3), L"Click Finish to exit.");
  trvinst::Screenshot(L"suite-finished");
  // In the finished state this button is the way out. Without the click the process would go on
  // waiting and Ended would give up after two minutes.
  trvinst::PostClick(w, IDC_CANCEL);
  ASSERT_TRUE(install.Ended(120000));
  EXPECT_EQ(install.WaitExit(1000), 0u);
  EXPECT_TRUE(boxes.Texts().empty());
  for (const wchar_t* f : {L"Halberon.exe", L"ffmpeg.exe", L"ffprobe.exe"})
    EXPECT_TRUE(trvtest::FileExists(folder + f)) << f;
  EXPECT_STREQ(RegReadString(L"InstallTo", HKEY_LOCAL_MACHINE, kUninstallKey).GetText(), folder.c_str());

  std::wstring uninstall = UninstallString();
  ASSERT_FALSE(uninstall.empty());
  trvinst::RemoteBoxAnswerer unBoxes(L"UnInstaller", IDCANCEL);
  trvtest::ChildProcess remove;
  ASSERT_TRUE(remove.Start(uninstall));
  HWND u = trvinst::WaitForInstallerWindow(L"UnInstaller", IDC_PROGRESS, false, 120000);
  ASSERT_TRUE(u);
  EXPECT_EQ(trvinst::ItemText(u, IDC_LINE1), L"Remove Trevalo Video?");
  trvinst::Screenshot(L"suite-uninstall-ready");
  // OK starts the removal. The window then stays open with its result until the second click, on
  // Cancel, lets the process end.
  trvinst::PostClick(u, IDOK);
  ASSERT_TRUE(trvinst::WaitForText(u, IDC_HEADING, L"Uninstall Completed", 120000));
  trvinst::Screenshot(L"suite-uninstall-finished");
  trvinst::PostClick(u, IDCANCEL);
  ASSERT_TRUE(remove.Ended(120000));
  EXPECT_EQ(remove.WaitExit(1000), 0u);
  EXPECT_TRUE(unBoxes.Texts().empty());
  EXPECT_FALSE(trvtest::FileExists(folder + L"Halberon.exe"));
  EXPECT_FALSE(trvtest::FileExists(folder));
  // The string is read from the registry anew at each call, so this sees the state after the
  // removal and not the text used to start it.
  EXPECT_TRUE(UninstallString().empty());
}

}  // namespace
