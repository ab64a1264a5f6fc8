#pragma once
// File sizes for many paths at once. A folder that more than one path names
// is listed once, and its files' sizes are taken from that listing; a path
// the listing does not name exactly (a missing file, a name in another
// case, a wildcard, a short name, a name the system trims, a folder that
// cannot be listed) is searched on its own, as XFolderScan searches one
// path. Every answer is the one that search gives, as of the listing.
// For one thread.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "XString.h"

class FileSizeCache {
 public:
  FileSizeCache() = default;
  FileSizeCache(const FileSizeCache&) = delete;
  FileSizeCache& operator=(const FileSizeCache&) = delete;

  // The size of the entry XFolderScan(path) finds first; 0 when it finds none.
  uint64_t SizeOf(const XString& path);

 private:
  struct Folder {
    int32_t asked = 0;     // paths in it asked for so far
    bool listed = false;   // sizes holds the listing
    std::unordered_map<std::wstring, uint64_t> sizes;  // by exact name
  };
  // The path's folder, as spelt, and the name in it; false when the path must
  // be searched on its own.
  static bool SplitPath(const XString& path, std::wstring& folder, std::wstring& name);
  // Fills the folder's sizes; listed stays false when it cannot be listed whole.
  static void List(const std::wstring& folderPath, Folder& folder);

  std::unordered_map<std::wstring, Folder> folders_;  // by the folder as spelt
};

// What XFolderScan(path) reports as the size of its first entry; 0 without one.
uint64_t SearchFileSize(const XString& path);
