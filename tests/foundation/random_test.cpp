// The process-wide random source: MT19937 output, scaling to a bound, and
// drawing from several threads at once.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "RandomSource.h"

namespace {

TEST(RandomSourceTest, RawWordsFollowTheReferenceGenerator) {
  // std::mt19937 seeded with a value is the published init_genrand generator.
  for (uint32_t seed : {5489u, 1u, 0u, 0xFFFFFFFFu, 19650218u}) {
    SCOPED_TRACE(seed);
    RandomSource r(seed);
    std::mt19937 ref(seed);
    for (int i = 0; i < 2000; i++) ASSERT_EQ(ref(), r.Next(0)) << "draw " << i;
  }
  // The standard's check value: the 10000th output for the default seed.
  RandomSource r(5489u);
  uint32_t w = 0;
  for (int i = 0; i < 10000; i++) w = r.Next(0);
  EXPECT_EQ(4123659995u, w);
  // Known first outputs for seed 5489.
  RandomSource again(5489u);
  EXPECT_EQ(3499211612u, again.Next(0));
  EXPECT_EQ(581869302u, again.Next(0));
}

TEST(RandomSourceTest, TheFirstDrawRegeneratesTheState) {
  RandomSource r(42u);
  EXPECT_EQ(uint32_t(RandomSource::kStateWords), r.index);
  uint32_t seeded0 = r.state[0];
  EXPECT_EQ(42u, seeded0);
  r.Next(0);
  EXPECT_EQ(1u, r.index);
  EXPECT_NE(seeded0, r.state[0]);
  for (int i = 1; i < RandomSource::kStateWords; i++) r.Next(0);
  EXPECT_EQ(uint32_t(RandomSource::kStateWords), r.index);
  r.Next(7);
  EXPECT_EQ(1u, r.index);
}

TEST(RandomSourceTest, BoundedDrawsScaleTheRawWord) {
  // For these bounds the double product is exact, so the answer is the
  // integer floor(w * n / 2^32) of the raw word w.
  for (uint32_t n : {2u, 7u, 1000u, 9999u, 65535u}) {
    SCOPED_TRACE(n);
    RandomSource r(777u);
    std::mt19937 ref(777u);
    for (int i = 0; i < 3000; i++) {
      uint32_t w = ref();
      ASSERT_EQ(uint32_t((uint64_t(w) * n) >> 32), r.Next(n));
    }
  }
}

TEST(RandomSourceTest, BoundOneIsAlwaysZeroAndLargeBoundsStayBelow) {
  RandomSource r(3u);
  for (int i = 0; i < 1000; i++) ASSERT_EQ(0u, r.Next(1));
  for (int i = 0; i < 20000; i++) ASSERT_LT(r.Next(0xFFFFFFFFu), 0xFFFFFFFFu);
  for (int i = 0; i < 20000; i++) ASSERT_LT(r.Next(0x80000001u), 0x80000001u);
}

TEST(RandomSourceTest, BelowNineThousandNineHundredNinetyNineReachesBothEnds) {
  // The process-wide instance, seeded from the clock.
  bool sawZero = false, sawTop = false;
  for (int i = 0; i < 300000; i++) {
    uint32_t v = gRandomSource.Next(9999);
    ASSERT_LT(v, 9999u);
    sawZero = sawZero || v == 0;
    sawTop = sawTop || v == 9998;
  }
  EXPECT_TRUE(sawZero);
  EXPECT_TRUE(sawTop);
}

TEST(RandomSourceTest, ThreadsDrawingAtOnceShareOneSequence) {
  // Every word of the sequence is handed out exactly once, whatever the
  // interleaving: eight threads together see the reference's first words.
  const int kThreads = 8, kEach = 20000;
  RandomSource r(2026u);
  std::vector<std::vector<uint32_t>> got(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; t++) {
    threads.emplace_back([&, t] {
      got[t].reserve(kEach);
      for (int i = 0; i < kEach; i++) got[t].push_back(r.Next(0));
    });
  }
  for (auto& th : threads) th.join();
  std::vector<uint32_t> all;
  for (auto& v : got) all.insert(all.end(), v.begin(), v.end());
  std::mt19937 ref(2026u);
  std::vector<uint32_t> want(all.size());
  for (auto& w : want) w = ref();
  std::sort(all.begin(), all.end());
  std::sort(want.begin(), want.end());
  EXPECT_TRUE(all == want);
}

TEST(RandomSourceTest, ClockSeedsDiffer) {
  // Two clock seeds taken apart in time differ (the tick and counter move).
  uint32_t a = RandomSource::ClockSeed();
  Sleep(20);
  uint32_t b = RandomSource::ClockSeed();
  EXPECT_NE(a, b);
  RandomSource x;
  EXPECT_EQ(uint32_t(RandomSource::kStateWords), x.index);
}

}  // namespace
