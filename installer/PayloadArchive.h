#pragma once
// The payload archive: the package that travels as the program's RCDATA
// resource 24356. The archive is copied to a temporary file, its trailer and
// checksum are verified and its directory is listed; entries are LZMA-alone
// streams unpacked by name.
//
// Layout (little-endian): 128 zero bytes, the entries' stored data back to
// back, the directory (per entry: u32 offset, u32 stored size, u32 size,
// u32 byte sum, u8 name length with its NUL, the name), then a 24-byte
// trailer: u32 word checksum of everything before it, u32 signed-byte sum of
// the trailer's bytes 8..23, u32 directory offset, u32 count, two magics.
#include <windows.h>
#include <cstdint>

#include "TempFile.h"
#include "XFile.h"
#include "XPtrArray.h"
#include "XString.h"

constexpr int kPayloadResourceId = 24356;
constexpr uint32_t kPayloadMagic1 = 0x03345283;
constexpr uint32_t kPayloadMagic2 = 0x0EFFF343;
constexpr uint32_t kPayloadTrailerSize = 24;
constexpr uint32_t kPayloadHeaderSize = 128;
constexpr uint32_t kPayloadRecordSize = 17;  // the fixed part of a directory record

struct PayloadEntry {
  uint32_t offset = 0;
  uint32_t storedSize = 0;
  uint32_t size = 0;
  uint32_t byteSum = 0;
  uint8_t nameLength = 0;
  char name[256] = {};
};

class PayloadArchive {
 public:
  XPtrArray entries;  // owned PayloadEntry records in directory order
  XFile file;         // the archive copy, open for reading
  XTempFile copy;     // the archive copy, deleted with the archive
  XString tempFolder; // where the copy and the entries being unpacked go; empty: the temporary folder

  // The archive of the module's RCDATA resource 24356, copied into the
  // folder (the temporary folder when null).
  explicit PayloadArchive(HMODULE module, const wchar_t* folder = nullptr);
  // The archive held in memory (a package being checked before it is used).
  PayloadArchive(const void* bytes, uint32_t size);
  ~PayloadArchive();
  PayloadArchive(const PayloadArchive&) = delete;
  PayloadArchive& operator=(const PayloadArchive&) = delete;

  int64_t GetCount() const { return entries.GetCount(); }
  PayloadEntry* GetAt(int64_t index) const { return static_cast<PayloadEntry*>(entries.GetAt(index)); }
  // The first entry of that name (ASCII case-insensitive); out receives a copy.
  bool Find(const wchar_t* name, PayloadEntry* out = nullptr) const;
  // Unpacks every entry of that name to the destination, in directory order;
  // true when at least one was unpacked.
  bool Extract(const wchar_t* name, const wchar_t* destination);
  // The name at a 0-based index; empty out of range.
  XString EntryName(int64_t index) const;

 private:
  void CopyOut(const void* bytes, uint32_t size);
  void Load();
  bool ExtractEntry(const PayloadEntry& entry, const wchar_t* destination);
};

// The word checksum of the open file without its last 24 bytes: every whole
// little-endian u32 from offset 0, then the bytes that fill no word; 1 for a
// sum of 0 (and for an empty file). The handle stays open.
uint32_t PayloadChecksum(HANDLE file);
// The same over bytes in memory (what the package writer stores).
uint32_t PayloadChecksumOf(const uint8_t* bytes, uint64_t count);
// The trailer's second word: bytes 8..23 of the trailer, each a signed byte.
uint32_t TrailerByteSum(const uint8_t* trailer);
