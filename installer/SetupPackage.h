#pragma once
// SetupPackage: the payload of this run, opened, with its script, picture and
// licence unpacked into a private temporary folder that goes with it.
#include <windows.h>
#include <cstdint>

#include "Handle.h"
#include "XString.h"

class PayloadArchive;

class SetupPackage {
 public:
  PayloadArchive* archive = nullptr;  // owned
  uint8_t hasLicence = 0;             // "setup.lic" was in the archive
  XString* folder = nullptr;          // owned; the private folder with its backslash
  HandleHolder folderHold;            // the private folder, held open while it is used

  // Opens the payload of the module and unpacks "setup.dat" ("setup.bmp" and
  // "setup.lic" when present). failed: "setup.dat" could not be unpacked
  // (the user has been told). adminOnly (the elevated process): the private
  // folder lets only the Administrators group and SYSTEM in, and the
  // archive copy and its entries are unpacked there too.
  SetupPackage(HMODULE module, bool& failed, bool adminOnly = false);
  ~SetupPackage();
  SetupPackage(const SetupPackage&) = delete;
  SetupPackage& operator=(const SetupPackage&) = delete;

  // The private folder with a trailing backslash.
  XString Folder() const;
  // Folder() + "setup.dat".
  XString ScriptPath() const;
};

// Where the run's own temporary files go: the package's private folder, or
// the temporary folder before a package exists.
XString RunTempFolder();

// Deletes the files of the folder that match the pattern ("*.*" when null),
// with recurse its sub-folders too, then the folder itself when nothing
// failed. A link (junction or symbolic link) is removed as a link, never
// entered. A text shorter than 3 characters (a drive root) is never touched.
bool DeleteFolderTree(const XString& folder, const wchar_t* pattern, bool recurse);
