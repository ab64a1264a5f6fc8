#pragma once
// Starting programs, opening documents and addresses with the shell, file-type
// names, shell icon lookups, the temporary folder and self-deleting temporary
// files. Nothing here shows a message; failure is reported by the result.
#include <windows.h>
#include <shellapi.h>
#include <cstdint>

#include "XString.h"

// ---- Starting programs ----

// CreateProcessW of a writable copy of the command line: no application name,
// no handle inheritance, the given creation flags, the caller's environment
// and folder. The child is never waited for; its handles are closed at once.
bool RunCommandLine(const wchar_t* commandLine, uint32_t creationFlags);
// "\"" program "\" " arguments, started without a console window at normal
// priority (CREATE_NO_WINDOW | NORMAL_PRIORITY_CLASS). The program path is
// given without quotes; the arguments are passed as they are.
bool RunProgram(const wchar_t* programPath, const wchar_t* arguments);

// ---- The shell ----

// The shell calls this file makes. Tests replace them so that nothing is
// really opened; the default forwards to the system.
class ShellServices {
 public:
  virtual ~ShellServices() {}
  // ShellExecuteW(no owner, default verb, file, no parameters, folder, show).
  virtual INT_PTR Execute(const wchar_t* file, const wchar_t* folder, int show);
  // SHGetFileInfoW(path, attributes, info, sizeof *info, flags).
  virtual DWORD_PTR GetFileInfo(const wchar_t* path, DWORD attributes, SHFILEINFOW* info,
                                UINT flags);
};
// Installs the shell services used from now on (null restores the system's);
// answers the previous ones. Only for use while no other thread calls in.
ShellServices* SetShellServices(ShellServices* services);

// Where the text handed to OpenWithShell comes from.
enum class ShellSource {
  Program,   // built by the program: a document path or one of its own addresses
  DataFile,  // read from a file or another outside source: only web and mail addresses
};

// Opens a document or address with the shell's default verb (SW_SHOWDEFAULT),
// the path's folder part as working folder. From a data file only http:,
// https: and mailto: addresses are opened; anything else answers false
// without reaching the shell. True when the shell accepted it.
bool OpenWithShell(const wchar_t* target, ShellSource source = ShellSource::Program);
// True when the text is an address that may be opened from a data file.
bool IsOpenableAddress(const wchar_t* address);

// The description that HKEY_CLASSES_ROOT keeps for the path's extension; else
// the extension without its dot, lower-cased, and " File"; "File" without an
// extension. The last answer is cached (UI thread only).
XString GetFileTypeName(const wchar_t* path);

// Flag bits of the shell icon lookups.
const uint32_t kShellIconLarge = 2;     // else small
const uint32_t kShellIconOpen = 4;      // the "open" form of the icon
const uint32_t kShellIconRealFile = 8;  // look at the file on disk, else only the extension

// Index into the system image list, -1 on failure. One cached entry, keyed by
// the upper-cased extension and the flag word (UI thread only).
int32_t GetShellIconIndex(const wchar_t* path, int32_t flags);
// An icon the caller owns (DestroyIcon), or null. Not cached.
HICON GetShellIconHandle(const wchar_t* path, uint32_t flags);

// ---- Temporary files ----

// The user's temporary folder, ending in "\"; "C:\Temp\" when the system has none.
XString GetTempFolder();

// Where XTempFile gets its names. Tests replace it to force name clashes.
class TempNameSource {
 public:
  virtual ~TempNameSource() {}
  // GetTempFileNameW(folder, prefix, 0): a unique name whose empty file the
  // system has created. False when the system cannot supply one.
  virtual bool Reserve(const wchar_t* folder, const wchar_t* prefix, XString& name);
  // A number below 9999 for a name of the program's own making.
  virtual uint32_t Draw();
};
// Installs the name source used from now on (null restores the system's);
// answers the previous one. Only for use while no other thread makes names.
TempNameSource* SetTempNameSource(TempNameSource* source);

// A unique temporary file that is deleted when its holder goes. The holder
// deletes only a file it created itself: the final file is always created
// with CREATE_NEW, and a name that is already taken is given up for another.
class XTempFile {
 public:
  XString path;         // full path of the file; empty until Create
  uint8_t ownsFile = 0; // the file at `path` was created by this holder

  XTempFile() = default;
  ~XTempFile();
  XTempFile(const XTempFile&) = delete;
  XTempFile& operator=(const XTempFile&) = delete;

  // Deletes the file held so far, then makes a new, empty file in the
  // temporary folder: prefix ("TMP" when null, system code page; the system
  // uses its first three characters), a unique part, ".tmp" and, when given,
  // the extension (system code page) after it. When the file cannot be made,
  // `path` still names the last name tried, and nothing is deleted later.
  void Create(const char* prefix, const char* extension);

  // Deletes the file when this holder created it; the path is kept.
  void DeleteOwnFile();
};
