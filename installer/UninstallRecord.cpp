// Writing the uninstall record and reading its names back.
#include "UninstallRecord.h"

#include <windows.h>

#include "InstallerState.h"
#include "PathMacros.h"
#include "Paths.h"
#include "Registry.h"
#include "RegistryRead.h"
#include "SetupPackage.h"
#include "SetupScript.h"
#include "TempFile.h"
#include "Text.h"
#include "XFile.h"

namespace {

// Leaves behind what a later uninstall needs, and reads it back. WriteUninstallRecord copies the
// running program and the setup script into the shared uninstall folder, then writes the registry
// entry whose command line names both. File names are built from the project name, so the way back
// works too: UninstallRecordPathFrom takes the record path out of a command line,
// ProjectFromRecordPath the project out of that path, and InstallFolderFromRegistry the install
// folder out of the entry. This flag limits the writing to one time until it is reset.
bool gRecordWritten = false;

void WriteEntry(const XString& copyPath, const XString& recordPath) {
  const InstallerState& state = Installer();
  XString key = UninstallKeyPath(state.projectName.GetText());
  const wchar_t* k = key.GetText();
  HKEY hklm = HKEY_LOCAL_MACHINE;
  RegWriteString(state.projectName.GetText(), L"DisplayName", hklm, k);
  if (!state.publisher.IsEmpty()) RegWriteString(state.publisher.GetText(), L"Publisher", hklm, k);
  if (!state.programVersion.IsEmpty())
    RegWriteString(state.programVersion.GetText(), L"DisplayVersion", hklm, k);
  RegWriteString(state.installFolder.GetText(), L"InstallLocation", hklm, k);
  RegWriteString(copyPath.GetText(), L"DisplayIcon", hklm, k);
  RegWriteDword(1, L"NoModify", hklm, k);
  RegWriteDword(1, L"NoRepair", hklm, k);
  RegWriteDword(uint32_t(state.totalSizeKiB), L"EstimatedSize", hklm, k);
  XString uninstall;
  // Both paths are quoted because the folder lies under Program Files, whose name has a blank.
  // UninstallRecordPathFrom parses this text again, so the option's spelling and the quotes must
  // stay in step with it.
  uninstall.Format(L"\"%s\" --uninstall=\"%s\"", copyPath.GetText(), recordPath.GetText());
  RegWriteString(uninstall.GetText(), L"UninstallString", hklm, k);
  // The value InstallFolderFromRegistry reads back; a rename here must be made there as well.
  RegWriteString(state.installFolder.GetText(), L"InstallTo", hklm, k);
}

void WriteRecordFile(const XString& recordPath) {
  XFile script;
  script.name = Installer().setup ? Installer().setup->ScriptPath() : XString();
  script.Open(GENERIC_READ, OPEN_EXISTING, false, true);
  if (!script.IsOpen()) return;
  XFile record;
  record.name = recordPath;
  record.Open(GENERIC_WRITE, CREATE_ALWAYS, false, false);
  if (!record.IsOpen()) return;
  XString line;
  bool replaceNext = false;
  while (script.ReadLine(line, false)) {
    if (replaceNext) line = Installer().installFolder;
    // Set after the replacement above, so just the one line that follows the heading is exchanged
    // for the folder of this install.
    replaceNext = line == L"[Install To]";
    record.WriteText(line.GetAnsi(), true);
  }
}

}  // namespace

XString UninstallKeyPath(const wchar_t* project) { return Cat(kUninstallKeyRoot, project); }

XString UninstallFolder() {
  XString folder(L"<Program Files>DalquistUninstall\\");
  ExpandPathMacros(folder);
  return folder;
}

XString UninstallRecordPath(const wchar_t* project) {
  XString path;
  path.Format(L"%sDalquistUninstall-%s.dat", UninstallFolder().GetText(), project);
  return path;
}

XString UninstallerCopyPath(const wchar_t* project) {
  return Cat(UninstallFolder(), L"Uninstall-", project, L".exe");
}

void ResetUninstallRecordWritten() { gRecordWritten = false; }

void WriteUninstallRecord() {
  if (!Installer().uninstallEnabled || gRecordWritten) return;
  gRecordWritten = true;
  wchar_t self[MAX_PATH * 4] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH * 4);
  XTempFile temporary;
  temporary.Create("Ins", nullptr, RunTempFolder().GetText());
  CopyFileW(self, temporary.path.GetText(), FALSE);
  CreateFolderTree(UninstallFolder());
  XString copyPath = UninstallerCopyPath(Installer().projectName.GetText());
  CopyFileW(temporary.path.GetText(), copyPath.GetText(), FALSE);
  XString recordPath = UninstallRecordPath(Installer().projectName.GetText());
  WriteRecordFile(recordPath);
  WriteEntry(copyPath, recordPath);
  if (Installer().saveInstallPath && !Installer().saveInstallPathName.IsEmpty()) {
    for (HKEY hive : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
      RegWriteString(Installer().installFolder.GetText(), Installer().saveInstallPathName.GetText(),
                     hive, L"Software\\Brenlow");
  }
}

XString UninstallRecordPathFrom(const wchar_t* textIn) {
  XString text(textIn), result;
  int at = text.Find(L"<uninstall>");
  // Positions count from 1, and 0 means not found; 11 and 12 are the lengths of the two markers.
  // With --uninstall="C:\a.dat" --silent the marker is at 1, the text from 13 starts at the quote,
  // and once that is dropped the closing quote is at 9, which leaves the 8 characters C:\a.dat.
  if (at) result = text.From(at + 11);
  if (result.IsEmpty() && (at = text.Find(L"--uninstall="))) result = text.From(at + 12);
  if (result.GetAt(1) == L'"') {
    // A quoted path ends at its closing quote: options such as "--silent"
    // may follow it.
    result.DropLeft(1);
    int close = result.FindChar(L'"');
    if (close) result = result.Left(close - 1);
    return result;
  }
  if (!result.IsEmpty() && result.GetAt(XSTR_LAST) == L'"') result.DropRight(1);
  return result;
}

XString ProjectFromRecordPath(const wchar_t* path) {
  XString name;
  GetNameWithoutExtension(XString(path), name);
  // The first dash ends the fixed prefix, so dashes in the project name survive:
  // "DalquistUninstall-My-App" gives "My-App".
  int dash = name.FindChar(L'-');
  return dash ? name.From(dash + 1) : name;
}

XString InstallFolderFromRegistry(const wchar_t* project) {
  XString folder =
      ReadExistingString(HKEY_LOCAL_MACHINE, UninstallKeyPath(project).GetText(), L"InstallTo");
  if (folder.IsEmpty()) folder = L"Q:\\invalid\\";
  AddBackslash(folder);
  return folder;
}
