#pragma once
// Writing a payload archive as the installer engine reads it, and putting it
// into a copy of the engine as its RCDATA resource 24356. The package
// builder and the tests make every package with this.
#include <cstdint>
#include <string>
#include <vector>

#include "XLists.h"
#include "XString.h"

// One LZMA-alone stream of the bytes: properties 0x5D (lc 3, lp 0, pb 2), an
// 8 MiB dictionary, the real size in the header and no end marker. False when
// the encoder fails.
bool EncodeLzmaAlone(const std::string& data, std::string& stream);

class PayloadWriter {
 public:
  // Adds an entry of that (system-code-page) name holding the bytes.
  bool AddBytes(const char* name, const std::string& data);
  // Adds an entry holding the file's content; false when it cannot be read.
  bool AddFile(const char* name, const wchar_t* path);
  // The whole archive: 128 zero bytes, the entries' streams, the directory
  // and the trailer with both checksums.
  std::string Build() const;

 private:
  struct Entry {
    std::string name;
    std::string stored;
    uint32_t size;
  };
  std::vector<Entry> entries_;
};

// Rewrites the trailer's two checksums for the archive's present bytes (used
// after an archive was changed on purpose).
void SealPayload(std::string& archive);

// Copies the engine to output and stores the archive in the copy as its
// RCDATA resource 24356. False when a step fails.
bool EmbedPayload(const wchar_t* engine, const std::string& archive, const wchar_t* output);

// Reads a whole file; false when it cannot be opened or read.
bool ReadWholeFile(const wchar_t* path, std::string& data);
