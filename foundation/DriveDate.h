#pragma once
// Drive, volume and system date/time texts: small wrappers of system queries
// that report failure as an empty text or 0, never by a message.
#include <windows.h>
#include <cstdint>

#include "XString.h"

// The date in the user's short date format; empty when the system call fails.
XString FormatShortDate(const SYSTEMTIME& time);
// The time in the user's time format, forced to 24 hours and without an
// AM/PM marker; empty on failure.
XString FormatTime24(const SYSTEMTIME& time);

// GetDriveTypeW of the path with a backslash appended unless it ends with one
// (so "C:" and "C:\" give the same type).
uint32_t GetPathDriveType(const wchar_t* path);
// The volume label of a drive root ("D:" or "D:\"); empty when it has none or
// cannot be read. A removable A: or B: drive is never touched, and no system
// box asks for a disk.
XString GetDriveVolumeLabel(const wchar_t* driveRoot);
// Total free bytes of the volume holding the path (not the caller's quota
// share); 0 on failure, and `failed` (when given) tells whether it failed.
uint64_t GetFreeDiskSpace(const wchar_t* path, bool* failed = nullptr);
