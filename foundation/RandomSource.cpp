/*
 * Draws 32-bit words from a Mersenne Twister state block and scales them to a range on request.
 * The constructors set up the critical section first and then fill the state from a seed. After
 * that, Next holds the section just while it takes a word, and NextWord rebuilds the whole block
 * once its words are used up.
 */
#include "RandomSource.h"

#include <cstring>

namespace {

// Leaves the section on every way out of the scope that entered it.
class SectionHolder {
 public:
  explicit SectionHolder(CRITICAL_SECTION* cs) : cs_(cs) { EnterCriticalSection(cs_); }
  ~SectionHolder() { LeaveCriticalSection(cs_); }
  SectionHolder(const SectionHolder&) = delete;
  SectionHolder& operator=(const SectionHolder&) = delete;

 private:
  CRITICAL_SECTION* cs_;
};

const uint32_t kMatrixA = 0x9908B0DFu;
const uint32_t kUpperMask = 0x80000000u;
const uint32_t kLowerMask = 0x7FFFFFFFu;
const int kShift = 397;

}  // namespace

RandomSource gRandomSource;

uint32_t RandomSource::ClockSeed() {
  SYSTEMTIME st;
  GetSystemTime(&st);
  uint32_t s = uint32_t(st.wYear) * st.wYear + uint32_t(st.wHour) * st.wHour +
               uint32_t(st.wMinute) * st.wMinute + uint32_t(st.wSecond) * st.wSecond +
               uint32_t(st.wMilliseconds) * st.wMilliseconds;
  LARGE_INTEGER counter;
  if (QueryPerformanceCounter(&counter)) {
    s = s * uint32_t(counter.LowPart) + uint32_t(counter.HighPart);
  }
  return uint32_t(GetTickCount()) + s;
}

RandomSource::RandomSource() {
  InitializeCriticalSection(&lock);
  Seed(ClockSeed());
}

RandomSource::RandomSource(uint32_t seed) {
  InitializeCriticalSection(&lock);
  Seed(seed);
}

RandomSource::~RandomSource() { DeleteCriticalSection(&lock); }

void RandomSource::Seed(uint32_t seed) {
  state[0] = seed;
  for (int i = 1; i < kStateWords; i++) {
    state[i] = 1812433253u * (state[i - 1] ^ (state[i - 1] >> 30)) + uint32_t(i);
  }
  // Marks the block as used up, so the first draw regenerates it before giving out a word.
  index = kStateWords;
}

uint32_t RandomSource::NextWord() {
  if (index >= uint32_t(kStateWords)) {
    int k = 0;
    // The block is rebuilt in place, in rising order: words 0 to 226 mix with the word 397 places
    // on, which is still old. From 227 on the partner lies 227 places back and is already new.
    for (; k < kStateWords - kShift; k++) {
      uint32_t y = (state[k] & kUpperMask) | (state[k + 1] & kLowerMask);
      state[k] = state[k + kShift] ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
    }
    for (; k < kStateWords - 1; k++) {
      uint32_t y = (state[k] & kUpperMask) | (state[k + 1] & kLowerMask);
      state[k] = state[k + (kShift - kStateWords)] ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
    }
    uint32_t y = (state[kStateWords - 1] & kUpperMask) | (state[0] & kLowerMask);
    state[kStateWords - 1] = state[kShift - 1] ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
    index = 0;
  }
  // Tempering changes the output alone; the stored word stays as the next regeneration needs it.
  uint32_t y = state[index++];
  y ^= (y >> 11);
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= (y >> 18);
  return y;
}

uint32_t RandomSource::Next(uint32_t n) {
  uint32_t w;
  {
    SectionHolder hold(&lock);
    w = NextWord();
  }
  if (n == 0) return w;
  // 1 + w / 2^32 exactly: w fills the top 32 bits of the mantissa of 1.0.
  uint64_t bits = (uint64_t((w >> 12) | 0x3FF00000u) << 32) | uint64_t(uint32_t(w << 20));
  double d;
  std::memcpy(&d, &bits, sizeof d);
  // With n = 10 and w = 0x80000000, d is 1.5 and r is 5.
  uint32_t r = uint32_t((d - 1.0) * double(n));
  // The product can round up to n itself.
  return r < n - 1 ? r : n - 1;
}
