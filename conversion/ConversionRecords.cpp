// The conversion engine's records destroyed by the conversion window's lists.
#include "ConversionRecords.h"

EncodeJob::~EncodeJob() {
  runner.Stop();
  // The members go in reverse order: the lists, the texts, the runner's thread
  // and stop-event handles, then both mutexes.
}

EncoderSlot::EncoderSlot() { copyCancel.Create(nullptr); }

EncoderSlot::~EncoderSlot() {
  // Before any member of the slot (or of its EncodeJob part) is destroyed.
  copyWorker.Stop();
  runner.Stop();
}
