#pragma once
// The temporary folder and self-deleting temporary files.
#include <windows.h>
#include <cstdint>

#include "XString.h"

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
  // folder (the temporary folder when null): prefix ("TMP" when null, system
  // code page; the system uses its first three characters), a unique part,
  // ".tmp" and, when given, the extension (system code page) after it. When the file cannot be made,
  // `path` still names the last name tried, and nothing is deleted later.
  void Create(const char* prefix, const char* extension, const wchar_t* folder = nullptr);

  // Deletes the file when this holder created it; the path is kept.
  void DeleteOwnFile();
};
