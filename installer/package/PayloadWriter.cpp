// The package writer.
#include "PayloadWriter.h"

#include <windows.h>
#include <lzma.h>

#include "PayloadArchive.h"

namespace {

// Builds a compressed archive in memory and stores it as a resource in a copy of the engine.
// AddFile reads a file and AddBytes compresses it into an entry; Build then joins header, streams,
// directory and trailer, and SealPayload fills in the checksums. EmbedPayload takes the finished
// bytes. Numbers are written low byte first.
void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
}

// Overwrites four existing bytes, which must lie inside the text: 0x0102 at 8 puts 02 01 00 00
// into bytes 8 to 11.
void SetU32(std::string& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = char((v >> (8 * i)) & 0xFF);
}

const uint32_t kDictionary = 8u << 20;

}  // namespace

bool EncodeLzmaAlone(const std::string& data, std::string& stream) {
  lzma_options_lzma options;
  if (lzma_lzma_preset(&options, 6)) return false;
  options.dict_size = kDictionary;
  options.lc = 3;
  options.lp = 0;
  options.pb = 2;
  options.ext_flags = 0;  // the header carries the size: no end marker
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  lzma_stream strm = LZMA_STREAM_INIT;
  if (lzma_raw_encoder(&strm, filters) != LZMA_OK) return false;
  stream.clear();
  // The header is 13 bytes: this one, the dictionary size and a 64-bit length whose upper half is
  // 0. Here it is 3 + 0 * 9 + 2 * 45 = 93.
  stream.push_back(char(options.lc + options.lp * 9 + options.pb * 45));
  PutU32(stream, kDictionary);
  PutU32(stream, uint32_t(data.size()));
  PutU32(stream, 0);
  // Room for data that grows when compressed: 1000 bytes get 1000 + 500 + 65536 = 67036. The
  // encoder is called once, so a buffer that is too small ends in failure, not in a second round.
  std::string out(data.size() + data.size() / 2 + 65536, '\0');
  strm.next_in = reinterpret_cast<const uint8_t*>(data.data());
  strm.avail_in = data.size();
  strm.next_out = reinterpret_cast<uint8_t*>(&out[0]);
  strm.avail_out = out.size();
  lzma_ret ret = lzma_code(&strm, LZMA_FINISH);
  size_t produced = out.size() - strm.avail_out;
  lzma_end(&strm);
  if (ret != LZMA_STREAM_END) return false;
  stream.append(out, 0, produced);
  return true;
}

bool ReadWholeFile(const wchar_t* path, std::string& data) {
  data.clear();
  HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size = {};
  // The limit lets the size fit the DWORD of a single ReadFile. An empty file succeeds without a
  // read.
  bool ok = GetFileSizeEx(h, &size) && size.QuadPart < 0x7FFFFFFF;
  if (ok) {
    data.resize(size_t(size.QuadPart));
    DWORD got = 0;
    ok = data.empty() || (ReadFile(h, &data[0], DWORD(data.size()), &got, nullptr) &&
                          got == data.size());
  }
  CloseHandle(h);
  return ok;
}

bool PayloadWriter::AddBytes(const char* name, const std::string& data) {
  Entry e;
  e.name = name;
  e.size = uint32_t(data.size());
  // The directory keeps the length with its closing null in one byte: 254 + 1 = 255 is the most it
  // holds.
  if (e.name.size() > 254 || !EncodeLzmaAlone(data, e.stored)) return false;
  entries_.push_back(std::move(e));
  return true;
}

bool PayloadWriter::AddFile(const char* name, const wchar_t* path) {
  std::string data;
  return ReadWholeFile(path, data) && AddBytes(name, data);
}

std::string PayloadWriter::Build() const {
  std::string out(kPayloadHeaderSize, '\0');
  std::vector<uint32_t> offsets;
  for (const Entry& e : entries_) {
    // Offsets count from the start of the archive, header included. With streams of 100 and 50
    // bytes the second starts 100 after the first, and the directory 150 after it.
    offsets.push_back(uint32_t(out.size()));
    out += e.stored;
  }
  uint32_t directory = uint32_t(out.size());
  for (size_t i = 0; i < entries_.size(); ++i) {
    const Entry& e = entries_[i];
    uint32_t sum = 0;
    // The sum covers the compressed bytes, not the file's contents, and wraps at 32 bits.
    for (unsigned char c : e.stored) sum += c;
    PutU32(out, offsets[i]);
    PutU32(out, uint32_t(e.stored.size()));
    PutU32(out, e.size);
    PutU32(out, sum);
    out.push_back(char(e.name.size() + 1));
    out += e.name;
    out.push_back('\0');
  }
  PutU32(out, 0);  // checksums, filled by SealPayload
  PutU32(out, 0);
  PutU32(out, directory);
  PutU32(out, uint32_t(entries_.size()));
  PutU32(out, kPayloadMagic1);
  PutU32(out, kPayloadMagic2);
  SealPayload(out);
  return out;
}

void SealPayload(std::string& archive) {
  if (archive.size() < kPayloadTrailerSize) return;
  size_t trailer = archive.size() - kPayloadTrailerSize;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(archive.data());
  // The trailer's sum is taken before the first field is filled, while Build's zero is still
  // there; keep this order. The other checksum covers only what precedes the trailer.
  SetU32(archive, trailer + 4, TrailerByteSum(bytes + trailer));
  SetU32(archive, trailer, PayloadChecksumOf(bytes, trailer));
}

bool EmbedPayload(const wchar_t* engine, const std::string& archive, const wchar_t* output) {
  if (!CopyFileW(engine, output, FALSE)) return false;
  // CopyFileW copies attributes too; a read-only engine would otherwise give an output that cannot
  // be updated.
  SetFileAttributesW(output, FILE_ATTRIBUTE_NORMAL);
  HANDLE update = BeginUpdateResourceW(output, FALSE);
  if (!update) return false;
  BOOL ok = UpdateResourceW(update, MAKEINTRESOURCEW(10), MAKEINTRESOURCEW(kPayloadResourceId),
                            MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
                            const_cast<char*>(archive.data()), DWORD(archive.size()));
  // Called on failure as well, to release the handle; TRUE then discards the change.
  return EndUpdateResourceW(update, ok ? FALSE : TRUE) && ok;
}
