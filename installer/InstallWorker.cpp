// The install worker.
#include "InstallWorker.h"

#include "Exchange.h"
#include "FileInstall.h"
#include "InstallerMessages.h"
#include "InstallerState.h"
#include "PathMacros.h"
#include "Paths.h"
#include "PayloadArchive.h"
#include "Registry.h"
#include "RegistryRead.h"
#include "RunPrograms.h"
#include "ScriptRegistry.h"
#include "SetupPackage.h"
#include "SetupScript.h"
#include "Shortcuts.h"
#include "TempFile.h"
#include "Text.h"
#include "UninstallRecord.h"

#include <objbase.h>

// The worker fills this list and the one below, and the window reads them after the worker has
// ended. The finish thread starts once the check marks are stored, so the threads take turns
// without a lock.
XOwnedList<IconOption>& IconOptions() {
  static XOwnedList<IconOption> list;
  return list;
}
XOwnedList<RunOption>& RunOptions() {
  static XOwnedList<RunOption> list;
  return list;
}

bool OptionalLabel(const XString& optionLine, XString& label) {
  if (!optionLine.Find(L"Optional - ")) return false;
  // "Optional - " is 11 characters long and From counts from 1, so "Optional - Desktop icon" gives
  // "Desktop icon". The cut is at a fixed place, so the mark is expected at the start of the line.
  // On false, label is left as it was.
  label = optionLine.From(12);
  return true;
}

HKEY HiveFromWord(const XString& word) {
  if (word == L"HKCR") return HKEY_CLASSES_ROOT;
  if (word == L"HKCU") return HKEY_CURRENT_USER;
  if (word == L"HKLM") return HKEY_LOCAL_MACHINE;
  if (word == L"HKCC") return HKEY_CURRENT_CONFIG;
  if (word == L"HKU") return HKEY_USERS;
  return nullptr;
}

namespace {

// Without a parent to hand it to (no exchange file) the write happens here.
bool HandToParent(const wchar_t* tag, const XString& name, const XString& key,
                  const XString& data) {
  if (Installer().exchangeFilePath.IsEmpty()) return false;
  // The order tag, name, key, data is the layout of the record, so the code that processes the
  // exchange file depends on it.
  XStringList record;
  record.Add(tag);
  record.Add(name);
  record.Add(key);
  record.Add(data);
  WriteExchangeRecord(record);
  return true;
}

// The data of a BINARY command names an archive entry. It is unpacked to a temporary file and read
// back into memory, because the value is written from one block of bytes.
void WriteBinary(HKEY hive, const XString& key, const XString& name, const XString& entry,
                 HWND owner) {
  XTempFile temporary;
  temporary.Create("Ins", nullptr, RunTempFolder().GetText());
  PayloadArchive* archive = Installer().setup ? Installer().setup->archive : nullptr;
  if (!archive || !archive->Extract(entry.GetText(), temporary.path.GetText())) {
    XString text;
    text.Format(L"Unable to extract '%s'", entry.GetText());
    InstallerMessage(owner, text.GetText(), MB_ICONERROR);
    return;
  }
  XFile file;
  file.name = temporary.path;
  file.Open(GENERIC_READ, OPEN_EXISTING, false, true);
  uint64_t size = file.GetSize();
  std::string bytes(size_t(size), '\0');
  // An empty entry skips the read and is written as a value of 0 bytes; a short read writes
  // nothing rather than a cut value.
  if (size && file.Read(&bytes[0], uint32_t(size)) < size) return;
  file.Close();
  WriteScriptValue(hive, key, name, REG_BINARY, bytes.data(), uint32_t(size));
}

}  // namespace

// An unknown hive word makes the command do nothing. Macros are expanded in the key for each type,
// but in the data for strings alone: a BINARY entry name and a DWORD number are used as written.
void ApplyRegistryCommand(const XString& hiveWord, const XString& keyText, const XString& type,
                          const XString& name, const XString& dataText, HWND owner) {
  HKEY hive = HiveFromWord(hiveWord);
  if (!hive) return;
  XString key = keyText, data = dataText;
  ExpandPathMacros(key);
  if (type == L"BINARY") {
    WriteBinary(hive, key, name, data, owner);
  } else if (type == L"DWORD") {
    // The elevated process may run under another account, whose HKEY_CURRENT_USER is not that of
    // the user who started the setup. The parent, still in the user's account, does the write
    // instead.
    if (hive == HKEY_CURRENT_USER && HandToParent(kTagHkcuDword, name, key, data)) return;
    // Keeps the low 32 bits: a result of -1 is stored as 0xFFFFFFFF.
    uint32_t value = uint32_t(uint64_t(data.ToInt()));
    WriteScriptValue(hive, key, name, REG_DWORD, &value, sizeof value);
  } else {
    ExpandPathMacros(data);
    if (hive == HKEY_CURRENT_USER && HandToParent(kTagHkcuString, name, key, data)) return;
    // The size is in bytes and includes the closing null: "abc" takes (3 + 1) * 2 = 8.
    WriteScriptValue(hive, key, name, REG_SZ, data.GetText(),
                     uint32_t((data.GetLength() + 1) * sizeof(wchar_t)));
  }
}

namespace {

// The old-version question; false when the install must end.
bool OfferUninstallOld(HWND owner) {
  // An older version is recognised by its uninstall command under the project's name. Without one
  // there is nothing to ask and the install goes on.
  XString uninstall = ReadExistingString(
      HKEY_LOCAL_MACHINE, UninstallKeyPath(Installer().projectName.GetText()).GetText(),
      L"UninstallString");
  if (uninstall.IsEmpty()) return true;
  XString record = UninstallRecordPathFrom(uninstall.GetText());
  XString question;
  question.Format(L"Setup has detected an existing version of %s.\r\n\r\n",
                  Installer().projectName.GetText());
  if (!Installer().programVersion.IsEmpty())
    question += Cat(L"  Installing Version: ", Installer().programVersion.GetText(),
                    L"\r\n  Existing Version: ", ReadOldVersion(record.GetText()).GetText(),
                    L"\r\n\r\n");
  question += L"Uninstall existing before installing new? (Cancel to exit, leaving existing "
              L"version).";
  // Cancel ends the install, No goes on and leaves the older version in place, and Yes runs its
  // uninstall command first.
  int answer = InstallerMessage(owner, question.GetText(), MB_YESNOCANCEL | MB_ICONQUESTION);
  if (answer == IDCANCEL) return false;
  if (answer == IDYES) {
    // The extra switch goes in front of "--uninstall="; a command line without that text is run
    // unchanged.
    uninstall.Replace(L"--uninstall=", L"--sayonrebootruninst --uninstall=");
    ExecuteCommandLine(uninstall.GetText(), true);
    Sleep(4000);
    // Looked at after the uninstall command and the pause. When the event is set the install ends
    // here, so that no files are copied ahead of a restart.
    if (IsSignalled(&RebootEvent())) return false;
  }
  return true;
}

void ShowScriptMessage(const XString& textIn, const XString& kind, HWND owner) {
  XString text = textIn;
  ExpandPathMacros(text);
  // The script writes a line break as the two characters backslash and n.
  text.Replace(L"\\n", L"\r\n");
  UINT style = MB_OK;
  // A kind not listed here gets a plain box with OK.
  if (kind == L"Warning") style |= MB_ICONWARNING;
  else if (kind == L"Information") style |= MB_ICONINFORMATION;
  else if (kind == L"Question") style |= MB_ICONQUESTION;
  else if (kind == L"Error") style |= MB_ICONERROR;
  if (kind == L"QuestionYesNo") {
    // No ends the script: the install is then reported as incomplete.
    if (InstallerMessage(owner, text.GetText(), MB_YESNO | MB_ICONQUESTION) == IDNO)
      MarkScriptStopped();
    return;
  }
  InstallerMessage(owner, text.GetText(), style);
}

// The state of one pass through the script. The counting pass fills total and destinations before
// the first action runs; failed, once set, ends the loop in InstallWorker.
struct WorkerRun {
  HWND owner;
  XEvent* stop;
  XStringList destinations;
  int32_t total = 0;
  int32_t copied = 0;
  bool failed = false;
};

// Performs one command and takes its arguments from the reader in script order. A line that
// matches no command does nothing.
void RunScriptLine(WorkerRun& run, ScriptReader& script, const XString& line) {
  if (line == L"[Action]") {
    SetCurrentAction(script.Arg().GetText());
  } else if (line == L"[CopyFile]") {
    // Declarators in one declaration are evaluated from left to right, so the calls follow the
    // script's order. As arguments of a single function call they would have no fixed order.
    XString entry = script.Arg(), destination = script.Arg();
    // Counted before the variant is chosen, so that a line passed over still moves the progress
    // and the last one reaches the total.
    ++run.copied;
    SetProgress(run.copied, run.total);
    if (SelectFileVariant(destination, run.destinations, Installer().isWow64 != 0)) {
      bool abort = false;
      InstallFile(entry.GetText(), destination.GetText(), abort, run.owner);
      if (abort) {
        RequestAbort();
        run.failed = true;
        return;
      }
      CountInstalledFile();
      RegisterAppPath(destination.GetText());
    }
  } else if (line == L"[CreateIcon]") {
    XString target = script.Arg(), shortcut = script.Arg(), arguments = script.Arg(),
            option = script.Arg(), label;
    if (OptionalLabel(option, label)) {
      // A silent run has nobody to choose, so an optional icon is dropped, not created.
      if (Installer().silent) return;
      IconOption* o = IconOptions().AddNew();
      o->label = label;
      o->shortcutPath = shortcut;
      o->targetPath = target;
      o->arguments = arguments;
      return;
    }
    ShortcutDescription d;
    d.target = target;
    d.arguments = arguments;
    XString folder;
    d.workingFolder = GetFolder(target, folder);
    d.mask = 0x0A;
    CreateShortcut(shortcut.GetText(), d);
  } else if (line == L"[RunAndWaitFile]" || line == L"[RunFile]") {
    // The record is written before the program gets its turn, so the files copied so far can be
    // removed even if the run goes no further.
    if (run.copied > 0) WriteUninstallRecord();
    XString program = script.Arg(), parameters = script.Arg(), option = script.Arg(), label;
    bool wait = line == L"[RunAndWaitFile]";
    if (OptionalLabel(option, label)) {
      if (Installer().silent) return;
      RunOption* o = RunOptions().AddNew();
      o->label = label;
      o->programPath = program;
      o->parameters = parameters;
      o->wait = wait ? 1 : 0;
      return;
    }
    RunSetupFile(program.GetText(), parameters.GetText(), wait, run.copied > 0, run.owner);
  } else if (line == L"[Message]") {
    // In a silent run a yes/no question is passed over as well, and so cannot stop the script.
    if (Installer().silent) return;
    XString text = script.Arg(), kind = script.Arg();
    ShowScriptMessage(text, kind, run.owner);
    if (Installer().scriptStopped) run.failed = true;
  } else if (line == L"[Registry]") {
    XString hive = script.Arg(), key = script.Arg(), type = script.Arg(), name = script.Arg(),
            data = script.Arg();
    ApplyRegistryCommand(hive, key, type, name, data, run.owner);
  }
}

}  // namespace

// Reads the script twice: once to count the files and collect their destinations, then again to
// perform the commands. RequestAbort marks the outcome on the early ways out, and InstallSucceeded
// gives the result.
uint32_t InstallWorker(XEvent* stopEvent, void* ownerWindow) {
  WorkerRun run;
  run.owner = static_cast<HWND>(ownerWindow);
  run.stop = stopEvent;
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (Installer().offerUninstallOld && !Installer().silent && !OfferUninstallOld(run.owner)) {
    RequestAbort();
    CoUninitialize();
    return 0;
  }
  {
    ScriptReader script(Installer().setup ? Installer().setup->ScriptPath().GetText() : L"");
    XString line;
    while (script.Next(line))
      if (line == L"[CopyFile]") {
        ++run.total;
        // The entry name comes first and is of no use here; reading it brings the reader to the
        // destination. SelectFileVariant needs the whole list before the first file is chosen.
        script.Arg();
        run.destinations.Add(script.Arg());
      }
    script.Rewind();
    while (!run.failed && script.Next(line)) {
      // A stop is noticed between two lines, so the command under way is finished first. The stop
      // event may be null.
      if ((stopEvent && IsSignalled(stopEvent)) || Installer().abortRequested) {
        RequestAbort();
        run.failed = true;
        break;
      }
      RunScriptLine(run, script, line);
    }
  }
  if (!run.failed) {
    SetCurrentAction(L"Registering Dlls");
    // Registration waits for the last line, so a library that loads another one finds it already
    // copied.
    RegisterDlls();
  }
  CoUninitialize();
  return InstallSucceeded() ? 1 : 0;
}
