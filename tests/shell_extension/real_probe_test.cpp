// The tip with the real ffprobe beside a second copy of the server: a clip
// made by ffmpeg, and files that are no clips at all.
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "ShellTestSupport.h"
#include "TipText.h"

namespace {

using sarnettest::TipFor;
using sarnettest::TipLines;

// A line counts only if it starts with the label followed directly by " : ", so asking for "Stream
// 1" does not match a line for "Stream 10". The value is what follows the first TAB, or what
// follows the separator when the line has no TAB. The "(missing)" result lets a comparison fail
// with readable text.
std::wstring ValueAfterLabel(const std::vector<std::wstring>& lines, const std::wstring& label) {
  for (const std::wstring& line : lines) {
    if (line.compare(0, label.size() + 3, label + L" : ") != 0) continue;
    size_t tab = line.find(L'\t');
    return tab == std::wstring::npos ? line.substr(label.size() + 3) : line.substr(tab + 1);
  }
  return L"(missing)";
}

TEST(RealProbe, DescribesAClipMadeByFfmpeg) {
  trvtest::ScratchDir dir(L"sarnetreal");
  const std::wstring clip = dir / L"smoke clip.mp4";
  // The values expected below come from these options: 160x120 at 10 frames, the 44100 Hz tone,
  // the two tags, and -ac 2, which turns the one-channel sine source into two channels.
  const std::wstring command =
      L"\"" + trvtest::ToolsDir() +
      L"ffmpeg.exe\" -hide_banner -loglevel error -y -f lavfi -i testsrc=size=160x120:rate=10 "
      L"-f lavfi -i sine=frequency=440:sample_rate=44100 -t 2 -pix_fmt yuv420p -c:v mpeg4 "
      L"-c:a aac -ac 2 -metadata title=\"Smoke Gr\u00fc\u00dfe\" -metadata artist=Tester \"" +
      clip + L"\"";
  ASSERT_EQ(0, trvtest::RunAndWait(command));

  std::wstring text;
  ASSERT_EQ(S_OK, TipFor(clip, text, true));
  const std::vector<std::wstring> lines = TipLines(text);
  EXPECT_EQ(L"Video 'MPEG-4 part 2'", ValueAfterLabel(lines, L"Stream 0"));
  EXPECT_EQ(L"160 x 120", ValueAfterLabel(lines, L"Resolution"));
  EXPECT_EQ(L"10", ValueAfterLabel(lines, L"Frame Rate"));
  EXPECT_EQ(L"Audio 'AAC (Advanced Audio Coding)'", ValueAfterLabel(lines, L"Stream 1"));
  EXPECT_EQ(L"2", ValueAfterLabel(lines, L"Channels"));
  EXPECT_EQ(L"44100", ValueAfterLabel(lines, L"Sample Rate"));
  EXPECT_EQ(L"Smoke Gr\u00fc\u00dfe", ValueAfterLabel(lines, L"Title"));
  EXPECT_EQ(L"Tester", ValueAfterLabel(lines, L"Artist"));
  EXPECT_EQ(L"  Trevalo", lines.back());
}

// What a file manager may hover over: none of it is a clip, and each gives
// the corrupt-file text or fails cleanly.
TEST(RealProbe, FilesThatAreNoClipsGiveACleanAnswer) {
  trvtest::ScratchDir dir(L"sarnetbad");
  std::string random;
  // The seed is fixed and unsigned arithmetic wraps, so each run writes the same 65536 bytes. The
  // top byte of each state is taken: 99 * 69069 + 1 is 6837832, whose top byte is 0.
  for (unsigned v = 99, i = 0; i < 65536; ++i) random += (char)((v = v * 69069 + 1) >> 24);
  const std::wstring randomFile = dir / L"random.mp4";
  ASSERT_TRUE(trvtest::WriteBytes(randomFile, random));
  const std::wstring emptyFile = dir / L"empty.avi";
  ASSERT_TRUE(trvtest::WriteBytes(emptyFile, ""));
  const std::wstring folder = dir / L"folder.mkv";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  std::wstring deep = dir.Path();
  while (deep.size() < 300) deep += std::wstring(40, L'd') + L"\\";
  for (size_t at = dir.Path().size(); at < deep.size(); at = deep.find(L'\\', at) + 1)
    CreateDirectoryW((L"\\\\?\\" + deep.substr(0, deep.find(L'\\', at))).c_str(), nullptr);
  const std::wstring longFile = deep + L"long path clip.mp4";
  ASSERT_GT(longFile.size(), 260u);
  ASSERT_TRUE(trvtest::WriteBytes(longFile, random));

  for (const std::wstring& path :
       {randomFile, emptyFile, folder, dir / L"missing.mp4", longFile,
        std::wstring(L"C:\\quote\"in\\name.mp4"), std::wstring()}) {
    SCOPED_TRACE(path);
    std::wstring text;
    // Either outcome is accepted, but S_OK must come with the corrupt-file text, and a failure at
    // any step of TipFor must be exactly E_FAIL.
    const HRESULT hr = TipFor(path, text, true);
    if (hr == S_OK)
      EXPECT_EQ(kCorruptFileText, text);
    else
      EXPECT_EQ(E_FAIL, hr);
  }
}

}  // namespace
