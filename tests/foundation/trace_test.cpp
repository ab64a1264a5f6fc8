// The plug-in boundary's call trace, written into a real file.
#include <windows.h>

#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../common/TestSupport.h"
#include "Trace.h"

namespace {

// A trace file in a scratch folder, read back as UTF-16.
class TraceFile {
 public:
  // FILE_SHARE_READ lets Text and ByteCount open the file for reading while handle_ still has it
  // open for writing. CREATE_ALWAYS starts it empty.
  TraceFile() : dir_(L"trvtrace") {
    path_ = dir_ / L"trace.log";
    handle_ = CreateFileW(path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    ctx_.reserved0 = 0;
    ctx_.reserved1 = 0;
    ctx_.logFile = handle_;
  }
  // This body runs before dir_ is destroyed, so the file is closed by the time the folder object
  // goes away.
  ~TraceFile() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  const TraceCtx* Ctx() const { return &ctx_; }
  // Reads the whole file again on each call. wchar_t is two bytes on Windows, so the byte count is
  // halved, and an odd last byte would be left out.
  std::wstring Text() const {
    std::string bytes = trvtest::ReadBytes(path_);
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
  }
  size_t ByteCount() const { return trvtest::ReadBytes(path_).size(); }

 private:
  trvtest::ScratchDir dir_;
  std::wstring path_;
  HANDLE handle_;
  TraceCtx ctx_;
};

// A null handle means no file: calls made with this context write nothing but still update the
// shared line and indentation state.
const TraceCtx kNoTrace = {0, 0, nullptr};

// The writer's state is process-wide: every test starts on a fresh line at
// indentation 0 and leaves it so (nothing is written without a file).
class Trace : public ::testing::Test {
 protected:
  // Null text with the end-of-line flag ends a half-written line. It does not lower the
  // indentation, so a test that opens a level with "->->" has to close it again with "<-<-".
  void SetUp() override { TraceLine(nullptr, &kNoTrace, nullptr, true); }
};

// The offsets give each reserved field 8 bytes. With a 4-byte handle on a 32-bit target, 16 + 4 =
// 20 has to be padded to 24 for this to hold.
TEST(TraceCtxLayout, TwentyFourBytesWithTheHandleLast) {
  EXPECT_EQ(sizeof(TraceCtx), 24u);
  EXPECT_EQ(offsetof(TraceCtx, reserved0), 0u);
  EXPECT_EQ(offsetof(TraceCtx, reserved1), 8u);
  EXPECT_EQ(offsetof(TraceCtx, logFile), 16u);
}

TEST_F(Trace, TracedEncoderLoad) {
  TraceFile f;
  const char* fn = "clTrCodecHandler::LoadEncoder";
  TraceLine(L"->->", f.Ctx(), fn, true);
  // This call and the next two build one line: only the first piece gets the two spaces of level
  // 1, and only the last, with the flag true, writes CR LF.
  TraceLine(L"Loading Encoder '", f.Ctx(), nullptr, false);
  TraceLine(L"C:\\Prog\\encoder\\Cordanne.DLL", f.Ctx(), nullptr, false);
  TraceLine(L"'", f.Ctx(), nullptr, true);
  TraceLine(L"<-<-", f.Ctx(), fn, true);
  EXPECT_EQ(f.Text(),
            L"->->  [clTrCodecHandler::LoadEncoder]\r\n"
            L"  Loading Encoder 'C:\\Prog\\encoder\\Cordanne.DLL'\r\n"
            L"<-<-  [clTrCodecHandler::LoadEncoder]\r\n");
}

// An opening marker is written at the current level and raises it afterwards; a closing marker
// lowers it first. So "inner" stands at two spaces on both its lines, with "deep" at four between
// them.
TEST_F(Trace, NestedLevelsIndentTwoSpacesEach) {
  TraceFile f;
  TraceLine(L"->->", f.Ctx(), "outer", true);
  TraceLine(L"->->", f.Ctx(), "inner", true);
  TraceLine(L"deep", f.Ctx(), nullptr, true);
  TraceLine(L"<-<-", f.Ctx(), "inner", true);
  TraceLine(L"mid", f.Ctx(), nullptr, true);
  TraceLine(L"<-<-", f.Ctx(), "outer", true);
  TraceLine(L"top", f.Ctx(), nullptr, true);
  EXPECT_EQ(f.Text(),
            L"->->  [outer]\r\n"
            L"  ->->  [inner]\r\n"
            L"    deep\r\n"
            L"  <-<-  [inner]\r\n"
            L"  mid\r\n"
            L"<-<-  [outer]\r\n"
            L"top\r\n");
}

// The four spaces before [fn] are two of indentation for level 1 and the two that always separate
// a name from the text, even when the text is null.
TEST_F(Trace, NullTextWritesOnlyPrefixAndEnding) {
  TraceFile f;
  TraceLine(L"->->", f.Ctx(), nullptr, true);
  TraceLine(nullptr, f.Ctx(), "fn", true);   // indentation, name, CR LF
  TraceLine(nullptr, f.Ctx(), nullptr, true);
  TraceLine(L"x", f.Ctx(), nullptr, true);  // still one level deep
  TraceLine(L"<-<-", f.Ctx(), nullptr, true);
  EXPECT_EQ(f.Text(), L"->->\r\n    [fn]\r\n  \r\n  x\r\n<-<-\r\n");
}

// Closing markers without an open level must leave it at 0, otherwise a later line or a later test
// would start from a wrong indentation.
TEST_F(Trace, CloseAtLevelZeroStaysEmpty) {
  TraceFile f;
  TraceLine(L"<-<-", f.Ctx(), nullptr, true);
  TraceLine(L"<-<- again", f.Ctx(), nullptr, true);
  TraceLine(L"flat", f.Ctx(), nullptr, true);
  EXPECT_EQ(f.Text(), L"<-<-\r\n<-<- again\r\nflat\r\n");
}

// Both arrows are beginnings of "->->". If a shorter match counted as a marker, the line after it
// would be indented by two spaces.
TEST_F(Trace, ShortTextsAreNoMarkers) {
  TraceFile f;
  TraceLine(L"->", f.Ctx(), nullptr, true);
  TraceLine(L"->-", f.Ctx(), nullptr, true);
  TraceLine(L"a", f.Ctx(), nullptr, true);
  EXPECT_EQ(f.Text(), L"->\r\n->-\r\na\r\n");
}

// The name becomes the suffix of the generated test's name, so it has to be unique and made of
// characters GoogleTest accepts there.
struct NoFileCase {
  const char* name;
  HANDLE handle;
};

class TraceWithoutFile : public Trace, public ::testing::WithParamInterface<NoFileCase> {};

// Two contexts share one state. The marker sent without a file raises the level to 1 and "half"
// leaves the line open, so "tail" gets no indentation and "line" gets two spaces. The closing
// marker, also sent without a file, brings "back" to level 0.
TEST_P(TraceWithoutFile, WritesNothingButKeepsIndentationAndFlag) {
  TraceFile f;
  TraceCtx none = {0, 0, GetParam().handle};
  TraceLine(L"->->", &none, "fn", true);  // opens a level in the shared state
  TraceLine(L"half", &none, nullptr, false);
  TraceLine(L"tail", f.Ctx(), nullptr, true);  // continues the line: no indentation
  TraceLine(L"line", f.Ctx(), nullptr, true);
  TraceLine(L"<-<-", &none, "fn", true);
  TraceLine(L"back", f.Ctx(), nullptr, true);
  EXPECT_EQ(f.Text(), L"tail\r\n  line\r\nback\r\n");
}

INSTANTIATE_TEST_SUITE_P(Handles, TraceWithoutFile,
                         ::testing::Values(NoFileCase{"Zero", nullptr},
                                           NoFileCase{"Invalid", INVALID_HANDLE_VALUE}),
                         [](const ::testing::TestParamInfo<NoFileCase>& i) { return i.param.name; });

// Two characters make 4 bytes; a byte order mark or a written terminator would make it 6. The
// empty text then adds just CR LF and ends the line for the next test.
TEST_F(Trace, NoBomAndNoTerminatingNul) {
  TraceFile f;
  TraceLine(L"ab", f.Ctx(), nullptr, false);
  EXPECT_EQ(f.ByteCount(), 4u);
  TraceLine(L"", f.Ctx(), nullptr, true);
  EXPECT_EQ(f.Text(), L"ab\r\n");
}

TEST_F(Trace, FunctionNameComesFromTheSystemCodePage) {
  TraceFile f;
  TraceLine(L"x", f.Ctx(), "Ns::Fn_1", true);
  TraceLine(L"y", f.Ctx(), "Ns::Fn_1", false);  // the name only ends a line
  TraceLine(nullptr, f.Ctx(), nullptr, true);
  EXPECT_EQ(f.Text(), L"x  [Ns::Fn_1]\r\ny\r\n");
}

struct FormatCase {
  const wchar_t* prefix;
  const wchar_t* text;
  const char* fn;
  bool eol;
  const wchar_t* expected;
};

// Here the indentation is passed in as the prefix. The target starts as "old" to show that the
// result replaces the content instead of being appended, and a name counts only together with eol.
TEST(FormatTraceLineTest, Table) {
  const FormatCase cases[] = {
      {L"", L"a", nullptr, false, L"a"},
      {L"  ", L"a", nullptr, false, L"  a"},
      {L"  ", L"a", "f", false, L"  a"},
      {L"", L"a", "f", true, L"a  [f]\r\n"},
      {L"    ", nullptr, nullptr, true, L"    \r\n"},
      {L"", nullptr, "g", true, L"  [g]\r\n"},
      {L"", L"", nullptr, false, L""},
  };
  for (const FormatCase& c : cases) {
    XString out;
    out = L"old";
    XString& r = FormatTraceLine(out, c.prefix, c.text, c.fn, c.eol);
    EXPECT_EQ(&r, &out);
    EXPECT_STREQ(out.GetText(), c.expected);
  }
}

// Pieces of different threads never mix within one call.
TEST_F(Trace, ThreadsWriteWholeLines) {
  TraceFile f;
  const int threads = 8, lines = 200;
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&f, t] {
      // Each line has 7 + 1 + 1 + 40 = 49 characters, which holds only while the thread number is
      // a single digit. The letter depends on the thread, so pieces of two threads cannot pass for
      // one line.
      std::wstring text = L"thread-" + std::to_wstring(t) + L"-" + std::wstring(40, L'a' + t);
      for (int i = 0; i < lines; ++i) TraceLine(text.c_str(), f.Ctx(), nullptr, true);
    });
  }
  // The threads use f by reference, so they must all have ended before the file is read and before
  // f goes out of scope.
  for (auto& th : pool) th.join();
  std::wstring all = f.Text();
  size_t count = 0, pos = 0;
  while (pos < all.size()) {
    size_t end = all.find(L"\r\n", pos);
    ASSERT_NE(end, std::wstring::npos);
    std::wstring line = all.substr(pos, end - pos);
    ASSERT_EQ(line.size(), 49u) << "a mixed line";
    // Index 7 is the digit behind "thread-". The whole expected line is rebuilt from it; the order
    // of the threads' lines is left open.
    wchar_t id = line[7];
    EXPECT_EQ(line, std::wstring(L"thread-") + id + L"-" + std::wstring(40, L'a' + (id - L'0')));
    ++count;
    pos = end + 2;
  }
  EXPECT_EQ(count, (size_t)threads * lines);
}

}  // namespace
