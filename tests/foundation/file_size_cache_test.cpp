// FileSizeCache: sizes from folder listings agree with a search of each path.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "FileSizeCache.h"
#include "Paths.h"
#include "TestSupport.h"

namespace {

class FileSizeCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& file : kFiles)
      ASSERT_TRUE(trvtest::WriteBytes(dir_ / file.name, std::string(file.size, 'x')));
    ASSERT_TRUE(CreateDirectoryW((dir_ / L"sub").c_str(), nullptr));
  }

  // Both the cache and a search of the path alone give expected.
  void ExpectSize(FileSizeCache& cache, const std::wstring& path, uint64_t expected) {
    const XString p(path.c_str());
    EXPECT_EQ(cache.SizeOf(p), expected) << "cache, " << testing::PrintToString(path);
    EXPECT_EQ(SearchFileSize(p), expected) << "search, " << testing::PrintToString(path);
  }

  struct File {
    const wchar_t* name;
    size_t size;
  };
  static constexpr File kFiles[] = {{L"a.bin", 3}, {L"b.bin", 5}, {L"Mixed.bin", 7},
                                    {L"f1.bin", 11}, {L"empty.bin", 0}};
  trvtest::ScratchDir dir_{L"trv-sizes"};
};

constexpr FileSizeCacheTest::File FileSizeCacheTest::kFiles[];

struct Asked {
  const wchar_t* name;  // in the scratch folder
  uint64_t size;
};

// In this order against one cache: the first path of the folder is searched,
// the second lists the folder, and the rest are taken from the listing or
// searched where it does not name them.
const Asked kAsked[] = {
    {L"a.bin", 3},
    {L"b.bin", 5},
    {L"a.bin", 3},
    {L"empty.bin", 0},
    {L"Mixed.bin", 7},
    {L"mixed.BIN", 7},    // another case: the search finds it
    {L"missing.bin", 0},  // named by no listing, found by no search
    {L"f?.bin", 11},      // a wildcard: the search's first match
    {L"f*", 11},
    {L"sub", 0},          // a folder
    {L"a.bin.", 3},       // the system trims the dot
};

TEST_F(FileSizeCacheTest, ListedFolderGivesWhatEachSearchGives) {
  FileSizeCache cache;
  for (const Asked& asked : kAsked) ExpectSize(cache, dir_ / asked.name, asked.size);
}

TEST_F(FileSizeCacheTest, FileMadeAfterTheListingIsFound) {
  FileSizeCache cache;
  ExpectSize(cache, dir_ / L"a.bin", 3);
  ExpectSize(cache, dir_ / L"b.bin", 5);
  ASSERT_TRUE(trvtest::WriteBytes(dir_ / L"late.bin", std::string(13, 'y')));
  ExpectSize(cache, dir_ / L"late.bin", 13);
}

TEST_F(FileSizeCacheTest, OtherSpellingsOfTheFolder) {
  FileSizeCache cache;
  std::wstring slashed = dir_ / L"b.bin";
  for (auto& c : slashed)
    if (c == L'\\') c = L'/';
  ExpectSize(cache, slashed, 5);
  ExpectSize(cache, dir_ / L"sub\\..\\a.bin", 3);
  ExpectSize(cache, dir_ / L"sub\\..\\b.bin", 5);
  ExpectSize(cache, dir_ / L"sub\\", 0);
  ExpectSize(cache, L"", 0);
}

TEST_F(FileSizeCacheTest, LongPathsAreListedInTheirLongForm) {
  std::wstring deep = dir_.Path();
  while (deep.size() < 300) deep += std::wstring(100, L'd') + L"\\";
  ASSERT_TRUE(CreateFolderTree(XString(deep.c_str())));
  ASSERT_TRUE(trvtest::WriteBytes(deep + L"one.bin", std::string(17, 'z')));
  ASSERT_TRUE(trvtest::WriteBytes(deep + L"two.bin", std::string(19, 'z')));
  FileSizeCache cache;
  ExpectSize(cache, deep + L"one.bin", 17);
  ExpectSize(cache, deep + L"two.bin", 19);
  ExpectSize(cache, deep + L"three.bin", 0);
  ExpectSize(cache, L"\\\\?\\" + deep + L"two.bin", 19);
  ExpectSize(cache, L"\\\\?\\" + deep + L"one.bin", 17);
}

}  // namespace
