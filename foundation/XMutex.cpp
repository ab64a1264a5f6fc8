// The mutex holder and its scope lock.
#include "XMutex.h"

// Locks through a critical section or a kernel mutex; the choice made here is kept in local_ and
// steers the later calls. Lock and the scope lock share Acquire and Release, but a scope lock
// keeps its own flag and leaves the mutex's locked alone. Close ends either kind, so each take
// must be released before it.
XMutex::XMutex(const wchar_t* name, bool waitable) {
  if (!name && !waitable) {
    InitializeCriticalSection(&section_);
    local_ = true;
    return;
  }
  // Clears an older error code that could pass for ERROR_ALREADY_EXISTS below.
  SetLastError(0);
  handle = CreateMutexW(nullptr, FALSE, name);
  existed = GetLastError() == ERROR_ALREADY_EXISTS;
}

XMutex::~XMutex() {
  Close();
}

DWORD XMutex::Acquire() {
  if (local_) {
    EnterCriticalSection(&section_);
    return WAIT_OBJECT_0;
  }
  return handle ? WaitForSingleObject(handle, INFINITE) : 0;
}

void XMutex::Release() {
  if (local_) {
    LeaveCriticalSection(&section_);
  } else if (handle) {
    ReleaseMutex(handle);
  }
}

DWORD XMutex::Lock() {
  if (!IsReady()) return 0;
  DWORD r = Acquire();
  locked = 1;
  return r;
}

bool XMutex::TryLock() {
  bool taken = false;
  if (local_) {
    taken = TryEnterCriticalSection(&section_) != 0;
  } else if (handle) {
    DWORD r = WaitForSingleObject(handle, 0);
    taken = r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
  }
  if (taken) locked = 1;
  return taken;
}

void XMutex::Unlock() {
  if (!IsReady()) return;
  Release();
  locked = 0;
}

void XMutex::Close() {
  if (handle) CloseHandle(handle);
  handle = nullptr;
  if (local_) DeleteCriticalSection(&section_);
  // Makes a second Close, such as the destructor's, do nothing.
  local_ = false;
  locked = 0;
}

XMutexLock::XMutexLock(XMutex& mutex) : mutex_(&mutex) {
  // A mutex that is not ready locks nothing; its holder still counts as locked.
  mutex_->Acquire();
  locked = 1;
}

void XMutexLock::Unlock() {
  if (locked) mutex_->Release();
  locked = 0;
}
