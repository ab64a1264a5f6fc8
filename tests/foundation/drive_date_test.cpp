// Drive types, volume labels, free space and the user's date and time texts,
// asked of the real drives of the test prefix.
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "DriveDate.h"
#include "Formatting.h"
#include "TestSupport.h"
#include "XStringText.h"

namespace {

using trvtest::W;
std::string N(const std::wstring& s) { return std::string(s.begin(), s.end()); }

// A drive letter that no drive uses on this machine.
std::wstring UnusedDrive() {
  DWORD used = GetLogicalDrives();
  for (int i = 25; i >= 3; --i)
    if (!(used & (1u << i))) return std::wstring(1, (wchar_t)(L'A' + i)) + L":";
  return std::wstring();
}

SYSTEMTIME Sample() {
  SYSTEMTIME st = {};
  st.wYear = 2026;
  st.wMonth = 11;
  st.wDay = 23;
  st.wDayOfWeek = 1;
  st.wHour = 21;
  st.wMinute = 7;
  st.wSecond = 3;
  return st;
}

TEST(DriveDate, DriveTypeIsTheSameWithAndWithoutBackslash) {
  wchar_t windowsDir[MAX_PATH];
  GetWindowsDirectoryW(windowsDir, MAX_PATH);
  const std::wstring system(windowsDir, 2);  // e.g. "C:"
  const std::wstring unused = UnusedDrive();
  ASSERT_FALSE(unused.empty());
  const struct {
    std::wstring path;
    UINT expected;
  } cases[] = {
      {system, DRIVE_FIXED},
      {system + L"\\", DRIVE_FIXED},
      {unused, DRIVE_NO_ROOT_DIR},
      {unused + L"\\", DRIVE_NO_ROOT_DIR},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetPathDriveType(c.path.c_str()), c.expected)
        << std::string(c.path.begin(), c.path.end());
  }
  EXPECT_EQ(GetPathDriveType(system.c_str()), GetDriveTypeW((system + L"\\").c_str()));
}

TEST(DriveDate, VolumeLabelsOfRealDrives) {
  wchar_t windowsDir[MAX_PATH];
  GetWindowsDirectoryW(windowsDir, MAX_PATH);
  const std::wstring system(windowsDir, 2);
  // What the system reports for the drive, asked directly.
  wchar_t label[MAX_PATH + 1] = {0};
  ASSERT_TRUE(GetVolumeInformationW((system + L"\\").c_str(), label, MAX_PATH + 1, nullptr,
                                    nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(W(GetDriveVolumeLabel(system.c_str())), label);
  EXPECT_EQ(W(GetDriveVolumeLabel((system + L"\\").c_str())), label);
  // Drives that are not there (and the floppy letters) answer empty at once,
  // without a box asking for a disk.
  const std::wstring unused = UnusedDrive();
  for (const wchar_t* drive : {L"A:", L"b:\\", unused.c_str()}) {
    DWORD t0 = GetTickCount();
    EXPECT_EQ(W(GetDriveVolumeLabel(drive)), L"") << drive;
    EXPECT_LT(GetTickCount() - t0, 5000u) << drive;
  }
  EXPECT_EQ(W(GetDriveVolumeLabel(nullptr)), L"");
}

TEST(DriveDate, FreeSpaceOfRealAndMissingPaths) {
  trvtest::ScratchDir dir(L"trv-fmt-drive");
  ULARGE_INTEGER avail, total, free;
  ASSERT_TRUE(GetDiskFreeSpaceExW(dir.Path().c_str(), &avail, &total, &free));
  const uint64_t slack = 512ull << 20;  // other tests write files meanwhile
  std::wstring noSlash = dir.Path().substr(0, dir.Path().size() - 1);
  for (const std::wstring& p : {dir.Path(), noSlash, dir.Path().substr(0, 2)}) {
    bool failed = true;
    uint64_t got = GetFreeDiskSpace(p.c_str(), &failed);
    EXPECT_FALSE(failed) << std::string(p.begin(), p.end());
    EXPECT_GT(got, 0u);
    EXPECT_LT(got > free.QuadPart ? got - free.QuadPart : free.QuadPart - got, slack);
  }
  EXPECT_GT(GetFreeDiskSpace(dir.Path().c_str()), 0u);  // the flag is optional
  // A path that does not exist answers 0 and says it failed.
  for (const std::wstring& p : {dir / L"no\\such\\folder", UnusedDrive() + L"\\"}) {
    bool failed = false;
    EXPECT_EQ(GetFreeDiskSpace(p.c_str(), &failed), 0u) << std::string(p.begin(), p.end());
    EXPECT_TRUE(failed);
  }
}

TEST(DriveDate, ShortDateFollowsTheUserPicture) {
  SYSTEMTIME st = Sample();
  XString date = FormatShortDate(st);
  ASSERT_FALSE(date.IsEmpty());
  // The same date through the user's short date picture.
  EXPECT_EQ(W(date), W(FormatDatePicture(st, GetShortDatePicture().GetText())));
  EXPECT_NE(W(date).find(L"23"), std::wstring::npos);
  EXPECT_NE(W(date).find(L"11"), std::wstring::npos);
  SYSTEMTIME bad = st;
  bad.wMonth = 0;
  EXPECT_EQ(W(FormatShortDate(bad)), L"");
}

TEST(DriveDate, TimeIsForcedToTwentyFourHoursWithoutAMarker) {
  wchar_t sep[10] = L":", am[32] = L"", pm[32] = L"";
  GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STIME, sep, 10);
  GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_S1159, am, 32);
  GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_S2359, pm, 32);
  struct Case {
    WORD hour;
    const wchar_t* shownHour;  // the picture may or may not pad it
  } cases[] = {{21, L"21"}, {16, L"16"}, {12, L"12"}, {0, L"0"}, {9, L"9"}};
  for (const Case& c : cases) {
    SYSTEMTIME st = Sample();
    st.wHour = c.hour;
    const std::wstring t = W(FormatTime24(st));
    const std::wstring rest = std::wstring(sep) + L"07" + sep + L"03";
    // The whole text is the time: no marker, no blank around it.
    EXPECT_TRUE(t == c.shownHour + rest || t == L"0" + (c.shownHour + rest)) << c.hour << ": " << N(t);
    for (const wchar_t* marker : {am, pm}) {
      if (marker[0]) {
        EXPECT_EQ(t.find(marker), std::wstring::npos) << N(t);
      }
    }
  }
  SYSTEMTIME bad = Sample();
  bad.wMinute = 61;
  EXPECT_EQ(W(FormatTime24(bad)), L"");
}

}  // namespace
