// The script's pre-scan.
#include "SetupScript.h"

#include "InstallerMessages.h"
#include "InstallerState.h"
#include "PathMacros.h"
#include "Paths.h"
#include "PayloadArchive.h"
#include "Registry.h"
#include "RegistryRead.h"
#include "SetupPackage.h"
#include "Shortcuts.h"
#include "Text.h"
#include "UninstallRecord.h"

// Reads the script as plain lines: a bracketed line names a section, and Arg takes the lines after
// it in their written order. PreScanScript makes one pass that fills the installer state; a later
// source of the install folder replaces an earlier one, and ApplyInstallToOption runs after each
// so that the command line wins. Total size, an earlier install's folder and the 64-bit choice are
// settled after the pass, before the macros are expanded.
ScriptReader::ScriptReader(const wchar_t* path) {
  file_.name = path;
  file_.Open(GENERIC_READ, OPEN_EXISTING, false, true);
}

// A file that could not be opened reads like one without lines.
bool ScriptReader::Next(XString& line) { return file_.IsOpen() && file_.ReadLine(line, false); }

XString ScriptReader::Arg() {
  XString line;
  if (!Next(line)) line = L"";
  return line;
}

void ScriptReader::Rewind() {
  if (file_.IsOpen()) file_.Seek(0);
}

void ApplyInstallToOption(XString& folderText) {
  const XString& args = Installer().arguments;
  int at = args.Find(L"<installto>");
  if (at) {
    folderText = args.From(at + 11);
  } else if ((at = args.Find(L"--installto"))) {
    // Both spellings of the option have 11 characters, so at + 11 is the first character behind
    // it. From --installto="D:\App" that leaves ="D:\App", which loses the equals sign and both
    // quotes and becomes D:\App.
    XString value = args.From(at + 11);
    if (value.GetAt(1) == L'=') value.DropLeft(1);
    if (value.GetAt(1) == L'"') value.DropLeft(1);
    if (!value.IsEmpty() && value.GetAt(XSTR_LAST) == L'"') value.DropRight(1);
    folderText = value;
  }
  // Runs without the option too: callers change folderText and count on this call to store it.
  SetInstallFolder(folderText);
}

bool CheckWindowsRequirement(int64_t n) {
  XString requirement;
  if (n == 4) {
    SetUse64BitFolders(true);
    if (!Installer().isWow64) requirement = L"64 bit";
  }
  if (requirement.IsEmpty()) return true;
  XString text;
  text.Format(L"This install requires Windows %s or above.", requirement.GetText());
  InstallerMessage(nullptr, text.GetText(), MB_ICONERROR | MB_TOPMOST);
  return false;
}

XString ReadOldVersion(const wchar_t* recordPath) {
  XString version(L"[Unkonwn]"), line;
  ScriptReader record(recordPath);
  while (record.Next(line))
    if (line == L"[ProgramVersion]") {
      record.Next(version);
      break;
    }
  return version;
}

namespace {

const wchar_t kRememberKey[] = L"Software\\Brenlow";

// The folder an earlier install of the project was made to, from the record
// its uninstall entry names; empty when there is none.
void TakeEarlierInstallFolder(XString& folderText) {
  XString uninstall = ReadExistingString(
      HKEY_LOCAL_MACHINE, UninstallKeyPath(Installer().projectName.GetText()).GetText(),
      L"UninstallString");
  if (uninstall.IsEmpty()) return;
  ScriptReader record(UninstallRecordPathFrom(uninstall.GetText()).GetText());
  XString line;
  while (record.Next(line))
    if (line == L"[Install To]") {
      // The loop goes on after this, so with several such sections the last one counts.
      folderText = record.Arg();
      ApplyInstallToOption(folderText);
    }
}

}  // namespace

bool PreScanScript(XString& folderText) {
  XStringList destinations;
  uint64_t bytes = 0;
  bool located = false;
  PayloadArchive* archive = Installer().setup ? Installer().setup->archive : nullptr;
  {
    ScriptReader script(Installer().setup ? Installer().setup->ScriptPath().GetText() : L"");
    XString line;
    while (script.Next(line)) {
      if (line == L"[Project Name]") {
        SetProject(script.Arg());
      } else if (line == L"[ProgramVersion]") {
        SetProgramVersion(script.Arg());
      } else if (line == L"[Install To]") {
        folderText = script.Arg();
        SetInstallFolder(folderText);
        ApplyInstallToOption(folderText);
      } else if (line == L"[UninstallSettings]") {
        SetPublisher(script.Arg());
      } else if (line == L"[SaveInstallPath]") {
        XString valueName = script.Arg();
        SetSaveInstallPath(valueName);
        if (!valueName.IsEmpty()) {
          XString remembered = RegReadString(valueName.GetText(),
                                             HKEY_CURRENT_USER, kRememberKey);
          if (!remembered.IsEmpty()) {
            folderText = remembered;
            ApplyInstallToOption(folderText);
            // Keeps TakeEarlierInstallFolder from replacing this folder after the pass.
            located = true;
          }
        }
      } else if (line == L"[LocateInstall]") {
        XString target, folder;
        if (LocateInstallFromShortcut(script.Arg().GetText(), target) && !target.IsEmpty()) {
          folderText = GetFolder(target, folder);
          ApplyInstallToOption(folderText);
          located = true;
        }
      } else if (line == L"[CopyFile]") {
        // Declarators are evaluated from left to right, so entry gets the first line and
        // destination the second; as two arguments of one call their order would not be fixed.
        XString entry = script.Arg(), destination = script.Arg();
        PayloadEntry found;
        // An entry the archive lacks adds nothing to the size, but its destination still counts in
        // the 64-bit test.
        if (archive && archive->Find(entry.GetText(), &found)) bytes += found.size;
        destinations.Add(destination);
      } else if (line == L"[NoUnInstall]") {
        DisableUninstall();
      } else if (line == L"[NoOfferUninstallOld]") {
        DisableOfferUninstallOld();
      } else if (line == L"[Windows Version]") {
        if (!CheckWindowsRequirement(script.Arg().ToInt())) return false;
      }
    }
  }
  SetTotalSizeKiB(bytes / 1024);
  if (!located) TakeEarlierInstallFolder(folderText);
  // Must come before the macro expansion below, because this choice decides which folders the
  // macros name.
  if (Installer().isWow64 && EveryProgramHas64BitTwin(destinations)) SetUse64BitFolders(true);
  folderText = Installer().installFolder;
  ExpandPathMacros(folderText);
  SetInstallFolder(folderText);
  return true;
}

// Applies the two 64-bit tests of PreScanScript without calling its setters. A "[Windows Version]"
// of 4 decides alone, even when windows64Host is false.
bool ScriptUses64BitFolders(const wchar_t* scriptPath, bool windows64Host) {
  ScriptReader script(scriptPath);
  XStringList destinations;
  XString line;
  bool windows64 = false;
  while (script.Next(line)) {
    if (line == L"[Windows Version]") {
      if (script.Arg().ToInt() == 4) windows64 = true;
    } else if (line == L"[CopyFile]") {
      // The entry's name is read and dropped, so that the next Arg is the destination.
      script.Arg();
      destinations.Add(script.Arg());
    }
  }
  return windows64 || (windows64Host && EveryProgramHas64BitTwin(destinations));
}
