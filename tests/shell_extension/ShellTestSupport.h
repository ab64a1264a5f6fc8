#pragma once
// What the shell extension's tests share: a registered copy of the server
// with stand-ins for the main program and ffprobe beside it, a second copy
// beside the real ffprobe, COM references, data objects the way the file
// manager makes them, and the stand-ins' records.
#include <windows.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "../common/TestSupport.h"
#include "../common/WideText.h"
#include "SarnetIds.h"

namespace sarnettest {

// ---- A COM reference, released when it goes ----
template <class T>
class Ref {
 public:
  Ref() = default;
  ~Ref() { Reset(); }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  T* operator->() const { return p_; }
  T* Get() const { return p_; }
  void** Out() { Reset(); return reinterpret_cast<void**>(&p_); }
  T** OutTyped() { Reset(); return &p_; }
  void Reset() {
    if (p_) p_->Release();
    p_ = nullptr;
  }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

// ---- The servers under test ----
// The folder of the registered copy (stand-in Halberon.exe and ffprobe.exe
// beside it), with its trailing backslash.
const std::wstring& ServerFolder();
// Where the stand-in main program leaves its records.
const std::wstring& LaunchFolder();
// The registered copy's full path.
std::wstring ServerPath();
// The folder of the second copy, beside the real ffprobe.exe and without a
// main program; loaded directly, not through the registry.
const std::wstring& RealProbeServerFolder();

// A new object of the registered class (CoCreateInstance, in-process).
HRESULT CreateShell(REFIID riid, void** object);
// A new object from the second copy's class factory.
HRESULT CreateRealProbeShell(REFIID riid, void** object);

// Runs a command line to its end and collects its standard output as bytes.
// False when it could not be started or did not end within two minutes.
bool RunCaptured(const std::wstring& commandLine, std::string& output, DWORD* exitCode = nullptr);

// ---- Data objects ----
// The file manager's data object for files of one folder
// (SHParseDisplayName, SHBindToObject, GetUIObjectOf).
bool DataObjectFor(const std::vector<std::wstring>& paths, Ref<IDataObject>& data);

// ---- The stand-in main program's records ----
struct LaunchRecord {
  std::wstring commandLine;
  std::string list;  // the list file's bytes
};
// The pids whose records are complete now.
std::vector<DWORD> CompletedLaunches();
// Waits (up to a minute) for a record that is not in `known`; false on time-out.
bool WaitForNewLaunch(const std::vector<DWORD>& known, LaunchRecord& record);

// ---- The tip ----
// Load then GetInfoTip on a new object; the text (freed with the shell's
// allocator) goes to text.
HRESULT TipFor(const std::wstring& path, std::wstring& text, bool realProbe = false);
// The tip split at CR.
std::vector<std::wstring> TipLines(const std::wstring& text);

// ---- Files beside a probed file that steer the stand-in ffprobe ----
bool WriteCannedReport(const std::wstring& path, const std::string& json);
// How often the stand-in ran on the path (bytes of <path>.runs).
size_t ProbeRuns(const std::wstring& path);

}  // namespace sarnettest
