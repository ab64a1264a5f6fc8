#pragma once
// XEvent: the owner of an event handle, and the zero-wait test that the
// workers ask at each step whether they are told to stop.
#include <windows.h>
#include <cstdint>

// Holder of an event handle (manual reset, created not signalled).
class XEvent {
 public:
  HANDLE handle = nullptr;
  uint8_t existed = 0;  // the last Create found an event of that name already there

  XEvent() = default;
  ~XEvent() { Close(); }
  XEvent(const XEvent&) = delete;
  XEvent& operator=(const XEvent&) = delete;

  // Closes a held handle, then creates (or opens, when the name exists) the event.
  void Create(const wchar_t* name);
  void Close();
};

// True when the handle is set and a zero wait on it succeeds.
bool IsSignalled(const XEvent* ev);
bool IsSignalled(const HANDLE* handle);
