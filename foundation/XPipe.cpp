// The child-process output pipe.
#include "XPipe.h"

#include <cstring>

#include "ChildStartLock.h"

namespace {

// The form of the lock a pipe's inheritable copy holds.
void EnterChildStartHold(bool shared) {
  // Enter and leave must be called with the same flag, which childWriteShared keeps in between.
  if (shared) {
    EnterChildStartShared();
  } else {
    EnterChildStart();
  }
}

void LeaveChildStartHold(bool shared) {
  if (shared) {
    LeaveChildStartShared();
  } else {
    LeaveChildStart();
  }
}

}  // namespace

XPipe::XPipe()
    : readHandle(INVALID_HANDLE_VALUE),
      writeHandle(INVALID_HANDLE_VALUE),
      childWriteHandle(INVALID_HANDLE_VALUE),
      childWriteShared(false) {}

XPipe::~XPipe() {
  Close();
  data.Free();
}

bool XPipe::Create(bool inheritable) {
  Close();
  SECURITY_ATTRIBUTES sa;
  sa.nLength = sizeof sa;
  sa.lpSecurityDescriptor = nullptr;
  sa.bInheritHandle = inheritable ? TRUE : FALSE;
  HANDLE r = nullptr, w = nullptr;
  if (!CreatePipe(&r, &w, &sa, 0)) return false;
  readHandle = r;
  writeHandle = w;
  reader.Attach(readHandle);
  writer.Attach(writeHandle);
  return true;
}

HANDLE XPipe::GetChildWriteHandle() { return MakeChildWriteHandle(false); }

HANDLE XPipe::GetListedChildWriteHandle() { return MakeChildWriteHandle(true); }

HANDLE XPipe::MakeChildWriteHandle(bool shared) {
  // INVALID_HANDLE_VALUE is also the current-process pseudo-handle, which
  // DuplicateHandle would happily copy.
  if (writeHandle == INVALID_HANDLE_VALUE || writeHandle == nullptr) return INVALID_HANDLE_VALUE;
  // Taken before the inheritable copy exists and held until that copy is closed, so the lock
  // covers the handle's whole life.
  EnterChildStartHold(shared);
  HANDLE self = GetCurrentProcess();
  HANDLE copy = nullptr;
  BOOL ok = DuplicateHandle(self, writeHandle, self, &copy, 0, TRUE,
                            DUPLICATE_CLOSE_SOURCE | DUPLICATE_SAME_ACCESS);
  // The source is closed by the call either way.
  writeHandle = INVALID_HANDLE_VALUE;
  // writer only wrapped the handle just closed; it has to forget the value, which Windows may give
  // to another object.
  writer.Close();
  writer.handle = INVALID_HANDLE_VALUE;
  if (!ok) {
    // Released here because childWriteHandle is still unset, so CloseChildWriteHandle would return
    // early and leave the lock held.
    LeaveChildStartHold(shared);
    return INVALID_HANDLE_VALUE;
  }
  childWriteHandle = copy;
  childWriteShared = shared;
  return copy;
}

void XPipe::CloseChildWriteHandle() {
  if (childWriteHandle == INVALID_HANDLE_VALUE) return;
  // Closed before the lock is left. While the parent keeps this copy open, the pipe does not break
  // when the child ends, and ReadAvailable cannot report it.
  CloseHandle(childWriteHandle);
  childWriteHandle = INVALID_HANDLE_VALUE;
  LeaveChildStartHold(childWriteShared);
  childWriteShared = false;
}

XByteBuffer* XPipe::ReadAvailable(uint8_t* broken) {
  uint8_t failed = 0;
  // Each call starts over in the same buffer, so the bytes of the previous call must be used or
  // copied before.
  data.writePos = 0;
  for (;;) {
    if (reader.handle == INVALID_HANDLE_VALUE) {
      failed = 1;
      break;
    }
    DWORD available = 0;
    // Peeking does not wait; it fails once the write ends are closed and the pipe is drained,
    // which is how the child's end shows up here.
    if (!PeekNamedPipe(reader.handle, nullptr, 0, nullptr, &available, nullptr)) {
      failed = 1;
      break;
    }
    // Nothing is waiting but the pipe still stands, so the call returns with failed at 0.
    if (available == 0) break;

    uint64_t needed = data.writePos + available;
    if (!data.data || data.capacity < needed) {
      // Room for three times the new amount beyond what is held, so a burst of
      // output does not cost one allocation per read. The old block is only
      // given up once the new one exists, so what arrived so far is kept.
      XByteBuffer grown;
      // With 100 bytes held and 50 waiting, 150 are needed and 250 are requested.
      if (!grown.Resize(data.writePos + 3 * (uint64_t)available, false, false)) {
        failed = 1;
        break;
      }
      if (data.data) memcpy(grown.data, data.data, data.size < grown.size ? data.size : grown.size);
      uint64_t writePos = data.writePos, readPos = data.readPos;
      data.Free();
      data.data = grown.data;
      data.size = grown.size;
      data.capacity = grown.capacity;
      data.writePos = writePos < data.size ? writePos : data.size;
      data.readPos = readPos < data.size ? readPos : data.size;
      // data now owns the block, so grown must let go of it or its destructor would free it.
      grown.data = nullptr;
      grown.size = grown.capacity = grown.writePos = grown.readPos = 0;
    } else {
      // The block is large enough, but size must reach needed too, as writePos is cut to size
      // after the read.
      data.Resize(needed, true, false);
    }

    // Asks for no more than the peek reported, so the read finds its bytes waiting and does not
    // block.
    uint32_t got = reader.Read(data.data + data.writePos, available, &failed);
    uint64_t end = data.writePos + got;
    data.writePos = end < data.size ? end : data.size;
    // Tested after writePos has moved, so bytes that came before a failure are kept.
    if (failed) break;
  }
  if (broken) *broken = failed;
  return &data;
}

XString XPipe::ReadText(uint8_t* broken) {
  ReadAvailable(broken);
  if (data.writePos == 0) return XString();
  return XString::FromAnsiBytes(data.data, data.writePos);
}

void XPipe::Close() {
  // The wrappers let go first; they do not own the handles, which are closed once, below.
  reader.Close();
  reader.handle = INVALID_HANDLE_VALUE;
  writer.Close();
  writer.handle = INVALID_HANDLE_VALUE;
  if (readHandle != INVALID_HANDLE_VALUE && readHandle != nullptr) CloseHandle(readHandle);
  if (writeHandle != INVALID_HANDLE_VALUE && writeHandle != nullptr) CloseHandle(writeHandle);
  readHandle = INVALID_HANDLE_VALUE;
  writeHandle = INVALID_HANDLE_VALUE;
  // Also gives back the child-start lock when a start was given up halfway.
  CloseChildWriteHandle();
}
