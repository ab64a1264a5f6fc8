#pragma once
// The setup script "setup.dat": the pre-scan that takes the project's name,
// version and install folder before anything is installed, the Windows
// requirement and the "--installto" override.
#include <windows.h>

#include "XFile.h"
#include "XLists.h"
#include "XString.h"

// Reads the script of the run's package into the installer state. folderText
// is the folder shown to the user (the script's default until changed); at
// the end the install folder's macros are expanded. False when the Windows
// requirement is not met (the user has been told): nothing may be installed.
bool PreScanScript(XString& folderText);
// n = 4 asks for 64-bit Windows (and selects the 64-bit folders); false,
// after telling the user, when this Windows does not meet it.
bool CheckWindowsRequirement(int64_t n);
// "<installto>" or "--installto" among the arguments: the rest of the
// arguments become the folder text; installFolder then takes the folder text.
void ApplyInstallToOption(XString& folderText);
// The line after the first "[ProgramVersion]" of an uninstall record, or
// "[Unkonwn]".
XString ReadOldVersion(const wchar_t* recordPath);
// Whether the script decides for the 64-bit folders: "[Windows Version]" 4,
// or on 64-bit Windows (windows64Host) every program and library with its
// 64-bit twin.
bool ScriptUses64BitFolders(const wchar_t* scriptPath, bool windows64Host);

// Reads the script's lines one at a time.
class ScriptReader {
 public:
  explicit ScriptReader(const wchar_t* path);
  ScriptReader(const ScriptReader&) = delete;
  ScriptReader& operator=(const ScriptReader&) = delete;
  bool IsOpen() const { return file_.IsOpen(); }
  // The next line; false at the end.
  bool Next(XString& line);
  // The next line, or empty at the end.
  XString Arg();
  void Rewind();

 private:
  XFile file_;
};
