// File-name legalisation: character replacement, component cleaning, device
// names, shortening, and names that Windows really creates as given.
#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

#include "LegaliseFileName.h"
#include "Paths.h"
#include "TestSupport.h"
#include "XFile.h"

namespace {

// Checks LegaliseFileName mainly through tables: a row gives a path, the options and the exact
// result wanted. Legal copies the path into an XString, lets the call change it in place and
// returns the outcome as a std::wstring. The parameterised test compares that with the row, then
// passes it to ExpectCreatableComponents, which applies general rules without knowing the row.
// Four tables feed this one test, for characters, device names, component cleaning and shortening.
// The test on disk at the end works without the tables: it creates a file for each input and looks
// for it again under the legalised name.
std::wstring Legal(const std::wstring& in, bool limit, const wchar_t* pairs, bool skipRoot) {
  XString s(in.c_str());
  LegaliseFileName(s, limit, pairs, skipRoot);
  return s.GetText();
}

std::wstring Rep(size_t n, wchar_t c) { return std::wstring(n, c); }

// What every result must satisfy, whatever the input: no piece ends in a dot
// or a blank, names a device, is longer than 254 or holds a control code.
// (The server of a UNC path is no file-system name and is skipped.)
void ExpectCreatableComponents(const std::wstring& path) {
  size_t start = 0;
  // Both \\srv\share\f and \\?\C:\x begin with two backslashes, but only the first has a server.
  // For it the walk starts at "share"; the long form is walked from index 0, and its pieces "?"
  // and "C:" pass the checks like ordinary names.
  if (path.compare(0, 2, L"\\\\") == 0 && path.compare(0, 4, L"\\\\?\\") != 0) {
    start = path.find(L'\\', 2);
    // With no backslash after the server name there is no component left to check.
    if (start == std::wstring::npos) return;
    ++start;
  }
  // start may equal the size, after a final backslash or for an empty path. substr then returns an
  // empty piece instead of throwing, and the next step, end + 1, leaves the loop.
  while (start <= path.size()) {
    size_t end = path.find(L'\\', start);
    if (end == std::wstring::npos) end = path.size();
    std::wstring piece = path.substr(start, end - start);
    // Roots and doubled backslashes give empty pieces. They are no names, and back() on an empty
    // string is undefined, so they must be passed over.
    if (!piece.empty()) {
      EXPECT_NE(piece.back(), L'.') << "in " << piece;
      EXPECT_NE(piece.back(), L' ') << "in " << piece;
      EXPECT_FALSE(IsReservedDeviceName(piece.c_str(), (int)piece.size())) << piece;
      EXPECT_LE(piece.size(), 254u);
      for (wchar_t c : piece) EXPECT_GE((unsigned)c, 32u) << "control code in " << piece;
    }
    start = end + 1;
  }
}

// One row of a table. The description doubles as the failure message and as the source of the
// test's name.
struct LegalCase {
  const char* what;
  std::wstring in;
  // When set, the whole path must also come out below 260 characters. The cap of 254 on a single
  // component applies either way.
  bool limit;
  // Characters taken two at a time, the one to find and its replacement, up to the terminator.
  // Null selects the built-in list.
  const wchar_t* pairs;
  bool skipRoot;
  std::wstring expected;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the description instead
// of the raw bytes of the struct.
void PrintTo(const LegalCase& c, std::ostream* os) { *os << c.what; }

// Test names from the rows' descriptions.
std::string CaseName(const ::testing::TestParamInfo<LegalCase>& info) {
  std::string n;
  // GoogleTest takes only letters, digits and underscores in a parameter name, so each other
  // character turns into an underscore.
  for (const char* p = info.param.what; *p; ++p)
    n += ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9')) ? *p : '_';
  // Different descriptions can end up alike after the replacement, and duplicate names are
  // refused. The row's index keeps them apart within one table.
  return n + "_" + std::to_string(info.index);
}

class Legalise : public ::testing::TestWithParam<LegalCase> {};

TEST_P(Legalise, Result) {
  const LegalCase& c = GetParam();
  std::wstring got = Legal(c.in, c.limit, c.pairs, c.skipRoot);
  EXPECT_EQ(got, c.expected) << c.what;
  ExpectCreatableComponents(got);
  if (c.limit) {
    // 260 is MAX_PATH, which counts the terminating NUL, so 259 characters is the longest result
    // accepted.
    EXPECT_LT(got.size(), 260u) << c.what;
  }
}

// As a replacement, '*' stands for deletion and does not appear in the result.
const wchar_t kDeleteX[] = L"x*";
const wchar_t kDotToUnderscore[] = L"._";
const wchar_t kDeleteDots[] = L".*";
// Written as an array so that code 1 can be the replacement for q. The result must hold an
// underscore instead, which shows that replacements are screened for control codes too.
const wchar_t kQToControl[] = {L'q', 1, 0};
// In cab.mp4 the c finds the terminator as its partner and becomes an underscore, a becomes b, and
// the b already there stays, which gives _bb.mp4.
const wchar_t kOddList[] = L"abc";  // 'c' pairs with the terminator
// The separator must survive even when the caller lists it, or the path would collapse into a
// single name.
const wchar_t kBackslashToX[] = L"\\x";

// Parts of the shortening cases.
const std::wstring A150 = Rep(150, L'a');

// The limit is off in these rows, so only replacement and cleaning act. In the built-in list row
// the quotes become apostrophes, the angle brackets become guillemets, and the bar, star and slash
// each become a hyphen. With dots listed, the last one is spared because it starts the extension:
// a.b\c.d.mp4 turns into a_b\c_d.mp4.
const LegalCase kCharacterCases[] = {
    {"drive colon kept with skipRoot", L"C:\\Music:Live\\Who?.mp4", false, nullptr, true,
     L"C:\\Music;Live\\Who\u00BF.mp4"},
    {"drive colon replaced without skipRoot", L"C:\\Music:Live\\Who?.mp4", false, nullptr, false,
     L"C;\\Music;Live\\Who\u00BF.mp4"},
    {"built-in list", L"C:\\\"a\"<b>|c*d/e.mp4", false, nullptr, true,
     L"C:\\'a'\u00ABb\u00BB-c-d-e.mp4"},
    {"replacement '*' deletes", L"C:\\xax\\bxx.mp4", false, kDeleteX, true, L"C:\\a\\b.mp4"},
    {"every dot but the last", L"C:\\a.b\\c.d.mp4", false, kDotToUnderscore, true,
     L"C:\\a_b\\c_d.mp4"},
    {"deleted dots keep the extension's dot", L"C:\\a.b.mp4", false, kDeleteDots, true,
     L"C:\\ab.mp4"},
    {"code 7 becomes _", L"C:\\a\x07" L"b.mp4", false, nullptr, true, L"C:\\a_b.mp4"},
    {"code 31 becomes _", L"C:\\a\x1F" L"b.mp4", false, nullptr, true, L"C:\\a_b.mp4"},
    {"code 1 in a folder becomes _", L"C:\\f\x01\\b.mp4", false, nullptr, true,
     L"C:\\f_\\b.mp4"},
    {"code 32 stays", L"C:\\a b.mp4", false, nullptr, true, L"C:\\a b.mp4"},
    {"control replacement becomes _", L"C:\\q.mp4", false, kQToControl, true, L"C:\\_.mp4"},
    {"odd list pairs its last character with _", L"C:\\cab.mp4", false, kOddList, true,
     L"C:\\_bb.mp4"},
    {"backslash is kept even when listed", L"C:\\a\\b.mp4", false, kBackslashToX, true,
     L"C:\\a\\b.mp4"},
    {"UNC root", L"\\\\srv\\share\\a?.mp4", false, nullptr, true, L"\\\\srv\\share\\a\u00BF.mp4"},
    {"long-form root", L"\\\\?\\C:\\x\\a:b", false, nullptr, true, L"\\\\?\\C:\\x\\a;b"},
};
INSTANTIATE_TEST_SUITE_P(Characters, Legalise, ::testing::ValuesIn(kCharacterCases), CaseName);

// A device name counts with or without an extension and in any case, so the underscore goes right
// behind the stem, before the first dot or blank: com9.tar.gz becomes com9_.tar.gz and "con .mp4"
// becomes "con_ .mp4". Dots at the ends must be removed before the check, since .con and con. turn
// into con only then. The digits are 0 to 9 and superscript one to three; COM00, LPT10 and COM
// without a digit are ordinary names.
const LegalCase kDeviceCases[] = {
    {"folder CON", L"C:\\con\\a.mp4", false, nullptr, true, L"C:\\con_\\a.mp4"},
    {"file con.mp4", L"C:\\a\\con.mp4", false, nullptr, true, L"C:\\a\\con_.mp4"},
    {"PRN folder, Aux file", L"C:\\PRN\\Aux.x", false, nullptr, true, L"C:\\PRN_\\Aux_.x"},
    {"bare NUL file", L"C:\\nul", false, nullptr, true, L"C:\\nul_"},
    {"COM1 folder, com9 file with two dots", L"C:\\COM1\\com9.tar.gz", false, nullptr, true,
     L"C:\\COM1_\\com9_.tar.gz"},
    {"LPT1 file", L"C:\\d\\LPT1.txt", false, nullptr, true, L"C:\\d\\LPT1_.txt"},
    {"lpt9 folder", L"C:\\lpt9\\f", false, nullptr, true, L"C:\\lpt9_\\f"},
    {"blank before the extension", L"C:\\con .mp4", false, nullptr, true, L"C:\\con_ .mp4"},
    {"leading dot removed first", L"C:\\.con\\x", false, nullptr, true, L"C:\\con_\\x"},
    {"trailing dot removed first", L"C:\\con.\\x", false, nullptr, true, L"C:\\con_\\x"},
    {"file with trailing dot", L"C:\\x\\aux.", false, nullptr, true, L"C:\\x\\aux_"},
    {"COM0 folder, lpt0 file", L"C:\\COM0\\lpt0.mp4", false, nullptr, true,
     L"C:\\COM0_\\lpt0_.mp4"},
    {"superscript one file", L"C:\\d\\COM\u00B9.mp4", false, nullptr, true,
     L"C:\\d\\COM\u00B9_.mp4"},
    {"superscript two folder", L"C:\\com\u00B2\\f", false, nullptr, true,
     L"C:\\com\u00B2_\\f"},
    {"superscript three bare", L"C:\\Com\u00B3", false, nullptr, true, L"C:\\Com\u00B3_"},
    {"LPT superscript one with two dots", L"C:\\LPT\u00B9.tar.gz", false, nullptr, true,
     L"C:\\LPT\u00B9_.tar.gz"},
    {"lpt superscript two folder", L"C:\\lpt\u00B2\\f", false, nullptr, true,
     L"C:\\lpt\u00B2_\\f"},
    {"lPt superscript three, blank before the extension", L"C:\\lPt\u00B3 .txt", false, nullptr,
     true, L"C:\\lPt\u00B3_ .txt"},
    {"relative COM superscript two", L"COM\u00B2", false, nullptr, false, L"COM\u00B2_"},
    {"near misses stay", L"C:\\COM00\\LPT10\\COM\\console\\acon\\conx.mp4", false, nullptr,
     true, L"C:\\COM00\\LPT10\\COM\\console\\acon\\conx.mp4"},
    {"other superscripts and marks stay",
     L"C:\\COM\u2074\\LPT\u00B0\\COM\u00B9\u00B9\\x\u00B2\\COMx.mp4", false, nullptr, true,
     L"C:\\COM\u2074\\LPT\u00B0\\COM\u00B9\u00B9\\x\u00B2\\COMx.mp4"},
    {"bare relative name", L"con", false, nullptr, true, L"con_"},
    {"bare relative name with extension", L"Con.mp4", false, nullptr, false, L"Con_.mp4"},
    {"relative first folder", L"con\\x.mp4", false, nullptr, true, L"con_\\x.mp4"},
    {"relative short first folder", L"a\\con\\x.mp4", false, nullptr, true, L"a\\con_\\x.mp4"},
    {"server name is not a file", L"\\\\con\\share\\nul.mp4", false, nullptr, true,
     L"\\\\con\\share\\nul_.mp4"},
    {"long-form path", L"\\\\?\\C:\\x\\com3", false, nullptr, true, L"\\\\?\\C:\\x\\com3_"},
};
INSTANTIATE_TEST_SUITE_P(DeviceNames, Legalise, ::testing::ValuesIn(kDeviceCases), CaseName);

const LegalCase kComponentCases[] = {
    {"trailing blank and dot, ..", L"C:\\dir. \\..\\x.mp4", false, nullptr, true,
     L"C:\\dir\\x.mp4"},
    {"dots and blanks mixed at the ends", L"C:\\a. .\\b . \\name. .mp4 .", false, nullptr, true,
     L"C:\\a\\b\\name. .mp4"},
    {"file ending in a dot", L"C:\\a\\name.", false, nullptr, true, L"C:\\a\\name"},
    {"file ending in a blank", L"C:\\a\\name ", false, nullptr, true, L"C:\\a\\name"},
    {"file ending in dot blank", L"C:\\a\\name. ", false, nullptr, true, L"C:\\a\\name"},
    {"bare name ending in a dot", L"name.", false, nullptr, false, L"name"},
    {"bare name ending in a blank", L"name ", false, nullptr, false, L"name"},
    {"bare name ending in dot blank", L"name. ", false, nullptr, false, L"name"},
    {"relative folder ending in a blank", L"name .\\x", false, nullptr, true, L"name\\x"},
    {"leading dots go", L"C:\\..hidden\\.cfg", false, nullptr, true, L"C:\\hidden\\cfg"},
    {"leading blanks stay", L"C:\\ a\\ b.mp4", false, nullptr, true, L"C:\\ a\\ b.mp4"},
    {"dot-only file name leaves the folder", L"C:\\...", false, nullptr, true, L"C:\\"},
    {"repeated backslashes", L"C:\\a\\\\\\b.mp4", false, nullptr, true, L"C:\\a\\b.mp4"},
    {"repeated backslashes in UNC", L"\\\\srv\\\\share\\f.mp4", false, nullptr, true,
     L"\\\\srv\\share\\f.mp4"},
    {"trailing backslash", L"C:\\a\\b\\", false, nullptr, true, L"C:\\a\\b"},
    {"drive root stays", L"C:\\", false, nullptr, true, L"C:\\"},
    {"empty stays empty", L"", false, nullptr, true, L""},
    {"a lone dot becomes empty", L".", false, nullptr, false, L""},
    {"300-character file name with extension", L"C:\\" + Rep(296, L'n') + L".mp4", false,
     nullptr, true, L"C:\\" + Rep(250, L'n') + L".mp4"},
    {"300-character file name without a dot", L"C:\\" + Rep(300, L'n'), false, nullptr, true,
     L"C:\\" + Rep(253, L'n')},
    {"300-character folder", L"C:\\" + Rep(300, L'd') + L"\\f.mp4", false, nullptr, true,
     L"C:\\" + Rep(254, L'd') + L"\\f.mp4"},
    {"300-character folder cut to end in a dot", L"C:\\" + Rep(253, L'd') + L". x\\f", false,
     nullptr, true, L"C:\\" + Rep(253, L'd') + L"\\f"},
};
INSTANTIATE_TEST_SUITE_P(Components, Legalise, ::testing::ValuesIn(kComponentCases), CaseName);

// The order is: base name down to 60, then the innermost folder, until 259 is reached. In the
// second row 300 characters fall to 260 with the base name at 60, and the folder gives up one
// more. In the third, 264 is 5 too many and the folder has just 5, so it vanishes with its
// backslash, leaving 258. In the device row, cutting 6 from conxxxxxx would fit at 259 but leave
// con, so one more character goes. A file in the root has no folder to shorten, so its base name
// shrinks from 250 to 248.
const LegalCase kShorteningCases[] = {
    {"short base name: the innermost folder shrinks",
     L"C:\\" + A150 + L"\\" + Rep(131, L'b') + L"\\" + Rep(10, L'f') + L".mp4", true, nullptr,
     true, L"C:\\" + A150 + L"\\" + Rep(90, L'b') + L"\\" + Rep(10, L'f') + L".mp4"},
    {"long base name shrinks to 60 first",
     L"C:\\" + A150 + L"\\" + Rep(41, L'b') + L"\\" + Rep(100, L'f') + L".mp4", true, nullptr,
     true, L"C:\\" + A150 + L"\\" + Rep(40, L'b') + L"\\" + Rep(60, L'f') + L".mp4"},
    {"used-up folder: the file moves up",
     L"C:\\" + Rep(200, L'a') + L"\\" + Rep(5, L'b') + L"\\" + Rep(50, L'f') + L".mp4", true,
     nullptr, true, L"C:\\" + Rep(200, L'a') + L"\\" + Rep(50, L'f') + L".mp4"},
    {"shrinking never stops at a device name",
     L"C:\\" + Rep(197, L'a') + L"\\con" + Rep(6, L'x') + L"\\" + Rep(50, L'f') + L".mp4", true,
     nullptr, true, L"C:\\" + Rep(197, L'a') + L"\\co\\" + Rep(50, L'f') + L".mp4"},
    {"shrinking never stops at a dot",
     L"C:\\" + Rep(197, L'a') + L"\\ab." + Rep(6, L'x') + L"\\" + Rep(50, L'f') + L".mp4", true,
     nullptr, true, L"C:\\" + Rep(197, L'a') + L"\\ab\\" + Rep(50, L'f') + L".mp4"},
    {"shrinking never stops at a blank",
     L"C:\\" + Rep(197, L'a') + L"\\ab " + Rep(6, L'x') + L"\\" + Rep(50, L'f') + L".mp4", true,
     nullptr, true, L"C:\\" + Rep(197, L'a') + L"\\ab\\" + Rep(50, L'f') + L".mp4"},
    {"under the limit nothing shrinks", L"C:\\" + Rep(240, L'a') + L"\\f.mp4", true, nullptr,
     true, L"C:\\" + Rep(240, L'a') + L"\\f.mp4"},
    {"file in the root shrinks its base name",
     L"\\\\?\\C:\\" + Rep(250, L'f') + L".mp4", true, nullptr, true,
     L"\\\\?\\C:\\" + Rep(248, L'f') + L".mp4"},
};
INSTANTIATE_TEST_SUITE_P(Shortening, Legalise, ::testing::ValuesIn(kShorteningCases), CaseName);

TEST(LegaliseList, DefaultListIsTheNinePairs) {
  // The list holds a pair for the backslash as well, although separators in a path are not
  // replaced.
  EXPECT_EQ(std::wstring(kDefaultFileNameChrReplace),
            L"\"'>\u00BB<\u00AB?\u00BF:;\\-/-*-|-");
}

// Names legalised from hostile input are created by the file system exactly
// as legalised: a scan of the folder finds each under its legalised name.
TEST(LegaliseOnDisk, ResultsAreCreatedUnderTheirOwnNames) {
  trvtest::ScratchDir dir(L"trv-legal");
  const std::wstring base = dir.Path();
  // The legalised names must all differ, because the files share one scratch folder and are opened
  // with CREATE_NEW, which fails on an existing file. Several inputs bring folders of their own;
  // the last one is also long enough to need shortening.
  const std::wstring inputs[] = {
      L"con.mp4",
      L"Nul",
      L"COM1\\aux\\prn.txt",
      L"LPT3 .txt",
      L"com0\\LPT0\\lpt\u00B3.txt",
      L"COM\u00B9\\Com\u00B2.mp4",
      L"ends in dot.",
      L"ends in dot blank. ",
      L"folder. \\..\\x.mp4",
      L"ctl\x01\x1F?:*.mp4",
      L"." + Rep(30, L'.') + L"dots",
      Rep(100, L'L') + L"\\" + Rep(100, L'M') + L"\\" + Rep(100, L'N') + L"\\" + Rep(90, L'f') +
          L".mp4",
  };
  for (const std::wstring& in : inputs) {
    XString path((base + in).c_str());
    LegaliseFileName(path, true, nullptr, true);
    std::wstring want = path.GetText();
    // Checked before anything is created: a changed prefix would put the folders and files outside
    // the scratch folder.
    ASSERT_EQ(want.compare(0, base.size(), base), 0) << "the scratch folder must survive: " << want;

    XString folder;
    GetFolder(path, folder);
    ASSERT_TRUE(CreateFolderTree(folder)) << want;
    XFile f;
    f.name = path;
    f.Open(GENERIC_WRITE, CREATE_NEW, false, false);
    ASSERT_TRUE(f.IsOpen()) << "cannot create " << want;
    EXPECT_TRUE(f.Write("ok", 2, kWriteFromStart));
    // A successful open is not enough, since a name such as NUL can open a device and accept the
    // write. The handle must belong to a disk file.
    EXPECT_EQ(GetFileType(f.handle), (DWORD)FILE_TYPE_DISK) << want;
    f.Close();

    XString name;
    GetFileName(path, name);
    // The name serves as the search pattern. It can match only itself, because the built-in list
    // has already replaced ? and *.
    XFolderScan scan(folder, name.GetText());
    ASSERT_TRUE(scan.Next()) << want;
    EXPECT_EQ(std::wstring(scan.findData.cFileName), std::wstring(name.GetText()));
    EXPECT_EQ(std::wstring(scan.found.GetText()), want);
    // Reading through the full legalised path shows that it leads to the file just written.
    EXPECT_EQ(trvtest::ReadBytes(want), "ok");
  }
}

}  // namespace
