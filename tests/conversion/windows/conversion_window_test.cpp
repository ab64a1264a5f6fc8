// The conversion window over real source files and stored settings, with an
// encoder whose program is missing so that every job fails at once: the
// number of simultaneous encoders and the rows shown, the jobs built in list
// order, every job handed to a slot and its error collected, and the window
// ending by itself with the errors window showing the collected records.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CodecDiscovery.h"
#include "ConversionWindowDriver.h"
#include "CodecSettings.h"
#include "DspEffectChain.h"
#include "ConversionWindow.h"
#include "OptionString.h"
#include "Registry.h"
#include "TestSupport.h"
#include "resource.h"

namespace {


using convtest::SavedDword;

struct WindowCase {
  const char* name;
  const wchar_t* encoder;            // the codec entry
  const wchar_t* settings;           // its stored "Wkv_CLI"
  std::vector<uint32_t> skips;       // one source file per entry
  int32_t wanted;                    // simultaneous encoders
  int32_t jobs;
  std::vector<int> jobSources;       // source of each job, in order
  std::vector<const wchar_t*> names; // destination name of each job, beside the sources
  std::vector<size_t> missing;       // source files listed but not made
};

const WindowCase kWindowCases[] = {
    {"OneFileOneEncoderShowsNoRow", L"WinEnc", L" -cli_cmd=\"-an\"", {0}, 1, 1, {0},
     {L"source 0.mp4"}},
    {"ThreeFilesDefaultTwo", L"WinEnc", L" -cli_cmd=\"-an\"", {0, 0, 0}, 2, 3, {0, 1, 2},
     {L"source 0.mp4", L"source 1.mp4", L"source 2.mp4"}},
    {"SkippedFilesGetNoJob", L"WinEnc", L" -cli_cmd=\"-an\"", {1, 0, 1}, 1, 1, {1},
     {L"source 1.mp4"}},
    {"MultiEncoderTwoSubsOneFile", L"[Tandrel]",
     L" -enc1=\"WinEnc= -cli_cmd={mqt}-an{mqt}\" -enc2=\"WinEnc= -cli_cmd={mqt}-sn{mqt}\""
     L" -encMopt1=\" -tofolder={mqt}%DIR%{mqt} -dynamic={mqt}[origfilename]{mqt}\""
     L" -encMopt2=\" -tofolder={mqt}%DIR%{mqt} -dynamic={mqt}[origfilename] b{mqt}\"", {0}, 2,
     2, {0, 0}, {L"source 0.mp4", L"source 0 b.mp4"}},
    {"EveryFileSkippedEndsAtOnce", L"WinEnc", L" -cli_cmd=\"-an\"", {1, 1}, 2, 0, {}, {}},
    {"AMissingSourceIsReportedAsMissing", L"WinEnc", L" -cli_cmd=\"-an\"", {0, 0}, 2, 2, {0, 1},
     {L"source 0.mp4", L"source 1.mp4"}, {1}},
};

// How the title line and the encoder icon behind it stand: the gap from the
// line's end to the icon, the line's width beyond its text, and the gap the
// window's layout gives them (three dialog units and a pixel).
void TitleLineFit(HWND window, int& gap, int& slack, int& expectedGap) {
  HWND title = GetDlgItem(window, IDC_CONV_TITLE);
  HWND icon = GetDlgItem(window, IDC_CONV_ENCODER_ICON);
  RECT t, i;
  if (!title || !icon || !GetWindowRect(title, &t) || !GetWindowRect(icon, &i)) return;
  gap = i.left - t.right;
  RECT units = {10, 0, 13, 0};
  MapDialogRect(window, &units);
  expectedGap = units.right - units.left + 1;
  const std::wstring text = convtest::WindowText(title);
  // Measured as the window measures it: in its 13-pixel Tahoma.
  HFONT font = CreateFontW(-ScaleForDpi(13), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                           DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           CLEARTYPE_QUALITY, DEFAULT_PITCH, L"Tahoma");
  HDC dc = GetDC(window);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size = {};
  GetTextExtentPoint32W(dc, text.c_str(), (int)text.size(), &size);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  DeleteObject(font);
  slack = (t.right - t.left) - size.cx;
}

class ConversionWindowRun : public ::testing::TestWithParam<WindowCase> {
 protected:
  trvtest::ScratchDir dir{L"convwin"};
  XString savedRoot;
  HKEY savedHive = nullptr;
  std::wstring suffix;
  SavedDword skip{L"WkvSkipedFinish"}, x{L"Wkv-X"}, y{L"Wkv-Y"}, noErrors{L"Wkv-NoDisplayError"};

  void SetUp() override {
    savedRoot = GetRegistryRootPath();
    savedHive = GetRegistryDefaultHive();
    SetRegistryRoot(HKEY_CURRENT_USER, kProductKey);
    suffix = L"WindowTest-" + std::to_wstring(GetCurrentProcessId());
    SetSettingsKeySuffix(suffix.c_str());
    RegWriteDword(1, L"WkvSkipedFinish", HKEY_CURRENT_USER, kProductKey);
    RegWriteDword(0, L"Wkv-NoDisplayError", HKEY_CURRENT_USER, kProductKey);
    // The encoder's description names a program that is not there.
    SetMediaProgramFolder(dir.Path().c_str());
    CreateDirectoryW((dir / L"encoder").c_str(), nullptr);
    CreateDirectoryW((dir / L"encoder\\WinEnc").c_str(), nullptr);
    trvtest::WriteBytes(dir / L"encoder\\WinEnc\\encoder.txt", "[codec]\r\n.mp4\r\nffmpeg.exe\r\n");
  }
  void TearDown() override {
    const WindowCase& c = GetParam();
    DeleteKeyTree(HKEY_CURRENT_USER, trvtest::ProductSubkey(L"WkvCodec").c_str(), c.encoder);
    SetSettingsKeySuffix(L"");
    SetMediaProgramFolder(nullptr);
    SetRegistryRoot(savedHive, savedRoot.GetText());
  }
};

TEST_P(ConversionWindowRun, BuildsDispatchesCollectsAndEnds) {
  const WindowCase& c = GetParam();
  std::wstring settings = c.settings;
  for (size_t at; (at = settings.find(L"%DIR%")) != std::wstring::npos;)
    settings.replace(at, 5, dir.Path());
  ASSERT_TRUE(WriteCodecString(c.encoder, kCodecEncoderSettings, settings.c_str()));

  XKeyedList<SourceFileRecord> list;
  for (size_t i = 0; i < c.skips.size(); ++i) {
    std::wstring path = dir / (L"source " + std::to_wstring(i) + L".avi");
    const bool made = std::find(c.missing.begin(), c.missing.end(), i) == c.missing.end();
    if (made) {
      ASSERT_TRUE(trvtest::WriteBytes(path, std::string(1000 * (i + 1), 'v')));
    }
    SourceFileRecord* r = list.AddNew();
    r->path = path.c_str();
    r->skip = c.skips[i];
  }

  // The run collects an error per job and so ends by itself in the errors
  // window; the test closes that window as a user would.
  int64_t errorsShown = -1;
  XString errorsTitle, errorsText;
  int iconGap = -1, titleSlack = -1, expectedGap = 0;
  convtest::UiTicker closer([&] {
    frmConverting* w = convtest::OpenConversionWindow();
    if (!w || !w->errorsInfo.hwnd || !IsWindowVisible(w->errorsInfo.hwnd)) return false;
    errorsShown = w->Run().ErrorResults().GetCount();
    errorsTitle = convtest::WindowText(w->errorsInfo.hwnd).c_str();
    errorsText = w->errorsInfo.BuildClipboardText();
    TitleLineFit(w->hwnd, iconGap, titleSlack, expectedGap);
    PostMessageW(w->errorsInfo.hwnd, WM_CLOSE, 0, 0);
    return true;
  });
  frmConverting* window = convtest::ShowConversionWindow(list, convtest::RunValues(c.encoder));
  if (c.jobs > 0) {
    EXPECT_EQ(errorsShown, (int64_t)c.jobs);
    EXPECT_STREQ(errorsTitle.GetText(), L"Trevalo Halberon: Conversion Errors");
  } else {
    EXPECT_EQ(errorsShown, -1);  // nothing collected, nothing shown
  }

  if (c.jobs > 0) {
    // The title line was fitted to the finished line, which is wider or
    // narrower than the lines before it, with the encoder icon right behind.
    EXPECT_EQ(iconGap, expectedGap);
    EXPECT_EQ(titleSlack, 2);
  }
  EXPECT_EQ(window->Run().WantedEncoders(), c.wanted);
  EXPECT_EQ(window->Run().RowsInUse(), c.wanted);
  ASSERT_EQ(window->Run().Slots().GetCount(), kEncoderSlotCount);
  for (int i = 0; i < kEncoderSlotCount; ++i) {
    const bool shown = c.wanted > 1 && i < c.wanted;
    EXPECT_EQ(window->Run().Slot(i)->RowHidden(), !shown) << "row " << i;
  }
  EXPECT_EQ(window->Run().State(), (uint32_t)kStateFinished);
  EXPECT_EQ(window->Run().JobCount(), c.jobs);
  ASSERT_EQ(window->Run().Jobs().GetCount(), (int64_t)c.jobs);
  uint64_t work = 0;
  for (int i = 0; i < c.jobs; ++i) {
    const RunJob* job = window->Run().Jobs().GetAt(i);
    EXPECT_EQ(job->sourceIndex, c.jobSources[i]);
    EXPECT_STREQ(job->encoderName.GetText(), L"WinEnc");
    // No output location stored: beside the source, under its name (the
    // sub-encoders name the place through their output options).
    std::wstring expected = dir / c.names[i];
    EXPECT_STREQ(job->destination.GetText(), expected.c_str());
    work += list.GetAt(job->sourceIndex)->fileSize;
  }
  EXPECT_EQ(window->Run().TotalWork(), (int64_t)work);
  EXPECT_EQ(window->Run().NextJob(), c.jobs);
  // Every job reached a slot, failed there and was collected once.
  EXPECT_EQ(window->Run().CurrentFileNumber(), 1 + c.jobs);
  EXPECT_EQ(window->Run().ErrorResults().GetCount(), (int64_t)c.jobs);
  for (int64_t i = 0; i < window->Run().ErrorResults().GetCount(); ++i) {
    EXPECT_GT(window->Run().ErrorResults().GetAt(i)->lines.GetCount(), 0);
    EXPECT_STREQ(window->Run().ErrorResults().GetAt(i)->encoderName.GetText(),
                 EncoderFromProfileEntry(c.encoder).GetText());
  }
  for (int64_t i = 0; i < list.GetCount(); ++i) EXPECT_NE(ReadScanLevel(*list.GetAt(i)), 0);
  // A source that is gone is reported as missing, by its path, and only it:
  // the others fail for their missing encoder program.
  const std::wstring shown = errorsText.GetText();
  for (size_t i = 0; i < c.skips.size() && c.jobs > 0; ++i) {
    const std::wstring line = std::wstring(list.GetAt((int64_t)i)->path.GetText()) + L": Source file not found";
    const bool missing = std::find(c.missing.begin(), c.missing.end(), i) != c.missing.end();
    EXPECT_EQ(shown.find(L"   " + line + L"\r\n") != std::wstring::npos, missing)
        << i << ": " << (const char*)errorsText.GetAnsi();
  }
  EXPECT_EQ(shown.find(L"Error writing to destination"), std::wstring::npos);
  delete window;
}

INSTANTIATE_TEST_SUITE_P(Cases, ConversionWindowRun, ::testing::ValuesIn(kWindowCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProductTitle, OemFileAddsItsFirstLine) {
  XString folder;
  GetProgramFolder(folder);
  const std::wstring oem = std::wstring(folder.GetText()) + L"OEM.txt";
  ASSERT_FALSE(trvtest::FileExists(oem)) << "the program folder has an OEM.txt of its own";
  EXPECT_STREQ(GetProductTitle().GetText(), L"Trevalo Halberon");
  const std::wstring text = L"\uFEFFAcme Video Edition\r\nsecond line\r\n";
  ASSERT_TRUE(trvtest::WriteBytes(oem, std::string((const char*)text.c_str(), text.size() * 2)));
  EXPECT_STREQ(GetProductTitle().GetText(), L"Trevalo Halberon: Acme Video Edition");
  DeleteFileW(oem.c_str());
}

}  // namespace

namespace {

// Cancelling a run while a real ffmpeg child converts, running or paused:
// the close asks "Cancel Conversion?", Yes pops the Pause button out, the
// slot resumes and stops the child, nothing is left under the destination
// name or beside it, and the window closes by itself.
struct CancelProbe {
  bool pauseFirst = false;
  DWORD busySince = 0;
  DWORD pausedAt = 0;
  bool childPaused = false;
  bool closed = false;
  uint32_t stateAtClose = 0;
  std::wstring boxText, boxTitle;
  bool pauseCheckedAtBox = false;
  bool answered = false;
};

bool CancelStep(CancelProbe& p) {
  frmConverting* w = convtest::OpenConversionWindow();
  if (!w) return false;
  if (!p.closed) {
    if (w->Run().State() != kStateConverting || !w->Run().Slot(0)->Busy()) return false;
    if (!p.busySince) p.busySince = GetTickCount();
    if (GetTickCount() - p.busySince < 1500) return false;
    if (p.pauseFirst && !p.pausedAt) {
      SendMessageW(w->GetDlgItem(1054), BM_CLICK, 0, 0);
      p.pausedAt = GetTickCount();
      return false;
    }
    // Held for a second at least, and until a tick has passed the pause on
    // to the slot (a busy machine may space the ticks out); a pause that
    // never arrives is seen as such after half a minute.
    const bool passedOn = w->Run().Slot(0)->PauseRequested();
    if (p.pauseFirst && GetTickCount() - p.pausedAt < 1000) return false;
    if (p.pauseFirst && !passedOn && GetTickCount() - p.pausedAt < 30000) return false;
    p.childPaused = passedOn;
    p.stateAtClose = w->Run().State();
    p.closed = true;
    PostMessageW(w->hwnd, WM_CLOSE, 0, 0);
    return false;
  }
  if (!p.answered) {
    HWND box = convtest::FindOwnedMessageBox(w->hwnd);
    if (!box) return false;
    p.boxTitle = convtest::WindowText(box);
    HWND text = GetDlgItem(box, 0xFFFF);
    if (text) p.boxText = convtest::WindowText(text);
    p.pauseCheckedAtBox = w->IsPaused();
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED), 0);
    p.answered = true;
    return false;
  }
  return false;
}

// A program folder of the test's own holding the real ffmpeg, with an
// encoder (output ".mkv") whose description names it; the product key is
// the settings root and the profile suffix the test's own, and the values
// the end of a run reads are the test's. All of it is put back when the
// holder goes.
class RealFfmpegEncoder {
 public:
  RealFfmpegEncoder(const trvtest::ScratchDir& dir, const wchar_t* codec, const wchar_t* test)
      : dir_(dir), codec_(codec) {
    savedRoot_ = GetRegistryRootPath();
    savedHive_ = GetRegistryDefaultHive();
    SetRegistryRoot(HKEY_CURRENT_USER, kProductKey);
    suffix_ = std::wstring(test) + L"-" + std::to_wstring(GetCurrentProcessId());
    SetSettingsKeySuffix(suffix_.c_str());
  }
  ~RealFfmpegEncoder() {
    DeleteKeyTree(HKEY_CURRENT_USER, trvtest::ProductSubkey(L"WkvCodec").c_str(), codec_.c_str());
    SetSettingsKeySuffix(L"");
    SetMediaProgramFolder(nullptr);
    SetRegistryRoot(savedHive_, savedRoot_.GetText());
  }
  RealFfmpegEncoder(const RealFfmpegEncoder&) = delete;
  RealFfmpegEncoder& operator=(const RealFfmpegEncoder&) = delete;

  // Whether the finished window closes by itself, and whether the errors
  // window is left out.
  void SetRunEnd(DWORD skipFinishedMessage, DWORD noErrorWindow) {
    RegWriteDword(skipFinishedMessage, L"WkvSkipedFinish", HKEY_CURRENT_USER, kProductKey);
    RegWriteDword(noErrorWindow, L"Wkv-NoDisplayError", HKEY_CURRENT_USER, kProductKey);
  }
  // The program, the encoder's description and its stored ffmpeg options.
  bool Lay(const wchar_t* options) {
    const std::wstring ffmpeg = dir_ / L"ffmpeg.exe";
    const std::wstring tools = trvtest::ToolsDir() + L"ffmpeg.exe";
    if (!CreateHardLinkW(ffmpeg.c_str(), tools.c_str(), nullptr) &&
        !CopyFileW(tools.c_str(), ffmpeg.c_str(), FALSE))
      return false;
    CreateDirectoryW((dir_ / L"encoder").c_str(), nullptr);
    CreateDirectoryW((dir_ / (L"encoder\\" + codec_)).c_str(), nullptr);
    if (!trvtest::WriteBytes(dir_ / (L"encoder\\" + codec_ + L"\\encoder.txt"),
                             "[codec]\r\n.mkv\r\nffmpeg.exe\r\n"))
      return false;
    SetMediaProgramFolder(dir_.Path().c_str());
    const std::wstring command = L" -cli_cmd=\"" + std::wstring(options) + L"\"";
    return WriteCodecString(codec_.c_str(), kCodecEncoderSettings, command.c_str());
  }

 private:
  const trvtest::ScratchDir& dir_;
  SavedDword skip_{L"WkvSkipedFinish"}, x_{L"Wkv-X"}, y_{L"Wkv-Y"},
      noErrors_{L"Wkv-NoDisplayError"};
  std::wstring codec_;
  std::wstring suffix_;
  XString savedRoot_;
  HKEY savedHive_ = nullptr;
};

class ConversionWindowCancel : public ::testing::TestWithParam<bool> {};

TEST_P(ConversionWindowCancel, CancelEndsTheChildAndLeavesNoOutput) {
  trvtest::ScratchDir dir(L"convcancel");
  RealFfmpegEncoder encoder(dir, L"SlowEnc", L"CancelTest");
  // A cancelled job may leave a note; no window waits for a user at the end.
  encoder.SetRunEnd(0, 1);
  // Slow on purpose: a large frame and the slowest preset.
  ASSERT_TRUE(encoder.Lay(L"-vf scale=1920:1080 -c:v libx264 -preset veryslow"));

  const std::wstring source = dir / L"long.avi";
  ASSERT_TRUE(trvtest::MakeClip(source, 60.0, L"-c:v mpeg4"));
  XKeyedList<SourceFileRecord> list;
  list.AddNew()->path = source.c_str();

  CancelProbe probe;
  probe.pauseFirst = GetParam();
  frmConverting* window = nullptr;
  {
    convtest::UiTicker ticker([&] { return CancelStep(probe); });
    window = convtest::ShowConversionWindow(list, convtest::RunValues(L"SlowEnc"));
  }

  EXPECT_TRUE(probe.closed);
  EXPECT_EQ(probe.stateAtClose, (uint32_t)kStateConverting);
  EXPECT_EQ(probe.childPaused, probe.pauseFirst);
  EXPECT_TRUE(probe.answered);
  EXPECT_EQ(probe.boxTitle, L"Trevalo Halberon");
  EXPECT_EQ(probe.boxText, L"Cancel Conversion?");
  EXPECT_EQ(probe.pauseCheckedAtBox, probe.pauseFirst);
  // Yes popped the Pause button out: the last ticks told the slot to resume
  // and to stop.
  EXPECT_FALSE(window->Run().Slot(0)->PauseRequested());
  EXPECT_TRUE(window->Run().Slot(0)->CancelRequested());
  EXPECT_STREQ(window->shownStatusLine.GetText(), L"Cancelling Conversion...");
  // The child is gone: the slot is idle and its runner has ended.
  EXPECT_FALSE(window->Run().Slot(0)->Busy());
  EXPECT_EQ(window->Run().State(), (uint32_t)kStateCancelling);
  // Stopped, not run to its end: a child that ends by itself leaves its
  // exit code.
  EXPECT_EQ(window->Run().Slot(0)->ExitCode(), -1);
  ASSERT_EQ(window->Run().Jobs().GetCount(), 1);
  const std::wstring destination = window->Run().Jobs().GetAt(0)->destination.GetText();
  EXPECT_STREQ(destination.c_str(), (dir / L"long.mkv").c_str());
  delete window;

  EXPECT_FALSE(trvtest::FileExists(destination));
  // Only what the test made is left: the source, the program and its folder.
  int entries = 0;
  for (const trvtest::FoundEntry& entry : trvtest::FindEntries(dir / L"*")) {
    const std::wstring& n = entry.name;
    if (n != L"." && n != L"..") {
      ++entries;
      EXPECT_TRUE(n == L"long.avi" || n == L"ffmpeg.exe" || n == L"encoder") << (const char*)XString(n.c_str()).GetAnsi();
    }
  }
  EXPECT_EQ(entries, 3);
}

INSTANTIATE_TEST_SUITE_P(RunningOrPaused, ConversionWindowCancel, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Paused" : "Running"); });

// A run of real ffmpeg children whose window loses its state timer as soon as
// a child runs: every later tick is one that a job's end brought, so the
// next jobs still go out, the run still passes through its finalizing state
// (its effect chain is not empty) and the window still closes by itself with
// the finished texts and every output in place.
struct TimerlessProbe {
  bool killed = false;
  DWORD killedAt = 0;
  bool timerNeeded = false;
};

bool KillStateTimerOnceAChildRuns(TimerlessProbe& p) {
  frmConverting* w = convtest::OpenConversionWindow();
  if (!w) return false;
  if (!p.killed) {
    if (w->Run().State() != kStateConverting || !w->Run().AnySlotBusy()) return false;
    KillTimer(w->hwnd, 1);
    p.killed = true;
    p.killedAt = GetTickCount();
    return false;
  }
  // A run that stalls without its timer gets it back, so that the test
  // fails instead of hanging.
  if (!p.timerNeeded && GetTickCount() - p.killedAt > 120000) {
    p.timerNeeded = true;
    SetTimer(w->hwnd, 1, 50, nullptr);
  }
  return false;
}

TEST(ConversionWindowJobEnds, TheRunGoesOnAndEndsWithoutItsTimer) {
  trvtest::ScratchDir dir(L"convends");
  RealFfmpegEncoder encoder(dir, L"EndEnc", L"EndsTest");
  encoder.SetRunEnd(1, 0);
  ASSERT_TRUE(encoder.Lay(L"-c:v mpeg4 -an"));
  // Two encoders at once for four files.
  XKeyedStrings effects;
  effects.Add(L"Multi-CPU Force", L" -selection=\"1\"");
  ASSERT_TRUE(WriteCodecString(L"EndEnc", kCodecEffectChain, BuildDspEffectChain(effects).GetText()));

  const int kClips = 4;
  XKeyedList<SourceFileRecord> list;
  for (int i = 0; i < kClips; ++i) {
    const std::wstring source = dir / (L"clip " + std::to_wstring(i) + L".avi");
    ASSERT_TRUE(trvtest::MakeClip(source, 2.0, L"-c:v mpeg4"));
    list.AddNew()->path = source.c_str();
  }

  TimerlessProbe probe;
  frmConverting* window = nullptr;
  {
    convtest::UiTicker ticker([&] { return KillStateTimerOnceAChildRuns(probe); }, 20);
    window = convtest::ShowConversionWindow(list, convtest::RunValues(L"EndEnc"));
  }
  EXPECT_TRUE(probe.killed);
  EXPECT_FALSE(probe.timerNeeded) << "the run stalled until its timer came back";
  EXPECT_EQ(window->Run().State(), (uint32_t)kStateFinished);
  EXPECT_EQ(window->Run().WantedEncoders(), 2);
  EXPECT_EQ(window->Run().NextJob(), kClips);
  EXPECT_EQ(window->Run().CurrentFileNumber(), 1 + kClips);
  EXPECT_EQ(window->Run().ErrorResults().GetCount(), 0);
  EXPECT_EQ(window->Run().OverallProgress(), 10000);
  EXPECT_EQ(std::wstring(window->shownStatusLine.GetText()).rfind(L"Completed in ", 0), 0u)
      << (const char*)window->shownStatusLine.GetAnsi();
  delete window;
  for (int i = 0; i < kClips; ++i) {
    const std::wstring output = dir / (L"clip " + std::to_wstring(i) + L".mkv");
    EXPECT_TRUE(trvtest::FileExists(output)) << i;
  }
}

}  // namespace
