#pragma once
// The texts an encoder slot makes for a job: the job's ffmpeg option text,
// its status text and the rewording of the system texts that ffmpeg prints
// after a file name. The slot itself is declared with the other conversion
// records.
#include <cstdint>

#include "ConversionRecords.h"
#include "SourceFileRecord.h"
#include "XLists.h"
#include "XString.h"

// The option text of an ffmpeg job: the effects' "cli_cmd" options in chain
// order, then "-threads <n>" (processors capped at 4) unless an effect gave
// "-threads", then the encoder's own "cli_cmd" options; one blank between parts.
XString BuildJobOptions(const XString& effectChain, const XString& encoderSettings,
                        uint32_t processorCount);

// The processors the system reports (at least 1).
uint32_t GetProcessorCount();

// "Encoding '<destination's name without folder and extension>'".
XString EncodingStatusText(const XString& destination);

// Error texts with the system's file texts that the child prints replaced by
// the program's own advice.
XString RewordErrorText(const XString& text);

// The duration the examination found for a source (scan level 2), for
// StartConversion; 0 when it is not known.
int64_t KnownSourceDuration(const SourceFileRecord& source);

// How long an empty status waits before it reaches the row.
constexpr uint32_t kEmptyStatusDelayMs = 2000;
