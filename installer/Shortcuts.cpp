// Shortcut files through the shell link object.
#include "Shortcuts.h"

#include <shlobj.h>
#include <shobjidl.h>

#include "PathMacros.h"
#include "Paths.h"

namespace {

// Owner of one COM interface pointer.
template <class T>
class ComRef {
 public:
  // Filled through its address by the call that obtains the interface; while it is null the
  // destructor releases nothing.
  T* p = nullptr;
  ComRef() = default;
  ~ComRef() {
    if (p) p->Release();
  }
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
};

// Works on a copy, so the caller's text keeps its macros.
XString Expanded(const XString& text) {
  XString out = text;
  ExpandPathMacros(out);
  return out;
}

}  // namespace

// Needs COM initialised on the calling thread. Creating the link, getting its file interface and
// saving decide the result; the setters' own results are not looked at.
HRESULT CreateShortcut(const wchar_t* shortcutPath, const ShortcutDescription& d) {
  XString path = Expanded(XString(shortcutPath)), folder;
  CreateFolderTree(GetFolder(path, folder));
  ComRef<IShellLinkW> link;
  HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link.p));
  if (FAILED(hr)) return hr;
  link.p->SetPath(Expanded(d.target).GetText());
  // An optional field is set only when its bit is in the mask: 6 (2 + 4) sets the arguments and
  // the icon and leaves the others at the link object's defaults.
  if (d.mask & 2) link.p->SetArguments(Expanded(d.arguments).GetText());
  if (d.mask & 1) link.p->SetDescription(d.description.GetText());
  if (d.mask & 4) link.p->SetIconLocation(Expanded(d.iconPath).GetText(), d.iconIndex);
  if (d.mask & 8) link.p->SetWorkingDirectory(Expanded(d.workingFolder).GetText());
  if (d.mask & 0x20) link.p->SetShowCmd(d.showCommand);
  if (d.mask & 0x10) link.p->SetHotkey(d.hotkey);
  ComRef<IPersistFile> file;
  hr = link.p->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file.p));
  if (FAILED(hr)) return hr;
  return file.p->Save(path.GetText(), TRUE);
}

bool LocateInstallFromShortcut(const wchar_t* shortcutPath, XString& target) {
  // Cleared first, so that a failure leaves no earlier text in target.
  target = L"";
  XString path = Expanded(XString(shortcutPath));
  if (!PathExists(path)) return false;
  ComRef<IShellLinkW> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link.p))))
    return false;
  ComRef<IPersistFile> file;
  if (FAILED(link.p->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file.p))) ||
      FAILED(file.p->Load(path.GetText(), STGM_READ)))
    return false;
  wchar_t buffer[MAX_PATH] = {};
  // GetPath can succeed with S_FALSE and no path, for a link that names no file, so true may come
  // with an empty target; PreScanScript tests for that.
  if (FAILED(link.p->GetPath(buffer, MAX_PATH, nullptr, 0))) return false;
  target = buffer;
  return true;
}
