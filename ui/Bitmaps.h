#pragma once
// Owning holders of GDI and shell images: a bitmap selected into its own
// memory DC, an icon, and an image list with one icon beside it.
#include <windows.h>
#include <commctrl.h>
#include <cstdint>

class XMemBitmap {
 public:
  HBITMAP bitmap = nullptr;
  HGDIOBJ previousObject = nullptr;  // what bitmap displaced in memDC
  HDC memDC = nullptr;               // set only while bitmap is set
  uint8_t ownsDC = 0;

  XMemBitmap() = default;
  ~XMemBitmap() { Release(); }
  XMemBitmap(const XMemBitmap&) = delete;
  XMemBitmap& operator=(const XMemBitmap&) = delete;

  void Create(HDC dc, int width, int height);
  void CreateCompatible(HDC dc, int width, int height);
  void SelectIntoDC(HDC dc);
  void LoadResource(int id);
  void CopyHBitmap(HBITMAP source);
  void SetFromHBitmap(HBITMAP source);
  void CopyFrom(const XMemBitmap& other);
  // Decodes PNG, JPEG, GIF or BMP bytes; the bitmap is left unselected.
  // transparent: the picture is drawn over the dialog face colour, and its
  // pixels of the top-left pixel's colour show that face.
  bool LoadPicture(const void* bytes, uint64_t size, bool transparent = false);
  bool LoadPictureFromHGlobal(HGLOBAL block, uint64_t size, bool transparent = false);
  // A picture file, decoded as LoadPicture does; false when unreadable.
  bool LoadPictureFile(const wchar_t* path, bool transparent);
  // LoadPictureFile, then selected into a memory DC; empty on failure.
  void LoadFile(const wchar_t* path, bool transparent);
  // target := this bitmap smoothly stretched to width x height; a size that
  // cannot be made leaves target empty.
  void StretchTo(XMemBitmap& target, int width, int height) const;
  bool SetFromPicture(const void* bytes, uint64_t size, HDC dc);
  void Release();
  int Width() const;
  int Height() const;
  // -1 for width or height means the bitmap's own.
  BOOL Blit(HDC dc, int x, int y, int width, int height, int srcX, int srcY, DWORD rop);
};

class IconHolder {
 public:
  HICON icon = nullptr;

  IconHolder() = default;
  ~IconHolder() { Release(); }
  IconHolder(const IconHolder&) = delete;
  IconHolder& operator=(const IconHolder&) = delete;

  HICON LoadResource(int id, int width, int height);
  // .EXE and .DLL paths give the file's first icon at the system size.
  void LoadFile(const wchar_t* path, int width, int height);
  void Draw(HDC dc, int x, int y);
  int Width() const;
  int Height() const;
  void CopyFrom(const IconHolder& other);
  void CopyHIcon(HICON source);
  void Release();

  // Size of an icon's colour bitmap; 0 for none or a monochrome icon.
  static int IconWidth(HICON icon);
  static int IconHeight(HICON icon);
};

class ImageListHolder {
 public:
  HIMAGELIST imageList = nullptr;
  HICON icon = nullptr;

  ImageListHolder() = default;
  ~ImageListHolder() { Release(); }
  ImageListHolder(const ImageListHolder&) = delete;
  ImageListHolder& operator=(const ImageListHolder&) = delete;

  void Release();
};
