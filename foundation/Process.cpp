// Starting programs that are left to run.
#include "Process.h"

#include "ChildProcess.h"
#include "XString.h"

bool RunCommandLine(const wchar_t* commandLine, uint32_t creationFlags) {
  ChildProcess child;
  // The holder closes the child's handles; the child runs on.
  return child.Start(XString(commandLine ? commandLine : L""), creationFlags);
}

bool RunProgram(const wchar_t* programPath, const wchar_t* arguments) {
  XString line(L"\"");
  line += programPath ? programPath : L"";
  line += L"\" ";
  line += arguments ? arguments : L"";
  return RunCommandLine(line.GetText(), CREATE_NO_WINDOW | NORMAL_PRIORITY_CLASS);
}
