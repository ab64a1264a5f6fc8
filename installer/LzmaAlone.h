#pragma once
// Unpacking one LZMA-alone stream (13-byte header: properties, dictionary
// size, 64-bit uncompressed size; then the compressed data) to a file.

// Decodes the source file into the destination (created anew). A missing or
// damaged source, a stream without a stored size or of 4 GiB or more, and a
// destination that cannot be written are failures, each told to the user.
bool DecodeLzmaAloneFile(const wchar_t* source, const wchar_t* destination);
