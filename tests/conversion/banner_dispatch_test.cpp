// The conversion window's banner buttons and how soon jobs go out: the close
// and help buttons sit on the banner's right end with their strips and no tab
// stop, the close button asks the cancel question of a running run, the first
// jobs start in the tick that builds them, and a job that ends is followed by
// the next one in the tick that collects it.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "CodecDiscovery.h"
#include "CodecSettings.h"
#include "ConversionWindow.h"
#include "ConversionWindowDriver.h"
#include "Registry.h"
#include "TestSupport.h"

namespace {

using convtest::SavedDword;

// A run whose encoder program is missing: every job fails at once, and the
// window closes by itself at the end without showing the errors.
class BannerAndDispatch : public ::testing::Test {
 protected:
  trvtest::ScratchDir dir{L"convbanner"};
  XString savedRoot;
  HKEY savedHive = nullptr;
  std::wstring suffix;
  SavedDword skip{L"WkvSkipedFinish"}, x{L"Wkv-X"}, y{L"Wkv-Y"}, noErrors{L"Wkv-NoDisplayError"};
  XKeyedList<SourceFileRecord> list;

  void SetUp() override {
    savedRoot = GetRegistryRootPath();
    savedHive = GetRegistryDefaultHive();
    SetRegistryRoot(HKEY_CURRENT_USER, convtest::kProductKey);
    suffix = L"BannerTest-" + std::to_wstring(GetCurrentProcessId());
    profileSuffix = suffix.c_str();
    RegWriteDword(1, L"WkvSkipedFinish", HKEY_CURRENT_USER, convtest::kProductKey);
    RegWriteDword(1, L"Wkv-NoDisplayError", HKEY_CURRENT_USER, convtest::kProductKey);
    SetMediaProgramFolder(dir.Path().c_str());
    CreateDirectoryW((dir / L"encoder").c_str(), nullptr);
    CreateDirectoryW((dir / L"encoder\\GoneEnc").c_str(), nullptr);
    trvtest::WriteBytes(dir / L"encoder\\GoneEnc\\encoder.txt", "[codec]\r\n.mp4\r\nffmpeg.exe\r\n");
    ASSERT_TRUE(WriteCodecString(L"GoneEnc", kCodecEncoderSettings, L" -cli_cmd=\"-an\""));
    CurrentCodecName = L"GoneEnc";
  }
  void TearDown() override {
    DeleteKeyTree(HKEY_CURRENT_USER, L"Software\\Morvane\\TrevaloVideo\\WkvCodec", L"GoneEnc");
    profileSuffix = L"";
    CurrentCodecName = L"";
    SetMediaProgramFolder(nullptr);
    SetRegistryRoot(savedHive, savedRoot.GetText());
  }
  void AddSources(int count) {
    for (int i = 0; i < count; ++i) {
      std::wstring path = dir / (L"source " + std::to_wstring(i) + L".avi");
      ASSERT_TRUE(trvtest::WriteBytes(path, std::string(1000, 'v')));
      list.AddNew()->path = path.c_str();
    }
  }
};

double NowMs() {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return (double)c.QuadPart * 1000.0 / (double)f.QuadPart;
}

// One change of the counters a poller thread saw.
struct Sample {
  double at;
  uint32_t state;
  int32_t nextJob;
  int32_t fileNumber;
};

// What the window looked like as each of its state-timer ticks began: read
// on the UI thread by a message hook, before the tick runs.
struct TickLook {
  double at;
  uint32_t state;
  int32_t nextJob;
  int32_t idleRows;  // rows that may take a job and have none
};
std::vector<TickLook>* g_ticks = nullptr;

LRESULT CALLBACK TickHook(int code, WPARAM wp, LPARAM lp) {
  const MSG* m = reinterpret_cast<const MSG*>(lp);
  if (code == HC_ACTION && wp == PM_REMOVE && m->message == WM_TIMER && m->wParam == 1 &&
      g_ticks) {
    frmConverting* w = convtest::OpenConversionWindow();
    if (w && m->hwnd == w->hwnd) {
      int32_t idle = 0;
      for (int32_t i = 0; i < w->wantedEncoders && i < w->rowsInUse && i < w->slots.GetCount();
           ++i)
        if (!w->slots.GetAt(i)->busy) ++idle;
      g_ticks->push_back({NowMs(), w->state, w->nextJob, idle});
    }
  }
  return CallNextHookEx(nullptr, code, wp, lp);
}

TEST_F(BannerAndDispatch, JobsStartInTheTickThatBuildsOrFreesThem) {
  std::vector<TickLook> ticks;
  g_ticks = &ticks;
  HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, TickHook, nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  const int kJobs = 8;
  AddSources(kJobs);
  // Another thread watches the counters every millisecond; they are whole
  // aligned words written by the UI thread only.
  std::atomic<bool> stop{false};
  std::vector<Sample> samples;
  std::thread poller([&] {
    frmConverting* w = nullptr;
    Sample last = {0, 0xFFFFFFFF, -1, -1};
    while (!stop) {
      if (!w) w = convtest::OpenConversionWindow();
      if (w) {
        Sample s = {NowMs(), *(volatile uint32_t*)&w->state, *(volatile int32_t*)&w->nextJob,
                    *(volatile int32_t*)&w->currentFileNumber};
        if (s.state != last.state || s.nextJob != last.nextJob || s.fileNumber != last.fileNumber)
          samples.push_back(s);
        last = s;
      }
      Sleep(1);
    }
  });
  frmConverting* window = new frmConverting(list);
  stop = true;
  poller.join();
  UnhookWindowsHookEx(hook);
  g_ticks = nullptr;
  ASSERT_EQ(window->state, (uint32_t)kStateFinished);
  ASSERT_EQ(window->nextJob, kJobs);
  ASSERT_EQ(window->currentFileNumber, 1 + kJobs);
  const int32_t encoders = window->wantedEncoders;
  delete window;

  double converting = -1, firstStart = -1;
  double worstFreedToStart = 0;
  double lastCollect = -1;
  int32_t lastFile = 1, lastNext = 0;
  for (const Sample& s : samples) {
    std::printf("  %9.1f ms state %u next %d file %d\n", s.at - samples.front().at, s.state,
                s.nextJob, s.fileNumber);
    if (converting < 0 && s.state == kStateConverting) converting = s.at;
    if (firstStart < 0 && s.nextJob > 0) firstStart = s.at;
    if (s.fileNumber > lastFile) lastCollect = s.at;
    // A start that follows a collection while jobs were waiting.
    if (s.nextJob > lastNext && lastCollect >= 0 && lastNext >= encoders) {
      if (s.at - lastCollect > worstFreedToStart) worstFreedToStart = s.at - lastCollect;
      lastCollect = -1;
    }
    lastFile = s.fileNumber;
    lastNext = s.nextJob;
  }
  ASSERT_GE(converting, 0);
  ASSERT_GE(firstStart, 0);
  std::printf("  built to first start %.1f ms; collected to next start, worst %.1f ms\n",
              firstStart - converting, worstFreedToStart);
  // No tick may begin with jobs waiting and a row free to take one: the
  // tick that built the jobs or freed the row has handed one out already.
  ASSERT_GT(ticks.size(), 2u);
  int waitedTicks = 0;
  for (const TickLook& t : ticks) {
    std::printf("  tick %9.1f ms state %u next %d idle rows %d\n", t.at - samples.front().at,
                t.state, t.nextJob, t.idleRows);
    if (t.state == kStateConverting && t.nextJob < kJobs && t.idleRows > 0) ++waitedTicks;
  }
  EXPECT_EQ(waitedTicks, 0);
}

// Finds the question box the window shows (from another thread) and answers it.
struct BoxAnswerer {
  HWND owner = nullptr;
  DWORD uiThread = 0;
  std::wstring text;
  std::atomic<bool> answered{false};
  std::atomic<bool> stop{false};
  void Run() {
    while (!stop && !answered) {
      struct Search {
        HWND owner, found;
      } s = {owner, nullptr};
      EnumThreadWindows(
          uiThread,
          [](HWND w, LPARAM p) -> BOOL {
            Search* s = reinterpret_cast<Search*>(p);
            wchar_t cls[16] = {};
            GetClassNameW(w, cls, 16);
            if (lstrcmpW(cls, L"#32770") == 0 && GetWindow(w, GW_OWNER) == s->owner &&
                IsWindowVisible(w)) {
              s->found = w;
              return FALSE;
            }
            return TRUE;
          },
          reinterpret_cast<LPARAM>(&s));
      if (s.found) {
        if (HWND label = GetDlgItem(s.found, 0xFFFF)) text = convtest::WindowText(label);
        PostMessageW(s.found, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED), 0);
        answered = true;
      }
      Sleep(10);
    }
  }
};

TEST_F(BannerAndDispatch, BannerButtonsAndTheCloseQuestion) {
  AddSources(3);
  struct Seen {
    bool checked = false;
    HWND close = nullptr, help = nullptr;
    RECT closeRect = {}, helpRect = {};
    int expectedCloseX = 0, expectedHelpX = 0;
    LONG_PTR closeStyle = 0, helpStyle = 0;
    int closeFrameWidth = 0, helpFrameWidth = 0;
    int64_t groupCount = 0;
    bool parentIsWindow = false;
    uint32_t stateAtClick = 0;
  } seen;
  BoxAnswerer answerer;
  std::thread answering;
  convtest::UiTicker step(
      [&] {
        frmConverting* w = convtest::OpenConversionWindow();
        if (!w) return false;
        // Held: the run stays where it is while the buttons are looked at.
        if (!w->IsPaused()) SendMessageW(w->GetDlgItem(1054), BM_CLICK, 0, 0);
        seen.checked = true;
        seen.close = w->_CmdClose.hwnd;
        seen.help = w->_cmdHelp.hwnd;
        if (seen.close) {
          GetWindowRect(seen.close, &seen.closeRect);
          MapWindowPoints(nullptr, w->hwnd, (POINT*)&seen.closeRect, 2);
          seen.closeStyle = GetWindowLongPtrW(seen.close, GWL_STYLE);
          seen.parentIsWindow = GetParent(seen.close) == w->hwnd;
        }
        if (seen.help) {
          GetWindowRect(seen.help, &seen.helpRect);
          MapWindowPoints(nullptr, w->hwnd, (POINT*)&seen.helpRect, 2);
          seen.helpStyle = GetWindowLongPtrW(seen.help, GWL_STYLE);
        }
        seen.closeFrameWidth = w->_CmdClose.frameWidth;
        seen.helpFrameWidth = w->_cmdHelp.frameWidth;
        seen.groupCount = w->bannerButtons.buttons.count;
        RECT client, units = {0, 0, 20, 0}, units36 = {0, 0, 36, 0};
        GetClientRect(w->hwnd, &client);
        MapDialogRect(w->hwnd, &units);
        MapDialogRect(w->hwnd, &units36);
        seen.expectedCloseX = client.right - units.right;
        seen.expectedHelpX = client.right - units36.right;
        seen.stateAtClick = w->state;
        answerer.owner = w->hwnd;
        answerer.uiThread = GetCurrentThreadId();
        answering = std::thread([&] { answerer.Run(); });
        // As a click on the button does; the question box pumps inside.
        w->_CmdClose.OnClick(0);
        return true;
      },
      10);
  const DWORD start = GetTickCount();
  frmConverting* window = new frmConverting(list);
  answerer.stop = true;
  if (answering.joinable()) answering.join();
  EXPECT_LT(GetTickCount() - start, 20000u);

  ASSERT_TRUE(seen.checked);
  ASSERT_NE(seen.close, nullptr);
  ASSERT_NE(seen.help, nullptr);
  EXPECT_TRUE(seen.parentIsWindow);
  EXPECT_EQ(seen.groupCount, 2);
  // Both strips were found: a frame is as wide as the strip says.
  EXPECT_GT(seen.closeFrameWidth, 0);
  EXPECT_GT(seen.helpFrameWidth, 0);
  EXPECT_EQ(seen.closeRect.left, seen.expectedCloseX);
  EXPECT_EQ(seen.helpRect.left, seen.expectedHelpX);
  EXPECT_EQ(seen.closeRect.top, 5);
  EXPECT_EQ(seen.helpRect.top, 5);
  EXPECT_TRUE(seen.closeStyle & WS_VISIBLE);
  EXPECT_FALSE(seen.closeStyle & WS_TABSTOP);
  EXPECT_FALSE(seen.helpStyle & WS_TABSTOP);
  // The run was not over: the button asked, and Yes cancelled it.
  EXPECT_NE(seen.stateAtClick, (uint32_t)kStateFinished);
  EXPECT_TRUE(answerer.answered);
  EXPECT_EQ(answerer.text, L"Cancel Conversion?");
  EXPECT_EQ(window->state, (uint32_t)kStateCancelling);
  // The buttons went with the window.
  EXPECT_EQ(window->bannerButtons.buttons.count, 0);
  EXPECT_FALSE(IsWindow(seen.close));
  delete window;
}

}  // namespace
