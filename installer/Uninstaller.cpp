// The uninstaller's entry and worker.
#include "Uninstaller.h"

#include <objbase.h>
#include <shellapi.h>

#include "Elevation.h"
#include "FileInstall.h"
#include "InstallerMessages.h"
#include "InstallerState.h"
#include "InstallWorker.h"
#include "LibrarySearch.h"
#include "PathMacros.h"
#include "Paths.h"
#include "ProgressDialog.h"
#include "Registry.h"
#include "RunPrograms.h"
#include "ScriptRegistry.h"
#include "SetupScript.h"
#include "Text.h"
#include "UninstallRecord.h"
#include "UninstallWindow.h"

// Undoes an install by replaying its record. UninstallerMain needs administrator rights: without
// them it starts an elevated copy of itself and passes on that copy's exit code; with them it
// checks the record, sets the uninstall target and opens the window. The window runs
// UninstallWorker on its own thread, which runs the recorded actions, removes registry values,
// collects the files, spares those other projects list, and deletes the rest. The record, the
// uninstall key and the program itself go last. Install folder and target are shared through
// Installer(), and macro expansion depends on them.
void DropTrailingBackslash(XString& text) {
  if (!text.IsEmpty() && text.GetAt(XSTR_LAST) == L'\\') text.DropRight(1);
}

namespace {

bool HasExtension(const wchar_t* path, const wchar_t* a, const wchar_t* b = nullptr) {
  XString ext;
  GetExtension(XString(path), ext);
  return ext.CompareNoCase(a) == 0 || (b && ext.CompareNoCase(b) == 0);
}

}  // namespace

// A library that loads but lacks the export is left as it is; regsvr32 is tried only when loading
// fails, as it does for a library of the other bitness. The module is freed before returning,
// since a mapped file cannot be deleted afterwards.
void UnregisterLibrary(const wchar_t* path) {
  if (!HasExtension(path, L".dll", L".ocx")) return;
  HMODULE module = LoadInstalledLibrary(path);
  if (module) {
    typedef HRESULT(__stdcall * UnregisterFn)();
    UnregisterFn fn = reinterpret_cast<UnregisterFn>(
        reinterpret_cast<void*>(GetProcAddress(module, "DllUnregisterServer")));
    if (fn) fn();
    FreeLibrary(module);
    return;
  }
  XString command = Cat(L"\"<Windows>\\system32\\regsvr32.exe\" /u /s \"", path, L"\"");
  ExpandPathMacros(command);
  ExecuteCommandLine(command.GetText(), true);
}

void RemoveAppPath(const wchar_t* path) {
  if (!HasExtension(path, L".exe")) return;
  XString name;
  GetFileName(XString(path), name);
  XString parent(kAppPathsKey);
  // DeleteKeyTree takes the parent key and the child's name separately, so the parent goes in
  // without its closing backslash.
  DropTrailingBackslash(parent);
  DeleteKeyTree(HKEY_LOCAL_MACHINE, parent.GetText(), name.GetText());
}

void RemoveEmptyFolders(const wchar_t* folderText) {
  static const wchar_t* const kKept[] = {L"<System>",   L"<Windows>",        L"<Program Files>",
                                         L"<Startup>",  L"<Start Programs>", L"<DeskTop>",
                                         L"<QuickLaunch>", L"<MyDocuments>"};
  XString folder(folderText);
  DropTrailingBackslash(folder);
  // Three characters are a drive root such as "C:\". From "C:\Apps\Tool" the last backslash is at
  // 8, which leaves "C:\Apps"; the next is at 3, which leaves "C:" and ends the loop.
  while (folder.GetLength() > 3) {
    for (const wchar_t* macro : kKept) {
      XString kept(macro);
      ExpandPathMacros(kept);
      DropTrailingBackslash(kept);
      if (folder.CompareNoCase(kept.GetText()) == 0) return;
    }
    // The result needs no check: RemoveDirectoryW refuses a folder that has content, and the
    // parents, which still hold that folder, are then refused in turn.
    RemoveDirectoryW(folder.GetText());
    int slash = folder.ReverseFindChar(L'\\');
    if (!slash) return;
    folder = folder.Left(slash - 1);
  }
}

namespace {

XString Expanded(const XString& text) {
  XString out = text;
  ExpandPathMacros(out);
  return out;
}

void RunUninstallAction(const XString& program, const XString& parameters, HWND owner) {
  XString ext;
  GetExtension(program, ext);
  // Parameters force a command line even for other file types; a plain document is opened through
  // its default shell verb instead.
  if (ext.CompareNoCase(L".exe") == 0 || !parameters.IsEmpty()) {
    // Always quoted: an unquoted path with blanks would start another program.
    XString command = ProgramCommandLine(program.GetText(), parameters.GetText());
    if (!ExecuteCommandLine(command.GetText(), true)) {
      XString text;
      text.Format(L"Error whilst running '%s'.", program.GetText());
      InstallerMessage(owner, text.GetText(), MB_ICONERROR);
    }
  } else {
    ShellExecuteW(nullptr, nullptr, program.GetText(), nullptr, nullptr, SW_SHOWNORMAL);
  }
}

// Drops from the list every file that another installed project's record lists.
void KeepSharedFiles(XStringList& removal) {
  XString folder;
  GetFolder(Installer().uninstallRecordPath, folder);
  XString ownFolder = Installer().installFolder;
  XFolderScan scan(folder, L"DalquistUninstall-*.dat");
  while (scan.Next()) {
    // The own record lists every file about to be removed, so reading it here would keep them all.
    if (scan.found.CompareNoCase(Installer().uninstallRecordPath.GetText()) == 0) continue;
    XString project = ProjectFromRecordPath(scan.found.GetText());
    // The other script's macros must expand to that project's folder, not to this one's. The
    // setting is shared, so the own folder is put back afterwards. A project without a registry
    // entry gets the invalid folder, which matches no real file.
    SetInstallFolder(InstallFolderFromRegistry(project.GetText()));
    ScriptReader other(scan.found.GetText());
    XString line;
    while (other.Next(line)) {
      if (line != L"[CopyFile]") continue;
      // The first argument is not needed; the second is the destination. It is expanded and
      // stripped just as in UninstallWorker, or the two texts would not compare equal.
      other.Arg();
      XString destination = Expanded(other.Arg());
      StripVariantMarkers(destination);
      for (int64_t i = removal.GetCount() - 1; i >= 0; --i)
        if (removal[i]->CompareNoCase(destination.GetText()) == 0) {
          removal.RemoveAt(i);
          break;
        }
    }
    SetInstallFolder(ownFolder);
  }
  SetInstallFolder(ownFolder);
}

void RemoveFiles(const XStringList& removal, int32_t total) {
  // All libraries are unregistered before any file is deleted, because one may need another from
  // the list in order to load.
  for (int64_t i = 0; i < removal.GetCount(); ++i) UnregisterLibrary(removal[i]->GetText());
  for (int64_t i = 0; i < removal.GetCount(); ++i) {
    const XString& path = *removal[i];
    if (PathExists(path) && !DeleteFileRetry(path)) {
      MarkUninstallRestartRequired();
      // A file still in use is deleted by Windows at the next start; a null target means delete.
      MoveFileExW(path.GetText(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    }
    // Done even when the file was already gone, so its key and its empty folders do not stay
    // behind.
    RemoveAppPath(path.GetText());
    XString folder;
    RemoveEmptyFolders(GetFolder(path, folder).GetText());
    SetProgress(int32_t(i + 1), total);
  }
}

}  // namespace

uint32_t UninstallWorker(XEvent*, void* ownerWindow) {
  HWND owner = static_cast<HWND>(ownerWindow);
  // COM is started per thread; the call in UninstallerMain does not cover this one. Shell calls
  // and the libraries being unregistered may rely on it.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  XString recordPath = Expanded(Installer().uninstallRecordPath);
  {
    ScriptReader record(recordPath.GetText());
    if (record.IsOpen()) {
      // The same folders as the install: files under the 64-bit program
      // folder are found there again.
      SetUse64BitFolders(ScriptUses64BitFolders(recordPath.GetText(), Installer().isWow64 != 0));
      int32_t total = 0;
      XString line;
      while (record.Next(line)) {
        if (line == L"[CopyFile]") {
          ++total;
        } else if (line == L"[UninstallAction]") {
          // Actions run in this first pass, while the installed files still exist, since an action
          // may start one of them. Declarators are evaluated from left to right, so the program is
          // read before its parameters; as arguments of a single call their order would not be
          // fixed.
          XString program = Expanded(record.Arg()), parameters = Expanded(record.Arg());
          RunUninstallAction(program, parameters, owner);
        }
      }
      record.Rewind();
      XStringList removal;
      while (record.Next(line)) {
        if (line == L"[CopyFile]") {
          record.Arg();
          XString destination = Expanded(record.Arg());
          StripVariantMarkers(destination);
          // Several blocks may copy to the same destination; it is listed once.
          if (!removal.Contains(destination.GetText(), true)) removal.Add(destination);
        } else if (line == L"[CreateIcon]") {
          record.Arg();
          removal.Add(Expanded(record.Arg()));
          // Skips the two arguments after the shortcut path, so that Next does not take them for
          // headings.
          record.Arg();
          record.Arg();
        } else if (line == L"[Registry]") {
          XString hive = record.Arg(), key = Expanded(record.Arg()), type = record.Arg(),
                  name = record.Arg(), data = record.Arg();
          // An unknown hive word gives null, and the value is left alone.
          if (HKEY root = HiveFromWord(hive)) RemoveScriptValue(root, key, type, name, data);
        }
      }
      // Must come before RemoveFiles, which unregisters as well as deletes: a shared library has
      // to stay registered.
      KeepSharedFiles(removal);
      RemoveFiles(removal, total);
    }
  }
  DeleteFileW(recordPath.GetText());
  // With an empty name the path would be the Uninstall root itself, which holds the entries of
  // other programs.
  if (!Installer().projectName.IsEmpty()) {
    XString root(kUninstallKeyRoot);
    DropTrailingBackslash(root);
    DeleteKeyTree(HKEY_LOCAL_MACHINE, root.GetText(), Installer().projectName.GetText());
  }
  wchar_t self[MAX_PATH * 4] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH * 4);
  // A running program cannot delete its own file, so this is left to the next start of Windows.
  MoveFileExW(self, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  CoUninitialize();
  return 1;
}

namespace {

// Whether the record can be opened for reading; otherwise the user hears of
// it (unless the run is silent): nothing would be removed.
bool RecordReadable(const XString& recordPath) {
  XString path = Expanded(recordPath);
  // The temporary reader is gone at the end of this test; the worker opens the record anew.
  if (!path.IsEmpty() && ScriptReader(path.GetText()).IsOpen()) return true;
  if (!Installer().silent) {
    XString text;
    text.Format(L"Unable to read the uninstall record '%s'.\r\n\r\nNothing was removed.",
                path.GetText());
    InstallerMessage(nullptr, text.GetText(), MB_ICONERROR);
  }
  return false;
}

}  // namespace

int UninstallerMain(const wchar_t* arguments) {
  SetCaption(L"UnInstaller");
  XString args(arguments);
  if (HasAdminRights()) {
    XString recordPath = UninstallRecordPathFrom(arguments);
    if (!RecordReadable(recordPath)) return 1;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    XString project = ProjectFromRecordPath(recordPath.GetText());
    SetUninstallTarget(recordPath, project, InstallFolderFromRegistry(project.GetText()));
    UninstallWindow::Run(args.Find(L"--sayonrebootruninst") != 0);
    CoUninitialize();
    return 0;
  }
  // The marker is added below when the elevated copy is started. A copy that has it and still
  // lacks rights stops here instead of starting yet another.
  if (args.Find(L"--IsElevated")) {
    InstallerMessage(nullptr,
                     L"Uninstaller requires Administrator rights, change this account to an "
                     L"Administrator, then retry the uninstall.",
                     MB_ICONERROR);
    return 1;
  }
  ProgressDialog waiting;
  waiting.Show(L"Processing Installer");
  const OSVERSIONINFOW& v = GetWindowsVersion();
  // Versions 5.1 and 5.2 are Windows XP and Server 2003, which ask for another user's account
  // instead of showing a consent prompt.
  if (v.dwMajorVersion == 5 && (v.dwMinorVersion == 1 || v.dwMinorVersion == 2))
    InstallerMessage(nullptr,
                     L"Uninstaller requires Administrator rights, on the next page shown, select "
                     L"'The Following User' and choose the Administrator user.",
                     MB_ICONINFORMATION);
  XString parameters;
  // The original arguments follow the marker unchanged, so the copy finds "--uninstall=" by
  // searching the text as usual.
  parameters.Format(L"--IsElevated %s", arguments);
  // The elevated copy's exit code tells whether anything could be removed.
  DWORD code = 1;
  RunElevatedAndWait(GetOwnProgramPath().GetText(), parameters.GetText(), nullptr,
                     waiting.Window(), &code);
  return int(code);
}
