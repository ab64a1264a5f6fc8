// What the sub-encoder dialog offers: the encoder folder's plug-ins without
// the bracketed ones, sorted; the entry it opens on; and the output value an
// entry's output options stand for.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "EncoderFolder.h"
#include "TestSupport.h"

namespace {

struct FolderCase {
  std::vector<std::wstring> files;    // in encoder\, "\" at the end makes a folder
  std::vector<std::wstring> offered;  // names, in the order offered
};

const FolderCase kFolders[] = {
    {{}, {}},
    {{L"[Tandrel].dll"}, {}},
    {{L"[Tandrel].dll", L"[Other one].dll", L"MP4 (H264).dll"}, {L"MP4 (H264)"}},
    // Sorted without regard to letter case; folders and other files are not plug-ins.
    {{L"wave.dll", L"AVI.dll", L"b (x).DLL", L"MKV (MPEG-4).dll", L"notes.txt", L"folder.dll\\",
      L"MP4 (H264).ico", L"x[y].dll"},
     {L"AVI", L"b (x)", L"MKV (MPEG-4)", L"wave", L"x[y]"}},
};

std::vector<std::wstring> Offered(const std::wstring& programFolder) {
  XStringList paths;
  ListOfferedEncoders(XString(programFolder.c_str()), paths);
  std::vector<std::wstring> names;
  for (int64_t i = 0; i < paths.count; ++i) {
    const std::wstring path = paths[i]->GetText();
    EXPECT_EQ(path.rfind(programFolder + L"encoder\\", 0), 0u) << "a full path: " << paths[i]->GetAnsi();
    std::wstring name = path.substr(path.find_last_of(L'\\') + 1);
    names.push_back(name.substr(0, name.size() - 4));
  }
  return names;
}

struct DefaultCase {
  std::vector<const wchar_t*> names;
  const wchar_t* entry;
  int expected;
};

const DefaultCase kDefaults[] = {
    {{}, L"Wave", -1},
    {{L"AVI", L"MP4 (H264)", L"Wave"}, L"MP4 (H264)", 1},
    // The entry's encoder is looked up exactly: letter case counts.
    {{L"AVI", L"MP4 (H264)", L"Wave"}, L"mp4 (h264)", 2},
    // Not offered: "Wave", else the first.
    {{L"AVI", L"MP4 (H264)", L"Wave"}, L"Gone", 2},
    {{L"AVI", L"MP4 (H264)", L"wave"}, L"Gone", 0},
    {{L"AVI", L"MP4 (H264)"}, L"", 0},
};

struct OutputCase {
  const wchar_t* options;
  const wchar_t* value;
};

const OutputCase kOutputs[] = {
    {L"", L"[origdrive]{_._}[origpath]\\[origfilename]"},
    {L" -dynamic=\"[title]\"", L"[origdrive]{_._}[title]"},
    {L" -tofolder=\"D:\\Out\"", L"D:\\Out\\{_._}[origpath]\\[origfilename]"},
    {L" -tofolder=\"D:\\Out\\\" -dynamic=\"[origfilename]\"", L"D:\\Out\\{_._}[origfilename]"},
    {L" -tofolder=\"[ORIGDRIVE]\" -dynamic=\"[origfilename]\"", L"[ORIGDRIVE]{_._}[origfilename]"},
    {L" -tofolder=\"\" -dynamic=\"\"", L"[origdrive]{_._}[origpath]\\[origfilename]"},
};

}  // namespace

TEST(MultiEncoderFolder, OffersTheSortedPlugInsWithoutBracketedOnes) {
  for (const FolderCase& c : kFolders) {
    trvtest::ScratchDir dir(L"tandrelscan");
    ASSERT_TRUE(CreateDirectoryW((dir / L"encoder").c_str(), nullptr));
    for (const std::wstring& f : c.files) {
      const std::wstring path = dir / (L"encoder\\" + f);
      if (f.back() == L'\\')
        ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr));
      else
        ASSERT_TRUE(trvtest::WriteBytes(path, "MZ"));
    }
    EXPECT_EQ(Offered(dir.Path()), c.offered) << c.files.size() << " files";
  }
}

TEST(MultiEncoderFolder, OpensOnTheEntrysEncoderElseWaveElseTheFirst) {
  for (const DefaultCase& c : kDefaults) {
    XStringList names;
    for (const wchar_t* n : c.names) names.Add(n);
    EXPECT_EQ(DefaultEncoderIndex(names, XString(c.entry)), c.expected) << XString(c.entry).GetAnsi();
  }
}

TEST(MultiEncoderFolder, OutputOptionsOpenAsAnOutputValue) {
  for (const OutputCase& c : kOutputs)
    EXPECT_EQ(std::wstring(OutputValueFromOptions(XString(c.options)).GetText()), c.value)
        << XString(c.options).GetAnsi();
}
