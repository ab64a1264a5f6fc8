// The event holder and its zero-wait test.
#include "XEvent.h"

void XEvent::Create(const wchar_t* name) {
  Close();
  // CreateEventW also succeeds on a name already in use. Only the last error tells the cases
  // apart, so it is cleared first and read straight afterwards.
  SetLastError(0);
  handle = CreateEventW(nullptr, TRUE, FALSE, name);
  existed = GetLastError() == ERROR_ALREADY_EXISTS;
}

void XEvent::Close() {
  if (handle) CloseHandle(handle);
  handle = nullptr;
}

bool IsSignalled(const XEvent* ev) {
  return ev && ev->handle && WaitForSingleObject(ev->handle, 0) == WAIT_OBJECT_0;
}

bool IsSignalled(const HANDLE* handle) {
  return handle && *handle && WaitForSingleObject(*handle, 0) == WAIT_OBJECT_0;
}
