// The copy job's routine and its block loop.
#include "CopyJob.h"

#include <windows.h>

#include <new>

#include "FfmpegRunner.h"
#include "Paths.h"
#include "XMutex.h"

int32_t CopyPercent(uint64_t copied, uint64_t size) {
  if (size == 0) size = 1;
  return (int32_t)(copied * 100 / size);
}

XString CopyingStatusText(const XString& destination) {
  XString name;
  GetNameWithoutExtension(destination, name);
  XString status;
  status.Format(L"Copying '%s'", name.GetText());
  return status;
}

CopyBlocksResult CopyBlocks(XFile& source, XFile& target, uint64_t size, uint8_t* buffer,
                            CopyControl& control) {
  uint64_t remaining = size, copied = 0;
  while (remaining > 0) {
    if (control.Stopped()) return kCopyBlocksStopped;
    if (control.Paused()) {
      Sleep(kCopyPauseSleepMs);
      continue;
    }
    const uint32_t chunk = remaining < kCopyBlockBytes ? (uint32_t)remaining : kCopyBlockBytes;
    if (source.Read(buffer, chunk) != chunk) return kCopyBlocksReadFailed;
    if (!target.Write(buffer, chunk, kWriteAtCurrent)) return kCopyBlocksWriteFailed;
    copied += chunk;
    remaining -= chunk;
    control.Progress(CopyPercent(copied, size));
  }
  return kCopyBlocksDone;
}

namespace {

// The temporary file made and opened for writing; false when it could not be.
bool OpenTemporary(const XString& destination, XString& temporaryPath, XFile& file) {
  // A name of its own: a user's file that happens to carry the temporary
  // name is never touched, and two copies into one folder never share one.
  if (!ReserveTemporaryOutput(destination, temporaryPath)) return false;
  file.name = temporaryPath;
  file.Open(GENERIC_WRITE, TRUNCATE_EXISTING, false, true);
  if (file.IsOpen()) return true;
  DeleteFileRetry(temporaryPath);
  return false;
}

// The finished temporary file onto the destination in one step, so that a
// failure leaves the old destination whole. An existing destination that is
// read-only is made writable and tried once more, as a delete would have.
XString MoveIntoPlace(const XString& temporaryPath, const XString& destination) {
  if (MoveOutputIntoPlace(temporaryPath, destination)) return XString();
  if (PathExists(destination) && ClearReadOnly(destination) &&
      MoveOutputIntoPlace(temporaryPath, destination))
    return XString();
  if (PathExists(destination)) {
    // The old file stands: nothing is lost, so the copy goes.
    DeleteFileRetry(temporaryPath);
    return XString(kCopyReplaceError);
  }
  // Only the temporary file holds the copy now: it stays.
  return XString(kCopyMoveError);
}

}  // namespace

XString RunCopyJob(const XString& sourcePath, const XString& destinationPath,
                   CopyControl& control) {
  uint8_t* buffer = new (std::nothrow) uint8_t[kCopyBlockBytes];
  if (!buffer) return XString(kCopyBufferError);
  control.Status(CopyingStatusText(destinationPath));

  XString folder;
  GetFolder(destinationPath, folder);
  CreateFolderTree(folder);

  XString error;
  XFolderScan entry(sourcePath);
  if (!entry.Next() || entry.IsFolder()) {
    delete[] buffer;
    return XString(kCopyAccessError);
  }
  const uint64_t size = entry.GetSize();

  XFile source;
  source.name = sourcePath;
  source.Open(GENERIC_READ, OPEN_EXISTING, false, true);
  if (!source.IsOpen()) {
    delete[] buffer;
    return XString(kCopyOpenError);
  }
  XString temporaryPath;
  XFile target;
  if (!OpenTemporary(destinationPath, temporaryPath, target)) {
    delete[] buffer;
    return XString(kCopyCreateError);
  }

  {
    XMutex readOneAtATime(kCopyReadMutexName);
    readOneAtATime.Lock();
    const CopyBlocksResult result = CopyBlocks(source, target, size, buffer, control);
    target.Close();
    if (result == kCopyBlocksDone && !control.Stopped()) {
      error = MoveIntoPlace(temporaryPath, destinationPath);
    } else {
      DeleteFileRetry(temporaryPath);
      if (result == kCopyBlocksReadFailed) error = kCopyReadError;
      if (result == kCopyBlocksWriteFailed) error = kCopyWriteError;
    }
    readOneAtATime.Unlock();
  }
  source.Close();
  delete[] buffer;
  return error;
}
