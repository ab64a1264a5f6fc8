#include "DriveDate.h"

#include <vector>

namespace {

XString WithBackslash(const wchar_t* path) {
  XString s(path);
  if (s.GetAt(XSTR_LAST) != L'\\') s += L"\\";
  return s;
}

}  // namespace

XString FormatShortDate(const SYSTEMTIME& time) {
  int need = GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &time, nullptr, nullptr, 0);
  if (need <= 0) return XString();
  // need characters times two plus 10 bytes, zero-filled.
  std::vector<wchar_t> buf(need + 5, 0);
  if (!GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &time, nullptr, buf.data(), need))
    return XString();
  return XString(buf.data());
}

XString FormatTime24(const SYSTEMTIME& time) {
  // Forcing 24 hours keeps the picture's AM/PM marker ("16:16:40 PM"): it is
  // left out as well.
  const DWORD flags = TIME_FORCE24HOURFORMAT | TIME_NOTIMEMARKER;
  int need = GetTimeFormatW(LOCALE_USER_DEFAULT, flags, &time, nullptr, nullptr, 0);
  if (need <= 0) return XString();
  std::vector<wchar_t> buf(need + 5, 0);
  if (!GetTimeFormatW(LOCALE_USER_DEFAULT, flags, &time, nullptr, buf.data(), need))
    return XString();
  XString text(buf.data());
  // The blank that stood beside the marker (after the time, or before it in
  // pictures that put the marker first).
  text.TrimLeft();
  text.TrimRight();
  return text;
}

uint32_t GetPathDriveType(const wchar_t* path) {
  XString root = WithBackslash(path);
  return GetDriveTypeW(root.GetText());
}

XString GetDriveVolumeLabel(const wchar_t* driveRoot) {
  if (!driveRoot) return XString();
  wchar_t first = driveRoot[0];
  // A floppy drive is never read: that would spin it up or ask for a disk.
  if ((first == L'A' || first == L'B' || first == L'a' || first == L'b') &&
      GetPathDriveType(driveRoot) == DRIVE_REMOVABLE)
    return XString();
  XString root = WithBackslash(driveRoot);
  wchar_t name[261] = {0};
  UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS);
  BOOL ok = GetVolumeInformationW(root.GetText(), name, 260, nullptr, nullptr, nullptr, nullptr, 0);
  SetErrorMode(oldMode);
  return ok ? XString(name) : XString();
}

uint64_t GetFreeDiskSpace(const wchar_t* path, bool* failed) {
  XString root = WithBackslash(path);
  ULARGE_INTEGER available, total, free;
  BOOL ok = GetDiskFreeSpaceExW(root.GetText(), &available, &total, &free);
  if (failed) *failed = !ok;
  return ok ? free.QuadPart : 0;
}
