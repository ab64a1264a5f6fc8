#include "CommandLine.h"

#include <vector>

#include "CodecDiscovery.h"
#include "Examine.h"
#include "Formatting.h"
#include "Handle.h"
#include "OptionString.h"
#include "Paths.h"
#include "SpecialFolders.h"
#include "XFile.h"

namespace {

bool skipReadyToConvert = false;
XTagSet namingExtraTags;

// The set's entries, as they are, in place of those of into.
void CopyTags(const XTagSet& from, XTagSet& into) {
  XByteBuffer block;
  from.Serialise(block);
  into.Clear();
  if (block.GetSize() > 0) into.Deserialise(block.data, (int64_t)block.GetSize());
}

}  // namespace

// ---- Process-wide values ----

void ApplyCommandLineResult(const CommandLineResult& result) {
  skipReadyToConvert = result.skipReadyToConvert;
  if (result.settingsKeySuffixGiven) SetSettingsKeySuffix(result.settingsKeySuffix);
  if (result.namingExtrasRead) CopyTags(result.namingExtras, namingExtraTags);
}

bool SkipReadyToConvert() { return skipReadyToConvert; }
const XTagSet& NamingExtraTags() { return namingExtraTags; }

// ---- Command line ----

void SignalNamedEvent(const wchar_t* name) {
  HandleHolder ev(CreateEventW(nullptr, TRUE, FALSE, name));
  if (ev.IsSet()) SetEvent(ev.Get());
}

bool LoadNamingExtras(const XString& path, XTagSet& tags) {
  XFile file;
  file.name = path;
  file.Open(GENERIC_READ, OPEN_EXISTING, false, true);
  if (!file.IsOpen()) return false;
  const uint64_t size = file.GetSize();
  // A tag block is a 32-bit count of bytes; anything larger is not one.
  if (size > 0xFFFFFFFFull) return false;
  XByteBuffer bytes;
  if (size > 0 && !bytes.Resize(size, false, false)) return false;
  if (size > 0 && file.Read(bytes.data, (uint32_t)size) != (uint32_t)size) return false;
  tags.Clear();
  if (size > 0) tags.Deserialise(bytes.data, (int64_t)size);
  return true;
}

bool ProcessCommandLineOptions(XKeyedList<SourceFileRecord>& list, const XKeyedStrings& options,
                               CommandLineResult& result) {
  XString value;
  if (options.Get(kOptionDynamicNamingExtras, value) && !value.IsEmpty())
    result.namingExtrasRead = LoadNamingExtras(value, result.namingExtras);
  if (options.Get(kOptionSkipReadyToConvert, value)) result.skipReadyToConvert = true;
  if (options.Get(kOptionAdditionalProfile, value)) {
    result.settingsKeySuffixGiven = true;
    result.settingsKeySuffix = value;
  }

  XString listPath;
  if (options.Get(kOptionListToConvert, listPath) && !listPath.IsEmpty()) {
    // Only a plain "-list_to_conv" start (the file manager's) hands over; a
    // caller that adds options wants a run of its own.
    if (options.GetCount() == 1 && HandOverToRunningInstance(listPath)) return false;
    LoadListFile(list, listPath);
    XString eventName;
    if (options.Get(kOptionSignalEventGotFiles, eventName) && !eventName.IsEmpty())
      SignalNamedEvent(eventName.GetText());
  }
  return true;
}

bool ProcessCommandLine(XKeyedList<SourceFileRecord>& list, CommandLineResult& result) {
  ParseCommandLine options;
  return ProcessCommandLineOptions(list, options, result);
}

// ---- Path list files ----

bool IsListablePath(const XString& line) {
  return !line.IsEmpty() && IsProbeablePath(line.GetText());
}

bool ReadPathListFile(const XString& path, XStringList& lines) {
  lines.Clear();
  XFile file;
  file.name = path;
  file.Open(GENERIC_READ, OPEN_EXISTING, false, true);
  if (!file.IsOpen()) return false;
  XString line;
  while (file.ReadLine(line, true))
    if (IsListablePath(line)) lines.Add(line.GetText());
  file.Close();
  lines.Sort(true);
  return true;
}

bool WritePathListFile(const XString& path, const XStringList& paths) {
  XFile file;
  file.name = path;
  file.Open(GENERIC_WRITE, CREATE_ALWAYS, false, false);
  if (!file.IsOpen()) return false;
  bool ok = true;
  for (int64_t i = 0; ok && i < paths.GetCount(); ++i) ok = file.WriteWideLine(paths[i]->GetText());
  file.Close();
  if (!ok) DeleteFileRetry(path);
  return ok;
}

void LoadListFile(XKeyedList<SourceFileRecord>& list, const XString& path) {
  XStringList lines;
  ReadPathListFile(path, lines);
  for (int64_t i = 0; i < lines.GetCount(); ++i) list.AddNew()->path = *lines[i];
  if (IsInTempFolder(path)) DeleteFileRetry(path);
}

namespace {

// "\\?\C:\x" -> "C:\x", "\\?\UNC\s\x" -> "\\s\x"; other paths unchanged. Any
// other device form ("\\?\Volume{...}\", "\\?\GLOBALROOT\...", "\\.\...") gives
// an empty text: without its prefix it would read as a relative path and be
// resolved against the current folder.
XString WithoutLongPrefix(const XString& path) {
  if (path.CompareNoCase(L"\\\\?\\UNC\\", -1) == 0 && path.GetLength() > 8) {
    XString out(L"\\");
    out += path.From(8);
    return out;
  }
  if (path.CompareNoCase(L"\\\\?\\", -1) == 0) {
    const wchar_t* rest = path.GetText() + 4;
    const bool drive = ((rest[0] | 0x20) >= L'a' && (rest[0] | 0x20) <= L'z') && rest[1] == L':' &&
                       rest[2] == L'\\';
    return drive ? path.From(5) : XString();
  }
  if (path.CompareNoCase(L"\\\\.\\", -1) == 0) return XString();
  return path;
}

// The absolute form with "." and ".." resolved and, where the entries exist,
// short (8.3) names spelt out, so that two spellings of one place compare equal.
XString CanonicalPath(const XString& path) {
  XString plain = WithoutLongPrefix(path);
  if (plain.IsEmpty()) return plain;
  DWORD need = GetFullPathNameW(plain.GetText(), 0, nullptr, nullptr);
  if (need == 0) return XString();
  std::vector<wchar_t> full(need + 1);
  DWORD got = GetFullPathNameW(plain.GetText(), need + 1, full.data(), nullptr);
  if (got == 0 || got > need) return XString();
  XString result(full.data());

  XString longForm;
  MakeLongPath(longForm, result, 1);
  need = GetLongPathNameW(longForm.GetText(), nullptr, 0);
  if (need > 0) {
    std::vector<wchar_t> expanded(need + 1);
    got = GetLongPathNameW(longForm.GetText(), expanded.data(), need + 1);
    if (got > 0 && got <= need) result = WithoutLongPrefix(XString(expanded.data()));
  }
  return result;
}

}  // namespace

bool IsInTempFolder(const XString& path) {
  // The system's answer only: a stand-in folder could be one that all users share.
  const DWORD need = GetTempPathW(0, nullptr);
  if (need == 0) return false;
  std::vector<wchar_t> buffer(need + 1, 0);
  const DWORD got = GetTempPathW(need + 1, buffer.data());
  if (got == 0 || got > need) return false;
  XString temp = CanonicalPath(XString(buffer.data()));
  XString file = CanonicalPath(path);
  if (temp.IsEmpty() || file.IsEmpty()) return false;
  AddBackslash(temp);
  const int n = temp.GetLength();
  return file.GetLength() > n && file.Left(n).CompareNoCase(temp.GetText()) == 0;
}

// ---- Hand-over ----

XString HandOverFolder() {
  XString folder = GetShellFolderPath(kCsidlAppData);
  if (folder.IsEmpty()) return folder;
  AddBackslash(folder);
  folder += kHandOverSubFolder;
  return folder;
}

XString HandOverFilePath() {
  XString path = HandOverFolder();
  if (!path.IsEmpty()) path += kHandOverFileName;
  return path;
}

bool HandOverToRunningInstance(const XString& listPath) {
  // Opened, never created: a probe that created the event would make it
  // look present to another second copy starting at the same moment, which
  // would then hand its files to nobody.
  HandleHolder ev(OpenEventW(EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE, kHandOverEventName));
  if (!ev.IsSet()) return false;

  const XString target = HandOverFilePath();
  if (target.IsEmpty()) return false;
  XStringList lines;
  ReadPathListFile(listPath, lines);
  CreateFolderTree(HandOverFolder());

  XFile out;
  out.name = target;
  out.Open(GENERIC_WRITE, OPEN_ALWAYS, false, false);
  if (!out.IsOpen()) return false;
  const uint64_t start = out.GetSize();
  bool ok = out.Seek(start);
  for (int64_t i = 0; ok && i < lines.GetCount(); ++i) ok = out.WriteWideLine(lines[i]->GetText());
  if (!ok) {
    // Leave no half block behind for the options window; this copy runs
    // with its own files instead.
    if (out.Seek(start)) SetEndOfFile(out.handle);
    out.Close();
    return false;
  }
  SetEvent(ev.Get());
  out.Close();
  ev.Reset();
  if (IsInTempFolder(listPath)) DeleteFileRetry(listPath);
  return true;
}

bool TakeHandedOverFiles(XKeyedList<SourceFileRecord>& list, XEvent& handOverEvent) {
  if (!IsSignalled(&handOverEvent)) return false;
  const XString path = HandOverFilePath();
  if (path.IsEmpty()) return false;
  // Not shared and deleted when closed: a second copy that comes while the
  // names are read cannot open the file and runs on its own.
  XFile in;
  in.name = path;
  in.Open(GENERIC_READ | DELETE, OPEN_EXISTING, false, false, FILE_FLAG_DELETE_ON_CLOSE);
  if (!in.IsOpen()) return false;
  XString line;
  while (in.ReadLine(line, true))
    if (IsListablePath(line)) AddFileIfNew(list, line.GetText(), true);
  ResetEvent(handOverEvent.handle);
  in.Close();
  return true;
}

// ---- Adding files ----

void AddFileIfNew(XKeyedList<SourceFileRecord>& list, const wchar_t* path, bool check) {
  if (check) {
    for (int64_t i = 0; i < list.GetCount(); ++i) {
      SourceFileRecord* record = list.GetAt(i);
      if (record->path.CompareNoCase(path) == 0) {
        list.current = record;
        return;
      }
    }
  }
  list.AddNew()->path = path;
}

bool HasListedExtension(const XString& path, const XStringList& extensions) {
  XString extension;
  GetExtension(path, extension);
  for (int64_t i = 0; i < extensions.GetCount(); ++i)
    if (extension.CompareNoCase(extensions[i]->GetText()) == 0) return true;
  return false;
}

namespace {

// Junctions, symbolic links and the like name another place. A reparse
// point whose tag is not given (some file systems report none) is taken for
// one too; other reparse points (cloud placeholders, ...) are real folders.
bool IsLinkedFolder(const WIN32_FIND_DATAW& entry) {
  if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
  const DWORD tag = entry.dwReserved0;
  return tag == 0 || (tag & 0x20000000) != 0;  // the name-surrogate bit
}

}  // namespace

void AddFolderFiles(XKeyedList<SourceFileRecord>& list, const XString& folder,
                    const XStringList& extensions) {
  // One scan per open level, innermost last: the same order as a recursive
  // walk, without its stack depth.
  std::vector<XFolderScan*> open;
  open.push_back(new XFolderScan(folder, L"*.*"));
  while (!open.empty()) {
    XFolderScan* scan = open.back();
    if (!scan->Next()) {
      delete scan;
      open.pop_back();
      continue;
    }
    if (scan->IsFolder()) {
      if (!IsLinkedFolder(scan->findData)) open.push_back(new XFolderScan(scan->found, L"*.*"));
    } else if (HasListedExtension(scan->found, extensions)) {
      AddFileIfNew(list, scan->found.GetText(), true);
    }
  }
}

void AddDroppedPaths(XKeyedList<SourceFileRecord>& list, const XStringList& paths,
                     const XStringList& extensions) {
  for (int64_t i = 0; i < paths.GetCount(); ++i) {
    const XString& path = *paths[i];
    if (!IsListablePath(path)) continue;  // a drop comes from another program
    uint8_t isFolder = 0;
    if (PathExists(path, &isFolder) && isFolder)
      AddFolderFiles(list, path, extensions);
    else if (HasListedExtension(path, extensions))
      AddFileIfNew(list, path.GetText(), true);
  }
}

void ReadDropNames(HDROP drop, XStringList& names) {
  names.Clear();
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    const UINT length = DragQueryFileW(drop, i, nullptr, 0);
    std::vector<wchar_t> name(length + 1, 0);
    DragQueryFileW(drop, i, name.data(), length + 1);
    names.Add(name.data());
  }
}

void AddDroppedFiles(XKeyedList<SourceFileRecord>& list, HDROP drop) {
  SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  XStringList names;
  ReadDropNames(drop, names);
  XStringList extensions;
  LoadDecoderList(false, &extensions, nullptr);
  AddDroppedPaths(list, names, extensions);
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
}

int64_t CountFilesToConvert(const XKeyedList<SourceFileRecord>& list) {
  int64_t n = 0;
  for (int64_t i = 0; i < list.GetCount(); ++i)
    if (list.GetAt(i)->skip == 0) ++n;
  return n;
}

XString FileCountCaption(int64_t count) {
  XString caption = FormatGroupedNumber(count);
  caption += count == 1 ? L" File" : L" Files";
  return caption;
}
