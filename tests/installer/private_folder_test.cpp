// The elevated process's private folder: made for the administrators alone,
// and a link planted in it is removed as a link when the folder goes, never
// followed into the folder it points to.
#include <gtest/gtest.h>

#include <aclapi.h>
#include <sddl.h>

#include <string>
#include <thread>
#include <vector>

#include "InstallWindow.h"
#include "InstallerIds.h"
#include "InstallerTestSupport.h"
#include "InstallerWindowDriver.h"
#include "PayloadArchive.h"
#include "PrivateFolder.h"

namespace {

using trvinst::Lines;

std::wstring FromUtf8(const std::string& s) {
  int n = MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, nullptr, 0);
  std::wstring w(n > 0 ? n : 1, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, &w[0], n);
  w.resize(w.size() - 1);
  return w;
}

// Wine's name of a Windows path on the host; empty elsewhere.
std::wstring HostPath(const std::wstring& path) {
  typedef char*(__cdecl * UnixNameFn)(const wchar_t*);
  UnixNameFn fn = reinterpret_cast<UnixNameFn>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  char* name = fn ? fn(path.c_str()) : nullptr;
  std::wstring out = name ? FromUtf8(name) : std::wstring();
  if (name) HeapFree(GetProcessHeap(), 0, name);
  return out;
}

bool IsFolderLink(const std::wstring& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) && (a & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Waits until the path is (or is no longer) a folder link: Wine does not
// wait for a host program, so its work shows a moment later.
bool WaitForLink(const std::wstring& path, bool wanted) {
  for (int i = 0; i < 400; ++i, Sleep(50))
    if (IsFolderLink(path) == wanted) return true;
  return false;
}

// Plants a symbolic link to the target folder. Wine 8 answers
// CreateSymbolicLinkW with success but makes nothing; it shows a link of the
// host's file system as one, so there the host's own tool makes it (Wine
// starts host programs too).
bool PlantFolderLink(const std::wstring& link, const std::wstring& target) {
  CreateSymbolicLinkW(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY | 0x2);
  if (IsFolderLink(link)) return true;
  size_t slash = link.find_last_of(L'\\');
  std::wstring hostFolder = HostPath(link.substr(0, slash)), hostTarget = HostPath(target);
  if (hostFolder.empty() || hostTarget.empty()) return false;
  if (hostTarget.back() == L'/') hostTarget.pop_back();
  trvtest::RunAndWait(L"Z:\\bin\\ln -s \"" + hostTarget + L"\" \"" + hostFolder + L"/" +
                      link.substr(slash + 1) + L"\"", 30000);
  return WaitForLink(link, true);
}

// Removes a planted link whatever the platform can do with one: Wine's
// RemoveDirectoryW cannot remove a link of the host (ERROR_INVALID_HANDLE).
void RemoveLink(const std::wstring& link) {
  if (!IsFolderLink(link) || RemoveDirectoryW(link.c_str())) return;
  std::wstring host = HostPath(link);
  if (host.empty()) return;
  trvtest::RunAndWait(L"Z:\\bin\\rm \"" + host + L"\"", 30000);
  WaitForLink(link, false);
}

// The SIDs of the access list's entries as SDDL texts ("BA", "SY", ...),
// with their access and inheritance when asked.
std::vector<std::wstring> AceSids(PACL acl, std::vector<DWORD>* masks = nullptr,
                                  std::vector<BYTE>* flags = nullptr) {
  std::vector<std::wstring> sids;
  for (DWORD i = 0; acl && i < acl->AceCount; ++i) {
    ACCESS_ALLOWED_ACE* ace = nullptr;
    if (!GetAce(acl, i, reinterpret_cast<void**>(&ace))) continue;
    EXPECT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
    LPWSTR text = nullptr;
    ConvertSidToStringSidW(&ace->SidStart, &text);
    std::wstring sid = text ? text : L"?";
    if (text) LocalFree(text);
    if (sid == L"S-1-5-32-544") sid = L"BA";
    if (sid == L"S-1-5-18") sid = L"SY";
    sids.push_back(sid);
    if (masks) masks->push_back(ace->Mask);
    if (flags) flags->push_back(ace->Header.AceFlags);
  }
  return sids;
}

// The access list of a folder as the file system reads it back.
struct ReadBack {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  PACL dacl = nullptr;
  explicit ReadBack(const std::wstring& path) {
    GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                          &dacl, nullptr, &descriptor);
  }
  ~ReadBack() {
    if (descriptor) LocalFree(descriptor);
  }
};

// Whether the platform keeps a folder's access list as it was set. Wine 8
// does not: it turns the list into the host's permission bits and reads
// back SYSTEM and the owner with full access (and Everyone with read access
// when the bits let others read).
bool KeepsAccessLists(const std::wstring& scratch) {
  std::wstring probe = scratch + L"acl-probe";
  AdminOnlySecurity security;
  SECURITY_ATTRIBUTES sa = {sizeof sa, security.Descriptor(), FALSE};
  if (!CreateDirectoryW(probe.c_str(), &sa)) return false;
  std::vector<std::wstring> sids = AceSids(ReadBack(probe).dacl);
  RemoveDirectoryW(probe.c_str());
  return sids == std::vector<std::wstring>{L"BA", L"SY"};
}

std::wstring PackageWithOneFile(const trvtest::ScratchDir& dir, const char* project) {
  std::string script = Lines({"[Project Name]", project, "[NoUnInstall]", "[NoOfferUninstallOld]",
                              "[Install To]"}) +
                       trvtest::AnsiText(dir / L"inst\\") + "\r\n" +
                       Lines({"[CopyFile]", "f", "<Destination>f.txt"});
  std::wstring exe = dir / (FromUtf8(project) + L".exe");
  return trvinst::MakePackage(exe, script, {{"f", "x"}}) ? exe : std::wstring();
}

TEST(PrivateFolder, LetsOnlyAdministratorsAndSystemIn) {
  // The descriptor the folder is made with: a protected list of exactly
  // the two, with full access, passed on to files and folders inside.
  AdminOnlySecurity security;
  ASSERT_TRUE(security.Descriptor());
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ASSERT_TRUE(GetSecurityDescriptorControl(security.Descriptor(), &control, &revision));
  EXPECT_TRUE(control & SE_DACL_PROTECTED);
  BOOL present = FALSE, defaulted = FALSE;
  PACL built = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(security.Descriptor(), &present, &built, &defaulted));
  std::vector<DWORD> masks;
  std::vector<BYTE> flags;
  EXPECT_EQ(AceSids(built, &masks, &flags), (std::vector<std::wstring>{L"BA", L"SY"}));
  for (DWORD m : masks) EXPECT_EQ(m, DWORD(FILE_ALL_ACCESS));
  for (BYTE f : flags) EXPECT_EQ(f, BYTE(OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE));

  trvtest::ScratchDir dir;
  std::wstring exe = PackageWithOneFile(dir, "TrvTestPrivate");
  ASSERT_FALSE(exe.empty());
  trvinst::FreshState(true);
  trvinst::OpenedPackage package(exe, true);
  ASSERT_FALSE(package.failed);
  std::wstring folder = package.package()->Folder().GetText();
  EXPECT_TRUE(trvtest::FileExists(folder + L"setup.dat"));
  // Held open: nobody renames it away and puts another in its place.
  XString plain = package.package()->Folder();
  plain.DropRight(1);
  EXPECT_FALSE(MoveFileW(plain.GetText(), (dir / L"moved").c_str()));
  std::vector<std::wstring> sids = AceSids(ReadBack(folder).dacl);
  if (KeepsAccessLists(dir.Path())) {
    EXPECT_EQ(sids, (std::vector<std::wstring>{L"BA", L"SY"}));
  } else {
    // What such a platform does keep: nobody else is let in.
    for (const std::wstring& sid : sids)
      for (const wchar_t* other : {L"S-1-1-0", L"S-1-5-32-545", L"S-1-5-11", L"S-1-5-4"})
        EXPECT_NE(sid, other);
  }
}

// The run's archive copy and the files it unpacks stay in the private folder.
TEST(PrivateFolder, HoldsTheArchiveCopyAndWhatIsUnpacked) {
  trvtest::ScratchDir dir;
  std::wstring exe = PackageWithOneFile(dir, "TrvTestUnpack");
  ASSERT_FALSE(exe.empty());
  trvinst::FreshState(true);
  trvinst::OpenedPackage package(exe, true);
  ASSERT_FALSE(package.failed);
  XString folder = package.package()->Folder();
  EXPECT_STREQ(package.package()->archive->copy.path.Left(folder.GetLength()).GetText(), folder.GetText());
  EXPECT_STREQ(RunTempFolder().GetText(), folder.GetText());
}

enum class Ending { Finish, Cancel };

class PlantedLink : public ::testing::TestWithParam<Ending> {};

TEST_P(PlantedLink, IsRemovedAsALinkAndNeverFollowed) {
  trvtest::ScratchDir dir;
  std::wstring exe = PackageWithOneFile(dir, "TrvTestLinked");
  ASSERT_FALSE(exe.empty());
  std::wstring outside = dir / L"outside\\";
  ASSERT_TRUE(CreateDirectoryW(outside.c_str(), nullptr));
  ASSERT_TRUE(trvtest::WriteBytes(outside + L"keep.txt", "precious"));
  bool cancel = GetParam() == Ending::Cancel;
  std::wstring folder, link;
  {
    trvinst::FreshState(!cancel);
    trvinst::OpenedPackage package(exe, true);
    ASSERT_FALSE(package.failed);
    folder = package.package()->Folder().GetText();
    link = folder + L"link";
    ASSERT_TRUE(PlantFolderLink(link, outside));
    ASSERT_TRUE(trvtest::FileExists(link + L"\\keep.txt"));
    if (cancel) {
      bool result = true;
      std::thread ui([&] { result = RunInstall(); });
      HWND w = trvinst::WaitForInstallerWindow(L"TrvTestLinked Installer", IDC_INSTALL);
      EXPECT_TRUE(w);
      if (w) trvinst::PostClick(w, IDC_CANCEL);
      EXPECT_TRUE(!w || trvinst::WaitGone(w));
      ui.join();
      EXPECT_FALSE(trvtest::FileExists(dir / L"inst\\f.txt"));
    } else {
      EXPECT_TRUE(RunInstall());
      EXPECT_TRUE(trvtest::FileExists(dir / L"inst\\f.txt"));
    }
  }
  EXPECT_EQ(trvtest::ReadBytes(outside + L"keep.txt"), "precious");
  EXPECT_FALSE(trvtest::FileExists(folder + L"setup.dat"));
  RemoveLink(link);
  RemoveDirectoryW(folder.c_str());
  EXPECT_FALSE(trvtest::FileExists(folder));
}

INSTANTIATE_TEST_SUITE_P(AfterFinishAndCancel, PlantedLink, ::testing::Values(Ending::Finish, Ending::Cancel),
                         [](const ::testing::TestParamInfo<Ending>& i) {
                           return i.param == Ending::Finish ? "Finish" : "Cancel";
                         });

}  // namespace
