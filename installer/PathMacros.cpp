// Path macros and file variants.
#include "PathMacros.h"

#include <windows.h>
#include <shlobj.h>

#include "InstallerState.h"
#include "Paths.h"
#include "RegistryRead.h"
#include "SetupPackage.h"
#include "SpecialFolders.h"
#include "Text.h"

namespace {

// Turns script paths into real ones and picks the variant of a file that suits this system.
// ExpandPathMacros walks the macro table, asks MacroFolder about each macro found and collapses
// the doubled backslashes this leaves. Folders come from Windows calls, the registry or the shared
// Installer() state, so installFolder and setup must be set before their macros are expanded.
// SelectFileVariant and EveryProgramHas64BitTwin build marked names with Twin and look them up in
// the script's list.
const wchar_t kCurrentVersionKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

// An empty folder stays empty: a lone backslash would pass for a found folder and point to the
// drive's root.
XString WithBackslash(const XString& folder) {
  XString f = folder;
  if (!f.IsEmpty()) AddBackslash(f);
  return f;
}

// The calls return 0 on failure and the needed size when the buffer is too small; both cases give
// an empty string.
XString FromBuffer(UINT (*get)(wchar_t*, UINT)) {
  wchar_t buffer[MAX_PATH];
  UINT n = get(buffer, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return XString();
  return WithBackslash(XString(buffer));
}

UINT SystemDir(wchar_t* b, UINT n) { return GetSystemDirectoryW(b, n); }
UINT WindowsDir(wchar_t* b, UINT n) { return GetWindowsDirectoryW(b, n); }
// 32-bit Windows has no WOW64 folder and the call returns 0 there, so the system folder stands in.
UINT SystemWow64Dir(wchar_t* b, UINT n) {
  UINT got = GetSystemWow64DirectoryW(b, n);
  return got ? got : GetSystemDirectoryW(b, n);
}

XString ProgramFiles() {
  XString folder;
  if (Installer().use64BitFolders) {
    folder = ReadExistingString(HKEY_LOCAL_MACHINE, kCurrentVersionKey, L"ProgramW6432Dir");
    // Systems that keep no "ProgramW6432Dir" (Wine) name the 64-bit folder
    // in the 64-bit view of the key.
    if (folder.IsEmpty() && Installer().isWow64)
      folder = ReadExistingString(HKEY_LOCAL_MACHINE, kCurrentVersionKey, L"ProgramFilesDir",
                                  KEY_WOW64_64KEY);
  }
  if (folder.IsEmpty())
    folder = ReadExistingString(HKEY_LOCAL_MACHINE, kCurrentVersionKey, L"ProgramFilesDir");
  return WithBackslash(folder);
}

XString ShellFolder(int csidl) { return WithBackslash(GetShellFolderPath(csidl)); }

// Replaces the double backslashes left to right, the result not rescanned.
void CollapseBackslashes(XString& text) {
  // Positions count from 1. Pairs shrink first and the network prefix is restored at the end:
  // "\\srv\\a" becomes "\srv\a", then "\\srv\a". Three in a row inside the text leave two.
  bool network = text.GetLength() >= 2 && text.GetAt(1) == L'\\' && text.GetAt(2) == L'\\';
  XString out;
  const wchar_t* p = text.GetText();
  while (*p) {
    if (p[0] == L'\\' && p[1] == L'\\') {
      out += L"\\";
      p += 2;
    } else {
      wchar_t one[2] = {*p++, 0};
      out += one;
    }
  }
  if (network) out.Insert(L"\\", 1);
  text = out;
}

const wchar_t* const kMacros[] = {L"<System>",    L"<SystemWOW64>",    L"<Windows>",
                                  L"<Destination>", L"<Program Files>", L"<Startup>",
                                  L"<Start Programs>", L"<DeskTop>",   L"<QuickLaunch>",
                                  L"<MyDocuments>", L"<Source>"};

}  // namespace

XString MacroFolder(const wchar_t* macro) {
  XString m(macro);
  if (m.CompareNoCase(L"<System>") == 0) return FromBuffer(SystemDir);
  if (m.CompareNoCase(L"<SystemWOW64>") == 0) return FromBuffer(SystemWow64Dir);
  if (m.CompareNoCase(L"<Windows>") == 0) return FromBuffer(WindowsDir);
  if (m.CompareNoCase(L"<Destination>") == 0) return WithBackslash(Installer().installFolder);
  if (m.CompareNoCase(L"<Program Files>") == 0) return ProgramFiles();
  if (m.CompareNoCase(L"<Startup>") == 0) return ShellFolder(CSIDL_STARTUP);
  if (m.CompareNoCase(L"<Start Programs>") == 0) return ShellFolder(CSIDL_COMMON_PROGRAMS);
  if (m.CompareNoCase(L"<DeskTop>") == 0) return ShellFolder(CSIDL_DESKTOPDIRECTORY);
  if (m.CompareNoCase(L"<QuickLaunch>") == 0) {
    XString appData = ShellFolder(CSIDL_APPDATA);
    // Without this check a missing folder would yield a relative path.
    return appData.IsEmpty() ? appData
                             : Cat(appData, L"Microsoft\\Internet Explorer\\Quick Launch\\");
  }
  if (m.CompareNoCase(L"<MyDocuments>") == 0) return ShellFolder(CSIDL_PERSONAL);
  if (m.CompareNoCase(L"<Source>") == 0 && Installer().setup) return Installer().setup->Folder();
  return XString();
}

void ExpandPathMacros(XString& text) {
  // Macros are tried in table order, so a macro inside an inserted folder text is expanded too
  // when it comes later in the table.
  for (const wchar_t* macro : kMacros) {
    if (!text.Find(macro, 1, true)) continue;
    XString folder = MacroFolder(macro);
    if (!folder.IsEmpty()) text.Replace(macro, folder.GetText(), true);
  }
  // Folders end with a backslash, so "<Windows>\a.ini" has first become "C:\Windows\\a.ini".
  CollapseBackslashes(text);
}

void StripVariantMarkers(XString& text) {
  text.Replace(kVariantWin64, L"");
  text.Replace(kVariantUnicode, L"");
}

namespace {

// base + marker + extension, where base is the text before its extension.
XString Twin(const XString& plain, const wchar_t* marker) {
  XString ext, base;
  GetExtension(plain, ext);
  // A result of "." means no extension, and the marker goes at the end; otherwise "app.exe" gives
  // "app__BNW_WIN64.exe".
  if (ext == L".") {
    ext = L"";
    base = plain;
  } else {
    base = plain.Left(plain.GetLength() - ext.GetLength());
  }
  return Cat(base, marker, ext.GetText());
}

}  // namespace

// With a.dll and both its variants listed, 64-bit Windows takes just the Win64 entry and 32-bit
// Windows just the Unicode one.
bool SelectFileVariant(XString& destination, const XStringList& destinations, bool windows64) {
  enum { Plain, Win64, Unicode } kind = Plain;
  if (destination.Find(kVariantWin64)) {
    destination.Replace(kVariantWin64, L"");
    kind = Win64;
  } else if (destination.Find(kVariantUnicode)) {
    destination.Replace(kVariantUnicode, L"");
    kind = Unicode;
  }
  if (kind == Win64) return windows64;
  bool has64 = windows64 && destinations.Contains(Twin(destination, kVariantWin64).GetText(), true);
  if (kind == Unicode) return !has64;
  return !has64 && !destinations.Contains(Twin(destination, kVariantUnicode).GetText(), true);
}

bool EveryProgramHas64BitTwin(const XStringList& destinations) {
  for (int64_t i = 0; i < destinations.GetCount(); ++i) {
    XString plain = *destinations[i], ext;
    StripVariantMarkers(plain);
    GetExtension(plain, ext);
    if (ext.CompareNoCase(L".exe") != 0 && ext.CompareNoCase(L".dll") != 0) continue;
    // A Win64 entry finds itself here, while a plain or Unicode one needs a separate twin in the
    // list.
    if (!destinations.Contains(Twin(plain, kVariantWin64).GetText(), true)) return false;
  }
  return true;
}
