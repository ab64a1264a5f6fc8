#pragma once
// A copy job: the source file copied to the destination without ffmpeg. The
// bytes go through a new, uniquely named temporary file beside the
// destination, which replaces the destination in one step once the whole
// source has been read; a stopped or failed copy leaves an existing
// destination as it was. Sources are read one at a time across every copy
// job of every running instance of the program of one logon session: each
// copy holds the named mutex kCopyReadMutexName while it reads.
#include <cstdint>

#include "XFile.h"
#include "XString.h"

constexpr uint32_t kCopyBlockBytes = 65536;
constexpr const wchar_t* kCopyReadMutexName = L"mutReadFileOneAtTime";
// How long a paused copy sleeps before it looks again.
constexpr uint32_t kCopyPauseSleepMs = 25;

// What a copy asks of the one who runs it; called on the copying thread.
class CopyControl {
 public:
  virtual ~CopyControl() {}
  // Cancelled or told to stop: the copy ends before its next block.
  virtual bool Stopped() = 0;
  // While true the copy sleeps between blocks, holding the read mutex.
  virtual bool Paused() = 0;
  virtual void Progress(int32_t percent) = 0;
  virtual void Status(const XString& text) = 0;
};

// copied x 100 / size in 64-bit arithmetic, a size of 0 counting as 1.
int32_t CopyPercent(uint64_t copied, uint64_t size);

// "Copying '<destination's name without folder and extension>'".
XString CopyingStatusText(const XString& destination);

enum CopyBlocksResult : uint32_t {
  kCopyBlocksDone = 0,     // every byte was copied
  kCopyBlocksStopped,      // the control stopped it
  kCopyBlocksReadFailed,   // a read gave fewer bytes than asked
  kCopyBlocksWriteFailed,  // a write failed
};

// Copies size bytes from source to target at their current positions in
// blocks of kCopyBlockBytes through buffer, reporting the percent after each.
CopyBlocksResult CopyBlocks(XFile& source, XFile& target, uint64_t size, uint8_t* buffer,
                            CopyControl& control);

// The whole copy job. Returns the error text for the job; empty when the copy
// succeeded or was stopped.
XString RunCopyJob(const XString& sourcePath, const XString& destinationPath,
                   CopyControl& control);

// The job's error texts.
constexpr const wchar_t* kCopyBufferError = L"Error allocating buffer";
constexpr const wchar_t* kCopyAccessError =
    L"Error accessing source file (is open in another program?)";
constexpr const wchar_t* kCopyOpenError = L"Error opening source file (is open in another program?)";
constexpr const wchar_t* kCopyCreateError =
    L"Error creating destination file (check Trevalo has write access to folder)";
constexpr const wchar_t* kCopyReadError = L"Error reading source file";
constexpr const wchar_t* kCopyWriteError = L"Error writing source file";
constexpr const wchar_t* kCopyReplaceError =
    L"Error deleting existing destination file (is open in another program?)";
constexpr const wchar_t* kCopyMoveError = L"Error moving temporary file to destination file";
