// Memory bitmaps, icon holders and image lists with real GDI objects, pictures
// decoded from bytes and icon files written to a scratch folder.
#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "Bitmaps.h"
#include "TestSupport.h"
#include "UiTestSupport.h"

namespace {

// A 24-bit BMP file of w x h pixels whose pixel (x, y) has colour f(x, y).
template <class F>
std::string MakeBmpFile(int w, int h, F f) {
  // BMP rows are padded to a multiple of four bytes: w = 5 gives 15 colour bytes, and (15 + 3) &
  // ~3 makes 16.
  int row = (w * 3 + 3) & ~3;
  // 14 bytes of file header, 40 of info header, then the rows. Fields not written below stay zero,
  // which for the compression field means uncompressed.
  std::string s(14 + 40 + row * h, '\0');
  auto put16 = [&](int at, int v) { s[at] = (char)(v & 0xFF); s[at + 1] = (char)((v >> 8) & 0xFF); };
  auto put32 = [&](int at, int v) { put16(at, v & 0xFFFF); put16(at + 2, (v >> 16) & 0xFFFF); };
  s[0] = 'B';
  s[1] = 'M';
  put32(2, (int)s.size());
  put32(10, 54);
  put32(14, 40);
  put32(18, w);
  // A positive height declares the rows bottom-up, which is why the loop below flips y.
  put32(22, h);
  put16(26, 1);
  put16(28, 24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      COLORREF c = f(x, y);
      // With h = 3 and 16-byte rows, the top row (y = 0) starts at 54 + 2 * 16 = 86 and the bottom
      // one at 54.
      int at = 54 + (h - 1 - y) * row + x * 3;
      s[at] = (char)GetBValue(c);
      s[at + 1] = (char)GetGValue(c);
      s[at + 2] = (char)GetRValue(c);
    }
  return s;
}

// A one-image .ico file, size x size, 32 bits per pixel, one colour.
std::string MakeIcoFile(int size, COLORREF c) {
  int xorBytes = size * size * 4;
  // The mask has one bit per pixel and rows padded to 32 bits: size 32 needs 4 bytes a row, size
  // 33 would need 8.
  int andRow = ((size + 31) / 32) * 4;
  // For size 32 this is 40 + 4096 + 128 = 4264 bytes. The 6-byte directory and its 16-byte entry
  // come on top and are not counted in the entry's length field.
  int imageBytes = 40 + xorBytes + andRow * size;
  std::string s(6 + 16 + imageBytes, '\0');
  auto put16 = [&](int at, int v) { s[at] = (char)(v & 0xFF); s[at + 1] = (char)((v >> 8) & 0xFF); };
  auto put32 = [&](int at, int v) { put16(at, v & 0xFFFF); put16(at + 2, (v >> 16) & 0xFFFF); };
  put16(2, 1);
  put16(4, 1);
  // The entry has a single byte each for width and height, so sizes up to 255 are stored as they
  // are.
  s[6] = (char)size;
  s[7] = (char)size;
  put16(10, 1);
  put16(12, 32);
  put32(14, imageBytes);
  // The image starts right behind directory and entry: 6 + 16 = 22.
  put32(18, 22);
  put32(22, 40);
  put32(26, size);
  // The header's height counts the colour rows and the mask rows together, so a 32-pixel icon says
  // 64.
  put32(30, size * 2);
  put16(34, 1);
  put16(36, 32);
  // One colour throughout, so the bottom-up row order needs no care here. The mask bytes after the
  // pixels stay zero, and alpha 0xFF makes each pixel opaque.
  for (int i = 0; i < size * size; ++i) {
    int at = 22 + 40 + i * 4;
    s[at] = (char)GetBValue(c);
    s[at + 1] = (char)GetGValue(c);
    s[at + 2] = (char)GetRValue(c);
    s[at + 3] = (char)0xFF;
  }
  return s;
}

COLORREF Checker(int x, int y) { return (x + y) % 2 ? RGB(255, 0, 0) : RGB(0, 0, 255); }

}  // namespace

TEST(XMemBitmap, CreateGivesASelectedSurfaceOfTheSize) {
  XMemBitmap b;
  EXPECT_EQ(0, b.Width());
  // An empty holder answers 0 before any surface exists.
  EXPECT_EQ(0, b.Blit(nullptr, 0, 0, -1, -1, 0, 0, SRCCOPY));
  b.Create(nullptr, 12, 7);
  EXPECT_EQ(12, b.Width());
  EXPECT_EQ(7, b.Height());
  ASSERT_NE(nullptr, b.memDC);
  EXPECT_EQ(1, b.ownsDC);
  // The bitmap stays selected into the holder's own DC, so drawing on memDC changes the bitmap
  // itself.
  EXPECT_EQ(b.bitmap, GetCurrentObject(b.memDC, OBJ_BITMAP));
  b.Release();
  EXPECT_EQ(nullptr, b.memDC);
  EXPECT_EQ(nullptr, b.bitmap);
  b.Create(nullptr, 0, 5);  // zero size: nothing is made
  EXPECT_EQ(nullptr, b.bitmap);
  EXPECT_EQ(nullptr, b.memDC);
}

TEST(XMemBitmap, BlitWithMinusOneCopiesTheWholeBitmap) {
  XMemBitmap b;
  b.Create(nullptr, 6, 4);
  RECT r = {0, 0, 6, 4};
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  FillRect(b.memDC, &r, green);
  DeleteObject(green);
  uitest::Dib dib(10, 10, RGB(255, 255, 255));
  EXPECT_NE(0, b.Blit(dib.dc, 2, 3, -1, -1, 0, 0, SRCCOPY));
  EXPECT_EQ(RGB(0, 255, 0), dib.At(2, 3));
  // 6 x 4 pixels placed at (2, 3) cover x 2 to 7 and y 3 to 6. This is the last pixel copied; the
  // next two checks lie one column and one row outside.
  EXPECT_EQ(RGB(0, 255, 0), dib.At(7, 6));
  EXPECT_EQ(RGB(255, 255, 255), dib.At(8, 6));
  EXPECT_EQ(RGB(255, 255, 255), dib.At(7, 7));
  // An explicit width copies only that much.
  dib.Fill(RGB(255, 255, 255));
  b.Blit(dib.dc, 0, 0, 2, 1, 0, 0, SRCCOPY);
  EXPECT_EQ(RGB(0, 255, 0), dib.At(1, 0));
  EXPECT_EQ(RGB(255, 255, 255), dib.At(2, 0));
  EXPECT_EQ(RGB(255, 255, 255), dib.At(0, 1));
}

TEST(XMemBitmap, LoadPictureDecodesBmpBytes) {
  std::string bmp = MakeBmpFile(5, 3, Checker);
  XMemBitmap b;
  ASSERT_TRUE(b.LoadPicture(bmp.data(), bmp.size()));
  EXPECT_EQ(nullptr, b.memDC);  // left unselected
  EXPECT_EQ(5, b.Width());
  EXPECT_EQ(3, b.Height());
  // A decoded picture has no DC yet; it has to be selected into one before the blit below can read
  // from it.
  b.SelectIntoDC(nullptr);
  ASSERT_NE(nullptr, b.memDC);
  uitest::Dib dib(5, 3);
  b.Blit(dib.dc, 0, 0, -1, -1, 0, 0, SRCCOPY);
  // Comparing as hex text makes a failure readable. A COLORREF keeps red in the low byte, so blue
  // prints as FF0000.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(uitest::Hex(Checker(x, y)), uitest::Hex(dib.At(x, y))) << x << "," << y;

  XMemBitmap c;
  // SetFromPicture decodes and selects in one call, where LoadPicture above needed SelectIntoDC
  // afterwards.
  EXPECT_TRUE(c.SetFromPicture(bmp.data(), bmp.size(), nullptr));
  EXPECT_NE(nullptr, c.memDC);
}

TEST(XMemBitmap, PictureBelowEightBytesOrUndecodableFails) {
  std::string bmp = MakeBmpFile(2, 2, Checker);
  XMemBitmap b;
  // A good picture goes in first, so the failures below also prove that a failed load drops the
  // earlier bitmap.
  ASSERT_TRUE(b.LoadPicture(bmp.data(), bmp.size()));
  EXPECT_FALSE(b.LoadPicture(bmp.data(), 7));
  EXPECT_EQ(nullptr, b.bitmap);
  // 64 bytes pass the length limit, so here it is the decoding that fails.
  std::string junk(64, 'x');
  EXPECT_FALSE(b.LoadPicture(junk.data(), junk.size()));
  EXPECT_EQ(nullptr, b.bitmap);
  EXPECT_EQ(0, b.Width());
}

TEST(XMemBitmap, CopiesKeepPixelsAndEmptyStaysEmpty) {
  std::string bmp = MakeBmpFile(4, 4, Checker);
  XMemBitmap src;
  ASSERT_TRUE(src.SetFromPicture(bmp.data(), bmp.size(), nullptr));

  XMemBitmap copy;
  copy.CopyFrom(src);
  EXPECT_EQ(4, copy.Width());
  EXPECT_NE(src.bitmap, copy.bitmap);
  uitest::Dib dib(4, 4);
  copy.Blit(dib.dc, 0, 0, -1, -1, 0, 0, SRCCOPY);
  EXPECT_EQ(uitest::Hex(Checker(1, 0)), uitest::Hex(dib.At(1, 0)));
  EXPECT_EQ(uitest::Hex(Checker(3, 3)), uitest::Hex(dib.At(3, 3)));

  XMemBitmap empty, target;
  // The target holds a bitmap beforehand, to show that copying from an empty holder empties it
  // too.
  target.Create(nullptr, 3, 3);
  target.CopyFrom(empty);
  EXPECT_EQ(nullptr, target.bitmap);
  EXPECT_EQ(nullptr, target.memDC);

  // From a handle (not selected anywhere): copied, not taken over.
  XMemBitmap raw;
  // LoadPicture leaves the bitmap outside any DC. That matters because GDI lets a bitmap be
  // selected into just one DC at a time.
  ASSERT_TRUE(raw.LoadPicture(bmp.data(), bmp.size()));
  XMemBitmap fromHandle;
  fromHandle.SetFromHBitmap(raw.bitmap);
  EXPECT_NE(raw.bitmap, fromHandle.bitmap);
  EXPECT_EQ(4, fromHandle.Height());
  EXPECT_NE(nullptr, fromHandle.memDC);
  // Wipes the pixels of the earlier blit, which would otherwise satisfy the check below on their
  // own.
  dib.Fill(0);
  fromHandle.Blit(dib.dc, 0, 0, -1, -1, 0, 0, SRCCOPY);
  EXPECT_EQ(uitest::Hex(Checker(2, 1)), uitest::Hex(dib.At(2, 1)));
  EXPECT_EQ(4, raw.Width());  // the source is still whole
  fromHandle.SetFromHBitmap(nullptr);
  EXPECT_EQ(nullptr, fromHandle.bitmap);
}

TEST(IconHolder, LoadsIcoFilesAtTheAskedSizeAndLibrariesAtTheSystemSize) {
  trvtest::ScratchDir dir(L"trv-ui-icons");
  std::wstring path = dir / L"Blue.Ico";
  // The file and library names mix upper and lower case, so loading must not depend on the case of
  // the extension.
  ASSERT_TRUE(trvtest::WriteBytes(path, MakeIcoFile(32, RGB(0, 0, 255))));
  IconHolder h;
  h.LoadFile(path.c_str(), 16, 16);
  ASSERT_NE(nullptr, h.icon);
  EXPECT_EQ(16, h.Width());
  EXPECT_EQ(16, h.Height());
  // Zero for both sizes asks for the image's own size, 32 here.
  h.LoadFile(path.c_str(), 0, 0);
  EXPECT_EQ(32, h.Width());

  wchar_t sys[MAX_PATH];
  GetSystemDirectoryW(sys, MAX_PATH);
  std::wstring dll = std::wstring(sys) + L"\\shell32.DlL";
  // For a library the asked 16 has no effect; the icon comes at the system's large icon size.
  h.LoadFile(dll.c_str(), 16, 16);
  ASSERT_NE(nullptr, h.icon);
  EXPECT_EQ(GetSystemMetrics(SM_CXICON), h.Width());

  uitest::Dib dib(40, 40, RGB(255, 255, 255));
  h.LoadFile(path.c_str(), 0, 0);
  h.Draw(dib.dc, 4, 4);
  // 32 pixels drawn from 4 cover 4 to 35 both ways, so (36, 36) is the first pixel on the diagonal
  // left untouched.
  EXPECT_EQ(RGB(0, 0, 255), dib.At(4, 4));
  EXPECT_EQ(RGB(0, 0, 255), dib.At(35, 35));
  EXPECT_EQ(RGB(255, 255, 255), dib.At(36, 36));

  // A failed load does not keep the icon held before.
  h.LoadFile((dir / L"missing.ico").c_str(), 16, 16);
  EXPECT_EQ(nullptr, h.icon);
  EXPECT_EQ(0, h.Width());
}

TEST(IconHolder, WidthOfAMonochromeIconIsZero) {
  IconHolder h;
  h.CopyHIcon(nullptr);
  EXPECT_EQ(nullptr, h.icon);
  HICON mono = uitest::MakeMonoIcon(16);
  ASSERT_NE(nullptr, mono);
  h.CopyHIcon(mono);
  ASSERT_NE(nullptr, h.icon);
  EXPECT_NE(mono, h.icon);
  // A monochrome icon has no colour bitmap, and the holder reports zero for it although its image
  // is 16 pixels wide.
  EXPECT_EQ(0, h.Width());
  EXPECT_EQ(0, h.Height());
  DestroyIcon(mono);

  HICON colour = uitest::MakeIcon(RGB(1, 2, 3), 24);
  IconHolder a, b;
  a.CopyHIcon(colour);
  // The source icon goes before the copy is used, so the sizes below can only come from icons the
  // holders own.
  DestroyIcon(colour);
  b.CopyFrom(a);
  EXPECT_NE(a.icon, b.icon);
  EXPECT_EQ(24, b.Width());
  a.CopyFrom(a);  // copying itself keeps the icon
  EXPECT_EQ(24, a.Width());
  // The handle is kept aside to check that Release destroyed the icon itself. The second Release
  // must cope with a holder already emptied.
  HICON held = b.icon;
  b.Release();
  EXPECT_FALSE(uitest::IconAlive(held));
  b.Release();
}

TEST(ImageListHolder, ReleasesListAndIcon) {
  ImageListHolder h;
  h.imageList = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1);
  h.icon = uitest::MakeIcon(RGB(9, 9, 9), 16);
  ASSERT_NE(nullptr, h.imageList);
  // Index -1 appends, and the answer is the new image's index. The list takes its own copy of the
  // image, so the holder still has the icon to destroy.
  EXPECT_EQ(0, ImageList_ReplaceIcon(h.imageList, -1, h.icon));
  EXPECT_EQ(1, ImageList_GetImageCount(h.imageList));
  HICON icon = h.icon;
  h.Release();
  EXPECT_EQ(nullptr, h.imageList);
  EXPECT_EQ(nullptr, h.icon);
  EXPECT_FALSE(uitest::IconAlive(icon));
  h.Release();
}

TEST(XMemBitmap, LoadResourceSelectsTheProgramsBitmap) {
  XMemBitmap b;
  b.LoadResource(200);
  ASSERT_NE(nullptr, b.bitmap);
  ASSERT_NE(nullptr, b.memDC);
  EXPECT_EQ(4, b.Width());
  EXPECT_EQ(3, b.Height());
  uitest::Dib dib(4, 3);
  b.Blit(dib.dc, 0, 0, -1, -1, 0, 0, SRCCOPY);
  const COLORREF cols[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 255)};
  // The bottom row is the one compared: red, green, blue, white from left to right.
  for (int x = 0; x < 4; ++x) EXPECT_EQ(uitest::Hex(cols[x]), uitest::Hex(dib.At(x, 2))) << x;
  // An id that yields no bitmap also clears what the previous load left.
  b.LoadResource(999);
  EXPECT_EQ(nullptr, b.bitmap);
  EXPECT_EQ(nullptr, b.memDC);
}

TEST(IconHolder, LoadResourceAtItsOwnOrTheAskedSize) {
  IconHolder h;
  EXPECT_NE(nullptr, h.LoadResource(201, 0, 0));
  EXPECT_EQ(32, h.Width());
  EXPECT_NE(nullptr, h.LoadResource(201, 16, 16));
  EXPECT_EQ(16, h.Height());
  EXPECT_EQ(nullptr, h.LoadResource(998, 0, 0));
  EXPECT_EQ(nullptr, h.icon);
}

namespace {

// A placeable metafile whose frame is w x h in units of 1/2540 inch, so that
// the picture loader reports exactly w x h HIMETRIC. It draws nothing.
std::string MakePlaceableWmf(int w, int h) {
  // 22 bytes of placeable header, 18 of metafile header and 6 for the end record: 46 in all.
  std::string s(22 + 18 + 6, '\0');
  auto put16 = [&](int at, int v) { s[at] = (char)(v & 0xFF); s[at + 1] = (char)((v >> 8) & 0xFF); };
  auto put32 = [&](int at, uint32_t v) { put16(at, (int)(v & 0xFFFF)); put16(at + 2, (int)(v >> 16)); };
  put32(0, 0x9AC6CDD7u);
  put16(6, 0);  // frame left, top, right, bottom
  put16(8, 0);
  put16(10, w);
  put16(12, h);
  // 2540 units to the inch make one unit 0.01 mm, exactly one HIMETRIC, so w and h need no
  // conversion.
  put16(14, 2540);  // units per inch
  // The checksum is the XOR of the ten words before it, so it must be computed after the frame and
  // the units are written. The casts to uint8_t keep bytes above 0x7F from being sign-extended.
  int sum = 0;
  for (int i = 0; i < 20; i += 2) sum ^= (uint8_t)s[i] | ((uint8_t)s[i + 1] << 8);
  put16(20, sum);
  put16(22, 1);       // in memory
  put16(24, 9);       // header words
  put16(26, 0x300);   // version
  // 12 words are the 24 bytes after the placeable header, which does not count towards this size.
  put32(28, 9 + 3);   // size in words
  put16(32, 0);       // objects
  put32(34, 3);       // largest record in words
  put16(38, 0);
  put32(40, 3);       // end-of-file record
  put16(44, 0);
  return s;
}

}  // namespace

TEST(XMemBitmap, HimetricSizeRoundsToTheNearestPixel) {
  HDC screen = GetDC(nullptr);
  int dpiX = GetDeviceCaps(screen, LOGPIXELSX), dpiY = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  struct {
    // w96 and h96 are the expected pixels at 96 dpi. 1000 gives 37.8 and rounds up to 38; 1309
    // gives 49.5 less a little (49.47) and rounds down to 49.
    int hmW, hmH, w96, h96;
  } cases[] = {{1000, 500, 38, 19}, {2540, 1270, 96, 48}, {100, 30, 4, 1}, {1309, 1323, 49, 50}};
  for (auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.hmW) + "x" + std::to_string(c.hmH));
    std::string wmf = MakePlaceableWmf(c.hmW, c.hmH);
    XMemBitmap b;
    ASSERT_TRUE(b.LoadPicture(wmf.data(), wmf.size()));
    // Adding 1270, half of 2540, before the division rounds to the nearest pixel: at 96 dpi, (1000
    // * 96 + 1270) / 2540 = 38, where plain division would give 37.
    EXPECT_EQ((c.hmW * dpiX + 1270) / 2540, b.Width());
    EXPECT_EQ((c.hmH * dpiY + 1270) / 2540, b.Height());
    // The literal sizes check the formula independently, but hold at this resolution only.
    if (dpiX == 96 && dpiY == 96) {
      EXPECT_EQ(c.w96, b.Width());
      EXPECT_EQ(c.h96, b.Height());
    }
  }
}

// Replacing a bitmap that is still selected into its memory DC takes it out
// and deletes it first: the DC never keeps a bitmap the holder no longer
// reports, and the old one does not outlive the holder's use of it.
TEST(XMemBitmap, ReplacingASelectedBitmapReleasesItFirst) {
  std::string bmp = MakeBmpFile(3, 2, Checker);
  struct {
    const char* name;
    // A plain function pointer takes only lambdas without captures, so the picture bytes are
    // passed as an argument.
    void (*replace)(XMemBitmap&, const std::string&);
    int width, height;
  } cases[] = {
      {"CreateCompatible", [](XMemBitmap& b, const std::string&) { b.CreateCompatible(nullptr, 6, 5); },
       6, 5},
      {"CreateCompatible empty", [](XMemBitmap& b, const std::string&) { b.CreateCompatible(nullptr, 0, 5); },
       0, 0},
      {"LoadPictureFromHGlobal",
       [](XMemBitmap& b, const std::string& bytes) {
         HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
         memcpy(GlobalLock(block), bytes.data(), bytes.size());
         GlobalUnlock(block);
         b.LoadPictureFromHGlobal(block, bytes.size());
         // The block still belongs to the caller after the load, and the bitmap has to outlive it:
         // its size is checked once the block is gone.
         GlobalFree(block);
       },
       3, 2},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    XMemBitmap b;
    // Create leaves the bitmap selected, the state under test: GDI refuses to delete a bitmap
    // while a DC holds it.
    b.Create(nullptr, 4, 4);
    ASSERT_NE(nullptr, b.memDC);
    HBITMAP old = b.bitmap;
    c.replace(b, bmp);
    // GetObjectType answers 0 for a handle that no longer names a GDI object.
    EXPECT_EQ(0, GetObjectType(old));  // deleted, not left selected
    EXPECT_EQ(nullptr, b.memDC);
    EXPECT_EQ(c.width, b.Width());
    EXPECT_EQ(c.height, b.Height());
    // The zero-size case leaves no bitmap, so there is nothing to select.
    if (c.width) {
      b.SelectIntoDC(nullptr);
      ASSERT_NE(nullptr, b.memDC);
      EXPECT_EQ(b.bitmap, GetCurrentObject(b.memDC, OBJ_BITMAP));
    }
  }
}

TEST(XMemBitmap, TransparentPictureShowsTheDialogFaceWhereTheCornerColourIs) {
  const COLORREF magenta = RGB(255, 0, 255), red = RGB(200, 10, 10);
  // Magenta frame around a red middle: the corner colour is the key.
  std::string bmp = MakeBmpFile(6, 4, [&](int x, int y) {
    return (x == 0 || y == 0 || x == 5 || y == 3) ? magenta : red;
  });
  trvtest::ScratchDir dir;
  ASSERT_TRUE(trvtest::WriteBytes(dir / L"pic.bmp", bmp));
  // The button face colour depends on the system's settings, so it is read rather than written as
  // a constant.
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  for (bool transparent : {true, false}) {
    XMemBitmap b;
    b.LoadFile((dir / L"pic.bmp").c_str(), transparent);
    ASSERT_NE(b.memDC, nullptr);
    EXPECT_EQ(b.Width(), 6);
    EXPECT_EQ(GetPixel(b.memDC, 0, 0), transparent ? face : magenta);
    EXPECT_EQ(GetPixel(b.memDC, 5, 3), transparent ? face : magenta);
    // Red differs from the corner colour and stays as it is with or without transparency.
    EXPECT_EQ(GetPixel(b.memDC, 2, 2), red);
  }
}

TEST(XMemBitmap, PictureFilesThatCannotBeReadLeaveItEmpty) {
  trvtest::ScratchDir dir;
  ASSERT_TRUE(trvtest::WriteBytes(dir / L"short.bmp", "BM123"));
  // 300 bytes are long enough to reach the decoder, while the five bytes of short.bmp fall below
  // the eight-byte minimum.
  ASSERT_TRUE(trvtest::WriteBytes(dir / L"junk.gif", std::string(300, 'x')));
  for (const wchar_t* name : {L"short.bmp", L"junk.gif", L"missing.png"}) {
    XMemBitmap b;
    EXPECT_FALSE(b.LoadPictureFile((dir / name).c_str(), true));
    // LoadFile is judged by the fields it leaves, on the same holder the failed LoadPictureFile
    // has just used.
    b.LoadFile((dir / name).c_str(), false);
    EXPECT_EQ(b.bitmap, nullptr);
    EXPECT_EQ(b.memDC, nullptr);
  }
}

TEST(XMemBitmap, StretchToMakesTheAskedSizeOrNothing) {
  std::string bmp = MakeBmpFile(4, 2, [](int x, int) { return x < 2 ? RGB(0, 0, 255) : RGB(0, 255, 0); });
  XMemBitmap src;
  ASSERT_TRUE(src.SetFromPicture(bmp.data(), bmp.size(), nullptr));
  XMemBitmap big;
  src.StretchTo(big, 40, 20);
  EXPECT_EQ(big.Width(), 40);
  EXPECT_EQ(big.Height(), 20);
  // Tenfold widening puts the colour border at x = 20. Columns 2 and 37 lie far from it, so any
  // blending at the border cannot affect the checks.
  EXPECT_EQ(GetPixel(big.memDC, 2, 10), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(big.memDC, 37, 10), RGB(0, 255, 0));
  // A zero or negative width makes no bitmap, even with a valid height.
  for (int w : {0, -5}) {
    XMemBitmap none;
    src.StretchTo(none, w, 20);
    EXPECT_EQ(none.bitmap, nullptr);
  }
}
