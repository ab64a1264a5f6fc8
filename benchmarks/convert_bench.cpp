// Measures what the main program costs on top of ffmpeg. One step per call,
// so that benchmarks/bench_driver.py can account the CPU time of every Wine
// process a step leaves behind:
//
//   convert_bench.exe prepare ROOT        program folder, eight 10-second clips, settings
//   convert_bench.exe program ROOT SLOTS  Halberon.exe converts the clips, SLOTS at once
//   convert_bench.exe direct ROOT SLOTS   the same ffmpeg command lines, SLOTS at once
//   convert_bench.exe cleanup ROOT        settings put back, ROOT removed
//
// "program" and "direct" print one line: "wall <s> ok <0|1> outputs <n> wincpu <s>".
// wincpu is what GetProcessTimes reports for the finished processes; under
// Wine it leaves out threads that ended before the process did, so the
// driver takes the CPU figures from the Linux side instead.
//
// Run it through benchmarks/run.sh, which provides Wine, a display and the
// tools folder.
#include <windows.h>
#include <commctrl.h>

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
// The clips: 10 seconds of 1280x720 at 25 frames a second, stored as H.264
// the way a camera or a download would hand them over.
const wchar_t* const kClipSource = L"testsrc=size=1280x720:rate=25";
const wchar_t* const kClipCodec = L"-c:v libx264 -preset veryfast -crf 18";
constexpr int kClips = 8;
const wchar_t* const kSavedSkipFile = L"saved-skip.txt";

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

bool Start(const std::wstring& commandLine, ChildProcess& child) {
  return child.Start(XString(commandLine.c_str()), CREATE_NO_WINDOW);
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
RunResult RunProgram(const std::wstring& program, const std::wstring& list) {
  RunResult r;
  const std::wstring cmd = L"\"" + program + L"Halberon.exe\" -list_to_conv=\"" + list +
                           L"\" -skip_ready_to_conv -additionalprofile=\"" + kSuffix + L"\"";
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
      if (Start(commands[next++], child)) running.push_back(std::move(child)); else r.ok = false;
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

std::wstring ClipPath(const std::wstring& root, int i) {
  return root + L"in\\clip" + std::to_wstring(i) + L".mkv";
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
XString EncoderSettings() {
  profileSuffix = kSuffix;
  XString settings = ReadCodecString(kEntry, kCodecEncoderSettings);
  profileSuffix = L"";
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

int Prepare(const std::wstring& root) {
  const std::wstring program = root + L"prog\\";
  for (const std::wstring& d : {root, program, root + L"in\\", program + L"encoder\\",
                                program + L"encoder\\" + kEntry + L"\\"})
    CreateDirectoryW(d.c_str(), nullptr);
  if (!Place(trvtest::BinDir() + L"Halberon.exe", program + L"Halberon.exe") ||
      !Place(trvtest::ToolsDir() + L"ffmpeg.exe", program + L"ffmpeg.exe") ||
      !Place(trvtest::ToolsDir() + L"ffprobe.exe", program + L"ffprobe.exe") ||
      !PlaceEncoder(program)) {
    fwprintf(stderr, L"cannot lay out the program folder\n");
    return 2;
  }
  const XString settings = DefaultEncoderSettings(program);
  if (settings.IsEmpty()) {
    fwprintf(stderr, L"the encoder gave no settings\n");
    return 2;
  }
  for (int i = 0; i < kClips; ++i) {
    const std::wstring clip = ClipPath(root, i);
    const std::wstring cmd = L"\"" + program + L"ffmpeg.exe\" -hide_banner -loglevel error -y -f lavfi -i " +
                             kClipSource + L" -t 10 -pix_fmt yuv420p " + kClipCodec + L" \"" + clip + L"\"";
    if (trvtest::RunAndWait(cmd) != 0 || !trvtest::FileExists(clip)) {
      fwprintf(stderr, L"cannot make %ls\n", clip.c_str());
      return 2;
    }
  }

  // The user's own choice is kept and put back by cleanup.
  const uint32_t skipFinished = RegReadDword(L"WkvSkipedFinish", HKEY_CURRENT_USER, kProductKey);
  if (!trvtest::FileExists(root + kSavedSkipFile))
    trvtest::WriteBytes(root + kSavedSkipFile, std::to_string(skipFinished));
  RegWriteDword(1, L"WkvSkipedFinish", HKEY_CURRENT_USER, kProductKey);
  profileSuffix = kSuffix;
  RegWriteString(kEntry, LastCodecValueName().GetText(), HKEY_CURRENT_USER, kProductKey);
  WriteCodecString(kEntry, kCodecEncoderSettings, settings.GetText());
  return 0;
}

int Cleanup(const std::wstring& root) {
  const std::string saved = trvtest::ReadBytes(root + kSavedSkipFile);
  RegWriteDword(saved.empty() ? 0 : (uint32_t)std::stoul(saved), L"WkvSkipedFinish",
                HKEY_CURRENT_USER, kProductKey);
  profileSuffix = kSuffix;
  RegDeleteKeyValueW(HKEY_CURRENT_USER, kProductKey, LastCodecValueName().GetText());
  DeleteKeyTree(HKEY_CURRENT_USER, L"Software\\Morvane\\TrevaloVideo\\WkvCodec", kEntry);
  profileSuffix = L"";
  trvtest::DeleteTree(root);
  return 0;
}

void PrintResult(const RunResult& r, int outputs) {
  wprintf(L"wall %.3f ok %d outputs %d wincpu %.3f\n", r.wall, r.ok ? 1 : 0, outputs, r.cpu);
}

int Program(const std::wstring& root, int slots) {
  const std::wstring out = root + L"out" + std::to_wstring(slots) + L"\\";
  trvtest::DeleteTree(out);
  CreateDirectoryW(out.c_str(), nullptr);
  profileSuffix = kSuffix;
  WriteOutputSettings(kEntry, XString((out + L"{_._}[origfilename]").c_str()), EffectChain(slots));
  XStringList lines;
  for (int i = 0; i < kClips; ++i) lines.Add(ClipPath(root, i).c_str());
  const std::wstring list = root + L"files.lst";
  WritePathListFile(XString(list.c_str()), lines);
  profileSuffix = L"";

  const RunResult r = RunProgram(root + L"prog\\", list);
  const int outputs = CountFiles(out + L"*.mp4");
  PrintResult(r, outputs);
  return r.ok && outputs == kClips ? 0 : 1;
}

int Direct(const std::wstring& root, int slots) {
  const std::wstring direct = root + L"direct" + std::to_wstring(slots) + L"\\";
  trvtest::DeleteTree(direct);
  CreateDirectoryW(direct.c_str(), nullptr);
  // The options as the program's slot and runner build them for the same job.
  const XString options = RewriteFilterOptions(
      BuildJobOptions(EffectChain(slots), EncoderSettings(), GetProcessorCount()));
  std::vector<std::wstring> commands;
  for (int i = 0; i < kClips; ++i) {
    const std::wstring name = L"clip" + std::to_wstring(i);
    commands.push_back(FormatFfmpegCommandLine(
                           XString((root + L"prog\\").c_str()), XString(L"ffmpeg.exe"),
                           XString(ClipPath(root, i).c_str()), options,
                           XString((direct + name + L".progress").c_str()),
                           XString((direct + name + L".mp4").c_str()))
                           .GetText());
  }
  const RunResult r = RunDirect(commands, slots);
  const int outputs = CountFiles(direct + L"*.mp4");
  PrintResult(r, outputs);
  return r.ok && outputs == kClips ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    fwprintf(stderr, L"usage: convert_bench prepare|program|direct|cleanup ROOT [SLOTS]\n");
    return 2;
  }
  const std::wstring step = argv[1];
  std::wstring root = argv[2];
  for (auto& c : root) if (c == L'/') c = L'\\';
  if (root.back() != L'\\') root += L'\\';
  const int slots = argc > 3 ? _wtoi(argv[3]) : 2;
  if (step == L"prepare") return Prepare(root);
  if (step == L"cleanup") return Cleanup(root);
  if (slots < 1 || slots > 8) return 2;
  if (step == L"program") return Program(root, slots);
  if (step == L"direct") return Direct(root, slots);
  return 2;
}
