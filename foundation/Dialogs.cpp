/*
 * Wraps the system's folder, open and save dialogs. BrowseForFolder chooses between two pickers by
 * the cached Windows major version. The file dialogs build their filter with MakeFilterBlock, lend
 * the system a buffer for the names and turn that buffer into paths afterwards. Outputs are
 * emptied before a dialog is shown, so a cancelled one leaves no old value behind.
 */
#include "Dialogs.h"

#include <shlobj.h>
#include <shobjidl.h>

#include <vector>

#include "Paths.h"
#include "XLists.h"

namespace {

// In a filter entry \r stands between the label and its pattern; MakeFilterBlock turns it into the
// null that the system expects there.
const wchar_t kDefaultFilter[] = L" \r*.*";
const wchar_t kDspFilter[] = L"DSP Effect Selections (*.dspeffect)\r*.dspeffect";
const wchar_t kDspSaveTitle[] = L"Trevalo: Save DSP Effect Selections";

// Multiple selection needs the larger buffer, since the folder and all chosen names share it.
const size_t kMultiSelectUnits = 50000;  // 100000 bytes
const size_t kSingleUnits = 1000;        // 2000 bytes

// 0 until read; written atomically so that any thread may ask first.
uint32_t gMajorVersion = 0;

// Needs COM started on the calling thread. Cancelling makes Show fail, so it ends as false like an
// error, and the dialog is released on either way out.
bool PickFolderNew(XString& folder, const wchar_t* title, HWND owner) {
  IFileOpenDialog* dialog = nullptr;
  if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_ALL, IID_IFileOpenDialog,
                              reinterpret_cast<void**>(&dialog))) ||
      !dialog)
    return false;
  bool ok = false;
  FILEOPENDIALOGOPTIONS options = 0;
  if ((!title || SUCCEEDED(dialog->SetTitle(title))) && SUCCEEDED(dialog->GetOptions(&options)) &&
      SUCCEEDED(dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM)) &&
      SUCCEEDED(dialog->Show(owner))) {
    IShellItem* item = nullptr;
    if (SUCCEEDED(dialog->GetResult(&item)) && item) {
      wchar_t* path = nullptr;
      if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) && path) {
        folder = path;
        CoTaskMemFree(path);
        ok = true;
      }
      item->Release();
    }
  }
  dialog->Release();
  return ok;
}

// Unlike PickFolderNew, this ends the folder with a backslash. It relies on BrowseForFolder having
// emptied the folder: when the chosen item has no file-system path nothing is copied in, and the
// length test at the end then answers false.
bool PickFolderOld(XString& folder, const wchar_t* title, HWND owner) {
  wchar_t displayName[MAX_PATH] = {0};
  BROWSEINFOW info = {};
  info.hwndOwner = owner;
  info.pszDisplayName = displayName;
  info.lpszTitle = title;
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  PIDLIST_ABSOLUTE list = SHBrowseForFolderW(&info);
  if (!list) return false;
  wchar_t path[MAX_PATH] = {0};
  if (SHGetPathFromIDListW(list, path)) folder = path;
  AddBackslash(folder);
  IMalloc* shellAlloc = nullptr;
  // The item list was allocated by the shell and belongs to the caller, so it goes back through
  // the shell's own allocator.
  if (SUCCEEDED(SHGetMalloc(&shellAlloc)) && shellAlloc) {
    shellAlloc->Free(list);
    shellAlloc->Release();
  }
  return folder.GetLength() > 1;
}

}  // namespace

// Threads that ask at the same time may each run the query, which is harmless because they store
// the same number. The fallback is cached too, so a failed query is not repeated.
uint32_t GetWindowsMajorVersion() {
  uint32_t major = __atomic_load_n(&gMajorVersion, __ATOMIC_ACQUIRE);
  if (major) return major;
  OSVERSIONINFOW info = {};
  info.dwOSVersionInfoSize = sizeof info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  if (GetVersionExW(&info)) major = info.dwMajorVersion;
#pragma GCC diagnostic pop
  if (!major) major = 6;  // a failing query: assume a current system
  __atomic_store_n(&gMajorVersion, major, __ATOMIC_RELEASE);
  return major;
}

// Replaces the cached number and with it the picker BrowseForFolder uses: 5 selects the old one, 6
// the new one. Setting 0 makes the next GetWindowsMajorVersion ask the system again.
void SetWindowsMajorVersion(uint32_t major) {
  __atomic_store_n(&gMajorVersion, major, __ATOMIC_RELEASE);
}

bool BrowseForFolder(XString& folder, const wchar_t* title, HWND owner) {
  folder = L"";
  bool ok = GetWindowsMajorVersion() >= 6 ? PickFolderNew(folder, title, owner)
                                          : PickFolderOld(folder, title, owner);
  if (!ok) folder = L"";
  return ok;
}

// The entries of filters come first and filterEntry last; the default is used only when both give
// nothing. After the replacement, "Text\r*.txt" reads as the two strings "Text" and "*.txt", the
// pair the dialog wants.
bool MakeFilterBlock(XByteBuffer& block, const wchar_t* filterEntry, const XStringList* filters) {
  XStringList list;
  if (filters) list.AddList(*filters);
  if (filterEntry) list.Add(filterEntry);
  if (list.GetCount() == 0) list.Add(kDefaultFilter);
  list.ToBlock(block);
  if (!block.data) return false;
  wchar_t* units = reinterpret_cast<wchar_t*>(block.data);
  size_t n = (size_t)(block.size / sizeof(wchar_t));
  for (size_t i = 0; i < n; ++i)
    if (units[i] == L'\r') units[i] = 0;
  return true;
}

// With multiple selection the buffer holds either one full path or a folder followed by bare
// names. The parts "C:\Music", "a.wav" and "b.wav" give "C:\Music\a.wav" and "C:\Music\b.wav",
// while a single part is already complete.
void ReadOpenDialogResult(const wchar_t* buffer, size_t bufferUnits, bool multiSelect,
                          XStringList& paths) {
  paths.Clear();
  if (!buffer) return;
  if (!multiSelect) {
    paths.Add(buffer);
    return;
  }
  XStringList parts;
  parts.FromBlock(buffer, (int64_t)(bufferUnits * sizeof(wchar_t)));
  if (parts.GetCount() == 1) {
    paths.Add(parts[0]->GetText());
    return;
  }
  if (parts.GetCount() < 2) return;
  XString folder(*parts[0]);
  AddBackslash(folder);  // a drive root already ends with one
  for (int64_t i = 1; i < parts.GetCount(); ++i) {
    XString full(folder);
    full += *parts[i];
    paths.Add(full.GetText());
  }
}

// Acts only when GetExtension answers a lone dot. A dot is added unless the path already ends with
// one, so "take." becomes "take.dspeffect" without a second dot.
void CompleteDspSelectionsPath(XString& path) {
  XString ext;
  GetExtension(path, ext);
  if (ext != L".") return;
  if (path.GetAt(XSTR_LAST) != L'.') path += L".";
  path += L"dspeffect";
}

bool ShowOpenFileDialog(XStringList& paths, const wchar_t* title, uint32_t flags,
                        const wchar_t* filterEntry, const XStringList* filters,
                        const wchar_t* initialFolder, HWND owner) {
  // ReadOpenDialogResult splits the names at nulls, which is the Explorer-style layout; the
  // old-style dialog separates several names with spaces.
  flags |= OFN_EXPLORER;
  paths.Clear();
  XByteBuffer filterBlock;
  if (!MakeFilterBlock(filterBlock, filterEntry, filters)) return false;
  bool multi = (flags & OFN_ALLOWMULTISELECT) != 0;
  size_t units = multi ? kMultiSelectUnits : kSingleUnits;
  std::vector<wchar_t> file(units, 0);
  OPENFILENAMEW ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  // The structure keeps bare pointers, so filterBlock and file must live until the dialog has
  // returned.
  ofn.lpstrFilter = reinterpret_cast<const wchar_t*>(filterBlock.data);
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = (DWORD)units;
  ofn.lpstrInitialDir = initialFolder;
  ofn.lpstrTitle = title;
  ofn.Flags = flags;
  // False covers cancelling as well as failure, such as a selection too long for the buffer; paths
  // stays empty in both cases.
  if (!GetOpenFileNameW(&ofn)) return false;
  ReadOpenDialogResult(file.data(), units, multi, paths);
  return true;
}

bool ShowSaveDspSelectionsDialog(XString& path, HWND owner) {
  path = L"";
  XByteBuffer filterBlock;
  if (!MakeFilterBlock(filterBlock, kDspFilter, nullptr)) return false;
  std::vector<wchar_t> file(kSingleUnits, 0);
  OPENFILENAMEW ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = reinterpret_cast<const wchar_t*>(filterBlock.data);
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = (DWORD)kSingleUnits;
  ofn.lpstrTitle = kDspSaveTitle;
  // No default extension: the system would only take "dsp" of "dspeffect".
  ofn.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
  // On cancel or failure the path stays empty, as it was set at the start.
  if (!GetSaveFileNameW(&ofn)) return false;
  path = file.data();
  CompleteDspSelectionsPath(path);
  return true;
}
