// Temporary files: names, extensions, the fallback names, the temporary
// folder, and that a holder deletes only the file it made itself, also with
// many threads making files at once.
#include <windows.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "TempFile.h"
#include "TestSupport.h"

namespace {

std::wstring FileNameOf(const std::wstring& path) {
  return path.substr(path.find_last_of(L'\\') + 1);
}

bool EndsWith(const std::wstring& s, const std::wstring& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

int64_t SizeOf(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA d;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &d)) return -1;
  return (int64_t(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
}

std::vector<std::wstring> ListFiles(const std::wstring& folder) {
  std::vector<std::wstring> names;
  for (const trvtest::FoundEntry& entry : trvtest::FindEntries(folder + L"*"))
    if (!entry.folder) names.push_back(entry.name);
  return names;
}

// Runs each test with the temporary folder (TMP, TEMP) pointed at a scratch
// folder of its own, and the system's names unless a test installs others.
class TempFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_.reset(new trvtest::ScratchDir(L"trv-tmp"));
    Save(L"TMP", tmp_, hadTmp_);
    Save(L"TEMP", temp_, hadTemp_);
    UseTempFolder(scratch_->Path());
  }
  void TearDown() override {
    SetTempNameSource(nullptr);
    SetEnvironmentVariableW(L"TMP", hadTmp_ ? tmp_.c_str() : nullptr);
    SetEnvironmentVariableW(L"TEMP", hadTemp_ ? temp_.c_str() : nullptr);
    scratch_.reset();
  }
  static void Save(const wchar_t* name, std::wstring& value, bool& had) {
    wchar_t buf[4096];
    DWORD n = GetEnvironmentVariableW(name, buf, 4096);
    had = n > 0 && n < 4096;
    value = had ? std::wstring(buf, n) : std::wstring();
  }
  static void UseTempFolder(const std::wstring& folder) {
    SetEnvironmentVariableW(L"TMP", folder.c_str());
    SetEnvironmentVariableW(L"TEMP", folder.c_str());
  }
  const std::wstring& Dir() const { return scratch_->Path(); }

  std::unique_ptr<trvtest::ScratchDir> scratch_;
  std::wstring tmp_, temp_;
  bool hadTmp_ = false, hadTemp_ = false;
};

TEST_F(TempFileTest, TheTemporaryFolderEndsWithABackslash) {
  UseTempFolder(Dir().substr(0, Dir().size() - 1));
  EXPECT_EQ(Dir(), std::wstring(GetTempFolder().GetText()));
}

TEST_F(TempFileTest, PrefixIsCutToThreeLettersAndTheExtensionFollowsDotTmp) {
  std::wstring path;
  {
    XTempFile t;
    t.Create("DBGLOG", ".TXT");
    path = t.path.GetText();
    EXPECT_EQ(Dir(), path.substr(0, Dir().size()));
    std::wstring name = FileNameOf(path);
    EXPECT_EQ(L"DBG", name.substr(0, 3));
    EXPECT_NE(L"DBGL", name.substr(0, 4));
    EXPECT_TRUE(EndsWith(name, L".tmp.TXT")) << name;
    EXPECT_EQ(0, SizeOf(path));
    EXPECT_TRUE(t.ownsFile);
    // The bare ".tmp" file that reserved the name does not remain.
    EXPECT_FALSE(trvtest::FileExists(path.substr(0, path.size() - 4)));
    EXPECT_EQ(1u, ListFiles(Dir()).size());
  }
  EXPECT_FALSE(trvtest::FileExists(path));
  EXPECT_EQ(0u, ListFiles(Dir()).size());
}

TEST_F(TempFileTest, WithoutPrefixOrExtensionTheNameIsTmpAndDotTmp) {
  XTempFile t;
  t.Create(nullptr, nullptr);
  std::wstring name = FileNameOf(t.path.GetText());
  EXPECT_EQ(L"TMP", name.substr(0, 3));
  EXPECT_TRUE(EndsWith(name, L".tmp")) << name;
  EXPECT_EQ(0, SizeOf(t.path.GetText()));
  EXPECT_EQ(1u, ListFiles(Dir()).size());
}

TEST_F(TempFileTest, CreatingAgainReplacesTheFileHeldBefore) {
  XTempFile t;
  t.Create("_tr", nullptr);
  std::wstring first = t.path.GetText();
  ASSERT_TRUE(trvtest::FileExists(first));
  t.Create("_tr", ".log");
  std::wstring second = t.path.GetText();
  EXPECT_NE(first, second);
  EXPECT_FALSE(trvtest::FileExists(first));
  EXPECT_TRUE(trvtest::FileExists(second));
  EXPECT_EQ(1u, ListFiles(Dir()).size());
}

TEST_F(TempFileTest, AHolderDeletesNoFileItDidNotCreate) {
  // Never named a file: nothing happens.
  { XTempFile empty; }
  // A path copied into a holder that did not create it stays.
  std::wstring other = Dir() + L"someone else.txt";
  ASSERT_TRUE(trvtest::WriteBytes(other, "keep"));
  {
    XTempFile t;
    t.path = other.c_str();
    t.Create("ABC", nullptr);  // replacing deletes only what it made
    EXPECT_TRUE(trvtest::FileExists(other));
    t.DeleteOwnFile();
    t.path = other.c_str();
  }
  EXPECT_EQ("keep", trvtest::ReadBytes(other));
}

TEST_F(TempFileTest, AMissingTemporaryFolderIsCreatedForARandomName) {
  // The system cannot reserve a name in a folder that does not exist, so the
  // name is the program's own: prefix, a number below 9999, ".tmp".
  std::wstring folder = Dir() + L"missing\\deeper\\";
  UseTempFolder(folder);
  XTempFile t;
  t.Create("BNW", ".dat");
  std::wstring path = t.path.GetText();
  ASSERT_EQ(folder, path.substr(0, folder.size()));
  std::wstring name = FileNameOf(path);
  ASSERT_EQ(L"BNW", name.substr(0, 3));
  ASSERT_TRUE(EndsWith(name, L".tmp.dat")) << name;
  std::wstring number = name.substr(3, name.size() - 3 - 8);
  ASSERT_FALSE(number.empty());
  for (wchar_t c : number) ASSERT_TRUE(c >= L'0' && c <= L'9') << name;
  EXPECT_LT(std::stoi(number), 9999);
  EXPECT_TRUE(trvtest::FileExists(path));
  EXPECT_TRUE(t.ownsFile);
}

TEST_F(TempFileTest, WithNoUsableTemporaryPathTheFolderIsCTemp) {
  std::wstring tooLong = L"C:\\" + std::wstring(300, L'x');
  UseTempFolder(tooLong);
  wchar_t probe[MAX_PATH + 1];
  DWORD n = GetTempPathW(MAX_PATH, probe);
  if (n != 0 && n < MAX_PATH) GTEST_SKIP() << "this system still answers a temporary path";
  EXPECT_STREQ(L"C:\\Temp\\", GetTempFolder().GetText());
  bool hadFolder = trvtest::FileExists(L"C:\\Temp");
  std::wstring path;
  {
    XTempFile t;
    t.Create("TrvNoTemp", nullptr);
    path = t.path.GetText();
    EXPECT_EQ(L"C:\\Temp\\Trv", path.substr(0, 11));
    EXPECT_TRUE(trvtest::FileExists(path));
  }
  EXPECT_FALSE(trvtest::FileExists(path));
  if (!hadFolder) RemoveDirectoryW(L"C:\\Temp");
}

// Hands out names from a list the way the system does (creating each file
// exclusively), and numbers from another list for the program's own names.
class ScriptedNames : public TempNameSource {
 public:
  std::vector<std::wstring> names;
  std::vector<uint32_t> numbers;
  size_t nextName = 0, nextNumber = 0;
  bool Reserve(const wchar_t*, const wchar_t*, XString& name) override {
    while (nextName < names.size()) {
      const std::wstring& n = names[nextName++];
      HANDLE h = CreateFileW(n.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
      if (h == INVALID_HANDLE_VALUE) continue;
      CloseHandle(h);
      name = n.c_str();
      return true;
    }
    return false;
  }
  uint32_t Draw() override {
    uint32_t v = numbers.empty() ? 0 : numbers[nextNumber < numbers.size() ? nextNumber : numbers.size() - 1];
    nextNumber++;
    return v;
  }
};

TEST_F(TempFileTest, AnExtensionNameThatIsTakenIsLeftAloneForTheNextName) {
  // Someone else's file already has the name that the first reservation
  // leads to: it must be neither emptied nor deleted.
  ScriptedNames names;
  names.names = {Dir() + L"Foo1.tmp", Dir() + L"Foo2.tmp"};
  SetTempNameSource(&names);
  std::wstring foreign = Dir() + L"Foo1.tmp.TXT";
  ASSERT_TRUE(trvtest::WriteBytes(foreign, "another slot's progress"));
  std::wstring path;
  {
    XTempFile t;
    t.Create("Foo", ".TXT");
    path = t.path.GetText();
    EXPECT_EQ(Dir() + L"Foo2.tmp.TXT", path);
    EXPECT_TRUE(t.ownsFile);
    EXPECT_EQ("another slot's progress", trvtest::ReadBytes(foreign));
    // Both reservations were given back.
    EXPECT_FALSE(trvtest::FileExists(Dir() + L"Foo1.tmp"));
    EXPECT_FALSE(trvtest::FileExists(Dir() + L"Foo2.tmp"));
  }
  EXPECT_FALSE(trvtest::FileExists(path));
  EXPECT_EQ("another slot's progress", trvtest::ReadBytes(foreign));
}

TEST_F(TempFileTest, AFallbackNameThatIsTakenIsLeftAloneForTheNextNumber) {
  ScriptedNames names;  // no system names at all
  names.numbers = {7, 7, 8};
  SetTempNameSource(&names);
  std::wstring foreign = Dir() + L"Bar7.tmp";
  ASSERT_TRUE(trvtest::WriteBytes(foreign, "not yours"));
  {
    XTempFile t;
    t.Create("Bar", nullptr);
    EXPECT_EQ(Dir() + L"Bar8.tmp", std::wstring(t.path.GetText()));
    EXPECT_TRUE(t.ownsFile);
    EXPECT_EQ(0, SizeOf(t.path.GetText()));
  }
  EXPECT_FALSE(trvtest::FileExists(Dir() + L"Bar8.tmp"));
  EXPECT_EQ("not yours", trvtest::ReadBytes(foreign));
}

TEST_F(TempFileTest, WhenEveryNameIsTakenNothingIsCreatedOrDeleted) {
  ScriptedNames names;
  names.numbers = {5};
  SetTempNameSource(&names);
  std::wstring foreign = Dir() + L"Baz5.tmp";
  ASSERT_TRUE(trvtest::WriteBytes(foreign, "mine"));
  {
    XTempFile t;
    t.Create("Baz", nullptr);
    EXPECT_EQ(foreign, std::wstring(t.path.GetText()));  // still names the last try
    EXPECT_FALSE(t.ownsFile);
  }
  EXPECT_EQ("mine", trvtest::ReadBytes(foreign));
  EXPECT_EQ(1u, ListFiles(Dir()).size());
}

TEST_F(TempFileTest, WhenTheFolderCannotBeMadeTheHolderNamesThePathButOwnsNothing) {
  // A file stands where a folder of the temporary path would have to go.
  ASSERT_TRUE(trvtest::WriteBytes(Dir() + L"blocker", "x"));
  UseTempFolder(Dir() + L"blocker\\sub\\");
  XTempFile t;
  t.Create("Blk", ".TXT");
  std::wstring path = t.path.GetText();
  std::wstring expected = Dir() + L"blocker\\sub\\Blk";
  EXPECT_EQ(expected, path.substr(0, expected.size()));
  EXPECT_FALSE(t.ownsFile);
  EXPECT_EQ("x", trvtest::ReadBytes(Dir() + L"blocker"));
}

// Lets a group of threads pass only all together.
class Gate {
 public:
  explicit Gate(int n) : n_(n) {}
  void Arrive() {
    std::unique_lock<std::mutex> lock(m_);
    int round = round_;
    if (++waiting_ == n_) {
      waiting_ = 0;
      round_++;
      cv_.notify_all();
    } else {
      cv_.wait(lock, [&] { return round_ != round; });
    }
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  int n_, waiting_ = 0, round_ = 0;
};

bool WriteTag(const std::wstring& path, const std::string& tag) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD w = 0;
  BOOL ok = WriteFile(h, tag.data(), DWORD(tag.size()), &w, nullptr);
  CloseHandle(h);
  return ok && w == tag.size();
}

TEST_F(TempFileTest, SixteenThreadsAtOnceGetSixteenFilesAndDeleteOnlyTheirOwn) {
  const int kThreads = 16, kRounds = 12;
  for (int round = 0; round < kRounds; round++) {
    SCOPED_TRACE(round);
    std::vector<std::unique_ptr<XTempFile>> files(kThreads);
    std::vector<std::string> problems(kThreads);
    Gate gate(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; i++) {
      threads.emplace_back([&, i] {
        files[i].reset(new XTempFile);
        std::string tag = "slot " + std::to_string(i);
        gate.Arrive();  // all create at the same moment
        files[i]->Create("_tr", ".prg");
        std::wstring path = files[i]->path.GetText();
        if (!files[i]->ownsFile) problems[i] += "not created; ";
        if (!WriteTag(path, tag)) problems[i] += "cannot write; ";
        gate.Arrive();  // every thread has written its own tag
        if (trvtest::ReadBytes(path) != tag) problems[i] += "file shared; ";
        gate.Arrive();
        // Half of the holders go at once, while the others still hold theirs.
        if (i % 2) files[i].reset();
      });
    }
    for (auto& th : threads) th.join();
    for (int i = 0; i < kThreads; i++) EXPECT_EQ("", problems[i]) << "thread " << i;

    std::set<std::wstring> kept;
    for (int i = 0; i < kThreads; i += 2) {
      std::wstring path = files[i]->path.GetText();
      kept.insert(path);
      EXPECT_EQ("slot " + std::to_string(i), trvtest::ReadBytes(path)) << "thread " << i;
    }
    EXPECT_EQ(size_t(kThreads / 2), kept.size());
    // Exactly the surviving holders' files are left, no ".tmp" reservations.
    EXPECT_EQ(size_t(kThreads / 2), ListFiles(Dir()).size());
    // The rest go one at a time; each takes exactly its own file with it.
    for (int i = 0; i < kThreads; i += 2) {
      std::wstring path = files[i]->path.GetText();
      files[i].reset();
      EXPECT_FALSE(trvtest::FileExists(path));
      kept.erase(path);
      for (const std::wstring& other : kept) EXPECT_TRUE(trvtest::FileExists(other));
    }
    EXPECT_EQ(0u, ListFiles(Dir()).size());
  }
}

}  // namespace
