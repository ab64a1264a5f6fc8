// The package of a run and its private folder.
#include "SetupPackage.h"

#include "InstallerMessages.h"
#include "Paths.h"
#include "PayloadArchive.h"
#include "RandomSource.h"
#include "TempFile.h"
#include "Text.h"

namespace {

const wchar_t kBlocked[] =
    L"Unable to extract a file from install, possibly your security software is blocking the "
    L"install.";

}  // namespace

XString CreateUniqueTempFolder(const wchar_t* prefix) {
  XString base = GetTempFolder();
  for (int attempt = 0; attempt < 1000; ++attempt) {
    XString path;
    path.Format(L"%s%s%04X.tmp", base.GetText(), prefix, gRandomSource.Next(0x10000));
    if (CreateDirectoryW(path.GetText(), nullptr)) {
      AddBackslash(path);
      return path;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  return XString();
}

SetupPackage::SetupPackage(HMODULE module, bool& failed) {
  failed = false;
  folder = new XString(CreateUniqueTempFolder(L"BNW"));
  archive = new PayloadArchive(module);
  if (folder->IsEmpty() || !archive->Extract(L"setup.dat", ScriptPath().GetText())) failed = true;
  if (archive->Find(L"setup.bmp")) archive->Extract(L"setup.bmp", Cat(Folder(), L"setup.bmp").GetText());
  hasLicence = 0;
  if (archive->Find(L"setup.lic")) {
    archive->Extract(L"setup.lic", Cat(Folder(), L"setup.lic").GetText());
    hasLicence = 1;
  }
  if (failed) InstallerMessage(nullptr, kBlocked, MB_ICONERROR);
}

SetupPackage::~SetupPackage() {
  delete archive;
  if (folder && !folder->IsEmpty()) DeleteFolderTree(*folder, nullptr, true);
  delete folder;
}

XString SetupPackage::Folder() const {
  XString f = folder ? *folder : XString();
  if (!f.IsEmpty()) AddBackslash(f);
  return f;
}

XString SetupPackage::ScriptPath() const { return Cat(Folder(), L"setup.dat"); }

bool DeleteFolderTree(const XString& folder, const wchar_t* pattern, bool recurse) {
  if (folder.GetLength() < 3) return false;
  bool ok = true;
  {
    XFolderScan scan(folder, pattern ? pattern : L"*.*");
    while (scan.Next()) {
      if (!scan.IsFolder()) {
        if (!DeleteFileRetry(scan.found)) ok = false;
      } else if (recurse) {
        if (!DeleteFolderTree(scan.found, pattern, true)) ok = false;
      }
    }
  }
  if (ok) {
    XString plain = folder, longForm;
    RemoveTrailingBackslashes(plain);
    RemoveDirectoryW(MakeLongPath(longForm, plain, kLongPathLimit).GetText());
  }
  return ok;
}
