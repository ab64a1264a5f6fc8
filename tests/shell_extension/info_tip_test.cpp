// The info tip through the COM object, with the stand-in ffprobe beside the
// server: the lines and their order, the user's choices, the cache, the
// probe's command line, its time limit and handles, and many tips at once.
#include <windows.h>
#include <shlobj.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../common/ProductKey.h"
#include "../common/SavedDword.h"
#include "Formatting.h"
#include "InfoTip.h"
#include "Registry.h"
#include "ShellOpen.h"
#include "ShellTestSupport.h"

namespace {

using sarnettest::ProbeRuns;
using sarnettest::TipFor;
using sarnettest::TipLines;
using sarnettest::WriteCannedReport;

// Written with escapes so that the value does not depend on the encoding of this source. It goes
// into the report through Narrow and has to come back unchanged in the Title line.
const wchar_t kTitle[] = L"Gr\u00fc\u00dfe \u65e5\u672c \u2013 caf\u00e9";

// A report as ffprobe writes it for a clip with video, audio and subtitles.
std::string ClipReport() {
  // The raw string is closed and reopened around the title. The subtitle stream and the empty
  // comment are there to be left out of the tip.
  return R"J({
    "streams": [
        {
            "index": 0,
            "codec_name": "h264",
            "codec_long_name": "H.264 / AVC / MPEG-4 AVC / MPEG-4 part 10",
            "profile": "High",
            "codec_type": "video",
            "width": 1920,
            "height": 1080,
            "display_aspect_ratio": "16:9",
            "pix_fmt": "yuv420p",
            "avg_frame_rate": "30000/1001",
            "bit_rate": "1500000",
            "nb_frames": "300"
        },
        {
            "index": 1,
            "codec_long_name": "AAC (Advanced Audio Coding)",
            "profile": "LC",
            "codec_type": "audio",
            "sample_rate": "48000",
            "channels": 2,
            "bits_per_sample": "16",
            "bit_rate": "128000"
        },
        {
            "index": 2,
            "codec_type": "subtitle",
            "codec_long_name": "MOV text"
        }
    ],
    "format": {
        "duration": "10.010000",
        "bit_rate": "1650000",
        "tags": {
            "title": ")J" + trvtest::Narrow(kTitle) + R"J(",
            "artist": "Someone",
            "comment": ""
        }
    }
})J";
}

// The settings the tip reads, as each test wants them; put back afterwards.
class TipSettingsScope {
 public:
  // The SavedDword members are built before this body runs, so they see the two numbers before the
  // deletions; the two texts are read here first for the same reason. With all four values gone, a
  // test starts from the defaults and sets only what it needs.
  TipSettingsScope()
      : maxLen_(L"PopupMaxLen"), maxLines_(L"PopupMaxLineCount") {
    allowed_ = RegReadString(L"PopupAllowed", HKEY_CURRENT_USER, kProductKey);
    exclude_ = RegReadString(L"PopupExclude", HKEY_CURRENT_USER, kProductKey);
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kProductKey, L"PopupMaxLen");
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kProductKey, L"PopupMaxLineCount");
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kProductKey, L"PopupAllowed");
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kProductKey, L"PopupExclude");
  }
  ~TipSettingsScope() {
    Restore(L"PopupAllowed", allowed_);
    Restore(L"PopupExclude", exclude_);
  }
  void Allow(const wchar_t* names) {
    RegWriteString(names, L"PopupAllowed", HKEY_CURRENT_USER, kProductKey);
  }
  void Exclude(const wchar_t* names) {
    RegWriteString(names, L"PopupExclude", HKEY_CURRENT_USER, kProductKey);
  }
  void MaxLen(DWORD v) { RegWriteDword(v, L"PopupMaxLen", HKEY_CURRENT_USER, kProductKey); }
  void MaxLines(DWORD v) {
    RegWriteDword(v, L"PopupMaxLineCount", HKEY_CURRENT_USER, kProductKey);
  }

 private:
  // An empty saved text is taken as no value at all, so the name is deleted and not written back
  // as an empty string.
  static void Restore(const wchar_t* name, const XString& value) {
    if (value.IsEmpty())
      RegDeleteKeyValueW(HKEY_CURRENT_USER, kProductKey, name);
    else
      RegWriteString(value.GetText(), name, HKEY_CURRENT_USER, kProductKey);
  }
  trvtest::SavedDword maxLen_, maxLines_;
  XString allowed_, exclude_;
};

// Without a separator find returns npos, and the whole line comes back as its own label.
std::wstring LabelOf(const std::wstring& line) { return line.substr(0, line.find(L" : ")); }

// A tab wins over the separator: from "Size : \t5" this takes "5", while LabelOf takes "Size". A
// line with neither gives an empty text.
std::wstring ValueOf(const std::wstring& line) {
  size_t tab = line.find(L'\t');
  if (tab != std::wstring::npos) return line.substr(tab + 1);
  size_t sep = line.find(L" : ");
  return sep == std::wstring::npos ? std::wstring() : line.substr(sep + 3);
}

// GoogleTest builds a new fixture for each test, so settings changed in one test do not reach the
// next.
class InfoTip : public ::testing::Test {
 protected:
  // A media file (any bytes: only the stand-in reads it) with its report.
  std::wstring MakeFile(const std::wstring& name, const std::string& report, int bytes = 5000) {
    // The byte count matters although the content does not, since the Size line is taken from the
    // real file.
    std::wstring path = dir_ / name;
    EXPECT_TRUE(trvtest::WriteBytes(path, std::string(bytes, 'v')));
    EXPECT_TRUE(WriteCannedReport(path, report));
    return path;
  }
  // A wrong result is recorded but does not stop the test, and the text is returned either way.
  std::wstring Tip(const std::wstring& path, HRESULT expected = S_OK) {
    std::wstring text;
    EXPECT_EQ(expected, TipFor(path, text)) << path;
    return text;
  }

  TipSettingsScope settings_;
  trvtest::ScratchDir dir_{L"sarnettip"};
};

TEST_F(InfoTip, ShowsTheLinesInTheirOrderWithTheDefaults) {
  const std::wstring path = MakeFile(L"clip.mp4", ClipReport());
  const std::vector<std::wstring> lines = TipLines(Tip(path));

  // The expected numbers go through the same formatting functions as the product, so this test
  // checks which values appear and where, not how they are formatted. A bit_rate of 1650000
  // becomes 1650 kbps.
  XString bitRate = FormatGroupedNumber((int32_t)1650);
  bitRate += L" kbps";
  // An empty pair stands for the blank line ahead of a group. The length 10.010000 seconds is
  // 10010 milliseconds, and 30000/1001 is 29.97002..., shown as 29.97.
  const std::vector<std::pair<std::wstring, std::wstring>> expected = {
      {L"Type", std::wstring(GetFileTypeName(path.c_str()).GetText()) + L"    [.mp4]"},
      {L"Size", FormatByteSize(5000, 0).GetText()},
      {L"Length", FormatDuration(10010, kDurationWords).GetText()},
      {L"Bit Rate", bitRate.GetText()},
      {L"", L""},
      {L"Stream 0", L"Video 'H.264 / AVC / MPEG-4 AVC / MPEG-4 part 10'"},
      {L"Profile", L"High"},
      {L"Resolution", L"1920 x 1080"},
      {L"Bit Rate", (std::wstring(FormatGroupedNumber((int32_t)1500).GetText()) + L" kbps")},
      {L"Aspect Ratio", L"16:9"},
      {L"Frame Rate", L"29.97"},
      {L"", L""},
      {L"Stream 1", L"Audio 'AAC (Advanced Audio Coding)'"},
      {L"Profile", L"LC"},
      {L"Channels", L"2"},
      {L"Sample Rate", L"48000"},
      {L"Sample Size", L"16"},
      {L"Bit Rate", (std::wstring(FormatGroupedNumber((int32_t)128).GetText()) + L" kbps")},
      {L"", L""},
      {L"Title", kTitle},
      {L"Artist", L"Someone"},
  };
  // There are 21 expected entries, blank ones included, and the footer's rule and name make 23.
  ASSERT_EQ(expected.size() + 2, lines.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    if (expected[i].first.empty()) {
      EXPECT_EQ(L"", lines[i]);
      continue;
    }
    EXPECT_EQ(expected[i].first, LabelOf(lines[i]));
    EXPECT_EQ(expected[i].second, ValueOf(lines[i]));
  }
  EXPECT_EQ(L"______________________", lines[lines.size() - 2]);
  EXPECT_EQ(L"  Trevalo", lines.back());
}

TEST_F(InfoTip, RunsTheProbeBesideTheServerOnThePath) {
  const std::wstring path = MakeFile(L"command line.mkv", ClipReport());
  Tip(path);
  std::string bytes = trvtest::ReadBytes(path + L".cmd");
  std::wstring line(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
  // The file name contains a space, so the probe gets one path only if the quotes are in place.
  // The whole line is compared, which fixes the order of the options too.
  EXPECT_EQ(L"\"" + sarnettest::ServerFolder() +
                L"ffprobe.exe\" -hide_banner -of json -show_format -show_streams \"" + path + L"\"",
            line);
}

TEST_F(InfoTip, AnswersFromTheCacheUntilTheFileChanges) {
  const std::wstring path = MakeFile(L"cached.mp4", ClipReport());
  const std::wstring first = Tip(path);
  EXPECT_EQ(1u, ProbeRuns(path));
  EXPECT_EQ(first, Tip(path));
  // Equal texts alone would not show that the cache answered; the unchanged run count does.
  EXPECT_EQ(1u, ProbeRuns(path));

  // A new last-write time makes it look again.
  HANDLE h = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  FILETIME t;
  ASSERT_TRUE(GetFileTime(h, nullptr, nullptr, &t));
  // One step of the high half is 2^32 units of 100 ns, about 7 minutes, far more than the rounding
  // of any file system's times.
  t.dwHighDateTime += 1;
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &t));
  CloseHandle(h);
  EXPECT_EQ(first, Tip(path));
  EXPECT_EQ(2u, ProbeRuns(path));

  // The same file spelled in other letters is another entry.
  std::wstring upper = path;
  // The last 10 characters are the file name, "cached.mp4"; the folder keeps its spelling. Windows
  // still opens the same file, so the runs are counted under the first path.
  upper.replace(upper.size() - 10, 10, L"CACHED.MP4");
  Tip(upper);
  EXPECT_EQ(3u, ProbeRuns(path));
  // And asking for the first spelling again misses as well: one file is kept.
  Tip(path);
  EXPECT_EQ(4u, ProbeRuns(path));
}

TEST_F(InfoTip, MaxLineCountKeepsTheFirstLinesAndTheFooter) {
  // The limit does not count the footer: 3 lines and the footer's 2 give the 5 expected below.
  settings_.MaxLines(3);
  const std::vector<std::wstring> lines = TipLines(Tip(MakeFile(L"three.mp4", ClipReport())));
  ASSERT_EQ(5u, lines.size());
  EXPECT_EQ(L"Type", LabelOf(lines[0]));
  EXPECT_EQ(L"Size", LabelOf(lines[1]));
  EXPECT_EQ(L"Length", LabelOf(lines[2]));
  EXPECT_EQ(L"  Trevalo", lines[4]);
}

TEST_F(InfoTip, ExcludingTheFooterAndAllowingNothingFails) {
  // The names are separated by CR, and the one that matters stands second, so the list has to be
  // searched past its first piece. Both footer lines go, which leaves the Type line alone.
  settings_.Exclude(L"Other\rEXCLUDE_Tr");
  settings_.Allow(L"Type");
  const std::vector<std::wstring> lines = TipLines(Tip(MakeFile(L"nofooter.mp4", ClipReport())));
  ASSERT_EQ(1u, lines.size());
  EXPECT_EQ(L"Type", LabelOf(lines[0]));

  // The footer is still excluded from above, so nothing at all is left to show. The text starts
  // out filled to make it visible that a failing tip clears it.
  settings_.Allow(L"[Empty]");
  std::wstring text = L"untouched";
  EXPECT_EQ(E_FAIL, TipFor(MakeFile(L"empty.mp4", ClipReport()), text));
  EXPECT_EQ(L"", text);
}

TEST_F(InfoTip, AllowedNamesEndAtAnEmptyPiece) {
  // In the first two cases Size is never reached, because the list ends after Type. The third
  // shows that the lines keep the tip's own order and not that of the setting. The fourth names
  // two lines that the default tip does not have.
  struct Case {
    const wchar_t* allowed;
    std::vector<std::wstring> labels;  // before the footer
  } cases[] = {
      {L"Type\r\rSize", {L"Type"}},
      {L"Type\r\nSize", {L"Type"}},
      {L"Size\rType", {L"Type", L"Size"}},
      {L"File\rLocation", {L"File", L"Location"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.allowed);
    settings_.Allow(c.allowed);
    // Each case gets a file of its own, so the tip kept from the case before cannot answer.
    const std::vector<std::wstring> lines =
        TipLines(Tip(MakeFile(L"allowed" + std::to_wstring(n++) + L".mp4", ClipReport())));
    ASSERT_EQ(c.labels.size() + 2, lines.size());
    for (size_t i = 0; i < c.labels.size(); ++i) EXPECT_EQ(c.labels[i], LabelOf(lines[i]));
  }
}

TEST_F(InfoTip, MaxLenBelowThirtyMeansSixty) {
  // With the digit added below the name has 41 letters, and the extension is not shown. A limit of
  // 30, less the 4 letters of "File" and one, leaves 25: the value is cut to 25 letters and a
  // marker of 3. A limit of 50 leaves 45 and the name fits; 29 counts as 60 and leaves 55.
  const std::wstring name(40, L'n');
  struct Case {
    DWORD maxLen;
    size_t shownLength;  // of the file name's value
  } cases[] = {{10, 41}, {0, 41}, {29, 41}, {30, 25 + 3}, {50, 41}};
  int n = 0;
  settings_.Allow(L"File");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maxLen);
    settings_.MaxLen(c.maxLen);
    const std::wstring path = MakeFile(name + std::to_wstring(n++) + L".mp4", ClipReport());
    const std::vector<std::wstring> lines = TipLines(Tip(path));
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ(c.shownLength, ValueOf(lines[0]).size());
  }
}

TEST_F(InfoTip, StreamsOtherThanVideoAndAudioGiveNoLines) {
  settings_.Allow(L"Streams\rProfile");
  const std::string report = R"J({"streams": [
      {"index": 0, "codec_type": "data", "profile": "x"},
      {"index": 1, "codec_type": "subtitle", "profile": "y"},
      {"index": 2, "profile": "z"},
      {"index": 3, "codec_type": "AUDIO", "profile": "LC"}],
    "format": {"duration": "1.5"}})J";
  const std::vector<std::wstring> lines = TipLines(Tip(MakeFile(L"streams.mp4", report)));
  // A blank line, the stream, its profile and the 2 footer lines. Only the last stream gives
  // lines: its type is matched without regard to case but shown as written, and its number still
  // counts the three skipped before it.
  ASSERT_EQ(5u, lines.size());
  EXPECT_EQ(L"", lines[0]);
  EXPECT_EQ(L"Stream 3", LabelOf(lines[1]));
  EXPECT_EQ(L"AUDIO", ValueOf(lines[1]));
  EXPECT_EQ(L"LC", ValueOf(lines[2]));
}

TEST_F(InfoTip, ALongTagValueIsCutToTheLineLength) {
  settings_.Allow(L"ID Tags");
  const std::string report = R"J({"format": {"duration": "1", "tags": {"comment": ")J" +
                             std::string(5000, 'c') + R"J(", "": "nameless", "genre": "Drama"}}})J";
  const std::vector<std::wstring> lines = TipLines(Tip(MakeFile(L"longtag.mp4", report)));
  // A blank line, two tags and the 2 footer lines; the tag with the empty name gives none.
  ASSERT_EQ(5u, lines.size());
  // Of the 5000 letters 25 are kept at the front and 27 at the end, 52 together, and the three
  // dots come on top of them.
  EXPECT_EQ(L"Comment", LabelOf(lines[1]));
  // 60 less the name and one: 52 letters, the marker among them.
  EXPECT_EQ(std::wstring(25, L'c') + L"..." + std::wstring(27, L'c'), ValueOf(lines[1]));
  EXPECT_EQ(L"Genre", LabelOf(lines[2]));
}

// Reports the tip must survive: none at all, bytes that are no JSON, JSON
// cut short, members of the wrong types, nesting deeper than any report.
TEST_F(InfoTip, BadReportsGiveTheCorruptFileTextOrATip) {
  // The seed is fixed, so each run tests the same 4096 bytes. The arithmetic is unsigned, where
  // overflow wraps and is well defined.
  const std::string random = [] {
    std::string s;
    unsigned v = 12345;
    for (int i = 0; i < 4096; ++i) s += (char)((v = v * 1103515245 + 12345) >> 16);
    return s;
  }();
  // The two odd durations can be read as numbers but fit no whole count of milliseconds. The last
  // report nests 100000 arrays, enough to exhaust the stack of a parser that recurses without a
  // limit.
  const std::string reports[] = {
      random,
      "",
      R"J({"format": {"duration": "3.5", "tags": {"title": "cut)J",
      R"J({"format": {"duration": 12, "bit_rate": 5}, "streams": {"0": 1}})J",
      R"J({"format": {"duration": "2", "tags": [1, 2]}, "streams": [1, "x", null, [], {"codec_type": 5}]})J",
      R"J({"format": {"duration": "nan"}})J",
      R"J({"format": {"duration": "1e300"}})J",
      std::string(100000, '[') + std::string(100000, ']'),
  };
  int n = 0;
  for (const std::string& report : reports) {
    SCOPED_TRACE(n);
    std::wstring text;
    const HRESULT hr = TipFor(MakeFile(L"bad" + std::to_wstring(n++) + L".mp4", report), text);
    // Either result will do; what counts is that the call comes back, and that a success brings
    // some text.
    EXPECT_TRUE(hr == S_OK || hr == E_FAIL) << std::hex << hr;
    if (hr == S_OK) {
      EXPECT_FALSE(text.empty());
    }
  }
  // A file without any report (the stand-in writes nothing, like a failing ffprobe).
  const std::wstring bare = dir_ / L"bare.mp4";
  ASSERT_TRUE(trvtest::WriteBytes(bare, "x"));
  // A probe that writes nothing is no failure of the tip: it succeeds with a fixed text.
  EXPECT_EQ(kCorruptFileText, Tip(bare));
}

// The probe inherits its own pipe only: the stand-in cannot set an
// inheritable event of this process through its handle value.
TEST_F(InfoTip, TheProbeInheritsNoHandleOfTheHost) {
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  HANDLE event = CreateEventW(&sa, TRUE, FALSE, nullptr);
  ASSERT_NE(nullptr, event);
  const std::wstring path = MakeFile(L"handles.mp4", ClipReport());
  ASSERT_TRUE(trvtest::WriteBytes(path + L".handle", std::to_string((ULONG_PTR)event)));
  Tip(path);
  EXPECT_EQ(1u, ProbeRuns(path));
  // A wait of 0 only reads the state, and a timeout means the event was not set.
  EXPECT_EQ((DWORD)WAIT_TIMEOUT, WaitForSingleObject(event, 0));
  CloseHandle(event);
}

// A probe that never ends is ended after the time limit and its tip fails;
// meanwhile the tip of another file is answered.
TEST_F(InfoTip, AHangingProbeBlocksNoOtherTipAndFailsAfterTheTimeLimit) {
  const std::wstring hung = MakeFile(L"hung.mp4", ClipReport());
  ASSERT_TRUE(trvtest::WriteBytes(hung + L".hang", "1"));
  const std::wstring fine = MakeFile(L"fine.mp4", ClipReport());

  std::atomic<bool> hungDone{false};
  // The result and the text are plain variables, written by the thread and read only after the
  // join. The flag is atomic because it is read while the thread still runs.
  HRESULT hungResult = S_OK;
  std::wstring hungText = L"untouched";
  std::thread asker([&] {
    // COM is initialized per thread, so the asking thread sets up its own apartment.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    hungResult = TipFor(hung, hungText);
    hungDone = true;
    CoUninitialize();
  });
  // Once the stand-in runs on the hung file, the other tip is asked for.
  for (DWORD start = GetTickCount(); ProbeRuns(hung) == 0 && GetTickCount() - start < 60000;)
    Sleep(10);
  ASSERT_EQ(1u, ProbeRuns(hung));
  std::wstring fineText;
  EXPECT_EQ(S_OK, TipFor(fine, fineText));
  // Has to be checked right after the other tip: had that one waited for the hung probe, the flag
  // could already be set by now.
  EXPECT_FALSE(hungDone.load()) << "the other tip waited for the hung probe";
  asker.join();
  // A probe stopped by the time limit makes the tip fail, unlike one that ends without output,
  // which gives the corrupt-file text.
  EXPECT_EQ(E_FAIL, hungResult);
  EXPECT_EQ(L"", hungText);
  // The hung stand-in was ended with the tip.
  EXPECT_TRUE(trvtest::ChildProcessIds(L"ffprobe.exe").empty());
}

// Many tips asked for at once on several threads all come back, and every
// answer for a file is that file's text.
TEST_F(InfoTip, AHundredTipsFromSeveralThreadsAllReturn) {
  std::vector<std::wstring> paths;
  for (int i = 0; i < 6; ++i) paths.push_back(MakeFile(L"many" + std::to_wstring(i) + L".mp4",
                                                       ClipReport(), 1000 + i));
  // This file is never created, yet its tip is expected to succeed with the corrupt-file text.
  paths.push_back(dir_ / L"missing.mp4");
  std::vector<std::wstring> texts(100);
  // Each slot is written by one thread only, so no lock is needed. A slot that no thread reached
  // keeps E_UNEXPECTED and fails below.
  std::vector<HRESULT> results(100, E_UNEXPECTED);
  // Hands out each number from 0 to 99 once; a thread stops when it draws a higher one. With 7
  // paths, number 6 asks for the missing file and 7 for the first file again.
  std::atomic<int> next{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
      for (int i; (i = next++) < 100;) results[i] = TipFor(paths[i % paths.size()], texts[i]);
      CoUninitialize();
    });
  for (std::thread& t : threads) t.join();
  std::map<std::wstring, std::wstring> byPath;
  for (int i = 0; i < 100; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(S_OK, results[i]);
    const std::wstring& path = paths[i % paths.size()];
    // emplace stores the first text seen for a path and returns the existing entry afterwards, so
    // later answers are compared with the first.
    auto found = byPath.emplace(path, texts[i]).first;
    EXPECT_EQ(found->second, texts[i]);
  }
  EXPECT_EQ(kCorruptFileText, byPath[paths.back()]);
  // One text given for all files would pass the loop above; the sizes of 1000 and 1001 bytes rule
  // that out.
  EXPECT_NE(byPath[paths[0]], byPath[paths[1]]) << "sizes differ";
}

}  // namespace
