#pragma once
// SetupPackage: the payload of this run, opened, with its script, picture and
// licence unpacked into a private temporary folder that goes with it.
#include <windows.h>
#include <cstdint>

#include "XString.h"

class PayloadArchive;

class SetupPackage {
 public:
  PayloadArchive* archive = nullptr;  // owned
  uint8_t hasLicence = 0;             // "setup.lic" was in the archive
  XString* folder = nullptr;          // owned; the private folder with its backslash

  // Opens the payload of the module and unpacks "setup.dat" ("setup.bmp" and
  // "setup.lic" when present). failed: "setup.dat" could not be unpacked
  // (the user has been told).
  SetupPackage(HMODULE module, bool& failed);
  ~SetupPackage();
  SetupPackage(const SetupPackage&) = delete;
  SetupPackage& operator=(const SetupPackage&) = delete;

  // The private folder with a trailing backslash.
  XString Folder() const;
  // Folder() + "setup.dat".
  XString ScriptPath() const;
};

// A new folder of a unique name with the prefix in the temporary folder;
// made with CreateDirectoryW, so a name that exists already is never used.
// The path ends with a backslash; empty when none could be made.
XString CreateUniqueTempFolder(const wchar_t* prefix);

// Deletes the files of the folder that match the pattern ("*.*" when null),
// with recurse its sub-folders too, then the folder itself when nothing
// failed. A text shorter than 3 characters (a drive root) is never touched.
bool DeleteFolderTree(const XString& folder, const wchar_t* pattern, bool recurse);
