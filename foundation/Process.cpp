// Starting programs that are left to run.
#include "Process.h"

#include "XPipe.h"
#include "XString.h"

bool RunCommandLine(const wchar_t* commandLine, uint32_t creationFlags) {
  // CreateProcessW may write into the command line, so it gets a copy.
  XString buffer(commandLine ? commandLine : L"");
  STARTUPINFOW si;
  ZeroMemory(&si, sizeof si);
  si.cb = sizeof si;
  PROCESS_INFORMATION pi;
  ZeroMemory(&pi, sizeof pi);
  BOOL ok;
  {
    // This child inherits nothing, but every child start of the process goes
    // through the one lock, so none can slip between another's handle set-up
    // and its CreateProcess.
    ChildStartLock childStart;
    ok = CreateProcessW(nullptr, buffer.text, nullptr, nullptr, FALSE, creationFlags, nullptr,
                        nullptr, &si, &pi);
  }
  if (!ok) return false;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return true;
}

bool RunProgram(const wchar_t* programPath, const wchar_t* arguments) {
  XString line(L"\"");
  line += programPath ? programPath : L"";
  line += L"\" ";
  line += arguments ? arguments : L"";
  return RunCommandLine(line.GetText(), CREATE_NO_WINDOW | NORMAL_PRIORITY_CLASS);
}
