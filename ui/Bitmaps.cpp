/*
 * Holds GDI bitmaps, icons and an image list, and frees them on Release. A bitmap is created
 * blank, copied, or loaded from a resource, a file or picture bytes, then selected into a memory
 * DC that blitting and stretching read from. The LoadPicture functions and CopyHBitmap fill in
 * only the bitmap, so SelectIntoDC must follow before it can be drawn. A picture file passes down
 * a chain: file to bytes, bytes to a global memory block, block to an OLE picture, picture to a
 * bitmap.
 */
#include "Bitmaps.h"

#include <ole2.h>
#include <olectl.h>
#include <cstring>
#include <vector>

#include "XFile.h"
#include "XWindow.h"

void XMemBitmap::Create(HDC dc, int width, int height) {
  Release();
  CreateCompatible(dc, width, height);
  SelectIntoDC(dc);
}

// Zero width or height leaves the holder empty. A null dc means the screen's format. The result is
// not yet in a DC; Create adds that step.
void XMemBitmap::CreateCompatible(HDC dc, int width, int height) {
  HBITMAP made = nullptr;
  if (width != 0 && height != 0) {
    if (dc) {
      made = CreateCompatibleBitmap(dc, width, height);
    } else {
      HDC screen = GetDC(nullptr);
      made = CreateCompatibleBitmap(screen, width, height);
      ReleaseDC(nullptr, screen);
    }
  }
  // A bitmap still selected into its memory DC cannot be deleted: take it
  // out first, so that the old one neither leaks nor stays behind in the DC
  // while the holder reports the new one. (The new one is made before, as dc
  // may be that very memory DC.)
  if (bitmap) Release();
  bitmap = made;
}

// Rebuilds the memory DC around the current bitmap; dc only supplies the format to match. The old
// DC gets its previous object back before it is deleted, which frees the bitmap to be selected
// again.
void XMemBitmap::SelectIntoDC(HDC dc) {
  if (memDC) {
    SelectObject(memDC, previousObject);
    if (ownsDC) DeleteDC(memDC);
    memDC = nullptr;
    previousObject = nullptr;
    ownsDC = 0;
  }
  // With no bitmap no DC is made, so callers may come here after a failed load and the holder just
  // stays empty.
  if (!bitmap) return;
  ownsDC = 1;
  memDC = CreateCompatibleDC(dc);
  if (memDC) previousObject = SelectObject(memDC, bitmap);
}

void XMemBitmap::LoadResource(int id) {
  Release();
  // Zero sizes without LR_DEFAULTSIZE load the bitmap at the size stored in the resource.
  bitmap = (HBITMAP)LoadImageW(XWindow::Module(), MAKEINTRESOURCEW((WORD)id), IMAGE_BITMAP, 0, 0, 0);
  HDC screen = GetDC(nullptr);
  SelectIntoDC(screen);
  ReleaseDC(nullptr, screen);
}

// Makes an independent copy through two temporary DCs; source stays the caller's. GDI allows a
// bitmap in one DC at a time, so source must not be selected elsewhere during the call.
void XMemBitmap::CopyHBitmap(HBITMAP source) {
  // The bitmap may still be selected; Release takes it out before deleting it.
  if (bitmap) Release();
  if (!source) return;
  BITMAP bm = {};
  if (!GetObjectW(source, sizeof bm, &bm) || bm.bmWidth == 0 || bm.bmHeight == 0) return;
  HDC screen = GetDC(nullptr);
  if (!screen) return;
  bitmap = CreateCompatibleBitmap(screen, bm.bmWidth, bm.bmHeight);
  if (bitmap) {
    HDC src = CreateCompatibleDC(screen);
    HDC dst = CreateCompatibleDC(screen);
    HGDIOBJ oldSrc = SelectObject(src, source);
    HGDIOBJ oldDst = SelectObject(dst, bitmap);
    BitBlt(dst, 0, 0, bm.bmWidth, bm.bmHeight, src, 0, 0, SRCCOPY);
    SelectObject(src, oldSrc);
    SelectObject(dst, oldDst);
    DeleteDC(src);
    DeleteDC(dst);
  }
  ReleaseDC(nullptr, screen);
}

void XMemBitmap::SetFromHBitmap(HBITMAP source) {
  Release();
  CopyHBitmap(source);
  HDC screen = GetDC(nullptr);
  SelectIntoDC(screen);
  ReleaseDC(nullptr, screen);
}

void XMemBitmap::CopyFrom(const XMemBitmap& other) {
  Release();
  int w = other.bitmap ? other.Width() : 0;
  int h = other.bitmap ? other.Height() : 0;
  // A bitmap takes its colour format from the bitmap selected in the DC it is made for, so passing
  // the other holder's memory DC keeps the same format. An empty source gives 0 by 0, which leaves
  // this holder empty too.
  Create(other.memDC, w, h);
  if (memDC && other.memDC && other.bitmap) BitBlt(memDC, 0, 0, w, h, other.memDC, 0, 0, SRCCOPY);
}

bool XMemBitmap::LoadPicture(const void* bytes, uint64_t size, bool transparent) {
  if (bitmap) Release();
  if (size < 8 || !bytes) return false;
  // OLE reads the picture through a stream over a movable global block, hence this copy of the
  // bytes. The block stays owned here and is freed whether or not decoding succeeds.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_NODISCARD, (SIZE_T)size);
  if (!block) return false;
  void* p = GlobalLock(block);
  if (!p) {
    GlobalFree(block);
    return false;
  }
  memcpy(p, bytes, (size_t)size);
  GlobalUnlock(block);
  bool ok = LoadPictureFromHGlobal(block, size, transparent);
  GlobalFree(block);
  return ok;
}

bool XMemBitmap::SetFromPicture(const void* bytes, uint64_t size, HDC dc) {
  Release();
  bool ok = LoadPicture(bytes, size);
  SelectIntoDC(dc);
  return ok;
}

namespace {
// Puts a DC's previous object back if rendering is left early.
struct SelectionGuard {
  HDC dc;
  HGDIOBJ previous;
  ~SelectionGuard() {
    if (dc && previous) SelectObject(dc, previous);
  }
};

// The picture rendered into a new screen-compatible bitmap of its size in
// pixels; null when no bitmap can be made.
HBITMAP RenderPicture(IPicture* picture, HDC screen, int& width, int& height) {
  OLE_XSIZE_HIMETRIC hmWidth = 0;
  OLE_YSIZE_HIMETRIC hmHeight = 0;
  picture->get_Width(&hmWidth);
  picture->get_Height(&hmHeight);
  // OLE measures in HIMETRIC, 2540 units to the inch. A picture 5080 units wide on a 96 dpi screen
  // becomes 5080 * 96 / 2540 = 192 pixels.
  width = MulDiv(hmWidth, GetDeviceCaps(screen, LOGPIXELSX), 2540);
  height = MulDiv(hmHeight, GetDeviceCaps(screen, LOGPIXELSY), 2540);
  HBITMAP made = CreateCompatibleBitmap(screen, width, height);
  if (!made) return nullptr;
  HDC mem = CreateCompatibleDC(screen);
  {
    SelectionGuard guard{mem, SelectObject(mem, made)};
    // HIMETRIC y runs upwards while pixels run down, so the source starts at hmHeight and has a
    // negative height; otherwise the picture would come out upside down.
    picture->Render(mem, 0, 0, width, height, 0, hmHeight, hmWidth, -hmHeight, nullptr);
  }
  DeleteDC(mem);
  return made;
}

// A bitmap of the dialog face colour with `picture` laid over it, leaving
// out every pixel of the picture's top-left colour.
HBITMAP OverDialogFace(HBITMAP picture, HDC screen, int width, int height) {
  HBITMAP face = CreateCompatibleBitmap(screen, width, height);
  if (!face) return nullptr;
  HDC faceDC = CreateCompatibleDC(screen);
  // The inner block ends before the DCs are deleted, so both guards have taken the bitmaps out by
  // then and the caller can delete the picture.
  HDC pictureDC = CreateCompatibleDC(screen);
  {
    SelectionGuard a{faceDC, SelectObject(faceDC, face)};
    SelectionGuard b{pictureDC, SelectObject(pictureDC, picture)};
    RECT r = {0, 0, width, height};
    FillRect(faceDC, &r, GetSysColorBrush(COLOR_BTNFACE));
    COLORREF key = GetPixel(pictureDC, 0, 0);
    TransparentBlt(faceDC, 0, 0, width, height, pictureDC, 0, 0, width, height, key);
  }
  DeleteDC(pictureDC);
  DeleteDC(faceDC);
  return face;
}
}  // namespace

bool XMemBitmap::LoadPictureFromHGlobal(HGLOBAL block, uint64_t size, bool transparent) {
  if (bitmap) Release();  // the decoded picture replaces the bitmap
  IStream* stream = nullptr;
  // FALSE keeps the stream from freeing the block when it is released; LoadPicture does that
  // itself.
  if (FAILED(CreateStreamOnHGlobal(block, FALSE, &stream)) || !stream) return false;
  IPicture* picture = nullptr;
  HRESULT hr = OleLoadPicture(stream, (LONG)size, FALSE, IID_IPicture, (void**)&picture);
  stream->Release();
  if (FAILED(hr) || !picture) return false;
  HDC screen = GetDC(nullptr);
  int width = 0, height = 0;
  HBITMAP rendered = RenderPicture(picture, screen, width, height);
  picture->Release();
  if (rendered && transparent) {
    HBITMAP face = OverDialogFace(rendered, screen, width, height);
    // The plain rendering goes even if no face bitmap could be made; the load then fails with the
    // holder empty.
    DeleteObject(rendered);
    rendered = face;
  }
  ReleaseDC(nullptr, screen);
  bitmap = rendered;
  return bitmap != nullptr;
}

bool XMemBitmap::LoadPictureFile(const wchar_t* path, bool transparent) {
  if (bitmap) Release();
  XFile file;
  file.name = path ? path : L"";
  file.Open(GENERIC_READ, OPEN_EXISTING, false, true);
  if (!file.IsOpen()) return false;
  const uint64_t size = file.GetSize();
  // Read takes a 32-bit count, and a larger size would be cut: 0x100000000 would turn into 0.
  if (size > 0xFFFFFFFFull) return false;
  std::vector<uint8_t> bytes((size_t)size);
  if (size && file.Read(bytes.data(), (uint32_t)size) != size) return false;
  return LoadPicture(bytes.data(), size, transparent);
}

void XMemBitmap::LoadFile(const wchar_t* path, bool transparent) {
  Release();
  LoadPictureFile(path, transparent);
  HDC screen = GetDC(nullptr);
  SelectIntoDC(screen);
  ReleaseDC(nullptr, screen);
}

// Leaves target empty when a size is not positive or there is no memory DC to read from.
void XMemBitmap::StretchTo(XMemBitmap& target, int width, int height) const {
  target.Release();
  if (width <= 0 || height <= 0 || !memDC) return;
  HDC screen = GetDC(nullptr);
  target.Create(screen, width, height);
  ReleaseDC(nullptr, screen);
  if (!target.memDC) return;
  SetStretchBltMode(target.memDC, HALFTONE);
  // HALFTONE mode requires the brush origin to be set again afterwards, or the brush pattern can
  // be misaligned.
  SetBrushOrgEx(target.memDC, 0, 0, nullptr);
  StretchBlt(target.memDC, 0, 0, width, height, memDC, 0, 0, Width(), Height(), SRCCOPY);
}

// The order matters: the bitmap must leave the DC before DeleteObject can delete it. Fields are
// cleared, so a repeated call does nothing.
void XMemBitmap::Release() {
  if (memDC) {
    SelectObject(memDC, previousObject);
    if (ownsDC) DeleteDC(memDC);
    memDC = nullptr;
  }
  previousObject = nullptr;
  ownsDC = 0;
  if (bitmap) DeleteObject(bitmap);
  bitmap = nullptr;
}

int XMemBitmap::Width() const {
  BITMAP bm = {};
  if (!bitmap || !GetObjectW(bitmap, sizeof bm, &bm)) return 0;
  return bm.bmWidth;
}

int XMemBitmap::Height() const {
  BITMAP bm = {};
  if (!bitmap || !GetObjectW(bitmap, sizeof bm, &bm)) return 0;
  return bm.bmHeight;
}

BOOL XMemBitmap::Blit(HDC dc, int x, int y, int width, int height, int srcX, int srcY, DWORD rop) {
  if (!memDC || !dc || !bitmap) return 0;
  // -1 stands for the bitmap's full width or height, whatever the source offset.
  if (width == -1) width = Width();
  if (height == -1) height = Height();
  return BitBlt(dc, x, y, width, height, memDC, srcX, srcY, rop);
}

HICON IconHolder::LoadResource(int id, int width, int height) {
  Release();
  icon = (HICON)LoadImageW(XWindow::Module(), MAKEINTRESOURCEW((WORD)id), IMAGE_ICON, width, height, 0);
  return icon;
}

void IconHolder::LoadFile(const wchar_t* path, int width, int height) {
  Release();
  if (!path) return;
  const wchar_t* dot = wcsrchr(path, L'.');
  wchar_t ext[8] = {0};
  // Seven characters at most, dot included, leave room for the terminator in the zeroed buffer.
  // ".exe" becomes ".EXE"; a longer extension leaves ext empty and the file is loaded as an icon
  // image.
  if (dot && wcslen(dot) < 8) {
    for (int i = 0; dot[i]; ++i) ext[i] = (dot[i] >= L'a' && dot[i] <= L'z') ? dot[i] - 32 : dot[i];
  }
  if (wcscmp(ext, L".EXE") == 0 || wcscmp(ext, L".DLL") == 0) {
    // Takes the first icon in the file; width and height play no part on this path.
    icon = ExtractIconW(nullptr, path, 0);
    // ExtractIcon answers 1 for a file that is not an icon source.
    if (icon == (HICON)1) icon = nullptr;
  } else {
    icon = (HICON)LoadImageW(nullptr, path, IMAGE_ICON, width, height, LR_LOADFROMFILE);
  }
}

void IconHolder::Draw(HDC dc, int x, int y) {
  // Zero sizes without DI_DEFAULTSIZE draw the icon at its own size.
  if (icon) DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL);
}

// The size of an icon's colour bitmap; zero for none or a monochrome icon.
static BITMAP IconColourBitmap(HICON h) {
  BITMAP bm = {};
  ICONINFO ii = {};
  if (!h || !GetIconInfo(h, &ii)) return bm;
  // GetIconInfo hands out new copies of both bitmaps, which the caller must delete, or each size
  // query would leak them.
  if (ii.hbmMask) DeleteObject(ii.hbmMask);
  if (!ii.hbmColor) return bm;
  GetObjectW(ii.hbmColor, sizeof bm, &bm);
  DeleteObject(ii.hbmColor);
  return bm;
}

int IconHolder::IconWidth(HICON h) { return IconColourBitmap(h).bmWidth; }

int IconHolder::IconHeight(HICON h) { return IconColourBitmap(h).bmHeight; }

int IconHolder::Width() const { return IconWidth(icon); }
int IconHolder::Height() const { return IconHeight(icon); }

void IconHolder::CopyFrom(const IconHolder& other) {
  if (&other == this) return;
  CopyHIcon(other.icon);
}

void IconHolder::CopyHIcon(HICON source) {
  // Duplicated before Release, so source may be the very icon held here.
  HICON copy = source ? DuplicateIcon(nullptr, source) : nullptr;
  Release();
  icon = copy;
}

void IconHolder::Release() {
  if (icon) DestroyIcon(icon);
  icon = nullptr;
}

// The image list and the icon are freed independently, as either may be absent.
void ImageListHolder::Release() {
  if (imageList) ImageList_Destroy(imageList);
  imageList = nullptr;
  if (icon) DestroyIcon(icon);
  icon = nullptr;
}
