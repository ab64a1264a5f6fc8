/*
 * Keeps a private copy of an audio format and reduces its tag to a plain one where the sub-format
 * is recognised. One pointer selects the storage in use, the inline header or the buffer, and all
 * reading goes through it. Setting a format copies first and then corrects the derived fields in
 * the copy, leaving the caller's structure untouched.
 */
#include "WaveFormatHolder.h"

#include <cstring>

namespace {

// The common tail of the sub-format identifiers: {xxxxxxxx-0000-0010-8000-00AA00389B71}.
const uint8_t kSubFormatTail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                    0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// The MPEG-1 audio payload sub-type {E436EB87-524F-11CE-9F53-0020AF0BA770}.
const uint8_t kMpegPayload[16] = {0x87, 0xEB, 0x36, 0xE4, 0x4F, 0x52, 0xCE, 0x11,
                                  0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70};

}  // namespace

// The pointer aims into the object itself, which is why copying is deleted: a copied pointer would
// still aim at the source object. Before any format is set, the zeroed header gives tag 0.
WaveFormatHolder::WaveFormatHolder() : inline_(), format_(&inline_) {}

void WaveFormatHolder::SetFormat(const WAVEFORMATEX& format) {
  if (format.cbSize > 0) {
    buffer_.assign(sizeof(WAVEFORMATEX) + format.cbSize, 0);
    memcpy(buffer_.data(), &format, sizeof(WAVEFORMATEX) + format.cbSize);
    format_ = reinterpret_cast<WAVEFORMATEX*>(buffer_.data());
  } else {
    inline_ = format;
    format_ = &inline_;
  }
  // The resolved tag is used, so extensible PCM is recomputed too. 16 bits and 2 channels give a
  // block of 4 bytes, and at 44100 Hz 176400 bytes per second.
  const uint16_t tag = FormatTag();
  if (tag == WAVE_FORMAT_PCM || tag == WAVE_FORMAT_IEEE_FLOAT) {
    format_->nBlockAlign = (WORD)(format_->wBitsPerSample * format_->nChannels / 8);
    format_->nAvgBytesPerSec = format_->nBlockAlign * format_->nSamplesPerSec;
  }
  // Has to follow the computation above, which can itself give 0: 4 bits on one channel make a
  // block of 4 / 8 = 0.
  if (format_->nAvgBytesPerSec == 0) format_->nAvgBytesPerSec = 1;
  if (format_->nBlockAlign == 0) format_->nBlockAlign = 1;
}

uint16_t WaveFormatHolder::FormatTag() const {
  const uint16_t tag = format_->wFormatTag;
  // An extensible format has 22 extra bytes, and its sub-format fills the last 16 of them: 18 + 22
  // - 16 = 24, the offset used below.
  if (tag != WAVE_FORMAT_EXTENSIBLE || format_->cbSize < 22) return tag;
  const uint8_t* sub = reinterpret_cast<const uint8_t*>(format_) + 24;
  // Compared whole and before the tail test, because this identifier does not have the common tail
  // and would be turned away there.
  if (memcmp(sub, kMpegPayload, 16) == 0) return 0x50;
  if (memcmp(sub + 4, kSubFormatTail, 12) != 0) return tag;
  uint32_t first = 0;
  memcpy(&first, sub, 4);
  // PCM, IEEE float, A-law, mu-law and ADPCM carry their plain tag in front.
  for (uint32_t known : {1u, 3u, 6u, 7u, 2u})
    if (first == known) return (uint16_t)known;
  return tag;
}
