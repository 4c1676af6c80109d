// Products and squares of short operands in 62-bit words.
//
// Below a few dozen digits a product costs little more than its set-up: the
// vector column blocks pad a copy of one operand and turn their lanes into
// digits, which for 16 digits took more instructions than the 256 digit
// products themselves. Here two neighbouring digits are joined into one
// 62-bit word (d[2k] + d[2k+1]·2^31, which is the same value), the product
// is formed on those words by the processor's 64 × 64-bit multiplication,
// and the words are split into digits again: a quarter of the digit
// products, and nothing to set up but the joining.
//
// The words' product is formed column by column in a 128-bit sum: column k
// adds A[i]·B[k−i] over its i, plus what column k−1 left above its 62 bits.
// A word product is below 2^124, and a column of at most 16 of them together
// with the carry (below 2^66) stays below 2^128, so no third word is needed
// for operands of up to 32 digits, the most these kernels take.
//
// A square adds each cross product A[i]·A[j] (i < j) of a column once and
// doubles the sum, then the diagonal A[k/2]² of even columns: at most 8 cross
// products (7 in an even column) in 16 words, so the doubled sum, the
// diagonal and the carry keep within 128 bits as well.
#include <array>
#include <cstring>
#include <utility>

#include "mul_engine_internal.h"
#include "word_divisor.h"

namespace mp_digits {

namespace {

constexpr uint32_t kWords = (kPackedDigits + 1) / 2;
constexpr uint64_t kWordMask = (uint64_t{1} << (2 * DIGIT_BIT)) - 1;

// w[0..(n+1)/2) := the digits x[0..n) joined in pairs; returns the count.
// Two digits read as one 64-bit value v = lo + hi·2^32 give the word
// lo + hi·2^31 = v − hi·2^31.
inline uint32_t join(uint64_t* w, const mp_digit* x, uint32_t n) {
  const uint32_t pairs = n / 2;
  for (uint32_t k = 0; k < pairs; ++k) {
    uint64_t v;
    std::memcpy(&v, x + 2 * k, sizeof v);
    w[k] = v - ((v >> 32) << DIGIT_BIT);
  }
  if ((n & 1) != 0) w[pairs] = x[n - 1];
  return (n + 1) / 2;
}

// r[0..n) := the low n digits of the words w: the word lo + hi·2^31 is
// stored as the two digits lo + hi·2^32 = w + hi·2^31.
inline void split(mp_digit* r, const uint64_t* w, uint32_t n) {
  const uint32_t pairs = n / 2;
  for (uint32_t k = 0; k < pairs; ++k) {
    const uint64_t v = w[k] + ((w[k] >> DIGIT_BIT) << DIGIT_BIT);  // w[k] < 2^62
    std::memcpy(r + 2 * k, &v, sizeof v);
  }
  if ((n & 1) != 0) r[n - 1] = static_cast<mp_digit>(w[pairs]) & MP_DIGIT_MASK;
}

// The words' product for operands of L words each (the shorter one padded
// with zero words), with every loop of a fixed length: unrolled, each column
// is its multiplications and additions and nothing else. P[0..2L).
template <uint32_t L>
void columns(uint64_t* P, const uint64_t* A, const uint64_t* B) {
  mp_u128 acc = 0;
#pragma GCC unroll 32
  for (uint32_t k = 0; k + 1 < 2 * L; ++k) {
#pragma GCC unroll 16
    for (uint32_t i = (k + 1 > L ? k + 1 - L : 0); i <= (k < L - 1 ? k : L - 1); ++i)
      acc += static_cast<mp_u128>(A[i]) * B[k - i];
    P[k] = static_cast<uint64_t>(acc) & kWordMask;
    acc >>= 2 * DIGIT_BIT;
  }
  P[2 * L - 1] = static_cast<uint64_t>(acc);
}

// The same for a square: the cross products of each column once, doubled,
// and the diagonal.
template <uint32_t L>
void square_columns(uint64_t* P, const uint64_t* A) {
  mp_u128 acc = 0;
#pragma GCC unroll 32
  for (uint32_t k = 0; k + 1 < 2 * L; ++k) {
    mp_u128 cross = 0;
#pragma GCC unroll 16
    for (uint32_t i = (k + 1 > L ? k + 1 - L : 0); 2 * i < k; ++i) cross += static_cast<mp_u128>(A[i]) * A[k - i];
    acc += cross << 1;
    if ((k & 1) == 0) acc += static_cast<mp_u128>(A[k / 2]) * A[k / 2];
    P[k] = static_cast<uint64_t>(acc) & kWordMask;
    acc >>= 2 * DIGIT_BIT;
  }
  P[2 * L - 1] = static_cast<uint64_t>(acc);
}

using columns_fn = void (*)(uint64_t*, const uint64_t*, const uint64_t*);
using square_fn = void (*)(uint64_t*, const uint64_t*);

template <uint32_t... L>
constexpr std::array<columns_fn, sizeof...(L) + 1> column_table(std::integer_sequence<uint32_t, L...>) {
  return {nullptr, &columns<L + 1>...};
}
template <uint32_t... L>
constexpr std::array<square_fn, sizeof...(L) + 1> square_table(std::integer_sequence<uint32_t, L...>) {
  return {nullptr, &square_columns<L + 1>...};
}

constexpr auto kColumns = column_table(std::make_integer_sequence<uint32_t, kWords>{});
constexpr auto kSquares = square_table(std::make_integer_sequence<uint32_t, kWords>{});

}  // namespace

void mul_packed(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn) {
  uint64_t A[kWords], B[kWords], P[2 * kWords];
  const uint32_t al = join(A, a, an);
  const uint32_t bl = join(B, b, bn);
  const uint32_t L = std::max(al, bl);
  if (2 * std::min(al, bl) >= L) {
    // Near balance the shorter operand's zero words cost less than columns
    // of varying lengths.
    for (uint32_t k = al; k < L; ++k) A[k] = 0;
    for (uint32_t k = bl; k < L; ++k) B[k] = 0;
    kColumns[L](P, A, B);
  } else {
    const uint32_t top = al + bl - 1;  // the columns; the last word is the carry
    mp_u128 acc = 0;
    for (uint32_t k = 0; k < top; ++k) {
      const uint32_t first = k + 1 > bl ? k + 1 - bl : 0;
      const uint32_t last = std::min(k, al - 1);
      const uint64_t* x = A + first;
      const uint64_t* y = B + (k - first);
      for (uint32_t t = last - first + 1; t > 0; --t) acc += static_cast<mp_u128>(*x++) * *y--;
      P[k] = static_cast<uint64_t>(acc) & kWordMask;
      acc >>= 2 * DIGIT_BIT;
    }
    P[top] = static_cast<uint64_t>(acc);  // the product is below 2^(62·(al + bl))
  }
  // With an odd operand the words hold a digit more than the product has;
  // that digit is zero and not written.
  split(r, P, an + bn);
}

void sqr_packed(mp_digit* r, const mp_digit* a, uint32_t n) {
  uint64_t A[kWords], P[2 * kWords];
  const uint32_t l = join(A, a, n);
  kSquares[l](P, A);
  split(r, P, 2 * n);
}

}  // namespace mp_digits
