// The system small-icon list and a file's shell icon in an icon holder, with
// the real shell of the test prefix and with a stand-in shell that records
// what it was asked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ShellOpen.h"
#include "ShellIcons.h"
#include "TestSupport.h"
#include "UiTestSupport.h"

using trvtest::ScratchDir;
using trvtest::WriteBytes;

namespace {

// Answers every icon request with a copy of one icon and records the calls.
class IconShell : public ShellServices {
 public:
  HICON answer = nullptr;  // null: the call fails
  HICON lastGiven = nullptr;
  std::vector<std::wstring> paths;
  std::vector<UINT> flags;
  DWORD_PTR GetFileInfo(const wchar_t* path, DWORD, SHFILEINFOW* info, UINT f) override {
    paths.push_back(path);
    flags.push_back(f);
    if (!answer) return 0;
    info->hIcon = lastGiven = CopyIcon(answer);
    return 1;
  }
};

class ShellScope {
 public:
  explicit ShellScope(ShellServices* s) : previous_(SetShellServices(s)) {}
  ~ShellScope() { SetShellServices(previous_); }

 private:
  ShellServices* previous_;
};

TEST(SystemImageList, IsTheSmallListAndHoldsShellIndexes) {
  HIMAGELIST list = GetSystemSmallImageList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list, GetSystemSmallImageList());  // the system's one list
  int cx = 0, cy = 0;
  ASSERT_TRUE(ImageList_GetIconSize(list, &cx, &cy));
  EXPECT_EQ(cx, GetSystemMetrics(SM_CXSMICON));
  EXPECT_EQ(cy, GetSystemMetrics(SM_CYSMICON));
  int index = GetShellIconIndex(L"C:\\file.txt", 0);
  ASSERT_GE(index, 0);
  EXPECT_LT(index, ImageList_GetImageCount(list));
}

TEST(LoadShellIcon, RealFileGivesSmallIconAndReplacesTheOldOne) {
  ScratchDir dir;
  std::wstring file = dir.Path() + L"notes.txt";
  ASSERT_TRUE(WriteBytes(file, "hello"));
  IconHolder holder;
  HICON old = uitest::MakeIcon(RGB(1, 2, 3), 16);
  holder.icon = old;
  IconHolder& same = LoadShellIcon(holder, file.c_str());
  EXPECT_EQ(&same, &holder);
  ASSERT_NE(holder.icon, nullptr);
  EXPECT_NE(holder.icon, old);
  EXPECT_FALSE(uitest::IconAlive(old));
  EXPECT_EQ(holder.Width(), GetSystemMetrics(SM_CXSMICON));
}

TEST(LoadShellIcon, AsksForTheRealFilesSmallIconAndKeepsOnlyACopy) {
  IconShell shell;
  shell.answer = uitest::MakeIcon(RGB(200, 10, 10), 16);
  ShellScope scope(&shell);
  IconHolder holder;
  LoadShellIcon(holder, L"C:\\some\\clip.mkv");
  ASSERT_EQ(shell.paths.size(), 1u);
  EXPECT_EQ(shell.paths[0], L"C:\\some\\clip.mkv");
  EXPECT_EQ(shell.flags[0], (UINT)(SHGFI_ICON | SHGFI_SMALLICON));  // no attribute-only lookup
  ASSERT_NE(holder.icon, nullptr);
  EXPECT_NE(holder.icon, shell.lastGiven);
  EXPECT_FALSE(uitest::IconAlive(shell.lastGiven));  // the shell's icon was destroyed
  EXPECT_TRUE(uitest::IconAlive(holder.icon));
  DestroyIcon(shell.answer);
}

TEST(LoadShellIcon, ShellFailureLeavesTheHolderEmpty) {
  IconShell shell;  // answers nothing
  ShellScope scope(&shell);
  IconHolder holder;
  HICON old = uitest::MakeIcon(RGB(1, 2, 3), 16);
  holder.icon = old;
  LoadShellIcon(holder, L"C:\\nowhere\\missing.avi");
  EXPECT_EQ(holder.icon, nullptr);
  EXPECT_FALSE(uitest::IconAlive(old));
}

}  // namespace
