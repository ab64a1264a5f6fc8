#pragma once
// The output extension an encoder writes, as its description file names it.
#include "XString.h"

// The extension, with its dot, that the encoder's description file names
// for its output; ".IGNORE" when the file or its "[codec]" header is missing.
XString EncoderOutputExtension(const wchar_t* encoderName);
