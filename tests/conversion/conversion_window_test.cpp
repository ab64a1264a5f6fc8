// The conversion window over real source files and stored settings, with an
// encoder whose program is missing so that every job fails at once: the
// number of simultaneous encoders and the rows shown, the jobs built in list
// order, every job handed to a slot and its error collected, and the window
// ending by itself.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "CodecDiscovery.h"
#include "CodecSettings.h"
#include "ConversionWindow.h"
#include "OptionString.h"
#include "Registry.h"
#include "TestSupport.h"

namespace {

// The fixtures pass this path to SetRegistryRoot and also write values under it directly, so the
// window and the tests see the same settings. The clean-up code spells the path out again with
// WkvCodec added; the two have to change together.
constexpr const wchar_t* kProductKey = L"Software\\Morvane\\TrevaloVideo";

// A product-key DWORD put back as it was.
class SavedDword {
 public:
  explicit SavedDword(const wchar_t* name) : name_(name) {
    DWORD size = sizeof value_;
    present_ = RegGetValueW(HKEY_CURRENT_USER, kProductKey, name, RRF_RT_REG_DWORD, nullptr,
                            &value_, &size) == ERROR_SUCCESS;
  }
  // A value that was absent is deleted again rather than written as 0, since a stored 0 and a
  // missing value can mean different things to the program.
  ~SavedDword() {
    if (present_)
      RegWriteDword(value_, name_, HKEY_CURRENT_USER, kProductKey);
    else
      RegDeleteKeyValueW(HKEY_CURRENT_USER, kProductKey, name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive this object; the string literals used here
  // do.
  const wchar_t* name_;
  DWORD value_ = 0;
  bool present_ = false;
};

// The number of entries in skips is the number of source files, and jobSources needs one entry for
// each of the expected jobs because the test indexes it up to that count.
struct WindowCase {
  const char* name;
  const wchar_t* encoder;            // the codec entry
  const wchar_t* settings;           // its stored "Wkv_CLI"
  std::vector<uint32_t> skips;       // one source file per entry
  int32_t wanted;                    // simultaneous encoders
  int32_t jobs;
  std::vector<int> jobSources;       // source of each job, in order
};

// In SkippedFilesGetNoJob the skips {1, 0, 1} leave only source 1, hence one job with source index
// 1. In MultiEncoderTwoSubsOneFile the single source goes to both sub-encoders, hence two jobs
// that both name source 0.
const WindowCase kWindowCases[] = {
    {"OneFileOneEncoderShowsNoRow", L"WinEnc", L" -cli_cmd=\"-an\"", {0}, 1, 1, {0}},
    {"ThreeFilesDefaultTwo", L"WinEnc", L" -cli_cmd=\"-an\"", {0, 0, 0}, 2, 3, {0, 1, 2}},
    {"SkippedFilesGetNoJob", L"WinEnc", L" -cli_cmd=\"-an\"", {1, 0, 1}, 1, 1, {1}},
    {"MultiEncoderTwoSubsOneFile", L"[Tandrel]",
     L" -enc1=\"WinEnc= -cli_cmd={mqt}-an{mqt}\" -enc2=\"WinEnc= -cli_cmd={mqt}-sn{mqt}\""
     L" -encMopt1=\" -tofolder={mqt}%DIR%{mqt} -dynamic={mqt}[origfilename]{mqt}\""
     L" -encMopt2=\" -tofolder={mqt}%DIR%{mqt} -dynamic={mqt}[origfilename]{mqt}\"", {0}, 2,
     2, {0, 0}},
    {"EveryFileSkippedEndsAtOnce", L"WinEnc", L" -cli_cmd=\"-an\"", {1, 1}, 2, 0, {}},
};

class ConversionWindowRun : public ::testing::TestWithParam<WindowCase> {
 protected:
  trvtest::ScratchDir dir{L"convwin"};
  XString savedRoot;
  HKEY savedHive = nullptr;
  std::wstring suffix;
  // These read the stored values when the fixture is constructed, before SetUp writes, and put
  // them back when it is destroyed, after TearDown. The test sets neither Wkv-X nor Wkv-Y; saving
  // them undoes whatever a run leaves there.
  SavedDword skip{L"WkvSkipedFinish"}, x{L"Wkv-X"}, y{L"Wkv-Y"}, noErrors{L"Wkv-NoDisplayError"};

  void SetUp() override {
    savedRoot = GetRegistryRootPath();
    savedHive = GetRegistryDefaultHive();
    SetRegistryRoot(HKEY_CURRENT_USER, kProductKey);
    // The process id keeps two test processes running at the same time from sharing a suffix.
    suffix = L"WindowTest-" + std::to_wstring(GetCurrentProcessId());
    profileSuffix = suffix.c_str();
    // Both values are written outright, so that the settings of whoever runs the test do not
    // decide how the run ends.
    RegWriteDword(1, L"WkvSkipedFinish", HKEY_CURRENT_USER, kProductKey);
    RegWriteDword(0, L"Wkv-NoDisplayError", HKEY_CURRENT_USER, kProductKey);
    // The encoder's description names a program that is not there.
    SetMediaProgramFolder(dir.Path().c_str());
    // CreateDirectoryW makes one level at a time, so the parent has to come first.
    CreateDirectoryW((dir / L"encoder").c_str(), nullptr);
    CreateDirectoryW((dir / L"encoder\\WinEnc").c_str(), nullptr);
    trvtest::WriteBytes(dir / L"encoder\\WinEnc\\encoder.txt", "[codec]\r\n.mp4\r\nffmpeg.exe\r\n");
  }
  void TearDown() override {
    const WindowCase& c = GetParam();
    DeleteKeyTree(HKEY_CURRENT_USER, L"Software\\Morvane\\TrevaloVideo\\WkvCodec", c.encoder);
    profileSuffix = L"";
    CurrentCodecName = L"";
    SetMediaProgramFolder(nullptr);
    SetRegistryRoot(savedHive, savedRoot.GetText());
  }
};

TEST_P(ConversionWindowRun, BuildsDispatchesCollectsAndEnds) {
  const WindowCase& c = GetParam();
  std::wstring settings = c.settings;
  // Each pass replaces one placeholder, 5 characters long, and searches again from the start. The
  // multi-encoder settings hold two, so they take two passes; the other cases never enter the
  // loop.
  for (size_t at; (at = settings.find(L"%DIR%")) != std::wstring::npos;)
    settings.replace(at, 5, dir.Path());
  ASSERT_TRUE(WriteCodecString(c.encoder, kCodecEncoderSettings, settings.c_str()));
  CurrentCodecName = c.encoder;

  XKeyedList<SourceFileRecord> list;
  for (size_t i = 0; i < c.skips.size(); ++i) {
    std::wstring path = dir / (L"source " + std::to_wstring(i) + L".avi");
    // The sources differ in size, 1000, 2000 and 3000 bytes, so a total built from the wrong
    // sources does not match by chance.
    ASSERT_TRUE(trvtest::WriteBytes(path, std::string(1000 * (i + 1), 'v')));
    SourceFileRecord* r = list.AddNew();
    r->path = path.c_str();
    r->skip = c.skips[i];
  }

  const DWORD start = GetTickCount();
  // The constructor returns only when the run is over, so everything below looks at the final
  // state. The time is compared afterwards and therefore cannot stop a run that hangs.
  frmConverting* window = new frmConverting(list);
  EXPECT_LT(GetTickCount() - start, 30000u);

  EXPECT_EQ(window->wantedEncoders, c.wanted);
  EXPECT_EQ(window->rowsInUse, c.wanted);
  ASSERT_EQ(window->slots.GetCount(), 16);
  for (int i = 0; i < 16; ++i) {
    // A single encoder shows no row although rowsInUse is 1. With two wanted, rows 0 and 1 are
    // shown and rows 2 to 15 stay hidden.
    const bool shown = c.wanted > 1 && i < c.wanted;
    EXPECT_EQ(window->slots.GetAt(i)->hidden, shown ? 0 : 1) << "row " << i;
  }
  EXPECT_EQ(window->state, (uint32_t)kStateFinished);
  EXPECT_EQ(window->jobCount, c.jobs);
  // An assertion rather than an expectation, because the loop below indexes the jobs up to the
  // expected count.
  ASSERT_EQ(window->jobs.GetCount(), (int64_t)c.jobs);
  uint64_t work = 0;
  for (int i = 0; i < c.jobs; ++i) {
    const RunJob* job = window->jobs.GetAt(i);
    EXPECT_EQ(job->sourceIndex, c.jobSources[i]);
    EXPECT_STREQ(job->encoderName.GetText(), L"WinEnc");
    // No output location stored: beside the source, under its name (the
    // sub-encoders name the same place through their output options).
    std::wstring expected = dir / (L"source " + std::to_wstring(c.jobSources[i]) + L".mp4");
    EXPECT_STREQ(job->destination.GetText(), expected.c_str());
    // Added once per job, not once per source: a file that goes to two sub-encoders counts twice.
    work += list.GetAt(job->sourceIndex)->fileSize;
  }
  EXPECT_EQ(window->totalWork, (int64_t)work);
  EXPECT_EQ(window->nextJob, c.jobs);
  // Every job reached a slot, failed there and was collected once.
  EXPECT_EQ(window->currentFileNumber, 1 + c.jobs);
  EXPECT_EQ(window->errorResults.GetCount(), (int64_t)c.jobs);
  for (int64_t i = 0; i < window->errorResults.GetCount(); ++i) {
    EXPECT_GT(window->errorResults.GetAt(i)->lines.GetCount(), 0);
    // An error result carries the name derived from the profile entry, whereas the jobs checked
    // above carry the name of the encoder that runs them.
    EXPECT_STREQ(window->errorResults.GetAt(i)->encoderName.GetText(),
                 EncoderFromProfileEntry(c.encoder).GetText());
  }
  // Skipped sources are included, so even the case without jobs must leave a scan level on both
  // files.
  for (int64_t i = 0; i < list.GetCount(); ++i) EXPECT_NE(ReadScanLevel(*list.GetAt(i)), 0);
  delete window;
}

INSTANTIATE_TEST_SUITE_P(Cases, ConversionWindowRun, ::testing::ValuesIn(kWindowCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProductTitle, OemFileAddsItsFirstLine) {
  XString folder;
  GetProgramFolder(folder);
  const std::wstring oem = std::wstring(folder.GetText()) + L"OEM.txt";
  // Stops before anything is written, so that a file already there is neither overwritten nor
  // deleted by this test.
  ASSERT_FALSE(trvtest::FileExists(oem)) << "the program folder has an OEM.txt of its own";
  EXPECT_STREQ(GetProductTitle().GetText(), L"Trevalo Halberon");
  const std::wstring text = L"\uFEFFAcme Video Edition\r\nsecond line\r\n";
  // The file is written as UTF-16 with a byte order mark; a wchar_t is two bytes on Windows, hence
  // the doubled size. The title must pick it up in the same process that just asked without it.
  ASSERT_TRUE(trvtest::WriteBytes(oem, std::string((const char*)text.c_str(), text.size() * 2)));
  EXPECT_STREQ(GetProductTitle().GetText(), L"Trevalo Halberon: Acme Video Edition");
  DeleteFileW(oem.c_str());
}

}  // namespace

namespace {

// Cancelling a run while a real ffmpeg child converts: the window asks the
// slot to stop, the child goes, nothing is left under the destination name
// or beside it, and the window closes by itself.
struct CancelProbe {
  DWORD busySince = 0;
  bool closed = false;
  uint32_t stateAtClose = 0;
};
// A timer callback gets no pointer of the caller's, so the probe is reached through this global.
// It must be set for as long as the timer runs.
CancelProbe* g_cancelProbe = nullptr;

void CALLBACK CancelWhenBusy(HWND, UINT, UINT_PTR, DWORD) {
  XMutexLock lock(WindowListMutex());
  for (int64_t i = 0; i < WindowList().count; ++i) {
    // The list can hold windows of other classes; the dynamic_cast gives null for them and the
    // next line passes over them.
    frmConverting* w = dynamic_cast<frmConverting*>(static_cast<XWindow*>(WindowList().data[i]));
    if (!w || !w->hwnd || g_cancelProbe->closed) continue;
    if (w->state != kStateConverting || !w->slots.GetAt(0)->busy) continue;
    if (!g_cancelProbe->busySince) g_cancelProbe->busySince = GetTickCount();
    // Counted from the first tick that saw slot 0 busy, which gives the child time to get going.
    // The unsigned difference stays right when GetTickCount wraps.
    if (GetTickCount() - g_cancelProbe->busySince < 1500) continue;
    g_cancelProbe->stateAtClose = w->state;
    g_cancelProbe->closed = true;
    // Posted, not sent: the close is handled after this callback has returned and released the
    // window list's mutex. The closed flag set above keeps later ticks from posting a second one.
    PostMessageW(w->hwnd, WM_CLOSE, 0, 0);
  }
}

TEST(ConversionWindowCancel, CancelEndsTheChildAndLeavesNoOutput) {
  trvtest::ScratchDir dir(L"convcancel");
  const XString savedRoot = GetRegistryRootPath();
  HKEY savedHive = GetRegistryDefaultHive();
  SetRegistryRoot(HKEY_CURRENT_USER, kProductKey);
  SavedDword skip(L"WkvSkipedFinish"), x(L"Wkv-X"), y(L"Wkv-Y");
  // The parameterised runs set 1 here; with 0 the window still has to end by itself after the
  // cancel.
  RegWriteDword(0, L"WkvSkipedFinish", HKEY_CURRENT_USER, kProductKey);
  const std::wstring suffix = L"CancelTest-" + std::to_wstring(GetCurrentProcessId());
  profileSuffix = suffix.c_str();

  const std::wstring ffmpeg = dir / L"ffmpeg.exe";
  const std::wstring tools = trvtest::ToolsDir() + L"ffmpeg.exe";
  // A hard link avoids copying the program but works only within one volume; the copy covers the
  // other case.
  ASSERT_TRUE(CreateHardLinkW(ffmpeg.c_str(), tools.c_str(), nullptr) ||
              CopyFileW(tools.c_str(), ffmpeg.c_str(), FALSE));
  CreateDirectoryW((dir / L"encoder").c_str(), nullptr);
  CreateDirectoryW((dir / L"encoder\\SlowEnc").c_str(), nullptr);
  trvtest::WriteBytes(dir / L"encoder\\SlowEnc\\encoder.txt", "[codec]\r\n.mkv\r\nffmpeg.exe\r\n");
  SetMediaProgramFolder(dir.Path().c_str());
  // Slow on purpose: a large frame and the slowest preset.
  ASSERT_TRUE(WriteCodecString(L"SlowEnc", kCodecEncoderSettings,
                               L" -cli_cmd=\"-vf scale=1920:1080 -c:v libx264 -preset veryslow\""));
  CurrentCodecName = L"SlowEnc";

  const std::wstring source = dir / L"long.avi";
  // The clip must keep the encoder busy beyond the 1500 ms wait. If the conversion ended sooner,
  // no close would be posted and probe.closed would stay false.
  ASSERT_TRUE(trvtest::MakeClip(source, 60.0, L"-c:v mpeg4"));
  XKeyedList<SourceFileRecord> list;
  list.AddNew()->path = source.c_str();

  CancelProbe probe;
  g_cancelProbe = &probe;
  UINT_PTR timer = SetTimer(nullptr, 0, 100, CancelWhenBusy);
  const DWORD start = GetTickCount();
  frmConverting* window = new frmConverting(list);
  const DWORD took = GetTickCount() - start;
  KillTimer(nullptr, timer);
  g_cancelProbe = nullptr;

  EXPECT_TRUE(probe.closed);
  EXPECT_EQ(probe.stateAtClose, (uint32_t)kStateConverting);
  EXPECT_EQ(window->state, (uint32_t)kStateCancelling);
  EXPECT_LT(took, 40000u);
  ASSERT_EQ(window->jobs.GetCount(), 1);
  // Copied out of the job, because the path is still needed after the window is deleted.
  const std::wstring destination = window->jobs.GetAt(0)->destination.GetText();
  EXPECT_STREQ(destination.c_str(), (dir / L"long.mkv").c_str());
  delete window;

  EXPECT_FALSE(trvtest::FileExists(destination));
  // Only what the test made is left: the source, the program and its folder.
  int entries = 0;
  // The whole folder is listed, not just the destination, so that a partial file under another
  // name is noticed too.
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((dir / L"*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::wstring n = fd.cFileName;
      if (n != L"." && n != L"..") {
        ++entries;
        EXPECT_TRUE(n == L"long.avi" || n == L"ffmpeg.exe" || n == L"encoder") << (const char*)XString(n.c_str()).GetAnsi();
      }
    } while (FindNextFileW(h, &fd));
    FindClose(h);
  }
  // The names were checked one by one above; the count also catches a missing entry or a listing
  // that failed.
  EXPECT_EQ(entries, 3);

  // There is no fixture here, so the test undoes its global settings itself; the saved DWORDs
  // follow when it leaves its scope.
  DeleteKeyTree(HKEY_CURRENT_USER, L"Software\\Morvane\\TrevaloVideo\\WkvCodec", L"SlowEnc");
  profileSuffix = L"";
  CurrentCodecName = L"";
  SetMediaProgramFolder(nullptr);
  SetRegistryRoot(savedHive, savedRoot.GetText());
}

}  // namespace
