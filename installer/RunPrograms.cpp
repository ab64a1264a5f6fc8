// Running the script's programs.
#include "RunPrograms.h"

#include <shellapi.h>

#include "ByteBlock.h"
#include "ChildProcess.h"
#include "Exchange.h"
#include "InstallerMessages.h"
#include "InstallerState.h"
#include "PathMacros.h"
#include "Paths.h"
#include "PayloadArchive.h"
#include "SetupPackage.h"
#include "TempFile.h"
#include "Text.h"
#include "XFile.h"

namespace {

// Waits for the program to end, handling messages meanwhile when asked (a
// window of this thread, the container's progress, stays drawn and answers
// while the program runs). A cancelled install stops waiting: the installer
// ends in a bounded time and leaves the program to itself. False then.
bool WaitForProgram(HANDLE process, bool pumpMessages) {
  for (;;) {
    // Each wait lasts at most 250 ms, so the abort flag is looked at again even while nothing
    // happens. With pumpMessages the wait also ends when a message arrives, which is not
    // WAIT_OBJECT_0 and so leads on to the message loop.
    DWORD woken = pumpMessages
                      ? MsgWaitForMultipleObjects(1, &process, FALSE, 250, QS_ALLINPUT)
                      : WaitForSingleObject(process, 250);
    if (woken == WAIT_OBJECT_0) return true;
    if (woken == WAIT_FAILED) return false;
    if (Installer().abortRequested) return false;
    MSG msg;
    while (pumpMessages && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}

}  // namespace

// The result tells only whether the program started. How it ended goes to exitCode, which becomes
// 1 when the wait was broken off or the code could not be read; without wait exitCode is left
// untouched.
bool ExecuteCommandLine(const wchar_t* commandLine, bool wait, DWORD* lastError, DWORD* exitCode) {
  ChildProcess child;
  if (!child.Start(XString(commandLine), NORMAL_PRIORITY_CLASS)) {
    if (lastError) *lastError = child.StartError();
    return false;
  }
  bool ended = !wait || WaitForProgram(child.ProcessHandle(), true);
  if (wait && exitCode && (!ended || !child.GetExitCode(*exitCode))) *exitCode = 1;
  // The holder closes the child's handles; a program not waited for runs on.
  return true;
}

namespace {

bool ShellRun(const wchar_t* verb, const wchar_t* program, const wchar_t* parameters, bool wait) {
  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpVerb = verb;
  info.lpFile = program;
  info.lpParameters = parameters && *parameters ? parameters : nullptr;
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&info)) return false;
  // The shell may pass a document to a program already running and return no process; then there
  // is nothing to wait for, and the call still counts as a success.
  if (info.hProcess) {
    AllowSetForegroundWindow(GetProcessId(info.hProcess));
    if (wait) WaitForProgram(info.hProcess, false);
    CloseHandle(info.hProcess);
  }
  return true;
}

bool IsExe(const XString& path) {
  XString ext;
  GetExtension(path, ext);
  return ext.CompareNoCase(L".exe") == 0;
}

}  // namespace

bool RunAsAdministrator(const wchar_t* program, const wchar_t* parameters, bool wait) {
  return ShellRun(L"runas", program, parameters, wait);
}

// Tries each start position in turn. For example, "ab" in the bytes "xAB" matches at i = 1 and
// returns 2. An empty text, or one longer than the bytes, returns 0 at once.
uint64_t ContainsTextNoCase(const char* text, const uint8_t* bytes, uint64_t count) {
  auto up = [](uint8_t c) { return uint8_t(c >= 'a' && c <= 'z' ? c - 32 : c); };
  uint64_t n = strlen(text);
  if (n == 0 || n > count) return 0;
  for (uint64_t i = 0; i + n <= count; ++i) {
    uint64_t k = 0;
    while (k < n && up(bytes[i + k]) == up(uint8_t(text[k]))) ++k;
    if (k == n) return i + 1;
  }
  return 0;
}

XString ProgramCommandLine(const wchar_t* program, const wchar_t* parameters) {
  XString line(program);
  // The child is started without an application name, so the quotes keep a path with blanks from
  // being split at a blank.
  AddQuotes(line);
  if (parameters && *parameters) {
    line += L" ";
    line += parameters;
  }
  return line;
}

// A file that is no .exe and has no parameters passes unread, as RunSetupFile opens it through the
// shell. Anything else is read whole and searched for the manifest's request, with and without
// quotes. A file that cannot be read, or is larger than 0x7FFFFFFF bytes, gives false, which keeps
// the program in this process.
bool MayRunAsUser(const XString& program, const XString& parameters) {
  if (!IsExe(program) && parameters.IsEmpty()) return true;
  XFile file;
  file.name = program;
  file.Open(GENERIC_READ, OPEN_EXISTING, false, true);
  if (!file.IsOpen()) return false;
  uint64_t size = file.GetSize();
  ByteBlock bytes;
  if (size > 0x7FFFFFFF || !bytes.Allocate(size) || file.Read(bytes.Data(), uint32_t(size)) < size)
    return false;
  return !ContainsTextNoCase("level=requireAdministrator", bytes.Data(), size) &&
         !ContainsTextNoCase("level=\"requireAdministrator\"", bytes.Data(), size);
}

// Once the program is unpacked or its macros are expanded, one of three routes is taken: a record
// for the parent, the shell for a document, or a child process with fallbacks. exitCode starts at
// 0, so it stays 0 for a program handed to the parent and says nothing of how that one ended.
void RunSetupFile(const wchar_t* programText, const wchar_t* parametersText, bool wait,
                  bool mayDefer, HWND owner, DWORD* exitCode) {
  if (exitCode) *exitCode = 0;
  XString program(programText), parameters(parametersText), hint, desktopCopy;
  XTempFile extractedFile;
  bool extracted = false, deleteTemporary = true, error = false;
  int at = program.Find(L"<TempInstall>");
  if (at) {
    // Find counts from 1 and gives 0 for no match. The marker has 13 characters, so
    // "<TempInstall>\a.exe" (at = 1) gives From(14), "\a.exe", whose backslash is then dropped.
    XString entry = program.From(at + 13);
    if (entry.GetAt(1) == L'\\') entry.DropLeft(1);
    XString fileName;
    GetFileName(entry, fileName);
    extractedFile.Create("", Cat(L"-", fileName.GetText()).GetAnsi(), RunTempFolder().GetText());
    PayloadArchive* archive = Installer().setup ? Installer().setup->archive : nullptr;
    if (!archive || !archive->Extract(entry.GetText(), extractedFile.path.GetText())) {
      XString text;
      text.Format(L"Cannot extract '%s', disk may be full.", entry.GetText());
      InstallerMessage(owner, text.GetText(), MB_ICONERROR);
      if (exitCode) *exitCode = 1;
      return;
    }
    program = extractedFile.path;
    extracted = true;
  } else {
    ExpandPathMacros(program);
  }
  bool defer = false;
  if (mayDefer && !extracted) {
    defer = MayRunAsUser(program, parameters);
    if (parameters.Find(L" -RUNELEVATED")) {
      // The switch is meant for this function, so it is taken out before the parameters go on to
      // the program.
      parameters.Replace(L" -RUNELEVATED", L"");
      defer = false;
    }
  }
  // Without a parent (no exchange file) there is nobody to hand it to.
  if (defer && !Installer().exchangeFilePath.IsEmpty()) {
    XStringList record;
    record.Add(kTagRun);
    record.Add(program.GetText());
    record.Add(parameters.GetText());
    record.Add(wait ? L"1" : L"0");
    WriteExchangeRecord(record);
    deleteTemporary = false;
  } else if (!IsExe(program) && parameters.IsEmpty()) {
    if (!ShellRun(nullptr, program.GetText(), nullptr, wait)) error = true;
    // A document opened through the shell may still be in use after this point, so an unpacked one
    // is left on disk.
    deleteTemporary = false;
  } else {
    XString command = ProgramCommandLine(program.GetText(), parameters.GetText());
    ExpandPathMacros(command);
    DWORD code = 0;
    if (!ExecuteCommandLine(command.GetText(), wait, &code, exitCode)) {
      // A plain child start cannot raise the elevation prompt; the shell's "runas" verb can, so
      // this one error is retried that way.
      if (code == kErrorElevationRequired) {
        if (!RunAsAdministrator(program.GetText(), parameters.GetText(), wait)) error = true;
      } else {
        XString name;
        GetFileName(program, name);
        desktopCopy = Cat(L"<DeskTop>\\", name.GetText());
        ExpandPathMacros(desktopCopy);
        if (!CopyFileW(program.GetText(), desktopCopy.GetText(), FALSE)) {
          error = true;
          desktopCopy = L"";
        } else if (!ExecuteCommandLine(command.GetText(), wait, nullptr, exitCode)) {
          error = true;
          hint.Format(L"\r\n\r\nThe installer has been extracted to your desktop in a file named "
                      L"'%s' double click this file now (before clicking OK) to manually run it",
                      name.GetText());
        }
      }
    }
  }
  if (error && exitCode) *exitCode = 1;
  if (error && !Installer().silent) {
    XString text;
    text.Format(L"Error whilst running '%s'%s", program.GetText(), hint.GetText());
    InstallerMessage(owner, text.GetText(), MB_ICONERROR);
    extractedFile.ownsFile = 0;  // kept for the user
    return;
  }
  if (!deleteTemporary || !extracted) extractedFile.ownsFile = 0;
  if (!desktopCopy.IsEmpty()) DeleteFileW(desktopCopy.GetText());
}
