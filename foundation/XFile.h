#pragma once
// XFile: a Windows file handle with the file's name, whole-block reads and
// writes, a 64-bit size and a line reader for system-code-page and UTF-16
// text. Open, read and write failures either return quietly or, when the
// object was opened with showErrors, put up a modal Retry/Cancel box without
// owner window that names the file; Retry repeats the same attempt.
#include <windows.h>
#include <cstdint>
#include <memory>
#include <string>

#include "XString.h"

// Shows one of XFile's boxes and returns the button pressed (IDRETRY, ...).
// The default is MessageBoxW without owner window; tests put in their own.
typedef int (*XFileMessageBoxFn)(const wchar_t* text, const wchar_t* caption, UINT style);
// Replaces the box function for the whole process; null restores the default.
// Returns the previous one.
XFileMessageBoxFn SetFileMessageBoxHandler(XFileMessageBoxFn fn);

// Write position: kWriteAtCurrent writes at the current file position, any
// other value rewinds to offset 0 first.
constexpr uint32_t kWriteFromStart = 0;
constexpr uint32_t kWriteAtCurrent = 2;

// ReadLine reads the file ahead in blocks of this many bytes.
constexpr uint32_t kReadLineBlock = 16384;

class XFile {
 public:
  XString name;        // the path as the caller gave it; boxes show it like this
  HANDLE handle;       // INVALID_HANDLE_VALUE when none is open
  uint8_t showErrors;  // Open, Read and Write failures show a Retry/Cancel box
  uint8_t ownsHandle;  // Close and the destructor close the handle only when set

  XFile();
  ~XFile();
  XFile(const XFile&) = delete;
  XFile& operator=(const XFile&) = delete;

  // Opens `name` (set it first; the object must hold no handle). access and
  // disposition are CreateFileW's values. Success: handle is no longer -1.
  void Open(uint32_t access, uint32_t disposition, bool showErrorBoxes, bool shareReadWrite,
            uint32_t flagsAndAttributes = FILE_ATTRIBUTE_NORMAL);
  // Closes, takes path as the name and opens it with OPEN_ALWAYS, shared,
  // with the boxes. True when open.
  bool OpenNamed(const wchar_t* path, uint32_t access);
  // Wraps a handle that belongs to someone else: no boxes, never closed here.
  void Attach(HANDLE h);
  void Close();
  bool IsOpen() const { return handle != INVALID_HANDLE_VALUE; }

  // Returns the bytes read. A short read at the end of the file is no
  // failure; failed (when given) receives whether the read failed.
  uint32_t Read(void* buffer, uint32_t count, uint8_t* failed = nullptr);
  // Writes all count bytes at offset 0 or, with kWriteAtCurrent, at the
  // current position. A null buffer with count 0 is true.
  bool Write(const void* buffer, uint32_t count, uint32_t position);
  // An 8-bit text without its NUL at the current position, then CR LF when asked.
  bool WriteText(const char* text, bool addCrLf);
  // The UTF-16 units of text at the current position, then CR LF.
  bool WriteWideLine(const wchar_t* text);
  // Moves the file pointer to offset from the start; false on failure.
  bool Seek(uint64_t offset);
  uint64_t GetSize() const;  // 0 with no handle

  // Reads the next line into out (emptied first); a line ends at LF, CR or
  // CR LF. wide: UTF-16 units with byte-order marks skipped at the start of a
  // line; else bytes of the system code page. False only when nothing was
  // collected and the file gave no more. What it read ahead is given back
  // before the next Read, Write or Seek: for them the file position is just
  // behind the last line returned.
  bool ReadLine(XString& out, bool wide);
  // ReadLine with the narrow bytes taken in codePage; ReadLine passes CP_ACP.
  bool ReadLine(XString& out, bool wide, uint32_t codePage);

  // MakeLongPath of the name with that limit; returns out.
  XString& GetLongName(XString& out, int limit) const;

 private:
  // The pieces of ReadLine. The read-ahead block holds bytes [blockAt_,
  // blockEnd_) not yet taken; the file pointer stands behind them. Both
  // line readers: true when the line ended, false when the file gave no more.
  bool ReadWideUnits(std::wstring& text);
  bool ReadNarrowBytes(std::string& bytes);
  // 1 the line ended, -1 the file gave no more, 0 *u holds a unit of the line.
  int ReadLineUnit(uint16_t* u, uint32_t unit);
  // False when the file gave no more; a partial unit at its end is taken.
  bool NextUnit(uint16_t* u, uint32_t unit);
  bool FillBlock(uint32_t unit);
  // Moves the file pointer back over the bytes read ahead and not taken.
  void GiveBackReadAhead();
  void DropReadAhead() { blockAt_ = blockEnd_ = 0; }
  // Read's loop of attempts, without the give-back.
  uint32_t ReadHandle(void* buffer, uint32_t count, uint8_t* failed);

  std::unique_ptr<uint8_t[]> block_;
  uint32_t blockAt_ = 0;
  uint32_t blockEnd_ = 0;
};

// The process-wide debug log (no handle until OpenDebugLog).
extern XFile DebugLogFile;
// Closes the debug log and creates it anew at path (read and write, shared,
// no boxes). True when open.
bool OpenDebugLog(const wchar_t* path);
