// The MP4 (H264) encoder as the program folder ships it: its page set by the
// user's actions and by stored states, and every command line it gives run
// through the real ffmpeg.exe, the output checked with ffprobe.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "CliEncoder.h"
#include "FormParser.h"
#include "PluginHost.h"

using namespace hosttest;

namespace {

const wchar_t kDefaultCommand[] =
    L" -c:v libx264 -pix_fmt yuv420p -crf 23 -preset medium -vf scale=trunc(iw/2)*2:trunc(ih/2)*2"
    L" -c:a aac -b:a 128k -movflags +faststart -map_metadata 0";

std::wstring ShippedEncoder() { return trvtest::BinDir() + L"encoder\\MP4 (H264).dll"; }

// The "cli_cmd" item of a settings text, with its quotes put back.
std::wstring CommandOf(const std::wstring& text) {
  const std::wstring key = L"-cli_cmd=\"";
  size_t at = text.find(key);
  if (at == std::wstring::npos) return std::wstring();
  at += key.size();
  std::wstring cmd = text.substr(at, text.find(L'"', at) - at);
  for (size_t q; (q = cmd.find(L"{qt}")) != std::wstring::npos;) cmd.replace(q, 4, L"\"");
  return cmd;
}

// What ffprobe says of a file: one "key=value" text per stream and format.
std::string Probe(const std::wstring& file, const trvtest::ScratchDir& dir) {
  const std::wstring out = dir / L"probe.txt";
  DeleteFileW(out.c_str());
  trvtest::RunAndWait(L"\"" + trvtest::ToolsDir() +
                      L"ffprobe.exe\" -v error -show_entries "
                      L"stream=codec_type,codec_name,height,channels,profile:format_tags=title "
                      L"-of compact -o \"" + out + L"\" \"" + file + L"\"");
  return trvtest::ReadBytes(out);
}

bool Has(const std::string& probe, const std::string& piece) {
  return probe.find(piece) != std::string::npos;
}

}  // namespace

TEST(Mp4Encoder, IsLaidOutAsTheProgramFolderHoldsIt) {
  const std::wstring bin = trvtest::BinDir();
  EXPECT_TRUE(trvtest::FileExists(bin + L"encoder\\MP4 (H264).dll"));
  EXPECT_TRUE(trvtest::FileExists(bin + L"encoder\\MP4 (H264).ico"));
  EXPECT_TRUE(trvtest::FileExists(bin + L"encoder\\MP4 (H264)\\encoder.txt"));
  EXPECT_TRUE(trvtest::FileExists(bin + L"encoder\\MP4 (H264)\\help.htm"));
  const std::string description = trvtest::ReadBytes(bin + L"encoder\\MP4 (H264)\\encoder.txt");
  EXPECT_EQ(description.rfind("[codec]\n.mp4\nffmpeg.exe\n", 0), 0u);
}

// Every label of the page and of its sub-form is drawn at the page's own
// text size: none takes the next keyword's line as its font height.
TEST(Mp4Encoder, EveryLabelHasThePagesTextSize) {
  clEncoder encoder(nullptr, XString(ShippedEncoder().c_str()));
  FormRecordList page;
  ParseFormLines(encoder.FormLines(), page);
  std::vector<const FormRecordList*> forms = {&page};
  std::vector<std::unique_ptr<FormRecordList>> subForms;
  for (int64_t i = 0; i < page.GetCount(); ++i)
    if (page[i]->kind == FormKind::SubForm) {
      subForms.emplace_back(new FormRecordList);
      ParseFormLines(page[i]->subForm.lines, *subForms.back());
      forms.push_back(subForms.back().get());
    }
  ASSERT_EQ(forms.size(), 2u);
  int labels = 0;
  for (const FormRecordList* form : forms)
    for (int64_t i = 0; i < form->GetCount(); ++i) {
      const FormRecord& r = *(*form)[i];
      if (r.kind != FormKind::Label) continue;
      ++labels;
      XString name = r.label.text;
      EXPECT_EQ(r.label.fontHeight, FormLabel().fontHeight) << name.GetAnsi();
      EXPECT_FALSE(r.label.bold) << name.GetAnsi();
      EXPECT_FALSE(r.label.italic) << name.GetAnsi();
    }
  EXPECT_EQ(labels, 4);  // speed, size, bitrate, profile
}

TEST(Mp4Encoder, DefaultsAndTheUsersChoices) {
  trvtest::HostedPlugin enc(ShippedEncoder());
  ASSERT_TRUE(enc.loaded);
  ASSERT_NE(enc.Show(L""), nullptr);
  // scripts/run-sample.sh stores this text as the encoder's settings.
  EXPECT_EQ(enc.Peek(), std::wstring(L" -cli_cmd=\"") + kDefaultCommand +
                            L"\" -selection=\"3,5,0,1,1,2\"  -cli_cmd_sf0=\" -movflags +faststart"
                            L" -map_metadata 0\" -selection_sf0=\"1,0,1\"");

  std::vector<HWND> combos = Children(enc.page, L"ComboBox");
  ASSERT_EQ(combos.size(), 3u);  // speed, size, audio bitrate
  MoveSlider(Children(enc.page, TRACKBAR_CLASSW).at(0), 5);
  ChooseItem(combos[0], 2);
  ChooseItem(combos[1], 2);
  Click(ButtonNamed(enc.page, L"Mono"));
  EXPECT_EQ(CommandOf(enc.Peek()),
            L" -c:v libx264 -pix_fmt yuv420p -crf 18 -preset veryfast -vf scale=trunc(oh*a/2)*2:720 -c:a aac"
            L" -b:a 128k -ac 1 -movflags +faststart -map_metadata 0");
  // Copying the audio turns its own controls off and leaves them out.
  Click(ButtonNamed(enc.page, L"Convert the audio to AAC"));
  EXPECT_FALSE(IsWindowEnabled(combos[2]));
  EXPECT_FALSE(IsWindowEnabled(ButtonNamed(enc.page, L"Mono")));
  EXPECT_EQ(CommandOf(enc.Peek()),
            L" -c:v libx264 -pix_fmt yuv420p -crf 18 -preset veryfast -vf scale=trunc(oh*a/2)*2:720 -c:a copy"
            L" -movflags +faststart -map_metadata 0");
}

// Every command line the page can give converts with the shipped ffmpeg.
TEST(Mp4Encoder, EveryStateConvertsWithFfmpeg) {
  trvtest::ScratchDir dir(L"mp4enc");
  const std::wstring clip = dir / L"clip.mkv";
  ASSERT_EQ(trvtest::RunAndWait(L"\"" + trvtest::ToolsDir() +
                                L"ffmpeg.exe\" -hide_banner -loglevel error -y -f lavfi -i "
                                L"testsrc=size=320x240:rate=10 -f lavfi -i sine=frequency=440 -t 1 "
                                L"-c:v mpeg4 -c:a libmp3lame -ac 2 -metadata title=\"Clip Title\" \"" +
                                clip + L"\""),
            0);
  struct Case {
    const char* name;
    const wchar_t* selection;     // quality, speed, size, convert audio, bitrate, channels
    const wchar_t* subSelection;  // fast start, profile, keep tags
    const char* height;
    const char* audio;
    const char* channels;
    const char* profile;
    bool title;
  } cases[] = {
      {"defaults", L"", L"", "height=240", "codec_name=aac", "channels=2", "profile=High", true},
      // The fastest preset leaves out what the main profiles add.
      {"smallest, fastest, 720 lines, audio copied", L"0,0,2,0,1,2", L"1,0,1", "height=720",
       "codec_name=mp3", "channels=2", "Baseline", true},
      {"near lossless, very slow, 360 lines, 320k mono", L"6,8,4,1,5,1", L"0,3,1", "height=360",
       "codec_name=aac", "channels=1", "profile=High", true},
      {"1080 lines, stereo, baseline, no tags", L"3,2,1,1,0,0", L"0,1,0", "height=1080",
       "codec_name=aac", "channels=2", "Baseline", false},
      {"480 lines, main profile", L"4,4,3,1,3,2", L"1,2,1", "height=480", "codec_name=aac",
       "channels=2", "profile=Main", true},
  };
  for (const Case& c : cases) {
    trvtest::HostedPlugin enc(ShippedEncoder());
    std::wstring text = L" -selection=\"" + std::wstring(c.selection) + L"\"";
    if (*c.subSelection) text += L" -selection_sf0=\"" + std::wstring(c.subSelection) + L"\"";
    ASSERT_NE(enc.Show(text.c_str()), nullptr) << c.name;
    const std::wstring command = CommandOf(enc.Peek());
    const std::wstring out = dir / L"out.mp4";
    DeleteFileW(out.c_str());
    EXPECT_EQ(trvtest::RunAndWait(L"\"" + trvtest::ToolsDir() +
                                  L"ffmpeg.exe\" -hide_banner -loglevel error -y -i \"" + clip +
                                  L"\"" + command + L" \"" + out + L"\""),
              0)
        << c.name;
    const std::string probe = Probe(out, dir);
    EXPECT_TRUE(Has(probe, "codec_name=h264")) << c.name << "\n" << probe;
    EXPECT_TRUE(Has(probe, c.height)) << c.name << "\n" << probe;
    EXPECT_TRUE(Has(probe, c.audio)) << c.name << "\n" << probe;
    EXPECT_TRUE(Has(probe, c.channels)) << c.name << "\n" << probe;
    EXPECT_TRUE(Has(probe, c.profile)) << c.name << "\n" << probe;
    EXPECT_EQ(Has(probe, "tag:title=Clip Title"), c.title) << c.name << "\n" << probe;
  }
}

// H.264 in 4:2:0 needs even sizes: every size choice turns an odd-sized
// source into even dimensions, rounded down, with its shape kept.
TEST(Mp4Encoder, EverySizeChoiceGivesEvenDimensionsOfAnOddSource) {
  trvtest::ScratchDir dir(L"mp4odd");
  const std::wstring clip = dir / L"odd.mkv";
  ASSERT_EQ(trvtest::RunAndWait(L"\"" + trvtest::ToolsDir() +
                                L"ffmpeg.exe\" -hide_banner -loglevel error -y -f lavfi -i "
                                L"testsrc=size=318x237:rate=10 -t 1 -c:v ffv1 \"" + clip + L"\""),
            0);
  struct Case {
    const wchar_t* size;  // the size list's choice, from 0
    const char* dimensions;
  } cases[] = {
      {L"0", "width=318|height=236"},  // keep the source's size
      {L"1", "width=1448|height=1080"},
      {L"2", "width=966|height=720"},
      {L"3", "width=644|height=480"},
      {L"4", "width=482|height=360"},
  };
  for (const Case& c : cases) {
    trvtest::HostedPlugin enc(ShippedEncoder());
    ASSERT_NE(enc.Show((L" -selection=\"3,5," + std::wstring(c.size) + L",1,1,2\"").c_str()), nullptr);
    const std::wstring out = dir / L"out.mp4", probe = dir / L"size.txt";
    DeleteFileW(out.c_str());
    DeleteFileW(probe.c_str());
    EXPECT_EQ(trvtest::RunAndWait(L"\"" + trvtest::ToolsDir() +
                                  L"ffmpeg.exe\" -hide_banner -loglevel error -y -i \"" + clip +
                                  L"\"" + CommandOf(enc.Peek()) + L" \"" + out + L"\""),
              0)
        << c.dimensions;
    trvtest::RunAndWait(L"\"" + trvtest::ToolsDir() + L"ffprobe.exe\" -v error -select_streams v "
                        L"-show_entries stream=width,height -of compact -o \"" + probe + L"\" \"" +
                        out + L"\"");
    const std::string probed = trvtest::ReadBytes(probe);
    EXPECT_TRUE(Has(probed, std::string("stream|") + c.dimensions)) << c.dimensions << "\n" << probed;
  }
}
