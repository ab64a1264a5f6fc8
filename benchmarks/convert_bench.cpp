// Measures what the main program costs on top of ffmpeg. One step per call,
// so that benchmarks/bench_driver.py can account the CPU time of every Wine
// process a step leaves behind:
//
//   convert_bench.exe prepare ROOT BATCHES BIG   program folder, settings and the clips
//                                                 of each batch named; BIG files for the big list
//   convert_bench.exe program ROOT BATCH SLOTS   Halberon.exe converts the batch, SLOTS at once
//   convert_bench.exe direct ROOT BATCH SLOTS    the same ffmpeg command lines, SLOTS at once
//   convert_bench.exe biglist ROOT SLOTS         Halberon.exe on the big list, watched from here
//   convert_bench.exe biglist ROOT SLOTS NAMING WATCH
//                                                 the same with NAMING "plain" (names from
//                                                 the file names) or "tags" (names that need
//                                                 each file's tags), watched for at most
//                                                 WATCH seconds
//   convert_bench.exe cleanup ROOT               settings put back, ROOT removed
//
// Any step may end with --installed=FOLDER: the program is then the one the
// suite's installer put into FOLDER, its settings are the prefix's own (no
// profile suffix), and it is started exactly as the file manager starts it,
// on a list file in the temporary folder: Halberon.exe -list_to_conv=LIST
// -skip_ready_to_conv. Without it the program is a copy under ROOT\prog\
// whose settings sit under a profile suffix of their own.
//
// BATCHES is a comma-separated list of "small" (sixteen 1-second clips),
// "short" (eight 10-second clips), "long" (four 40-second clips) and "many"
// (two hundred 1-second clips), all 1280x720. "program" and "direct" print one line:
// "wall <s> ok <0|1> outputs <n> jobs <n> wincpu <s>". wincpu is what
// GetProcessTimes reports for the finished processes; under Wine it leaves
// out threads that ended before the process did, so the driver takes the
// CPU figures from the Linux side instead.
//
// "biglist" starts the program on a list of BIG files and, from this second
// process, sends WM_NULL to its window every 50 ms with a time-out, until
// two seconds after the first encode started (the list read, examined and
// turned into jobs) or until the watch is over; then it ends the program and
// what it started. It prints
// "window <s> firstencode <s> longestwait <ms> pings <n> peakws <MB> peakprivate <MB> ok <0|1>".
//
// Run it through benchmarks/run.sh, which provides Wine, a display and the
// tools folder.
#include <windows.h>
#include <commctrl.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "ChildProcess.h"
#include "CodecDiscovery.h"
#include "CodecSettings.h"
#include "DspEffectChain.h"
#include "CommandLine.h"
#include "EncoderSlot.h"
#include "FfmpegRunner.h"
#include "PluginBindings.h"
#include "Registry.h"
#include "TestSupport.h"
#include "XLists.h"

namespace {

const wchar_t* const kProductKey = L"Software\\Morvane\\TrevaloVideo";
// The encoder the program ships, with the settings its page gives by default.
const wchar_t* const kEntry = L"MP4 (H264)";
const wchar_t* const kSuffix = L"Bench";
// The clips: 1280x720 at 25 frames a second, stored as H.264 the way a
// camera or a download would hand them over.
const wchar_t* const kClipSource = L"testsrc=size=1280x720:rate=25";
const wchar_t* const kClipCodec = L"-c:v libx264 -preset veryfast -crf 18";

// One batch: its name, how many clips and how long each is. Each batch's
// clips are hard links of one made clip: every run reads the same bytes.
struct Batch {
  const wchar_t* name;
  int clips;
  int seconds;
};
const Batch kBatches[] = {
    {L"small", 16, 1}, {L"short", 8, 10}, {L"long", 4, 40}, {L"many", 200, 1}};
// The big list's files are links of the many batch's clip.
const wchar_t* const kBigBatch = L"big";
constexpr DWORD kPingPeriodMs = 50;
constexpr DWORD kPingTimeoutMs = 10000;
constexpr DWORD kWatchAfterFirstEncodeMs = 2000;
const wchar_t* const kSavedSkipFile = L"saved-skip.txt";
constexpr int kDefaultWatchSeconds = 600;
// The output naming of the big lists: from the file name alone, or with a
// tag that only an examination of each file gives.
const wchar_t* const kPlainNaming = L"[origfilename]";
const wchar_t* const kTagNaming = L"[origfilename] [title]";
const wchar_t* const kInstalledOption = L"--installed=";

// Where the program runs from and how it is started.
struct Layout {
  std::wstring program;  // the folder of Halberon.exe, ffmpeg.exe and the encoders
  std::wstring suffix;   // the settings' profile suffix; empty for the installed program
  bool installed = false;
};

Layout CopiedLayout(const std::wstring& root) { return {root + L"prog\\", kSuffix, false}; }

Layout InstalledLayout(std::wstring folder) {
  for (auto& c : folder) if (c == L'/') c = L'\\';
  if (folder.empty() || folder.back() != L'\\') folder += L'\\';
  return {folder, L"", true};
}

// The command line a user's start gives: the file manager's list option
// and the one that leaves the options window out.
std::wstring ProgramCommandLine(const Layout& layout, const std::wstring& list) {
  std::wstring cmd = L"\"" + layout.program + L"Halberon.exe\" -list_to_conv=\"" + list +
                     L"\" -skip_ready_to_conv";
  if (!layout.suffix.empty()) cmd += L" -additionalprofile=\"" + layout.suffix + L"\"";
  return cmd;
}

// The file manager writes its list into the temporary folder, and the
// program deletes a list it finds there once it has read it.
std::wstring ListPath(const Layout& layout, const std::wstring& root, const std::wstring& batch) {
  if (!layout.installed) return root + batch + L".lst";
  wchar_t temp[MAX_PATH + 1] = {};
  const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
  const std::wstring folder = n > 0 && n <= MAX_PATH ? temp : root;
  return folder + L"trvbench-" + batch + L".lst";
}

double FileTimeSeconds(const FILETIME& t) {
  ULARGE_INTEGER u;
  u.LowPart = t.dwLowDateTime;
  u.HighPart = t.dwHighDateTime;
  return (double)u.QuadPart / 1e7;
}

double ProcessCpuSeconds(HANDLE process) {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
  return FileTimeSeconds(kernel) + FileTimeSeconds(user);
}

bool Start(const std::wstring& commandLine, ChildProcess& child,
           uint32_t flags = CREATE_NO_WINDOW) {
  return child.Start(XString(commandLine.c_str()), flags);
}

double Seconds(const LARGE_INTEGER& a, const LARGE_INTEGER& b) {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  return (double)(b.QuadPart - a.QuadPart) / (double)f.QuadPart;
}

struct RunResult {
  double wall = 0;
  double cpu = 0;
  bool ok = false;
};

// The program over all clips.
RunResult RunProgram(const Layout& layout, const std::wstring& list) {
  RunResult r;
  const std::wstring cmd = ProgramCommandLine(layout, list);
  LARGE_INTEGER a, b;
  QueryPerformanceCounter(&a);
  ChildProcess child;
  if (!Start(cmd, child)) return r;
  r.ok = child.Wait(600000) == ChildWait::Ended;
  QueryPerformanceCounter(&b);
  r.cpu = ProcessCpuSeconds(child.ProcessHandle());
  r.wall = Seconds(a, b);
  return r;
}

// The same ffmpeg command lines, n at a time.
RunResult RunDirect(const std::vector<std::wstring>& commands, int n) {
  RunResult r;
  LARGE_INTEGER a, b;
  QueryPerformanceCounter(&a);
  std::vector<ChildProcess> running;
  size_t next = 0;
  r.ok = true;
  while (next < commands.size() || !running.empty()) {
    while ((int)running.size() < n && next < commands.size()) {
      ChildProcess child;
      // Started the way the program starts its encoders.
      if (Start(commands[next++], child, kPipedToolFlags)) {
        running.push_back(std::move(child));
      } else {
        r.ok = false;
      }
    }
    if (running.empty()) break;
    std::vector<HANDLE> handles;
    for (const ChildProcess& c : running) handles.push_back(c.ProcessHandle());
    DWORD w = WaitForMultipleObjects((DWORD)handles.size(), handles.data(), FALSE, 600000);
    if (w >= WAIT_OBJECT_0 + handles.size()) { r.ok = false; break; }
    ChildProcess& done = running[w - WAIT_OBJECT_0];
    DWORD code = 1;
    if (!done.GetExitCode(code) || code != 0) r.ok = false;
    r.cpu += ProcessCpuSeconds(done.ProcessHandle());
    running.erase(running.begin() + (w - WAIT_OBJECT_0));
  }
  QueryPerformanceCounter(&b);
  r.wall = Seconds(a, b);
  return r;
}

bool Place(const std::wstring& from, const std::wstring& to) {
  return CreateHardLinkW(to.c_str(), from.c_str(), nullptr) ||
         CopyFileW(from.c_str(), to.c_str(), FALSE);
}

int CountFiles(const std::wstring& pattern) {
  int n = 0;
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW(pattern.c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do ++n; while (FindNextFileW(h, &fd));
    FindClose(h);
  }
  return n;
}

const Batch* FindBatch(const std::wstring& name) {
  for (const Batch& b : kBatches)
    if (name == b.name) return &b;
  return nullptr;
}

std::wstring ClipPath(const std::wstring& root, const std::wstring& batch, int i) {
  return root + L"in\\" + batch + L"\\clip" + std::to_wstring(i) + L".mkv";
}

// The batch's first clip made with ffmpeg, the others linked to it.
bool MakeClips(const std::wstring& root, const std::wstring& program, const std::wstring& batch,
               int clips, int seconds, const std::wstring& from = std::wstring()) {
  CreateDirectoryW((root + L"in\\" + batch).c_str(), nullptr);
  std::wstring first = from;
  if (first.empty()) {
    first = ClipPath(root, batch, 0);
    const std::wstring cmd = L"\"" + program + L"ffmpeg.exe\" -hide_banner -loglevel error -y -f lavfi -i " +
                             kClipSource + L" -t " + std::to_wstring(seconds) + L" -pix_fmt yuv420p " +
                             kClipCodec + L" \"" + first + L"\"";
    if (trvtest::RunAndWait(cmd, 600000) != 0 || !trvtest::FileExists(first)) {
      fwprintf(stderr, L"cannot make %ls\n", first.c_str());
      return false;
    }
  }
  for (int i = 0; i < clips; ++i) {
    const std::wstring clip = ClipPath(root, batch, i);
    if (clip != first && !Place(first, clip)) {
      fwprintf(stderr, L"cannot place %ls\n", clip.c_str());
      return false;
    }
  }
  return true;
}

// What the shipped encoder's page gives for its default states, asked of
// the plug-in as the options window asks it.
XString DefaultEncoderSettings(const std::wstring& program) {
  INITCOMMONCONTROLSEX icc = {sizeof icc, 0xFF};
  InitCommonControlsEx(&icc);
  HWND host = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 640, 240, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  clTrEncoder encoder;
  XString settings;
  if (encoder.Load((program + L"encoder\\" + kEntry + L".dll").c_str()) &&
      (encoder.instance = encoder.ENC_Create(ZeroTraceCtx())) != nullptr &&
      encoder.ENC_ShowConfigBit(encoder.instance, host, 0, 0, L""))
    settings = encoder.RemoveConfigBit(host);
  encoder.Release();
  DestroyWindow(host);
  return settings;
}

// The settings Prepare stored for the encoder entry.
XString EncoderSettings(const Layout& layout) {
  SetSettingsKeySuffix(layout.suffix.c_str());
  XString settings = ReadCodecString(kEntry, kCodecEncoderSettings);
  SetSettingsKeySuffix(L"");
  return settings;
}

// Copies the shipped encoder (library, icon and its folder) into the program folder.
bool PlaceEncoder(const std::wstring& program) {
  const std::wstring from = trvtest::BinDir() + L"encoder\\" + kEntry;
  const std::wstring to = program + L"encoder\\" + kEntry;
  return Place(from + L".dll", to + L".dll") && Place(from + L".ico", to + L".ico") &&
         Place(from + L"\\encoder.txt", to + L"\\encoder.txt") &&
         Place(from + L"\\help.htm", to + L"\\help.htm");
}

XString EffectChain(int slots) {
  XKeyedStrings effects;
  effects.Add(L"Multi-CPU Force", XString::FromFormat(L" -selection=\"%d\"", slots - 1).GetText());
  return BuildDspEffectChain(effects);
}

// The benchmark's own copy of the program, its tools and its encoder.
bool LayOutProgram(const std::wstring& program) {
  for (const std::wstring& d : {program, program + L"encoder\\",
                                program + L"encoder\\" + kEntry + L"\\"})
    CreateDirectoryW(d.c_str(), nullptr);
  return Place(trvtest::BinDir() + L"Halberon.exe", program + L"Halberon.exe") &&
         Place(trvtest::ToolsDir() + L"ffmpeg.exe", program + L"ffmpeg.exe") &&
         Place(trvtest::ToolsDir() + L"ffprobe.exe", program + L"ffprobe.exe") &&
         PlaceEncoder(program);
}

int Prepare(const std::wstring& root, const Layout& layout,
            const std::vector<std::wstring>& batches, int bigCount) {
  const std::wstring& program = layout.program;
  CreateDirectoryW(root.c_str(), nullptr);
  const bool laidOut = layout.installed ? trvtest::FileExists(program + L"Halberon.exe") &&
                                              trvtest::FileExists(program + L"ffmpeg.exe")
                                        : LayOutProgram(program);
  if (!laidOut) {
    fwprintf(stderr, L"no program folder at %ls\n", program.c_str());
    return 2;
  }
  const XString settings = DefaultEncoderSettings(program);
  if (settings.IsEmpty()) {
    fwprintf(stderr, L"the encoder gave no settings\n");
    return 2;
  }
  CreateDirectoryW((root + L"in\\").c_str(), nullptr);
  for (const std::wstring& name : batches) {
    const Batch* batch = FindBatch(name);
    if (!batch || !MakeClips(root, program, name, batch->clips, batch->seconds)) return 2;
  }
  if (bigCount > 0) {
    // Short clips to examine; the run is ended before most of them convert.
    if (!MakeClips(root, program, L"many", 1, 1) ||
        !MakeClips(root, program, kBigBatch, bigCount, 1, ClipPath(root, L"many", 0)))
      return 2;
  }

  // The user's own choice is kept and put back by cleanup.
  const uint32_t skipFinished = RegReadDword(L"WkvSkipedFinish", HKEY_CURRENT_USER, kProductKey);
  if (!trvtest::FileExists(root + kSavedSkipFile))
    trvtest::WriteBytes(root + kSavedSkipFile, std::to_string(skipFinished));
  RegWriteDword(1, L"WkvSkipedFinish", HKEY_CURRENT_USER, kProductKey);
  SetSettingsKeySuffix(layout.suffix.c_str());
  RegWriteString(kEntry, LastCodecValueName().GetText(), HKEY_CURRENT_USER, kProductKey);
  WriteCodecString(kEntry, kCodecEncoderSettings, settings.GetText());
  return 0;
}

int Cleanup(const std::wstring& root, const Layout& layout) {
  const std::string saved = trvtest::ReadBytes(root + kSavedSkipFile);
  RegWriteDword(saved.empty() ? 0 : (uint32_t)std::stoul(saved), L"WkvSkipedFinish",
                HKEY_CURRENT_USER, kProductKey);
  SetSettingsKeySuffix(layout.suffix.c_str());
  RegDeleteKeyValueW(HKEY_CURRENT_USER, kProductKey, LastCodecValueName().GetText());
  DeleteKeyTree(HKEY_CURRENT_USER, L"Software\\Morvane\\TrevaloVideo\\WkvCodec", kEntry);
  SetSettingsKeySuffix(L"");
  trvtest::DeleteTree(root);
  return 0;
}

void PrintResult(const RunResult& r, int outputs, int jobs) {
  wprintf(L"wall %.3f ok %d outputs %d jobs %d wincpu %.3f\n", r.wall, r.ok ? 1 : 0, outputs, jobs,
          r.cpu);
}

// Writes the batch's list and the output settings for a run into out.
std::wstring PrepareProgramRun(const std::wstring& root, const Layout& layout,
                               const std::wstring& batch, int clips, int slots,
                               const std::wstring& out, const wchar_t* naming = kPlainNaming) {
  trvtest::DeleteTree(out);
  CreateDirectoryW(out.c_str(), nullptr);
  SetSettingsKeySuffix(layout.suffix.c_str());
  WriteOutputSettings(kEntry, XString((out + L"{_._}" + naming).c_str()), EffectChain(slots));
  XStringList lines;
  for (int i = 0; i < clips; ++i) lines.Add(ClipPath(root, batch, i).c_str());
  const std::wstring list = ListPath(layout, root, batch);
  WritePathListFile(XString(list.c_str()), lines);
  SetSettingsKeySuffix(L"");
  return list;
}

int Program(const std::wstring& root, const Layout& layout, const Batch& batch, int slots) {
  const std::wstring out = root + L"out-" + batch.name + std::to_wstring(slots) + L"\\";
  const std::wstring list = PrepareProgramRun(root, layout, batch.name, batch.clips, slots, out);
  const RunResult r = RunProgram(layout, list);
  const int outputs = CountFiles(out + L"*.mp4");
  PrintResult(r, outputs, batch.clips);
  return r.ok && outputs == batch.clips ? 0 : 1;
}

int Direct(const std::wstring& root, const Layout& layout, const Batch& batch, int slots) {
  const std::wstring direct = root + L"direct-" + batch.name + std::to_wstring(slots) + L"\\";
  trvtest::DeleteTree(direct);
  CreateDirectoryW(direct.c_str(), nullptr);
  // The options as the program's slot and runner build them for the same job.
  const XString options = RewriteFilterOptions(
      BuildJobOptions(EffectChain(slots), EncoderSettings(layout), GetProcessorCount()));
  std::vector<std::wstring> commands;
  for (int i = 0; i < batch.clips; ++i) {
    const std::wstring name = L"clip" + std::to_wstring(i);
    commands.push_back(FormatFfmpegCommandLine(
                           XString(layout.program.c_str()), XString(L"ffmpeg.exe"),
                           XString(ClipPath(root, batch.name, i).c_str()), options,
                           XString((direct + name + L".progress").c_str()),
                           XString((direct + name + L".mp4").c_str()))
                           .GetText());
  }
  const RunResult r = RunDirect(commands, slots);
  const int outputs = CountFiles(direct + L"*.mp4");
  PrintResult(r, outputs, batch.clips);
  return r.ok && outputs == batch.clips ? 0 : 1;
}

// ---- The big list ----

struct WindowSearch {
  DWORD pid;
  HWND found;
};

BOOL CALLBACK FindProgramWindow(HWND window, LPARAM argument) {
  WindowSearch* search = reinterpret_cast<WindowSearch*>(argument);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid != search->pid || !IsWindowVisible(window)) return TRUE;
  wchar_t name[32] = {};
  GetClassNameW(window, name, 32);
  if (wcscmp(name, L"#32770") != 0) return TRUE;
  search->found = window;
  return FALSE;
}

HWND ProgramWindow(DWORD pid) {
  WindowSearch search = {pid, nullptr};
  EnumWindows(FindProgramWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The ids of the live processes the given one started.
std::vector<DWORD> ChildrenOf(DWORD pid) {
  std::vector<DWORD> found;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return found;
  PROCESSENTRY32W entry = {sizeof entry};
  for (BOOL more = Process32FirstW(snap, &entry); more; more = Process32NextW(snap, &entry))
    if (entry.th32ParentProcessID == pid && entry.th32ProcessID != pid)
      found.push_back(entry.th32ProcessID);
  CloseHandle(snap);
  return found;
}

bool StartsEncodes(DWORD pid) {
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return false;
  bool seen = false;
  PROCESSENTRY32W entry = {sizeof entry};
  for (BOOL more = Process32FirstW(snap, &entry); more && !seen;
       more = Process32NextW(snap, &entry))
    seen = entry.th32ParentProcessID == pid && _wcsicmp(entry.szExeFile, L"ffmpeg.exe") == 0;
  CloseHandle(snap);
  return seen;
}

void EndProcess(DWORD pid) {
  HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
  if (!h) return;
  TerminateProcess(h, 1);
  WaitForSingleObject(h, 10000);
  CloseHandle(h);
}

int BigList(const std::wstring& root, const Layout& layout, int slots, const wchar_t* naming,
            int watchSeconds) {
  int count = 0;
  while (trvtest::FileExists(ClipPath(root, kBigBatch, count))) ++count;
  if (count == 0) return 2;
  const std::wstring out = root + L"out-big\\";
  const std::wstring list = PrepareProgramRun(root, layout, kBigBatch, count, slots, out, naming);
  const std::wstring cmd = ProgramCommandLine(layout, list);
  LARGE_INTEGER a, now;
  QueryPerformanceCounter(&a);
  ChildProcess child;
  if (!Start(cmd, child)) return 2;
  const DWORD pid = GetProcessId(child.ProcessHandle());
  double windowAt = -1, firstEncodeAt = -1, longestWait = 0;
  int pings = 0;
  bool ended = false, watched = false;
  for (;;) {
    if (child.Wait(kPingPeriodMs) == ChildWait::Ended) {
      ended = true;
      break;
    }
    QueryPerformanceCounter(&now);
    const double t = Seconds(a, now);
    if (t > watchSeconds) {
      watched = true;
      break;
    }
    HWND window = ProgramWindow(pid);
    if (window) {
      if (windowAt < 0) windowAt = t;
      LARGE_INTEGER sent, answered;
      DWORD_PTR result = 0;
      QueryPerformanceCounter(&sent);
      SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, kPingTimeoutMs, &result);
      QueryPerformanceCounter(&answered);
      const double wait = Seconds(sent, answered) * 1000.0;
      if (wait > longestWait) longestWait = wait;
      ++pings;
    }
    if (firstEncodeAt < 0 && StartsEncodes(pid)) firstEncodeAt = t;
    if (firstEncodeAt >= 0 && t - firstEncodeAt > kWatchAfterFirstEncodeMs / 1000.0) break;
  }
  PROCESS_MEMORY_COUNTERS memory = {sizeof memory};
  const bool measured =
      GetProcessMemoryInfo(child.ProcessHandle(), &memory, sizeof memory) != FALSE;
  if (!ended) {
    const std::vector<DWORD> children = ChildrenOf(pid);
    child.Terminate(1);
    child.Wait(10000);
    for (DWORD c : children) EndProcess(c);
  }
  // The program was still at work when it was ended: it had started its
  // encodes, or its window was watched for the whole time asked.
  const bool ok = !ended && (firstEncodeAt >= 0 || (watched && pings > 0));
  const double mb = 1024.0 * 1024.0;
  wprintf(L"window %.3f firstencode %.3f longestwait %.1f pings %d peakws %.1f peakprivate %.1f "
          L"files %d ok %d\n",
          windowAt, firstEncodeAt, longestWait, pings,
          measured ? memory.PeakWorkingSetSize / mb : -1.0,
          measured ? memory.PeakPagefileUsage / mb : -1.0, count, ok ? 1 : 0);
  return ok ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::wstring> args(argv + 1, argv + argc);
  std::wstring installedFolder;
  if (!args.empty() && args.back().compare(0, wcslen(kInstalledOption), kInstalledOption) == 0) {
    installedFolder = args.back().substr(wcslen(kInstalledOption));
    args.pop_back();
  }
  if (args.size() < 2) {
    fwprintf(stderr, L"usage: convert_bench prepare|program|direct|biglist|cleanup ROOT ... "
                     L"[--installed=FOLDER]\n");
    return 2;
  }
  const std::wstring step = args[0];
  std::wstring root = args[1];
  for (auto& c : root) if (c == L'/') c = L'\\';
  if (root.back() != L'\\') root += L'\\';
  const Layout layout =
      installedFolder.empty() ? CopiedLayout(root) : InstalledLayout(installedFolder);
  const auto arg = [&args](size_t i, const wchar_t* otherwise) {
    return i < args.size() ? args[i] : std::wstring(otherwise);
  };
  if (step == L"prepare") {
    std::vector<std::wstring> batches;
    std::wstring names = arg(2, L"short,long,many");
    for (size_t at = 0; at <= names.size();) {
      size_t comma = names.find(L',', at);
      if (comma == std::wstring::npos) comma = names.size();
      if (comma > at) batches.push_back(names.substr(at, comma - at));
      at = comma + 1;
    }
    return Prepare(root, layout, batches, _wtoi(arg(3, L"0").c_str()));
  }
  if (step == L"cleanup") return Cleanup(root, layout);
  if (step == L"biglist") {
    const int slots = _wtoi(arg(2, L"4").c_str());
    const std::wstring naming = arg(3, L"plain");
    const int watch = _wtoi(arg(4, std::to_wstring(kDefaultWatchSeconds).c_str()).c_str());
    if (slots < 1 || slots > 8 || watch < 1 || (naming != L"plain" && naming != L"tags")) return 2;
    return BigList(root, layout, slots, naming == L"tags" ? kTagNaming : kPlainNaming, watch);
  }
  if (args.size() < 4) return 2;
  const Batch* batch = FindBatch(args[2]);
  const int slots = _wtoi(args[3].c_str());
  if (!batch || slots < 1 || slots > 8) return 2;
  if (step == L"program") return Program(root, layout, *batch, slots);
  if (step == L"direct") return Direct(root, layout, *batch, slots);
  return 2;
}
