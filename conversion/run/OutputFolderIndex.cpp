#include "OutputFolderIndex.h"

#include <windows.h>

#include "OverwriteCheck.h"
#include "Paths.h"

namespace {

bool IsAscii(const std::wstring& text) {
  for (wchar_t c : text)
    if (c >= 0x80) return false;
  return true;
}

std::wstring FoldAscii(std::wstring text) {
  for (wchar_t& c : text)
    if (c >= L'A' && c <= L'Z') c = wchar_t(c + 32);
  return text;
}

// A letter outside ASCII that some case folding maps into ASCII (the dotted
// and dotless i, the long s, the Kelvin sign): a listed name holding one
// could match a plain ASCII name.
bool FoldsIntoAscii(wchar_t c) {
  if (c == 0x130 || c == 0x131 || c == 0x17F || c == 0x212A) return true;
  const wchar_t upper = (wchar_t)(ULONG_PTR)CharUpperW((LPWSTR)(ULONG_PTR)c);
  const wchar_t lower = (wchar_t)(ULONG_PTR)CharLowerW((LPWSTR)(ULONG_PTR)c);
  return upper < 0x80 || lower < 0x80;
}

bool AnyFoldsIntoAscii(const wchar_t* name) {
  for (; *name; ++name)
    if (*name >= 0x80 && FoldsIntoAscii(*name)) return true;
  return false;
}

// A path the system resolves by its plain spelling: "X:\" followed by
// non-empty names, none of them "." or "..", none ending in a dot or a space,
// no wildcard, forward slash or stream colon, short enough to need no long
// form, and a file name that is no short name.
bool IsPlainPath(const std::wstring& path) {
  if (path.size() < 4 || path.size() >= (size_t)kLongPathLimit) return false;
  const wchar_t drive = path[0] | 0x20;
  if (drive < L'a' || drive > L'z' || path[1] != L':' || path[2] != L'\\') return false;
  size_t start = 3;
  for (size_t i = 3; i <= path.size(); ++i) {
    const wchar_t c = i < path.size() ? path[i] : L'\\';
    if (c == L'/' || c == L':' || c == L'*' || c == L'?' || c == L'<' || c == L'>' || c == L'"' ||
        c < 32)
      return false;
    if (c != L'\\') continue;
    if (i == start) return false;  // an empty name
    const wchar_t last = path[i - 1];
    if (last == L'.' || last == L' ') return false;  // also "." and ".."
    start = i + 1;
  }
  return path.find(L'~', path.rfind(L'\\')) == std::wstring::npos;
}

}  // namespace

bool OutputFolderIndex::FileExists(const XString& path) {
  const std::wstring text(path.GetText() ? path.GetText() : L"");
  if (!IsPlainPath(text)) return OutputFileExists(path);
  const size_t slash = text.rfind(L'\\');
  const std::wstring name = text.substr(slash + 1);
  if (!IsAscii(name)) return OutputFileExists(path);
  const Listing& listing = FolderListing(text.substr(0, slash + 1));
  if (!listing.usable) return OutputFileExists(path);
  const auto found = listing.entries.find(FoldAscii(name));
  if (found == listing.entries.end()) return false;
  // Listed in another letter case, or more than once: which entry the
  // system finds is its own affair.
  if (found->second.kind == kAmbiguous || found->second.name != name)
    return OutputFileExists(path);
  return found->second.kind == 0;
}

const OutputFolderIndex::Listing& OutputFolderIndex::FolderListing(const std::wstring& folder) {
  auto known = folders_.find(folder);
  if (known != folders_.end()) return known->second;
  Listing& listing = folders_[folder];
  ReadListing(folder, listing);
  return listing;
}

void OutputFolderIndex::AddEntry(Listing& listing, const wchar_t* name, uint8_t kind) {
  Entry& entry = listing.entries[FoldAscii(name)];
  if (entry.name.empty()) {
    entry.name = name;
    entry.kind = kind;
  } else {
    entry.kind = kAmbiguous;
  }
}

void OutputFolderIndex::ReadListing(const std::wstring& folder, Listing& listing) {
  XFolderScan scan(XString(folder.c_str()), L"*");
  bool any = false;
  while (scan.Next()) {
    any = true;
    const wchar_t* listed = scan.findData.cFileName;
    if (AnyFoldsIntoAscii(listed)) return;  // not usable
    AddEntry(listing, listed, scan.IsFolder() ? 1 : 0);
    // A short name the system gave the entry answers for it as well.
    const wchar_t* alias = scan.findData.cAlternateFileName;
    if (alias[0] && wcscmp(alias, listed) != 0) AddEntry(listing, alias, kAmbiguous);
  }
  if (any && GetLastError() != ERROR_NO_MORE_FILES) return;  // the listing broke off
  if (!any && scan.findHandle == INVALID_HANDLE_VALUE) {
    // The search could not start: only a folder that is not there answers
    // for its files; one that could not be read leaves them to be looked up.
    std::wstring own = folder;
    if (own.size() > 3) own.pop_back();
    if (GetFileAttributesW(own.c_str()) != INVALID_FILE_ATTRIBUTES) return;
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return;
  }
  listing.usable = true;
}
