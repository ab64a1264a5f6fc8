// The owner of one kernel handle.
#include "Handle.h"

bool IsUsableHandle(HANDLE handle) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

HandleHolder::HandleHolder(HANDLE handle) { Reset(handle); }

HandleHolder::~HandleHolder() { Reset(); }

HandleHolder::HandleHolder(HandleHolder&& other) noexcept : handle_(other.Release()) {}

HandleHolder& HandleHolder::operator=(HandleHolder&& other) noexcept {
  if (this != &other) Reset(other.Release());
  return *this;
}

HANDLE HandleHolder::Get() const { return handle_; }

bool HandleHolder::IsSet() const { return handle_ != nullptr; }

HANDLE HandleHolder::Release() {
  HANDLE handle = handle_;
  handle_ = nullptr;
  return handle;
}

void HandleHolder::Reset(HANDLE handle) {
  // Held values are always usable or null, so an empty value that came in
  // is never handed to CloseHandle later.
  if (handle == handle_ && handle_) return;
  if (handle_) CloseHandle(handle_);
  handle_ = IsUsableHandle(handle) ? handle : nullptr;
}
