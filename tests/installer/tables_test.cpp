// The small rules behind the installer's windows and container installs.
#include <gtest/gtest.h>

#include "InstallerTables.h"

namespace {

// The result is the chosen folder plus the last named part of the shown path, with one backslash
// at its end however many either argument has. "D:\Apps" with "<Program Files>\Maker\Product"
// gives "D:\Apps\Product\": the "Maker" level is dropped.
TEST(InstallerTables, ChosenFolderKeepsTheProductFolder) {
  struct Case {
    const wchar_t *chosen, *shown, *expected;
  } cases[] = {
      {L"D:\\Apps", L"<Program Files>\\Maker\\Product", L"D:\\Apps\\Product\\"},
      {L"D:\\Apps\\", L"<Program Files>\\Maker\\Product\\\\", L"D:\\Apps\\Product\\"},
      {L"D:\\Apps", L"C:\\Program Files\\Maker\\Product\\", L"D:\\Apps\\Product\\"},
      // A macro as the last part is not a folder name to keep.
      {L"D:\\Apps", L"C:\\Tools\\<Program Files>", L"D:\\Apps\\"},
      // Without a backslash there is no folder of its own.
      {L"D:\\Apps", L"Product", L"D:\\Apps\\"},
      {L"E:\\", L"<Program Files>\\Product", L"E:\\Product\\"},
  };
  for (const Case& c : cases)
    EXPECT_STREQ(ComposeChosenFolder(c.chosen, XString(c.shown)).GetText(), c.expected) << c.shown;
}

// The need comes in KiB and the free space in MB. Less than 1 MB is shown as 1, so 0 and 1023 KiB
// print the same text. 4001 MB are 3 whole GB, not above the 5 MB needed, so they stay in MB; 4096
// MB are 4 GB, above the 2 MB needed, and change unit.
TEST(InstallerTables, SizeTextNeedsAtLeastOneMegabyteAndShowsLargeFreeSpaceInGigabytes) {
  struct Case {
    uint64_t kib, freeMB;
    const wchar_t* expected;
  } cases[] = {
      {0, 500, L"1 MB Required, 500 MB Free"},
      {1023, 500, L"1 MB Required, 500 MB Free"},
      {5 * 1024, 4000, L"5 MB Required, 4000 MB Free"},
      {5 * 1024, 4001, L"5 MB Required, 4001 MB Free"},
      {2 * 1024, 4096, L"2 MB Required, 4 GB Free"},
      {5 * 1024, 20480, L"5 MB Required, 20 GB Free"},
      // GB only while the free GB are above the required MB.
      {30 * 1024, 20480, L"30 MB Required, 20480 MB Free"},
  };
  for (const Case& c : cases)
    EXPECT_STREQ(SizeRequirementText(c.kib, c.freeMB).GetText(), c.expected);
}

// One exclamation mark at the very end is an instruction and not text: it is cut off and the row
// starts unchecked. Only one is taken, so "Wow!!" still shows "Wow!", and a mark inside the label
// changes nothing.
TEST(InstallerTables, ExclamationMarkStartsARowUnchecked) {
  struct Case {
    const wchar_t *label, *shown;
    bool checked;
  } cases[] = {
      {L"Launch!", L"Launch", false}, {L"Launch", L"Launch", true},
      {L"Wow!!", L"Wow!", false},     {L"", L"", true},
      {L"!", L"", false},             {L"Not! here", L"Not! here", true},
  };
  for (const Case& c : cases) {
    // ApplyBangRule shortens its argument in place and returns the start state, so each case needs
    // a string of its own.
    XString label(c.label);
    EXPECT_EQ(ApplyBangRule(label), c.checked) << c.label;
    EXPECT_STREQ(label.GetText(), c.shown);
  }
}

TEST(InstallerTables, CountdownTexts) {
  EXPECT_STREQ(CountdownText(40).GetText(), L"Automatic reboot in 40 seconds");
  EXPECT_STREQ(CountdownText(2).GetText(), L"Automatic reboot in 2 seconds");
  EXPECT_STREQ(CountdownText(1).GetText(), L"Automatic reboot in 1 second");
  EXPECT_STREQ(CountdownText(0).GetText(), L"Rebooting now...");
  // Whole elapsed seconds are taken from 40. At 39999 the elapsed time is 38999 ms, 38 whole
  // seconds, which leaves 2; one millisecond later it leaves 1.
  EXPECT_EQ(CountdownLeft(1000, 1000), 40);
  EXPECT_EQ(CountdownLeft(1000, 39999), 2);
  EXPECT_EQ(CountdownLeft(1000, 40000), 1);
  EXPECT_EQ(CountdownLeft(1000, 41000), 0);
  // After 41 seconds the value goes below zero instead of stopping there, so a caller can tell
  // "time is up" from "long past". The wrap case below spans 0x2000 ms, 8192, hence the 8 seconds
  // taken off.
  EXPECT_LT(CountdownLeft(1000, 42000), 0);
  // Across the tick counter's wrap.
  EXPECT_EQ(CountdownLeft(0xFFFFF000u, 0x00001000u), 40 - 8);
}

TEST(InstallerTables, VariantChoice) {
  // Four inputs, then the three expected results. The force is passed on only where a 64-bit entry
  // exists and the force was asked for, not merely because Windows is 32-bit.
  struct Case {
    bool has64, forceAsked, wow64, messageForce;
    bool use32, use64, pass;
  } cases[] = {
      // --force32bit or the right Shift key
      {true, true, true, false, true, false, true},
      {true, true, false, false, true, false, true},
      // 32-bit Windows
      {true, false, false, false, true, false, false},
      // 64-bit Windows
      {true, false, true, false, false, true, false},
      // {force32bitinstallif} holds
      {true, false, true, true, true, false, true},
      {true, false, false, true, true, false, true},
      // Without a 64-bit entry everything runs and nothing is passed on.
      {false, true, true, true, true, true, false},
      {false, false, false, false, true, true, false},
  };
  for (const Case& c : cases) {
    VariantChoice v = ChooseVariant(c.has64, c.forceAsked, c.wow64, c.messageForce);
    EXPECT_EQ(v.use32, c.use32);
    EXPECT_EQ(v.use64, c.use64);
    EXPECT_EQ(v.passForce, c.pass);
  }
  // On 64-bit Windows without a force only use64 is set, so in a package with 64-bit entries the
  // marked name runs and the plain one does not. With false as the second argument the plain name
  // runs again.
  VariantChoice on64 = ChooseVariant(true, false, true, false);
  EXPECT_TRUE(EntryRuns(XString(L"app__BNW_WIN64.exe"), true, on64));
  EXPECT_FALSE(EntryRuns(XString(L"app.exe"), true, on64));
  EXPECT_TRUE(EntryRuns(XString(L"app.exe"), false, on64));
  // The name "setup" is left out with these extensions or none, in upper or lower case; "setup2"
  // is a different name and runs.
  for (const wchar_t* setup : {L"setup.dat", L"SETUP.exe", L"Setup", L"setup.lic"})
    EXPECT_FALSE(EntryRuns(XString(setup), false, on64)) << setup;
  EXPECT_TRUE(EntryRuns(XString(L"setup2.exe"), false, on64));
}

// The pieces are one more than the markers, and empty ones are kept: two markers side by side give
// an empty piece between them.
TEST(InstallerTables, SplitAtForceMarker) {
  struct Case {
    const wchar_t* text;
    std::vector<std::wstring> pieces;
  } cases[] = {
      {L"InstallPath{force32bitinstallif}bin\\app.exe", {L"InstallPath", L"bin\\app.exe"}},
      {L"{force32bitinstallif}x", {L"", L"x"}},
      {L"name{force32bitinstallif}", {L"name", L""}},
      {L"a{force32bitinstallif}{force32bitinstallif}b", {L"a", L"", L"b"}},
      {L"no marker", {L"no marker"}},
  };
  for (const Case& c : cases) {
    XStringList pieces = SplitAtForceMarker(XString(c.text));
    // The counts must agree before the loop below indexes the list.
    ASSERT_EQ(size_t(pieces.GetCount()), c.pieces.size()) << c.text;
    for (size_t i = 0; i < c.pieces.size(); ++i) EXPECT_STREQ(pieces[i]->GetText(), c.pieces[i].c_str());
  }
}

// A resolution between two steps takes the sizes of the lower one: 119 still gives those of 96,
// and 191 those of 144. The sizes are not plain scaling: three times 75 would be 225, but 288
// gives 256.
TEST(InstallerTables, PictureSizesFollowTheScaleSteps) {
  struct Case {
    int dpi, result, row;
  } cases[] = {{96, 75, 16}, {119, 75, 16}, {120, 94, 20}, {144, 112, 24},
               {191, 112, 24}, {192, 150, 32}, {288, 256, 48}};
  for (const Case& c : cases) {
    EXPECT_EQ(ResultIconSize(c.dpi), c.result) << c.dpi;
    EXPECT_EQ(RowIconSize(c.dpi), c.row) << c.dpi;
  }
}

}  // namespace
