// Container packages made around real installers: the sub-installers run
// one after the other as processes of their own, with the options passed on,
// the fitting variant only, never a "setup.*" entry, and a failing one's
// exit code reaching the container's, a cancelled one's too.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "InstallerTestSupport.h"
#include "InstallerWindowDriver.h"
#include "Registry.h"
#include "RegistryRead.h"
#include "RemoteBoxAnswerer.h"

namespace {

using trvinst::Lines;

const wchar_t kKey[] = L"Software\\Morvane\\TrevaloVideoInstallerTest";

// The program's exit code, run in that folder; -1 when it did not end in time.
long RunIn(const std::wstring& folder, const std::wstring& commandLine) {
  std::wstring line = commandLine;
  STARTUPINFOW si = {sizeof si};
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &pi))
    return -2;
  DWORD code = DWORD(-1);
  if (WaitForSingleObject(pi.hProcess, 300000) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return long(code);
}

class Container : public ::testing::Test {
 protected:
  void TearDown() override {
    DeleteKeyTree(HKEY_CURRENT_USER, L"Software\\Morvane", L"TrevaloVideoInstallerTest");
    trvinst::DeleteTree64(HKEY_LOCAL_MACHINE, L"Software\\Morvane", L"TrevaloVideoInstallerTest");
    RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, L"Software\\Brenlow", L"TrvForceTest");
  }

  // A real installer that puts a marker file in place and notes its name as
  // the last one that ran.
  std::string SubInstaller(const char* name, bool broken = false) {
    std::string script =
        Lines({"[Project Name]", name, "[NoUnInstall]", "[NoOfferUninstallOld]", "[Install To]"}) +
        trvtest::AnsiText(dir_ / L"out\\") + "\r\n" +
        Lines({"[CopyFile]", broken ? "absent" : "m", (std::string("<Destination>") + name + ".txt").c_str(),
               "[Registry]", "HKLM", "Software\\Morvane\\TrevaloVideoInstallerTest", "STRING", "Last", name});
    std::wstring exe = dir_ / (std::wstring(L"sub-") + std::to_wstring(count_++) + L".exe");
    EXPECT_TRUE(trvinst::MakePackage(exe, script, {{"m", name}}));
    return trvtest::ReadBytes(exe);
  }
  std::string Recorder() { return trvtest::ReadBytes(trvtest::BinDir() + L"marker_writer.exe"); }
  bool Installed(const char* name) {
    return trvtest::FileExists(dir_ / (L"out\\" + std::wstring(name, name + strlen(name)) + L".txt"));
  }
  // Packages without programs use the 64-bit folders, and so the 64-bit view.
  std::wstring Last() { return trvinst::ReadString64(HKEY_LOCAL_MACHINE, kKey, L"Last"); }

  trvtest::ScratchDir dir_;
  int count_ = 0;
};

TEST_F(Container, RunsItsInstallersInOrderAndNeverSetup) {
  std::wstring exe = dir_ / L"container.exe";
  ASSERT_TRUE(trvinst::MakePackage(exe, Lines({"# a container", "[InstallContainer]"}),
                                   {{"a.exe", SubInstaller("SubA")},
                                    {"Setup.exe", SubInstaller("SubSetup")},
                                    {"b.exe", SubInstaller("SubB")},
                                    {"c.exe", Recorder()}}));
  // With more than one installer to run, the container shows its progress.
  std::atomic<bool> done{false};
  std::wstring progress;
  std::thread watcher([&] {
    while (!done && progress.empty()) {
      for (HWND w : trvinst::InstallerWindows(L"Setup", IDC_LINE1, false)) {
        progress = trvinst::ItemText(w, IDC_LINE1);
        trvinst::Screenshot(L"container");
      }
      Sleep(50);
    }
  });
  EXPECT_EQ(RunIn(dir_.Path(), L"\"" + exe + L"\" --silent"), 0);
  done = true;
  watcher.join();
  EXPECT_EQ(progress.rfind(L"Running Install ", 0), 0u) << trvtest::AnsiText(progress);
  EXPECT_NE(progress.find(L" of 3"), std::wstring::npos) << trvtest::AnsiText(progress);
  EXPECT_TRUE(Installed("SubA"));
  EXPECT_TRUE(Installed("SubB"));
  EXPECT_FALSE(Installed("SubSetup"));
  EXPECT_EQ(Last(), L"SubB");
  // The recorder was started with " --silent --selfrun": its first argument
  // names the file it writes, the rest goes in.
  EXPECT_EQ(trvinst::ReadWide(dir_ / L"--silent"), L"--selfrun");
}

TEST_F(Container, RunsTheFittingVariantAndPassesTheChoiceOn) {
  BOOL wow = FALSE;
  IsWow64Process(GetCurrentProcess(), &wow);
  if (!wow) GTEST_SKIP() << "needs 64-bit Windows";
  std::wstring exe = dir_ / L"variants.exe";
  auto entries = std::vector<std::pair<std::string, std::string>>{
      {"one.exe", Recorder()}, {"two__BNW_WIN64.exe", SubInstaller("Sub64")}, {"three.exe", SubInstaller("Sub32")}};
  ASSERT_TRUE(trvinst::MakePackage(exe, Lines({"[InstallContainer]"}), entries));
  EXPECT_EQ(RunIn(dir_.Path(), L"\"" + exe + L"\" --silent"), 0);
  EXPECT_TRUE(Installed("Sub64"));
  EXPECT_FALSE(Installed("Sub32"));
  EXPECT_FALSE(trvtest::FileExists(dir_ / L"--silent"));

  DeleteFileW((dir_ / L"out\\Sub64.txt").c_str());
  EXPECT_EQ(RunIn(dir_.Path(), L"\"" + exe + L"\" --force32bit --silent"), 0);
  EXPECT_FALSE(Installed("Sub64"));
  EXPECT_TRUE(Installed("Sub32"));
  EXPECT_EQ(trvinst::ReadWide(dir_ / L"--force32bit"), L"--silent --selfrun");

  // A remembered folder holding the named file forces the 32-bit variants too.
  DeleteFileW((dir_ / L"out\\Sub32.txt").c_str());
  DeleteFileW((dir_ / L"--force32bit").c_str());
  std::wstring forced = dir_ / L"forced.exe";
  ASSERT_TRUE(trvinst::MakePackage(
      forced, Lines({"[InstallContainer]", "[Message]", "TrvForceTest{force32bitinstallif}flag\\here.txt", "Information"}),
      entries));
  EXPECT_EQ(RunIn(dir_.Path(), L"\"" + forced + L"\" --silent"), 0);
  EXPECT_TRUE(Installed("Sub64")) << "the remembered folder is not set yet";
  DeleteFileW((dir_ / L"out\\Sub64.txt").c_str());
  CreateDirectoryW((dir_ / L"flag").c_str(), nullptr);
  ASSERT_TRUE(trvtest::WriteBytes(dir_ / L"flag\\here.txt", "x"));
  std::wstring remembered = dir_.Path();
  remembered.pop_back();
  RegWriteString(remembered.c_str(), L"TrvForceTest", HKEY_LOCAL_MACHINE, L"Software\\Brenlow");
  EXPECT_EQ(RunIn(dir_.Path(), L"\"" + forced + L"\" --silent"), 0);
  EXPECT_FALSE(Installed("Sub64"));
  EXPECT_TRUE(Installed("Sub32"));
  EXPECT_EQ(trvinst::ReadWide(dir_ / L"--force32bit"), L"--silent --selfrun");
}

TEST_F(Container, FailingInstallerReachesTheExitCode) {
  std::wstring exe = dir_ / L"failing.exe";
  ASSERT_TRUE(trvinst::MakePackage(exe, Lines({"[InstallContainer]"}),
                                   {{"bad.exe", SubInstaller("SubBad", true)}, {"a.exe", SubInstaller("SubA")}}));
  trvinst::RemoteBoxAnswerer boxes(L"SubBad Installer", IDOK);
  EXPECT_NE(RunIn(dir_.Path(), L"\"" + exe + L"\" --silent"), 0);
  // The next installer still runs.
  EXPECT_TRUE(Installed("SubA"));
  EXPECT_FALSE(Installed("SubBad"));
}

// An installer cancelled on its ready page installed nothing: its exit code
// says so, and the container reports it as a failed install.
TEST_F(Container, InstallerCancelledOnItsReadyPageCountsAsFailed) {
  std::wstring exe = dir_ / L"cancelled.exe";
  ASSERT_TRUE(trvinst::MakePackage(exe, Lines({"[InstallContainer]"}), {{"a.exe", SubInstaller("SubReady")}}));
  trvinst::RemoteBoxAnswerer boxes(L"Setup", IDOK);
  std::atomic<bool> cancelled{false};
  std::thread user([&] {
    HWND w = trvinst::WaitForInstallerWindow(L"SubReady Installer", IDC_INSTALL, false, 120000);
    if (!w) return;
    trvinst::PostClick(w, IDC_CANCEL);
    cancelled = true;
  });
  long code = RunIn(dir_.Path(), L"\"" + exe + L"\"");
  user.join();
  EXPECT_TRUE(cancelled);
  EXPECT_NE(code, 0);
  EXPECT_FALSE(Installed("SubReady"));
  std::vector<std::wstring> texts = boxes.Texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], L"Install 1 of 1 ('a.exe') failed with exit code 1.");
}

}  // namespace
