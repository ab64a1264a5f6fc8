// XFile: opening with and without boxes, long names, reads, writes and lines.
#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

#include "Paths.h"
#include "TestSupport.h"
#include "XFile.h"

namespace {

// Records every box XFile shows and answers from a script (IDCANCEL once the
// script is used up), so no test ever waits for a user.
struct BoxRecorder {
  struct Box {
    std::wstring text, caption;
    UINT style;
  };
  // The handler is a plain function pointer without a context argument, so the recorder keeps its
  // state in static members, which SetUp has to reset for each test.
  static std::vector<Box> boxes;
  static std::vector<int> answers;
  static void (*onBox)();  // runs before the answer is given (e.g. frees the file)

  // The box is recorded first, then onBox may change the file system, and only then is the answer
  // returned, so a retry already meets the changed state. Cancel as the default ends a retry loop
  // that runs longer than its script.
  static int Show(const wchar_t* text, const wchar_t* caption, UINT style) {
    boxes.push_back({text, caption, style});
    if (onBox) onBox();
    if (answers.empty()) return IDCANCEL;
    int a = answers.front();
    answers.erase(answers.begin());
    return a;
  }
};
std::vector<BoxRecorder::Box> BoxRecorder::boxes;
std::vector<int> BoxRecorder::answers;
void (*BoxRecorder::onBox)() = nullptr;

class XFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BoxRecorder::boxes.clear();
    BoxRecorder::answers.clear();
    BoxRecorder::onBox = nullptr;
    // The call returns the handler it replaces. TearDown puts that one back, so the recorder does
    // not stay installed for other suites.
    previous_ = SetFileMessageBoxHandler(&BoxRecorder::Show);
  }
  void TearDown() override { SetFileMessageBoxHandler(previous_); }

  trvtest::ScratchDir dir_{L"trv-xfile"};
  XFileMessageBoxFn previous_ = nullptr;
};

// A path of exactly total characters inside base: folders of at most 200
// characters, then a file name with the extension ".bin".
std::wstring PathOfLength(const std::wstring& base, size_t total) {
  // base must end in a backslash, because names are appended directly, and total must exceed its
  // length by at least 4, or the unsigned subtractions wrap around.
  std::wstring p = base;
  while (total - p.size() > 150) p += std::wstring(100, L'd') + L"\\";
  // Each round of the loop adds 101 characters. With a base of 60 and a total of 300, one round
  // gives 161; the remaining 139 become 135 letters and ".bin".
  p += std::wstring(total - p.size() - 4, L'f') + L".bin";
  return p;
}

struct LongCase {
  size_t length;
  bool prefixed;  // the form handed to CreateFileW begins with \\?\ ...
};

// GoogleTest finds this overload through the type's namespace and uses it in place of a byte dump
// of the parameter.
void PrintTo(const LongCase& c, std::ostream* os) { *os << c.length << " characters"; }

class XFileLongNames : public XFileTest, public ::testing::WithParamInterface<LongCase> {};

TEST_P(XFileLongNames, CreateWriteReadDeleteThroughTheLongForm) {
  const LongCase c = GetParam();
  std::wstring path = PathOfLength(dir_.Path(), c.length);
  // The limit is tested to the exact character, so a path of another length would check the wrong
  // side of it.
  ASSERT_EQ(path.size(), c.length);
  XString folder;
  GetFolder(XString(path.c_str()), folder);
  // CreateFileW does not create missing folders, so the whole chain has to exist before Open.
  ASSERT_TRUE(CreateFolderTree(folder));

  XFile f;
  f.name = path.c_str();
  XString longName;
  f.GetLongName(longName, kLongPathLimitFile);
  EXPECT_EQ(std::wstring(longName.GetText()), (c.prefixed ? L"\\\\?\\" : L"") + path);

  f.Open(GENERIC_WRITE, CREATE_ALWAYS, false, false);
  ASSERT_NE(f.handle, INVALID_HANDLE_VALUE);
  const char payload[] = "long name payload";
  // The count leaves out the terminating zero, so the file holds 17 bytes.
  EXPECT_TRUE(f.Write(payload, sizeof payload - 1, kWriteFromStart));
  f.Close();
  EXPECT_EQ(f.handle, INVALID_HANDLE_VALUE);
  EXPECT_EQ(std::wstring(f.name.GetText()), path);  // the name stays as given

  XFile r;
  r.name = path.c_str();
  r.Open(GENERIC_READ, OPEN_EXISTING, false, true);
  ASSERT_NE(r.handle, INVALID_HANDLE_VALUE);
  EXPECT_EQ(r.GetSize(), sizeof payload - 1);
  char buf[64] = {};
  // The start value 9 is neither success nor failure, so the 0 expected below shows that Read sets
  // the flag itself. The buffer is larger than the file and filled with zeros, which ends the text
  // after the 17 bytes read.
  uint8_t failed = 9;
  EXPECT_EQ(r.Read(buf, sizeof buf, &failed), sizeof payload - 1);
  EXPECT_EQ(failed, 0);
  EXPECT_STREQ(buf, payload);
  r.Close();

  EXPECT_TRUE(DeleteFileRetry(XString(path.c_str())));
  EXPECT_FALSE(trvtest::FileExists(path));
  EXPECT_TRUE(BoxRecorder::boxes.empty());
}

// MAX_PATH is 260 including the terminating zero, so 259 characters is the longest plain path and
// 260 the first that needs the prefix.
INSTANTIATE_TEST_SUITE_P(Lengths, XFileLongNames,
                         ::testing::Values(LongCase{248, false}, LongCase{259, false},
                                           LongCase{260, true}, LongCase{300, true},
                                           LongCase{420, true}));

TEST_F(XFileTest, EmptyNameMakesNoCallAndItsBoxShowsEmptyQuotes) {
  XFile f;
  // An arbitrary marker value: a call to CreateFileW would be expected to replace it.
  SetLastError(4242);
  f.Open(GENERIC_READ, OPEN_EXISTING, false, true);
  EXPECT_EQ(f.handle, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), 4242u);  // CreateFileW was not called
  EXPECT_TRUE(BoxRecorder::boxes.empty());

  // With boxes on, the same failure shows one box, and the recorder's default Cancel ends the
  // attempt. Asking for write access selects the write caption even though read access is
  // requested too.
  f.Open(GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, true, true);
  EXPECT_EQ(f.handle, INVALID_HANDLE_VALUE);
  ASSERT_EQ(BoxRecorder::boxes.size(), 1u);
  EXPECT_EQ(BoxRecorder::boxes[0].text, L"Unable to open ''");
  EXPECT_EQ(BoxRecorder::boxes[0].caption, L"File Write Error");
  EXPECT_EQ(BoxRecorder::boxes[0].style, (UINT)(MB_RETRYCANCEL | MB_ICONINFORMATION));
}

// Global because onBox is a function pointer without arguments and has no other way to learn the
// path.
std::wstring g_retryTarget;
void CreateRetryTarget() { trvtest::WriteBytes(g_retryTarget, "now here"); }

// The first attempt fails because the file is missing. While the box is up, onBox creates it, the
// scripted Retry is returned, and the second attempt succeeds, so exactly one box is recorded.
TEST_F(XFileTest, OpenRetryTriesAgainAfterTheBoxAndShowsTheNameAsGiven) {
  // A 300-character name: the box names it without the \\?\ prefix.
  g_retryTarget = PathOfLength(dir_.Path(), 300);
  XString folder;
  // Only the folders are made here. The file must stay missing for the first attempt to fail, yet
  // its folder must exist for onBox to create it.
  ASSERT_TRUE(CreateFolderTree(GetFolder(XString(g_retryTarget.c_str()), folder)));
  BoxRecorder::answers = {IDRETRY};
  BoxRecorder::onBox = &CreateRetryTarget;

  XFile f;
  f.name = g_retryTarget.c_str();
  f.Open(GENERIC_READ, OPEN_EXISTING, true, true);
  ASSERT_NE(f.handle, INVALID_HANDLE_VALUE);
  ASSERT_EQ(BoxRecorder::boxes.size(), 1u);
  EXPECT_EQ(BoxRecorder::boxes[0].text, L"Unable to open '" + g_retryTarget + L"'");
  EXPECT_EQ(BoxRecorder::boxes[0].caption, L"File Read Error");
  // showErrors takes the third argument of Open, and a handle the object opened itself is marked
  // as owned, unlike one passed to Attach.
  EXPECT_EQ(f.showErrors, 1);
  EXPECT_EQ(f.ownsHandle, 1);
  char buf[16] = {};
  EXPECT_EQ(f.Read(buf, 16), 8u);
  EXPECT_STREQ(buf, "now here");
}

TEST_F(XFileTest, OpenCancelLeavesTheHandleInvalid) {
  // Retry leads to a second attempt, which fails as well and shows its own box; Cancel then ends
  // the loop.
  BoxRecorder::answers = {IDRETRY, IDCANCEL};
  XFile f;
  f.name = (dir_.Path() + L"missing.txt").c_str();
  f.Open(GENERIC_READ, OPEN_EXISTING, true, true);
  EXPECT_EQ(f.handle, INVALID_HANDLE_VALUE);
  EXPECT_EQ(BoxRecorder::boxes.size(), 2u);  // first try, and the retry
}

// Of five bytes the first call takes 3, the second gets the remaining 2 of the 8 asked for, and
// the third gets 0. A short or empty count is the end of the file, and the flag stays 0. Boxes are
// on, so a mistaken failure would be recorded.
TEST_F(XFileTest, ReadPastTheEndIsNoFailure) {
  std::wstring p = dir_ / L"five.bin";
  ASSERT_TRUE(trvtest::WriteBytes(p, "12345"));
  XFile f;
  f.name = p.c_str();
  f.Open(GENERIC_READ, OPEN_EXISTING, true, true);
  ASSERT_TRUE(f.IsOpen());
  char buf[8] = {};
  uint8_t failed = 9;
  EXPECT_EQ(f.Read(buf, 3, &failed), 3u);
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(f.Read(buf, 8, &failed), 2u);
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(f.Read(buf, 8, &failed), 0u);
  EXPECT_EQ(failed, 0);
  EXPECT_TRUE(BoxRecorder::boxes.empty());
}

TEST_F(XFileTest, FailedReadSetsTheFlagAndRetriesThroughTheBox) {
  std::wstring p = dir_ / L"writeonly.bin";
  ASSERT_TRUE(trvtest::WriteBytes(p, "abc"));
  XFile f;
  f.name = p.c_str();
  f.Open(GENERIC_WRITE, OPEN_EXISTING, true, true);  // reading this handle is refused
  ASSERT_TRUE(f.IsOpen());
  // The handle lacks read access, so the repeated attempt fails too: two attempts, two boxes, then
  // a count of 0 with the flag set.
  BoxRecorder::answers = {IDRETRY, IDCANCEL};
  char buf[4];
  uint8_t failed = 0;
  EXPECT_EQ(f.Read(buf, 3, &failed), 0u);
  EXPECT_EQ(failed, 1);
  ASSERT_EQ(BoxRecorder::boxes.size(), 2u);
  EXPECT_EQ(BoxRecorder::boxes[1].text, L"Unable to read from '" + p + L"'");
  EXPECT_EQ(BoxRecorder::boxes[1].caption, L"File Read Error");

  XFile closed;
  EXPECT_EQ(closed.Read(buf, 3, &failed), 0u);
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(BoxRecorder::boxes.size(), 2u);  // a silent object shows nothing
}

// Writing nothing from a null buffer succeeds, while a null buffer with a count fails. The object
// has no open file, so the null check must come before the handle matters, and the box names the
// buffer and not a file.
TEST_F(XFileTest, NullBufferWrites) {
  struct Row {
    uint32_t count;
    bool showErrors;
    bool result;
    size_t boxes;
  } rows[] = {{0, true, true, 0}, {5, false, false, 0}, {5, true, false, 1}};
  for (const Row& r : rows) {
    BoxRecorder::boxes.clear();
    XFile f;
    // Set directly because there is no Open call here to pass it through.
    f.showErrors = r.showErrors;
    EXPECT_EQ(f.Write(nullptr, r.count, kWriteFromStart), r.result) << r.count << r.showErrors;
    ASSERT_EQ(BoxRecorder::boxes.size(), r.boxes);
    if (r.boxes) {
      EXPECT_EQ(BoxRecorder::boxes[0].text, L"Error writing a NULL buffer to file");
      EXPECT_EQ(BoxRecorder::boxes[0].caption, L"File Write Error");
      // This box has just an OK button: unlike a failed read or write, a null buffer is not
      // offered for a retry.
      EXPECT_EQ(BoxRecorder::boxes[0].style, (UINT)(MB_OK | MB_ICONINFORMATION));
    }
  }
}

// The content goes from "hello" to "XYllo" to "XYZlo", since writing from the start rewinds
// without truncating. At offset 5 come "t" with CR LF, then "u" without, then "w" with CR LF in
// two-byte units: 5 + 3 + 1 + 6 = 15 bytes.
TEST_F(XFileTest, WritePositionsAndTextWriters) {
  std::wstring p = dir_ / L"pos.bin";
  XFile f;
  f.name = p.c_str();
  f.Open(GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS, false, true);
  ASSERT_TRUE(f.IsOpen());
  EXPECT_TRUE(f.Write("hello", 5, kWriteFromStart));
  EXPECT_TRUE(f.Write("XY", 2, kWriteFromStart));  // rewinds first
  EXPECT_TRUE(f.Write("Z", 1, kWriteAtCurrent));   // continues after XY
  EXPECT_TRUE(f.Seek(5));
  EXPECT_TRUE(f.WriteText("t", true));
  EXPECT_TRUE(f.WriteText("u", false));
  EXPECT_TRUE(f.WriteWideLine(L"w"));
  EXPECT_EQ(f.GetSize(), 15u);
  f.Close();
  // The length is given explicitly because the expected bytes contain zeros, at which a plain C
  // string would end.
  EXPECT_EQ(trvtest::ReadBytes(p), std::string("XYZlot\r\nuw\0\r\0\n\0", 15));
}

TEST_F(XFileTest, FailedWriteRetriesTheWholeBufferThroughTheBox) {
  std::wstring p = dir_ / L"readonly-handle.bin";
  ASSERT_TRUE(trvtest::WriteBytes(p, "abc"));
  XFile f;
  f.name = p.c_str();
  f.Open(GENERIC_READ, OPEN_EXISTING, true, true);
  ASSERT_TRUE(f.IsOpen());
  // The handle was opened for reading only, so both the first write and the retry are refused,
  // each with its own box.
  BoxRecorder::answers = {IDRETRY, IDCANCEL};
  EXPECT_FALSE(f.Write("xyz", 3, kWriteAtCurrent));
  ASSERT_EQ(BoxRecorder::boxes.size(), 2u);
  EXPECT_EQ(BoxRecorder::boxes[0].text, L"Unable to write to '" + p + L"'");
  EXPECT_EQ(BoxRecorder::boxes[0].caption, L"File Write Error");
  EXPECT_EQ(BoxRecorder::boxes[0].style, (UINT)(MB_RETRYCANCEL | MB_ICONINFORMATION));

  XFile closed;
  EXPECT_FALSE(closed.Write("x", 1, kWriteAtCurrent));
}

TEST_F(XFileTest, AttachedHandleIsNotClosedByTheObject) {
  std::wstring p = dir_ / L"attached.bin";
  // The share mode is 0, so the file can be opened again for the final check only after
  // CloseHandle.
  HANDLE h = CreateFileW(p.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  {
    XFile f;
    f.Attach(h);
    EXPECT_EQ(f.showErrors, 0);
    EXPECT_EQ(f.ownsHandle, 0);
    EXPECT_TRUE(f.Write("ab", 2, kWriteAtCurrent));
    // Close on an attached handle just forgets it: the member becomes invalid, but the caller
    // still owns the open handle and must close it. The "c" written afterwards lands behind "ab"
    // because the file position belongs to the handle.
    f.Close();
    EXPECT_EQ(f.handle, INVALID_HANDLE_VALUE);
  }
  DWORD w = 0;
  EXPECT_TRUE(WriteFile(h, "c", 1, &w, nullptr));  // still open
  CloseHandle(h);
  EXPECT_EQ(trvtest::ReadBytes(p), "abc");
}

TEST_F(XFileTest, DebugLogIsCreatedAnew) {
  std::wstring p = dir_ / L"debug.log";
  ASSERT_TRUE(trvtest::WriteBytes(p, "old content that must go"));
  ASSERT_TRUE(OpenDebugLog(p.c_str()));
  EXPECT_EQ(DebugLogFile.GetSize(), 0u);
  // In memory this is FF FE, the little-endian byte order mark. With "x", CR and LF at two bytes
  // each, the log comes to 8 bytes.
  const wchar_t bom = 0xFEFF;
  EXPECT_TRUE(DebugLogFile.Write(&bom, 2, kWriteFromStart));
  EXPECT_TRUE(DebugLogFile.WriteWideLine(L"x"));
  // Shared for reading while open.
  EXPECT_EQ(trvtest::ReadBytes(p), std::string("\xFF\xFEx\0\r\0\n\0", 8));
  // Opened a second time while the log is still open: the 8 bytes must be gone again.
  ASSERT_TRUE(OpenDebugLog(p.c_str()));
  EXPECT_EQ(DebugLogFile.GetSize(), 0u);
  // DebugLogFile is global and outlives the test, so it has to be closed before the scratch folder
  // is destroyed.
  DebugLogFile.Close();
  EXPECT_FALSE(DebugLogFile.IsOpen());
}

// ---- Line reading ----

std::string Wide(const std::u16string& s) {
  // Takes the units as they lie in memory, little-endian on Windows. The length comes from the
  // string, so zero units inside it are kept and no terminator is added.
  return std::string(reinterpret_cast<const char*>(s.data()), s.size() * 2);
}

struct LineCase {
  const char* what;
  std::string bytes;
  bool wide;
  std::vector<std::wstring> lines;  // every call up to the first false
};

// Prints the case name only; some cases hold many thousands of bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.what; }

class XFileReadLine : public XFileTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(XFileReadLine, Lines) {
  const LineCase& c = GetParam();
  std::wstring p = dir_ / L"lines.txt";
  ASSERT_TRUE(trvtest::WriteBytes(p, c.bytes));
  XFile f;
  f.name = p.c_str();
  f.Open(GENERIC_READ, OPEN_EXISTING, false, true);
  ASSERT_TRUE(f.IsOpen());
  std::vector<std::wstring> got;
  XString line;
  // The guard ends the loop should ReadLine never return false. It has to stay above the longest
  // case, which has 40 lines.
  for (int guard = 0; guard < 50 && f.ReadLine(line, c.wide); ++guard) got.push_back(line.GetText());
  EXPECT_EQ(got, c.lines) << c.what;
  // The call that returned false must also have cleared the line, so a caller does not see the
  // last line twice.
  EXPECT_TRUE(line.IsEmpty());
  EXPECT_FALSE(f.ReadLine(line, c.wide));  // stays at the end
}

// CR LF, a lone CR and a lone LF each end one line, and an end at the very end of the file starts
// no further line. An LF with nothing before it yields an empty line, but a file holding just a CR
// yields none. In the block cases, kReadLineBlock - 1 narrow characters, or half the block minus
// one wide ones, put the next character in the last place of the block and its successor in the
// following block.
const LineCase kLineCases[] = {
    {"narrow CR LF, CR, LF, LF", std::string("a\r\nb\rc\n\n"), false, {L"a", L"b", L"c", L""}},
    {"wide CR LF, CR, LF, LF", Wide(u"a\r\nb\rc\n\n"), true, {L"a", L"b", L"c", L""}},
    {"narrow ends in CR", "last\r", false, {L"last"}},
    {"wide ends in CR", Wide(u"last\r"), true, {L"last"}},
    {"narrow only CR", "\r", false, {}},
    {"wide only CR", Wide(u"\r"), true, {}},
    {"narrow no end", "one\r\ntwo", false, {L"one", L"two"}},
    {"wide no end", Wide(u"one\r\ntwo"), true, {L"one", L"two"}},
    {"narrow empty lines", "\n\r\n\rx", false, {L"", L"", L"", L"x"}},
    {"wide empty lines", Wide(u"\n\r\n\rx"), true, {L"", L"", L"", L"x"}},
    {"narrow empty file", "", false, {}},
    {"wide BOM at the start of every line", Wide(u"\uFEFFab\n\uFEFFc"), true, {L"ab", L"c"}},
    {"wide BOM inside a line stays", Wide(u"a\uFEFFb"), true, {L"a\uFEFFb"}},
    {"wide odd final byte ignored", Wide(u"ab\n") + "x", true, {L"ab"}},
    {"wide zero unit dropped", Wide(std::u16string(u"a\0b", 3)), true, {L"ab"}},
    {"narrow zero byte dropped", std::string("a\0b", 3), false, {L"ab"}},
    {"narrow reads wide text as bytes", Wide(u"ab"), false, {L"ab"}},
    {"narrow long line", std::string(1000, 'q') + "\n", false, {std::wstring(1000, L'q')}},
    // The read-ahead block ends between the two bytes or units named.
    {"narrow CR | LF", std::string(kReadLineBlock - 1, 'a') + "\r\nb", false,
     {std::wstring(kReadLineBlock - 1, L'a'), L"b"}},
    {"narrow CR | next line", std::string(kReadLineBlock - 1, 'a') + "\rb", false,
     {std::wstring(kReadLineBlock - 1, L'a'), L"b"}},
    {"narrow CR | end of file", std::string(kReadLineBlock - 1, 'a') + "\r", false,
     {std::wstring(kReadLineBlock - 1, L'a')}},
    {"narrow LF | CR LF", std::string(kReadLineBlock - 1, 'a') + "\n\r\n", false,
     {std::wstring(kReadLineBlock - 1, L'a'), L""}},
    {"wide CR | LF", Wide(std::u16string(kReadLineBlock / 2 - 1, u'a') + u"\r\nb"), true,
     {std::wstring(kReadLineBlock / 2 - 1, L'a'), L"b"}},
    {"wide CR | next line", Wide(std::u16string(kReadLineBlock / 2 - 1, u'a') + u"\rb"), true,
     {std::wstring(kReadLineBlock / 2 - 1, L'a'), L"b"}},
    {"wide surrogate pair split", Wide(std::u16string(kReadLineBlock / 2 - 1, u'a') + u"\U0001F600\n"),
     true, {std::wstring(kReadLineBlock / 2 - 1, L'a') + L"\U0001F600"}},
    {"wide LF | BOM", Wide(std::u16string(kReadLineBlock / 2 - 1, u'a') + u"\n\uFEFFb"), true,
     {std::wstring(kReadLineBlock / 2 - 1, L'a'), L"b"}},
    {"wide last unit | odd final byte", Wide(std::u16string(kReadLineBlock / 2, u'a')) + "x", true,
     {std::wstring(kReadLineBlock / 2, L'a')}},
    {"narrow lines over several blocks", [] {
       std::string s;
       // 40 lines of 1002 bytes make 40080 bytes. The letter changes from line to line, so a block
       // lost or read twice shows up in the comparison.
       for (int i = 0; i < 40; ++i) s += std::string(1000, char('A' + i % 26)) + "\r\n";
       return s;
     }(), false, [] {
       std::vector<std::wstring> v;
       for (int i = 0; i < 40; ++i) v.push_back(std::wstring(1000, wchar_t(L'A' + i % 26)));
       return v;
     }()},
};

INSTANTIATE_TEST_SUITE_P(Table, XFileReadLine, ::testing::ValuesIn(kLineCases));

// After lines are read, the other calls go on just behind the last line:
// ReadLine's read-ahead is not lost to them.
struct AfterLinesCase {
  const char* what;
  std::string bytes;
  bool wide;
  // At least 1, because SeekStartsTheLinesAgain reads its first line unconditionally.
  int lines;          // ReadLine calls first
  std::string rest;   // what Read then returns up to the end
};

void PrintTo(const AfterLinesCase& c, std::ostream* os) { *os << c.what; }

class XFileAfterLines : public XFileTest, public ::testing::WithParamInterface<AfterLinesCase> {
 protected:
  // ASSERT macros need a function returning void and leave only that function. Callers therefore
  // wrap this and ReadLines in ASSERT_NO_FATAL_FAILURE, or the test would run on after a failed
  // setup.
  void OpenWith(XFile& f, const std::string& bytes) {
    path_ = dir_ / L"after.txt";
    ASSERT_TRUE(trvtest::WriteBytes(path_, bytes));
    f.name = path_.c_str();
    f.Open(GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, false, true);
    ASSERT_TRUE(f.IsOpen());
  }
  void ReadLines(XFile& f, const AfterLinesCase& c) {
    XString line;
    for (int i = 0; i < c.lines; ++i) ASSERT_TRUE(f.ReadLine(line, c.wide)) << "line " << i;
  }
  std::wstring path_;
};

TEST_P(XFileAfterLines, ReadGetsTheRest) {
  const AfterLinesCase& c = GetParam();
  XFile f;
  ASSERT_NO_FATAL_FAILURE(OpenWith(f, c.bytes));
  ASSERT_NO_FATAL_FAILURE(ReadLines(f, c));
  // One byte more than the whole file, so surplus bytes returned by Read would show in the
  // comparison instead of being cut off.
  std::string rest(c.bytes.size() + 1, '\0');
  rest.resize(f.Read(&rest[0], (uint32_t)rest.size()));
  EXPECT_EQ(rest, c.rest);
}

TEST_P(XFileAfterLines, WriteAtCurrentReplacesTheRest) {
  const AfterLinesCase& c = GetParam();
  {
    XFile f;
    ASSERT_NO_FATAL_FAILURE(OpenWith(f, c.bytes));
    ASSERT_NO_FATAL_FAILURE(ReadLines(f, c));
    const std::string mark(c.rest.size(), '#');
    ASSERT_TRUE(f.Write(mark.data(), (uint32_t)mark.size(), kWriteAtCurrent));
  }
  const std::string expected =
      c.bytes.substr(0, c.bytes.size() - c.rest.size()) + std::string(c.rest.size(), '#');
  EXPECT_EQ(trvtest::ReadBytes(path_), expected);
}

TEST_P(XFileAfterLines, SeekStartsTheLinesAgain) {
  const AfterLinesCase& c = GetParam();
  XFile f;
  ASSERT_NO_FATAL_FAILURE(OpenWith(f, c.bytes));
  XString first, line;
  ASSERT_TRUE(f.ReadLine(first, c.wide));
  for (int i = 1; i < c.lines; ++i) ASSERT_TRUE(f.ReadLine(line, c.wide)) << "line " << i;
  // Seek must also drop what ReadLine has read ahead; otherwise the next line would come from the
  // old position and not match the first one.
  ASSERT_TRUE(f.Seek(0));
  ASSERT_TRUE(f.ReadLine(line, c.wide));
  EXPECT_EQ(std::wstring(line.GetText()), std::wstring(first.GetText()));
}

// After a lone CR the reader has to look at the next byte to rule out an LF, and that byte must
// still belong to the rest. The long cases make the rest span several blocks, or put the line end
// behind the first block.
const AfterLinesCase kAfterLinesCases[] = {
    {"narrow CR LF", "one\r\ntwo\r\n", false, 1, "two\r\n"},
    {"narrow lone CR", "one\rtwo", false, 1, "two"},
    {"narrow all lines", "one\ntwo\n", false, 2, ""},
    {"wide CR LF", Wide(u"one\r\ntwo"), true, 1, Wide(u"two")},
    {"wide lone CR", Wide(u"one\rtwo"), true, 1, Wide(u"two")},
    {"narrow rest over several blocks", "one\r\n" + std::string(3 * kReadLineBlock, 'z'), false, 1,
     std::string(3 * kReadLineBlock, 'z')},
    {"narrow line behind the first block", std::string(kReadLineBlock + 5, 'a') + "\nrest", false, 1,
     "rest"},
};

INSTANTIATE_TEST_SUITE_P(Table, XFileAfterLines, ::testing::ValuesIn(kAfterLinesCases));

TEST_F(XFileTest, NarrowLinesUseTheSystemCodePage) {
  // E9 and 80 stand for the expected characters in code page 1252; under another system code page
  // the comparison would mean nothing.
  if (GetACP() != 1252) GTEST_SKIP() << "expects code page 1252, have " << GetACP();
  std::wstring p = dir_ / L"acp.txt";
  ASSERT_TRUE(trvtest::WriteBytes(p, "caf\xE9\r\n\x80"));
  XFile f;
  f.name = p.c_str();
  f.Open(GENERIC_READ, OPEN_EXISTING, false, true);
  XString line;
  ASSERT_TRUE(f.ReadLine(line, false));
  EXPECT_EQ(std::wstring(line.GetText()), L"caf\u00E9");
  ASSERT_TRUE(f.ReadLine(line, false));
  EXPECT_EQ(std::wstring(line.GetText()), L"\u20AC");
}

// The lines of bytes read in a given code page, every call up to the first false.
std::vector<std::wstring> LinesInCodePage(const std::wstring& path, const std::string& bytes,
                                          UINT codePage) {
  std::vector<std::wstring> got;
  // If the file cannot be written, the empty result fails the caller's comparison, since the lists
  // it is compared with are not empty.
  if (!trvtest::WriteBytes(path, bytes)) return got;
  XFile f;
  f.name = path.c_str();
  f.Open(GENERIC_READ, OPEN_EXISTING, false, true);
  XString line;
  for (int guard = 0; guard < 50 && f.ReadLine(line, false, codePage); ++guard)
    got.push_back(line.GetText());
  return got;
}

struct CodePageCase {
  const char* what;
  UINT codePage;
  std::string bytes;
  std::vector<std::wstring> lines;
};

void PrintTo(const CodePageCase& c, std::ostream* os) { *os << c.what; }

class XFileCodePageLines : public XFileTest, public ::testing::WithParamInterface<CodePageCase> {};

TEST_P(XFileCodePageLines, DoubleByteCharactersConvertWhole) {
  const CodePageCase& c = GetParam();
  // Conversion depends on the code page being installed, so a missing one is reported as such and
  // not as wrong text.
  ASSERT_TRUE(IsValidCodePage(c.codePage)) << "code page " << c.codePage;
  EXPECT_EQ(LinesInCodePage(dir_ / L"dbcs.txt", c.bytes, c.codePage), c.lines) << c.what;
}

// Kana and kanji pairs straddling every power-of-two offset of the line: the
// pairs start at odd offsets behind one single-byte character.
std::string KanaLine(int pairs) {
  // Pair i starts at offset 1 + 2i, so a cut at any even offset beyond 0 falls inside a pair: 4096
  // separates the two bytes of pair 2047. Converting the line in such pieces would garble that
  // character.
  std::string s = "q";
  for (int i = 0; i < pairs; ++i) s += "\x82\xA0";
  return s;
}

// In 932 the pair 95 5C ends in the byte value of a backslash, and B1 and B2 are complete
// characters by themselves. The literal with "b" is split in two because a hex escape would
// otherwise take the b as another digit. The 3000 pairs make a line of 6001 bytes.
const CodePageCase kCodePageCases[] = {
    {"932 kanji, CR LF, kanji with a backslash trail byte", 932,
     "\x93\xFA\x96\x7B\r\n\x95\x5C", {L"\u65E5\u672C", L"\u8868"}},
    {"932 kana between single bytes", 932, "a\x82\xA9" "b\x82\xC8\nc", {L"a\u304Bb\u306A", L"c"}},
    {"932 half-width katakana are single bytes", 932, "\xB1\xB2\r", {L"\uFF71\uFF72"}},
    {"936 hanzi", 936, "\xD6\xD0\xCE\xC4\n\xB2\xE2", {L"\u4E2D\u6587", L"\u6D4B"}},
    {"932 pairs across every buffer size", 932, KanaLine(3000) + "\n",
     {L"q" + std::wstring(3000, L'\u3042')}},
    {"1252 stays one character a byte", 1252, "caf\xE9\r\n\x80", {L"caf\u00E9", L"\u20AC"}},
};

INSTANTIATE_TEST_SUITE_P(Table, XFileCodePageLines, ::testing::ValuesIn(kCodePageCases));

// Without a code page the line is the system code page's reading of all its
// bytes together, whatever that code page is.
TEST_F(XFileTest, NarrowLinesWithoutACodePageReadTheSystemCodePage) {
  const std::string bytes = "\x93\xFA\x96\x7B \xD6\xD0\xE9";
  wchar_t expected[64] = {};
  // The expected text comes from the system itself, so the test holds under any code page. With an
  // explicit length no terminator is written; the limit of 63 keeps the last zero of the array as
  // one.
  ASSERT_GT(MultiByteToWideChar(CP_ACP, 0, bytes.data(), (int)bytes.size(), expected, 63), 0);
  std::wstring p = dir_ / L"acp-whole.txt";
  ASSERT_TRUE(trvtest::WriteBytes(p, bytes + "\r\nx"));
  XFile f;
  f.name = p.c_str();
  f.Open(GENERIC_READ, OPEN_EXISTING, false, true);
  XString line;
  ASSERT_TRUE(f.ReadLine(line, false));
  EXPECT_EQ(std::wstring(line.GetText()), std::wstring(expected));
  // Naming CP_ACP must give the same line as leaving the code page out.
  EXPECT_EQ(LinesInCodePage(dir_ / L"acp-cp.txt", bytes + "\r\nx", CP_ACP),
            (std::vector<std::wstring>{expected, L"x"}));
}

TEST_F(XFileTest, ReadLineOnAClosedFileIsFalse) {
  XFile f;
  // Starts with text so that the check below shows the failed call clearing it.
  XString line(L"stale");
  EXPECT_FALSE(f.ReadLine(line, true));
  EXPECT_TRUE(line.IsEmpty());
}

}  // namespace
