// The command line, path list files, adding dropped files and folders, and
// the open dialog, on real files (UTF-16LE lists with CR LF, non-ASCII and
// long names), real folder links, a real drop block and the real dialog.
#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DialogThread.h"
#include "DropBlock.h"
#include "WindowText.h"

#include "CodecDiscovery.h"
#include "CommandLine.h"
#include "Formatting.h"
#include "EncoderExtension.h"
#include "OpenFileDialog.h"
#include "OptionString.h"
#include "Paths.h"
#include "Registry.h"
#include "TagSet.h"
#include "ProductKey.h"
#include "TestSupport.h"

namespace {

// Drives path list files, command line options, dropped files and the open dialog against real
// files in scratch folders. Most tests walk a table of cases: they put the input in place, call
// the program's function and compare the resulting records, in list order unless the test sorts
// them first. CommandLineTest moves the settings to a registry key of their own and resets the
// process-wide values before and after each test, since both outlive a single test. OpenDialogTest
// builds on it with a program folder that holds a decoder list, and a folder of videos. Real
// dialogs run on a second thread while the test thread fills them in and closes them.
const wchar_t kTestRoot[] = L"Software\\Morvane\\TrevaloVideoTest-cmdline";

// Copies the units as they lie in memory, without a byte-order mark or a terminating NUL, so a
// test that wants either must put it into the text itself.
std::string Utf16(const std::wstring& s) {
  return std::string(reinterpret_cast<const char*>(s.data()), s.size() * sizeof(wchar_t));
}

// Narrows text for failure messages: each unit from 128 up becomes one question mark, so the
// length stays the same but the text cannot be turned back. The encoder description files are also
// written through it, which works because their text is plain ASCII.
std::string N(const std::wstring& s) {
  std::string o;
  for (wchar_t c : s) o += c < 128 ? (char)c : '?';
  return o;
}

std::vector<std::wstring> Paths(const XKeyedList<SourceFileRecord>& list) {
  std::vector<std::wstring> v;
  for (int64_t i = 0; i < list.GetCount(); ++i) v.push_back(list.GetAt(i)->path.GetText());
  return v;
}

std::vector<std::wstring> Items(const XStringList& list) {
  std::vector<std::wstring> v;
  for (int64_t i = 0; i < list.GetCount(); ++i) v.push_back(list[i]->GetText());
  return v;
}

XStringList MakeList(const std::vector<std::wstring>& items) {
  XStringList l;
  for (const auto& s : items) l.Add(s.c_str());
  return l;
}

// A long name: folder levels of 60 characters until the path passes 300.
std::wstring LongFolder(const std::wstring& base) {
  // The base must end in a backslash, and so does the result. Each level adds 58 equal letters and
  // a backslash: from "D:\long\" (8 units) four levels give 244 and the fifth, of letter e, gives
  // 303, which ends the loop. The whole path passes MAX_PATH while each single folder name stays
  // well within what a file system takes.
  std::wstring p = base;
  for (int i = 0; p.size() < 300; ++i) p += std::wstring(58, wchar_t(L'a' + i)) + L"\\";
  return p;
}

bool MakeFolders(const std::wstring& path) { return CreateFolderTree(XString(path.c_str())); }

// A scratch folder beside the temporary folder (not inside it), whose name
// begins with the temporary folder's own name: "...\Temp-trvtest-...".
class OutsideTempDir {
 public:
  // Turns "C:\Temp\" into a sibling such as "C:\Temp-trvtest-12-345\". A check that compared only
  // the leading characters, without the separator after "Temp", would wrongly count this folder as
  // part of the temporary one. The process id and tick count keep runs apart.
  OutsideTempDir() {
    wchar_t tmp[MAX_PATH];
    GetTempPathW(MAX_PATH, tmp);
    std::wstring t = tmp;
    t.pop_back();  // drop the backslash
    path_ = t + L"-trvtest-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(GetTickCount()) + L"\\";
    CreateDirectoryW(path_.c_str(), nullptr);
  }
  ~OutsideTempDir() { trvtest::DeleteTree(path_); }
  const std::wstring& Path() const { return path_; }
  std::wstring operator/(const std::wstring& n) const { return path_ + n; }

 private:
  // Ends in a backslash: operator/ only appends the name, and the list file test relies on it when
  // it cuts out the folder's last part.
  std::wstring path_;
};

// A folder link at `link` that names `target`. Under Wine a host symbolic
// link is made with the host's ln (Wine shows it as a reparse point);
// elsewhere a directory symbolic link.
bool MakeFolderLink(const std::wstring& link, const std::wstring& target) {
  // Wine's kernel32 exports this function and Windows' does not, so a null pointer selects the
  // Win32 way. The strings it returns come from the process heap and are given back with HeapFree.
  typedef char*(CDECL * UnixName)(const wchar_t*);
  auto toUnix = reinterpret_cast<UnixName>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name"));
  if (!toUnix) {
    // The result is not looked at here, because the loop at the end judges both ways by what
    // appears at the link's path. A failed call therefore shows as false only after the full wait.
    CreateSymbolicLinkW(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY | 2);
  } else {
    char* ul = toUnix(link.c_str());
    char* ut = toUnix(target.c_str());
    if (!ul || !ut) return false;
    std::wstring cmd = L"Z:\\bin\\ln -s \"";
    // Widens the host name byte by byte. The step through unsigned char matters where char is
    // signed: a byte 0xC3 would otherwise be sign-extended to 0xFFC3 instead of 0x00C3.
    for (const char* c = ut; *c; ++c) cmd += (wchar_t)(unsigned char)*c;
    cmd += L"\" \"";
    for (const char* c = ul; *c; ++c) cmd += (wchar_t)(unsigned char)*c;
    cmd += L"\"";
    HeapFree(GetProcessHeap(), 0, ul);
    HeapFree(GetProcessHeap(), 0, ut);
    // CreateProcessW may write into its command line, so it gets a writable copy, ended by the NUL
    // pushed next.
    std::vector<wchar_t> line(cmd.begin(), cmd.end());
    line.push_back(0);
    STARTUPINFOW si = {sizeof si};
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(L"Z:\\bin\\ln", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &si, &pi))
      return false;
    if (pi.hThread) CloseHandle(pi.hThread);
    if (pi.hProcess) CloseHandle(pi.hProcess);
  }
  // Looks every 20 ms, for about 20 seconds at most. The first thing found at the path decides: a
  // reparse point is a success, while an ordinary file or folder there is a failure.
  for (int i = 0; i < 1000; ++i) {  // a host program's end cannot be waited for
    DWORD a = GetFileAttributesW(link.c_str());
    if (a != INVALID_FILE_ATTRIBUTES) return (a & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    Sleep(20);
  }
  return false;
}

// Removes a link made by MakeFolderLink (the link only, never its target).
void RemoveFolderLink(const std::wstring& link) {
  typedef char*(CDECL * UnixName)(const wchar_t*);
  auto toUnix = reinterpret_cast<UnixName>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name"));
  if (!toUnix) {
    // On a directory symbolic link this removes the link itself and leaves the target and its
    // files alone.
    RemoveDirectoryW(link.c_str());
    return;
  }
  char* ul = toUnix(link.c_str());
  if (!ul) return;
  // Without a recursive option rm takes away just the link's name and cannot descend into the
  // folder it points to.
  std::wstring cmd = L"Z:\\bin\\rm -f \"";
  for (const char* c = ul; *c; ++c) cmd += (wchar_t)(unsigned char)*c;
  cmd += L"\"";
  HeapFree(GetProcessHeap(), 0, ul);
  std::vector<wchar_t> line(cmd.begin(), cmd.end());
  line.push_back(0);
  STARTUPINFOW si = {sizeof si};
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(L"Z:\\bin\\rm", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return;
  if (pi.hThread) CloseHandle(pi.hThread);
  if (pi.hProcess) CloseHandle(pi.hProcess);
  // Waits until the name is gone, again for about 20 seconds at most, because the caller goes on
  // to delete the scratch folder and must not meet the link there.
  for (int i = 0; i < 1000 && GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES; ++i) Sleep(20);
}

// Links go before the scratch folder is removed, which would walk into them.
class LinkGuard {
 public:
  // A guard declared inside a test body is destroyed when the body ends, including after a failed
  // ASSERT. That is before the fixture's members go, so the links are gone by the time temp_ is
  // destroyed.
  ~LinkGuard() {
    for (const auto& l : links_) RemoveFolderLink(l);
  }
  bool Make(const std::wstring& link, const std::wstring& target) {
    // Noted before the link is made, so that a link which turns up late, after MakeFolderLink has
    // given up, is still removed.
    links_.push_back(link);
    return MakeFolderLink(link, target);
  }

 private:
  std::vector<std::wstring> links_;
};

// Sets the process-wide values the command line writes: skip off, the
// given suffix and extra tags (name, value).
void SetProcessValues(const wchar_t* suffix,
                      const std::vector<std::pair<const wchar_t*, const wchar_t*>>& tags) {
  CommandLineResult values;
  // Both flags are raised so that even an empty suffix and an empty tag list replace what was set
  // before. With a flag down the earlier value stays, as the "keep" and "old=1" rows of
  // OptionsSetTheRunsValues expect.
  values.settingsKeySuffixGiven = true;
  values.settingsKeySuffix = suffix;
  values.namingExtrasRead = true;
  for (const auto& t : tags) values.namingExtras.Add(t.first, t.second);
  ApplyCommandLineResult(values);
}

class CommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to be read before the root is switched. Only the path is kept, and TearDown puts it back
    // under HKEY_CURRENT_USER.
    previousRoot_ = GetRegistryRootPath().GetText();
    SetRegistryRoot(HKEY_CURRENT_USER, kTestRoot);
    SetProcessValues(L"", {});
  }
  void TearDown() override {
    // The suffix, tags and skip value belong to the process, not to the fixture, and would
    // otherwise carry over into the next test.
    SetProcessValues(L"", {});
    // Parent and key name are given separately here; joined they must equal kTestRoot, or the
    // test's settings would stay in the user's registry.
    DeleteKeyTree(HKEY_CURRENT_USER, L"Software\\Morvane", L"TrevaloVideoTest-cmdline");
    if (previousRoot_.empty())
      SetRegistryRoot(HKEY_CURRENT_USER, L"");
    else
      SetRegistryRoot(HKEY_CURRENT_USER, previousRoot_.c_str());
  }
  std::wstring previousRoot_;
  // GoogleTest builds a new fixture for each test, so each one starts with its own folder, which
  // lasts until after TearDown.
  trvtest::ScratchDir temp_{L"trv-cmdline"};
};

// ---- Path list files ----

TEST_F(CommandLineTest, ListFilesAreReadLineByLineAndSorted) {
  // Also probes the sort order: without regard to case "D:\long" comes before "D:\Vidéos", while a
  // plain comparison of units would put the capital V (0x56) before the small l (0x6C).
  const std::wstring longPath = LongFolder(L"D:\\long\\") + L"clip.mp4";
  const std::wstring bom(1, wchar_t(0xFEFF));
  const struct {
    const char* what;
    std::wstring content;
    std::vector<std::wstring> expected;
  } cases[] = {
      {"CR LF, sorted without regard to case", L"D:\\v\\b.mp4\r\nd:\\v\\A.mp4\r\nD:\\v\\c.mkv\r\n",
       {L"d:\\v\\A.mp4", L"D:\\v\\b.mp4", L"D:\\v\\c.mkv"}},
      {"byte-order marks at line starts", bom + L"D:\\x.mp4\r\n" + bom + L"D:\\w.mp4\r\n",
       {L"D:\\w.mp4", L"D:\\x.mp4"}},
      {"LF, CR and no last line end", L"D:\\3.mp4\nD:\\1.mp4\rD:\\2.mp4", {L"D:\\1.mp4", L"D:\\2.mp4", L"D:\\3.mp4"}},
      {"empty lines ignored", L"\r\n\r\nD:\\only.mp4\r\n\r\n", {L"D:\\only.mp4"}},
      {"nothing trimmed", L"  D:\\sp ace.mp4 \r\n", {L"  D:\\sp ace.mp4 "}},
      // No file name holds a double quote or a control character; such a
      // line could only add arguments to a command line.
      {"lines that cannot be paths are passed over",
       L"\"D:\\q.mp4\"\r\nD:\\a.mp4\" -f null \"x\r\nD:\\tab\t.mp4\r\nD:\\ok.mp4\r\n", {L"D:\\ok.mp4"}},
      {"a path listed twice gives two records", L"D:\\twice.mp4\r\nD:\\TWICE.mp4\r\n", {L"D:\\twice.mp4", L"D:\\TWICE.mp4"}},
      {"non-ASCII and long paths", L"D:\\Vidéos\\日本語 клип.mp4\r\n" + longPath + L"\r\n",
       {longPath, L"D:\\Vidéos\\日本語 клип.mp4"}},
      {"an empty file", L"", {}},
  };
  for (const auto& c : cases) {
    // The same name serves every case, since loading removes the file and the next round writes it
    // again.
    const std::wstring file = temp_ / L"list.txt";
    ASSERT_TRUE(trvtest::WriteBytes(file, Utf16(c.content))) << c.what;
    SourceFileList list;
    LoadListFile(list, file.c_str());
    std::vector<std::wstring> got = Paths(list);
    // Equal names (the "twice" case) may come in either order.
    if (c.expected.size() == 2 && c.expected[0].size() == c.expected[1].size() && got.size() == 2 &&
        got[0] != c.expected[0])
      std::swap(got[0], got[1]);
    EXPECT_EQ(got, c.expected) << c.what;
    // The list lies in the temporary folder, so loading must use it up, even when it was empty or
    // held lines that were passed over.
    EXPECT_FALSE(trvtest::FileExists(file)) << c.what;
  }
}

TEST_F(CommandLineTest, WrittenListFilesReadBackAsTheyWereWritten) {
  const std::wstring file = temp_ / L"Liste ü 日本.txt";
  const std::wstring longPath = LongFolder(L"E:\\") + L"Фильм.mkv";
  // Deliberately out of order: writing must keep the given order, while reading back sorts.
  // "A.mp4" then comes before the long path because the dot sorts before the letter a.
  XStringList paths = MakeList({L"E:\\b.mp4", longPath, L"E:\\A.mp4"});
  ASSERT_TRUE(WritePathListFile(file.c_str(), paths));
  // UTF-16LE, no byte-order mark, each path followed by CR LF.
  EXPECT_EQ(trvtest::ReadBytes(file), Utf16(L"E:\\b.mp4\r\n" + longPath + L"\r\nE:\\A.mp4\r\n"));
  XStringList back;
  ASSERT_TRUE(ReadPathListFile(file.c_str(), back));
  EXPECT_EQ(Items(back), (std::vector<std::wstring>{L"E:\\A.mp4", longPath, L"E:\\b.mp4"}));
  // Reading alone keeps the file; a missing file reads as nothing.
  EXPECT_TRUE(trvtest::FileExists(file));
  // The list still holds the three paths read above, so the count of 0 on the next line shows that
  // a failed read empties the list and does not leave old entries behind.
  EXPECT_FALSE(ReadPathListFile((temp_ / L"missing.txt").c_str(), back));
  EXPECT_EQ(back.GetCount(), 0);
}

// A list the program did not make (anywhere but the temporary folder) is the
// user's: it is read, never deleted.
TEST_F(CommandLineTest, ListFileIsDeletedOnlyInsideTheTemporaryFolder) {
  OutsideTempDir outside;
  wchar_t tmp[MAX_PATH];
  GetTempPathW(MAX_PATH, tmp);
  std::wstring tempDir = tmp;
  std::wstring tempSlash = tempDir;
  for (auto& ch : tempSlash)
    if (ch == L'\\') ch = L'/';
  // Cuts the temporary folder's path off the front, leaving the scratch folder's own name with its
  // backslash. The forward-slash row drops that backslash and joins the pieces with "/", so that
  // its whole path holds no backslash.
  const std::wstring tempName = temp_.Path().substr(tempDir.size());  // "trv-cmdline-...\"
  const std::wstring deepTemp = LongFolder(temp_.Path());
  const std::wstring deepOutside = LongFolder(outside.Path());
  ASSERT_TRUE(MakeFolders(deepTemp));
  ASSERT_TRUE(MakeFolders(deepOutside));
  ASSERT_TRUE(MakeFolders(temp_ / L"sub\\"));

  const struct {
    const char* what;
    std::wstring file;     // where the list is written
    // For the row with "..", the spelled path starts inside the scratch folder: the first ".."
    // leads to the temporary folder, the second to its parent, and the outside folder's name
    // follows. The text begins like a temporary path but resolves outside it. The rfind in that
    // row starts two units before the end to skip the trailing backslash and find the one in front
    // of the last folder name.
    std::wstring spelled;  // how the command line names it (empty: as written)
    bool deleted;
  } cases[] = {
      {"in the temporary folder", temp_ / L"a.txt", L"", true},
      {"below it", temp_ / L"sub\\b.txt", L"", true},
      {"non-ASCII name", temp_ / L"Список ü.txt", L"", true},
      {"long path in it", deepTemp + L"c.txt", L"", true},
      {"forward slashes", temp_ / L"d.txt", tempSlash + tempName.substr(0, tempName.size() - 1) + L"/d.txt", true},
      {"beside it, same name start", outside / L"e.txt", L"", false},
      {"long path beside it", deepOutside + L"f.txt", L"", false},
      {"out of it through ..", outside / L"g.txt", temp_ / (L"..\\..\\" + outside.Path().substr(outside.Path().rfind(L'\\', outside.Path().size() - 2) + 1) + L"g.txt"), false},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(trvtest::WriteBytes(c.file, Utf16(L"D:\\clip.mp4\r\n"))) << c.what;
    SourceFileList list;
    const std::wstring named = c.spelled.empty() ? c.file : c.spelled;
    // The quoted program path stands first, as on a real command line, and the options follow it.
    ParseCommandLine options((L"\"Z:\\Halberon.exe\" -list_to_conv=\"" + named + L"\" -skip_ready_to_conv").c_str());
    CommandLineResult result;
    EXPECT_TRUE(ProcessCommandLineOptions(list, options, result)) << c.what;
    EXPECT_EQ(Paths(list), std::vector<std::wstring>{L"D:\\clip.mp4"}) << c.what;
    // Looks at the path the file was written to, not at the spelling on the command line, so the
    // odd spellings are judged by what became of the real file.
    EXPECT_EQ(!trvtest::FileExists(c.file), c.deleted) << c.what;
    // By now the file is gone in the rows that expect deletion, so the answer must come from the
    // path and not from a file being there.
    EXPECT_EQ(IsInTempFolder(named.c_str()), c.deleted) << c.what;
  }
}

// Device forms of a path are never taken for a place in the temporary
// folder, even when the current folder lies there (stripped of their prefix
// they would read as relative paths below it); a long-prefixed drive path is.
TEST_F(CommandLineTest, DevicePathsAreNotInTheTemporaryFolder) {
  wchar_t saved[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, saved);
  // Makes the bare name "a.txt" resolve to a place below the temporary folder, which is why its
  // row expects true.
  ASSERT_TRUE(SetCurrentDirectoryW(temp_.Path().c_str()));
  const struct {
    std::wstring path;
    bool inside;
  } cases[] = {
      {L"\\\\?\\GLOBALROOT\\Device\\HarddiskVolume1\\a.txt", false},
      {L"\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\a.txt", false},
      {L"\\\\.\\C:\\a.txt", false},
      {L"\\\\?\\" + (temp_ / L"a.txt"), true},
      {L"a.txt", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsInTempFolder(c.path.c_str()), c.inside) << (const char*)XString(c.path.c_str()).GetAnsi();
  // The current folder belongs to the whole process, and Windows does not remove a folder that is
  // some process's current one, so it must be set back before temp_ is deleted. The loop uses
  // EXPECT, not ASSERT, so a failed case cannot skip this line.
  SetCurrentDirectoryW(saved);
}

// ---- Options ----

TEST_F(CommandLineTest, OptionsSetTheRunsValues) {
  const std::wstring list = temp_ / L"l.txt";
  const std::wstring extras = temp_ / L"extras.bin";
  XTagSet tags;
  tags.Add(L"studio", L"Nord Ü");
  tags.Add(L"series", L"S1");
  // The extras file is made by the tag set's own Serialise, so the test needs no copy of the byte
  // format and checks that the option reads back what Serialise writes.
  XByteBuffer block;
  tags.Serialise(block);
  ASSERT_TRUE(trvtest::WriteBytes(extras, std::string((const char*)block.data, (size_t)block.size)));
  ASSERT_TRUE(trvtest::WriteBytes(temp_ / L"empty.bin", ""));

  // Each row starts from the suffix "keep" and the tag old=1, so these values in a row mean "left
  // alone". An empty extras file replaces the tags with none, while a file that does not exist
  // leaves them as they were. In the last row the list option has no value and loads nothing, yet
  // the option after it still takes effect.
  const struct {
    std::wstring args;
    bool skip;
    std::wstring suffix;
    std::vector<std::wstring> tags;  // NamingExtraTags() as name=value, "old" set before
    size_t records;
  } cases[] = {
      {L"-skip_ready_to_conv", true, L"keep", {L"old=1"}, 0},
      {L"-SKIP_READY_TO_CONV -AdditionalProfile=\"Night run\"", true, L"Night run", {L"old=1"}, 0},
      {L"-additionalprofile", false, L"", {L"old=1"}, 0},  // also when empty
      {L"-dynamic_naming_extras=\"" + extras + L"\"", false, L"keep", {L"studio=Nord Ü", L"series=S1"}, 0},
      {L"-dynamic_naming_extras=\"" + temp_ / L"empty.bin" + L"\"", false, L"keep", {}, 0},
      {L"-dynamic_naming_extras=\"" + temp_ / L"none.bin" + L"\"", false, L"keep", {L"old=1"}, 0},
      {L"-list_to_conv=\"" + list + L"\" -additionalprofile=x", false, L"x", {L"old=1"}, 2},
      {L"-list_to_conv= -skip_ready_to_conv", true, L"keep", {L"old=1"}, 0},
  };
  for (const auto& c : cases) {
    // Written anew for each row because the row that loads the list also deletes it.
    ASSERT_TRUE(trvtest::WriteBytes(list, Utf16(L"D:\\1.mp4\r\nD:\\2.mp4\r\n")));
    SetProcessValues(L"keep", {{L"old", L"1"}});
    SourceFileList records;
    ParseCommandLine options((L"\"Z:\\Halberon.exe\" " + c.args).c_str());
    CommandLineResult result;
    EXPECT_TRUE(ProcessCommandLineOptions(records, options, result)) << N(c.args);
    // The options are first gathered in result; this call carries them over to the process-wide
    // values that the checks below read.
    ApplyCommandLineResult(result);
    EXPECT_EQ(SkipReadyToConvert(), c.skip) << N(c.args);
    EXPECT_EQ(std::wstring(SettingsKeySuffix().GetText()), c.suffix) << N(c.args);
    // Hides the outer extras, the file's path, inside the loop; the check after the loop means the
    // path again.
    const XTagSet& extras = NamingExtraTags();
    std::vector<std::wstring> got;
    for (int64_t i = 0; i < extras.GetCount(); ++i)
      got.push_back(std::wstring(extras.GetAt(i)->name.GetText()) + L"=" +
                    extras.GetAt(i)->value.GetText());
    EXPECT_EQ(got, c.tags) << N(c.args);
    EXPECT_EQ((size_t)records.GetCount(), c.records) << N(c.args);
  }
  // The extras file is left in place.
  EXPECT_TRUE(trvtest::FileExists(extras));
  // The profile suffix reaches every codec key.
  SetSettingsKeySuffix(L"Night run");
  // The suffix forms one more key level below the codec's name, so a profile keeps its codec
  // settings apart from those of the default run.
  EXPECT_EQ(std::wstring(CodecSettingsKey(L"Cordanne").GetText()),
            trvtest::ProductSubkey(L"WkvCodec\\Cordanne\\Night run"));
}

TEST_F(CommandLineTest, GotFilesEventIsSetOnlyAfterAListWasLoaded) {
  // The process id keeps runs at the same time from sharing one named event.
  const std::wstring name = L"trvtest-cmdline-got-files-" + std::to_wstring(GetCurrentProcessId());
  const std::wstring list = temp_ / L"g.txt";
  // The first two rows differ only in the order of the options: the signal must wait for the list
  // even when it is named first. Without a list, or with an empty list name, it must stay unset.
  const struct {
    std::wstring args;
    bool set;
  } cases[] = {
      {L"-list_to_conv=\"" + list + L"\" -signal_event_got_files=\"" + name + L"\"", true},
      {L"-signal_event_got_files=\"" + name + L"\" -list_to_conv=\"" + list + L"\"", true},
      {L"-signal_event_got_files=\"" + name + L"\"", false},
      {L"-list_to_conv= -signal_event_got_files=\"" + name + L"\"", false},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(trvtest::WriteBytes(list, Utf16(L"D:\\1.mp4\r\n")));
    // Manual reset and unset at first, so a signal given during processing is still there when the
    // test looks.
    HANDLE ev = CreateEventW(nullptr, TRUE, FALSE, name.c_str());
    ASSERT_NE(ev, nullptr);
    SourceFileList records;
    ParseCommandLine options((L"\"Z:\\Halberon.exe\" " + c.args).c_str());
    CommandLineResult result;
    EXPECT_TRUE(ProcessCommandLineOptions(records, options, result));
    // A wait of 0 ms only reads the state, so the event must already be set when the options have
    // been processed.
    EXPECT_EQ(WaitForSingleObject(ev, 0) == WAIT_OBJECT_0, c.set) << N(c.args);
    // The handle must be closed in each round: while the event exists, CreateEventW opens it again
    // with its old state, and a signal from one row would show up in the next.
    CloseHandle(ev);
  }
}

// ---- Adding files ----

TEST_F(CommandLineTest, AddFileIfNewMatchesPathsWithoutRegardToCase) {
  SourceFileList list;
  AddFileIfNew(list, L"D:\\Clip.MP4", true);
  AddFileIfNew(list, L"D:\\other.mkv", true);
  // Kept as a pointer to tell the very same record from an equal one; this relies on records not
  // moving when the list grows.
  SourceFileRecord* first = list.GetAt(0);
  // The counts add up from row to row: two records at the start, still two after both matches,
  // then three and four. The last row repeats the name just added, but with the check off it gets
  // a second record.
  const struct {
    const wchar_t* path;
    bool check;
    size_t count;
    bool currentIsFirst;
  } cases[] = {
      {L"d:\\clip.mp4", true, 2, true},
      {L"D:\\CLIP.mp4", true, 2, true},
      {L"D:\\clip.mp", true, 3, false},  // whole names only
      {L"D:\\clip.mp4", false, 4, false},
  };
  for (const auto& c : cases) {
    AddFileIfNew(list, c.path, c.check);
    EXPECT_EQ((size_t)list.GetCount(), c.count) << N(c.path);
    EXPECT_EQ(list.current == first, c.currentIsFirst) << N(c.path);
    // Holds for a match and for a new record alike, because paths that differ only in case have
    // the same length.
    EXPECT_EQ(std::wstring(list.current->path.GetText()).size(), std::wstring(c.path).size());
  }
}

TEST_F(CommandLineTest, DroppedFolderIsSearchedAtEveryDepth) {
  const std::wstring root = temp_ / L"drop\\";
  const std::wstring deep = LongFolder(root + L"Ébène\\");
  ASSERT_TRUE(MakeFolders(deep));
  ASSERT_TRUE(MakeFolders(root + L"empty\\"));
  for (const std::wstring& f : {root + L"a.mp4", root + L"b.TXT", root + L"noext", root + L"Ébène\\c.MKV",
                                deep + L"d.mp4", deep + L"e.avi"})
    ASSERT_TRUE(trvtest::WriteBytes(f, "x")) << N(f);
  ASSERT_TRUE(trvtest::WriteBytes(temp_ / L"loose.mkv", "x"));
  ASSERT_TRUE(trvtest::WriteBytes(temp_ / L"loose.txt", "x"));

  // Given in lower case, yet "c.MKV" is expected below: extensions match without regard to case.
  XStringList extensions = MakeList({L".mp4", L".mkv"});
  SourceFileList list;
  AddFileIfNew(list, (root + L"A.MP4").c_str(), true);  // listed already, in another case
  // Names another program put into the drop: a quote or a control character
  // could end a quoted argument on ffmpeg's command line, and no file has them.
  XStringList dropped = MakeList({root, temp_ / L"loose.mkv", temp_ / L"loose.txt", temp_ / L"noext",
                                  temp_ / L"missing.mp4", temp_ / L"x\" -y.mp4", temp_ / L"tab\tname.mkv"});
  AddDroppedPaths(list, dropped, extensions);
  std::vector<std::wstring> got = Paths(list);
  // The first record was there before the drop and must stay first with its own spelling, "A.MP4",
  // although the folder holds the same file as "a.mp4". The others are sorted because the order of
  // the folder walk is not part of the check.
  std::sort(got.begin() + 1, got.end());
  std::vector<std::wstring> expected = {root + L"A.MP4", deep + L"d.mp4", root + L"Ébène\\c.MKV",
                                        temp_ / L"loose.mkv", temp_ / L"missing.mp4"};
  std::sort(expected.begin() + 1, expected.end());
  // A missing name with a listed extension is a file name like any other.
  EXPECT_EQ(got, expected);
}

// A link inside a dropped folder is not followed: a link back up the tree
// does not make the walk endless, and files the tree only links to stay out.
TEST_F(CommandLineTest, DroppedFolderDoesNotFollowLinks) {
  const std::wstring root = temp_ / L"tree\\";
  const std::wstring away = temp_ / L"elsewhere\\";
  ASSERT_TRUE(MakeFolders(root + L"one\\two\\"));
  ASSERT_TRUE(MakeFolders(away));
  ASSERT_TRUE(trvtest::WriteBytes(root + L"top.mp4", "x"));
  ASSERT_TRUE(trvtest::WriteBytes(root + L"one\\two\\deep.mp4", "x"));
  ASSERT_TRUE(trvtest::WriteBytes(away + L"linked.mp4", "x"));
  LinkGuard links;
  // The target is given without its trailing backslash. This link closes a loop, so a walk that
  // followed it would find top.mp4 again and again under ever longer paths.
  ASSERT_TRUE(links.Make(root + L"one\\two\\back-to-top", root.substr(0, root.size() - 1)));
  ASSERT_TRUE(links.Make(root + L"one\\to-elsewhere", away.substr(0, away.size() - 1)));

  XStringList extensions = MakeList({L".mp4"});
  SourceFileList list;
  AddFolderFiles(list, root.c_str(), extensions);
  std::vector<std::wstring> got = Paths(list);
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::wstring>{root + L"one\\two\\deep.mp4", root + L"top.mp4"}));

  // A folder that is itself dropped is entered, links inside it are not.
  SourceFileList viaLink;
  // Names the link itself, without a trailing backslash. The record keeps the path as it was
  // dropped, through the link, and not the target's own path.
  XStringList dropped = MakeList({root + L"one\\to-elsewhere"});
  AddDroppedPaths(viaLink, dropped, extensions);
  EXPECT_EQ(Paths(viaLink), (std::vector<std::wstring>{root + L"one\\to-elsewhere\\linked.mp4"}));
}

TEST_F(CommandLineTest, DropNamesAreReadWhole) {
  // Longer than MAX_PATH, so a reader with a fixed buffer of that size would cut the name short.
  const std::wstring longName = LongFolder(L"C:\\drop\\") + L"Видео.mp4";
  std::vector<std::wstring> names = {L"C:\\a.mp4", longName, L"C:\\日本\\b.mkv"};
  HGLOBAL mem = MakeDrop(names);
  ASSERT_NE(mem, nullptr);
  XStringList got;
  ReadDropNames(static_cast<HDROP>(mem), got);
  // The block still belongs to the test after ReadDropNames. Comparing after it has been freed
  // also shows that the names were copied out.
  GlobalFree(mem);
  EXPECT_EQ(Items(got), names);
}

TEST_F(CommandLineTest, FileCountCountsOnlyFilesToConvert) {
  const struct {
    int total;
    int skipped;
    std::wstring caption;
  } cases[] = {
      {0, 0, L"0 Files"},
      {1, 0, L"1 File"},
      {2, 1, L"1 File"},
      {3, 3, L"0 Files"},
      {3, 0, L"3 Files"},
  };
  for (const auto& c : cases) {
    SourceFileList list;
    // Marks the first records as skipped: with a total of 2 and 1 skipped, record 0 is marked and
    // one is left, which gives "1 File". Only a count of exactly one takes the singular.
    for (int i = 0; i < c.total; ++i) list.AddNew()->skip = i < c.skipped ? 1 : 0;
    EXPECT_EQ(std::wstring(FileCountCaption(CountFilesToConvert(list)).GetText()), c.caption);
  }
  // Larger counts carry the user's digit grouping.
  EXPECT_EQ(std::wstring(FileCountCaption(1234567).GetText()),
            std::wstring(FormatGroupedNumber((int64_t)1234567).GetText()) + L" Files");
}

// ---- Open dialog ----

using trvtest::DialogThread;
using trvtest::kDialogIdFileNameCombo;
using trvtest::kDialogIdFileNameEdit;
using trvtest::kDialogIdFileTypes;

using trvtest::WindowText;

std::vector<std::wstring> FileTypes(HWND dialog) {
  std::vector<std::wstring> v;
  HWND combo = GetDlgItem(dialog, kDialogIdFileTypes);
  LRESULT n = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    // CB_GETLBTEXT takes no buffer length, so the array must be large enough for the longest
    // filter text. The address works across the two threads because both are in the same process.
    wchar_t buf[512] = {0};
    SendMessageW(combo, CB_GETLBTEXT, i, (LPARAM)buf);
    v.push_back(buf);
  }
  return v;
}

class OpenDialogTest : public CommandLineTest {
 protected:
  void SetUp() override {
    CommandLineTest::SetUp();
    // The decoder list is UTF-16 text in pairs of lines: a name, then its extensions separated by
    // semicolons. The dialog's filters and the extensions accepted from a drop both come from it.
    ASSERT_TRUE(trvtest::WriteBytes(
        program_ / L"decoders.bin", Utf16(L"MP4 Video\r\n.mp4;.m4v\r\nMatroska\r\n.mkv\r\n")));
    SetMediaProgramFolder(program_.Path().c_str());
    for (const wchar_t* n : {L"a.mp4", L"b.mkv", L"Клип ü.mp4"})
      ASSERT_TRUE(trvtest::WriteBytes(videos_ / n, "x"));
    ASSERT_TRUE(MakeFolders(videos_ / L"other\\"));
    ASSERT_TRUE(trvtest::WriteBytes(videos_ / L"other\\c.m4v", "x"));
  }
  void TearDown() override {
    // The program folder is a process-wide setting too, and it must not go on naming program_,
    // which is deleted after this.
    SetMediaProgramFolder(nullptr);
    CommandLineTest::TearDown();
  }
  std::wstring Remembered() { return RegReadString(kLastAccessedFolderValue, nullptr, nullptr).GetText(); }

  struct Run {
    bool ok = false;
    SourceFileList list;
  };
  trvtest::ScratchDir program_{L"trv-cmdline-prog"};
  trvtest::ScratchDir videos_{L"trv-cmdline-vid"};
};

TEST_F(OpenDialogTest, ChosenFilesAreAppendedAndTheirFolderRemembered) {
  // The first row types the names as b, a, Клип and expects the records in that same order, so the
  // choice is not sorted as a list file is. The row with the full path shows the remembered folder
  // moving to where the file was chosen.
  const struct {
    std::wstring remembered;  // before the dialog
    std::wstring typed;
    std::vector<std::wstring> expected;
    std::wstring rememberedAfter;
  } cases[] = {
      // Several names typed in the remembered folder (the dialog starts there).
      {videos_.Path(), L"\"b.mkv\" \"a.mp4\" \"Клип ü.mp4\"",
       {videos_ / L"b.mkv", videos_ / L"a.mp4", videos_ / L"Клип ü.mp4"}, videos_.Path()},
      // One file elsewhere, named in full: its folder is remembered now.
      {videos_.Path(), videos_ / L"other\\c.m4v", {videos_ / L"other\\c.m4v"}, videos_ / L"other\\"},
      // Nothing remembered yet.
      {L"", videos_ / L"a.mp4", {videos_ / L"a.mp4"}, videos_.Path()},
  };
  for (const auto& c : cases) {
    // Earlier rows have stored a folder, so "nothing remembered" has to be made by deleting the
    // whole test key.
    if (c.remembered.empty())
      DeleteKeyTree(HKEY_CURRENT_USER, L"Software\\Morvane", L"TrevaloVideoTest-cmdline");
    else
      ASSERT_TRUE(RegWriteString(c.remembered.c_str(), kLastAccessedFolderValue, nullptr, nullptr));
    // The thread's function holds its own copy of the pointer, so the result it writes to stays
    // alive even if a failed ASSERT ends the test first.
    auto run = std::make_shared<Run>();
    {
      // The dialog is modal and blocks the thread that opens it, so it needs a thread of its own
      // while this one works its controls.
      DialogThread t([=] { run->ok = SelectVideoFiles(run->list); });
      HWND dlg = t.WaitForDialog();
      ASSERT_NE(dlg, nullptr);
      EXPECT_EQ(WindowText(dlg), L"Trevalo Halberon: Select Video File(s)");
      // (Extensions of one name come in no fixed order.)
      std::vector<std::wstring> types = FileTypes(dlg);
      ASSERT_EQ(types.size(), 3u);
      EXPECT_EQ(types[0], L"All Video Files");
      EXPECT_EQ(types[1], L"Matroska  (*.mkv)");
      EXPECT_TRUE(types[2] == L"MP4 Video  (*.mp4; *.m4v)" || types[2] == L"MP4 Video  (*.m4v; *.mp4)");
      // The file name box is either a combo box or a plain edit, so both control ids are tried.
      HWND box = GetDlgItem(dlg, kDialogIdFileNameCombo);
      if (!box) box = GetDlgItem(dlg, kDialogIdFileNameEdit);
      ASSERT_NE(box, nullptr);
      SetWindowTextW(box, c.typed.c_str());
      // Posted, not sent, so the test thread goes on at once and can wait in Finish with a time
      // limit.
      PostMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(dlg, IDOK));
      ASSERT_TRUE(t.Finish(20000)) << N(c.typed);
    }
    EXPECT_TRUE(run->ok) << N(c.typed);
    EXPECT_EQ(Paths(run->list), c.expected) << N(c.typed);
    EXPECT_EQ(Remembered(), c.rememberedAfter) << N(c.typed);
  }
}

TEST_F(OpenDialogTest, CancelledDialogChangesNothing) {
  ASSERT_TRUE(RegWriteString((videos_ / L"other\\").c_str(), kLastAccessedFolderValue, nullptr, nullptr));
  auto run = std::make_shared<Run>();
  // A record from before the dialog, to show that cancelling neither clears the list nor adds to
  // it.
  run->list.AddNew()->path = L"D:\\before.mp4";
  {
    DialogThread t([=] { run->ok = SelectVideoFiles(run->list); });
    HWND dlg = t.WaitForDialog();
    ASSERT_NE(dlg, nullptr);
    PostMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)GetDlgItem(dlg, IDCANCEL));
    ASSERT_TRUE(t.Finish(20000));
  }
  EXPECT_FALSE(run->ok);
  EXPECT_EQ(Paths(run->list), std::vector<std::wstring>{L"D:\\before.mp4"});
  EXPECT_EQ(Remembered(), videos_ / L"other\\");
}

TEST_F(OpenDialogTest, WithoutSettingsRootNothingIsRemembered) {
  SetRegistryRoot(HKEY_CURRENT_USER, L"");
  SourceFileList list;
  AddChosenFiles(list, MakeList({videos_ / L"a.mp4", videos_ / L"b.mkv"}));
  // The root must be back before Remembered reads it. Read without a root, an empty answer would
  // say nothing about whether the folder had been stored under the test key.
  SetRegistryRoot(HKEY_CURRENT_USER, kTestRoot);
  EXPECT_EQ(Paths(list), (std::vector<std::wstring>{videos_ / L"a.mp4", videos_ / L"b.mkv"}));
  EXPECT_EQ(Remembered(), L"");
}

TEST_F(OpenDialogTest, EncoderOutputExtensionComesFromTheDescriptionFile) {
  // The extension is the line after "[codec]", wherever that header stands, and keeps its case, as
  // ".MKV" shows. Without the header or without the file the answer is ".IGNORE".
  const struct {
    const wchar_t* encoder;
    std::wstring description;  // empty: no file
    std::wstring expected;
  } cases[] = {
      {L"Mp4 Enc", L"[codec]\r\n.mp4\r\nffmpeg.exe\r\n", L".mp4"},
      {L"Late", L"title\r\n[other]\r\n[codec]\r\n.MKV\r\n", L".MKV"},
      {L"NoHeader", L".mp4\r\nffmpeg.exe\r\n", L".IGNORE"},
      {L"Missing", L"", L".IGNORE"},
  };
  for (const auto& c : cases) {
    if (!c.description.empty()) {
      ASSERT_TRUE(MakeFolders(program_.Path() + L"encoder\\" + c.encoder + L"\\"));
      ASSERT_TRUE(trvtest::WriteBytes(program_.Path() + L"encoder\\" + c.encoder + L"\\encoder.txt",
                                      N(c.description)));
    }
    EXPECT_EQ(std::wstring(EncoderOutputExtension(c.encoder).GetText()), c.expected) << N(c.encoder);
  }
}

// A drop takes the extensions the decoders read.
TEST_F(OpenDialogTest, DropAddsFilesTheDecodersRead) {
  ASSERT_TRUE(trvtest::WriteBytes(videos_ / L"notes.txt", "x"));
  // Drops the folder, a text file from it and a video from it. The video is reached twice, through
  // the folder and by its own name, but is expected once; the text file is turned down both ways.
  HGLOBAL mem = MakeDrop({videos_.Path().substr(0, videos_.Path().size() - 1), videos_ / L"notes.txt",
                          videos_ / L"a.mp4"});
  ASSERT_NE(mem, nullptr);
  SourceFileList list;
  AddDroppedFiles(list, static_cast<HDROP>(mem));
  GlobalFree(mem);
  std::vector<std::wstring> got = Paths(list);
  std::sort(got.begin(), got.end());
  std::vector<std::wstring> expected = {videos_ / L"a.mp4", videos_ / L"b.mkv", videos_ / L"other\\c.m4v",
                                        videos_ / L"Клип ü.mp4"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(got, expected);
}

}  // namespace
