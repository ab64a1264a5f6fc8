// File and encoder icons: which shell lookups they make (through a stand-in
// shell that records its calls), the .ico file beside an encoder DLL, the
// screen-scaled size and the fall-back to the program's own icon.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DpiScope.h"
#include "CodecDiscovery.h"
#include "Icons.h"
#include "ShellOpen.h"
#include "TestSupport.h"
#include "XWindow.h"
#include "plugins/FixtureSupport.h"

using mediatest::ProgramFolderScope;
using trvtest::ScratchDir;
using trvtest::WriteBytes;

namespace {

// Records every lookup; icon indexes are made from the path's last letter so
// that different extensions get different answers.
class RecordingShell : public ShellServices {
 public:
  struct Call {
    std::wstring path;
    UINT flags;
  };
  std::vector<Call> calls;
  // Owned by the test. Only copies of it are handed out, so it outlives any number of lookups.
  HICON icon = nullptr;  // answer to SHGFI_ICON; null fails
  // The copy given by the latest icon lookup. The shell does not destroy it, so a test can ask
  // later whether the caller did.
  HICON lastGiven = nullptr;
  bool failIndexes = false;
  DWORD_PTR GetFileInfo(const wchar_t* path, DWORD, SHFILEINFOW* info, UINT f) override {
    // Recorded before the answer is chosen, so failing lookups count too.
    calls.push_back({path, f});
    if (f & SHGFI_ICON) {
      if (!icon) return 0;
      // SHGetFileInfo gives its caller an icon to destroy. Handing out a copy keeps that contract
      // without losing `icon` to the first caller.
      info->hIcon = lastGiven = CopyIcon(icon);
      return 1;
    }
    if (failIndexes) return 0;
    size_t n = wcslen(path);
    // The 0x20 bit folds capital letters to small ones, so ".MKV" and ".mkv" both give 100 + 118 =
    // 218. A final dot already has that bit and gives 146. An empty path gives 99.
    info->iIcon = n ? 100 + (path[n - 1] | 0x20) : 99;
    return 1;
  }
};

// Installs a shell and puts the previous one back at the end of the scope. Declare it after the
// shell it takes: it is then destroyed first, and the installed pointer never outlives its object.
class ShellScope {
 public:
  explicit ShellScope(ShellServices* s) : previous_(SetShellServices(s)) {}
  ~ShellScope() { SetShellServices(previous_); }

 private:
  ShellServices* previous_;
};

using trvtest::DpiScope;

// With SHGFI_USEFILEATTRIBUTES the shell answers from the name alone, which is why a path to a
// file that does not exist will do. Without it, as in kRealFile, the shell looks at the file
// itself.
const UINT kByExtension = SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES;
const UINT kRealFile = SHGFI_SYSICONINDEX | SHGFI_SMALLICON;

// Makes the foundation's one-entry index cache forget the last lookup, so
// that a missing shell call can only come from the caller's own cache.
void ForgetShellIndexCache() { GetShellIconIndex(L"C:\\file.zz-forget", 6); }

// An .ico file with one 32-bit image of one opaque colour.
std::string IcoFile(int size, COLORREF c) {
  // Builds the file in order: a 6-byte header, one 16-byte directory entry, a 40-byte bitmap
  // header, the pixels and the mask. The image therefore starts at offset 6 + 16 = 22, which the
  // entry has to state.
  std::string s;
  // Appends the low `bytes` bytes of v, lowest first, as the format wants them.
  auto put = [&](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s.push_back((char)((v >> (8 * i)) & 0xFF));
  };
  // Mask rows take one bit per pixel and are padded to 32 bits, so both 16 and 32 pixels give 4
  // bytes a row. A 16-pixel image then has 40 + 1024 + 64 = 1128 bytes.
  int maskStride = ((size + 31) / 32) * 4;
  uint32_t imageBytes = 40 + size * size * 4 + maskStride * size;
  put(0, 2), put(1, 2), put(1, 2);
  put(size, 1), put(size, 1), put(0, 1), put(0, 1), put(1, 2), put(32, 2);
  put(imageBytes, 4), put(22, 4);
  // The height in the bitmap header counts the colour rows and the mask rows together, hence size
  // * 2.
  put(40, 4), put(size, 4), put(size * 2, 4), put(1, 2), put(32, 2);
  for (int i = 0; i < 6; ++i) put(0, 4);
  // A COLORREF keeps red in its lowest byte, the bitmap keeps blue there, so the channels are put
  // together anew: RGB(200, 0, 0) becomes 0xFFC80000. The top byte is full opacity.
  for (int i = 0; i < size * size; ++i)
    put(0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c), 4);
  // Zero bits in the mask leave every pixel to the colour image.
  s.append(maskStride * size, '\0');
  return s;
}

// The colour at the centre of the icon, drawn over white.
COLORREF CentreColour(HICON icon) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // Made from the screen DC, because a new memory DC holds a monochrome bitmap and a bitmap
  // compatible with it would lose the colours.
  HBITMAP bmp = CreateCompatibleBitmap(screen, 64, 64);
  HGDIOBJ old = SelectObject(dc, bmp);
  RECT r = {0, 0, 64, 64};
  FillRect(dc, &r, (HBRUSH)GetStockObject(WHITE_BRUSH));
  // Zero width and height without DI_DEFAULTSIZE draw the icon at its own size, so its centre lies
  // at half its width.
  DrawIconEx(dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL);
  int w = IconHolder::IconWidth(icon);
  COLORREF c = GetPixel(dc, w / 2, w / 2);
  // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return c;
}

// The icon is loaded without LR_SHARED, so the caller owns it and ends it with DestroyIcon.
HICON SolidIcon(COLORREF c, int size) {
  ScratchDir dir;
  std::wstring path = dir.Path() + L"solid.ico";
  WriteBytes(path, IcoFile(size, c));
  return (HICON)LoadImageW(nullptr, path.c_str(), IMAGE_ICON, size, size, LR_LOADFROMFILE);
}

// The shell is asked about "C:\file" plus the extension, while the cache keeps the extension
// alone, spelled as in the name. A dot in a folder name, as in "D:\v.1\noext", starts no
// extension.
TEST(FileIcons, KeyAndMadeUpPathPerName) {
  struct Case {
    const wchar_t* name;
    const wchar_t* shellPath;
    const wchar_t* cached;
  } cases[] = {
      {L"D:\\films\\movie.avi", L"C:\\file.avi", L".avi"},
      {L".mkv", L"C:\\file.mkv", L".mkv"},                   // a name that is an extension
      {L"D:\\v.1\\noext", L"C:\\file.", L"."},               // no extension
      {L".", L"C:\\file.", L"."},                            // one character: its extension
      {L"clip.Trv.MP4", L"C:\\file.MP4", L".MP4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "name " << testing::PrintToString(std::wstring(c.name)));
    RecordingShell shell;
    ShellScope scope(&shell);
    // Two neighbouring cases both ask for "C:\file.". Without this the second would be answered by
    // the foundation's cache and record no call. The call made here is then cleared from the list.
    ForgetShellIndexCache();
    shell.calls.clear();
    FileIconCache cache;
    int32_t index = IconIndexForFile(cache, c.name);
    ASSERT_EQ(shell.calls.size(), 1u);
    EXPECT_EQ(shell.calls[0].path, c.shellPath);
    EXPECT_EQ(shell.calls[0].flags, kByExtension);
    EXPECT_EQ(index, 100 + (std::wstring(c.shellPath).back() | 0x20));
    EXPECT_STREQ(cache.lastExtension.GetText(), c.cached);
    EXPECT_EQ(cache.index, index);
  }
}

TEST(FileIcons, SecondExtensionInOtherCaseComesFromTheCallersCache) {
  RecordingShell shell;
  ShellScope scope(&shell);
  FileIconCache cache;
  int32_t first = IconIndexForFile(cache, L"D:\\a.MKV");
  ASSERT_EQ(shell.calls.size(), 1u);
  // This makes a shell call of its own, so the count is taken after it and not before.
  ForgetShellIndexCache();
  size_t before = shell.calls.size();
  EXPECT_EQ(IconIndexForFile(cache, L"E:\\other\\b.mkv"), first);
  EXPECT_EQ(shell.calls.size(), before);
  // Another extension asks again.
  EXPECT_NE(IconIndexForFile(cache, L"b.avi"), -2);
  EXPECT_EQ(shell.calls.size(), before + 1);
  EXPECT_STREQ(cache.lastExtension.GetText(), L".avi");
}

TEST(FileIcons, ShellFailureIsCachedAsNoIcon) {
  RecordingShell shell;
  shell.failIndexes = true;
  ShellScope scope(&shell);
  ForgetShellIndexCache();
  FileIconCache cache;
  // The shell's failure turns into -1 and is stored with its extension just as a good index would
  // be.
  EXPECT_EQ(IconIndexForFile(cache, L"x.qqq"), -1);
  EXPECT_EQ(cache.index, -1);
  EXPECT_STREQ(cache.lastExtension.GetText(), L".qqq");
}

TEST(FileIcons, IgnoreKeyWithoutDecoderHasNoIconAndAsksNoShell) {
  ScratchDir dir;  // a program folder without decoders
  ProgramFolderScope folder(dir.Path());
  RecordingShell shell;
  ShellScope scope(&shell);
  FileIconCache cache;
  // The key is recognised in capitals too, and the cache keeps it as it was spelled.
  EXPECT_EQ(IconIndexForFile(cache, L"D:\\job.IGNORE"), -1);
  EXPECT_TRUE(shell.calls.empty());
  EXPECT_STREQ(cache.lastExtension.GetText(), L".IGNORE");
}

TEST(FileIcons, RealShellGivesIndexesOfTheSystemList) {
  // No recording shell is installed here. The index differs between machines, so only its sign is
  // checked.
  FileIconCache cache;
  EXPECT_GE(IconIndexForFile(cache, L"D:\\notes.txt"), 0);
}

class EncoderIcons : public ::testing::Test {
 protected:
  void SetUp() override {
    // The second dot in the name checks that only the last extension is exchanged for ".ico".
    dll_ = dir_.Path() + L"Mkv Encoder.v2.dll";
    ico_ = dir_.Path() + L"Mkv Encoder.v2.ico";
    // Since this is no loadable library, the icons seen in these tests cannot come from the DLL's
    // own resources.
    ASSERT_TRUE(WriteBytes(dll_, "not a real library"));
    ASSERT_TRUE(WriteBytes(ico_, IcoFile(32, RGB(0, 160, 0))));
  }
  ScratchDir dir_;
  std::wstring dll_, ico_;
};

TEST_F(EncoderIcons, IndexFromTheIcoBesideTheDllThenFromTheExtension) {
  RecordingShell shell;
  ShellScope scope(&shell);
  ForgetShellIndexCache();
  shell.calls.clear();
  // The file beside the DLL comes before the extension. Its path ends in 'o' (111), so the index
  // is 211, against 218 for ".mkv".
  int32_t beside = IconIndexForEncoder(L".mkv", dll_.c_str());
  ASSERT_EQ(shell.calls.size(), 1u);
  EXPECT_EQ(shell.calls[0].path, ico_);
  EXPECT_EQ(shell.calls[0].flags, kRealFile);
  EXPECT_EQ(beside, 100 + 'o');

  ASSERT_TRUE(DeleteFileW(ico_.c_str()));
  shell.calls.clear();
  EXPECT_EQ(IconIndexForEncoder(L".mkv", dll_.c_str()), 100 + 'v');
  ASSERT_EQ(shell.calls.size(), 1u);
  EXPECT_EQ(shell.calls[0].path, L"C:\\file.mkv");
  EXPECT_EQ(shell.calls[0].flags, kByExtension);
}

TEST_F(EncoderIcons, IndexWithoutDllOrDottedExtension) {
  RecordingShell shell;
  ShellScope scope(&shell);
  ForgetShellIndexCache();
  shell.calls.clear();
  // A null DLL path and, further down, an empty one both lead straight to the lookup by extension.
  IconIndexForEncoder(L".webm", nullptr);
  ASSERT_EQ(shell.calls.size(), 1u);
  EXPECT_EQ(shell.calls[0].path, L"C:\\file.webm");
  // An extension without its dot is handed over as it is.
  ForgetShellIndexCache();
  shell.calls.clear();
  IconIndexForEncoder(L"webm", L"");
  ASSERT_EQ(shell.calls.size(), 1u);
  EXPECT_EQ(shell.calls[0].path, L"webm");
}

// One holder goes through all three sources in turn, each with its own colour, so the centre pixel
// tells which one was used.
TEST_F(EncoderIcons, HolderShowsTheIcoThenTheShellsIconThenTheProgramIcon) {
  DpiScope dpi(96);
  RecordingShell shell;
  shell.icon = SolidIcon(RGB(200, 0, 0), 16);
  ShellScope scope(&shell);

  IconHolder holder;
  LoadIconForEncoder(holder, L".mkv", dll_.c_str());
  ASSERT_NE(holder.icon, nullptr);
  EXPECT_EQ(holder.Width(), 16);
  EXPECT_EQ(CentreColour(holder.icon), RGB(0, 160, 0));
  EXPECT_TRUE(shell.calls.empty());

  ASSERT_TRUE(DeleteFileW(ico_.c_str()));
  // Only the handle's value is kept, to show below that loading again destroyed the icon behind
  // it.
  HICON before = holder.icon;
  LoadIconForEncoder(holder, L".mkv", dll_.c_str());
  ASSERT_EQ(shell.calls.size(), 1u);
  EXPECT_EQ(shell.calls[0].path, L"C:\\file.mkv");
  EXPECT_EQ(shell.calls[0].flags, (UINT)(SHGFI_ICON | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES));
  ASSERT_NE(holder.icon, nullptr);
  EXPECT_NE(holder.icon, shell.lastGiven);
  // GetIconInfo creates bitmaps the caller must delete, but only when it succeeds. Both calls
  // below have to fail, so there is nothing to release.
  ICONINFO ii = {};
  EXPECT_FALSE(GetIconInfo(shell.lastGiven, &ii));  // the shell's icon was destroyed
  EXPECT_FALSE(GetIconInfo(before, &ii));           // and the holder's previous one
  EXPECT_EQ(CentreColour(holder.icon), RGB(200, 0, 0));

  DestroyIcon(shell.icon);
  shell.icon = nullptr;  // the shell has nothing now
  LoadIconForEncoder(holder, L".mkv", dll_.c_str());
  ASSERT_NE(holder.icon, nullptr);
  EXPECT_EQ(holder.Width(), 16);
  // The expected colour is read from the program's resource itself. The check that it is not red
  // rules out a holder that simply kept the shell's icon.
  HICON own = (HICON)LoadImageW(XWindow::Module(), MAKEINTRESOURCEW(kProgramIconId), IMAGE_ICON,
                                16, 16, 0);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(CentreColour(holder.icon), CentreColour(own));
  EXPECT_NE(CentreColour(own), RGB(200, 0, 0));
  DestroyIcon(own);
}

TEST_F(EncoderIcons, SizesFollowTheScreenScale) {
  RecordingShell shell;  // no shell icon: the program's own is the last step
  ShellScope scope(&shell);
  struct Case {
    // The size is 16 * dpi / 96: 120 dpi gives 20 and 144 dpi gives 24.
    int dpi, size;
  } cases[] = {{96, 16}, {120, 20}, {144, 24}, {192, 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpi);
    DpiScope dpi(c.dpi);
    IconHolder fromFile, own;
    LoadIconForEncoder(fromFile, L".mkv", dll_.c_str());
    EXPECT_EQ(fromFile.Width(), c.size);
    EXPECT_EQ(fromFile.Height(), c.size);
    // With no extension, no DLL and no shell icon, only the program's own icon is left.
    LoadIconForEncoder(own, L"", nullptr);
    EXPECT_EQ(own.Width(), c.size);
  }
}

TEST(EncoderIconsNoDll, NoDllPathDoesNotLookInTheCurrentFolder) {
  ScratchDir dir;
  // ".ico" is the name an empty DLL path would turn into if its extension were exchanged. The blue
  // icon would show that it was picked up from the current folder.
  ASSERT_TRUE(WriteBytes(dir.Path() + L".ico", IcoFile(16, RGB(0, 0, 255))));
  wchar_t previous[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, previous);
  ASSERT_TRUE(SetCurrentDirectoryW(dir.Path().c_str()));
  RecordingShell shell;
  ShellScope scope(&shell);
  IconHolder holder;
  LoadIconForEncoder(holder, L".mkv", nullptr);
  // Put back before the first assertion on the result, because a failing ASSERT leaves the test at
  // once and later tests would run in the scratch folder.
  SetCurrentDirectoryW(previous);
  ASSERT_NE(holder.icon, nullptr);
  EXPECT_NE(CentreColour(holder.icon), RGB(0, 0, 255));
  // The shell was asked once by extension and had no icon, so the holder shows the program's.
  EXPECT_EQ(shell.calls.size(), 1u);
}

}  // namespace
