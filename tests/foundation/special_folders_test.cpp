// Special folders as the test prefix really has them, the fallbacks for
// systems that lack entries (through replaced shell queries), and the display
// form of paths in both directions.
#include <windows.h>
#include <shlobj.h>

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "Dialogs.h"
#include "DriveDate.h"
#include "SpecialFolders.h"
#include "XLists.h"
#include "XStringText.h"

namespace {

using trvtest::W;
// Narrows text for failure messages only. Each character from 128 up becomes a question mark, so
// two different paths can print alike; comparisons therefore use the wide strings.
std::string N(const std::wstring& s) {
  std::string o;
  for (wchar_t c : s) o += c < 128 ? (char)c : '?';
  return o;
}

// Folds only A to Z. Paths that differ in the case of an accented letter still compare as
// different.
std::wstring Lower(std::wstring s) {
  for (auto& c : s)
    if (c >= L'A' && c <= L'Z') c = (wchar_t)(c + 32);
  return s;
}

// A failed query returns INVALID_FILE_ATTRIBUTES, which has every bit set, the directory bit
// included. Without the first test a missing path would count as a folder.
bool IsFolder(const std::wstring& p) {
  DWORD a = GetFileAttributesW(p.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Asks the shell directly, past the code under test, so that expected values come from an
// independent source. The result has no backslash added, and a failure gives an empty string.
std::wstring ShellPath(int csidl) {
  wchar_t buf[MAX_PATH];
  if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buf))) return L"";
  return buf;
}

#ifndef _WIN64
// Passes no data buffer and asks only for the size, so success means that the value exists and is
// a REG_SZ string.
bool HasProgramW6432Dir() {
  DWORD size = 0;
  return RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                      L"ProgramW6432Dir", RRF_RT_REG_SZ, nullptr, nullptr, &size) == ERROR_SUCCESS;
}
#endif

// Shell answers of a made-up machine; codes not listed are unknown to it.
class FakeQueries : public SpecialFolderQueries {
 public:
  std::map<int, std::wstring> folders;
  std::map<std::wstring, std::wstring> labels;  // by upper-case drive letter
  // Searches with find, because operator[] would add an empty entry for each unknown code. An
  // empty answer is how this machine says that it lacks the folder.
  XString ShellFolderPath(int csidl) override {
    auto it = folders.find(csidl);
    return XString(it == folders.end() ? L"" : it->second.c_str());
  }
  // Looks only at the first character of the root, upper-cased, so "d:" and "D:\" both find the
  // label stored under "D".
  XString VolumeLabel(const wchar_t* root) override {
    std::wstring d(1, (wchar_t)towupper(root[0]));
    auto it = labels.find(d);
    return XString(it == labels.end() ? L"" : it->second.c_str());
  }
};

// The replaced queries and the Windows version outlive a single test, so each test has to hand
// them back. The version is saved before the body runs and restored afterwards, even when an
// ASSERT leaves the body early.
class SpecialFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override { version_ = GetWindowsMajorVersion(); }
  void TearDown() override {
    // The fakes are locals of the test bodies and are gone by now, so none may stay installed for
    // the next test.
    SetSpecialFolderQueries(nullptr);
    SetWindowsMajorVersion(version_);
  }
  uint32_t version_;
};

TEST_F(SpecialFoldersTest, RealFoldersOfThePrefix) {
  wchar_t buf[MAX_PATH];
  GetWindowsDirectoryW(buf, MAX_PATH);
  // The Windows and system directories come without a closing backslash, which GetSpecialFolder
  // adds. GetTempPathW already ends with one, so temp is taken as it is.
  const std::wstring windows = std::wstring(buf) + L"\\";
  GetSystemDirectoryW(buf, MAX_PATH);
  const std::wstring system = std::wstring(buf) + L"\\";
  GetTempPathW(MAX_PATH, buf);
  const std::wstring temp = buf;
  // The first three characters are the drive root: "C:\windows\" gives "C:\".
  const std::wstring drive = windows.substr(0, 3);
  const struct {
    uint32_t code;
    std::wstring expected;
  } cases[] = {
      {kFolderWindows, windows},
      {kFolderSystem, system},
      {kFolderTemp, temp},
#ifdef _WIN64
      {kFolderProgramFiles, drive + L"Program Files\\"},
#else
      // The 32-bit view of the machine's program folder.
      {kFolderProgramFiles, drive + L"Program Files (x86)\\"},
#endif
#ifdef _WIN64
      {kFolderProgramFiles64, drive + L"Program Files\\"},
#else
      // Windows keeps "ProgramW6432Dir" in both views; a system without it
      // (as Wine) answers the view's own "ProgramFilesDir".
      {kFolderProgramFiles64, HasProgramW6432Dir() ? drive + L"Program Files\\"
                                                   : drive + L"Program Files (x86)\\"},
#endif
      {kCsidlDocuments, ShellPath(CSIDL_PERSONAL) + L"\\"},
      {kCsidlMusic, ShellPath(CSIDL_MYMUSIC) + L"\\"},
      {kCsidlVideo, ShellPath(CSIDL_MYVIDEO) + L"\\"},
      {kCsidlAppData, ShellPath(CSIDL_APPDATA) + L"\\"},
      {kCsidlPublicDocuments, ShellPath(CSIDL_COMMON_DOCUMENTS) + L"\\"},
  };
  // The spelling of letters may differ between the sources, so the paths are compared without
  // case. The closing backslash and the folder's existence are checked on the text as it was
  // returned.
  for (const auto& c : cases) {
    std::wstring got = W(GetSpecialFolder(c.code));
    EXPECT_EQ(Lower(got), Lower(c.expected)) << "code " << c.code;
    EXPECT_EQ(got.back(), L'\\');
    EXPECT_TRUE(IsFolder(got)) << N(got);
  }
  // The shell's own text, as the shell gives it.
  for (int csidl : {CSIDL_MYMUSIC, CSIDL_MYVIDEO, CSIDL_MYPICTURES, CSIDL_DESKTOPDIRECTORY,
                    CSIDL_APPDATA, CSIDL_COMMON_MUSIC}) {
    // Unlike GetSpecialFolder, this call adds no closing backslash, so the two shell texts are
    // compared directly.
    EXPECT_EQ(Lower(W(GetShellFolderPath(csidl))), Lower(ShellPath(csidl))) << csidl;
  }
  EXPECT_EQ(W(GetShellFolderPath(0x77)), L"");
}

TEST_F(SpecialFoldersTest, UnknownFoldersGiveTheDefault) {
  const struct {
    const wchar_t* def;
    const wchar_t* expected;
  } cases[] = {
      {nullptr, L"C:\\Error\\"},
      {L"D:\\Fallback", L"D:\\Fallback\\"},
      {L"D:\\Fallback\\", L"D:\\Fallback\\"},
      {L"", L""},  // a lone backslash becomes empty
      {L"\\", L""},
  };
  // The default gets a closing backslash if it lacks one, and a result that is only a backslash is
  // then emptied. So "D:\Fallback" gains one, while both "" and "\" end up empty.
  for (const auto& c : cases) {
    EXPECT_EQ(W(GetSpecialFolder(0x77, c.def)), c.expected) << (c.def ? N(c.def) : "null");
  }
  // A folder that is found ignores the default.
  EXPECT_EQ(Lower(W(GetSpecialFolder(kFolderTemp, L"D:\\x"))),
            Lower(W(GetSpecialFolder(kFolderTemp))));
}

TEST_F(SpecialFoldersTest, FallbacksWhenTheShellLacksEntries) {
  FakeQueries onlyDocs;
  // One path comes without a closing backslash and the other with one; the results below must have
  // exactly one between the parts either way.
  onlyDocs.folders = {{kCsidlDocuments, L"C:\\Users\\Tester\\Documents"},
                      {kCsidlPublicDocuments, L"C:\\Users\\Public\\Documents\\"}};
  FakeQueries nothing;
  const struct {
    FakeQueries* q;
    uint32_t code;
    const wchar_t* expected;
  } cases[] = {
      {&onlyDocs, kCsidlAppData, L"C:\\Users\\Tester\\Application Data\\"},
      {&onlyDocs, kCsidlMusic, L"C:\\Users\\Tester\\Documents\\My Music\\"},
      {&onlyDocs, kCsidlPictures, L"C:\\Users\\Tester\\Documents\\My Pictures\\"},
      {&onlyDocs, kCsidlVideo, L"C:\\Users\\Tester\\Documents\\My Video\\"},
      {&onlyDocs, kCsidlPublicMusic, L"C:\\Users\\Public\\Documents\\My Music\\"},
      {&onlyDocs, kCsidlPublicPictures, L"C:\\Users\\Public\\Documents\\My Pictures\\"},
      {&onlyDocs, kCsidlPublicVideo, L"C:\\Users\\Public\\Documents\\My Video\\"},
      {&onlyDocs, kCsidlDesktop, L"C:\\Error\\"},  // no fallback for it
      {&onlyDocs, kCsidlDocuments, L"C:\\Users\\Tester\\Documents\\"},
      {&nothing, kCsidlAppData, L"C:\\Error\\"},
      {&nothing, kCsidlMusic, L"C:\\Error\\"},
      {&nothing, kCsidlPublicVideo, L"C:\\Error\\"},
  };
  // Music, pictures and video are built below the matching documents folder, the public ones below
  // the public documents. Application data goes beside the documents: "C:\Users\Tester\Documents"
  // loses its last part and gains "Application Data\". When the documents folder is unknown too,
  // the default is all that remains.
  for (const auto& c : cases) {
    SetSpecialFolderQueries(c.q);
    EXPECT_EQ(W(GetSpecialFolder(c.code)), c.expected) << "code " << c.code;
  }
  SetSpecialFolderQueries(&nothing);
  EXPECT_EQ(W(GetSpecialFolder(kCsidlMusic, L"E:\\Songs")), L"E:\\Songs\\");
}

TEST_F(SpecialFoldersTest, DisplayTableNamesFollowTheWindowsVersion) {
  const wchar_t* newNames[] = {L"Music", L"Pictures", L"Video", L"Documents", L"Public Music",
                               L"Public Pictures", L"Public Video", L"Public Documents",
                               L"Desktop", L"[Temporary Folder]"};
  const wchar_t* oldNames[] = {L"My Documents\\My Music",
                               L"My Documents\\My Pictures",
                               L"My Documents\\My Video",
                               L"My Documents",
                               L"Shared Documents\\Shared Music",
                               L"Shared Documents\\Shared Pictures",
                               L"Shared Documents\\Shared Video",
                               L"Shared Documents",
                               L"Desktop",
                               L"[Temporary Folder]"};
  // Runs parallel to both name arrays: position i in all three describes the same table entry, so
  // a change of order must be made in each.
  const uint32_t codes[] = {13, 39, 14, 5, 53, 54, 55, 46, 16, kFolderTemp};
  // Version 6 is the lowest that gets the new names, so 6 and 5 test both sides of the boundary.
  for (uint32_t version : {10u, 6u, 5u}) {
    SetWindowsMajorVersion(version);
    XStringList paths, names;
    GetSpecialFolders(paths, names);
    // Fatal on purpose, since the loop below indexes ten entries in both lists.
    ASSERT_EQ(paths.GetCount(), 10);
    ASSERT_EQ(names.GetCount(), 10);
    for (int i = 0; i < 10; ++i) {
      EXPECT_EQ(W(*names[i]), version >= 6 ? newNames[i] : oldNames[i]) << version << " " << i;
      EXPECT_EQ(W(*paths[i]), W(GetSpecialFolder(codes[i])));
      EXPECT_EQ(paths[i]->GetAt(XSTR_LAST), L'\\');
    }
  }
  // Both lists are appended to.
  XStringList paths, names;
  paths.Add(L"x");
  GetSpecialFolders(paths, names);
  EXPECT_EQ(paths.GetCount(), 11);
  EXPECT_EQ(W(*paths[0]), L"x");
}

TEST_F(SpecialFoldersTest, RealPathsToDisplayAndBack) {
  const std::wstring music = W(GetSpecialFolder(kCsidlMusic));  // ends with "\"
  // The same folder without its closing backslash, to test paths one character shorter than the
  // table entry.
  const std::wstring musicBare = music.substr(0, music.size() - 1);
  const std::wstring temp = W(GetSpecialFolder(kFolderTemp));
  const std::wstring pubVideo = W(GetSpecialFolder(kCsidlPublicVideo));
  // Fixes the display names, which would otherwise depend on the system running the test.
  SetWindowsMajorVersion(10);
  const struct {
    std::wstring path;
    bool noBackslash;
    std::wstring display;
  } cases[] = {
      {music + L"Clips", true, L"Music\\Clips"},
      {music + L"Clips", false, L"Music\\Clips\\"},
      {music + L"Clips\\Live", true, L"Music\\Clips\\Live"},
      {music, true, L"Music"},
      {musicBare, false, L"Music"},
      {musicBare, true, musicBare},  // shorter than the entry: no match
      {Lower(music) + L"Clips", true, L"Music\\Clips"},  // paths compare without case
      {musicBare + L"2\\x", true, musicBare + L"2\\x"},   // not inside the folder
      {temp + L"work", true, L"[Temporary Folder]\\work"},
      {pubVideo + L"Films", true, L"Public Video\\Films"},
      {L"Q:\\Elsewhere\\File", true, L"Q:\\Elsewhere\\File"},
      {L"", false, L""},
  };
  // The flag settles the closing backslash before the table is searched. With false, musicBare
  // gains one and equals the entry, giving "Music"; with true it stays too short to match. The
  // entry's own backslash also keeps "...2\x" from passing as a path inside the folder.
  for (const auto& c : cases) {
    EXPECT_EQ(W(PathToDisplay(c.path.c_str(), c.noBackslash)), c.display) << N(c.path);
  }
  const struct {
    std::wstring display;
    std::wstring path;
  } back[] = {
      {L"Music\\Clips", music + L"Clips"},
      {L"Music", musicBare},
      {L"Music\\Clips\\Live\\", music + L"Clips\\Live"},
      {L"Music\\Who?:Live", music + L"Who\u00bf;Live"},  // cleaned like any file name
      {L"Musical\\Clips", L"Musical\\Clips"},  // the name must end at a backslash
      {L"music\\Clips", L"music\\Clips"},      // names compare with case
      {L"[Temporary Folder]\\work", temp + L"work"},
      {L"Public Video\\Films", pubVideo + L"Films"},
      {L"Somewhere\\Else", L"Somewhere\\Else"},
      {L"Backup (E:)", L"E:\\"},
      {L" (e:)", L"e:\\"},
      {L"Backup (E:)\\Films", L"Backup (E:)\\Films"},
      {L"(E:)", L"(E:)"},  // four characters are not enough
      {L"", L""},
  };
  // A drive is recognised only by a space and "(E:)" at the very end, five characters at least,
  // and its letter keeps its case. Compared exactly, since unmatched text must come back
  // unchanged.
  for (const auto& c : back) {
    EXPECT_EQ(W(DisplayToPath(c.display.c_str())), c.path) << N(c.display);
  }
  // Every entry survives the round trip.
  XStringList paths, names;
  GetSpecialFolders(paths, names);
  // Works only while no entry's folder lies inside that of an earlier entry, because the earlier
  // name would then be shown.
  for (int64_t i = 0; i < paths.GetCount(); ++i) {
    std::wstring sub = W(*paths[i]) + L"Sub Folder";
    XString shown = PathToDisplay(sub.c_str(), true);
    EXPECT_EQ(W(shown), W(*names[i]) + L"\\Sub Folder");
    EXPECT_EQ(Lower(W(DisplayToPath(shown.GetText()))), Lower(sub));
  }
}

TEST_F(SpecialFoldersTest, OlderWindowsNamesAndNestedFolders) {
  // On older Windows the music folder lies inside the documents folder; the
  // earlier, more specific entry wins.
  FakeQueries xp;
  // Pictures and public video are left out, so their table paths come from the fallbacks
  // "C:\Docs\My Pictures\" and "C:\Shared\My Video\".
  xp.folders = {{kCsidlDocuments, L"C:\\Docs"},
                {kCsidlMusic, L"C:\\Docs\\My Music"},
                {kCsidlPublicDocuments, L"C:\\Shared"}};
  SetSpecialFolderQueries(&xp);
  SetWindowsMajorVersion(5);
  const struct {
    const wchar_t* path;
    const wchar_t* display;
  } cases[] = {
      {L"C:\\Docs\\My Music\\Clips", L"My Documents\\My Music\\Clips"},
      {L"C:\\Docs\\My Music", L"My Documents\\My Music"},
      {L"C:\\Docs\\Letters", L"My Documents\\Letters"},
      {L"C:\\Docs\\My Pictures\\Trip", L"My Documents\\My Pictures\\Trip"},  // fallback path
      {L"C:\\Shared\\My Video\\A", L"Shared Documents\\Shared Video\\A"},
      {L"C:\\Shared\\Other", L"Shared Documents\\Other"},
  };
  // The public video row is the one that proves the order: were the documents entry to win,
  // "C:\Shared\My Video\A" would show as "Shared Documents\My Video\A". The bare "C:\Docs\My
  // Music" is too short for the music entry and gets its name through the documents entry.
  for (const auto& c : cases) {
    EXPECT_EQ(W(PathToDisplay(c.path, true)), c.display) << N(c.path);
    EXPECT_EQ(W(DisplayToPath(c.display)), c.path) << N(c.display);
  }
  // The newer names mean nothing on older Windows.
  EXPECT_EQ(W(DisplayToPath(L"Music\\Clips")), L"Music\\Clips");
}

TEST_F(SpecialFoldersTest, DriveRootsShowTheirLabel) {
  wchar_t buf[MAX_PATH];
  GetWindowsDirectoryW(buf, MAX_PATH);
  // Keeps only the letter and colon, such as "C:".
  const std::wstring system(buf, 2);
  // The prefix's drives carry no label: a root stays in its path form.
  if (GetDriveVolumeLabel(system.c_str()).IsEmpty()) {
    EXPECT_EQ(W(PathToDisplay((system + L"\\").c_str(), false)), system + L"\\");
  }
  FakeQueries labelled;
  labelled.labels = {{L"D", L"Backup"}, {L"E", L"Films 2"}};
  // Installed only now, because the check above needs the labels of the real drives.
  SetSpecialFolderQueries(&labelled);
  const struct {
    const wchar_t* path;
    bool noBackslash;
    const wchar_t* display;
  } cases[] = {
      {L"d:", false, L"Backup (D:)"},
      {L"d:\\", false, L"Backup (D:)"},
      {L"D:", true, L"Backup (D:)"},
      {L"E:\\", true, L"Films 2 (E:)"},
      {L"F:\\", false, L"F:\\"},              // no label
      {L"D:\\Folder", false, L"D:\\Folder"},  // only roots
      {L"\\\\", true, L"\\\\"},
  };
  // A labelled root shows its letter in upper case and no closing backslash, whatever the flag
  // says. Two backslashes are as long as "D:" but name no drive, so they stay.
  for (const auto& c : cases) {
    EXPECT_EQ(W(PathToDisplay(c.path, c.noBackslash)), c.display) << N(c.path);
  }
  // The way back reads only the letter: "Films 2 (E:)" gives "E:\", and the label is dropped.
  EXPECT_EQ(W(DisplayToPath(W(PathToDisplay(L"E:\\", false)).c_str())), L"E:\\");
}

}  // namespace
