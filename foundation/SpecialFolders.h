#pragma once
// The system's special folders, found with fallbacks for older Windows and
// missing entries, and the short display form of paths inside ten well-known
// folders ("Music\Clips") and of labelled drive roots ("Backup (D:)").
#include <windows.h>
#include <cstdint>

#include "XString.h"

class XStringList;

// Folder codes of the program's own; every other code is a CSIDL value.
enum : uint32_t {
  kFolderProgramFiles = 0x5000,    // registry "ProgramFilesDir"
  kFolderWindows = 0x5001,         // GetWindowsDirectoryW
  kFolderSystem = 0x5002,          // GetSystemDirectoryW
  kFolderTemp = 0x5003,            // GetTempPathW
  kFolderProgramFiles64 = 0x5004,  // "ProgramW6432Dir", else "ProgramFilesDir"
};

// The CSIDL values the suite uses.
enum : uint32_t {
  kCsidlDocuments = 5,
  kCsidlMusic = 13,
  kCsidlVideo = 14,
  kCsidlDesktop = 16,
  kCsidlAppData = 26,
  kCsidlPictures = 39,
  kCsidlPublicDocuments = 46,
  kCsidlPublicMusic = 53,
  kCsidlPublicPictures = 54,
  kCsidlPublicVideo = 55,
};

// The folder's path as the shell gives it (no backslash added); empty on failure.
XString GetShellFolderPath(int csidl);
// The folder's path ending in "\"; when it cannot be found, the default (with
// a backslash added) or "C:\Error\".
XString GetSpecialFolder(uint32_t code, const wchar_t* defaultText = nullptr);
// Appends the ten folders that have display names, in the order in which
// they are matched: their paths (each ending in "\") and their names, which
// depend on the Windows version.
void GetSpecialFolders(XStringList& paths, XStringList& names);
// The display form of a path; noBackslash keeps a backslash from being
// appended before the comparison. Paths that match nothing pass unchanged.
XString PathToDisplay(const wchar_t* path, bool noBackslash);
// The path of a display form (names compared case-sensitively, and followed
// by a backslash or the end); texts that match nothing pass unchanged.
XString DisplayToPath(const wchar_t* display);

// The system queries behind the functions above. Tests install their own to
// reach the fallbacks and the labelled-drive form, which a given machine may
// not show.
class SpecialFolderQueries {
 public:
  virtual ~SpecialFolderQueries() {}
  // GetShellFolderPath's answer.
  virtual XString ShellFolderPath(int csidl);
  // GetDriveVolumeLabel's answer.
  virtual XString VolumeLabel(const wchar_t* driveRoot);
};
// Installs queries (null: the system's). Not for use while other threads
// look up folders.
void SetSpecialFolderQueries(SpecialFolderQueries* queries);
