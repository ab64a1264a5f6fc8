#pragma once
// RandomSource: the process-wide pseudo-random numbers (32-bit Mersenne
// Twister MT19937) behind a critical section, seeded once from the clock.
// Used for fallback temporary names; not for anything that needs secrecy.
#include <windows.h>
#include <cstdint>

class RandomSource {
 public:
  static const int kStateWords = 624;

  CRITICAL_SECTION lock;             // guards everything below
  uint32_t state[kStateWords];       // MT19937 state
  uint32_t index;                    // kStateWords: regenerate before the next draw

  // Seeds from the UTC time, the performance counter and the tick count.
  RandomSource();
  // Seeds with the given value by the standard init_genrand rule, so that a
  // sequence can be compared with the reference generator.
  explicit RandomSource(uint32_t seed);
  ~RandomSource();
  RandomSource(const RandomSource&) = delete;
  RandomSource& operator=(const RandomSource&) = delete;

  // A number in [0, n); n == 0 gives a raw 32-bit output word. Thread-safe.
  uint32_t Next(uint32_t n);

  // The clock-derived seed the default constructor uses.
  static uint32_t ClockSeed();

 private:
  void Seed(uint32_t seed);
  // The next raw MT19937 output; the caller holds `lock`.
  uint32_t NextWord();
};

// The one instance of the process, built during static initialisation.
extern RandomSource gRandomSource;
