// The elevated child's hold on its parent.
#include "ParentProcess.h"

#include <tlhelp32.h>

#include <cstdint>
#include <utility>

namespace {

// Finds the process that started this one and keeps a handle to it, provided it is still running.
// Open takes the parent's id from a process snapshot, opens it, then compares start times through
// CreationTime before it stores the handle. A failure at any step leaves the holder empty.
DWORD ParentId() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  DWORD own = GetCurrentProcessId(), parent = 0;
  PROCESSENTRY32W entry;
  entry.dwSize = sizeof entry;
  for (BOOL ok = Process32FirstW(snapshot, &entry); ok && !parent;
       ok = Process32NextW(snapshot, &entry))
    if (entry.th32ProcessID == own) parent = entry.th32ParentProcessID;
  CloseHandle(snapshot);
  return parent;
}

uint64_t CreationTime(HANDLE process) {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
  return uint64_t(created.dwHighDateTime) << 32 | created.dwLowDateTime;
}

}  // namespace

bool ParentProcess::Open() {
  handle_.Reset();
  DWORD id = ParentId();
  if (!id) return false;
  HandleHolder parent(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
  if (!parent.IsSet()) return false;
  // A process that started after this one only reuses the ended parent's id.
  uint64_t parentStart = CreationTime(parent.Get()), ownStart = CreationTime(GetCurrentProcess());
  // CreationTime gives 0 on failure, so a time that cannot be read is refused too.
  if (!parentStart || !ownStart || parentStart > ownStart) return false;
  // A process handle is signalled once the process has ended; the zero timeout only asks, and
  // needs the SYNCHRONIZE right requested above.
  if (WaitForSingleObject(parent.Get(), 0) == WAIT_OBJECT_0) return false;
  handle_ = std::move(parent);
  return true;
}
