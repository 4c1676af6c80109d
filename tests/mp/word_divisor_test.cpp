// The reciprocals of word_divisor.h at the extreme divisors and dividends of
// each: the smallest and largest divisor a type takes (a word with only its top
// bit set, a word of all ones, the same for 31-bit digits) against the
// largest dividend it takes (a high word of d - 1, all ones below), compared
// with the compiler's 128-bit division. Needs no GMP, so that it also runs on
// targets where the library is checked under emulation.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "word_divisor.h"

namespace {

constexpr uint64_t kMax = ~uint64_t{0};
constexpr uint64_t kTop = uint64_t{1} << 63;
constexpr uint64_t kDigitTop = uint64_t{1} << 30;
constexpr uint64_t kDigitMax = MP_DIGIT_MASK;
constexpr uint64_t kPairMax = (uint64_t{1} << kPairBits) - 1;

// <u2, u1, u0> mod d for <u2, u1> < d by bits, the reference for the
// three-by-two step.
mp_u128 rem192(uint64_t u2, uint64_t u1, uint64_t u0, mp_u128 d) {
  mp_u128 r = 0;
  for (const uint64_t w : {u2, u1, u0}) {
    for (int i = 63; i >= 0; --i) {
      const bool out = (r >> 127) != 0;
      r = (r << 1) | ((w >> i) & 1);
      if (out || r >= d) r -= d;
    }
  }
  return r;
}

TEST(WordDivisor, ExtremeValues) {
  // A normalised word by the two-by-one step, for high words from 0 to d - 1.
  for (const uint64_t d : {kTop, kTop + 1, kMax - 1, kMax, uint64_t{0xB504F333F9DE6484}}) {
    const word_reciprocal div(d);
    EXPECT_EQ(div.v, static_cast<uint64_t>(~mp_u128{0} / d - (mp_u128{1} << 64))) << d;
    for (const uint64_t u1 : {uint64_t{0}, uint64_t{1}, d / 2, d - 1}) {
      for (const uint64_t u0 : {uint64_t{0}, uint64_t{1}, d - 1, kMax}) {
        const mp_u128 u = (mp_u128{u1} << 64) | u0;
        uint64_t r = 1;
        EXPECT_EQ(div.divrem(u1, u0, r), static_cast<uint64_t>(u / d)) << d << " " << u1 << " " << u0;
        EXPECT_EQ(r, static_cast<uint64_t>(u % d)) << d << " " << u1 << " " << u0;
        EXPECT_EQ(div.rem(u1, u0), r);
        EXPECT_EQ(div.rem(u), r);
      }
    }
  }

  // Digit pairs by 2^31 <= b < 2^62, from the remainder b - 1 and the
  // largest pair down to zero; and a top digit alone.
  for (const uint64_t b : {kDigitMax + 1, kDigitMax + 2, kPairMax, kPairMax - 1, uint64_t{3} << 40 | 7}) {
    const pair_divisor div(b);
    for (const uint64_t r0 : {uint64_t{0}, uint64_t{1}, b - 1}) {
      for (const uint64_t x : {uint64_t{0}, kDigitMax, kPairMax}) {
        const mp_u128 u = (mp_u128{r0} << kPairBits) | x;
        uint64_t r = r0 << div.sh;
        EXPECT_EQ(div.pair(x, r), static_cast<uint64_t>(u / b)) << b << " " << r0 << " " << x;
        EXPECT_EQ(div.unscaled(r), static_cast<uint64_t>(u % b)) << b << " " << r0 << " " << x;
      }
    }
    for (const uint64_t x : {uint64_t{0}, uint64_t{1}, kDigitMax}) {
      uint64_t r = 1;
      EXPECT_EQ(div.first_digit(x, r), x / b);
      EXPECT_EQ(div.unscaled(r), x % b);
    }
  }

  // A normalised two-word divisor by the three-by-two step, for the top two
  // words from 0 to d - 1.
  const mp_u128 kTop128 = mp_u128{1} << 127, kMax128 = ~mp_u128{0};
  for (const mp_u128 d : {kTop128, kTop128 + 1, kMax128, kMax128 << 64, (mp_u128{kTop} << 64) | kMax}) {
    const two_word_reciprocal div(d);
    for (const mp_u128 hi : {mp_u128{0}, mp_u128{kMax}, d / 2, d - 1}) {
      for (const uint64_t u0 : {uint64_t{0}, kMax}) {
        const auto u2 = static_cast<uint64_t>(hi >> 64), u1 = static_cast<uint64_t>(hi);
        EXPECT_TRUE(div.rem(u2, u1, u0) == rem192(u2, u1, u0, d)) << u2 << " " << u1 << " " << u0;
      }
    }
  }

  // Digits (a remainder and the next digit, and any 64-bit value) by
  // divisors up to 2^32 - 1, the 31-bit ones at both ends.
  for (const uint64_t b : {uint64_t{2}, uint64_t{3}, kDigitTop, kDigitMax, kDigitMax + 1, uint64_t{kMax >> 32}}) {
    const digit_divisor div(b);
    for (const uint64_t n : {uint64_t{0}, b - 1, ((b - 1) << DIGIT_BIT) | kDigitMax, kMax}) {
      uint64_t r = 1;
      EXPECT_EQ(div.divrem(n, r), n / b) << b << " " << n;
      EXPECT_EQ(r, n % b) << b << " " << n;
    }
  }

  // Any 32-bit value by any divisor from 2 to 2^32 - 1.
  for (const uint32_t d : {2u, 3u, 65521u, static_cast<uint32_t>(kDigitMax), 0x80000000u, 0xFFFFFFFFu}) {
    const u32_divisor div = u32_divisor::of(d);
    for (const uint32_t x : {0u, 1u, d - 1, d, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
      EXPECT_EQ(div.div(x), x / d) << d << " " << x;
      EXPECT_EQ(div.mod(x), x % d) << d << " " << x;
    }
  }

  // The text's chunk divisors, radix powers from 3 to below 2^31, for values
  // of a remainder and a digit up to 2^62 - 1.
  for (const uint64_t d : {uint64_t{3}, uint64_t{60466176}, uint64_t{1000000000}, kDigitTop + 1, kDigitMax}) {
    const mp_chunk_divisor div(d);
    for (const uint64_t v : {uint64_t{0}, d - 1, ((d - 1) << DIGIT_BIT) | kDigitMax, kPairMax}) {
      uint64_t r = 1;
      EXPECT_EQ(s_mp_chunk_step(v, div, r), v / d) << d << " " << v;
      EXPECT_EQ(r, v % d) << d << " " << v;
    }
  }

  // The inverse of odd words modulo 2^64.
  for (const uint64_t d : {uint64_t{1}, uint64_t{3}, kTop + 1, kMax, uint64_t{0x9E3779B97F4A7C15}}) {
    EXPECT_EQ(d * word_inverse(d), 1u) << d;
  }
}

}  // namespace
