// Libraries of the setup: the programs import only libraries that the
// system always maps from its own folder, and a setup started from a folder
// holding libraries under system names loads none of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "InstallerTestSupport.h"
#include "Registry.h"

namespace {

using trvinst::Lines;

// The libraries the system maps from its own folder whatever a program's
// folder holds (its list of known libraries, and ntdll, which every process
// gets first).
const char* const kKnownLibraries[] = {
    "advapi32", "clbcatq", "combase", "comdlg32", "coml2",  "difxapi", "gdi32",
    "gdiplus",  "imagehlp", "imm32",  "kernel32", "msctf",  "msvcrt",  "normaliz",
    "nsi",      "ntdll",   "ole32",   "oleaut32", "psapi",  "rpcrt4",  "sechost",
    "setupapi", "shcore",  "shell32", "shlwapi",  "user32", "wldap32", "ws2_32"};

bool IsKnownLibrary(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(), [](char c) { return char(tolower(c)); });
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".dll") == 0) name.resize(name.size() - 4);
  for (const char* known : kKnownLibraries)
    if (name == known) return true;
  return false;
}

uint32_t U32(const std::string& b, size_t at) {
  uint32_t v = 0;
  if (at + 4 <= b.size()) memcpy(&v, b.data() + at, 4);
  return v;
}
uint16_t U16(const std::string& b, size_t at) {
  uint16_t v = 0;
  if (at + 2 <= b.size()) memcpy(&v, b.data() + at, 2);
  return v;
}

// The library names of the program's import directory, in file order; false
// when the file is no readable PE image.
bool ImportedLibraries(const std::wstring& path, std::vector<std::string>& names) {
  names.clear();
  std::string b = trvtest::ReadBytes(path);
  if (b.size() < 0x40 || U16(b, 0) != 0x5A4D) return false;
  size_t pe = U32(b, 0x3C);
  if (U32(b, pe) != 0x00004550) return false;
  uint16_t sections = U16(b, pe + 6), optionalSize = U16(b, pe + 20);
  size_t optional = pe + 24;
  uint16_t magic = U16(b, optional);
  size_t directories = optional + (magic == 0x20B ? 112 : 96);
  uint32_t importRva = U32(b, directories + 8);  // entry 1: the import directory
  auto offsetOf = [&](uint32_t rva) -> size_t {
    for (uint16_t i = 0; i < sections; ++i) {
      size_t s = optional + optionalSize + i * 40u;
      uint32_t virtualSize = U32(b, s + 8), address = U32(b, s + 12), rawSize = U32(b, s + 16),
               raw = U32(b, s + 20);
      if (rva >= address && rva < address + std::max(virtualSize, rawSize)) return rva - address + raw;
    }
    return 0;
  };
  if (!importRva) return true;
  for (size_t entry = offsetOf(importRva); entry && entry + 20 <= b.size(); entry += 20) {
    uint32_t nameRva = U32(b, entry + 12);
    if (!nameRva && !U32(b, entry) && !U32(b, entry + 16)) break;
    size_t at = offsetOf(nameRva);
    if (!at || at >= b.size()) return false;
    names.push_back(std::string(b.c_str() + at));
  }
  return true;
}

TEST(LibrarySearch, ProgramsImportOnlyKnownLibraries) {
  for (const wchar_t* program : {L"Brenlow.exe", L"TrevaloVideoSetup.exe"}) {
    std::vector<std::string> names;
    ASSERT_TRUE(ImportedLibraries(trvtest::BinDir() + program, names)) << trvtest::AnsiText(program);
    // The reader itself: every program imports the system's kernel.
    EXPECT_TRUE(std::find(names.begin(), names.end(), std::string("KERNEL32.dll")) != names.end())
        << trvtest::AnsiText(program);
    for (const std::string& name : names)
      EXPECT_TRUE(IsKnownLibrary(name)) << trvtest::AnsiText(program) << " imports " << name;
  }
}

// The system takes a library beside the program before its own unless the
// program prevents it; Wine, which prefers its own libraries, is told to
// behave the same for this program (a setting it reads per program name).
class NativeFirst {
 public:
  NativeFirst(const std::wstring& program, std::initializer_list<const wchar_t*> libraries)
      : key_(L"Software\\Wine\\AppDefaults\\" + program) {
    for (const wchar_t* library : libraries)
      RegWriteString(L"native,builtin", library, HKEY_CURRENT_USER, (key_ + L"\\DllOverrides").c_str());
  }
  ~NativeFirst() { RegDeleteTreeW(HKEY_CURRENT_USER, key_.c_str()); }
  NativeFirst(const NativeFirst&) = delete;
  NativeFirst& operator=(const NativeFirst&) = delete;

 private:
  std::wstring key_;
};

TEST(LibrarySearch, LibrariesBesideTheSetupAreNeverLoaded) {
  trvtest::ScratchDir dir;
  std::wstring folder = dir / L"inst\\";
  std::string script = Lines({"[Project Name]", "TrvTestPlanted", "[NoUnInstall]", "[NoOfferUninstallOld]",
                              "[Install To]"}) +
                       trvtest::AnsiText(folder) + "\r\n" +
                       Lines({"[CopyFile]", "f", "<Destination>f.txt"});
  std::wstring exe = dir / L"plantedsetup.exe";
  ASSERT_TRUE(trvinst::MakePackage(exe, script, {{"f", "x"}}));
  const wchar_t* const planted[] = {L"version", L"msimg32", L"comctl32", L"uxtheme"};
  std::string library = trvtest::ReadBytes(trvtest::BinDir() + L"planted_library.dll");
  ASSERT_FALSE(library.empty());
  for (const wchar_t* name : planted) ASSERT_TRUE(trvtest::WriteBytes(dir / (std::wstring(name) + L".dll"), library));
  // Only msimg32: Wine's own user32 imports version.dll and its common
  // controls (which its file dialogs import) import uxtheme, so any program
  // would get those planted at its start (the import table test covers them).
  NativeFirst nativeFirst(L"plantedsetup.exe", {L"msimg32"});
  // Started from its own folder, as from a downloads folder.
  std::wstring command = L"\"" + exe + L"\" --silent";
  std::vector<wchar_t> line(command.begin(), command.end());
  line.push_back(0);
  STARTUPINFOW si = {sizeof si};
  PROCESS_INFORMATION pi = {};
  ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             dir.Path().c_str(), &si, &pi));
  DWORD code = DWORD(-1);
  if (WaitForSingleObject(pi.hProcess, 120000) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &code);
  else TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  EXPECT_EQ(code, 0u);
  // The install ran its course: the versions of the file were read.
  EXPECT_TRUE(trvtest::FileExists(folder + L"f.txt"));
  for (const wchar_t* name : planted)
    EXPECT_FALSE(trvtest::FileExists(dir / (std::wstring(name) + L".dll.loaded"))) << trvtest::AnsiText(name);
}

}  // namespace
