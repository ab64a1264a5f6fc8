// The package of a run and its private folder.
#include "SetupPackage.h"

#include "InstallerMessages.h"
#include "InstallerState.h"
#include "Paths.h"
#include "PayloadArchive.h"
#include "PrivateFolder.h"
#include "TempFile.h"
#include "Text.h"

namespace {

// Unpacks the run's script, picture and licence into a private folder and deletes that folder with
// the package object. The constructor makes the folder first, because the script's path and the
// other targets are built from it. RunTempFolder offers the same folder to other code, and
// DeleteFolderTree does the clearing for the destructor.
const wchar_t kBlocked[] =
    L"Unable to extract a file from install, possibly your security software is blocking the "
    L"install.";

}  // namespace

SetupPackage::SetupPackage(HMODULE module, bool& failed, bool adminOnly) {
  failed = false;
  folder = new XString(CreateHeldFolder(GetTempFolder(), L"BNW", adminOnly, folderHold));
  archive = new PayloadArchive(module, folder->IsEmpty() ? nullptr : folder->GetText());
  if (folder->IsEmpty() || !archive->Extract(L"setup.dat", ScriptPath().GetText())) failed = true;
  // Only the script is required: a picture or licence that fails to unpack does not set failed.
  if (archive->Find(L"setup.bmp")) archive->Extract(L"setup.bmp", Cat(Folder(), L"setup.bmp").GetText());
  hasLicence = 0;
  if (archive->Find(L"setup.lic")) {
    archive->Extract(L"setup.lic", Cat(Folder(), L"setup.lic").GetText());
    hasLicence = 1;
  }
  if (failed) InstallerMessage(nullptr, kBlocked, MB_ICONERROR);
}

SetupPackage::~SetupPackage() {
  // The archive goes before the folder, since its own copy may lie in there.
  delete archive;
  // Let go first: a folder held without delete sharing cannot be removed.
  folderHold.Reset();
  if (folder && !folder->IsEmpty()) DeleteFolderTree(*folder, nullptr, true);
  delete folder;
}

XString SetupPackage::Folder() const {
  XString f = folder ? *folder : XString();
  if (!f.IsEmpty()) AddBackslash(f);
  return f;
}

XString SetupPackage::ScriptPath() const { return Cat(Folder(), L"setup.dat"); }

XString RunTempFolder() {
  XString folder = Installer().setup ? Installer().setup->Folder() : XString();
  return folder.IsEmpty() ? GetTempFolder() : folder;
}

bool DeleteFolderTree(const XString& folder, const wchar_t* pattern, bool recurse) {
  if (folder.GetLength() < 3) return false;
  bool ok = true;
  {
    // The block ends the scan before the folder is removed; an open search handle could keep it in
    // place.
    XFolderScan scan(folder, pattern ? pattern : L"*.*");
    while (scan.Next()) {
      bool link = (scan.findData.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
      if (!scan.IsFolder()) {
        // A file link goes as a link: deleting it never touches its target.
        if (!DeleteFileRetry(scan.found)) ok = false;
      } else if (link) {
        // Removed as the link it is; what it points to is never entered.
        XString longForm;
        if (!RemoveDirectoryW(MakeLongPath(longForm, scan.found, kLongPathLimit).GetText()))
          ok = false;
      } else if (recurse) {
        if (!DeleteFolderTree(scan.found, pattern, true)) ok = false;
      }
    }
  }
  if (ok) {
    XString plain = folder, longForm;
    RemoveTrailingBackslashes(plain);
    // The result is not looked at: files outside the pattern, or sub-folders without recurse, keep
    // the folder in place and the call still returns true.
    RemoveDirectoryW(MakeLongPath(longForm, plain, kLongPathLimit).GetText());
  }
  return ok;
}
