#pragma once
// One source file of the run's source-file list (an XKeyedList of these,
// owned by the entry function and lent to the windows and pre-scan threads).
// Built empty: texts empty, tag block empty, numbers 0.
#include <cstdint>

#include "XPtrArray.h"
#include "XString.h"

class SourceFileRecord {
 public:
  XString path;          // full path; the record's identity (ASCII case-insensitive)
  XString destination;   // fixed output path without extension (display form); empty = none
  uint32_t skip = 0;     // non-zero: the file is not converted
  XByteBuffer tags;      // TagBlock of the container tags; empty until scanLevel 2
  uint64_t durationMs = 0;  // 0 when unknown
  // 0 not examined, 1 size known, 2 size, duration and tags known. The
  // pre-scan thread writes it last (PublishScanLevel) so that a reader that
  // sees it non-zero (ReadScanLevel) also sees the fields written before it.
  int32_t scanLevel = 0;
  uint64_t fileSize = 0;  // 0 when the file was not found
};

inline void PublishScanLevel(SourceFileRecord& record, int32_t level) {
  __atomic_store_n(&record.scanLevel, level, __ATOMIC_RELEASE);
}

inline int32_t ReadScanLevel(const SourceFileRecord& record) {
  return __atomic_load_n(&record.scanLevel, __ATOMIC_ACQUIRE);
}
