// The encoder's output extension.
#include "EncoderExtension.h"

#include "CodecDiscovery.h"

XString EncoderOutputExtension(const wchar_t* encoderName) {
  return ReadEncoderInfo(encoderName, nullptr);
}
