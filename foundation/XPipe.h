#pragma once
// XPipe: captures what a child process writes to its standard output or error.
//
// The parent keeps the read end and drains it without ever blocking; the child
// inherits a duplicate of the write end. Starting a child with inherited
// handles:
//
//   XPipe out;
//   out.Create(false);
//   HANDLE w = out.GetChildWriteHandle();   // takes the child-start lock
//   ... STARTUPINFO with STARTF_USESTDHANDLES and w; CreateProcessW(..., TRUE, ...)
//   out.CloseChildWriteHandle();            // closes w, releases the lock
//
// Close the copy through CloseChildWriteHandle (or Close), never with
// CloseHandle: the pipe holds the process-wide child-start lock
// (ChildStartLock.h) until then.
#include <windows.h>
#include <cstdint>

#include "XFile.h"
#include "XPtrArray.h"
#include "XString.h"

class XPipe {
 public:
  XFile reader;               // wraps readHandle without owning it, no boxes
  XFile writer;               // wraps writeHandle the same way
  HANDLE readHandle;          // the parent's read end; INVALID_HANDLE_VALUE when none
  HANDLE writeHandle;         // the write end while the parent holds it
  XByteBuffer data;           // bytes of the last ReadAvailable; writePos is their count
  HANDLE childWriteHandle;    // the inheritable copy until it is closed; holds the lock
  bool childWriteShared;      // the copy holds the shared form of the lock

  XPipe();
  ~XPipe();
  XPipe(const XPipe&) = delete;
  XPipe& operator=(const XPipe&) = delete;

  // Closes what is held and makes a new pipe whose ends are inheritable or not.
  // Pass false: inheritable ends would go to every child started meanwhile;
  // the child's end is made inheritable under the lock by GetChildWriteHandle.
  bool Create(bool inheritable);
  // Takes the child-start lock and turns the write end into an inheritable
  // copy for the child (the parent's own write end is gone afterwards).
  // INVALID_HANDLE_VALUE (and no lock) when there is no write end or the
  // duplication failed.
  HANDLE GetChildWriteHandle();
  // The same under the shared form of the lock, for a child whose start
  // lists the handles it inherits.
  HANDLE GetListedChildWriteHandle();
  // Closes the inheritable copy once the child has started (or failed to),
  // so the child holds the only write end; releases the child-start lock.
  void CloseChildWriteHandle();
  // Reads everything available now without blocking. `broken` (may be null)
  // is set when the pipe has broken (the child ended and everything was
  // read), a read failed or no memory was left; what arrived is kept in data.
  XByteBuffer* ReadAvailable(uint8_t* broken);
  // ReadAvailable's bytes as text in the system code page; empty when none.
  XString ReadText(uint8_t* broken);
  // Closes every handle held; all become INVALID_HANDLE_VALUE.
  void Close();

 private:
  HANDLE MakeChildWriteHandle(bool shared);
};
