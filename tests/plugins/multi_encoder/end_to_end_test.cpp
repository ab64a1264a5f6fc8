// The multi-encoder end to end under Wine: the real program's options window
// lists "[Tandrel]" from its encoder folder and shows its page with two
// sub-encoders (MP4 (H264) into one folder, an MKV encoder into another);
// "Convert >>" over two sources makes four outputs, each with the codec its
// sub-encoder stands for.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "CodecDiscovery.h"
#include "CodecSettings.h"
#include "CommandLine.h"
#include "OptionsDriving.h"
#include "Registry.h"
#include "SavedDword.h"
#include "SavedString.h"
#include "SubEncoderSettings.h"
#include "TestSupport.h"

using namespace optionstest;
using trvtest::kProductKey;
using trvtest::SavedString;

namespace {

// Runs the real program on two generated clips and checks the files it makes. The fixture lays out
// a program folder of its own from the built binaries and tools, and works under a settings suffix
// that the program is also given on its command line. A test must store the encoder entries before
// it starts the program, because the options window fills its page from them. It then drives the
// windows by messages, and waits for the program to exit before it probes the outputs and reads
// the stored settings back.
const char kMkvDescription[] =
    "[codec]\r\n.mkv\r\nffmpeg.exe\r\n[clistring]\r\n -c:v mpeg4 -an\r\n";

// A hard link avoids copying large binaries, but it cannot cross volumes, so a plain copy is the
// fallback. A linked file shares its content with the source: writing to a placed file would
// change the built one too.
bool Place(const std::wstring& from, const std::wstring& to) {
  return CreateHardLinkW(to.c_str(), from.c_str(), nullptr) ||
         CopyFileW(from.c_str(), to.c_str(), FALSE);
}

// The codec of the file's first video stream as ffprobe reads it, through a
// pipe; empty when there is none.
std::string ProbedCodec(const std::wstring& path) {
  // The TRUE makes both pipe handles inheritable, which the child needs to write into the pipe.
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &sa, 0)) return std::string();
  // Only the write end is meant for the child, so the read end is taken out of inheritance again.
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  std::wstring line = L"\"" + trvtest::ToolsDir() +
                      L"ffprobe.exe\" -v error -select_streams v:0 -show_entries stream=codec_name "
                      L"-of default=nw=1:nk=1 \"" + path + L"\"";
  // CreateProcessW may write into its command line, so it gets a modifiable, null-terminated copy.
  std::vector<wchar_t> cmd(line.begin(), line.end());
  cmd.push_back(0);
  STARTUPINFOW si = {sizeof si};
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = writeEnd;
  // Errors share the pipe, so a complaint from ffprobe shows up in the failed comparison instead
  // of being lost.
  si.hStdError = writeEnd;
  PROCESS_INFORMATION pi = {};
  const BOOL started = CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                      nullptr, nullptr, &si, &pi);
  // The parent's copy of the write end has to go before reading starts. While it stayed open,
  // ReadFile would never see the end of the pipe and the loop below would hang.
  CloseHandle(writeEnd);
  std::string out;
  if (started) {
    char buf[4096];
    DWORD n = 0;
    while (ReadFile(readEnd, buf, sizeof buf, &n, nullptr) && n > 0) out.append(buf, n);
    // The wait comes after the pipe has been read to its end; the other way round, a child with a
    // full pipe would block and never exit.
    WaitForSingleObject(pi.hProcess, 60000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  CloseHandle(readEnd);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

class MultiEncoderEndToEnd : public ::testing::Test {
 protected:
  trvtest::ScratchDir root{L"tandrel-e2e"};
  std::wstring program, input, suffix;
  // These are constructed before SetUp writes the four values they name, and destroyed only after
  // TearDown.
  trvtest::SavedDword skipFinished{L"WkvSkipedFinish"}, debug{L"Debug"},
      noErrorLog{L"Wkv-NoDisplayError"}, profiles{L"WkvAllowProfiles"};
  std::vector<std::unique_ptr<SavedString>> saved;
  trvtest::ChildProcess halberon;

  void SetUp() override {
    program = root / L"prog\\";
    input = root / L"in\\";
    // CreateDirectoryW makes one level at a time, so parents must stand before their subfolders in
    // this list.
    for (const std::wstring& d : {program, input, program + L"encoder\\",
                                  program + L"encoder\\MP4 (H264)\\", program + L"encoder\\MKV (MPEG-4)\\"})
      ASSERT_TRUE(CreateDirectoryW(d.c_str(), nullptr));
    const std::wstring bin = trvtest::BinDir();
    ASSERT_TRUE(Place(bin + L"Halberon.exe", program + L"Halberon.exe"));
    for (const wchar_t* f : {L"ffmpeg.exe", L"ffprobe.exe"})
      ASSERT_TRUE(Place(trvtest::ToolsDir() + f, program + f));
    for (const wchar_t* f : {L"[Tandrel].dll", L"MP4 (H264).dll", L"MP4 (H264).ico",
                             L"MP4 (H264)\\encoder.txt", L"MP4 (H264)\\help.htm"})
      ASSERT_TRUE(Place(bin + L"encoder\\" + f, program + L"encoder\\" + f));
    // The MKV encoder is a second plug-in library under a new name. It finds its description in
    // the folder named like it, so the file name here and the folder in the next statement must
    // agree.
    ASSERT_TRUE(Place(bin + L"Cordanne.dll", program + L"encoder\\MKV (MPEG-4).dll"));
    ASSERT_TRUE(trvtest::WriteBytes(program + L"encoder\\MKV (MPEG-4)\\encoder.txt", kMkvDescription));

    // The process id keeps the settings of test runs going on at the same time apart.
    suffix = L"Tandrel" + std::to_wstring(GetCurrentProcessId());
    SetSettingsKeySuffix(suffix.c_str());
    RegWriteDword(1, L"WkvSkipedFinish", HKEY_CURRENT_USER, kProductKey);
    RegWriteDword(0, L"Debug", HKEY_CURRENT_USER, kProductKey);
    RegWriteDword(1, L"Wkv-NoDisplayError", HKEY_CURRENT_USER, kProductKey);
    RegWriteDword(0, L"WkvAllowProfiles", HKEY_CURRENT_USER, kProductKey);
    // These are created with the suffix already in force, and before a test writes any last folder
    // or last codec value.
    for (int n = 0; n < 12; ++n) saved.emplace_back(new SavedString(LastFolderValueName(n).GetText()));
    saved.emplace_back(new SavedString(LastCodecValueName().GetText()));
  }

  void TearDown() override {
    halberon.WaitExit(1);
    for (const wchar_t* e : {L"[Tandrel]", L"MP4 (H264)", L"MKV (MPEG-4)"})
      DeleteKeyTree(HKEY_CURRENT_USER, (trvtest::ProductSubkey(L"WkvCodec") + L"\\" + e).c_str(),
                    suffix.c_str());
    // The saved strings are released while the suffix they were created under is still set;
    // clearing the suffix first would break that pairing.
    saved.clear();
    SetSettingsKeySuffix(L"");
  }

  std::wstring ListOf(const std::vector<std::wstring>& paths) {
    XStringList lines;
    for (const std::wstring& p : paths) lines.Add(p.c_str());
    // The name is fixed, so a second call in the same test would use the same file again.
    const std::wstring list = root / L"files.lst";
    WritePathListFile(XString(list.c_str()), lines);
    return list;
  }
};

}  // namespace

TEST_F(MultiEncoderEndToEnd, TwoSubEncodersMakeFourOutputsFromTwoSources) {
  const std::wstring toMp4 = root / L"mp4 out\\", toMkv = root / L"mkv out\\";
  for (const std::wstring& d : {toMp4, toMkv}) ASSERT_TRUE(CreateDirectoryW(d.c_str(), nullptr));
  SubEncoderList entries;
  SubEncoderEntry* mp4 = entries.AddNew();
  mp4->name = L"MP4 (H264)";
  mp4->settings = L" -cli_cmd=\" -c:v libx264 -pix_fmt yuv420p -crf 30\" -selection=\"0\"";
  // The value is split at the "{_._}" mark: the part before it becomes the -tofolder option, and
  // the part after it, "[origfilename]", the -dynamic option.
  mp4->outputOptions = BuildOutputOptions(XString((toMp4 + L"{_._}[origfilename]").c_str()));
  SubEncoderEntry* mkv = entries.AddNew();
  mkv->name = L"MKV (MPEG-4)";
  mkv->settings = L" -cli_cmd=\" -c:v mpeg4 -an\"";
  mkv->outputOptions = BuildOutputOptions(XString((toMkv + L"{_._}[origfilename]").c_str()));
  const XString stored = BuildSubEncoderSettings(entries);
  ASSERT_TRUE(WriteCodecString(L"[Tandrel]", kCodecEncoderSettings, stored.GetText()));
  // Storing "[Tandrel]" as the last codec makes the options window open with it selected.
  RegWriteString(L"[Tandrel]", LastCodecValueName().GetText(), HKEY_CURRENT_USER, kProductKey);

  const std::vector<std::wstring> clips = {input + L"clip one.mkv", input + L"clip two.mkv"};
  for (const std::wstring& c : clips) ASSERT_TRUE(trvtest::MakeClip(c, 1.0));
  // The suffix set in this process does not reach the child by itself; the last argument hands it
  // over, so that both read and write the same settings.
  const std::wstring cmd = L"\"" + program + L"Halberon.exe\" -list_to_conv=\"" + ListOf(clips) +
                           L"\" -additionalprofile=\"" + suffix + L"\"";
  ASSERT_TRUE(halberon.Start(cmd, true));
  HWND w = WaitForOptionsWindow(halberon.ProcessId());
  ASSERT_NE(w, nullptr);
  HWND encoders = GetDlgItem(w, kEncoderList);
  EXPECT_EQ(ComboItem(encoders, (int)SendMessageW(encoders, CB_GETCURSEL, 0, 0)), L"[Tandrel]");
  // The program hosts the multi-encoder's page, filled from the stored string.
  HWND page = Page(w);
  ASSERT_NE(page, nullptr);
  std::vector<HWND> lists = PageChildren(page, L"ListBox");
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(SendMessageW(lists[0], LB_GETCOUNT, 0, 0), 2);

  // The click is posted, not sent, so the test does not sit inside the window's handler; the wait
  // for the exit, up to four minutes, covers the whole conversion.
  PostMessageW(w, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  ASSERT_EQ(halberon.WaitExit(240000), 0u);

  // Two sources times two entries make four files, each named after its source with the extension
  // of its entry's encoder.
  for (const wchar_t* name : {L"clip one", L"clip two"}) {
    SCOPED_TRACE(XString(name).GetAnsi());
    EXPECT_EQ(ProbedCodec(toMp4 + name + L".mp4"), "h264");
    EXPECT_EQ(ProbedCodec(toMkv + name + L".mkv"), "mpeg4");
  }
  // Leaving stored the page's string again, as the page read it.
  EXPECT_EQ(std::wstring(ReadCodecString(L"[Tandrel]", kCodecEncoderSettings).GetText()), stored.GetText());
}

namespace {

// The sub-encoder dialog the program shows for the plug-in, or null.
HWND WaitForSubEncoderDialog(DWORD process, DWORD timeoutMs = 30000) {
  // Subtracting unsigned tick counts gives the right elapsed time even when the counter wraps
  // around to zero.
  for (DWORD start = GetTickCount(); GetTickCount() - start < timeoutMs; Sleep(100)) {
    HWND found = FindWindowW(L"#32770", L"Trevalo: [Tandrel]");
    DWORD pid = 0;
    // FindWindowW searches the windows of all processes, so a dialog with the same title from
    // another process has to be ruled out by its process id.
    if (found) GetWindowThreadProcessId(found, &pid);
    if (found && pid == process && IsWindowVisible(found)) {
      // A visible dialog may still be filling its controls, and the caller reads them at once.
      Sleep(300);
      return found;
    }
  }
  return nullptr;
}

}  // namespace

// Nested hosting for real: the program hosts the multi-encoder, whose dialog
// hosts the MP4 (H264) encoder's own page; the entry made there converts.
TEST_F(MultiEncoderEndToEnd, AnEntryAddedInTheProgramHostsItsEncoderAndConverts) {
  const std::wstring toMp4 = root / L"mp4 out\\", toMkv = root / L"mkv out\\";
  for (const std::wstring& d : {toMp4, toMkv}) ASSERT_TRUE(CreateDirectoryW(d.c_str(), nullptr));
  SubEncoderList entries;
  // Only the MKV entry is stored beforehand; the MP4 one has to come from the dialog.
  SubEncoderEntry* mkv = entries.AddNew();
  mkv->name = L"MKV (MPEG-4)";
  mkv->settings = L" -cli_cmd=\" -c:v mpeg4 -an\"";
  mkv->outputOptions = BuildOutputOptions(XString((toMkv + L"{_._}[origfilename]").c_str()));
  ASSERT_TRUE(WriteCodecString(L"[Tandrel]", kCodecEncoderSettings, BuildSubEncoderSettings(entries).GetText()));
  RegWriteString(L"[Tandrel]", LastCodecValueName().GetText(), HKEY_CURRENT_USER, kProductKey);
  const std::wstring mp4Value = toMp4 + L"{_._}[origfilename]";
  // Stored as the most recent folder, this value appears in the dialog's output list, where it is
  // picked further down.
  RegWriteString(mp4Value.c_str(), LastFolderValueName(0).GetText(), HKEY_CURRENT_USER, kProductKey);

  const std::vector<std::wstring> clips = {input + L"clip one.mkv", input + L"clip two.mkv"};
  for (const std::wstring& c : clips) ASSERT_TRUE(trvtest::MakeClip(c, 1.0));
  const std::wstring cmd = L"\"" + program + L"Halberon.exe\" -list_to_conv=\"" + ListOf(clips) +
                           L"\" -additionalprofile=\"" + suffix + L"\"";
  ASSERT_TRUE(halberon.Start(cmd, true));
  HWND w = WaitForOptionsWindow(halberon.ProcessId());
  ASSERT_NE(w, nullptr);
  HWND page = Page(w);
  ASSERT_NE(page, nullptr);
  HWND list = PageChildren(page, L"ListBox").at(0);
  ASSERT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 1);

  // This must be posted: the button opens a dialog, and a sent message would not return until that
  // dialog had closed, leaving nobody to operate it.
  PostMessageW(page, WM_COMMAND, MAKEWPARAM(1004 /* Add Encoder */, BN_CLICKED), 0);
  HWND dialog = WaitForSubEncoderDialog(halberon.ProcessId());
  ASSERT_NE(dialog, nullptr);
  HWND encoders = GetDlgItem(dialog, 1005);
  ASSERT_EQ(SendMessageW(encoders, CB_GETCOUNT, 0, 0), 2) << "[Tandrel] itself is not offered";
  EXPECT_EQ(ComboItem(encoders, 0), L"MKV (MPEG-4)");
  // The offered encoders are sorted, so with MKV (MPEG-4) at 0 the MP4 (H264) encoder is at 1.
  Pick(dialog, 1005, 1);
  HWND nested = Page(dialog);
  ASSERT_NE(nested, nullptr) << "the MP4 (H264) encoder's page inside the plug-in's dialog";
  // The slider tells the pages apart: it belongs to the MP4 (H264) page, while the MKV description
  // has no such control.
  EXPECT_EQ(PageChildren(nested, TRACKBAR_CLASSW).size(), 1u);
  HWND outputs = GetDlgItem(dialog, 1010);
  Pick(dialog, 1010, ComboIndexOf(outputs, mp4Value));
  // Reading the selection back proves that the value was in the list and that the pick took
  // effect.
  EXPECT_EQ(ComboItem(outputs, (int)SendMessageW(outputs, CB_GETCURSEL, 0, 0)), mp4Value);
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  // The dialog closes in the other process some time after the posted click, so its end is polled
  // for up to 20 seconds before the entries are counted.
  for (DWORD t = GetTickCount(); IsWindow(dialog) && GetTickCount() - t < 20000;) Sleep(50);
  ASSERT_FALSE(IsWindow(dialog));
  EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 2);

  PostMessageW(w, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  ASSERT_EQ(halberon.WaitExit(240000), 0u);
  for (const wchar_t* name : {L"clip one", L"clip two"}) {
    SCOPED_TRACE(XString(name).GetAnsi());
    EXPECT_EQ(ProbedCodec(toMp4 + name + L".mp4"), "h264");
    EXPECT_EQ(ProbedCodec(toMkv + name + L".mkv"), "mpeg4");
  }
  SubEncoderList read;
  ReadSubEncoderSettings(ReadCodecString(L"[Tandrel]", kCodecEncoderSettings).GetText(), read);
  ASSERT_EQ(read.GetCount(), 2);
  // The new entry is appended after the stored MKV one, which puts it at index 1.
  EXPECT_EQ(std::wstring(read.GetAt(1)->name.GetText()), L"MP4 (H264)");
  // No settings were typed in, so this command text can only have come from the nested page's own
  // defaults.
  EXPECT_NE(std::wstring(read.GetAt(1)->settings.GetText()).find(L"libx264"), std::wstring::npos)
      << read.GetAt(1)->settings.GetAnsi();
  EXPECT_EQ(std::wstring(read.GetAt(1)->outputOptions.GetText()),
            L" -tofolder=\"" + toMp4 + L"\" -dynamic=\"[origfilename]\"");
}
