// LZMA-alone decoding with the LZMA library.
#include "LzmaAlone.h"

#include <windows.h>
#include <lzma.h>

#include "ByteBlock.h"
#include "InstallerMessages.h"
#include "XFile.h"
#include "XString.h"

namespace {

enum class DecodeError { None, Read, Write };

void ReportDecodeError(DecodeError error, const wchar_t* source, const wchar_t* destination) {
  XString text;
  if (error == DecodeError::Write)
    text.Format(L"Error whilst uncompressing '%s', unable to write '%s'", destination, destination);
  else
    text.Format(L"Error whilst uncompressing '%s', unable to read '%s'", destination, source);
  InstallerMessage(nullptr, text.GetText(), MB_ICONERROR | MB_TOPMOST);
}

// The 13-byte header, checked: properties below 225, a stored size that is
// not "unknown" and below 4 GiB.
bool ReadHeader(XFile& in, uint64_t& size, bool& damaged) {
  uint8_t header[13];
  if (in.Read(header, 5) < 5) return false;
  size = 0;
  for (int i = 0; i < 8; ++i) {
    uint8_t b = 0;
    if (in.Read(&b, 1) < 1) {
      damaged = true;
      return true;
    }
    header[5 + i] = b;
    size |= uint64_t(b) << (8 * i);
  }
  if ((size & 0xFFFFFFFFu) == 0xFFFFFFFFu || (size >> 32) != 0 || header[0] >= 225) damaged = true;
  return true;
}

// Decodes the whole stream (header included) into out; false when the
// decoder reports an error or the stream ends before the stated size.
bool DecodeStream(const uint8_t* in, uint64_t inSize, uint8_t* out, uint64_t outSize,
                  uint64_t& produced) {
  lzma_stream strm = LZMA_STREAM_INIT;
  if (lzma_alone_decoder(&strm, UINT64_MAX) != LZMA_OK) return false;
  strm.next_in = in;
  strm.avail_in = size_t(inSize);
  // One spare byte: with no room at all the decoder never looks at a stream
  // that declares no data; it stops at the declared size anyway.
  strm.next_out = out;
  strm.avail_out = size_t(outSize) + 1;
  lzma_ret ret;
  do {
    size_t inBefore = strm.avail_in, outBefore = strm.avail_out;
    ret = lzma_code(&strm, LZMA_FINISH);
    if (ret == LZMA_OK && inBefore == strm.avail_in && outBefore == strm.avail_out) break;
  } while (ret == LZMA_OK);
  produced = outSize + 1 - strm.avail_out;
  lzma_end(&strm);
  return ret == LZMA_STREAM_END && produced == outSize;
}

}  // namespace

bool DecodeLzmaAloneFile(const wchar_t* source, const wchar_t* destination) {
  DecodeError error = DecodeError::None;
  XFile in;
  in.name = source;
  in.Open(GENERIC_READ, OPEN_EXISTING, false, true);
  uint64_t fileSize = in.IsOpen() ? in.GetSize() : 0;
  uint64_t size = 0;
  bool damaged = false;
  ByteBlock input, output;
  if (!in.IsOpen() || fileSize < 13 || !ReadHeader(in, size, damaged)) {
    error = DecodeError::Read;
  } else if (!input.Allocate(fileSize)) {
    error = DecodeError::Write;
  } else {
    // The decoder takes the header again: read the whole file from its start.
    if (!damaged && (!in.Seek(0) || in.Read(input.Data(), uint32_t(fileSize)) < fileSize))
      damaged = true;
    if (damaged) error = DecodeError::Read;
  }
  uint64_t produced = 0;
  if (error == DecodeError::None && !output.Allocate(size + 1)) error = DecodeError::Write;
  if (error == DecodeError::None &&
      !DecodeStream(input.Data(), fileSize, output.Data(), size, produced))
    error = DecodeError::Read;
  in.Close();
  if (error == DecodeError::None) {
    XFile out;
    out.name = destination;
    out.Open(GENERIC_WRITE, CREATE_ALWAYS, false, false);
    if (!out.IsOpen() || !out.Write(output.Data(), uint32_t(produced), kWriteFromStart))
      error = DecodeError::Write;
  }
  if (error == DecodeError::None) return true;
  ReportDecodeError(error, source, destination);
  return false;
}
