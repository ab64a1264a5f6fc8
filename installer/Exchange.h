#pragma once
// The exchange file between the non-elevated parent and the elevated child:
// the child hands each HKEY_CURRENT_USER write and each program that must run
// as the logged-on user to the parent, one record at a time.
//
// A UTF-16LE text without byte-order mark; every line ends with CR LF; a
// record is a tag line and exactly three field lines:
//   "[run]"                 program, parameters, "1" wait / "0" do not wait
//   "[setreg_hkcu_dword]"   value name, key path, decimal number
//   "[setreg_hkcu_string]"  value name, key path, text
// The parent makes the file itself (a new name in the user's temporary
// folder, created with CREATE_NEW) and holds it open so that nobody can
// delete or replace it; the child only opens the existing file. An empty
// file means "no record"; the parent empties it once it has performed the
// record, which is what the child waits for.
#include <windows.h>
#include <cstdint>

#include "XLists.h"
#include "XString.h"

constexpr wchar_t kTagRun[] = L"[run]";
constexpr wchar_t kTagHkcuDword[] = L"[setreg_hkcu_dword]";
constexpr wchar_t kTagHkcuString[] = L"[setreg_hkcu_string]";

// The parent's side.
class ExchangeFile {
 public:
  ExchangeFile() = default;
  ~ExchangeFile();  // closes and deletes the file
  ExchangeFile(const ExchangeFile&) = delete;
  ExchangeFile& operator=(const ExchangeFile&) = delete;

  // Makes the file under a new name (prefix "BNW") in the temporary folder.
  bool Create();
  const XString& Path() const { return path_; }
  // True when the file holds bytes (a record is waiting).
  bool HasRecord() const;
  // Performs the complete records of the file in file order, then empties
  // it; a record still being written is left for the next call. Returns the
  // number of records performed, -1 when the file could not be read.
  int Process();

 private:
  XString path_;
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// Splits the exchange text into its CR LF lines; false when the text does not
// end with a line end or its last record lacks field lines (being written).
bool SplitExchangeText(const wchar_t* text, size_t units, XStringList& lines);
// Performs the records among the lines (other lines are skipped on their
// own); returns how many records were performed.
int PerformExchangeRecords(const XStringList& lines);

// The child's side: writes one record into the exchange file named by the
// installer state, then waits until the parent has performed it (the file is
// empty again, or gone). False when the file could not be opened, and when
// the install was cancelled or the parent has ended: nothing is written
// once the parent has gone, the wait ends as soon as it goes, and the
// install, which cannot go on without it, is aborted (parentEnded).
bool WriteExchangeRecord(const XStringList& lines);
// True once the parent process of the installer state has ended; records
// that as parentEnded.
bool ParentHasEnded();
