// Path texts, long forms, folder trees, deletes, moves, attributes and folder scans.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "Paths.h"
#include "TestSupport.h"
#include "XFile.h"
#include "XStringText.h"

namespace {

using trvtest::W;

// ---- Text helpers ----

enum class TextFn { Extension, FileName, NameWithoutExtension, RemoveExtension, Folder };

// One row of the table: fn picks the function, and expected has to come out both with a separate
// output string and with the path as its own output.
struct TextCase {
  TextFn fn;
  const wchar_t* path;
  const wchar_t* expected;
};

// gtest finds this overload by argument type and prints a failing row with it. The function shows
// as its enum number, and characters from 128 up become '?' because the stream is narrow.
void PrintTo(const TextCase& c, std::ostream* os) {
  *os << (int)c.fn << " ";
  for (const wchar_t* p = c.path; *p; ++p) *os << (char)(*p < 128 ? *p : '?');
}

class PathsText : public ::testing::TestWithParam<TextCase> {};

TEST_P(PathsText, Result) {
  const TextCase& c = GetParam();
  // The output starts with text, so a function that leaves it alone or appends to it fails, even
  // in rows that expect an empty result.
  XString path(c.path), out(L"garbage");
  switch (c.fn) {
    case TextFn::Extension: GetExtension(path, out); break;
    case TextFn::FileName: GetFileName(path, out); break;
    case TextFn::NameWithoutExtension: GetNameWithoutExtension(path, out); break;
    case TextFn::RemoveExtension: RemoveExtension(path, out); break;
    case TextFn::Folder: GetFolder(path, out); break;
  }
  EXPECT_EQ(W(out), c.expected) << c.path;
  // The same call with the path as its own output.
  XString self(c.path);
  // A function that clears or overwrites its output before it has finished reading the path gives
  // a wrong result here, though it passes the first round.
  switch (c.fn) {
    case TextFn::Extension: GetExtension(self, self); break;
    case TextFn::FileName: GetFileName(self, self); break;
    case TextFn::NameWithoutExtension: GetNameWithoutExtension(self, self); break;
    case TextFn::RemoveExtension: RemoveExtension(self, self); break;
    case TextFn::Folder: GetFolder(self, self); break;
  }
  EXPECT_EQ(W(self), c.expected) << c.path << " in place";
}

// The rows pin two different rules for dots. GetExtension ignores a dot in a folder name and
// answers "." when there is no extension, but RemoveExtension cuts at the last dot anywhere, so
// "C:\dir.x\file" becomes "C:\dir". GetFolder keeps the trailing backslash and gives back a name
// without a backslash whole.
INSTANTIATE_TEST_SUITE_P(
    Table, PathsText,
    ::testing::Values(
        TextCase{TextFn::Extension, L"C:\\dir.x\\file", L"."},
        TextCase{TextFn::Extension, L"a.tar.gz", L".gz"},
        TextCase{TextFn::Extension, L".cfg", L".cfg"},
        TextCase{TextFn::Extension, L"noext", L"."},
        TextCase{TextFn::Extension, L"C:\\a\\b.", L"."},
        TextCase{TextFn::FileName, L"C:\\dir\\", L""},
        TextCase{TextFn::FileName, L"file", L"file"},
        TextCase{TextFn::FileName, L"C:\\dir\\f.mp4", L"f.mp4"},
        TextCase{TextFn::NameWithoutExtension, L"C:\\dir.x\\f.e.mp4", L"f.e"},
        TextCase{TextFn::NameWithoutExtension, L"C:\\dir.x\\file", L"file"},
        TextCase{TextFn::RemoveExtension, L"C:\\dir.x\\file", L"C:\\dir"},
        TextCase{TextFn::RemoveExtension, L"C:\\dir\\f.mp4", L"C:\\dir\\f"},
        TextCase{TextFn::RemoveExtension, L".cfg", L""},
        TextCase{TextFn::RemoveExtension, L"plain", L"plain"},
        TextCase{TextFn::Folder, L"C:\\dir\\f.mp4", L"C:\\dir\\"},
        TextCase{TextFn::Folder, L"file", L"file"},
        TextCase{TextFn::Folder, L"C:\\", L"C:\\"}));

// AddBackslash adds one only if the text does not end in one already, and an empty text gets one
// too. RemoveTrailingBackslashes takes off the whole run, so a lone backslash becomes empty.
TEST(PathsTextEdit, BackslashesAndQuotes) {
  struct Row {
    const wchar_t* in;
    const wchar_t* added;
    const wchar_t* removed;
  } rows[] = {{L"", L"\\", L""},
              {L"C:\\a", L"C:\\a\\", L"C:\\a"},
              {L"C:\\a\\", L"C:\\a\\", L"C:\\a"},
              {L"C:\\a\\\\\\", L"C:\\a\\\\\\", L"C:\\a"},
              {L"\\", L"\\", L""}};
  for (const Row& r : rows) {
    // Both functions edit their argument in place, so each needs its own copy of the input.
    XString a(r.in), b(r.in);
    AddBackslash(a);
    RemoveTrailingBackslashes(b);
    EXPECT_EQ(W(a), r.added) << r.in;
    EXPECT_EQ(W(b), r.removed) << r.in;
  }
  XString q(L"C:\\x y\\z");
  AddQuotes(q);
  EXPECT_EQ(W(q), L"\"C:\\x y\\z\"");
  XString e;
  AddQuotes(e);
  EXPECT_EQ(W(e), L"\"\"");
}

// The prefix comes in when the length reaches the limit, not when it passes it: 3 + 244 = 247
// stays as it is at limit 248, 3 + 245 = 248 gets the prefix. Windows refuses classic folder
// creation from 248 characters on and other classic paths from 260, hence the two limits. Network
// paths and paths that already have the prefix stay unchanged at any length listed here.
TEST(PathsLongForm, SwitchesAtTheLimit) {
  struct Row {
    std::wstring path;
    int limit;
    bool prefixed;
  } rows[] = {
      {L"C:\\" + std::wstring(244, L'a'), 248, false},   // 247 characters
      {L"C:\\" + std::wstring(245, L'a'), 248, true},    // 248
      {L"C:\\" + std::wstring(256, L'a'), 260, false},   // 259
      {L"C:\\" + std::wstring(257, L'a'), 260, true},    // 260
      {L"C:\\" + std::wstring(400, L'a'), 248, true},
      {L"\\\\server\\share\\" + std::wstring(400, L'a'), 248, false},
      {L"\\\\?\\C:\\" + std::wstring(400, L'a'), 248, false},
      {L"", 248, false},
  };
  for (const Row& r : rows) {
    XString out(L"x");
    MakeLongPath(out, XString(r.path.c_str()), r.limit);
    EXPECT_EQ(W(out), (r.prefixed ? L"\\\\?\\" : L"") + r.path) << r.path.size() << "/" << r.limit;
  }
  // Source and output are one string here, so the prefix has to go in front of the 303 characters
  // without losing them.
  XString self((L"C:\\" + std::wstring(300, L'b')).c_str());
  MakeLongPath(self, self, 248);
  EXPECT_EQ(W(self), L"\\\\?\\C:\\" + std::wstring(300, L'b'));
}

// The root length is the number of root characters plus one, and 1 means no root. "C:\" has three
// characters and gives 4; "\\server\" has nine and gives 10, so the share name is not part of the
// root. "C:" gives 1 because the backslash is missing.
TEST(PathsRoot, RootLengthAndPeeling) {
  struct Row {
    const wchar_t* path;
    int root;
  } rows[] = {{L"C:\\", 4},         {L"C:\\a\\b", 4},      {L"\\\\server\\share", 10},
              {L"\\\\?\\C:\\x", 8}, {L"\\\\?\\", 1},       {L"C:", 1},
              {L"ab", 1},           {L"abc", 1},           {L"", 1},
              {L"ab\\c", 4},        {L"\\\\?\\UNC\\s\\t", 9}};
  for (const Row& r : rows) EXPECT_EQ(GetRootLength(XString(r.path)), r.root) << r.path;

  // Peeling ignores the trailing backslash of the input and leaves one on the rest, so the calls
  // can be repeated on the same string down to the root.
  XString p(L"C:\\a\\b\\"), part;
  SplitLastComponent(part, p);
  EXPECT_EQ(W(part), L"b");
  EXPECT_EQ(W(p), L"C:\\a\\");
  SplitLastComponent(part, p);
  EXPECT_EQ(W(part), L"a");
  EXPECT_EQ(W(p), L"C:\\");
  // At the root the path stays as it is and part is emptied, although it still held "a" from the
  // call before. A loop can take the empty part as its end.
  SplitLastComponent(part, p);
  EXPECT_EQ(W(part), L"");
  EXPECT_EQ(W(p), L"C:\\");

  // The share peels off like an ordinary folder, since the root ends after the server name.
  XString unc(L"\\\\srv\\share\\f.mp4");
  SplitLastComponent(part, unc);
  EXPECT_EQ(W(part), L"f.mp4");
  SplitLastComponent(part, unc);
  EXPECT_EQ(W(part), L"share");
  EXPECT_EQ(W(unc), L"\\\\srv\\");
  SplitLastComponent(part, unc);
  EXPECT_EQ(W(part), L"");

  // A name with no root and no backslash is not handed out as a component: part is empty and the
  // name stays in the path.
  XString bare(L"name");
  SplitLastComponent(part, bare);
  EXPECT_EQ(W(part), L"");
  EXPECT_EQ(W(bare), L"name");
}

// ---- File-system helpers on real files ----

class PathsFs : public ::testing::Test {
 protected:
  trvtest::ScratchDir dir_{L"trv-paths"};
  // Only builds the text and creates nothing. Levels of 100 letters plus a backslash are added
  // while more than 120 characters are left, then a run of 'n' fills the rest. With a 50-character
  // scratch path and total 300, two levels lead to 252 and 48 'n' finish it. No component gets
  // near the 255-character limit for a single name. The total must be larger than scratch path and
  // tail together, because the subtraction is unsigned.
  std::wstring Long(size_t total, const wchar_t* tail = L"") {
    // A folder chain below the scratch folder, total characters with tail.
    std::wstring p = dir_.Path();
    size_t t = wcslen(tail);
    while (total - p.size() - t > 120) p += std::wstring(100, L'L') + L"\\";
    p += std::wstring(total - p.size() - t, L'n') + tail;
    return p;
  }
};

// Asks Windows directly instead of PathExists, so the folder checks do not depend on the code
// under test. The prefix is added here because long paths are passed in plain form.
bool IsDir(const std::wstring& p) {
  std::wstring l = p.size() >= 248 ? L"\\\\?\\" + p : p;
  DWORD a = GetFileAttributesW(l.c_str());
  // INVALID_FILE_ATTRIBUTES has all bits set, so without the first comparison a missing path would
  // look like a folder.
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(PathsFs, CreateFolderTreeCreatesTheMissingLevels) {
  std::wstring a = dir_ / L"a";
  ASSERT_TRUE(CreateDirectoryW(a.c_str(), nullptr));
  EXPECT_TRUE(CreateFolderTree(XString((a + L"\\b\\c").c_str())));
  EXPECT_TRUE(IsDir(a + L"\\b"));
  EXPECT_TRUE(IsDir(a + L"\\b\\c"));
  EXPECT_TRUE(CreateFolderTree(XString((a + L"\\b\\c\\").c_str())));  // all there already
  EXPECT_TRUE(CreateFolderTree(XString(L"C:\\")));                    // nothing beyond the root
  // An empty path is a failure, unlike a bare root, which succeeds with nothing to create.
  EXPECT_FALSE(CreateFolderTree(XString(L"")));
}

TEST_F(PathsFs, CreateFolderTreeStopsWhereALevelIsAFile) {
  std::wstring a = dir_ / L"a";
  ASSERT_TRUE(CreateDirectoryW(a.c_str(), nullptr));
  ASSERT_TRUE(trvtest::WriteBytes(a + L"\\b", "i am a file"));
  EXPECT_FALSE(CreateFolderTree(XString((a + L"\\b\\c\\d").c_str())));
  EXPECT_FALSE(IsDir(a + L"\\b"));
  // The blocking file must keep its content, so it was neither replaced nor emptied.
  EXPECT_EQ(trvtest::ReadBytes(a + L"\\b"), "i am a file");

  // Levels made before the failing one stay.
  std::wstring x = dir_ / L"x";
  // A '?' is not allowed in a Windows name, so the third level fails after x and made were
  // created. There is no rollback.
  EXPECT_FALSE(CreateFolderTree(XString((x + L"\\made\\bad?name\\z").c_str())));
  EXPECT_TRUE(IsDir(x));
  EXPECT_TRUE(IsDir(x + L"\\made"));
}

TEST_F(PathsFs, LongFolderTreesFilesAndDeletes) {
  // The lengths lie on both sides of the classic limits: 248 is the first that plain folder
  // creation refuses, 259 the longest classic path, 260 the first beyond it. Longer rounds reuse
  // the 'L' levels made by earlier ones.
  for (size_t len : {248u, 259u, 260u, 300u, 520u}) {
    std::wstring folder = Long(len);
    ASSERT_EQ(folder.size(), len);
    ASSERT_TRUE(CreateFolderTree(XString(folder.c_str()))) << len;
    EXPECT_TRUE(IsDir(folder)) << len;
    uint8_t isFolder = 0;
    EXPECT_TRUE(PathExists(XString(folder.c_str()), &isFolder)) << len;
    EXPECT_EQ(isFolder, 1) << len;

    // This adds 25 characters, so even the 248-character folder gives a file path of 273, beyond
    // the classic limit.
    std::wstring file = folder + L"\\" + std::wstring(20, L'f') + L".txt";
    XFile f;
    f.name = file.c_str();
    f.Open(GENERIC_WRITE, CREATE_ALWAYS, false, false);
    ASSERT_TRUE(f.IsOpen()) << file.size();
    ASSERT_TRUE(f.Write("data", 4, kWriteFromStart));
    // Closed before the move and the delete below, which an open handle could block.
    f.Close();
    EXPECT_TRUE(PathExists(XString(file.c_str()), &isFolder));
    // The flag still held 1 from the folder, so PathExists has to write the 0 for a file.
    EXPECT_EQ(isFolder, 0);
    uint64_t t = 0;
    EXPECT_NE(GetFileWriteTime(XString(file.c_str()), t), 0u);

    // The new name adds only 10 characters. In the first round the move therefore goes from a
    // 273-character path to one of 258, with just the source over the classic limit.
    std::wstring moved = folder + L"\\moved.txt";
    EXPECT_TRUE(MoveFileLong(XString(file.c_str()), XString(moved.c_str()))) << file.size();
    EXPECT_EQ(trvtest::ReadBytes(moved), "data");
    EXPECT_TRUE(DeleteFileRetry(XString(moved.c_str())));
    EXPECT_FALSE(trvtest::FileExists(moved));
    EXPECT_FALSE(PathExists(XString(moved.c_str())));
  }
}

TEST_F(PathsFs, DeleteFileRetryClearsReadOnlyOnce) {
  std::wstring ro = dir_ / L"ro.txt";
  ASSERT_TRUE(trvtest::WriteBytes(ro, "x"));
  ASSERT_TRUE(SetFileAttributesW(ro.c_str(), FILE_ATTRIBUTE_READONLY));
  // Windows refuses to delete a read-only file, so success means the attribute was cleared and the
  // delete tried again.
  EXPECT_TRUE(DeleteFileRetry(XString(ro.c_str())));
  EXPECT_FALSE(trvtest::FileExists(ro));

  // With isRetry set there is no second try: the read-only file stays.
  ASSERT_TRUE(trvtest::WriteBytes(ro, "x"));
  ASSERT_TRUE(SetFileAttributesW(ro.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(DeleteFileRetry(XString(ro.c_str()), 1));
  EXPECT_TRUE(trvtest::FileExists(ro));
  EXPECT_TRUE(ClearReadOnly(XString(ro.c_str())));
  EXPECT_EQ(GetFileAttributesW(ro.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);

  std::wstring missing = dir_ / L"missing.txt";
  EXPECT_FALSE(DeleteFileRetry(XString(missing.c_str())));
  // Has to be read before any other API call, which could replace the thread's last error.
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);  // not the error of a second try
  EXPECT_FALSE(ClearReadOnly(XString(missing.c_str())));
  EXPECT_FALSE(DeleteFileRetry(XString(L"")));

  std::wstring longRo = Long(300, L".txt");
  XString roFolder;
  // The parent folders must exist before the file can be written. GetFolder's result keeps its
  // trailing backslash, which CreateFolderTree accepts.
  ASSERT_TRUE(CreateFolderTree(GetFolder(XString(longRo.c_str()), roFolder)));
  ASSERT_TRUE(trvtest::WriteBytes(longRo, "x"));
  // A direct API call, so the test has to add the prefix to the 300-character path itself.
  ASSERT_TRUE(SetFileAttributesW((L"\\\\?\\" + longRo).c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_TRUE(DeleteFileRetry(XString(longRo.c_str())));
  EXPECT_FALSE(trvtest::FileExists(longRo));
}

TEST_F(PathsFs, MoveFileLongRefusesEmptyNamesAndExistingTargets) {
  std::wstring a = dir_ / L"a.txt", b = dir_ / L"b.txt";
  ASSERT_TRUE(trvtest::WriteBytes(a, "a"));
  ASSERT_TRUE(trvtest::WriteBytes(b, "b"));
  // An existing target is not overwritten: the move fails and b keeps its own content.
  EXPECT_FALSE(MoveFileLong(XString(a.c_str()), XString(b.c_str())));
  EXPECT_EQ(trvtest::ReadBytes(b), "b");
  EXPECT_FALSE(MoveFileLong(XString(L""), XString(b.c_str())));
  EXPECT_FALSE(MoveFileLong(XString(a.c_str()), XString(L"")));
  // The source has to survive the refused moves, including the one to an empty name.
  EXPECT_TRUE(trvtest::FileExists(a));
}

TEST_F(PathsFs, PathExistsTable) {
  std::wstring file = dir_ / L"f.txt";
  ASSERT_TRUE(trvtest::WriteBytes(file, "f"));
  // A drive counts as a folder with or without its backslash, and so does a folder. The flag must
  // be 0 for missing paths as well. The last two rows need a machine without a Q: drive.
  struct Row {
    std::wstring path;
    bool exists;
    uint8_t isFolder;
  } rows[] = {
      {L"C:\\", true, 1},
      {L"C:", true, 1},
      {L"\\\\?\\C:\\", true, 1},
      {L"C:\\windows\\", true, 1},
      {L"C:\\windows", true, 1},
      {dir_.Path(), true, 1},
      {file, true, 0},
      {dir_ / L"nothing.txt", false, 0},
      {dir_ / L"nothing\\", false, 0},
      {L"", false, 0},
      {L"Q:\\nothing\\here", false, 0},
      {L"Q:\\", false, 0},
  };
  for (const Row& r : rows) {
    // 77 is neither answer, so a call that leaves the flag unwritten fails in every row.
    uint8_t isFolder = 77;
    EXPECT_EQ(PathExists(XString(r.path.c_str()), &isFolder), r.exists) << r.path;
    EXPECT_EQ(isFolder, r.isFolder) << r.path;
  }
  EXPECT_TRUE(PathExists(XString(file.c_str())));  // no out pointer
}

TEST_F(PathsFs, FileWriteTimeComesFromTheEntry) {
  std::wstring file = dir_ / L"t.txt";
  ASSERT_TRUE(trvtest::WriteBytes(file, "t"));
  HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  FILETIME ft;
  ULARGE_INTEGER v;
  // A FILETIME counts 100-nanosecond steps since 1601 in two 32-bit halves; the union splits the
  // 64-bit number into them.
  v.QuadPart = 130000000000000000ull;  // 2012
  ft.dwLowDateTime = v.LowPart;
  ft.dwHighDateTime = v.HighPart;
  // The null arguments leave creation and access time alone, so a function that reads one of those
  // instead returns a different value.
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &ft));
  // The handle was opened with share mode 0, so another open of the file would fail until it is
  // closed.
  CloseHandle(h);
  uint64_t out = 5;
  EXPECT_EQ(GetFileWriteTime(XString(file.c_str()), out), v.QuadPart);
  EXPECT_EQ(out, v.QuadPart);
  // A missing file gives 0 both as the result and in out, which still held the time from the call
  // before.
  EXPECT_EQ(GetFileWriteTime(XString((dir_ / L"none").c_str()), out), 0u);
  EXPECT_EQ(out, 0u);
}

// The three times differ, so a mix-up between them shows in the comparison. Hidden is set because
// a newly written file does not normally have it.
WIN32_FILE_ATTRIBUTE_DATA SampleAttributes() {
  WIN32_FILE_ATTRIBUTE_DATA d = {};
  d.dwFileAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;
  ULARGE_INTEGER c, a, w;
  c.QuadPart = 125000000000000000ull;
  a.QuadPart = 126000000000000000ull;
  w.QuadPart = 127000000000000000ull;
  d.ftCreationTime = {c.LowPart, c.HighPart};
  d.ftLastAccessTime = {a.LowPart, a.HighPart};
  d.ftLastWriteTime = {w.LowPart, w.HighPart};
  return d;
}

// The ASSERT leaves only this helper, not the calling test. The prefix is added at any length, so
// the check reaches exactly the named file, with a trailing blank too.
void ExpectApplied(const std::wstring& path, const WIN32_FILE_ATTRIBUTE_DATA& want) {
  WIN32_FILE_ATTRIBUTE_DATA got = {};
  ASSERT_TRUE(GetFileAttributesExW((L"\\\\?\\" + path).c_str(), GetFileExInfoStandard, &got)) << path.size();
  // Other attribute bits the file system may set are masked out of got. The wanted value is not
  // masked, so it must hold no bits besides these two.
  EXPECT_EQ(got.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE),
            want.dwFileAttributes);
  // (Creation times are not kept by the Linux file systems under Wine.)
  EXPECT_EQ(got.ftLastWriteTime.dwLowDateTime, want.ftLastWriteTime.dwLowDateTime);
  EXPECT_EQ(got.ftLastWriteTime.dwHighDateTime, want.ftLastWriteTime.dwHighDateTime);
}

TEST_F(PathsFs, RestoreFileAttributesAppliesTimesThenAttributes) {
  std::wstring file = dir_ / L"r.txt";
  ASSERT_TRUE(trvtest::WriteBytes(file, "r"));
  WIN32_FILE_ATTRIBUTE_DATA d = SampleAttributes();
  EXPECT_TRUE(RestoreFileAttributes(XString(file.c_str()), d));
  ExpectApplied(file, d);
  // Restoring must fail on a missing file.
  EXPECT_FALSE(RestoreFileAttributes(XString((dir_ / L"missing.txt").c_str()), d));
}

// The attribute call must reach the same file as the open: a name that only
// the long form can address (a trailing blank, which the classic form drops)
// shows which form was used.
TEST_F(PathsFs, RestoreFileAttributesUsesTheLongFormToo) {
  std::wstring file = Long(300, L"tail ");
  XString folder;
  ASSERT_TRUE(CreateFolderTree(GetFolder(XString(file.c_str()), folder)));
  // Created with the prefix because the classic form would drop the blank at the end of the name
  // and could not take 300 characters.
  HANDLE h = CreateFileW((L"\\\\?\\" + file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  WIN32_FILE_ATTRIBUTE_DATA d = SampleAttributes();
  EXPECT_TRUE(RestoreFileAttributes(XString(file.c_str()), d));
  ExpectApplied(file, d);

  // And a plain long name.
  std::wstring plain = Long(320, L".mp4");
  ASSERT_TRUE(trvtest::WriteBytes(plain, "p"));
  EXPECT_TRUE(RestoreFileAttributes(XString(plain.c_str()), d));
  ExpectApplied(plain, d);
}

// ---- XFolderScan ----

std::vector<std::wstring> ScanAll(XFolderScan& scan) {
  std::vector<std::wstring> out;
  while (scan.Next()) out.push_back(W(scan.found));
  // The order of search results depends on the file system, so they are sorted to compare with a
  // fixed list.
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(PathsFs, FolderScanEntries) {
  std::wstring d = dir_ / L"scan";
  ASSERT_TRUE(CreateDirectoryW(d.c_str(), nullptr));
  {
    // The inner block ends this scan before the folder is filled.
    XFolderScan empty(XString(d.c_str()), L"*");
    EXPECT_FALSE(empty.Next());  // "." and ".." are skipped
    // Calling Next again after the end must keep answering false.
    EXPECT_FALSE(empty.Next());
  }
  ASSERT_TRUE(trvtest::WriteBytes(d + L"\\a.txt", "a"));
  ASSERT_TRUE(trvtest::WriteBytes(d + L"\\b.dll", "bb"));
  ASSERT_TRUE(CreateDirectoryW((d + L"\\sub").c_str(), nullptr));

  // The subfolder is listed as an entry, but the scan does not go into it.
  XFolderScan all(XString(d.c_str()), L"*");  // the folder has no trailing backslash
  EXPECT_EQ(ScanAll(all),
            (std::vector<std::wstring>{d + L"\\a.txt", d + L"\\b.dll", d + L"\\sub"}));

  // Here the folder does end in a backslash, and found must not show a doubled one.
  XFolderScan dlls(XString((d + L"\\").c_str()), L"*.dll");
  ASSERT_TRUE(dlls.Next());
  EXPECT_EQ(W(dlls.found), d + L"\\b.dll");
  EXPECT_EQ(dlls.GetSize(), 2u);
  EXPECT_FALSE(dlls.IsFolder());
  EXPECT_FALSE(dlls.Next());

  // The pattern may name a subfolder, which then appears in found between the start folder and the
  // file name.
  XFolderScan nested(XString(dir_.Path().c_str()), L"scan\\*.txt");
  ASSERT_TRUE(nested.Next());
  EXPECT_EQ(W(nested.found), d + L"\\a.txt");

  // Without a pattern the path names the entry itself, so the scan finds the folder sub once and
  // not its contents.
  XFolderScan one(XString((d + L"\\sub\\\\").c_str()));  // trailing backslashes removed
  ASSERT_TRUE(one.Next());
  EXPECT_EQ(W(one.found), d + L"\\sub");
  EXPECT_TRUE(one.IsFolder());
  EXPECT_FALSE(one.Next());

  XFolderScan none(XString((d + L"\\nothing\\*").c_str()));
  EXPECT_FALSE(none.Next());
  EXPECT_FALSE(none.Next());  // a failed search is not started again
}

TEST_F(PathsFs, FolderScanOfALongFolder) {
  std::wstring folder = Long(310);
  ASSERT_TRUE(CreateFolderTree(XString(folder.c_str())));
  ASSERT_TRUE(trvtest::WriteBytes(folder + L"\\x.bin", "xyz"));
  XFolderScan scan(XString(folder.c_str()), L"*.bin");
  ASSERT_TRUE(scan.Next());
  // The found path comes back in plain form, without the long-path prefix, although the folder has
  // 310 characters.
  EXPECT_EQ(W(scan.found), folder + L"\\x.bin");
  EXPECT_EQ(scan.GetSize(), 3u);
  EXPECT_FALSE(scan.Next());
}

}  // namespace
