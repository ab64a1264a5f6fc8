#pragma once
// Path texts and file-system helpers.
//
// Paths are Windows paths with backslashes; nothing here normalises forward
// slashes, "." or ".." components, or case. Every call that reaches the file
// system first takes the path's long form (MakeLongPath with kLongPathLimit),
// so names beyond the classic length limit work. None of these helpers shows a
// message: failure is reported by the result.
#include <windows.h>
#include <cstdint>

#include "XString.h"

// Length from which a path gets the "\\?\" prefix: files opened by XFile use
// kLongPathLimitFile, every other file-system call kLongPathLimit.
constexpr int kLongPathLimit = 248;
constexpr int kLongPathLimitFile = 260;

// ---- Text helpers (no file-system access). out may be the path itself. ----

// From the last '.' to the end, dot included; "." when there is no '.' or the
// last '.' lies before the last backslash.
XString& GetExtension(const XString& path, XString& out);
// The text after the last backslash; the whole path without one; empty when
// the path ends with a backslash.
XString& GetFileName(const XString& path, XString& out);
// GetFileName, then RemoveExtension.
XString& GetNameWithoutExtension(const XString& path, XString& out);
// The path without the text from its last '.' on (searched in the whole text,
// folder names included); unchanged without a '.'.
XString& RemoveExtension(const XString& path, XString& out);
// Up to and including the last backslash; unchanged without one.
XString& GetFolder(const XString& path, XString& out);
// Appends "\" unless the path already ends with one (an empty path becomes "\").
void AddBackslash(XString& path);
// Removes every backslash at the end.
void RemoveTrailingBackslashes(XString& path);
// Surrounds the text with double quotes (no escaping).
void AddQuotes(XString& text);

// out = "\\?\" + path when the path is at least limit characters long and does
// not begin with two backslashes (UNC, or already in long form); else the path.
XString& MakeLongPath(XString& out, const XString& path, int limit);
// 1-based position of the first character after the root (C:\ gives 4,
// \\server\share gives 10, \\?\C:\x gives 8), or 1 when there is no root.
int GetRootLength(const XString& path);
// Cuts the last component off the path (which keeps its trailing backslash)
// and returns it in out; out stays empty once only the root is left.
void SplitLastComponent(XString& out, XString& path);

// ---- File-system helpers ----

// Creates every missing folder of the path, top down. An existing level (also
// a file of that name) counts as present; the walk stops at the first level
// that cannot be created, keeping those made before it.
bool CreateFolderTree(const XString& path);
// DeleteFileW on the long form. When access is denied on the first try, the
// read-only attribute is cleared and the delete tried once more.
bool DeleteFileRetry(const XString& path, uint8_t isRetry = 0);
// Clears FILE_ATTRIBUTE_READONLY; false when the entry is missing or the call fails.
bool ClearReadOnly(const XString& path);
// MoveFileW without flags (an existing target makes it fail); false without a
// call when either name is empty.
bool MoveFileLong(const XString& from, const XString& to);
// Last-write time of the directory entry as one 64-bit FILETIME; 0 when missing.
uint64_t GetFileWriteTime(const XString& path, uint64_t& out);
// True when the path names a file or folder, or the root of a present drive.
// isFolder (when given) receives whether it is a folder.
bool PathExists(const XString& path, uint8_t* isFolder = nullptr);
// True when the two names reach one file: equal texts (any case), or two
// entries that open to the same volume and file index (another spelling, a
// hard link, a short name).
bool IsSameFile(const XString& a, const XString& b);
// Applies creation, last-access and last-write times, then the attributes, of
// data to an existing file; false when it cannot be opened for writing or the
// times cannot be set (the attributes are then left alone).
bool RestoreFileAttributes(const XString& path, const WIN32_FILE_ATTRIBUTE_DATA& data);

// Enumerates the entries of a folder that match a pattern, skipping "." and
// "..", or, built from one path, gives that path's own directory entry.
class XFolderScan {
 public:
  XString found;               // full path of the current entry after Next
  WIN32_FIND_DATAW findData;   // the system's record of the current entry
  HANDLE findHandle;           // INVALID_HANDLE_VALUE until the first Next
  XString pattern;             // search pattern; its folder part after the first Next

  // folder + "\" (when the folder is empty or lacks one) + pattern,
  // e.g. (program folder, L"encoder\\*.dll").
  XFolderScan(const XString& folder, const wchar_t* patternText);
  // The path with its trailing backslashes removed: Next yields the entry of
  // that one file or folder.
  explicit XFolderScan(const XString& path);
  ~XFolderScan();
  XFolderScan(const XFolderScan&) = delete;
  XFolderScan& operator=(const XFolderScan&) = delete;

  // Advances to the next entry; false at the end or when the search fails.
  bool Next();
  bool IsFolder() const { return (findData.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
  uint64_t GetSize() const {
    return ((uint64_t)findData.nFileSizeHigh << 32) | findData.nFileSizeLow;
  }

 private:
  bool started_;  // the first Next has run (a failed first search is not repeated)
};
