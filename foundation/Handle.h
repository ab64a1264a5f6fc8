#pragma once
// HandleHolder: the one owner of a kernel handle, closed when the holder goes.
// Both null and INVALID_HANDLE_VALUE mean "no handle": the system answers one
// or the other depending on the call that made it.
#include <windows.h>

// True when the value names a handle (neither null nor INVALID_HANDLE_VALUE).
bool IsUsableHandle(HANDLE handle);

class HandleHolder {
 public:
  HandleHolder() = default;
  explicit HandleHolder(HANDLE handle);
  ~HandleHolder();
  HandleHolder(const HandleHolder&) = delete;
  HandleHolder& operator=(const HandleHolder&) = delete;
  HandleHolder(HandleHolder&& other) noexcept;
  HandleHolder& operator=(HandleHolder&& other) noexcept;

  // ---- Looking ----
  HANDLE Get() const;    // null when empty, whatever empty value was handed in
  bool IsSet() const;

  // ---- Changing hands ----
  // Gives the handle up without closing it; the holder is empty afterwards.
  HANDLE Release();
  // Closes what is held, then holds the given handle (or nothing).
  void Reset(HANDLE handle = nullptr);

 private:
  HANDLE handle_ = nullptr;
};
