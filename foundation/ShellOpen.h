#pragma once
// Opening documents and addresses with the shell, file-type names and shell
// icon lookups, all through one replaceable set of shell calls. Nothing here
// shows a message; failure is reported by the result.
#include <windows.h>
#include <shellapi.h>
#include <cstdint>

#include "XString.h"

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
