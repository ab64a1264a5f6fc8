// FileSizeCache: sizes from one listing per folder.
#include "FileSizeCache.h"

#include <windows.h>

#include <cwchar>

#include "Paths.h"

namespace {

// Characters the system reads as wildcards in a search; none is part of a
// file name.
bool HasWildcard(const wchar_t* text) { return wcspbrk(text, L"*?<>\"") != nullptr; }

// The system drops dots and spaces at the end of a name before it searches.
bool EndsTrimmed(const std::wstring& name) {
  const wchar_t last = name.back();
  return last == L'.' || last == L' ';
}

}  // namespace

uint64_t SearchFileSize(const XString& path) {
  XFolderScan scan(path);
  return scan.Next() ? scan.GetSize() : 0;
}

uint64_t FileSizeCache::SizeOf(const XString& path) {
  std::wstring folderPath, name;
  if (!SplitPath(path, folderPath, name)) return SearchFileSize(path);
  Folder& folder = folders_[folderPath];
  // A folder of a single path is not worth its listing.
  if (++folder.asked == 2) List(folderPath, folder);
  if (folder.listed) {
    const auto found = folder.sizes.find(name);
    if (found != folder.sizes.end()) return found->second;
  }
  return SearchFileSize(path);
}

bool FileSizeCache::SplitPath(const XString& path, std::wstring& folder, std::wstring& name) {
  const wchar_t* text = path.GetText();
  if (!text || !*text || HasWildcard(text) || wcschr(text, L'/')) return false;
  const wchar_t* slash = wcsrchr(text, L'\\');
  if (!slash || slash == text || !slash[1]) return false;
  name.assign(slash + 1);
  if (EndsTrimmed(name)) return false;
  folder.assign(text, (size_t)(slash - text));
  return true;
}

// The scan takes the folder's long form whenever its search needs it.
void FileSizeCache::List(const std::wstring& folderPath, Folder& folder) {
  XFolderScan scan(XString(folderPath.c_str()), L"*");
  bool any = false;
  while (scan.Next()) {
    any = true;
    folder.sizes[scan.findData.cFileName] = scan.GetSize();
  }
  // A listing cut short names too few files, never a wrong size; it is
  // still dropped, as a folder that cannot be listed.
  folder.listed = any && GetLastError() == ERROR_NO_MORE_FILES;
  if (!folder.listed) folder.sizes.clear();
}
