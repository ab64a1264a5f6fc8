// The conversion window's Options menu and buttons during a real run with
// real ffmpeg children: each command changes its member, its registry value
// and its mark; Pause moves the start tick; raising the number of encoders
// starts more jobs at once; the chosen after-conversion action reaches the
// one replaceable request (a recorder here: nothing is ever shut down); a
// finished run waits for Finish or Esc.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CodecDiscovery.h"
#include "CodecSettings.h"
#include "ConversionWindow.h"
#include "ConversionWindowDriver.h"
#include "Finishing.h"
#include "Registry.h"
#include "TestSupport.h"

namespace {

using convtest::ReadProductDword;
using convtest::SavedDword;
using convtest::kProductKey;

class RecordingPower : public SystemPowerActions {
 public:
  std::vector<uint32_t> asked;
  void Request(uint32_t action) override { asked.push_back(action); }
};

using convtest::ShotHoldMs;

bool MenuChecked(frmConverting* w, int id) {
  return (GetMenuState(w->OptionsPopup(), id, MF_BYCOMMAND) & MF_CHECKED) != 0;
}

void Command(frmConverting* w, int id) { SendMessageW(w->hwnd, WM_COMMAND, MAKEWPARAM(id, 0), 0); }

// Steps run in order on the UI thread; each returns true when it is done.
typedef std::function<bool(frmConverting*)> Step;

class ConversionCommands : public ::testing::Test {
 protected:
  trvtest::ScratchDir dir{L"convcmd"};
  XString savedRoot;
  HKEY savedHive = nullptr;
  std::wstring suffix;
  SavedDword priorityValue{L"WkvPriority"}, skip{L"WkvSkipedFinish"}, noErrors{L"Wkv-NoDisplayError"},
      info{L"Wkv-DisplayInfo"}, x{L"Wkv-X"}, y{L"Wkv-Y"};
  RecordingPower power;
  SystemPowerActions* savedPower = nullptr;
  XKeyedList<SourceFileRecord> list;

  void SetUp() override {
    savedRoot = GetRegistryRootPath();
    savedHive = GetRegistryDefaultHive();
    SetRegistryRoot(HKEY_CURRENT_USER, kProductKey);
    suffix = L"CommandsTest-" + std::to_wstring(GetCurrentProcessId());
    SetSettingsKeySuffix(suffix.c_str());
    savedPower = SetSystemPowerActions(&power);
    RegWriteDword(0, L"WkvPriority", HKEY_CURRENT_USER, kProductKey);
    RegWriteDword(0, L"WkvSkipedFinish", HKEY_CURRENT_USER, kProductKey);
    RegWriteDword(0, L"Wkv-NoDisplayError", HKEY_CURRENT_USER, kProductKey);
    RegWriteDword(0, L"Wkv-DisplayInfo", HKEY_CURRENT_USER, kProductKey);

    for (const wchar_t* program : {L"ffmpeg.exe", L"ffprobe.exe"}) {
      const std::wstring here = dir / program;
      const std::wstring tools = trvtest::ToolsDir() + program;
      ASSERT_TRUE(CreateHardLinkW(here.c_str(), tools.c_str(), nullptr) ||
                  CopyFileW(tools.c_str(), here.c_str(), FALSE));
    }
    CreateDirectoryW((dir / L"encoder").c_str(), nullptr);
    for (const wchar_t* name : {L"CmdSlow", L"CmdFast"}) {
      CreateDirectoryW((dir / (std::wstring(L"encoder\\") + name)).c_str(), nullptr);
      trvtest::WriteBytes(dir / (std::wstring(L"encoder\\") + name + L"\\encoder.txt"),
                          "[codec]\r\n.mkv\r\nffmpeg.exe\r\n");
    }
    SetMediaProgramFolder(dir.Path().c_str());
    // Slow on purpose: a large frame and the slowest preset.
    ASSERT_TRUE(WriteCodecString(L"CmdSlow", kCodecEncoderSettings,
                                 L" -cli_cmd=\"-vf scale=1920:1080 -c:v libx264 -preset veryslow -an\""));
    ASSERT_TRUE(WriteCodecString(L"CmdFast", kCodecEncoderSettings, L" -cli_cmd=\"-c:v mpeg4 -an\""));
  }
  void TearDown() override {
    SetSystemPowerActions(savedPower);
    for (const wchar_t* name : {L"CmdSlow", L"CmdFast"})
      DeleteKeyTree(HKEY_CURRENT_USER, trvtest::ProductSubkey(L"WkvCodec").c_str(), name);
    SetSettingsKeySuffix(L"");
    SetMediaProgramFolder(nullptr);
    SetRegistryRoot(savedHive, savedRoot.GetText());
  }

  void AddClips(int count, double seconds) {
    for (int i = 0; i < count; ++i) {
      const std::wstring path = dir / (L"clip " + std::to_wstring(i) + L".avi");
      ASSERT_TRUE(trvtest::MakeClip(path, seconds, L"-c:v mpeg4"));
      list.AddNew()->path = path.c_str();
    }
  }

  // Runs the window over `list` with the steps; returns the window (ended).
  frmConverting* Run(const wchar_t* codec, std::vector<Step> steps, size_t& reached) {
    reached = 0;
    frmConverting* window = nullptr;
    {
      convtest::UiTicker ticker([&] {
        frmConverting* w = convtest::OpenConversionWindow();
        if (!w || reached >= steps.size()) return reached >= steps.size();
        if (steps[reached](w)) ++reached;
        return false;
      });
      window = convtest::ShowConversionWindow(list, convtest::RunValues(codec));
    }
    return window;
  }

  // Steps that wait for n busy slots while converting.
  static Step WaitBusy(int n) {
    return [n](frmConverting* w) {
      if (w->Run().State() != kStateConverting) return false;
      int busy = 0;
      for (int i = 0; i < kEncoderSlotCount; ++i) busy += w->Run().Slot(i)->Busy() ? 1 : 0;
      return busy >= n;
    };
  }
  static Step Wait(DWORD ms) {
    auto since = std::make_shared<DWORD>(0);
    return [ms, since](frmConverting*) {
      if (!*since) *since = GetTickCount();
      return GetTickCount() - *since >= ms;
    };
  }
  // Close, then Yes in the "Cancel Conversion?" box.
  static std::vector<Step> CancelSteps() {
    return {[](frmConverting* w) {
              PostMessageW(w->hwnd, WM_CLOSE, 0, 0);
              return true;
            },
            [](frmConverting* w) {
              HWND box = convtest::FindOwnedMessageBox(w->hwnd);
              if (!box) return false;
              PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED), 0);
              return true;
            }};
  }
};

struct CheckCase {
  int command;
  uint32_t value;
};

TEST_F(ConversionCommands, MenuCommandsChangeMembersRegistryAndMarks) {
  AddClips(1, 30.0);
  DWORD escapeSince = 0;
  bool errorsClosedByEscape = false;
  std::vector<Step> steps = {WaitBusy(1), [](frmConverting* w) {
    // The menu as the Options button shows it.
    w->BuildOptionsMenu();
    HMENU popup = w->OptionsPopup();
    EXPECT_NE(popup, nullptr);
    EXPECT_EQ(GetMenuState(popup, 40036, MF_BYCOMMAND), (UINT)-1) << "the placeholder stays";
    for (int k = 1; k <= w->Run().MaxEncoders(); ++k) {
      wchar_t text[64] = {};
      GetMenuStringW(popup, 12344 + k, text, 64, MF_BYCOMMAND);
      EXPECT_STREQ(text, (std::wstring(L"Using ") + std::to_wstring(k) +
                          (k == 1 ? L" Encoder" : L" Encoders")).c_str());
      // One source file caps the run at one encoder.
      EXPECT_EQ(MenuChecked(w, 12344 + k), k == w->Run().WantedEncoders()) << k;
    }
    EXPECT_EQ(GetMenuState(popup, 12345 + w->Run().MaxEncoders(), MF_BYCOMMAND), (UINT)-1);
    EXPECT_NE(GetMenuState(popup, 40024, MF_BYCOMMAND) & MF_GRAYED, 0u) << "no record yet";
    EXPECT_TRUE(MenuChecked(w, 40025));   // "Wkv-NoDisplayError" is 0
    EXPECT_FALSE(MenuChecked(w, 40026));  // "Wkv-DisplayInfo" is 0
    EXPECT_TRUE(MenuChecked(w, 40003));   // Normal
    EXPECT_TRUE(MenuChecked(w, 40007));   // (do nothing)

    const CheckCase priorities[] = {{40002, 1}, {40005, 3}, {40004, 2}, {40003, 0}};
    const int priorityIds[] = {40003, 40002, 40004, 40005};
    for (const CheckCase& c : priorities) {
      Command(w, c.command);
      EXPECT_EQ(w->Run().Priority(), c.value) << c.command;
      EXPECT_EQ(ReadProductDword(L"WkvPriority"), c.value) << c.command;
      for (uint32_t p = 0; p < 4; ++p) EXPECT_EQ(MenuChecked(w, priorityIds[p]), p == c.value);
    }
    const CheckCase actions[] = {{40008, 1}, {40009, 2}, {40010, 3}, {40011, 4}, {40023, 5},
                                 {40007, 0}};
    const int actionIds[] = {40007, 40008, 40009, 40010, 40011, 40023};
    for (const CheckCase& c : actions) {
      Command(w, c.command);
      EXPECT_EQ(w->afterConversionAction, c.value) << c.command;
      for (uint32_t a = 0; a < 6; ++a) EXPECT_EQ(MenuChecked(w, actionIds[a]), a == c.value);
    }
    // Toggles: member or registry value, and the mark, twice.
    for (uint32_t expected : {1u, 0u}) {
      Command(w, 40021);
      EXPECT_EQ(w->skipFinishedMessage, expected);
      EXPECT_EQ(ReadProductDword(L"WkvSkipedFinish"), expected);
      EXPECT_EQ(MenuChecked(w, 40021), expected != 0);
      Command(w, 40025);
      EXPECT_EQ(ReadProductDword(L"Wkv-NoDisplayError"), expected);
      EXPECT_EQ(MenuChecked(w, 40025), expected == 0);
      Command(w, 40026);
      EXPECT_EQ(ReadProductDword(L"Wkv-DisplayInfo"), expected);
      EXPECT_EQ(MenuChecked(w, 40026), expected != 0);
    }
    // A rebuilt menu shows the same marks.
    Command(w, 40002);
    Command(w, 40021);
    w->BuildOptionsMenu();
    EXPECT_TRUE(MenuChecked(w, 40002));
    EXPECT_TRUE(MenuChecked(w, 40021));
    // The current logs open modeless while the run goes on.
    Command(w, 40024);
    EXPECT_NE(w->errorsInfo.hwnd, nullptr);
    EXPECT_TRUE(w->errorsInfo.hwnd && IsWindowVisible(w->errorsInfo.hwnd));
    EXPECT_EQ(w->errorsInfo.allowReconvert, 0);
    EXPECT_EQ(w->Run().State(), (uint32_t)kStateConverting);
    // Esc typed in it closes it, though the conversion window's loop runs.
    if (w->errorsInfo.hwnd) {
      HWND tree = GetDlgItem(w->errorsInfo.hwnd, 1034);
      SetFocus(tree);
      PostMessageW(tree, WM_KEYDOWN, VK_ESCAPE, 0);
    }
    return true;
  }, [&](frmConverting* w) {
    if (!escapeSince) escapeSince = GetTickCount();
    errorsClosedByEscape = !w->errorsInfo.hwnd || !IsWindowVisible(w->errorsInfo.hwnd);
    // A busy machine may take its time; a window that stays is seen as such
    // after half a minute.
    if (!errorsClosedByEscape && GetTickCount() - escapeSince < 30000) return false;
    if (w->errorsInfo.hwnd) PostMessageW(w->errorsInfo.hwnd, WM_CLOSE, 0, 0);
    // Esc while converting does nothing.
    Command(w, IDCANCEL);
    EXPECT_EQ(w->Run().State(), (uint32_t)kStateConverting);
    EXPECT_EQ(convtest::FindOwnedMessageBox(w->hwnd), nullptr);
    // The slot passes the new priority on at the next tick.
    return true;
  }, [](frmConverting* w) { return w->Run().Slot(0)->PriorityLevel() == 1; },
  [](frmConverting* w) {
    Command(w, 40008);  // Turn Off Computer
    Command(w, 40021);  // back to 0 for the registry's sake
    return true;
  }};
  for (const Step& s : CancelSteps()) steps.push_back(s);
  size_t reached = 0;
  frmConverting* window = Run(L"CmdSlow", steps, reached);
  EXPECT_EQ(reached, steps.size());
  EXPECT_TRUE(errorsClosedByEscape);
  EXPECT_EQ(window->Run().State(), (uint32_t)kStateCancelling);
  // The cancelled run still carries out the chosen action, through the one
  // request that the test replaced.
  ASSERT_EQ(power.asked.size(), 1u);
  EXPECT_EQ(power.asked[0], (uint32_t)kAfterTurnOff);
  delete window;
}

TEST_F(ConversionCommands, PauseMovesTheStartTickAndHaltsTheChild) {
  AddClips(1, 30.0);
  uint32_t startBefore = 0;
  // Tick counts taken just before and just after each click: the window's
  // own reading of the clock lies between them, however busy the machine.
  DWORD beforePress = 0, afterPress = 0, beforeRelease = 0, afterRelease = 0;
  int32_t percentAtPause = -1, percentBeforeRelease = -1;
  bool childHeld = false;
  std::vector<Step> steps = {
      WaitBusy(1), Wait(1500),
      [&](frmConverting* w) {
        startBefore = w->Run().StartTick();
        beforePress = GetTickCount();
        SendMessageW(w->GetDlgItem(1054), BM_CLICK, 0, 0);
        afterPress = GetTickCount();
        EXPECT_TRUE(w->IsPaused());
        return true;
      },
      // A tick passes the pause on to the slot; a pause that never arrives
      // is seen as such after half a minute.
      [&](frmConverting* w) {
        childHeld = w->Run().Slot(0)->PauseRequested();
        return childHeld || GetTickCount() - afterPress > 30000;
      },
      // The runner halts the child and takes in what it wrote before.
      Wait(700),
      [&](frmConverting* w) {
        percentAtPause = w->Run().Slot(0)->Percent();
        return true;
      },
      Wait(1500),
      [&](frmConverting* w) {
        percentBeforeRelease = w->Run().Slot(0)->Percent();
        beforeRelease = GetTickCount();
        SendMessageW(w->GetDlgItem(1054), BM_CLICK, 0, 0);
        afterRelease = GetTickCount();
        EXPECT_FALSE(w->IsPaused());
        return true;
      },
      [&](frmConverting* w) {
        const uint32_t moved = w->Run().StartTick() - startBefore;
        EXPECT_GE(moved, (uint32_t)(beforeRelease - afterPress));
        EXPECT_LE(moved, (uint32_t)(afterRelease - beforePress));
        // The waits above held the pause for 2.2 s at least.
        EXPECT_GE(moved, 2000u);
        return true;
      },
      // The child goes on after the release.
      [&](frmConverting* w) { return !w->Run().Slot(0)->PauseRequested(); }};
  for (const Step& s : CancelSteps()) steps.push_back(s);
  size_t reached = 0;
  frmConverting* window = Run(L"CmdSlow", steps, reached);
  EXPECT_EQ(reached, steps.size());
  EXPECT_TRUE(childHeld);
  EXPECT_EQ(percentAtPause, percentBeforeRelease) << "a halted child reports no progress";
  EXPECT_TRUE(power.asked.empty());
  delete window;
}

TEST_F(ConversionCommands, RaisingTheEncoderCountStartsMoreJobs) {
  AddClips(4, 30.0);
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  if (si.dwNumberOfProcessors < 4) GTEST_SKIP() << "fewer than 4 processors";
  int busyAfter = 0;
  int32_t rowsAfter = 0;
  bool rowsShown = false;
  std::vector<Step> steps = {
      WaitBusy(2),
      [&](frmConverting* w) {
        EXPECT_EQ(w->Run().WantedEncoders(), 2);
        EXPECT_EQ(w->Run().RowsInUse(), 2);
        EXPECT_TRUE(w->Run().Slot(2)->RowHidden());
        Command(w, 12344 + 4);
        EXPECT_EQ(w->Run().WantedEncoders(), 4);
        return true;
      },
      WaitBusy(4),
      [&](frmConverting* w) {
        rowsAfter = w->Run().RowsInUse();
        rowsShown = !w->Run().Slot(2)->RowHidden() && !w->Run().Slot(3)->RowHidden() &&
                    IsWindowVisible(GetDlgItem(w->hwnd, RowStatusControlId(3)));
        for (int i = 0; i < kEncoderSlotCount; ++i) busyAfter += w->Run().Slot(i)->Busy() ? 1 : 0;
        EXPECT_EQ(w->Run().NextJob(), 4);
        return true;
      },
      Wait(ShotHoldMs())};
  for (const Step& s : CancelSteps()) steps.push_back(s);
  size_t reached = 0;
  frmConverting* window = Run(L"CmdSlow", steps, reached);
  EXPECT_EQ(reached, steps.size());
  EXPECT_EQ(rowsAfter, 4);
  EXPECT_TRUE(rowsShown);
  EXPECT_EQ(busyAfter, 4);
  delete window;
}

// "Using 1 Encoder" chosen while two jobs run: both run to their end, and
// the second slot takes no job after its own; its row stays shown.
TEST_F(ConversionCommands, LoweringTheEncoderCountLetsRunningJobsFinish) {
  AddClips(5, 2.0);
  std::wstring secondSlotJob;
  int32_t nextAtLowering = -1;
  std::wstring secondSlotAtEnd;
  int32_t secondSlotDone = 0, rowsAtEnd = 0, wantedAtEnd = 0, filesAtEnd = 0;
  bool secondRowShown = false;
  int64_t errorsAtEnd = -1;
  std::vector<Step> steps = {
      [&](frmConverting* w) {
        // In one step: no tick can hand out a job between the look and the
        // command.
        ConversionRun& run = w->Run();
        // A run that ended unseen fails below instead of waiting here.
        if (run.State() == kStateFinished) return true;
        if (run.State() != kStateConverting || !run.Slot(0)->Busy() || !run.Slot(1)->Busy())
          return false;
        secondSlotJob = run.Slot(1)->JobSourcePath().GetText();
        nextAtLowering = run.NextJob();
        Command(w, 12344 + 1);
        return true;
      },
      [](frmConverting* w) { return w->Run().State() == kStateFinished; },
      [&](frmConverting* w) {
        ConversionRun& run = w->Run();
        secondSlotAtEnd = run.Slot(1)->JobSourcePath().GetText();
        secondSlotDone = run.Slot(1)->Done() ? 1 : 0;
        rowsAtEnd = run.RowsInUse();
        wantedAtEnd = run.WantedEncoders();
        filesAtEnd = run.CurrentFileNumber();
        errorsAtEnd = run.ErrorResults().GetCount();
        secondRowShown = IsWindowVisible(GetDlgItem(w->hwnd, RowStatusControlId(1))) != 0;
        Command(w, IDCANCEL);  // Esc closes the finished run
        return true;
      }};
  size_t reached = 0;
  frmConverting* window = Run(L"CmdFast", steps, reached);
  EXPECT_EQ(reached, steps.size());
  EXPECT_EQ(nextAtLowering, 2);
  EXPECT_EQ(secondSlotAtEnd, secondSlotJob) << "no job went to the second slot after its own";
  EXPECT_EQ(secondSlotDone, 1);
  EXPECT_EQ(wantedAtEnd, 1);
  EXPECT_EQ(rowsAtEnd, 2);
  EXPECT_TRUE(secondRowShown);
  EXPECT_EQ(filesAtEnd, 1 + 5);
  EXPECT_EQ(errorsAtEnd, 0);
  for (int i = 0; i < 5; ++i)
    EXPECT_TRUE(trvtest::FileExists(dir / (L"clip " + std::to_wstring(i) + L".mkv"))) << i;
  delete window;
}

// The records the pre-scan has examined so far.
int32_t ScannedRecords(frmConverting* w) {
  int32_t n = 0;
  for (int64_t i = 0; i < w->Run().SourceCount(); ++i)
    if (ReadScanLevel(*w->Run().Source(i)) != 0) ++n;
  return n;
}

// Pause pressed while the sources are examined: the pre-scan waits between
// files and the examining line stands still; released, the examination
// goes on and the run converts every file.
TEST_F(ConversionCommands, PauseDuringExaminationHoldsThePrescan) {
  // More files than the pre-scan examines at once, so that the pause finds
  // some of them still to do.
  const int kClips = kMaxPrescanProbes + 4;
  AddClips(kClips, 1.0);
  // A naming template with a tag makes the pre-scan ask ffprobe about each
  // file, so that the examination lasts long enough to be paused.
  ASSERT_TRUE(WriteCodecDword(L"CmdFast", kCodecOutputMode, kOutputRootAndNaming));
  ASSERT_TRUE(WriteCodecString(L"CmdFast", kCodecOutputRoot, dir.Path().c_str()));
  ASSERT_TRUE(WriteCodecString(L"CmdFast", kCodecDynamicNaming, L"[origfilename][title]"));
  int32_t examinedAtHold = -1, examinedLater = -1;
  std::wstring statusAtHold, statusLater;
  uint32_t stateLater = 99;
  int heldTicks = 0;
  DWORD pausedAt = 0;
  bool waitSeen = false;
  std::vector<Step> steps = {
      [&](frmConverting* w) {
        if (w->Run().State() != kStateExamining) return false;
        SendMessageW(w->GetDlgItem(1054), BM_CLICK, 0, 0);
        pausedAt = GetTickCount();
        return true;
      },
      [&](frmConverting* w) {
        // The pre-scan has reached its wait: from here nothing is examined.
        // (A pre-scan that never waits fails below instead of holding here.)
        waitSeen = w->Run().PrescanWaiting();
        if (!waitSeen && GetTickCount() - pausedAt < 30000) return false;
        examinedAtHold = ScannedRecords(w);
        statusAtHold = convtest::WindowText(GetDlgItem(w->hwnd, 1013));
        return true;
      },
      [&](frmConverting* w) {
        // Several of the window's ticks pass while paused.
        return ++heldTicks >= 8;
      },
      [&](frmConverting* w) {
        examinedLater = ScannedRecords(w);
        statusLater = convtest::WindowText(GetDlgItem(w->hwnd, 1013));
        stateLater = w->Run().State();
        EXPECT_TRUE(w->Run().PrescanWaiting());
        SendMessageW(w->GetDlgItem(1054), BM_CLICK, 0, 0);
        return true;
      },
      [](frmConverting* w) { return w->Run().State() == kStateFinished; },
      [](frmConverting* w) {
        Command(w, IDCANCEL);
        return true;
      }};
  size_t reached = 0;
  frmConverting* window = Run(L"CmdFast", steps, reached);
  EXPECT_EQ(reached, steps.size());
  EXPECT_TRUE(waitSeen);
  EXPECT_LT(examinedAtHold, kClips) << "paused before the examination ended";
  EXPECT_EQ(examinedLater, examinedAtHold);
  EXPECT_EQ(statusLater, statusAtHold);
  EXPECT_EQ(stateLater, (uint32_t)kStateExamining);
  EXPECT_EQ(window->Run().ExaminedCount(), kClips);
  EXPECT_EQ(window->Run().CurrentFileNumber(), 1 + kClips);
  EXPECT_EQ(window->Run().ErrorResults().GetCount(), 0);
  for (int64_t i = 0; i < list.GetCount(); ++i) EXPECT_EQ(list.GetAt(i)->scanLevel, 2) << i;
  delete window;
}

// A run without errors and without "Skip Finished Message" stays open at
// 100 % with its finished texts until Esc (or Finish) closes it.
TEST_F(ConversionCommands, FinishedRunWaitsForEsc) {
  AddClips(2, 2.0);
  RegWriteDword(50, L"Wkv-X", HKEY_CURRENT_USER, kProductKey);
  RegWriteDword(60, L"Wkv-Y", HKEY_CURRENT_USER, kProductKey);
  std::wstring title, status, finishText;
  int32_t progress = 0;
  bool pauseEnabled = true;
  std::vector<Step> steps = {
      [](frmConverting* w) { return w->Run().State() == kStateFinished; }, Wait(300 + ShotHoldMs()),
      [&](frmConverting* w) {
        title = convtest::WindowText(w->hwnd);
        status = convtest::WindowText(GetDlgItem(w->hwnd, 1013));
        finishText = convtest::WindowText(GetDlgItem(w->hwnd, 1055));
        progress = w->Run().OverallProgress();
        pauseEnabled = IsWindowEnabled(GetDlgItem(w->hwnd, 1054)) != 0;
        RECT r;
        GetWindowRect(w->hwnd, &r);
        SetWindowPos(w->hwnd, nullptr, r.left + 7, r.top + 9, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        Command(w, IDCANCEL);  // Esc
        return true;
      }};
  size_t reached = 0;
  frmConverting* window = Run(L"CmdFast", steps, reached);
  EXPECT_EQ(reached, steps.size());
  EXPECT_EQ(title, L"[Finished] Trevalo Halberon");
  EXPECT_EQ(status.rfind(L"Completed in ", 0), 0u) << (const char*)XString(status.c_str()).GetAnsi();
  EXPECT_EQ(finishText, L"Finish");
  EXPECT_EQ(progress, 10000);
  EXPECT_FALSE(pauseEnabled);
  EXPECT_EQ(window->Run().ErrorResults().GetCount(), 0);
  // The stored position was used at the start and the moved one stored.
  EXPECT_EQ(ReadProductDword(L"Wkv-X"), 57u);
  EXPECT_EQ(ReadProductDword(L"Wkv-Y"), 69u);
  EXPECT_TRUE(power.asked.empty());
  for (int i = 0; i < 2; ++i)
    EXPECT_TRUE(trvtest::FileExists(dir / (L"clip " + std::to_wstring(i) + L".mkv")));
  delete window;
}

}  // namespace
