#pragma once
// XMutex: the mutex that the rest of the system locks, of this process or
// shared with others, and XMutexLock, its scope lock.
#include <windows.h>
#include <cstdint>

// Holder of a mutex, created not owned. The thread that owns it may take it
// again; each take needs its release. A named mutex is a kernel mutex that
// other processes share; so is an unnamed one made waitable, for users that
// wait on its handle together with other objects. Any other unnamed mutex is
// a lock of this process that costs no system call unless another thread
// holds it: the conversion window and its workers take their locks many
// times a second.
class XMutex {
 public:
  HANDLE handle = nullptr;  // the kernel mutex; null for a lock of this process
  uint8_t locked = 0;       // this holder currently owns the mutex through Lock
  uint8_t existed = 0;      // a named mutex of that name already existed

  static constexpr bool kWaitable = true;

  explicit XMutex(const wchar_t* name = nullptr, bool waitable = false);
  ~XMutex();
  XMutex(const XMutex&) = delete;
  XMutex& operator=(const XMutex&) = delete;

  // False once closed, or when the kernel mutex could not be made.
  bool IsReady() const { return handle != nullptr || local_; }
  // Waits without time-out; an abandoned kernel mutex counts as taken.
  // WAIT_OBJECT_0 (or WAIT_ABANDONED) once taken; 0 when not ready.
  DWORD Lock();
  // Takes the mutex only when that needs no wait; true when taken.
  bool TryLock();
  void Unlock();
  void Close();

 private:
  friend class XMutexLock;
  // Take and release without touching `locked`, for scope locks.
  DWORD Acquire();
  void Release();

  CRITICAL_SECTION section_;
  bool local_ = false;  // section_ is the lock
};

// Scope lock on an XMutex (which is not owned here).
class XMutexLock {
 public:
  uint8_t locked = 0;

  explicit XMutexLock(XMutex& mutex);
  ~XMutexLock() { Unlock(); }
  XMutexLock(const XMutexLock&) = delete;
  XMutexLock& operator=(const XMutexLock&) = delete;

  void Unlock();

 private:
  XMutex* mutex_;
};
