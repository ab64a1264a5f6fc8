// Checks that the build produced what the suite relies on: the pointer width of
// the target, and wide printf with the Microsoft meaning of %s.
#include <windows.h>
#include <cwchar>
#include <gtest/gtest.h>

TEST(Toolchain, PointerWidthMatchesTarget) {
#ifdef _WIN64
  EXPECT_EQ(sizeof(void*), 8u);
#else
  EXPECT_EQ(sizeof(void*), 4u);
#endif
  BOOL wow64 = FALSE;
  IsWow64Process(GetCurrentProcess(), &wow64);
#ifdef _WIN64
  EXPECT_FALSE(wow64);
#else
  EXPECT_TRUE(wow64);  // the prefix is 64-bit; 32-bit binaries run under WOW64
#endif
}

TEST(Toolchain, WidePrintfTakesWideStrings) {
  wchar_t buf[64];
  int n = _snwprintf(buf, 64, L"[%s|%d|%04X|%.2f]", L"\u00e9t\u00e9", -5, 0xBEEF, 2.5);
  ASSERT_GT(n, 0);
  EXPECT_STREQ(buf, L"[\u00e9t\u00e9|-5|BEEF|2.50]");
}
