#pragma once
// An audio format description as the audio side of an encoder carries it: the
// 18-byte header inline, or the header with its extra bytes in a buffer.
#include <windows.h>
#include <mmreg.h>
#include <cstdint>
#include <vector>

class WaveFormatHolder {
 public:
  WaveFormatHolder();
  WaveFormatHolder(const WaveFormatHolder&) = delete;
  WaveFormatHolder& operator=(const WaveFormatHolder&) = delete;

  // Copies the format with its cbSize extra bytes; PCM and float formats get
  // their block align and byte rate from bits, channels and rate, and neither
  // is ever left 0.
  void SetFormat(const WAVEFORMATEX& format);
  // The format tag; an extensible format with its sub-format read names the
  // plain tag that sub-format stands for.
  uint16_t FormatTag() const;
  const WAVEFORMATEX& Format() const { return *format_; }

 private:
  std::vector<uint8_t> buffer_;  // header and extra bytes, when there are extra bytes
  WAVEFORMATEX inline_;
  WAVEFORMATEX* format_;
};
