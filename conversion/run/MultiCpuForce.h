#pragma once
#include <cstdint>

// Sets count from the "Multi-CPU Force" entries of an effect chain: each one
// with a "selection" item asks for selection + 1 encoders, the last entry
// decides, and the result is kept within 1..kEncoderSlotCount. A chain without such an entry
// leaves count as it was.
void ReadMultiCpuForce(const wchar_t* effectChain, int32_t& count);
