// The ISAAC generator and the library's generator context, against the
// published result words of the all-zero seed.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "mp/mp_prng.h"

namespace {

bool same_state(const isaac_ctx& x, const isaac_ctx& y) {
  return std::memcmp(x.mem, y.mem, sizeof x.mem) == 0 &&
         std::memcmp(x.rsl, y.rsl, sizeof x.rsl) == 0 && x.aa == y.aa && x.bb == y.bb &&
         x.cc == y.cc && x.rsl_index == y.rsl_index;
}

void expect_zero_seed_state(const isaac_ctx& c) {
  const uint32_t first[4] = {0xe76dd339, 0xd91aa738, 0xd32956e5, 0xa264e933};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(c.rsl[i], first[i]) << i;
  EXPECT_EQ(c.aa, 0x44d22b48u);
  EXPECT_EQ(c.bb, 0x182600f3u);
  EXPECT_EQ(c.cc, 1u);
  EXPECT_EQ(c.rsl_index, 0);
}

TEST(Prng, SeededWithZeroBeforeAnyStartup) { expect_zero_seed_state(mp_prng_ctx); }

TEST(Prng, ZeroSeedGivesPublishedWords) {
  mp_prng_ctx.rsl_index = 7;
  mp_prng_startup();
  expect_zero_seed_state(mp_prng_ctx);
  // The next batch is the first one the published test vector prints.
  isaac_ctx c = mp_prng_ctx;
  c.rsl_index = 9;
  isaac_generate(c);
  const uint32_t next[8] = {0xf650e4c8, 0xe448e96d, 0x98db2fb4, 0xf5fad54f,
                            0x433f1afb, 0xedec154a, 0xd8370487, 0x46ca4f9a};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(c.rsl[i], next[i]) << i;
  EXPECT_EQ(c.cc, 2u);
  EXPECT_EQ(c.rsl_index, 0);
}

TEST(Prng, EquivalentSeeds) {
  mp_prng_seed(0);
  const isaac_ctx zero = mp_prng_ctx;

  mp_prng_seed(12345);
  EXPECT_FALSE(same_state(mp_prng_ctx, zero));
  mp_prng_seed_array({});
  EXPECT_TRUE(same_state(mp_prng_ctx, zero));

  isaac_ctx c;
  std::memset(&c, 0xA5, sizeof c);
  const int32_t words[3] = {1, 2, 3};
  isaac_seed_array(c, words, 0);
  EXPECT_TRUE(same_state(c, zero));
  isaac_seed_array(c, words, -5);
  EXPECT_TRUE(same_state(c, zero));

  // Words past the 256th are ignored.
  std::vector<int32_t> many(300);
  for (size_t i = 0; i < many.size(); ++i) many[i] = static_cast<int32_t>(i * 2654435761u);
  isaac_ctx d;
  isaac_seed_array(c, many, 300);
  isaac_seed_array(d, std::span<const int32_t>(many).first(256), 256);
  EXPECT_TRUE(same_state(c, d));
  mp_prng_seed_array(many);
  EXPECT_TRUE(same_state(mp_prng_ctx, d));

  // Only count words are taken, the rest of the seed is zero.
  isaac_seed_array(c, std::span<const int32_t>(many).first(10), 4);
  isaac_seed_array(d, std::span<const int32_t>(many).first(4), 4);
  EXPECT_TRUE(same_state(c, d));
  isaac_seed_array(d, std::span<const int32_t>(many).first(5), 5);
  EXPECT_FALSE(same_state(c, d));

  // A count beyond the array reads no further than its end.
  isaac_seed_array(c, std::span<const int32_t>(many).first(4), 1000);
  isaac_seed_array(d, std::span<const int32_t>(many).first(4), 4);
  EXPECT_TRUE(same_state(c, d));
  mp_prng_seed(0);
}

TEST(Prng, UnseededInitIgnoresResultWords) {
  isaac_ctx c, d;
  std::memset(&c, 0x11, sizeof c);
  std::memset(&d, 0xEE, sizeof d);
  isaac_init(c, false);
  isaac_init(d, false);
  EXPECT_TRUE(same_state(c, d));
  // Without the second pass, this state differs from the zero seed's.
  isaac_ctx z;
  std::memset(&z, 0, sizeof z);
  isaac_init(z, true);
  EXPECT_FALSE(same_state(c, z));
  EXPECT_EQ(c.cc, 1u);
}

}  // namespace
