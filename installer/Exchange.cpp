// Both sides of the exchange file.
#include "Exchange.h"

#include "InstallerState.h"
#include "RandomSource.h"
#include "Registry.h"
#include "RunPrograms.h"
#include "TempFile.h"

namespace {

// Carries requests from the elevated child to its parent through one shared file whose size is the
// signal: bytes mean a record waits, empty means it is done. The child writes a record with
// WriteExchangeRecord and blocks; the parent's Process reads the text, splits it, performs the
// records and cuts the file to zero, which releases the child. Since the parent may read in the
// middle of a write, incomplete text is left in place for the next call. The child's waits also
// watch the parent process and the abort flag in the installer state, so they can end early.
bool IsTag(const XString& line) {
  return line == kTagRun || line == kTagHkcuDword || line == kTagHkcuString;
}

void Perform(const XString& tag, const XString& a, const XString& b, const XString& c) {
  if (tag == kTagRun) {
    if (!a.IsEmpty()) RunSetupFile(a.GetText(), b.GetText(), c == L"1", false, nullptr);
  } else if (tag == kTagHkcuDword) {
    // Keeps the low 32 bits, so -1 is written as 0xFFFFFFFF.
    uint32_t value = uint32_t(uint64_t(c.ToInt()));
    RegWriteValue(&value, sizeof value, REG_DWORD, a.GetText(), HKEY_CURRENT_USER, b.GetText());
  } else if (tag == kTagHkcuString) {
    RegWriteString(c.GetText(), a.GetText(), HKEY_CURRENT_USER, b.GetText());
  }
}

// A missing file reports size 0 with exists false, and the child's wait takes either as the end of
// its record.
uint64_t SizeOf(const XString& path, bool& exists) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  exists = GetFileAttributesExW(path.GetText(), GetFileExInfoStandard, &data) != 0;
  return exists ? (uint64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow) : 0;
}

}  // namespace

bool SplitExchangeText(const wchar_t* text, size_t units, XStringList& lines) {
  lines.Clear();
  size_t start = 0;
  // Testing i + 1 against units keeps the look-ahead inside the text and holds for 0 units too.
  for (size_t i = 0; i + 1 < units; ++i) {
    if (text[i] == L'\r' && text[i + 1] == L'\n') {
      XString line;
      line.Assign(text + start, int(i - start + 1));
      lines.Add(line);
      start = i + 2;
      ++i;
    }
  }
  // Leftover text after the last CR LF is a line still being written: "ab", CR LF, "cd" leaves
  // start at 4 with 6 units.
  if (start != units) return false;
  // A tag needs its three field lines; fewer means the record is still coming.
  for (int64_t i = 0; i < lines.GetCount(); ++i)
    if (IsTag(*lines[i])) {
      if (i + 3 >= lines.GetCount()) return false;
      // Jumps over the fields, so a field whose text happens to equal a tag is not taken for a new
      // record. PerformExchangeRecords skips in the same way.
      i += 3;
    }
  return true;
}

int PerformExchangeRecords(const XStringList& lines) {
  int performed = 0;
  for (int64_t i = 0; i < lines.GetCount(); ++i) {
    if (!IsTag(*lines[i]) || i + 3 >= lines.GetCount()) continue;
    Perform(*lines[i], *lines[i + 1], *lines[i + 2], *lines[i + 3]);
    ++performed;
    i += 3;
  }
  return performed;
}

ExchangeFile::~ExchangeFile() {
  if (handle_ != INVALID_HANDLE_VALUE) {
    // The handle must go first: it was opened without delete sharing, so DeleteFileW would fail
    // while it is open.
    CloseHandle(handle_);
    DeleteFileW(path_.GetText());
  }
}

bool ExchangeFile::Create() {
  XString folder = GetTempFolder();
  for (int attempt = 0; attempt < 1000; ++attempt) {
    XString name;
    name.Format(L"%sBNW%04X.tmp", folder.GetText(), gRandomSource.Next(0x10000));
    // No delete sharing: while the parent holds the file its name cannot be
    // taken away and given to something else.
    HANDLE h = CreateFileW(name.GetText(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      handle_ = h;
      path_ = name;
      return true;
    }
    // Only a taken name is worth another try; other errors, such as a missing folder, would just
    // repeat.
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  return false;
}

bool ExchangeFile::HasRecord() const {
  LARGE_INTEGER size = {};
  return handle_ != INVALID_HANDLE_VALUE && GetFileSizeEx(handle_, &size) && size.QuadPart > 0;
}

int ExchangeFile::Process() {
  if (handle_ == INVALID_HANDLE_VALUE) return -1;
  LARGE_INTEGER size = {}, zero = {};
  if (!GetFileSizeEx(handle_, &size)) return -1;
  if (size.QuadPart == 0) return 0;
  // Texts above 16 MiB are refused. The rewind is needed because the handle stays open between
  // calls and keeps the position of the last read.
  if (size.QuadPart > (16 << 20) || !SetFilePointerEx(handle_, zero, nullptr, FILE_BEGIN)) return -1;
  size_t units = size_t(size.QuadPart / 2);
  XString text;
  text.SetCapacity(int(units) + 1);
  DWORD got = 0;
  if (!ReadFile(handle_, text.text, DWORD(size.QuadPart), &got, nullptr) || got != size.QuadPart)
    return -1;
  XStringList lines;
  // An odd byte count means half a UTF-16 unit has arrived. Returning 0 without touching the file
  // leaves the record for the next call.
  if (size.QuadPart % 2 || !SplitExchangeText(text.text, units, lines)) return 0;
  int performed = PerformExchangeRecords(lines);
  // Emptied only now that every record of it has been performed.
  SetFilePointerEx(handle_, zero, nullptr, FILE_BEGIN);
  SetEndOfFile(handle_);
  return performed;
}

// The zero timeout makes this a test, not a wait. Once the end is recorded the handle is not asked
// again, and without a parent handle the answer stays false.
bool ParentHasEnded() {
  const InstallerState& state = Installer();
  if (!state.parentEnded && state.parentProcess &&
      WaitForSingleObject(state.parentProcess, 0) == WAIT_OBJECT_0)
    MarkParentEnded();
  return state.parentEnded != 0;
}

namespace {

// The wait's end without the record performed: a cancel, or the parent gone.
bool WaitCutShort() {
  if (ParentHasEnded()) {
    RequestAbort();
    return true;
  }
  return Installer().abortRequested != 0;
}

// One step of a wait for the parent: ends early when the parent ends.
void PauseForParent(DWORD milliseconds) {
  // Waiting on the process handle works as a sleep that the parent's end interrupts.
  HANDLE parent = Installer().parentProcess;
  if (parent) WaitForSingleObject(parent, milliseconds);
  else Sleep(milliseconds);
}

}  // namespace

bool WriteExchangeRecord(const XStringList& lines) {
  if (WaitCutShort()) return false;
  XString block;
  for (int64_t i = 0; i < lines.GetCount(); ++i) {
    block += *lines[i];
    block += L"\r\n";
  }
  const XString& path = Installer().exchangeFilePath;
  bool written = false;
  // Up to 50 tries with pauses of 100 ms, about five seconds in all, since the file may be briefly
  // unavailable.
  for (int attempt = 0; attempt < 50 && !written; ++attempt) {
    if (WaitCutShort()) return false;
    // Only the parent's file: an existing one, never a new one made here.
    HANDLE h = CreateFileW(path.GetText(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      PauseForParent(100);
      continue;
    }
    DWORD bytes = DWORD(block.GetLength() * sizeof(wchar_t)), put = 0;
    LARGE_INTEGER zero = {};
    // Each try writes from the start and cuts the file behind the record, so nothing of an
    // earlier, longer content can follow it.
    written = SetFilePointerEx(h, zero, nullptr, FILE_BEGIN) &&
              WriteFile(h, block.GetText(), bytes, &put, nullptr) && put == bytes &&
              SetEndOfFile(h);
    CloseHandle(h);
    if (!written) PauseForParent(100);
  }
  if (!written) return false;
  // The parent empties the file once the record has been performed.
  for (;;) {
    bool exists = false;
    // The size is checked before the parent, so a record already performed counts as done even if
    // the parent has ended since.
    if (SizeOf(path, exists) == 0 || !exists) return true;
    if (WaitCutShort()) return false;
    PauseForParent(250);
  }
}
