#pragma once
// Whether output files exist, answered from one listing per output folder
// instead of one look-up per file. A look-up of a missing name costs the
// system a read of the whole folder (it must rule out the name in another
// letter case), so a run of thousands of outputs into one folder would read
// that folder thousands of times.
//
// The answers are exactly OutputFileExists's: a path that the system could
// resolve otherwise than by its plain name (relative, device or long paths,
// short names, trailing dots or spaces, wildcards, stream names), a name
// with letters outside ASCII, a name listed in another letter case only, and
// every path of a folder that could not be listed are looked up on their own.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "XString.h"

class OutputFolderIndex {
 public:
  // True when the path is an existing entry that is not a folder.
  bool FileExists(const XString& path);

 private:
  // One listed name: its exact spelling and whether it is a folder, or
  // kAmbiguous when several entries fold to the same name.
  struct Entry {
    std::wstring name;
    uint8_t kind = 0;  // 0 file, 1 folder, kAmbiguous
  };
  static constexpr uint8_t kAmbiguous = 2;
  struct Listing {
    bool usable = false;  // false: every path of the folder is looked up
    std::unordered_map<std::wstring, Entry> entries;  // by ASCII-folded name
  };
  const Listing& FolderListing(const std::wstring& folder);
  static void ReadListing(const std::wstring& folder, Listing& listing);
  static void AddEntry(Listing& listing, const wchar_t* name, uint8_t kind);

  std::unordered_map<std::wstring, Listing> folders_;  // by the folder as spelt
};
