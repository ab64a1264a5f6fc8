// The main program's entry: the process-wide objects built before it, the
// order in which a run shows its windows, the debug mode that collects the
// encoder slots' log lines, and the watcher that shows and removes that log
// once the converting copy has ended.
#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include "CodecSettings.h"
#include "CommandLine.h"
#include "ConversionWindow.h"
#include "OpenFileDialog.h"
#include "OptionsWindow.h"
#include "OptionString.h"
#include "Paths.h"
#include "Handle.h"
#include "Process.h"
#include "ProductCaption.h"
#include "ShellOpen.h"
#include "TempFile.h"
#include "Registry.h"
#include "XFile.h"

namespace {

constexpr const wchar_t* kDebugWatchOption = L"DebugWatch";
constexpr const wchar_t* kDebugFileOption = L"DebugFile";

// Windows Sockets exist before the entry and are cleaned up after it. COM,
// the taskbar message and the common controls come with the first window:
// each sets up the window system's driver (COM's apartment has a window of
// its own), which a conversion started from the command line does once its
// first jobs are out.
class ProcessObjects {
 public:
  ProcessObjects() {
    WSADATA data;
    started_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }
  ~ProcessObjects() {
    if (started_) WSACleanup();
  }

  // Once, before the first window or shell call; the id of "TaskbarButtonCreated".
  uint32_t StartWindowing() {
    if (windowing_) return taskbarButtonCreatedMessage_;
    windowing_ = true;
    comStarted_ = SUCCEEDED(CoInitialize(nullptr));
    taskbarButtonCreatedMessage_ = RegisterWindowMessageW(L"TaskbarButtonCreated");
    INITCOMMONCONTROLSEX icc = {sizeof icc, 0xFF};
    InitCommonControlsEx(&icc);
    return taskbarButtonCreatedMessage_;
  }
  // At the end of the entry, when every COM object is gone.
  void StopWindowing() {
    if (comStarted_) CoUninitialize();
    comStarted_ = false;
  }

 private:
  bool started_ = false;
  bool windowing_ = false;
  bool comStarted_ = false;
  uint32_t taskbarButtonCreatedMessage_ = 0;
};

ProcessObjects processObjects;

// Runs the conversion window over the list with the chosen codec entry.
void RunConversionWindow(SourceFileList& list, const XString& codecEntry) {
  ConversionRunValues values;
  values.codecEntry = codecEntry;
  values.extraNamingTags = &NamingExtraTags();
  frmConverting window(list, values);
  // A short list's first children start while the window is being made.
  window.StartAhead();
  window.SetTaskbarButtonCreatedMessage(processObjects.StartWindowing());
  window.ShowModal();
}

// The watcher acts only on a log that a converting copy made: a "DBG*.TXT"
// file directly in the user's temporary folder. Anything else named on a
// command line (a document, a folder, a link) is neither opened nor deleted.
bool IsOwnDebugLog(const XString& path) {
  if (path.IsEmpty() || !IsInTempFolder(path)) return false;
  XString folder, name;
  GetFolder(path, folder);
  GetFileName(path, name);
  XString temp = GetTempFolder();
  AddBackslash(folder);
  AddBackslash(temp);
  if (folder.CompareNoCase(temp.GetText()) != 0) return false;
  if (name.CompareNoCase(L"DBG", 3) != 0) return false;
  if (name.GetLength() < 7 || name.Right(4).CompareNoCase(L".TXT") != 0) return false;
  XString longPath;
  MakeLongPath(longPath, path, 248);
  const DWORD attributes = GetFileAttributesW(longPath.GetText());
  if (attributes == INVALID_FILE_ATTRIBUTES) return true;  // nothing to open or delete
  return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

}  // namespace

// Waits until the converting copy's named event is gone, shows its log with
// the shell, and deletes the log 4000 ms later.
void RunDebugWatcher(const XString& eventName, const XString& logPath) {
  if (!IsOwnDebugLog(logPath)) return;
  HandleHolder probe;
  for (;;) {
    Sleep(1000);
    HANDLE made = CreateEventW(nullptr, TRUE, FALSE, eventName.GetText());
    const DWORD error = GetLastError();
    probe.Reset(made);
    if (probe.IsSet() && error == ERROR_ALREADY_EXISTS) continue;
    break;
  }
  if (PathExists(logPath)) OpenWithShell(logPath.GetText());
  Sleep(4000);
  DeleteFileRetry(logPath);
}

namespace {

// Debug mode: the log the conversion window appends the slots' lines to, the
// named event whose existence tells the watcher that the run goes on, and
// the watcher itself.
void StartDebugMode(SourceFileList& list) {
  XString logPath;
  {
    XTempFile name;
    name.Create("DBG", ".TXT");
    logPath = name.path;
  }
  OpenDebugLog(logPath.GetText());

  XString eventName;
  for (;;) {
    eventName.Format(L"TrDGB%d", (int32_t)GetTickCount());
    list.runEvent.Create(eventName.GetText());
    // A name in use (or held by another kind of object) is tried again with
    // the next tick: the watcher must find this copy's own event.
    if (list.runEvent.handle && !list.runEvent.existed) break;
    Sleep(1);
  }

  XString folder;
  GetProgramFolder(folder);
  XString program = folder;
  program += L"Halberon.exe";
  XString arguments;
  arguments.Format(L"-%s=\"%s\" -%s=\"%s\"", kDebugWatchOption, eventName.GetText(),
                   kDebugFileOption, logPath.GetText());
  RunProgram(program.GetText(), arguments.GetText());
}

}  // namespace

void RunApplication(SourceFileList& list) {
  CommandLineResult commandLine;
  if (!ProcessCommandLine(list, commandLine)) return;
  ApplyCommandLineResult(commandLine);
  XString codecEntry = RegReadString(LastCodecValueName().GetText(), nullptr, nullptr);
  if (list.GetCount() == 0) {
    processObjects.StartWindowing();
    SelectVideoFiles(list);
  }
  if (list.GetCount() == 0) return;
  if (!SkipReadyToConvert()) {
    processObjects.StartWindowing();
    OptionsWindowValues values;
    GetProgramFolder(values.programFolder);
    values.codecDownloadUrl = CodecDownloadUrl();
    values.currentCodecName = &codecEntry;
    values.extraNamingTags = &NamingExtraTags();
    frmConvertToOpt options(list, values);
    if (options.ShowModal() != 1) return;
  }
  // Without a chosen encoder there are no settings to convert with.
  if (codecEntry.IsEmpty()) {
    MessageBoxW(nullptr, L"No encoder has been chosen yet: there is nothing to convert with.",
                kProductCaption, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  if (RegReadDword(L"Debug", HKEY_CURRENT_USER, kProductKey) == 0) {
    RunConversionWindow(list, codecEntry);
    return;
  }
  StartDebugMode(list);
  RunConversionWindow(list, codecEntry);
}

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  SetRegistryRoot(HKEY_CURRENT_USER, kProductKey);
  {
    ParseCommandLine options;
    XString watchEvent, watchFile;
    const bool watch = options.names.Contains(kDebugWatchOption, true) &&
                       options.names.Contains(kDebugFileOption, true);
    if (watch) {
      options.Get(kDebugWatchOption, watchEvent);
      options.Get(kDebugFileOption, watchFile);
      if (!watchEvent.IsEmpty() && !watchFile.IsEmpty()) {
        processObjects.StartWindowing();
        RunDebugWatcher(watchEvent, watchFile);
      }
    } else {
      SourceFileList* list = new SourceFileList();
      RunApplication(*list);
      list->runEvent.Close();
      delete list;
    }
  }
  processObjects.StopWindowing();
  return 0;
}
