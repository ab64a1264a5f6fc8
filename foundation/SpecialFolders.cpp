/*
 * Turns folder codes into paths, and translates between full paths and short display names.
 * GetSpecialFolder picks its source by code: the registry, a Win32 directory call, or the shell
 * with a guessed subfolder as fallback. PathToDisplay and DisplayToPath build on it and share one
 * table, whose order decides which name wins. Shell and volume label lookups go through the
 * replaceable object behind gQueries; registry and directory calls do not.
 */
#include "SpecialFolders.h"

#include <shlobj.h>

#include "Dialogs.h"
#include "DriveDate.h"
#include "LegaliseFileName.h"
#include "Paths.h"
#include "Registry.h"
#include "XLists.h"

namespace {

SpecialFolderQueries gSystemQueries;
SpecialFolderQueries* gQueries = &gSystemQueries;

const wchar_t kCurrentVersionKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

struct DisplayEntry {
  uint32_t code;
  const wchar_t* newName;  // Windows 6 or later
  const wchar_t* oldName;
};

// The first entry that matches wins, so folders that older Windows keeps
// inside the documents folders come before those.
const DisplayEntry kDisplayTable[] = {
    {kCsidlMusic, L"Music", L"My Documents\\My Music"},
    {kCsidlPictures, L"Pictures", L"My Documents\\My Pictures"},
    {kCsidlVideo, L"Video", L"My Documents\\My Video"},
    {kCsidlDocuments, L"Documents", L"My Documents"},
    {kCsidlPublicMusic, L"Public Music", L"Shared Documents\\Shared Music"},
    {kCsidlPublicPictures, L"Public Pictures", L"Shared Documents\\Shared Pictures"},
    {kCsidlPublicVideo, L"Public Video", L"Shared Documents\\Shared Video"},
    {kCsidlPublicDocuments, L"Public Documents", L"Shared Documents"},
    {kCsidlDesktop, L"Desktop", L"Desktop"},
    {kFolderTemp, L"[Temporary Folder]", L"[Temporary Folder]"},
};

XString ReadCurrentVersion(const wchar_t* name) {
  return RegReadString(name, HKEY_LOCAL_MACHINE, kCurrentVersionKey);
}

// A folder of the system call into a 260-character buffer; empty on failure.
XString SystemFolder(UINT (*call)(wchar_t*, UINT)) {
  wchar_t buf[260] = {0};
  UINT n = call(buf, 260);
  if (n == 0 || n >= 260) return XString();  // a longer answer did not fit
  return XString(buf);
}

// Adapters to the one signature SystemFolder takes: the Windows functions have another calling
// convention in 32-bit builds, and GetTempPathW wants the size first.
UINT WindowsDir(wchar_t* b, UINT n) { return GetWindowsDirectoryW(b, n); }
UINT SystemDir(wchar_t* b, UINT n) { return GetSystemDirectoryW(b, n); }
UINT TempDir(wchar_t* b, UINT n) { return GetTempPathW(n, b); }

}  // namespace

XString SpecialFolderQueries::ShellFolderPath(int csidl) {
  XString result;
  PIDLIST_ABSOLUTE list = nullptr;
  if (FAILED(SHGetSpecialFolderLocation(nullptr, csidl, &list)) || !list) return result;
  wchar_t path[MAX_PATH] = {0};
  if (SHGetPathFromIDListW(list, path)) result = path;
  IMalloc* shellAlloc = nullptr;
  // The shell allocated the list, so its allocator has to free it, whether or not a path came out.
  if (SUCCEEDED(SHGetMalloc(&shellAlloc)) && shellAlloc) {
    shellAlloc->Free(list);
    shellAlloc->Release();
  }
  return result;
}

XString SpecialFolderQueries::VolumeLabel(const wchar_t* driveRoot) {
  return GetDriveVolumeLabel(driveRoot);
}

// Keeps only the pointer, so an installed object must live until it is replaced.
void SetSpecialFolderQueries(SpecialFolderQueries* queries) {
  gQueries = queries ? queries : &gSystemQueries;
}

XString GetShellFolderPath(int csidl) { return gQueries->ShellFolderPath(csidl); }

XString GetSpecialFolder(uint32_t code, const wchar_t* defaultText) {
  XString result(defaultText ? defaultText : L"C:\\Error");
  XString found;
  switch (code) {
    case kFolderProgramFiles:
      found = ReadCurrentVersion(L"ProgramFilesDir");
      break;
    case kFolderProgramFiles64:
      found = ReadCurrentVersion(L"ProgramW6432Dir");
      // 32-bit Windows has no ProgramW6432Dir; there the plain value names the only Program Files
      // folder.
      if (found.IsEmpty()) found = ReadCurrentVersion(L"ProgramFilesDir");
      break;
    case kFolderWindows:
      found = SystemFolder(WindowsDir);
      break;
    case kFolderSystem:
      found = SystemFolder(SystemDir);
      break;
    case kFolderTemp:
      found = SystemFolder(TempDir);
      break;
    default: {
      found = GetShellFolderPath((int)code);
      if (!found.IsEmpty()) break;
      // The shell gave nothing, so the path is guessed from a parent folder: with Music missing
      // and the documents at C:\Docs, the answer is C:\Docs\My Music\. Codes without a case here
      // leave sub null and end with the default text.
      const wchar_t* sub = nullptr;
      int base = 0;
      switch (code) {
        case kCsidlMusic: sub = L"My Music\\"; base = kCsidlDocuments; break;
        case kCsidlPictures: sub = L"My Pictures\\"; base = kCsidlDocuments; break;
        case kCsidlVideo: sub = L"My Video\\"; base = kCsidlDocuments; break;
        case kCsidlPublicMusic: sub = L"My Music\\"; base = kCsidlPublicDocuments; break;
        case kCsidlPublicPictures: sub = L"My Pictures\\"; base = kCsidlPublicDocuments; break;
        case kCsidlPublicVideo: sub = L"My Video\\"; base = kCsidlPublicDocuments; break;
        case kCsidlAppData: sub = L"Application Data\\"; base = kCsidlDocuments; break;
        default: break;
      }
      if (!sub) break;
      // Asks the shell directly, because GetSpecialFolder's default text would make a missing
      // parent look found and yield C:\Error\My Music\.
      XString from = GetShellFolderPath(base);
      if (from.IsEmpty()) break;
      if (code == kCsidlAppData) {
        // The application data folder sits beside the documents folder.
        XString last;
        SplitLastComponent(last, from);
      }
      AddBackslash(from);
      from += sub;
      found = from;
      break;
    }
  }
  if (!found.IsEmpty()) result = found;
  if (result.GetAt(XSTR_LAST) != L'\\') result += L"\\";
  // An empty default has become a lone backslash by now, which would mean the root of the current
  // drive, so it is emptied again.
  if (result == L"\\") result = L"";
  return result;
}

void GetSpecialFolders(XStringList& paths, XStringList& names) {
  bool newNames = GetWindowsMajorVersion() >= 6;
  for (const DisplayEntry& e : kDisplayTable) {
    // A folder that is not found still gets an entry, with the default text as its path, so
    // paths[i] and names[i] stay a pair.
    paths.Add(GetSpecialFolder(e.code).GetText());
    names.Add(newNames ? e.newName : e.oldName);
  }
}

XString PathToDisplay(const wchar_t* path, bool noBackslash) {
  XString result(path);
  XString work(path);
  if (!noBackslash && work.GetAt(XSTR_LAST) != L'\\') work += L"\\";
  XStringList paths, names;
  GetSpecialFolders(paths, names);
  for (int64_t i = 0; i < paths.GetCount(); ++i) {
    const XString& entry = *paths[i];
    int n = entry.GetLength();
    if (work.GetLength() > 1 && n > 0 && work.GetLength() >= n &&
        work.CompareNoCase(entry.GetText(), n) == 0) {
      result = *names[i];
      XString rest = work.From(n);  // from the entry's own trailing backslash
      if (rest.GetLength() > 1) result += rest;
      break;
    }
  }
  int len = work.GetLength();
  if ((len == 2 || len == 3) && work.GetAt(1) != L'\\' && work.GetAt(1) != L'/') {
    XString label = gQueries->VolumeLabel(work.GetText());
    if (!label.IsEmpty()) {
      result = label;
      result += L" (";
      result += work.Left(2).ToUpper();
      result += L")";
    }
  }
  return result;
}

XString DisplayToPath(const wchar_t* display) {
  XString result(display);
  XString work(display);
  // Only the folder whose name matches is looked up: each lookup asks the
  // shell, and a run builds one destination per file.
  const bool newNames = GetWindowsMajorVersion() >= 6;
  for (const DisplayEntry& e : kDisplayTable) {
    const XString name(newNames ? e.newName : e.oldName);
    int n = name.GetLength();
    // The name must be followed by a backslash or the end, so Musical\x is not taken for Music.
    if (work.GetLength() > 1 && n > 0 && work.GetLength() >= n && work.Left(n) == name &&
        (work.GetLength() == n || work.GetAt(n + 1) == L'\\')) {
      result = GetSpecialFolder(e.code);
      result += work.From(n + 1);
      LegaliseFileName(result, false, nullptr, true);
      break;
    }
  }
  int len = work.GetLength();
  // Positions count from 1: in Backup (D:) len is 11, with the bracket at 8, the letter at 9 and
  // the colon at 10. A length above 4 demands some label before the bracket.
  if (len > 4 && !work.FindChar(L'\\') && work.GetAt(len - 3) == L'(' &&
      work.GetAt(len - 1) == L':' && work.GetAt(len) == L')') {
    result = L"";
    result.InsertChar(work.GetAt(len - 2), 1);
    result += L":\\";
  }
  return result;
}
