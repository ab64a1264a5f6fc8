// The suite's own installer from end to end, as a user runs it: the silent
// install puts the suite into the 64-bit program folder with its shortcut
// and uninstall entry, the installed program converts a clip, and the
// uninstall string from the entry, made silent, removes it all again.
#include <gtest/gtest.h>

#include <objbase.h>

#include "InstallerTestSupport.h"
#include "InstallerWindowDriver.h"
#include "PathMacros.h"
#include "ProductKey.h"
#include "RegistryRead.h"
#include "Registry.h"
#include "RemoteBoxAnswerer.h"
#include "SavedDword.h"
#include "Shortcuts.h"

namespace {

const wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Trevalo Video";

// An empty string means there is no entry to use: SetUp then removes nothing, and the tests assert
// that it is not empty before they run it.
std::wstring UninstallString() {
  return ReadExistingString(HKEY_LOCAL_MACHINE, kUninstallKey, L"UninstallString").GetText();
}

// An open that fails for whatever reason counts as an absent key.
bool KeyExists(const wchar_t* path) {
  HKEY k = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}

// The reset goes before the expansion because the macros read the shared installer state. The
// result ends in a backslash, so callers append folder names to it directly.
std::wstring StartMenuPrograms() {
  XString f(L"<Start Programs>");
  trvinst::FreshState();
  ExpandPathMacros(f);
  return f.GetText();
}

class SuiteInstaller : public ::testing::Test {
 protected:
  void SetUp() override {
    // What an earlier run left goes first, the way a user would remove it.
    std::wstring old = UninstallString();
    // The string in the entry has no --silent, so the uninstaller shows its windows; the clicker
    // has to be there before RunAndWait blocks.
    trvinst::ClickThrough clicker(false);
    if (!old.empty()) trvtest::RunAndWait(old, 120000);
  }
  // The framework calls this even after a failed ASSERT, so the uninstaller's copy and the profile
  // are cleared then too. The members are destroyed afterwards.
  void TearDown() override {
    trvinst::RemoveSuiteUninstallerCopy();
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kProductKey, (L"WkvLastCodec" + suffix_).c_str());
    DeleteKeyTree(HKEY_CURRENT_USER, (trvtest::ProductSubkey(L"WkvCodec") + L"\\" + entry_).c_str(),
                  suffix_.c_str());
  }

  // What the options window stores for the installed MP4 (H264) encoder left
  // at its page's default states, under a profile suffix of this run.
  void StoreSettings(const std::wstring& output) {
    std::wstring key = trvtest::ProductSubkey(L"WkvCodec") + L"\\" + entry_ + L"\\" + suffix_;
    RegWriteString(L" -cli_cmd=\" -c:v libx264 -pix_fmt yuv420p -crf 23 -preset medium -c:a aac"
                   L" -b:a 128k -movflags +faststart -map_metadata 0\" -selection=\"3,5,0,1,1,2\"",
                   L"Wkv_CLI", HKEY_CURRENT_USER, key.c_str());
    RegWriteString(output.c_str(), L"WKVUserFolderStr", HKEY_CURRENT_USER, key.c_str());
    RegWriteString(L"[origfilename]", L"WKVDynamicNaming", HKEY_CURRENT_USER, key.c_str());
    RegWriteDword(2, L"WKVUserFolder", HKEY_CURRENT_USER, key.c_str());
    RegWriteString(L"", L"WKVDSPEffects", HKEY_CURRENT_USER, key.c_str());
    RegWriteString(entry_.c_str(), (L"WkvLastCodec" + suffix_).c_str(), HKEY_CURRENT_USER, kProductKey);
  }

  trvinst::SavedPendingRenames savedRenames_;
  // The convert test writes over the first three of these values in the user's own product key, so
  // they are held here for the life of the fixture.
  trvtest::SavedDword skipFinished_{L"WkvSkipedFinish"}, debug_{L"Debug"},
      noErrorLog_{L"Wkv-NoDisplayError"}, positionX_{L"Wkv-X"}, positionY_{L"Wkv-Y"};
  std::wstring entry_ = L"MP4 (H264)";
  // The process number keeps runs that overlap apart: process 4321 uses the profile IE2E4321.
  std::wstring suffix_ = L"IE2E" + std::to_wstring(GetCurrentProcessId());
  trvtest::ScratchDir dir_;
};

TEST_F(SuiteInstaller, InstallsSilentlyConvertsAndUninstallsEverything) {
  std::wstring setup = trvtest::BinDir() + L"TrevaloVideoSetup.exe";
  ASSERT_TRUE(trvtest::FileExists(setup));
  // This has to be there before the setup starts. A silent run should show no box; if one came up,
  // its text would be collected and fail the check below.
  trvinst::RemoteBoxAnswerer boxes(L"Trevalo Video Installer", IDCANCEL);
  ASSERT_EQ(trvtest::RunAndWait(L"\"" + setup + L"\" --silent", 300000), 0);
  EXPECT_TRUE(boxes.Texts().empty());

  const std::wstring folder = trvinst::ProgramFiles64() + L"Morvane\\Trevalo Video\\";
  for (const wchar_t* f : {L"Halberon.exe", L"ffmpeg.exe", L"ffprobe.exe"})
    EXPECT_TRUE(trvtest::FileExists(folder + f)) << f;
  // Whatever else the 64-bit tree has built comes along.
  std::wstring built = trvtest::EnvFolder(L"TRV_WIN64_BIN_DIR");
  for (const wchar_t* f : {L"Cordanne.dll", L"Sarnet.dll", L"Tandrel.dll"})
    if (!built.empty() && trvtest::FileExists(built + f)) {
      EXPECT_TRUE(trvtest::FileExists(folder + f)) << f;
    }
  // Equal bytes show that the file came through packing and unpacking unchanged, which its mere
  // presence would not.
  EXPECT_EQ(trvtest::ReadBytes(folder + L"ffprobe.exe"), trvtest::ReadBytes(trvtest::ToolsDir() + L"ffprobe.exe"));

  std::wstring lnk = StartMenuPrograms() + L"Trevalo Video\\Trevalo Video.lnk";
  // Reading a shortcut goes through COM, so this thread has to be initialised for the call.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  XString target;
  EXPECT_TRUE(LocateInstallFromShortcut(lnk.c_str(), target));
  CoUninitialize();
  EXPECT_EQ(std::wstring(target.GetText()), folder + L"Halberon.exe");
  EXPECT_STREQ(RegReadString(L"InstallTo", HKEY_LOCAL_MACHINE, kUninstallKey).GetText(), folder.c_str());
  EXPECT_STREQ(RegReadString(L"DisplayName", HKEY_LOCAL_MACHINE, kUninstallKey).GetText(), L"Trevalo Video");
  EXPECT_STREQ(RegReadString(L"Publisher", HKEY_LOCAL_MACHINE, kUninstallKey).GetText(), L"Morvane");
  const wchar_t* appPath = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Halberon.exe";
  EXPECT_STREQ(RegReadString(nullptr, HKEY_LOCAL_MACHINE, appPath).GetText(), (folder + L"Halberon.exe").c_str());

  // The installed program converts a clip with the installed encoder.
  for (const wchar_t* f : {L"encoder\\MP4 (H264).dll", L"encoder\\MP4 (H264).ico",
                           L"encoder\\MP4 (H264)\\encoder.txt", L"encoder\\MP4 (H264)\\help.htm"})
    EXPECT_TRUE(trvtest::FileExists(folder + f)) << f;
  std::wstring out = dir_ / L"out\\";
  ASSERT_TRUE(CreateDirectoryW(out.c_str(), nullptr));
  StoreSettings(out);
  RegWriteDword(1, L"WkvSkipedFinish", HKEY_CURRENT_USER, kProductKey);
  RegWriteDword(0, L"Debug", HKEY_CURRENT_USER, kProductKey);
  RegWriteDword(1, L"Wkv-NoDisplayError", HKEY_CURRENT_USER, kProductKey);
  std::wstring clip = dir_ / L"clip.mkv";
  ASSERT_TRUE(trvtest::MakeClip(clip, 2.0));
  std::wstring list = dir_ / L"files.lst";
  std::wstring listText = clip + L"\r\n";
  // The list is written as UTF-16 without a byte order mark. A wchar_t takes two bytes on Windows,
  // so the byte count is twice the length.
  ASSERT_TRUE(trvtest::WriteBytes(list, std::string(reinterpret_cast<const char*>(listText.data()), listText.size() * 2)));
  EXPECT_EQ(trvtest::RunAndWait(L"\"" + folder + L"Halberon.exe\" -list_to_conv=\"" + list +
                                    L"\" -skip_ready_to_conv -additionalprofile=\"" + suffix_ + L"\"",
                                240000),
            0);
  const std::string converted = trvtest::ReadBytes(out + L"clip.mp4");
  EXPECT_GT(converted.size(), 1000u);
  // The x264 encoder leaves its name in the stream, so finding it shows that the clip was encoded
  // and not just copied.
  EXPECT_NE(converted.find("x264"), std::string::npos);

  // The uninstall string of the system's program list, with " --silent"
  // after it as administrators script it, removes it again unattended.
  std::wstring uninstall = UninstallString();
  ASSERT_FALSE(uninstall.empty());
  // The record's path is the quoted last argument: --uninstall=" is 13 characters long, the path
  // starts right after it, and pop_back drops the closing quote.
  std::wstring record = uninstall.substr(uninstall.find(L"--uninstall=\"") + 13);
  record.pop_back();
  ASSERT_TRUE(trvtest::FileExists(record));
  trvinst::RemoteBoxAnswerer unBoxes(L"UnInstaller", IDCANCEL);
  EXPECT_EQ(trvtest::RunAndWait(uninstall + L" --silent", 120000), 0);
  EXPECT_TRUE(unBoxes.Texts().empty());
  // Emptied folders have to go as well as files, up to the maker's folder above the suite and the
  // one in the start menu.
  for (const std::wstring& f : {folder + L"Halberon.exe", folder + L"ffmpeg.exe",
                                folder + L"encoder\\MP4 (H264).dll", folder,
                                trvinst::ProgramFiles64() + L"Morvane", lnk,
                                StartMenuPrograms() + L"Trevalo Video", record})
    EXPECT_FALSE(trvtest::FileExists(f)) << f;
  EXPECT_FALSE(KeyExists(kUninstallKey));
  EXPECT_FALSE(KeyExists(appPath));
}

// The setup binds the shell extension to the video types where the 64-bit
// file manager looks, and the uninstall takes exactly that away again.
TEST_F(SuiteInstaller, BindsTheShellExtensionToVideoTypesUntilUninstalled) {
  const std::wstring built = trvtest::EnvFolder(L"TRV_WIN64_BIN_DIR");
  ASSERT_TRUE(trvtest::FileExists(built + L"Sarnet.dll"));
  // A 64-bit shell extension loads only into a 64-bit process, so a separate program from the
  // 64-bit build creates the object and writes its answers to a file.
  const std::wstring checker = built + L"installed_shell_check.exe";
  ASSERT_TRUE(trvtest::FileExists(checker));
  const std::wstring approved = L"Software\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved";
  // For .mkv this gives "SystemFileAssociations\.mkv\shellex\", and the caller appends the
  // handler's own part.
  auto shellex = [](const std::wstring& ext) { return L"SystemFileAssociations\\" + ext + L"\\shellex\\"; };
  const std::wstring tipSlot = L"{00021500-0000-0000-C000-000000000046}";
  // Another program's handler for one of the types, there before the suite.
  const std::wstring foreign = shellex(L".mkv") + L"ContextMenuHandlers\\OtherTool";
  const wchar_t foreignClass[] = L"{0BADF00D-1111-2222-3333-444455556666}";
  // Planted before the setup runs, so that the install and the uninstall are both checked for
  // leaving it as it was.
  ASSERT_TRUE(trvinst::WriteDefault64(HKEY_CLASSES_ROOT, foreign, foreignClass));

  std::wstring setup = trvtest::BinDir() + L"TrevaloVideoSetup.exe";
  trvinst::RemoteBoxAnswerer boxes(L"Trevalo Video Installer", IDCANCEL);
  ASSERT_EQ(trvtest::RunAndWait(L"\"" + setup + L"\" --silent", 300000), 0);
  EXPECT_TRUE(boxes.Texts().empty());

  // Kept for the last check, when the class can no longer be read from the keys of the types.
  std::wstring ourClass;
  for (const wchar_t* ext : {L".mkv", L".mp4"}) {
    SCOPED_TRACE(ext);
    const std::wstring menuClass =
        trvinst::ReadString64(HKEY_CLASSES_ROOT, shellex(ext) + L"ContextMenuHandlers\\Trevalo Video", nullptr);
    const std::wstring tipClass = trvinst::ReadString64(HKEY_CLASSES_ROOT, shellex(ext) + tipSlot, nullptr);
    ASSERT_FALSE(menuClass.empty());
    EXPECT_EQ(tipClass, menuClass);
    ourClass = menuClass;
    EXPECT_FALSE(trvinst::ReadString64(HKEY_LOCAL_MACHINE, approved, menuClass.c_str()).empty());
    // The object made from the class found there answers for a real clip.
    const std::wstring clip = dir_ / (L"clip" + std::wstring(ext));
    ASSERT_TRUE(trvtest::MakeClip(clip, 1.0));
    const std::wstring report = dir_ / L"report.txt";
    EXPECT_EQ(trvtest::RunAndWait(L"\"" + checker + L"\" " + menuClass + L" \"" + clip + L"\" \"" +
                                  report + L"\""),
              0);
    const std::wstring answers = trvinst::ReadWide(report);
    // The line end is part of the search, so a longer menu text that starts the same way does not
    // match.
    EXPECT_NE(answers.find(L"menu=Convert To\r\n"), std::wstring::npos) << trvtest::AnsiText(answers);
    EXPECT_NE(answers.find(L"160 x 120"), std::wstring::npos) << trvtest::AnsiText(answers);
  }
  EXPECT_EQ(trvinst::ReadString64(HKEY_CLASSES_ROOT, foreign, nullptr), foreignClass);

  std::wstring uninstall = UninstallString();
  ASSERT_FALSE(uninstall.empty());
  // The string is run as it stands, without --silent, so the uninstaller's windows have to be
  // clicked through.
  trvinst::ClickThrough clicker(false);
  EXPECT_EQ(trvtest::RunAndWait(uninstall, 120000), 0);
  for (const wchar_t* ext : {L".mkv", L".mp4", L".y4m"}) {
    SCOPED_TRACE(ext);
    EXPECT_FALSE(trvinst::KeyExists64(HKEY_CLASSES_ROOT, shellex(ext) + L"ContextMenuHandlers\\Trevalo Video"));
    EXPECT_FALSE(trvinst::KeyExists64(HKEY_CLASSES_ROOT, shellex(ext) + tipSlot));
  }
  EXPECT_TRUE(trvinst::ReadString64(HKEY_LOCAL_MACHINE, approved, ourClass.c_str()).empty());
  // The other program's handler stays.
  EXPECT_EQ(trvinst::ReadString64(HKEY_CLASSES_ROOT, foreign, nullptr), foreignClass);
  // The key is deleted in the 64-bit view, where it was written, and only OtherTool itself goes.
  RegDeleteKeyExW(HKEY_CLASSES_ROOT, foreign.c_str(), KEY_WOW64_64KEY, 0);
}

}  // namespace
