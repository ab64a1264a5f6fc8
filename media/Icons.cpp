#include "Icons.h"

#include "CodecDiscovery.h"
#include "Paths.h"
#include "PluginBindings.h"
#include "ShellOpen.h"
#include "XWindow.h"

namespace {

// The shell answers for an extension without a real file when given a
// made-up path that ends in it.
XString MadeUpPath(const XString& extension) {
  if (extension.IsEmpty() || extension.GetAt(1) != L'.') return extension;
  XString path(L"C:\\file");
  path += extension;
  return path;
}

// The path with its extension replaced by ".ico".
XString IconFileBeside(const XString& dllPath) {
  XString icon;
  RemoveExtension(dllPath, icon);
  icon += L".ico";
  return icon;
}

}  // namespace

int32_t IconIndexForFile(FileIconCache& cache, const wchar_t* nameText) {
  XString name(nameText);
  XString key;
  if (name.GetLength() > 1 && name.GetAt(1) == L'.')
    key = name;
  else
    GetExtension(name, key);

  if (!cache.lastExtension.IsEmpty() && cache.lastExtension.CompareNoCase(key.GetText()) == 0)
    return cache.index;

  int32_t index = -1;
  if (!key.IsEmpty() && key.Find(kIgnoreExtension) != 0) {
    // Files of this kind are read by a decoder plug-in; its icon lies beside it.
    clTrDecoder decoder;
    if (clTrCodecHandler::FindDecoder(key.GetText(), decoder, nullptr)) {
      XString iconFile = IconFileBeside(decoder.dllPath);
      index = GetShellIconIndex(iconFile.GetText(), kShellIconRealFile);
    }
    decoder.Unload();
  } else {
    key = MadeUpPath(key);
    index = GetShellIconIndex(key.GetText(), 0);
  }

  GetExtension(key, cache.lastExtension);
  cache.index = index;
  return index;
}

int32_t IconIndexForEncoder(const wchar_t* outputExtension, const wchar_t* encoderDllPath) {
  int32_t index = -1;
  if (encoderDllPath && *encoderDllPath) {
    XString iconFile = IconFileBeside(XString(encoderDllPath));
    if (PathExists(iconFile)) index = GetShellIconIndex(iconFile.GetText(), kShellIconRealFile);
  }
  if (index == -1) {
    XString path = MadeUpPath(XString(outputExtension));
    index = GetShellIconIndex(path.GetText(), 0);
  }
  return index;
}

void LoadIconForEncoder(IconHolder& holder, const wchar_t* outputExtension,
                        const wchar_t* encoderDllPath) {
  holder.Release();
  const int size = ScaleForDpi(16);
  // Without a DLL path there is no icon file to look for (".ico" alone would
  // name a file in whatever the current folder is).
  XString iconFile;
  if (encoderDllPath && *encoderDllPath) iconFile = IconFileBeside(XString(encoderDllPath));
  if (!iconFile.IsEmpty() && PathExists(iconFile)) {
    holder.LoadFile(iconFile.GetText(), size, size);
  } else {
    XString path = MadeUpPath(XString(outputExtension));
    HICON shellIcon = GetShellIconHandle(path.GetText(), 0);
    if (shellIcon) {
      holder.CopyHIcon(shellIcon);
      DestroyIcon(shellIcon);
    }
  }
  if (holder.Width() == 0) holder.LoadResource(kProgramIconId, size, size);
}
