// Path texts and file-system helpers.
#include "Paths.h"

#include <cwchar>

#include "XFile.h"
#include "XPtrArray.h"

namespace {

bool BeginsWithTwoBackslashes(const XString& s) {
  return s.GetLength() >= 2 && s.text[0] == L'\\' && s.text[1] == L'\\';
}

// Folder part of a search pattern: up to and including its last backslash.
// A pattern without a backslash has no folder part, so entries found for it
// are named by their bare names.
XString PatternFolder(const XString& pattern) {
  int b = pattern.ReverseFindChar(L'\\');
  return b ? pattern.Left(b) : XString();
}

}  // namespace

// Answers the extension with its dot, or a lone "." when there is none. A dot before the last
// backslash belongs to a folder: in C:\a.b\c the dot is at 5 and the backslash at 7, so the answer
// is ".".
XString& GetExtension(const XString& path, XString& out) {
  int dot = path.ReverseFindChar(L'.');
  int slash = path.ReverseFindChar(L'\\');
  if (dot == 0 || dot < slash) {
    out = L".";
  } else {
    // The result is built in a separate string first, so out may be the same object as path; the
    // helpers below do likewise.
    XString r = path.From(dot);
    out = r;
  }
  return out;
}

XString& GetFileName(const XString& path, XString& out) {
  int slash = path.ReverseFindChar(L'\\');
  if (slash) {
    XString r = path.From(slash + 1);
    out = r;
  } else if (&out != &path) {
    out = path;
  }
  return out;
}

XString& RemoveExtension(const XString& path, XString& out) {
  int dot = path.ReverseFindChar(L'.');
  if (dot) {
    XString r = path.Left(dot - 1);
    out = r;
  } else if (&out != &path) {
    out = path;
  }
  return out;
}

XString& GetNameWithoutExtension(const XString& path, XString& out) {
  XString name;
  // The folder has to go first: RemoveExtension cuts at the last dot of the whole text, which in
  // C:\a.b\c lies in the folder name.
  GetFileName(path, name);
  RemoveExtension(name, out);
  return out;
}

// The folder keeps its trailing backslash; a path without a backslash comes back whole.
XString& GetFolder(const XString& path, XString& out) {
  int slash = path.ReverseFindChar(L'\\');
  if (slash) {
    XString r = path.Left(slash);
    out = r;
  } else if (&out != &path) {
    out = path;
  }
  return out;
}

void AddBackslash(XString& path) {
  if (path.GetAt(XSTR_LAST) != L'\\') path.AppendText(L"\\");
}

void RemoveTrailingBackslashes(XString& path) {
  int n = path.GetLength();
  while (n > 0 && path.text[n - 1] == L'\\') --n;
  if (n < path.GetLength()) path.SetLength(n);
}

void AddQuotes(XString& text) {
  text.Insert(L"\"", 1);
  text.AppendText(L"\"");
}

XString& MakeLongPath(XString& out, const XString& path, int limit) {
  if (!BeginsWithTwoBackslashes(path) && path.GetLength() >= limit) {
    XString r(L"\\\\?\\");
    r.AppendText(path.text);
    out = r;
  } else if (&out != &path) {
    out = path;
  }
  return out;
}

// Answers the 1-based position just after the root's backslash, or 1 when no root is found. C:\dir
// gives 4, \\?\C:\dir gives 8 and \\server\share gives 10. The relative path ab\c gives 4, its
// first folder counting as the root.
int GetRootLength(const XString& path) {
  int len = path.GetLength();
  if (len <= 2) return 1;
  int from = 3;
  if (len >= 4 && path.text[0] == L'\\' && path.text[1] == L'\\' && path.text[2] == L'?' &&
      path.text[3] == L'\\')
    from = 7;
  int slash = path.FindChar(L'\\', from);
  return slash ? slash + 1 : 1;
}

// Moves the last component from path to out and leaves path ending in a backslash. C:\a\b gives
// "b" and C:\a\, then "a" and C:\, then an empty out, which tells the caller's loop to stop.
void SplitLastComponent(XString& out, XString& path) {
  out = L"";
  int root = GetRootLength(path);
  if (root == 1 || path.GetLength() <= root - 1) return;
  RemoveTrailingBackslashes(path);
  int slash = path.ReverseFindChar(L'\\');
  if (!slash) return;
  out = path.From(slash + 1);
  path.SetLength(slash);
}

// Creates the missing folders from the outermost inwards: C:\a\b makes C:\a, then C:\a\b. A path
// that is only a root needs no folder and succeeds.
bool CreateFolderTree(const XString& path) {
  XString work;
  MakeLongPath(work, path, kLongPathLimit);
  if (work.IsEmpty()) return false;

  // Peel the path down to its root, last component first.
  XPtrArray parts;
  for (;;) {
    XString* part = new XString();
    SplitLastComponent(*part, work);
    if (part->IsEmpty()) {
      delete part;
      break;
    }
    parts.Add(part);
  }

  bool ok = true;
  // The parts were collected innermost first, so they are walked backwards. After a failure the
  // loop still runs on to delete the remaining parts.
  for (int64_t i = parts.GetCount() - 1; i >= 0; --i) {
    XString* part = (XString*)parts.GetAt(i);
    if (ok) {
      work.AppendText(part->text);
      SetLastError(0);
      if (!CreateDirectoryW(work.text, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        ok = false;
      work.AppendText(L"\\");
    }
    delete part;
  }
  return ok;
}

bool DeleteFileRetry(const XString& path, uint8_t isRetry) {
  XString longName;
  MakeLongPath(longName, path, kLongPathLimit);
  // An empty path skips DeleteFileW, so without this reset the test below could see an access
  // error left by an earlier call.
  SetLastError(0);
  if (!longName.IsEmpty() && DeleteFileW(longName.text)) return true;
  // A read-only file is refused with access denied, so its attribute is cleared and the delete
  // tried again; isRetry limits this to one repeat.
  if (!isRetry && GetLastError() == ERROR_ACCESS_DENIED) {
    ClearReadOnly(path);
    return DeleteFileRetry(path, 1);
  }
  return false;
}

bool ClearReadOnly(const XString& path) {
  DWORD attributes;
  {
    // The inner block ends the scan, and so closes its search handle, before the attributes are
    // changed.
    XFolderScan scan(path);
    if (!scan.Next()) return false;
    attributes = scan.findData.dwFileAttributes;
  }
  XString longName;
  MakeLongPath(longName, path, kLongPathLimit);
  return SetFileAttributesW(longName.text, attributes & ~(DWORD)FILE_ATTRIBUTE_READONLY) != 0;
}

// MoveFileW does not overwrite, so an existing target makes this fail.
bool MoveFileLong(const XString& from, const XString& to) {
  if (from.IsEmpty() || to.IsEmpty()) return false;
  XString a, b;
  MakeLongPath(a, from, kLongPathLimit);
  MakeLongPath(b, to, kLongPathLimit);
  return MoveFileW(a.text, b.text) != 0;
}

// The time is a FILETIME value (100-nanosecond units since 1601, UTC) taken from the directory
// entry, so the file itself is not opened; 0 means no entry was found.
uint64_t GetFileWriteTime(const XString& path, uint64_t& out) {
  out = 0;
  XFolderScan scan(path);
  if (scan.Next())
    out = ((uint64_t)scan.findData.ftLastWriteTime.dwHighDateTime << 32) |
          scan.findData.ftLastWriteTime.dwLowDateTime;
  return out;
}

namespace {

bool FileIdentity(const XString& path, BY_HANDLE_FILE_INFORMATION& info) {
  XString longPath;
  MakeLongPath(longPath, path, kLongPathLimit);
  // Access 0 asks for metadata only, so a file others hold open can usually still be queried.
  // Backup semantics are needed to open a folder.
  HANDLE h = CreateFileW(longPath.GetText(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const bool ok = GetFileInformationByHandle(h, &info) != 0;
  CloseHandle(h);
  return ok;
}

}  // namespace

bool IsSameFile(const XString& a, const XString& b) {
  if (a.IsEmpty() || b.IsEmpty()) return false;
  // Equal texts match without touching the disk, even when no such file exists.
  if (a.CompareNoCase(b.GetText()) == 0) return true;
  BY_HANDLE_FILE_INFORMATION x, y;
  if (!FileIdentity(a, x) || !FileIdentity(b, y)) return false;
  // Volume serial number and file index together identify a file, so two hard links to one file
  // count as the same.
  return x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
         x.nFileIndexLow == y.nFileIndexLow;
}

namespace {

// Whether the path names a drive or share root ("C:", "C:\", "\\server\share",
// also in the long form), which has no directory entry of its own.
bool NamesARoot(const XString& path) {
  XString trimmed(path);
  RemoveTrailingBackslashes(trimmed);
  const wchar_t* t = trimmed.GetText();
  if (!t) return false;
  bool share = false;
  if (wcsncmp(t, L"\\\\?\\UNC\\", 8) == 0) {
    t += 8;
    share = true;
  } else if (wcsncmp(t, L"\\\\?\\", 4) == 0) {
    t += 4;
  } else if (wcsncmp(t, L"\\\\", 2) == 0) {
    t += 2;
    share = true;
  }
  if (!share) return t[0] && t[1] == L':' && !t[2];
  const wchar_t* slash = wcschr(t, L'\\');
  // Exactly one backslash with text on both sides: server\share passes, while server alone and
  // server\share\dir do not.
  return slash && slash != t && slash[1] && !wcschr(slash + 1, L'\\');
}

}  // namespace

bool PathExists(const XString& path, uint8_t* isFolder) {
  bool exists = false;
  uint8_t folder = 0;
  if (!path.IsEmpty()) {
    XFolderScan scan(path);
    if (scan.Next()) {
      exists = true;
      folder = scan.IsFolder() ? 1 : 0;
    } else if (NamesARoot(path)) {
      // A drive root such as C:\ has no directory entry of its own. Only a
      // root is asked for its drive type: the question goes to the system's
      // mount manager, and an output check asks it for every missing file.
      XString root(path);
      // GetDriveTypeW expects the root with its trailing backslash.
      AddBackslash(root);
      if (GetDriveTypeW(root.text) != DRIVE_NO_ROOT_DIR) {
        exists = true;
        folder = 1;
      }
    }
  }
  if (isFolder) *isFolder = folder;
  return exists;
}

bool RestoreFileAttributes(const XString& path, const WIN32_FILE_ATTRIBUTE_DATA& data) {
  XFile file;
  file.name = path;
  // Times come before attributes: a restored read-only attribute would make this open for writing
  // fail.
  file.Open(GENERIC_WRITE, OPEN_EXISTING, false, true);
  if (file.handle == INVALID_HANDLE_VALUE) return false;
  if (!SetFileTime(file.handle, &data.ftCreationTime, &data.ftLastAccessTime,
                   &data.ftLastWriteTime)) {
    file.Close();
    return false;
  }
  file.Close();
  // The long form here too: a path the open could reach must not fail only
  // at its attributes.
  XString longName;
  MakeLongPath(longName, path, kLongPathLimit);
  return SetFileAttributesW(longName.text, data.dwFileAttributes) != 0;
}

// ---- XFolderScan ----

XFolderScan::XFolderScan(const XString& folder, const wchar_t* patternText)
    : findHandle(INVALID_HANDLE_VALUE), pattern(folder), started_(false) {
  ZeroMemory(&findData, sizeof findData);
  AddBackslash(pattern);
  pattern.AppendText(patternText);
}

XFolderScan::XFolderScan(const XString& path)
    : findHandle(INVALID_HANDLE_VALUE), pattern(path), started_(false) {
  ZeroMemory(&findData, sizeof findData);
  RemoveTrailingBackslashes(pattern);
}

XFolderScan::~XFolderScan() {
  if (findHandle != INVALID_HANDLE_VALUE) FindClose(findHandle);
}

// The first call starts the search and later ones continue it. At the end it answers false, and
// the handle stays open until the destructor.
bool XFolderScan::Next() {
  ZeroMemory(&findData, sizeof findData);
  bool have;
  if (findHandle == INVALID_HANDLE_VALUE) {
    // A search that could not start stays ended: the pattern has already
    // been cut to its folder part and must not be searched as a pattern.
    if (started_) return false;
    started_ = true;
    XString longPattern;
    MakeLongPath(longPattern, pattern, kLongPathLimit);
    findHandle = FindFirstFileW(longPattern.text, &findData);
    // From here pattern holds only the folder: C:\dir\*.txt becomes C:\dir\, to which each name
    // found is appended. A prefix added in longPattern therefore does not reach found.
    pattern = PatternFolder(pattern);
    have = findHandle != INVALID_HANDLE_VALUE;
  } else {
    have = FindNextFileW(findHandle, &findData) != 0;
  }
  while (have && (wcscmp(findData.cFileName, L".") == 0 || wcscmp(findData.cFileName, L"..") == 0)) {
    ZeroMemory(&findData, sizeof findData);
    have = FindNextFileW(findHandle, &findData) != 0;
  }
  if (!have || findData.cFileName[0] == 0) return false;
  found = pattern;
  found.AppendText(findData.cFileName);
  return true;
}
