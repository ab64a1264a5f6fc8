// XFile: file access with retry boxes and line reading.
#include "XFile.h"

#include <cstring>
#include <string>

#include "Paths.h"

namespace {

int DefaultMessageBox(const wchar_t* text, const wchar_t* caption, UINT style) {
  return MessageBoxW(nullptr, text, caption, style);
}

XFileMessageBoxFn g_messageBox = DefaultMessageBox;

const wchar_t kReadCaption[] = L"File Read Error";
const wchar_t kWriteCaption[] = L"File Write Error";

// "<lead>" + name + "'" in a Retry/Cancel box; true when the user chose Retry.
bool AskRetry(const wchar_t* lead, const XString& name, const wchar_t* caption) {
  XString text(lead);
  text.AppendText(name.text);
  text.AppendText(L"'");
  return g_messageBox(text.text, caption, MB_RETRYCANCEL | MB_ICONINFORMATION) == IDRETRY;
}

// Appends the text of bytes, read in codePage, to out.
void AppendInCodePage(XString& out, const std::string& bytes, uint32_t codePage) {
  // A length of 0 is an error to MultiByteToWideChar. The first call below only counts the
  // characters, the second converts them.
  if (bytes.empty()) return;
  const int n = MultiByteToWideChar(codePage, 0, bytes.data(), (int)bytes.size(), nullptr, 0);
  if (n <= 0) return;
  std::wstring text((size_t)n, L'\0');
  MultiByteToWideChar(codePage, 0, bytes.data(), (int)bytes.size(), &text[0], n);
  out.AppendText(text.c_str());
}

}  // namespace

XFileMessageBoxFn SetFileMessageBoxHandler(XFileMessageBoxFn fn) {
  XFileMessageBoxFn old = g_messageBox;
  g_messageBox = fn ? fn : DefaultMessageBox;
  return old;
}

XFile DebugLogFile;

XFile::XFile() : handle(INVALID_HANDLE_VALUE), showErrors(0), ownsHandle(0) {}

XFile::~XFile() { Close(); }

// Does not close a handle still held but overwrites it, so call Close first, as OpenNamed and
// OpenDebugLog do. With error boxes on, it repeats until the file opens or the user cancels.
void XFile::Open(uint32_t access, uint32_t disposition, bool showErrorBoxes, bool shareReadWrite,
                 uint32_t flagsAndAttributes) {
  DropReadAhead();
  for (;;) {
    ownsHandle = 1;
    handle = INVALID_HANDLE_VALUE;
    showErrors = showErrorBoxes ? 1 : 0;
    XString longName;
    GetLongName(longName, kLongPathLimitFile);
    // An empty long name skips the call and counts as a failed open.
    if (!longName.IsEmpty())
      handle = CreateFileW(longName.text, access,
                           shareReadWrite ? FILE_SHARE_READ | FILE_SHARE_WRITE : 0, nullptr,
                           disposition, flagsAndAttributes, nullptr);
    if (handle != INVALID_HANDLE_VALUE || !showErrors) return;
    if (!AskRetry(L"Unable to open '", name,
                  (access & GENERIC_WRITE) ? kWriteCaption : kReadCaption)) {
      handle = INVALID_HANDLE_VALUE;
      return;
    }
  }
}

bool XFile::OpenNamed(const wchar_t* path, uint32_t access) {
  Close();
  name = path;
  // OPEN_ALWAYS creates the file when it does not exist, even if access asks only for reading.
  Open(access, OPEN_ALWAYS, true, true);
  return IsOpen();
}

// The handle stays the caller's: with ownsHandle 0, Close forgets it without closing it. Errors on
// it show no box.
void XFile::Attach(HANDLE h) {
  DropReadAhead();
  handle = h;
  showErrors = 0;
  ownsHandle = 0;
}

void XFile::Close() {
  DropReadAhead();
  if (handle != INVALID_HANDLE_VALUE && ownsHandle) CloseHandle(handle);
  handle = INVALID_HANDLE_VALUE;
}

uint32_t XFile::Read(void* buffer, uint32_t count, uint8_t* failed) {
  // ReadLine has usually moved the file pointer past the line it returned; this moves it back, so
  // the bytes read here follow that line directly.
  GiveBackReadAhead();
  return ReadHandle(buffer, count, failed);
}

// Leaves the read-ahead block alone, which is why FillBlock calls this and not Read: Read would
// drop the block being filled.
uint32_t XFile::ReadHandle(void* buffer, uint32_t count, uint8_t* failed) {
  for (;;) {
    uint8_t fail = 0;
    DWORD got = 0;
    if (handle == INVALID_HANDLE_VALUE) {
      fail = 1;
    } else {
      // Cleared so that a successful but short read is not judged by an error left from an earlier
      // call.
      SetLastError(0);
      BOOL ok = ReadFile(handle, buffer, count, &got, nullptr);
      if (!ok || got < count) {
        DWORD err = GetLastError();
        // A short read at the end of the file is normal.
        if (err != 0 && err != ERROR_HANDLE_EOF) fail = 1;
      }
    }
    if (failed) *failed = fail;
    if (!fail || !showErrors) return got;
    if (!AskRetry(L"Unable to read from '", name, kReadCaption)) return got;
  }
}

bool XFile::Write(const void* buffer, uint32_t count, uint32_t position) {
  if (!buffer) {
    // Nothing to write is a success even without a buffer; a null buffer with a count is refused.
    if (count == 0) return true;
    if (showErrors)
      g_messageBox(L"Error writing a NULL buffer to file", kWriteCaption, MB_OK | MB_ICONINFORMATION);
    return false;
  }
  // Otherwise the data would land behind the block read ahead instead of behind the last line
  // returned.
  GiveBackReadAhead();
  for (;;) {
    bool ok = false;
    if (handle != INVALID_HANDLE_VALUE) {
      bool placed = true;
      if (position != kWriteAtCurrent) {
        // The return value alone does not prove a failure, so the last error has to be clean
        // before the call.
        SetLastError(0);
        if (SetFilePointer(handle, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
            GetLastError() != 0)
          placed = false;
      }
      if (placed) {
        DWORD written = 0;
        // A short write counts as a failure too.
        ok = WriteFile(handle, buffer, count, &written, nullptr) && written == count;
      }
    }
    if (ok) return true;
    if (!showErrors) return false;
    if (!AskRetry(L"Unable to write to '", name, kWriteCaption)) return false;
  }
}

bool XFile::WriteText(const char* text, bool addCrLf) {
  uint32_t n = text ? (uint32_t)strlen(text) : 0;
  if (n && !Write(text, n, kWriteAtCurrent)) return false;
  return !addCrLf || Write("\r\n", 2, kWriteAtCurrent);
}

bool XFile::WriteWideLine(const wchar_t* text) {
  uint32_t n = text ? (uint32_t)wcslen(text) : 0;
  if (n && !Write(text, n * (uint32_t)sizeof(wchar_t), kWriteAtCurrent)) return false;
  return Write(L"\r\n", 2 * (uint32_t)sizeof(wchar_t), kWriteAtCurrent);
}

bool XFile::Seek(uint64_t offset) {
  // The target is absolute, so the block is dropped without moving the pointer back first.
  DropReadAhead();
  if (handle == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER to;
  to.QuadPart = (LONGLONG)offset;
  return SetFilePointerEx(handle, to, nullptr, FILE_BEGIN) != 0;
}

uint64_t XFile::GetSize() const {
  if (handle == INVALID_HANDLE_VALUE) return 0;
  DWORD high = 0;
  DWORD low = GetFileSize(handle, &high);
  return ((uint64_t)high << 32) | low;
}

bool XFile::ReadLine(XString& out, bool wide) { return ReadLine(out, wide, CP_ACP); }

bool XFile::ReadLine(XString& out, bool wide, uint32_t codePage) {
  out = L"";
  // Narrow lines are converted once they are complete: a double-byte code
  // page's lead byte means nothing without its trail byte.
  std::string bytes;
  std::wstring text;
  const bool ended = wide ? ReadWideUnits(text) : ReadNarrowBytes(bytes);
  if (wide) out = text.c_str();
  else AppendInCodePage(out, bytes, codePage);
  // An empty line gives true with an empty out. At the end of the file, leftover text without a
  // line break still counts as a line; false means nothing was left.
  return ended || !out.IsEmpty();
}

bool XFile::ReadWideUnits(std::wstring& text) {
  for (;;) {
    uint16_t u = 0;
    const int end = ReadLineUnit(&u, 2);
    if (end) return end > 0;
    if (u == 0xFEFF && text.empty()) continue;  // byte-order mark at the start of a line
    // Zero units are dropped because ReadLine copies the text as a zero-terminated string, which
    // would end at the first of them.
    if (u == 0) continue;
    text.push_back((wchar_t)u);
  }
}

bool XFile::ReadNarrowBytes(std::string& bytes) {
  for (;;) {
    uint16_t u = 0;
    const int end = ReadLineUnit(&u, 1);
    if (end) return end > 0;
    if (u != 0) bytes.push_back((char)u);
  }
}

// Answers 0 for a unit of the line, 1 for a line break and -1 at the end of the file. LF, CR and
// CR LF each count as one break. In "a", CR, "b" the unit after CR is not LF, so blockAt_ steps
// back and "b" opens the next line.
int XFile::ReadLineUnit(uint16_t* u, uint32_t unit) {
  if (!NextUnit(u, unit)) return -1;
  if (*u == 10) return 1;
  if (*u != 13) return 0;
  uint16_t next = 0;
  if (!NextUnit(&next, unit)) return -1;
  if (next != 10) blockAt_ -= unit;  // it starts the next line
  return 1;
}

bool XFile::NextUnit(uint16_t* u, uint32_t unit) {
  if (blockEnd_ - blockAt_ < unit && !FillBlock(unit)) return false;
  *u = 0;
  // With a unit of 1 only the low byte is filled, as Windows is little-endian; the high byte stays
  // 0 from the line above.
  memcpy(u, block_.get() + blockAt_, unit);
  blockAt_ += unit;
  return true;
}

bool XFile::FillBlock(uint32_t unit) {
  if (!block_) block_.reset(new uint8_t[kReadLineBlock]);
  // The start of a unit that the last block cut off moves to the front.
  const uint32_t kept = blockEnd_ - blockAt_;
  // Called only with less than a unit left, so at most one byte moves: the first half of a wide
  // character whose second half comes with the next read.
  memmove(block_.get(), block_.get() + blockAt_, kept);
  blockAt_ = 0;
  // No failure flag is asked for, so to ReadLine a failed read looks like the end of the file.
  blockEnd_ = kept + ReadHandle(block_.get() + kept, kReadLineBlock - kept, nullptr);
  if (blockEnd_ >= unit) return true;
  DropReadAhead();  // the part of a unit at the end of the file is taken
  return false;
}

void XFile::GiveBackReadAhead() {
  // Counted before the drop forgets it. With 1000 bytes read ahead and 30 used, the file pointer
  // goes back by 970.
  const uint32_t ahead = blockEnd_ - blockAt_;
  DropReadAhead();
  if (!ahead || handle == INVALID_HANDLE_VALUE) return;
  LARGE_INTEGER back;
  back.QuadPart = -(LONGLONG)ahead;
  SetFilePointerEx(handle, back, nullptr, FILE_CURRENT);
}

XString& XFile::GetLongName(XString& out, int limit) const {
  return MakeLongPath(out, name, limit);
}

bool OpenDebugLog(const wchar_t* path) {
  DebugLogFile.Close();
  DebugLogFile.name = path;
  // CREATE_ALWAYS empties an earlier log of that name. Sharing lets other programs open the log
  // while it is being written, and a failure shows no box, only the false result.
  DebugLogFile.Open(GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS, false, true);
  return DebugLogFile.IsOpen();
}
