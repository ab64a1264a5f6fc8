// The plug-in's small pieces: which help files may be opened, reading a
// stored selection, and the audio format record.
#include <gtest/gtest.h>

#include "DescriptionPage.h"
#include "PageHelpButton.h"
#include "WaveFormatHolder.h"

// Calls three helpers directly, with no plug-in loaded and no page shown. Path checking, selection
// reading and the wave format holder share no state here, so the tests do not depend on their
// order. Tables pair inputs with exact results, and refused or damaged input is covered beside the
// valid cases.
TEST(HelpFile, OnlyDocumentsInsideTheProgramFolder) {
  struct Case {
    const wchar_t* file;
    const wchar_t* path;  // null: refused
  } cases[] = {
      {L"encoder\\MP4 (H264)\\help.htm", L"C:\\Prog\\encoder\\MP4 (H264)\\help.htm"},
      {L"Help\\Codec\\x.HTML", L"C:\\Prog\\Help\\Codec\\x.HTML"},
      {L"manual.chm", L"C:\\Prog\\manual.chm"},
      {L"Help/readme.txt", L"C:\\Prog\\Help/readme.txt"},
      {L"..\\..\\Windows\\notepad.exe", nullptr},
      {L"Help\\..\\..\\secret.txt", nullptr},
      {L"Help\\tool.exe", nullptr},
      {L"Help\\page.htm.bat", nullptr},
      {L"Help\\page.url", nullptr},
      {L"C:\\Windows\\help.htm", nullptr},
      {L"\\\\server\\share\\help.htm", nullptr},
      {L"\\help.htm", nullptr},
      {L"help.htm:stream", nullptr},
      {L"Help\\\\x.htm", nullptr},
      {L"", nullptr},
  };
  for (const Case& c : cases) {
    XString path;
    // For an accepted file the result is the folder and the file simply joined, so the forward
    // slash in "Help/readme.txt" stays as written.
    const bool ok = ResolveHelpFile(L"C:\\Prog\\", c.file, path);
    EXPECT_EQ(ok, c.path != nullptr) << XString(c.file).GetAnsi();
    if (c.path) {
      EXPECT_EQ(std::wstring(path.GetText()), c.path);
    }
  }
}

TEST(Selection, ValuesAreTakenOneByOne) {
  XString selection(L"3,-1,12,x,7");
  const int expected[] = {3, -1, 12, 0, 7};
  // Each call takes its value off the front of the list. The "x" is no number and reads as 0, yet
  // still uses up its place, so 7 comes next; an emptied list also gives 0.
  for (int v : expected) EXPECT_EQ(NextSelectionValue(selection), v);
  EXPECT_TRUE(selection.IsEmpty());
  EXPECT_EQ(NextSelectionValue(selection), 0);
}

TEST(WaveFormat, TagsAndFixedFields) {
  // The fields must follow the header without gaps: it takes 18 bytes, and the sub-format starts
  // at 24 and ends at 40, which makes 22 extra bytes.
  struct Extensible {
    WAVEFORMATEX header;
    uint16_t validBits;
    uint32_t channelMask;
    GUID subFormat;
  };
  const GUID kFloat = {0x00000003, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
  const GUID kOther = {0x12345678, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
  const GUID kMpeg = {0xE436EB87, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
  struct Case {
    const char* name;
    GUID sub;
    uint16_t extra;
    uint16_t tag;
  } cases[] = {
      {"float", kFloat, 22, 3}, {"mpeg", kMpeg, 22, 0x50}, {"unknown", kOther, 22, 0xFFFE},
      {"short extra", kFloat, 20, 0xFFFE},
  };
  for (const Case& c : cases) {
    Extensible f = {};
    f.header.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    f.header.nChannels = 2;
    f.header.nSamplesPerSec = 48000;
    f.header.wBitsPerSample = 32;
    // With 20 extra bytes the sub-format is not fully covered, so the tag stays 0xFFFE although
    // the GUID is the float one.
    f.header.cbSize = c.extra;
    f.subFormat = c.sub;
    WaveFormatHolder holder;
    holder.SetFormat(f.header);
    EXPECT_EQ(holder.FormatTag(), c.tag) << c.name;
    if (c.tag == 3) {
      // Both fields were left at zero in the input and are worked out: 2 channels of 32 bits make
      // 8 bytes, times 48000 gives 384000.
      EXPECT_EQ(holder.Format().nBlockAlign, 8) << c.name;
      EXPECT_EQ(holder.Format().nAvgBytesPerSec, 384000u) << c.name;
    }
  }
  WAVEFORMATEX zero = {};
  WaveFormatHolder holder;
  holder.SetFormat(zero);
  // Even an all-zero format comes out with 1 in both fields, not 0.
  EXPECT_EQ(holder.Format().nBlockAlign, 1);
  EXPECT_EQ(holder.Format().nAvgBytesPerSec, 1u);
}
