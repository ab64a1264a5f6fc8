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

uint64_t FoundSize(const WIN32_FIND_DATAW& data) {
  return ((uint64_t)data.nFileSizeHigh << 32) | data.nFileSizeLow;
}

}  // namespace

uint64_t SearchFileSize(const XString& path) {
  XFolderScan scan(path);
  return scan.Next() ? scan.GetSize() : 0;
}

uint64_t FileSizeCache::SizeOf(const XString& path) {
  std::wstring pattern, name;
  if (!SplitPath(path, pattern, name)) return SearchFileSize(path);
  Folder& folder = folders_[pattern];
  // A folder of a single path is not worth its listing.
  if (++folder.asked == 2) List(pattern, folder);
  if (folder.listed) {
    const auto found = folder.sizes.find(name);
    if (found != folder.sizes.end()) return found->second;
  }
  return SearchFileSize(path);
}

bool FileSizeCache::SplitPath(const XString& path, std::wstring& pattern, std::wstring& name) {
  const wchar_t* text = path.GetText();
  if (!text || !*text || HasWildcard(text) || wcschr(text, L'/')) return false;
  const wchar_t* slash = wcsrchr(text, L'\\');
  if (!slash || slash == text || !slash[1]) return false;
  name.assign(slash + 1);
  if (EndsTrimmed(name)) return false;
  // The listing takes the long form whenever the path's own search would.
  XString full;
  MakeLongPath(full, path, kLongPathLimit);
  const size_t prefix = (size_t)(full.GetLength() - path.GetLength());
  pattern.assign(full.GetText(), prefix + (size_t)(slash - text));
  pattern += L"\\*";
  return true;
}

void FileSizeCache::List(const std::wstring& pattern, Folder& folder) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                 nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (wcscmp(data.cFileName, L".") != 0 && wcscmp(data.cFileName, L"..") != 0)
      folder.sizes[data.cFileName] = FoundSize(data);
  } while (FindNextFileW(find, &data));
  // A listing cut short names too few files, never a wrong size; it is
  // still dropped, as a folder that cannot be listed.
  folder.listed = GetLastError() == ERROR_NO_MORE_FILES;
  FindClose(find);
  if (!folder.listed) folder.sizes.clear();
}
