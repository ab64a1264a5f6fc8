#pragma once
// The elevated child's hold on the process that started it: the parent that
// serves the exchange file. Once it has ended nobody performs a record any
// more, so the child stops handing them over.
#include <windows.h>

#include "Handle.h"

class ParentProcess {
 public:
  ParentProcess() = default;
  ParentProcess(const ParentProcess&) = delete;
  ParentProcess& operator=(const ParentProcess&) = delete;

  // Opens the process that started this one. False when it has ended
  // already (its id may since belong to a process started later, which is
  // never taken for it) or cannot be reached.
  bool Open();
  // The parent, to wait on; null when not open.
  HANDLE Handle() const { return handle_.Get(); }

 private:
  HandleHolder handle_;
};
