// Existing outputs answered from one listing per folder: every answer is the
// one a look-up of the path itself gives, for the plain paths the listing
// answers and for the spellings it leaves to the look-up.
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "OutputFolderIndex.h"
#include "OverwriteCheck.h"
#include "TestSupport.h"
#include "WideText.h"

namespace {

using trvtest::ScratchDir;

void Touch(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
  CloseHandle(h);
}

std::wstring Slashed(std::wstring path) {
  for (wchar_t& c : path)
    if (c == L'\\') c = L'/';
  return path;
}

TEST(OutputFolderIndex, AnswersAsTheLookUpOfEachPath) {
  ScratchDir dir(L"ofi");
  CreateDirectoryW((dir / L"sub.mp4").c_str(), nullptr);
  CreateDirectoryW((dir / L"sub").c_str(), nullptr);
  CreateDirectoryW((dir / L"empty").c_str(), nullptr);
  CreateDirectoryW((dir / L"odd").c_str(), nullptr);
  Touch(dir / L"a.mp4");
  Touch(dir / L"Mixed Case.mp4");
  Touch(dir / L"sub\\c.mp4");
  Touch(dir / L"long file name.mp4");
  Touch(dir / L"\u00e9t\u00e9.mp4");
  Touch(dir / L"odd\\f\u0131le.mp4");  // dotless i

  const struct {
    std::wstring path;
    int expected;  // 1 exists, 0 missing, -1 whatever the look-up says
  } cases[] = {
      {dir / L"a.mp4", 1},
      {dir / L"A.MP4", 1},
      {dir / L"mixed case.mp4", 1},
      {dir / L"Mixed Case.mp4", 1},
      {dir / L"b.mp4", 0},
      {dir / L"sub.mp4", 0},  // a folder
      {dir / L"sub\\c.mp4", 1},
      {dir / L"sub\\d.mp4", 0},
      {dir / L"empty\\x.mp4", 0},
      {dir / L"none\\x.mp4", 0},
      {dir / L"none\\deeper\\x.mp4", 0},
      {dir / L"sub\\..\\a.mp4", 1},
      {dir / L".\\a.mp4", 1},
      {Slashed(dir / L"a.mp4"), 1},
      {dir / L"a.mp4.", -1},
      {dir / L"a.mp4 ", -1},
      {dir / L"LONGFI~1.MP4", -1},
      {dir / L"\u00e9t\u00e9.mp4", 1},
      {dir / L"\u00c9T\u00c9.mp4", -1},
      {dir / L"odd\\FILE.mp4", -1},
      {dir / L"odd\\other.mp4", 0},
      {dir / L"a*.mp4", -1},
      {dir / L"a.mp4:stream", -1},
      {dir / L"", 0},
  };
  OutputFolderIndex index;
  for (int round = 0; round < 2; ++round) {  // the second round answers from the listings
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "round " << round << ": " << trvtest::Narrow(c.path));
      const XString path(c.path.c_str());
      const bool looked = OutputFileExists(path);
      EXPECT_EQ(index.FileExists(path), looked);
      if (c.expected >= 0) EXPECT_EQ(looked, c.expected == 1);
    }
  }
}

// A name written after its folder was listed is not seen by that index: an
// index belongs to one check of a run's outputs.
TEST(OutputFolderIndex, ListsEachFolderOnceWhenFirstAsked) {
  ScratchDir dir(L"ofi");
  OutputFolderIndex index;
  EXPECT_FALSE(index.FileExists(XString((dir / L"later.mp4").c_str())));
  Touch(dir / L"later.mp4");
  EXPECT_FALSE(index.FileExists(XString((dir / L"later.mp4").c_str())));
  OutputFolderIndex fresh;
  EXPECT_TRUE(fresh.FileExists(XString((dir / L"later.mp4").c_str())));
}

}  // namespace
