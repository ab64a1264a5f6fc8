// The shared set-up of the shell extension's tests: both server copies,
// registration of the first for the whole run, and the helpers.
#include "ShellTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace sarnettest {

namespace {

// State shared by the environment and the helpers. The three folder names keep their trailing
// backslash, so a file name can be appended directly. The module handle stays null until
// CreateRealProbeShell first needs it.
struct Servers {
  std::unique_ptr<trvtest::ScratchDir> root;
  std::wstring folder, launches, realFolder;
  HMODULE realModule = nullptr;
};

Servers& TheServers() {
  static Servers servers;
  return servers;
}

bool CopyTo(const std::wstring& from, const std::wstring& to) {
  return CopyFileW(from.c_str(), to.c_str(), FALSE) != 0;
}

// Copies of the server: the registered one with the stand-ins, the other
// beside the real ffprobe.
class ServerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    Servers& s = TheServers();
    s.root.reset(new trvtest::ScratchDir(L"sarnet"));
    s.folder = *s.root / L"server\\";
    s.launches = *s.root / L"launches\\";
    s.realFolder = *s.root / L"real\\";
    for (const std::wstring* dir : {&s.folder, &s.launches, &s.realFolder})
      ASSERT_TRUE(CreateDirectoryW(dir->c_str(), nullptr));
    const std::wstring bin = trvtest::BinDir();
    ASSERT_TRUE(CopyTo(bin + L"Sarnet.dll", s.folder + L"Sarnet.dll"));
    ASSERT_TRUE(CopyTo(bin + L"sarnet_halberon_stub.exe", s.folder + L"Halberon.exe"));
    ASSERT_TRUE(CopyTo(bin + L"sarnet_ffprobe_stub.exe", s.folder + L"ffprobe.exe"));
    ASSERT_TRUE(CopyTo(bin + L"Sarnet.dll", s.realFolder + L"SarnetReal.dll"));
    ASSERT_TRUE(CopyTo(trvtest::ToolsDir() + L"ffprobe.exe", s.realFolder + L"ffprobe.exe"));
    // The variable gets the folder without its trailing backslash, while LaunchFolder() keeps it.
    // Child processes inherit the environment, so it has to be set before the server starts any.
    std::wstring launches = s.launches.substr(0, s.launches.size() - 1);
    SetEnvironmentVariableW(L"TRV_SARNET_LAUNCH_DIR", launches.c_str());
    ASSERT_EQ(0, trvtest::RunAndWait(L"regsvr32.exe /s \"" + ServerPath() + L"\""));
  }
  // The order matters: both server copies have to be out of the process before the scratch
  // directory goes, as Windows does not delete a loaded DLL. Objects from the second copy must be
  // released by then, because FreeLibrary does not ask whether any are left.
  void TearDown() override {
    trvtest::RunAndWait(L"regsvr32.exe /u /s \"" + ServerPath() + L"\"");
    Servers& s = TheServers();
    if (s.realModule) FreeLibrary(s.realModule);
    s.realModule = nullptr;
    // A delay of 0 asks COM to unload idle servers at once instead of after its usual wait. It has
    // to come before CoUninitialize.
    CoFreeUnusedLibrariesEx(0, 0);
    CoUninitialize();
    // Probes and launches the server started may still hold their files.
    Sleep(200);
    s.root.reset();
  }
};

// The comma expression adds the environment during static initialization, before the tests run,
// and yields true just to have a value to store. GoogleTest takes ownership of the object.
const bool registered = (::testing::AddGlobalTestEnvironment(new ServerEnvironment), true);

// The trailing backslash is kept: "C:\a\b.mp4" gives "C:\a\". Without any backslash, npos + 1
// wraps to 0 and the result is empty.
std::wstring FolderOf(const std::wstring& path) {
  return path.substr(0, path.find_last_of(L'\\') + 1);
}

// Takes the bytes as UTF-16 as they stand, two per character. An odd last byte is dropped, and a
// byte order mark would remain in the text.
std::wstring ReadWide(const std::wstring& path) {
  std::string bytes = trvtest::ReadBytes(path);
  return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
}

}  // namespace

const std::wstring& ServerFolder() { return TheServers().folder; }
const std::wstring& LaunchFolder() { return TheServers().launches; }
std::wstring ServerPath() { return ServerFolder() + L"Sarnet.dll"; }
const std::wstring& RealProbeServerFolder() { return TheServers().realFolder; }

HRESULT CreateShell(REFIID riid, void** object) {
  return CoCreateInstance(kTrvVideoShellClsid, nullptr, CLSCTX_INPROC_SERVER, riid, object);
}

// COM's registration leads to the first copy, so this one is loaded by path and asked for its
// class factory directly. The module is loaded once and kept for later calls until TearDown.
HRESULT CreateRealProbeShell(REFIID riid, void** object) {
  Servers& s = TheServers();
  if (!s.realModule) s.realModule = LoadLibraryW((s.realFolder + L"SarnetReal.dll").c_str());
  if (!s.realModule) return E_FAIL;
  auto get = reinterpret_cast<HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**)>(
      GetProcAddress(s.realModule, "DllGetClassObject"));
  if (!get) return E_FAIL;
  Ref<IClassFactory> factory;
  HRESULT hr = get(kTrvVideoShellClsid, IID_IClassFactory, factory.Out());
  if (FAILED(hr)) return hr;
  return factory->CreateInstance(nullptr, riid, object);
}

// Returns whether the process started and ended, not whether it succeeded; the caller judges that
// by exitCode, which is left untouched if the start fails. Standard output and error arrive mixed
// in one string.
bool RunCaptured(const std::wstring& commandLine, std::string& output, DWORD* exitCode) {
  output.clear();
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &sa, 0)) return false;
  // The pipe was created with both ends inheritable, but the child needs just the write end.
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW si = {sizeof si};
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = writeEnd;
  si.hStdError = writeEnd;
  PROCESS_INFORMATION pi = {};
  // CreateProcessW may write into its command line, so it gets a modifiable, terminated copy.
  std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
  line.push_back(0);
  BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                nullptr, nullptr, &si, &pi);
  // ReadFile reports the end of the pipe only when every write handle is closed. With this copy
  // left open, the loop below would never finish. Reading comes before waiting for the process,
  // since a child that fills the pipe would otherwise block.
  CloseHandle(writeEnd);
  if (!started) {
    CloseHandle(readEnd);
    return false;
  }
  char buf[4096];
  DWORD got = 0;
  while (ReadFile(readEnd, buf, sizeof buf, &got, nullptr) && got) output.append(buf, got);
  CloseHandle(readEnd);
  bool ended = WaitForSingleObject(pi.hProcess, 120000) == WAIT_OBJECT_0;
  if (exitCode) GetExitCodeProcess(pi.hProcess, exitCode);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return ended;
}

// All paths must lie in the folder of the first one: each name is cut off at that folder's length
// without a check, and the item lists are passed relative to this single parent.
bool DataObjectFor(const std::vector<std::wstring>& paths, Ref<IDataObject>& data) {
  if (paths.empty()) return false;
  const std::wstring folder = FolderOf(paths[0]);
  PIDLIST_ABSOLUTE folderList = nullptr;
  if (FAILED(SHParseDisplayName(folder.c_str(), nullptr, &folderList, 0, nullptr))) return false;
  Ref<IShellFolder> shellFolder;
  HRESULT hr = SHBindToObject(nullptr, folderList, nullptr, IID_IShellFolder, shellFolder.Out());
  CoTaskMemFree(folderList);
  if (FAILED(hr)) return false;
  std::vector<PITEMID_CHILD> children;
  bool ok = true;
  for (const std::wstring& path : paths) {
    std::wstring name = path.substr(folder.size());
    PIDLIST_RELATIVE child = nullptr;
    if (FAILED(shellFolder->ParseDisplayName(nullptr, nullptr, &name[0], nullptr, &child,
                                             nullptr))) {
      ok = false;
      break;
    }
    children.push_back(static_cast<PITEMID_CHILD>(child));
  }
  if (ok)
    ok = SUCCEEDED(shellFolder->GetUIObjectOf(nullptr, (UINT)children.size(),
                                              const_cast<PCUITEMID_CHILD_ARRAY>(children.data()),
                                              IID_IDataObject, nullptr, data.Out()));
  // The child lists belong to this function and are freed on failure too, including those parsed
  // before the name that failed.
  for (PITEMID_CHILD child : children) CoTaskMemFree(child);
  return ok;
}

// The number conversion stops at the dot, so "1234.done" gives 1234.
std::vector<DWORD> CompletedLaunches() {
  std::vector<DWORD> pids;
  for (const trvtest::FoundEntry& entry : trvtest::FindEntries(LaunchFolder() + L"*.done"))
    pids.push_back(wcstoul(entry.name.c_str(), nullptr, 10));
  return pids;
}

// The caller takes known from CompletedLaunches() before the action that launches something. Polls
// about every 20 ms for up to a minute; the unsigned subtraction stays right when the tick count
// wraps. The record's files are read only once the .done file is there.
bool WaitForNewLaunch(const std::vector<DWORD>& known, LaunchRecord& record) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < 60000; Sleep(20)) {
    for (DWORD pid : CompletedLaunches()) {
      if (std::find(known.begin(), known.end(), pid) != known.end()) continue;
      const std::wstring base = LaunchFolder() + std::to_wstring(pid);
      record.commandLine = ReadWide(base + L".cmd");
      record.list = trvtest::ReadBytes(base + L".list");
      return true;
    }
  }
  return false;
}

// Follows the order a shell tip needs: Load gives the object its path, then IQueryInfo of the same
// object produces the text. The text stays empty if an earlier step fails.
HRESULT TipFor(const std::wstring& path, std::wstring& text, bool realProbe) {
  text.clear();
  Ref<IPersistFile> file;
  HRESULT hr = realProbe ? CreateRealProbeShell(IID_IPersistFile, file.Out())
                         : CreateShell(IID_IPersistFile, file.Out());
  if (FAILED(hr)) return hr;
  hr = file->Load(path.c_str(), STGM_READ);
  if (FAILED(hr)) return hr;
  Ref<IQueryInfo> info;
  hr = file->QueryInterface(IID_IQueryInfo, info.Out());
  if (FAILED(hr)) return hr;
  LPWSTR tip = nullptr;
  hr = info->GetInfoTip(0, &tip);
  if (tip) {
    text = tip;
    // The tip was allocated by the server and is the caller's to free, with the shell's allocator.
    IMalloc* allocator = nullptr;
    if (SUCCEEDED(SHGetMalloc(&allocator))) {
      allocator->Free(tip);
      allocator->Release();
    }
  }
  return hr;
}

// Splits at CR only, so an LF would stay at the start of the next line. There is at least one line
// even for empty text, which lets callers use back(); a CR at the end adds an empty last line.
std::vector<std::wstring> TipLines(const std::wstring& text) {
  std::vector<std::wstring> lines;
  size_t at = 0;
  for (;;) {
    size_t cr = text.find(L'\r', at);
    lines.push_back(text.substr(at, cr == std::wstring::npos ? std::wstring::npos : cr - at));
    if (cr == std::wstring::npos) break;
    at = cr + 1;
  }
  return lines;
}

bool WriteCannedReport(const std::wstring& path, const std::string& json) {
  return trvtest::WriteBytes(path + L".json", json);
}

// The count is the file's size, so it relies on each run adding exactly one byte.
size_t ProbeRuns(const std::wstring& path) { return trvtest::ReadBytes(path + L".runs").size(); }

}  // namespace sarnettest
