// Installing files and registering libraries.
#include "FileInstall.h"

#include "InstallerMessages.h"
#include "InstallerState.h"
#include "LibrarySearch.h"
#include "PathMacros.h"
#include "Paths.h"
#include "PayloadArchive.h"
#include "Registry.h"
#include "RunPrograms.h"
#include "SetupPackage.h"
#include "SystemLibraries.h"
#include "TempFile.h"
#include "Text.h"

#include <vector>

// Puts files from the payload archive in place, then registers libraries and application paths.
// InstallFile unpacks an entry to a temporary file, compares its version with that of the file
// already there, and copies it unless it is older; a destination in use is swapped at the next
// restart instead. Libraries that pass through are collected in one shared list, which
// RegisterDlls works off and empties, so it has to run after the files are installed.
bool operator==(const FileVersion& a, const FileVersion& b) {
  return a.major == b.major && a.minor == b.minor;
}
bool operator<(const FileVersion& a, const FileVersion& b) {
  return a.major < b.major || (a.major == b.major && a.minor < b.minor);
}

// A file without a readable version resource gives the untouched default FileVersion, not an
// error; CopyIntoPlace tests the old version with IsZero for that case.
FileVersion GetFileVersion(const wchar_t* path) {
  FileVersion v;
  DWORD size = SystemFileVersionInfoSize(path);
  if (size < 2) return v;
  std::vector<uint8_t> block(size);
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (!SystemFileVersionInfo(path, size, block.data()) ||
      !SystemVersionValue(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) || !fixed ||
      length < sizeof(VS_FIXEDFILEINFO))
    return v;
  v.major = fixed->dwFileVersionMS;
  v.minor = fixed->dwFileVersionLS;
  return v;
}

// Windows carries out the delayed operations in the order they were registered, so the delete must
// come before the rename, which would otherwise find its target name taken. The staged copy sits
// beside the destination because a delayed move cannot cross volumes.
bool ReplaceFileAtReboot(const wchar_t* source, const wchar_t* destination) {
  XString staged = Cat(destination, L"-BNWTMP");
  if (!CopyFileW(source, staged.GetText(), FALSE)) return false;
  if (!MoveFileExW(destination, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) return false;
  if (!MoveFileExW(staged.GetText(), destination, MOVEFILE_DELAY_UNTIL_REBOOT)) return false;
  MarkRestartRequired();
  return true;
}

namespace {

bool IsInUse(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
         error == ERROR_USER_MAPPED_FILE;
}

bool IsLibrary(const XString& path) {
  XString ext;
  GetExtension(path, ext);
  return ext.CompareNoCase(L".dll") == 0 || ext.CompareNoCase(L".ocx") == 0;
}

// Copies the unpacked file over the destination until it is in place, in use,
// or the user gives up.
void CopyIntoPlace(const XString& unpacked, const XString& destination, const FileVersion& oldV,
                   const FileVersion& newV, bool& abort, HWND owner) {
  for (;;) {
    // CopyFileW fails with access denied on a read-only or hidden destination, so the attributes
    // are reset before each try.
    SetFileAttributesW(destination.GetText(), FILE_ATTRIBUTE_NORMAL);
    if (CopyFileW(unpacked.GetText(), destination.GetText(), FALSE)) return;
    DWORD error = GetLastError();
    if (IsInUse(error)) {
      // The same version already running stays; any other is swapped at restart.
      if ((oldV.IsZero() || !(oldV == newV)) &&
          !ReplaceFileAtReboot(unpacked.GetText(), destination.GetText()))
        InstallerMessage(owner,
                         L"Unable to replace file(s) in use, uninstall existing version, restart "
                         L"Windows and reinstall.",
                         MB_OK);
      return;
    }
    XString text;
    text.Format(L"Cannot install '%s', disk may be full.", destination.GetText());
    // Cancel is the default button, and any answer but Retry gives up and sets abort for the
    // caller.
    if (InstallerMessage(owner, text.GetText(), MB_RETRYCANCEL | MB_ICONERROR | MB_DEFBUTTON2) !=
        IDRETRY) {
      abort = true;
      return;
    }
  }
}

}  // namespace

void InstallFile(const wchar_t* entryName, const wchar_t* destinationText, bool& abort,
                 HWND owner) {
  abort = false;
  XString destination(destinationText), entry(entryName), folder;
  ExpandPathMacros(destination);
  ExpandPathMacros(entry);
  // CopyFileW does not create folders, so the whole path must exist before the copy.
  CreateFolderTree(GetFolder(destination, folder));
  XTempFile unpacked;
  unpacked.Create("Ins", nullptr, RunTempFolder().GetText());
  PayloadArchive* archive = Installer().setup ? Installer().setup->archive : nullptr;
  if (!archive || !archive->Extract(entry.GetText(), unpacked.path.GetText())) {
    InstallerMessage(owner,
                     L"Unable to extract a file from install, possibly your security software is "
                     L"blocking the install.",
                     MB_ICONERROR);
    abort = true;
    return;
  }
  FileVersion newV = GetFileVersion(unpacked.path.GetText());
  FileVersion oldV = GetFileVersion(destination.GetText());
  // Equal versions are copied again, which repairs a damaged file; only an older one is held back.
  // With 1.3 installed, an unpacked 1.2 leaves it alone.
  if (!(newV < oldV)) CopyIntoPlace(unpacked.path, destination, oldV, newV, abort, owner);
  // A destination that kept its newer file is queued as well, so it gets registered all the same.
  if (!abort) QueueForRegistration(destination.GetText());
}

// The list is built on first use and shared by every caller, so entries pile up until RegisterDlls
// clears it.
XStringList& DllRegistrationList() {
  static XStringList list;
  return list;
}

void QueueForRegistration(const wchar_t* path) {
  // Only .dll and .ocx paths are taken, in any letter case; callers can pass every file they
  // install.
  if (IsLibrary(XString(path))) DllRegistrationList().Add(path);
}

void RegisterDlls() {
  XStringList& list = DllRegistrationList();
  for (int64_t i = 0; i < list.GetCount(); ++i) {
    XString path = *list[i];
    HMODULE module = LoadInstalledLibrary(path.GetText());
    if (module) {
      typedef HRESULT(__stdcall * RegisterFn)();
      RegisterFn fn = reinterpret_cast<RegisterFn>(
          reinterpret_cast<void*>(GetProcAddress(module, "DllRegisterServer")));
      // A library without this export has nothing to register and is skipped.
      if (fn) fn();
      FreeLibrary(module);
    } else {
      // A library that does not load into this process is handed to regsvr32, a process of its
      // own. /s keeps it from showing message boxes, and the quotes hold paths with blanks
      // together.
      XString command = Cat(L"\"<Windows>\\system32\\regsvr32.exe\" /s \"", path.GetText(), L"\"");
      ExpandPathMacros(command);
      ExecuteCommandLine(command.GetText(), true);
    }
  }
  // Emptied so that a later call does not register the same libraries again.
  list.Clear();
}

// For C:\App\tool.exe the key ends in tool.exe, holds the full path under the null value name and
// the folder as "Path". Windows looks here when a program is started by its bare name. Anything
// but an .exe is ignored.
void RegisterAppPath(const wchar_t* destinationText) {
  XString destination(destinationText), ext, name, folder;
  ExpandPathMacros(destination);
  GetExtension(destination, ext);
  if (ext.CompareNoCase(L".EXE") != 0) return;
  GetFileName(destination, name);
  GetFolder(destination, folder);
  AddBackslash(folder);
  XString key = Cat(kAppPathsKey, name.GetText());
  RegWriteString(destination.GetText(), nullptr, HKEY_LOCAL_MACHINE, key.GetText());
  RegWriteString(folder.GetText(), L"Path", HKEY_LOCAL_MACHINE, key.GetText());
}
