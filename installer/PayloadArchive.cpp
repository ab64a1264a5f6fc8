// Reading the payload archive.
#include "PayloadArchive.h"

#include <cstring>
#include "ByteBlock.h"
#include "InstallerMessages.h"
#include "LzmaAlone.h"
#include "Paths.h"

namespace {

// Opens a package of compressed files and unpacks them by name. Both constructors write the
// package to a temporary file with CopyOut; Load then checks the trailer and checksum and fills
// entries from the directory. Extract searches that list, and ExtractEntry reads the stored bytes,
// checks their sum and hands them to the LZMA decoder through a second temporary file. These steps
// share the position of the open file, so each seeks before it reads. A package that fails the
// trailer or checksum test leaves the list empty.
const wchar_t kCorrupted[] = L"This installation is corrupted, please obtain a new copy.";

uint32_t ReadU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Adds n bytes to the running word sum; the words are counted from the start
// of the block, so every block but the last must be a multiple of 4 long.
uint32_t AddWords(uint32_t sum, const uint8_t* p, uint64_t n) {
  // The sum wraps at 32 bits. The bytes 01 00 00 00 02 give 1 + 2 = 3.
  uint64_t words = n / 4;
  for (uint64_t i = 0; i < words; ++i) sum += ReadU32(p + i * 4);
  for (uint64_t i = words * 4; i < n; ++i) sum += p[i];
  return sum;
}

}  // namespace

uint32_t TrailerByteSum(const uint8_t* trailer) {
  uint32_t sum = 0;
  // The first 8 bytes hold the two sums themselves and are left out. The sign matters: 0xFF counts
  // as -1.
  for (int i = 8; i < 24; ++i) sum += uint32_t(int32_t(int8_t(trailer[i])));
  return sum;
}

// The caller passes the bytes without the trailer, whereas PayloadChecksum leaves it out by
// itself.
uint32_t PayloadChecksumOf(const uint8_t* bytes, uint64_t count) {
  uint32_t sum = AddWords(0, bytes, count);
  return sum ? sum : 1;
}

uint32_t PayloadChecksum(HANDLE handle) {
  LARGE_INTEGER size = {};
  if (!GetFileSizeEx(handle, &size) || size.QuadPart < kPayloadTrailerSize) return 1;
  LARGE_INTEGER zero = {};
  // 0 reports a failed seek or read; a finished sum is never 0, as the last line turns that into
  // 1.
  if (!SetFilePointerEx(handle, zero, nullptr, FILE_BEGIN)) return 0;
  uint64_t remaining = uint64_t(size.QuadPart) - kPayloadTrailerSize;
  if (remaining == 0) return 1;
  // 65536 is a multiple of 4, so words stay aligned across blocks: 70000 bytes are read as 65536
  // and 4464.
  const uint32_t chunk = uint32_t(remaining < 65536 ? remaining : 65536);
  ByteBlock buffer;
  if (!buffer.Allocate(chunk)) return 1;
  uint32_t sum = 0;
  while (remaining > 0) {
    DWORD want = DWORD(remaining < chunk ? remaining : chunk);
    DWORD got = 0;
    if (!ReadFile(handle, buffer.Data(), want, &got, nullptr) || got < want) return 0;
    sum = AddWords(sum, buffer.Data(), got);
    remaining -= got;
  }
  return sum ? sum : 1;
}

PayloadArchive::PayloadArchive(HMODULE module, const wchar_t* folder) {
  if (folder) tempFolder = folder;
  const void* bytes = nullptr;
  uint32_t size = 0;
  HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(kPayloadResourceId), MAKEINTRESOURCEW(10));
  if (info) {
    HGLOBAL loaded = LoadResource(module, info);
    if (loaded) {
      bytes = LockResource(loaded);
      size = SizeofResource(module, info);
    }
  }
  // Without the resource the copy is empty, and Load then returns with no entries and no message.
  CopyOut(bytes, bytes ? size : 0);
  Load();
}

PayloadArchive::PayloadArchive(const void* bytes, uint32_t size) {
  CopyOut(bytes, size);
  Load();
}

PayloadArchive::~PayloadArchive() {
  for (int64_t i = 0; i < entries.GetCount(); ++i) delete GetAt(i);
  entries.Free();
  // Members are destroyed in reverse order, copy before file, so the handle is closed here before
  // the temporary file is deleted.
  file.Close();
}

void PayloadArchive::CopyOut(const void* bytes, uint32_t size) {
  copy.Create("bnw", nullptr, tempFolder.IsEmpty() ? nullptr : tempFolder.GetText());
  XFile out;
  out.name = copy.path;
  out.Open(GENERIC_WRITE, CREATE_ALWAYS, false, false);
  if (out.IsOpen() && bytes && size) out.Write(bytes, size, kWriteFromStart);
  out.Close();
}

void PayloadArchive::Load() {
  if (!file.OpenNamed(copy.path.GetText(), GENERIC_READ)) return;
  uint64_t size = file.GetSize();
  if (size < kPayloadTrailerSize) return;
  uint8_t trailer[kPayloadTrailerSize];
  if (!file.Seek(size - kPayloadTrailerSize)) return;
  if (file.Read(trailer, kPayloadTrailerSize) < kPayloadTrailerSize) return;
  // Missing magics or a wrong trailer sum end quietly; the message comes only once the trailer is
  // recognised and the rest does not fit it.
  if (ReadU32(trailer + 16) != kPayloadMagic1 || ReadU32(trailer + 20) != kPayloadMagic2) return;
  if (ReadU32(trailer + 4) != TrailerByteSum(trailer)) return;
  if (PayloadChecksum(file.handle) != ReadU32(trailer)) {
    InstallerMessage(nullptr, kCorrupted, MB_ICONERROR);
    return;
  }
  uint32_t directory = ReadU32(trailer + 8);
  uint32_t count = ReadU32(trailer + 12);
  // The checksum moved the file position, so the directory is sought anew. The size is at least 24
  // here, so the subtraction cannot wrap.
  if (directory > size - kPayloadTrailerSize || !file.Seek(directory)) {
    InstallerMessage(nullptr, kCorrupted, MB_ICONERROR);
    return;
  }
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t record[kPayloadRecordSize];
    if (file.Read(record, kPayloadRecordSize) < kPayloadRecordSize) continue;
    PayloadEntry* entry = new PayloadEntry;
    entry->offset = ReadU32(record);
    entry->storedSize = ReadU32(record + 4);
    entry->size = ReadU32(record + 8);
    entry->byteSum = ReadU32(record + 12);
    entry->nameLength = record[16];
    if (file.Read(entry->name, entry->nameLength) < entry->nameLength) {
      delete entry;
      continue;
    }
    // nameLength is one byte, 255 at most, so the terminator fits in the 256 characters.
    entry->name[entry->nameLength] = 0;
    entries.Add(entry);
  }
}

XString PayloadArchive::EntryName(int64_t index) const {
  if (index < 0 || index >= entries.GetCount()) return XString();
  return XString::FromMultiByte(GetAt(index)->name, false);
}

bool PayloadArchive::Find(const wchar_t* name, PayloadEntry* out) const {
  if (out) *out = PayloadEntry();
  for (int64_t i = 0; i < entries.GetCount(); ++i) {
    if (EntryName(i).CompareNoCase(name) == 0) {
      if (out) *out = *GetAt(i);
      return true;
    }
  }
  return false;
}

bool PayloadArchive::Extract(const wchar_t* name, const wchar_t* destination) {
  bool any = false;
  // Each unpacking creates the destination anew, so of several entries with one name the last one
  // unpacked remains.
  for (int64_t i = 0; i < entries.GetCount(); ++i)
    if (EntryName(i).CompareNoCase(name) == 0 && ExtractEntry(*GetAt(i), destination)) any = true;
  return any;
}

bool PayloadArchive::ExtractEntry(const PayloadEntry& entry, const wchar_t* destination) {
  if (!file.IsOpen() || !file.Seek(entry.offset)) return false;
  XTempFile stored;
  stored.Create("Ext", nullptr, tempFolder.IsEmpty() ? nullptr : tempFolder.GetText());
  XFile out;
  out.name = stored.path;
  out.Open(GENERIC_WRITE, CREATE_ALWAYS, false, false);
  if (!out.IsOpen()) return false;
  if (entry.storedSize == 0) return false;
  ByteBlock bytes;
  if (!bytes.Allocate(entry.storedSize)) return false;
  if (file.Read(bytes.Data(), entry.storedSize) < entry.storedSize) return false;
  uint32_t sum = 0;
  // A sum of plain unsigned bytes, unlike the trailer's signed ones and the word checksum.
  for (uint32_t i = 0; i < entry.storedSize; ++i) sum += bytes.Data()[i];
  if (!out.Write(bytes.Data(), entry.storedSize, kWriteFromStart) || sum != entry.byteSum)
    return false;
  // The decoder opens the data by its path, so writing must be finished first.
  out.Close();
  return DecodeLzmaAloneFile(stored.path.GetText(), destination);
}
