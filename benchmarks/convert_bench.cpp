// Measures what the main program costs on top of ffmpeg: eight generated
// 10-second clips are converted by Halberon.exe with 2 and with 4 encoders at
// once, and the same ffmpeg command lines are run directly with the same
// parallelism. Prints the wall-time ratio and the program's own CPU time as a
// share of the children's (estimated by the direct runs' CPU time).
//
// Run it through benchmarks/run.sh, which provides Wine, a display and the
// tools folder.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "CodecDiscovery.h"
#include "CodecSettings.h"
#include "CommandLine.h"
#include "Registry.h"
#include "TestSupport.h"
#include "XLists.h"

namespace {

const wchar_t* const kProductKey = L"Software\\Morvane\\TrevaloVideo";
const wchar_t* const kEntry = L"BenchH264";
const wchar_t* const kSuffix = L"Bench";
const wchar_t* const kCliCmd = L"-c:v libx264 -preset fast -crf 23 -an";
constexpr int kClips = 8;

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

HANDLE Start(const std::wstring& commandLine) {
  std::vector<wchar_t> cmd(commandLine.begin(), commandLine.end());
  cmd.push_back(0);
  STARTUPINFOW si = {sizeof si};
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                      nullptr, &si, &pi))
    return nullptr;
  CloseHandle(pi.hThread);
  return pi.hProcess;
}

struct RunResult {
  double wall = 0;
  double cpu = 0;
  bool ok = false;
};

// The program over all clips; its own CPU time.
RunResult RunProgram(const std::wstring& program, const std::wstring& list) {
  RunResult r;
  const std::wstring cmd = L"\"" + program + L"Halberon.exe\" -list_to_conv=\"" + list +
                           L"\" -skip_ready_to_conv -additionalprofile=\"" + kSuffix + L"\"";
  LARGE_INTEGER f, a, b;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&a);
  HANDLE p = Start(cmd);
  if (!p) return r;
  r.ok = WaitForSingleObject(p, 600000) == WAIT_OBJECT_0;
  QueryPerformanceCounter(&b);
  r.cpu = ProcessCpuSeconds(p);
  CloseHandle(p);
  r.wall = (double)(b.QuadPart - a.QuadPart) / (double)f.QuadPart;
  return r;
}

// The same ffmpeg command lines, n at a time; the children's CPU time.
RunResult RunDirect(const std::vector<std::wstring>& commands, int n) {
  RunResult r;
  LARGE_INTEGER f, a, b;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&a);
  std::vector<HANDLE> running;
  size_t next = 0;
  r.ok = true;
  while (next < commands.size() || !running.empty()) {
    while ((int)running.size() < n && next < commands.size()) {
      HANDLE p = Start(commands[next++]);
      if (!p) r.ok = false; else running.push_back(p);
    }
    if (running.empty()) break;
    DWORD w = WaitForMultipleObjects((DWORD)running.size(), running.data(), FALSE, 600000);
    if (w >= WAIT_OBJECT_0 + running.size()) { r.ok = false; break; }
    HANDLE done = running[w - WAIT_OBJECT_0];
    DWORD code = 1;
    GetExitCodeProcess(done, &code);
    if (code != 0) r.ok = false;
    r.cpu += ProcessCpuSeconds(done);
    CloseHandle(done);
    running.erase(running.begin() + (w - WAIT_OBJECT_0));
  }
  QueryPerformanceCounter(&b);
  r.wall = (double)(b.QuadPart - a.QuadPart) / (double)f.QuadPart;
  return r;
}

bool Place(const std::wstring& from, const std::wstring& to) {
  return CreateHardLinkW(to.c_str(), from.c_str(), nullptr) ||
         CopyFileW(from.c_str(), to.c_str(), FALSE);
}

}  // namespace

int wmain() {
  trvtest::ScratchDir root(L"trvbench");
  const std::wstring program = root / L"prog\\";
  const std::wstring input = root / L"in\\";
  for (const std::wstring& d : {program, input, program + L"encoder\\",
                                program + L"encoder\\" + kEntry + L"\\"})
    CreateDirectoryW(d.c_str(), nullptr);
  if (!Place(trvtest::BinDir() + L"Halberon.exe", program + L"Halberon.exe") ||
      !Place(trvtest::ToolsDir() + L"ffmpeg.exe", program + L"ffmpeg.exe") ||
      !Place(trvtest::ToolsDir() + L"ffprobe.exe", program + L"ffprobe.exe")) {
    fwprintf(stderr, L"cannot lay out the program folder\n");
    return 2;
  }
  trvtest::WriteBytes(program + L"encoder\\" + kEntry + L"\\encoder.txt",
                      "[codec]\r\n.mp4\r\nffmpeg.exe\r\n");

  XStringList lines;
  std::vector<std::wstring> clips;
  for (int i = 0; i < kClips; ++i) {
    const std::wstring clip = input + L"clip" + std::to_wstring(i) + L".mkv";
    if (!trvtest::MakeClip(clip, 10.0, L"-s 960x540")) {
      fwprintf(stderr, L"cannot make %ls\n", clip.c_str());
      return 2;
    }
    clips.push_back(clip);
    lines.Add(clip.c_str());
  }

  profileSuffix = kSuffix;
  const uint32_t skipFinished = RegReadDword(L"WkvSkipedFinish", HKEY_CURRENT_USER, kProductKey);
  RegWriteDword(1, L"WkvSkipedFinish", HKEY_CURRENT_USER, kProductKey);
  RegWriteString(kEntry, LastCodecValueName().GetText(), HKEY_CURRENT_USER, kProductKey);
  const std::wstring settings = std::wstring(L" -cli_cmd=\"") + kCliCmd + L"\"";
  WriteCodecString(kEntry, kCodecEncoderSettings, settings.c_str());

  int status = 0;
  for (int slots : {2, 4}) {
    const std::wstring out = root / (L"out" + std::to_wstring(slots) + L"\\");
    const std::wstring direct = root / (L"direct" + std::to_wstring(slots) + L"\\");
    CreateDirectoryW(out.c_str(), nullptr);
    CreateDirectoryW(direct.c_str(), nullptr);

    XKeyedStrings effects;
    effects.Add(L"Multi-CPU Force", XString::FromFormat(L" -selection=\"%d\"", slots - 1).GetText());
    WriteOutputSettings(kEntry, XString((out + L"{_._}[origfilename]").c_str()), BuildDspEffectChain(effects));

    const std::wstring list = root / L"files.lst";
    WritePathListFile(XString(list.c_str()), lines);
    const RunResult prog = RunProgram(program, list);

    std::vector<std::wstring> commands;
    for (int i = 0; i < kClips; ++i) {
      const std::wstring name = L"clip" + std::to_wstring(i);
      commands.push_back(L"\"" + program + L"ffmpeg.exe\" -i \"" + clips[i] + L"\" " + kCliCmd +
                         L" -y -ignore_unknown -hide_banner -progress \"" + direct + name +
                         L".progress\" -loglevel 16 \"" + direct + name + L".mp4\"");
    }
    const RunResult raw = RunDirect(commands, slots);

    int outputs = 0;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((out + L"*.mp4").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
      do ++outputs; while (FindNextFileW(h, &fd));
      FindClose(h);
    }
    const double ratio = raw.wall > 0 ? prog.wall / raw.wall : 0;
    const double share = raw.cpu > 0 ? 100.0 * prog.cpu / raw.cpu : 0;
    wprintf(L"%d encoders: program %.2f s, direct %.2f s, wall-time ratio %.3f (goal <= 1.05); "
            L"program CPU %.2f s = %.2f%% of the children's %.2f s (goal <= 2%%); outputs %d/%d\n",
            slots, prog.wall, raw.wall, ratio, prog.cpu, share, raw.cpu, outputs, kClips);
    if (!prog.ok || !raw.ok || outputs != kClips) status = 1;
  }

  RegWriteDword(skipFinished, L"WkvSkipedFinish", HKEY_CURRENT_USER, kProductKey);
  RegDeleteKeyValueW(HKEY_CURRENT_USER, kProductKey, LastCodecValueName().GetText());
  DeleteKeyTree(HKEY_CURRENT_USER, L"Software\\Morvane\\TrevaloVideo\\WkvCodec", kEntry);
  profileSuffix = L"";
  return status;
}
