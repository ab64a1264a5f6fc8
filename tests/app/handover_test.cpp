// The hand-over between two copies of the program, for real: this process
// plays the copy whose options window is open (it holds the named event and
// takes the hand-over file on its "timer"); handover_child.exe is a second
// copy started with a list file, which processes its own command line.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CommandLine.h"
#include "OptionString.h"
#include "Paths.h"
#include "SpecialFolders.h"
#include "TestSupport.h"

namespace {

std::string Utf16(const std::wstring& s) {
  return std::string(reinterpret_cast<const char*>(s.data()), s.size() * sizeof(wchar_t));
}

std::wstring FromUtf16(const std::string& b) {
  return std::wstring(reinterpret_cast<const wchar_t*>(b.data()), b.size() / sizeof(wchar_t));
}

std::vector<std::wstring> Paths(const XKeyedList<SourceFileRecord>& list) {
  std::vector<std::wstring> v;
  for (int64_t i = 0; i < list.GetCount(); ++i) v.push_back(list.GetAt(i)->path.GetText());
  return v;
}

std::wstring LongFolder(const std::wstring& base) {
  std::wstring p = base;
  for (int i = 0; p.size() < 300; ++i) p += std::wstring(58, wchar_t(L'k' + i)) + L"\\";
  return p;
}

std::wstring Lines(const std::vector<std::wstring>& v) {
  std::wstring s;
  for (const auto& l : v) s += l + L"\r\n";
  return s;
}

bool EventExists() {
  HANDLE h = OpenEventW(SYNCHRONIZE, FALSE, kHandOverEventName);
  if (h) CloseHandle(h);
  return h != nullptr;
}

// Application-data folder that the system does not name.
class NoAppData : public SpecialFolderQueries {
 public:
  XString ShellFolderPath(int csidl) override {
    if (csidl == kCsidlAppData) return XString();
    return SpecialFolderQueries::ShellFolderPath(csidl);
  }
};

class HandOverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    handOverFile_ = HandOverFilePath().GetText();
    ASSERT_FALSE(handOverFile_.empty());
    DeleteFileW(handOverFile_.c_str());
    ASSERT_FALSE(EventExists()) << "another options window holds the hand-over event";
    report_ = temp_ / L"report.txt";
    SetEnvironmentVariableW(L"TRV_HANDOVER_REPORT", report_.c_str());
  }
  void TearDown() override {
    optionsWindowEvent_.Close();
    DeleteFileW(handOverFile_.c_str());
    SetEnvironmentVariableW(L"TRV_HANDOVER_REPORT", nullptr);
  }

  // What the options window does when it opens.
  void OpenOptionsWindow() {
    optionsWindowEvent_.Create(kHandOverEventName);
    ASSERT_NE(optionsWindowEvent_.handle, nullptr);
    ASSERT_FALSE(optionsWindowEvent_.existed);
  }

  // Starts the second copy with the arguments; answers its exit code and
  // its report (first line "handed" or "full", then its records).
  long RunSecondCopy(const std::wstring& args, std::vector<std::wstring>* report = nullptr) {
    DeleteFileW(report_.c_str());
    long rc = trvtest::RunAndWait(L"\"" + trvtest::BinDir() + L"handover_child.exe\" " + args, 60000);
    if (report) {
      report->clear();
      std::wstring text = FromUtf16(trvtest::ReadBytes(report_));
      for (size_t at = 0; at < text.size();) {
        size_t end = text.find(L"\r\n", at);
        if (end == std::wstring::npos) end = text.size();
        report->push_back(text.substr(at, end - at));
        at = end + 2;
      }
    }
    return rc;
  }

  std::wstring WriteList(const std::wstring& name, const std::vector<std::wstring>& paths) {
    std::wstring file = temp_ / name;
    EXPECT_TRUE(trvtest::WriteBytes(file, Utf16(Lines(paths))));
    return file;
  }

  trvtest::ScratchDir temp_{L"trv-handover"};
  std::wstring handOverFile_;
  std::wstring report_;
  XEvent optionsWindowEvent_;
};

TEST_F(HandOverTest, SecondCopyHandsItsFilesToTheOpenOptionsWindow) {
  OpenOptionsWindow();
  const std::wstring longPath = LongFolder(L"D:\\Видео\\") + L"длинный клип.mkv";
  const std::wstring list =
      WriteList(L"Liste ü 日本.txt", {L"D:\\b.mp4", longPath, L"D:\\Été\\a.mp4", L"", L"D:\\listed.MP4",
                                    L"D:\\x.mp4\" -i \"D:\\y.mp4"});

  EXPECT_EQ(RunSecondCopy(L"-list_to_conv=\"" + list + L"\""), 0);
  // Handed over: the event is set, the names are in the hand-over file,
  // sorted, and the list file (a temporary one) is gone.
  EXPECT_TRUE(IsSignalled(&optionsWindowEvent_));
  EXPECT_FALSE(trvtest::FileExists(list));
  EXPECT_EQ(FromUtf16(trvtest::ReadBytes(handOverFile_)),
            Lines({L"D:\\b.mp4", L"D:\\listed.MP4", L"D:\\Été\\a.mp4", longPath}));

  // The options window's tick takes them; a listed path (any case) is not added again.
  SourceFileList files;
  files.AddNew()->path = L"d:\\LISTED.mp4";
  EXPECT_TRUE(TakeHandedOverFiles(files, optionsWindowEvent_));
  EXPECT_EQ(Paths(files), (std::vector<std::wstring>{L"d:\\LISTED.mp4", L"D:\\b.mp4",
                                                     L"D:\\Été\\a.mp4", longPath}));
  EXPECT_FALSE(IsSignalled(&optionsWindowEvent_));
  EXPECT_FALSE(trvtest::FileExists(handOverFile_));
  // The next tick finds nothing to do.
  EXPECT_FALSE(TakeHandedOverFiles(files, optionsWindowEvent_));
  EXPECT_EQ(files.GetCount(), 4);
}

TEST_F(HandOverTest, TwoHandOversBeforeATickAreTakenInOnePickUp) {
  OpenOptionsWindow();
  const std::wstring first = WriteList(L"one.txt", {L"D:\\z.mp4", L"D:\\y.mp4"});
  const std::wstring second = WriteList(L"two.txt", {L"D:\\b.mp4", L"D:\\a.mp4"});
  EXPECT_EQ(RunSecondCopy(L"-list_to_conv=\"" + first + L"\""), 0);
  EXPECT_EQ(RunSecondCopy(L"-list_to_conv=\"" + second + L"\""), 0);
  SourceFileList files;
  EXPECT_TRUE(TakeHandedOverFiles(files, optionsWindowEvent_));
  // Each block sorted, the blocks in the order they came.
  EXPECT_EQ(Paths(files),
            (std::vector<std::wstring>{L"D:\\y.mp4", L"D:\\z.mp4", L"D:\\a.mp4", L"D:\\b.mp4"}));
}

TEST_F(HandOverTest, SecondCopyRunsOnItsOwnWhenItCannotHandOver) {
  const std::vector<std::wstring> paths = {L"D:\\b.mp4", L"D:\\A.mp4"};
  const std::vector<std::wstring> loaded = {L"full", L"D:\\A.mp4", L"D:\\b.mp4"};
  const struct {
    const char* what;
    bool optionsWindow;     // the hand-over event exists
    bool fileHeld;          // the options window is reading the hand-over file
    const wchar_t* extra;   // further options
  } cases[] = {
      {"no options window anywhere", false, false, L""},
      {"another option given", true, false, L" -skip_ready_to_conv"},
      {"hand-over file held by a pick-up", true, true, L""},
  };
  for (const auto& c : cases) {
    if (c.optionsWindow) OpenOptionsWindow();
    HANDLE held = INVALID_HANDLE_VALUE;
    if (c.fileHeld) {
      CreateFolderTree(HandOverFolder());
      held = CreateFileW(handOverFile_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
      ASSERT_NE(held, INVALID_HANDLE_VALUE) << c.what;
    }
    const std::wstring list = WriteList(L"own.txt", paths);
    std::vector<std::wstring> report;
    EXPECT_EQ(RunSecondCopy(L"-list_to_conv=\"" + list + L"\"" + c.extra, &report), 1) << c.what;
    EXPECT_EQ(report, loaded) << c.what;
    EXPECT_FALSE(trvtest::FileExists(list)) << c.what;
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    if (c.optionsWindow) {
      EXPECT_FALSE(IsSignalled(&optionsWindowEvent_)) << c.what;
      optionsWindowEvent_.Close();
    }
    // A probe for an options window leaves no event behind.
    EXPECT_FALSE(EventExists()) << c.what;
    DeleteFileW(handOverFile_.c_str());
  }
}

TEST_F(HandOverTest, PickUpWaitsWhileASecondCopyStillWrites) {
  OpenOptionsWindow();
  const std::wstring list = WriteList(L"w.txt", {L"D:\\w.mp4"});
  ASSERT_EQ(RunSecondCopy(L"-list_to_conv=\"" + list + L"\""), 0);
  HANDLE writer = CreateFileW(handOverFile_.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  SourceFileList files;
  EXPECT_FALSE(TakeHandedOverFiles(files, optionsWindowEvent_));
  EXPECT_TRUE(IsSignalled(&optionsWindowEvent_));  // the next tick tries again
  CloseHandle(writer);
  EXPECT_TRUE(TakeHandedOverFiles(files, optionsWindowEvent_));
  EXPECT_EQ(Paths(files), std::vector<std::wstring>{L"D:\\w.mp4"});
}

TEST_F(HandOverTest, PickUpPassesOverLinesThatCannotBePaths) {
  OpenOptionsWindow();
  ASSERT_TRUE(CreateFolderTree(HandOverFolder()));
  ASSERT_TRUE(trvtest::WriteBytes(
      handOverFile_, Utf16(Lines({L"D:\\good.mp4", L"D:\\a.mp4\" -f null \"D:\\b", L"D:\\c\x01.mp4"}))));
  SetEvent(optionsWindowEvent_.handle);
  SourceFileList files;
  EXPECT_TRUE(TakeHandedOverFiles(files, optionsWindowEvent_));
  EXPECT_EQ(Paths(files), std::vector<std::wstring>{L"D:\\good.mp4"});
}

// A list file outside the temporary folder is the caller's own: handed
// over or loaded, it stays.
TEST_F(HandOverTest, ListFileOutsideTheTemporaryFolderIsKept) {
  wchar_t tmp[MAX_PATH];
  GetTempPathW(MAX_PATH, tmp);
  std::wstring outside = tmp;
  outside.pop_back();
  outside += L"-trvtest-handover-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
  ASSERT_TRUE(CreateDirectoryW(outside.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  const std::wstring list = outside + L"mine.txt";
  ASSERT_TRUE(trvtest::WriteBytes(list, Utf16(Lines({L"D:\\kept.mp4"}))));

  OpenOptionsWindow();
  EXPECT_EQ(RunSecondCopy(L"-list_to_conv=\"" + list + L"\""), 0);
  EXPECT_TRUE(trvtest::FileExists(list));
  SourceFileList files;
  EXPECT_TRUE(TakeHandedOverFiles(files, optionsWindowEvent_));
  EXPECT_EQ(Paths(files), std::vector<std::wstring>{L"D:\\kept.mp4"});
  optionsWindowEvent_.Close();

  std::vector<std::wstring> report;
  EXPECT_EQ(RunSecondCopy(L"-list_to_conv=\"" + list + L"\"", &report), 1);
  EXPECT_EQ(report, (std::vector<std::wstring>{L"full", L"D:\\kept.mp4"}));
  EXPECT_TRUE(trvtest::FileExists(list));
  trvtest::DeleteTree(outside);
}

// Without the user's own application-data folder there is no hand-over: no
// folder that other users share is written or read instead.
TEST_F(HandOverTest, NoHandOverWithoutTheUsersApplicationDataFolder) {
  const std::wstring shared = L"C:\\Trevalo\\";
  const bool sharedExisted = GetFileAttributesW(shared.c_str()) != INVALID_FILE_ATTRIBUTES;
  OpenOptionsWindow();
  NoAppData queries;
  SetSpecialFolderQueries(&queries);
  EXPECT_TRUE(HandOverFolder().IsEmpty());
  EXPECT_TRUE(HandOverFilePath().IsEmpty());

  const std::wstring list = WriteList(L"n.txt", {L"D:\\n.mp4"});
  SourceFileList files;
  ParseCommandLine options((L"\"Z:\\Halberon.exe\" -list_to_conv=\"" + list + L"\"").c_str());
  CommandLineResult result;
  const bool goOn = ProcessCommandLineOptions(files, options, result);
  if (!sharedExisted) {
    EXPECT_EQ(GetFileAttributesW(shared.c_str()), INVALID_FILE_ATTRIBUTES);
  }

  // Someone else's names planted in the old stand-in folder are not taken.
  SetEvent(optionsWindowEvent_.handle);
  if (!sharedExisted) CreateFolderTree(XString(L"C:\\Trevalo\\TrevaloVideo\\"));
  const std::wstring planted = L"C:\\Trevalo\\TrevaloVideo\\AddFilesToExistingHb.bin";
  const bool plantedMade = !sharedExisted && trvtest::WriteBytes(planted, Utf16(Lines({L"D:\\planted.exe"})));
  SourceFileList taken;
  const bool tookAny = TakeHandedOverFiles(taken, optionsWindowEvent_);
  SetSpecialFolderQueries(nullptr);

  EXPECT_TRUE(goOn);
  EXPECT_EQ(Paths(files), std::vector<std::wstring>{L"D:\\n.mp4"});
  EXPECT_FALSE(tookAny);
  EXPECT_EQ(taken.GetCount(), 0);
  if (plantedMade) {
    EXPECT_TRUE(trvtest::FileExists(planted));
    trvtest::DeleteTree(shared);
  }
  EXPECT_FALSE(trvtest::FileExists(handOverFile_));
}

}  // namespace
