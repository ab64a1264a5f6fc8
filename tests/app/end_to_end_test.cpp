// The main program from end to end, as a user runs it: a program folder with
// Halberon.exe, ffmpeg.exe, ffprobe.exe and an encoder description, the
// codec's settings stored the way the options window stores them, and a list
// file of generated clips on the command line. The program converts them
// all, names the outputs as the naming template says and ends by itself.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "CodecDiscovery.h"
#include "CodecSettings.h"
#include "CommandLine.h"
#include "DspEffectChain.h"
#include "DspFixture.h"
#include "Registry.h"
#include "TestSupport.h"
#include "SavedDword.h"
#include "Waiting.h"

namespace {

using trvtest::kProductKey;

std::wstring LongForm(const std::wstring& path) {
  return path.size() >= 248 && path.rfind(L"\\\\", 0) != 0 ? L"\\\\?\\" + path : path;
}

// Runs a command line to its end and collects its standard output.
long RunCapture(const std::wstring& commandLine, std::string& output, DWORD timeoutMs = 60000) {
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &sa, 0)) return -1;
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  std::vector<wchar_t> cmd(commandLine.begin(), commandLine.end());
  cmd.push_back(0);
  STARTUPINFOW si = {sizeof si};
  si.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_HIDE;
  si.hStdOutput = writeEnd;
  si.hStdError = writeEnd;
  si.hStdInput = nullptr;
  PROCESS_INFORMATION pi = {};
  BOOL started = CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                nullptr, nullptr, &si, &pi);
  CloseHandle(writeEnd);
  if (!started) {
    CloseHandle(readEnd);
    return -1;
  }
  char buf[4096];
  DWORD n = 0;
  while (ReadFile(readEnd, buf, sizeof buf, &n, nullptr) && n > 0) output.append(buf, n);
  CloseHandle(readEnd);
  DWORD rc = (DWORD)-1;
  if (WaitForSingleObject(pi.hProcess, timeoutMs) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &rc);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return (long)rc;
}

// What ffprobe reads back of a file: its first stream's codec and its
// duration, with what it printed for a failure's message.
struct Probed {
  std::string codec;
  double duration = -1;
  std::string printed;
  long exitCode = -1;
};

Probed ProbeOnce(const std::wstring& path) {
  Probed p;
  p.exitCode = RunCapture(L"\"" + trvtest::ToolsDir() +
                              L"ffprobe.exe\" -v error -show_entries stream=codec_name:format=duration "
                              L"-of default=nw=1 \"" + LongForm(path) + L"\"",
                          p.printed);
  size_t at = p.printed.find("codec_name=");
  if (at != std::string::npos)
    p.codec = p.printed.substr(at + 11, p.printed.find_first_of("\r\n", at) - at - 11);
  at = p.printed.find("duration=");
  if (at != std::string::npos) p.duration = atof(p.printed.c_str() + at + 9);
  return p;
}

// A probe that printed nothing at all, not even an error, is asked once
// more and the log says so: under a loaded Wine a child now and then ends
// before it reads anything. A broken file makes ffprobe say why, and the
// failure's message shows it.
Probed ProbeBack(const std::wstring& path) {
  Probed p = ProbeOnce(path);
  if (!p.codec.empty() || !p.printed.empty()) return p;
  fprintf(stderr, "ffprobe printed nothing (exit code %ld); probing again\n", p.exitCode);
  return ProbeOnce(path);
}

// Files of a folder whose names hold the text.
std::vector<std::wstring> FilesContaining(const std::wstring& folder, const std::wstring& part) {
  std::vector<std::wstring> names;
  for (const trvtest::FoundEntry& entry : trvtest::FindEntries(folder + L"*"))
    if (entry.name.find(part) != std::wstring::npos) names.push_back(entry.name);
  return names;
}

using trvtest::SavedDword;

class EndToEnd : public ::testing::Test {
 protected:
  trvtest::ScratchDir root{L"e2e"};
  std::wstring program, input, output, suffix, entry;
  SavedDword skipFinished{L"WkvSkipedFinish"}, positionX{L"Wkv-X"}, positionY{L"Wkv-Y"},
      debug{L"Debug"}, noErrorLog{L"Wkv-NoDisplayError"};

  void SetUp() override {
    program = root / L"prog\\";
    input = root / L"in\\";
    output = root / L"out\\";
    for (const std::wstring& d : {program, input, output, program + L"encoder\\"})
      ASSERT_TRUE(CreateDirectoryW(d.c_str(), nullptr));
    ASSERT_TRUE(Place(trvtest::BinDir() + L"Halberon.exe", program + L"Halberon.exe"));
    ASSERT_TRUE(Place(trvtest::ToolsDir() + L"ffmpeg.exe", program + L"ffmpeg.exe"));
    ASSERT_TRUE(Place(trvtest::ToolsDir() + L"ffprobe.exe", program + L"ffprobe.exe"));

    entry = L"E2EMpeg4-" + std::to_wstring(GetCurrentProcessId());
    std::wstring encoderFolder = program + L"encoder\\" + entry + L"\\";
    ASSERT_TRUE(CreateDirectoryW(encoderFolder.c_str(), nullptr));
    ASSERT_TRUE(trvtest::WriteBytes(encoderFolder + L"encoder.txt", "[codec]\r\n.mp4\r\nffmpeg.exe\r\n"));

    suffix = L"E2E" + std::to_wstring(GetCurrentProcessId());
    SetSettingsKeySuffix(suffix.c_str());
    RegWriteDword(1, L"WkvSkipedFinish", HKEY_CURRENT_USER, kProductKey);
    RegWriteDword(0, L"Debug", HKEY_CURRENT_USER, kProductKey);
    // The errors window at the end of a run would wait for a user.
    RegWriteDword(1, L"Wkv-NoDisplayError", HKEY_CURRENT_USER, kProductKey);
    RegWriteString(entry.c_str(), LastCodecValueName().GetText(), HKEY_CURRENT_USER, kProductKey);
  }

  void TearDown() override {
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kProductKey, LastCodecValueName().GetText());
    DeleteKeyTree(HKEY_CURRENT_USER, trvtest::ProductSubkey(L"WkvCodec").c_str(), entry.c_str());
    SetSettingsKeySuffix(L"");
  }

  // A hard link where the file system has them, else a copy.
  static bool Place(const std::wstring& from, const std::wstring& to) {
    return CreateHardLinkW(to.c_str(), from.c_str(), nullptr) ||
           CopyFileW(from.c_str(), to.c_str(), FALSE);
  }

  // The settings the options window stores for the entry: the encoder's
  // settings string, the output value and an empty effect chain.
  void StoreSettings(const wchar_t* cliCmd, const std::wstring& outputValue) {
    std::wstring settings = std::wstring(L" -cli_cmd=\"") + cliCmd + L"\"";
    ASSERT_TRUE(WriteCodecString(entry.c_str(), kCodecEncoderSettings, settings.c_str()));
    ASSERT_TRUE(WriteOutputSettings(entry.c_str(), XString(outputValue.c_str()), XString(L"")));
  }

  // Makes a clip at a short name and moves it to its place, which may be
  // longer than the classic path limit.
  bool MakeClipAt(const std::wstring& path, double seconds, const std::wstring& extra = L"") {
    std::wstring staging = root / (L"staging" + std::to_wstring(++made_) + L".mkv");
    if (!trvtest::MakeClip(staging, seconds, extra)) return false;
    return MoveFileExW(staging.c_str(), LongForm(path).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
  }

  // Runs the program over a list file of the paths; its exit code.
  long RunProgram(const std::vector<std::wstring>& paths, DWORD timeoutMs = 240000) {
    XStringList lines;
    for (const std::wstring& p : paths) lines.Add(p.c_str());
    std::wstring list = root / L"files.lst";
    if (!WritePathListFile(XString(list.c_str()), lines)) return -2;
    std::wstring cmd = L"\"" + program + L"Halberon.exe\" -list_to_conv=\"" + list +
                       L"\" -skip_ready_to_conv -additionalprofile=\"" + suffix + L"\"";
    return trvtest::RunAndWait(cmd, timeoutMs);
  }

  int made_ = 0;
};

TEST_F(EndToEnd, ConvertsTaggedUnicodeAndLongPathClips) {
  StoreSettings(L"-c:v mpeg4 -q:v 5 -an", output + L"{_._}[title] ([origfilename])");

  const std::wstring tagged = input + L"tagged.mkv";
  const std::wstring unicodeName = L"Ünïcødé ☃ 名前";
  const std::wstring unicode = input + unicodeName + L".mkv";
  std::wstring deep = input;
  for (int i = 0; deep.size() < 280; ++i) {
    deep += std::wstring(40, (wchar_t)(L'a' + i)) + L"\\";
    ASSERT_TRUE(CreateDirectoryW(LongForm(deep).c_str(), nullptr));
  }
  const std::wstring longPath = deep + L"long clip.mkv";
  ASSERT_GT(longPath.size(), 260u);

  ASSERT_TRUE(MakeClipAt(tagged, 2.0, L"-metadata title=\"Song Title\" -metadata artist=\"Ann\""));
  ASSERT_TRUE(MakeClipAt(unicode, 1.0));
  ASSERT_TRUE(MakeClipAt(longPath, 3.0));

  const DWORD start = GetTickCount();
  ASSERT_EQ(RunProgram({tagged, unicode, longPath}), 0);
  EXPECT_LT(GetTickCount() - start, 200000u);

  struct Expected {
    std::wstring name;
    double seconds;
  };
  const Expected expected[] = {{L"Song Title (tagged).mp4", 2.0},
                               {unicodeName + L" (" + unicodeName + L").mp4", 1.0},
                               {L"long clip (long clip).mp4", 3.0}};
  for (const Expected& e : expected) {
    SCOPED_TRACE(testing::Message() << (const char*)XString(e.name.c_str()).GetAnsi());
    const std::wstring path = output + e.name;
    ASSERT_TRUE(trvtest::FileExists(path));
    Probed p = ProbeBack(path);
    SCOPED_TRACE("ffprobe exit code " + std::to_string(p.exitCode) + ", printed: " + p.printed);
    EXPECT_EQ(p.codec, "mpeg4");
    EXPECT_NEAR(p.duration, e.seconds, 0.25);
  }
  // Nothing else is left in the output folder: no temporary outputs.
  EXPECT_EQ(FilesContaining(output, L"").size(), 2u + 3u);  // ".", ".." and the three
}

TEST_F(EndToEnd, FailingJobLeavesNoOutputAndOthersSucceed) {
  StoreSettings(L"-c:v mpeg4 -an", output + L"{_._}[origfilename]");
  const std::wstring good1 = input + L"good one.mkv";
  const std::wstring good2 = input + L"good two.mkv";
  const std::wstring bad = input + L"not media.mkv";
  ASSERT_TRUE(MakeClipAt(good1, 1.0));
  ASSERT_TRUE(MakeClipAt(good2, 1.0));
  ASSERT_TRUE(trvtest::WriteBytes(bad, std::string(50000, 'z')));

  // The run collects an error, so it closes by itself even without the
  // "skip finished message" setting.
  RegWriteDword(0, L"WkvSkipedFinish", HKEY_CURRENT_USER, kProductKey);
  ASSERT_EQ(RunProgram({good1, bad, good2}), 0);

  EXPECT_EQ(ProbeBack(output + L"good one.mp4").codec, "mpeg4");
  EXPECT_EQ(ProbeBack(output + L"good two.mp4").codec, "mpeg4");
  EXPECT_FALSE(trvtest::FileExists(output + L"not media.mp4"));
  EXPECT_TRUE(FilesContaining(output, L"not media").empty());
  EXPECT_TRUE(trvtest::FileExists(bad));  // the source is left alone
}

TEST_F(EndToEnd, BadEncoderOptionFailsEveryJobWithoutOutputs) {
  StoreSettings(L"-c:v no_such_codec_here", output + L"{_._}[origfilename]");
  const std::wstring clip = input + L"clip.mkv";
  ASSERT_TRUE(MakeClipAt(clip, 1.0));
  // An earlier output under the destination name stays untouched.
  ASSERT_TRUE(trvtest::WriteBytes(output + L"clip.mp4", "earlier"));
  // The existing output is listed before anything runs; the user chooses to
  // overwrite it, and the failing job still leaves it as it was.
  std::atomic<bool> stop{false}, answered{false};
  std::thread answer([&] {
    for (DWORD start = GetTickCount(); !stop && GetTickCount() - start < 120000; Sleep(100)) {
      HWND w = FindWindowW(L"#32770", L"Trevalo: Confirm File Replace");
      if (!w) continue;
      Sleep(300);
      PostMessageW(w, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      answered = true;
      return;
    }
  });
  const long rc = RunProgram({clip});
  stop = true;
  answer.join();
  EXPECT_TRUE(answered);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(trvtest::ReadBytes(output + L"clip.mp4"), "earlier");
  EXPECT_EQ(FilesContaining(output, L"clip").size(), 1u);
}

// The watcher acts only on a debug log the program made in the temporary
// folder; anything else named on its command line is neither opened nor
// deleted, and the watcher ends at once.
TEST_F(EndToEnd, DebugWatcherRefusesFilesItDidNotMake) {
  const std::wstring inTempSub = root / L"DBG1234.TXT";       // below the temp folder, not in it
  const std::wstring document = root / L"prog\\notes.txt";
  std::wstring outsideTemp = trvtest::BinDir() + L"DBGe2e" + std::to_wstring(GetCurrentProcessId()) + L".TXT";
  for (const std::wstring& f : {inTempSub, document, outsideTemp}) {
    ASSERT_TRUE(trvtest::WriteBytes(f, "keep me"));
    const DWORD start = GetTickCount();
    long rc = trvtest::RunAndWait(L"\"" + program + L"Halberon.exe\" -DebugWatch=\"TrDGBnone\" -DebugFile=\"" + f + L"\"", 30000);
    EXPECT_EQ(rc, 0);
    EXPECT_LT(GetTickCount() - start, 5000u);
    EXPECT_EQ(trvtest::ReadBytes(f), "keep me");
  }
  DeleteFileW(outsideTemp.c_str());
  // One option empty: the program ends at once and shows nothing.
  EXPECT_EQ(trvtest::RunAndWait(L"\"" + program + L"Halberon.exe\" -DebugWatch=\"\" -DebugFile=\"" + document + L"\"", 30000), 0);
  EXPECT_EQ(trvtest::ReadBytes(document), "keep me");
}

// Points the shell's "open" of .txt files at a program for the test's
// lifetime, in both registry views of the machine's classes (where the shell
// looks under Wine), and puts back what was there.
class TxtFileViewer {
 public:
  explicit TxtFileViewer(const std::wstring& program)
      : progId_(L"TrvTest.DebugLogViewer." + std::to_wstring(GetCurrentProcessId())) {
    const std::wstring command = L"\"" + program + L"\" \"%1\"";
    ok = true;
    for (int v = 0; v < 2; ++v) {
      View& view = views_[v];
      view.wow = v == 0 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
      HKEY ext = nullptr;
      DWORD disposition = 0;
      if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Classes\\.txt", 0, nullptr, 0,
                          KEY_ALL_ACCESS | view.wow, nullptr, &ext, &disposition) != ERROR_SUCCESS) {
        ok = false;
        continue;
      }
      view.created = disposition == REG_CREATED_NEW_KEY;
      wchar_t old[256] = {};
      DWORD size = sizeof old - sizeof(wchar_t);
      view.hadDefault = RegQueryValueExW(ext, nullptr, nullptr, nullptr, (BYTE*)old, &size) == ERROR_SUCCESS;
      view.oldDefault = old;
      ok = SetDefault(ext, progId_) && ok;
      RegCloseKey(ext);
      HKEY cmd = nullptr;
      const std::wstring cmdKey = L"Software\\Classes\\" + progId_ + L"\\shell\\open\\command";
      if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, cmdKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view.wow,
                          nullptr, &cmd, nullptr) != ERROR_SUCCESS) {
        ok = false;
        continue;
      }
      ok = SetDefault(cmd, command) && ok;
      RegCloseKey(cmd);
    }
  }
  ~TxtFileViewer() {
    for (int v = 1; v >= 0; --v) {
      const View& view = views_[v];
      if (!view.wow) continue;
      HKEY classes = nullptr;
      if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Classes", 0, KEY_ALL_ACCESS | view.wow,
                        &classes) != ERROR_SUCCESS)
        continue;
      RegDeleteTreeW(classes, progId_.c_str());
      if (view.created) {
        RegDeleteTreeW(classes, L".txt");
      } else {
        HKEY ext = nullptr;
        if (RegOpenKeyExW(classes, L".txt", 0, KEY_ALL_ACCESS, &ext) == ERROR_SUCCESS) {
          if (view.hadDefault)
            SetDefault(ext, view.oldDefault);
          else
            RegDeleteValueW(ext, nullptr);
          RegCloseKey(ext);
        }
      }
      RegCloseKey(classes);
    }
  }
  TxtFileViewer(const TxtFileViewer&) = delete;
  TxtFileViewer& operator=(const TxtFileViewer&) = delete;

  bool ok = false;

 private:
  static bool SetDefault(HKEY key, const std::wstring& text) {
    return RegSetValueExW(key, nullptr, 0, REG_SZ, (const BYTE*)text.c_str(),
                          (DWORD)((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
  }
  struct View {
    REGSAM wow = 0;
    bool created = false, hadDefault = false;
    std::wstring oldDefault;
  };
  std::wstring progId_;
  View views_[2];
};

using trvtest::WaitUntil;

// Debug mode: the run writes every job's log lines to a UTF-16LE log in the
// temporary folder and starts a watcher copy of the program; once the
// converting copy has ended, the watcher opens the log with the shell and
// then deletes it. A recording viewer stands in for the user's text viewer.
TEST_F(EndToEnd, DebugModeLogIsShownOnceTheRunHasEndedThenDeleted) {
  TxtFileViewer viewer(trvtest::BinDir() + L"open_recorder_child.exe");
  ASSERT_TRUE(viewer.ok);
  const std::wstring record = root / L"opened.rec";
  ASSERT_TRUE(SetEnvironmentVariableW(L"TRV_OPEN_RECORD", record.c_str()));
  struct ClearRecordVariable {
    ~ClearRecordVariable() { SetEnvironmentVariableW(L"TRV_OPEN_RECORD", nullptr); }
  } clearRecordVariable;

  StoreSettings(L"-c:v mpeg4 -an", output + L"{_._}[origfilename]");
  const std::wstring clip = input + L"debug clip.mkv";
  ASSERT_TRUE(MakeClipAt(clip, 1.0));
  RegWriteDword(1, L"Debug", HKEY_CURRENT_USER, kProductKey);
  ASSERT_EQ(RunProgram({clip}), 0);
  EXPECT_EQ(ProbeBack(output + L"debug clip.mp4").codec, "mpeg4");

  // The watcher waits for the run's end, then opens the log: the viewer
  // records it (the deadline only guards against a watcher that never does).
  // The record may be refused to readers for a moment after it appears,
  // while the viewer still holds the handle it renamed it through.
  std::string got;
  ASSERT_TRUE(WaitUntil([&] { return !(got = trvtest::ReadBytes(record)).empty(); }, 120000))
      << "the watcher never opened the log";
  const size_t nul = std::wstring((const wchar_t*)got.data(), got.size() / 2).find(L'\0');
  ASSERT_NE(nul, std::wstring::npos);
  const std::wstring logPath((const wchar_t*)got.data(), nul);
  const std::string log = got.substr((nul + 1) * sizeof(wchar_t));

  // The program's own log: DBG*.TXT directly in the temporary folder.
  wchar_t temp[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
  wchar_t longTemp[MAX_PATH], longLog[MAX_PATH];
  ASSERT_GT(GetLongPathNameW(temp, longTemp, MAX_PATH), 0u);
  std::wstring folder = logPath.substr(0, logPath.find_last_of(L'\\') + 1);
  ASSERT_GT(GetLongPathNameW(folder.c_str(), longLog, MAX_PATH), 0u);
  EXPECT_EQ(CompareStringOrdinal(longLog, -1, longTemp, -1, TRUE), CSTR_EQUAL)
      << "log in " << XString(folder.c_str()).GetAnsi();
  const std::wstring name = logPath.substr(folder.size());
  EXPECT_EQ(CompareStringOrdinal(name.c_str(), 3, L"DBG", 3, TRUE), CSTR_EQUAL);
  EXPECT_EQ(CompareStringOrdinal(name.c_str() + name.size() - 4, 4, L".TXT", 4, TRUE), CSTR_EQUAL);

  // What the viewer was shown is the finished run's log: UTF-16LE behind its
  // byte-order mark, CR LF lines, the job's command line (naming the clip)
  // through to its last line.
  ASSERT_GE(log.size(), 4u);
  ASSERT_EQ(log.size() % 2, 0u);
  EXPECT_EQ(log.substr(0, 2), std::string("\xFF\xFE", 2));
  const std::wstring text((const wchar_t*)(log.data() + 2), (log.size() - 2) / 2);
  EXPECT_EQ(text.substr(text.size() - 2), L"\r\n");
  EXPECT_NE(text.find(L"debug clip.mkv"), std::wstring::npos);
  EXPECT_NE(text.find(L"Encoding exit\r\n"), std::wstring::npos)
      << "the log was opened before the job had ended";

  // Then the watcher deletes it.
  EXPECT_TRUE(WaitUntil([&] { return !trvtest::FileExists(logPath); }, 120000))
      << "the log was left behind";
}

// A second copy started with a list alone while an options window holds the
// hand-over event appends its files to the hand-over file, sets the event and
// ends without converting or showing a window. (The test holds the event in
// the options window's place.)
TEST_F(EndToEnd, SecondCopyHandsItsFilesOver) {
  const XString handOver = HandOverFilePath();
  ASSERT_FALSE(handOver.IsEmpty());
  const std::string earlier = trvtest::ReadBytes(handOver.GetText());
  const bool existed = trvtest::FileExists(handOver.GetText());
  DeleteFileW(handOver.GetText());

  HANDLE ev = CreateEventW(nullptr, TRUE, FALSE, kHandOverEventName);
  ASSERT_NE(ev, nullptr);
  ASSERT_NE(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS) << "another options window is open";

  const std::wstring a = input + L"b second.mkv";
  const std::wstring b = input + L"a first.mkv";
  ASSERT_TRUE(trvtest::WriteBytes(a, "x"));
  ASSERT_TRUE(trvtest::WriteBytes(b, "x"));
  XStringList lines;
  lines.Add(a.c_str());
  lines.Add(b.c_str());
  const std::wstring list = root / L"handover.lst";
  ASSERT_TRUE(WritePathListFile(XString(list.c_str()), lines));

  const DWORD start = GetTickCount();
  EXPECT_EQ(trvtest::RunAndWait(L"\"" + program + L"Halberon.exe\" -list_to_conv=\"" + list + L"\"", 60000), 0);
  EXPECT_LT(GetTickCount() - start, 20000u);
  EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_OBJECT_0);
  const std::string got = trvtest::ReadBytes(handOver.GetText());
  const std::wstring expected = b + L"\r\n" + a + L"\r\n";  // sorted
  EXPECT_EQ(got, std::string((const char*)expected.c_str(), expected.size() * sizeof(wchar_t)));
  EXPECT_FALSE(trvtest::FileExists(list));  // a list in the temporary folder is consumed
  EXPECT_TRUE(FilesContaining(output, L"").size() == 2u);  // nothing converted here
  CloseHandle(ev);

  DeleteFileW(handOver.GetText());
  if (existed) trvtest::WriteBytes(handOver.GetText(), earlier);
}

// Without files on its command line (none given, or a list file that is
// missing) the program asks for them in the open dialog; cancelling it ends
// the program with 0 and no other window comes up.
TEST_F(EndToEnd, NoFilesShowsOpenDialogAndCancelEnds) {
  // These runs name no profile: the encoder is the one stored without a suffix.
  const XString savedLast = RegReadString(L"WkvLastCodec", HKEY_CURRENT_USER, kProductKey);
  RegWriteString(entry.c_str(), L"WkvLastCodec", HKEY_CURRENT_USER, kProductKey);
  struct Restore {
    const XString& value;
    ~Restore() {
      if (value.IsEmpty())
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kProductKey, L"WkvLastCodec");
      else
        RegWriteString(value.GetText(), L"WkvLastCodec", HKEY_CURRENT_USER, kProductKey);
    }
  } restore{savedLast};
  const wchar_t* const tails[] = {L"", L" -skip_ready_to_conv",
                                  L" -list_to_conv=\"Z:\\no\\such\\list.lst\""};
  for (const wchar_t* tail : tails) {
    SCOPED_TRACE(testing::Message() << (const char*)XString(tail).GetAnsi());
    trvtest::ChildProcess child;
    ASSERT_TRUE(child.Start(L"\"" + program + L"Halberon.exe\"" + tail, true)) << child.StartError();
    HWND dialog = nullptr;
    bool conversionWindow = false;
    for (int i = 0; i < 300 && !dialog; ++i) {
      dialog = FindWindowW(L"#32770", L"Trevalo Halberon: Select Video File(s)");
      if (FindWindowW(L"#32770", L"Trevalo Halberon")) conversionWindow = true;
      if (child.Ended(50)) break;
    }
    EXPECT_NE(dialog, nullptr);
    if (dialog) PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(child.WaitExit(20000), 0u);
    EXPECT_FALSE(conversionWindow);
  }
}

// Before any encoder was chosen the program says so and ends: no open
// dialog, no conversion window, nothing written.
TEST_F(EndToEnd, NoEncoderChosenSaysSoAndEnds) {
  RegDeleteKeyValueW(HKEY_CURRENT_USER, kProductKey, LastCodecValueName().GetText());
  const std::wstring clip = input + L"clip.mkv";
  ASSERT_TRUE(trvtest::WriteBytes(clip, "not needed"));
  XStringList lines;
  lines.Add(clip.c_str());
  const std::wstring list = root / L"files.lst";
  ASSERT_TRUE(WritePathListFile(XString(list.c_str()), lines));
  trvtest::ChildProcess child;
  ASSERT_TRUE(child.Start(L"\"" + program + L"Halberon.exe\" -list_to_conv=\"" + list +
                              L"\" -skip_ready_to_conv -additionalprofile=\"" + suffix + L"\"",
                          true));
  HWND box = nullptr;
  bool openDialog = false;
  for (int i = 0; i < 400 && !box; ++i) {
    if (FindWindowW(L"#32770", L"Trevalo Halberon: Select Video File(s)")) openDialog = true;
    box = FindWindowW(L"#32770", L"Trevalo Halberon");
    if (child.Ended(50)) break;
  }
  ASSERT_NE(box, nullptr);
  wchar_t text[256] = {};
  GetDlgItemTextW(box, 0xFFFF, text, 256);
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(child.WaitExit(20000), 0u);
  EXPECT_FALSE(openDialog);
  EXPECT_STREQ(text, L"No encoder has been chosen yet: there is nothing to convert with.");
  EXPECT_EQ(FilesContaining(output, L"").size(), 2u);  // "." and ".." alone
}

}  // namespace

// The stored chain's effects at work in the program itself: the ID Tag
// Processing effect (the test effect, laid out in the program folder's
// DSPs\) rewrites the tags the names are built from, and a Conditional
// Encoding rule copies the .mkv source byte for byte instead of converting it.
TEST_F(EndToEnd, TagEffectsNameTheOutputsAndARuleCopiesASource) {
  ASSERT_TRUE(CreateDirectoryW((program + L"DSPs").c_str(), nullptr));
  ASSERT_TRUE(Place(trvtest::DspFixturePath(),
                    program + L"DSPs\\ID Tag Processing.dll"));
  StoreSettings(L"-c:v mpeg4 -an", output + L"{_._}[title][tag]chain[]");
  XKeyedStrings effects;
  effects.Add(L"ID Tag Processing", L" -mode=rewrite -label=Checked");
  effects.Add(L"Conditional Encoding", L" -action=0 -ext=\".mkv\"");
  ASSERT_TRUE(WriteCodecString(entry.c_str(), kCodecEffectChain,
                               BuildDspEffectChain(effects).GetText()));
  const std::wstring copied = input + L"copied.mkv";
  const std::wstring converted = input + L"converted.avi";
  ASSERT_TRUE(MakeClipAt(copied, 1.0, L"-metadata title=\"Kept\""));
  ASSERT_TRUE(MakeClipAt(converted, 1.0, L"-c:v mjpeg -metadata title=\"Made\""));

  ASSERT_EQ(RunProgram({copied, converted}), 0);

  EXPECT_TRUE(trvtest::ReadBytes(output + L"Kept+Checked.mkv") == trvtest::ReadBytes(copied))
      << "the .mkv source was not copied unchanged";
  EXPECT_EQ(ProbeBack(output + L"Made+Checked.mp4").codec, "mpeg4");
  EXPECT_EQ(FilesContaining(output, L"").size(), 2u + 2u);
}
