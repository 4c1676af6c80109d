// The short products and squares (mul_engine.h's entries mul_short and
// sqr_short), and their kernels in 62-bit words.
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
// diagonal and the carry keep within 128 bits as well. Up to 15 words (at
// most 7 cross products a column) the doubling is done once on the words
// instead: each cross product is taken against a doubled word.
#include <cstring>
#include <utility>

#include "mul_engine_internal.h"
#include "word_divisor.h"

namespace mp_internal::mul {

namespace {

constexpr uint32_t kWords = (kPackedDigits + 1) / 2;
constexpr uint64_t kWordMask = (uint64_t{1} << (2 * DIGIT_BIT)) - 1;

// Up to this many words the whole of mul_words and sqr_words is unrolled.
constexpr uint32_t kWholeUnroll = 4;

// w[0..(n+1)/2) := the digits x[0..n) joined in pairs; returns the count.
inline uint32_t join(uint64_t* w, const mp_digit* x, uint32_t n) {
  const uint32_t pairs = n / 2;
  for (uint32_t k = 0; k < pairs; ++k) {
    if constexpr (std::endian::native == std::endian::little) {
      uint64_t v;  // lo + hi·2^32: the word lo + hi·2^31 is v − hi·2^31
      std::memcpy(&v, x + 2 * k, sizeof v);
      w[k] = v - ((v >> 32) << DIGIT_BIT);
    } else {
      w[k] = x[2 * k] | (uint64_t{x[2 * k + 1]} << DIGIT_BIT);
    }
  }
  if ((n & 1) != 0) w[pairs] = x[n - 1];
  return (n + 1) / 2;
}

// r[0..n) := the low n digits of the words w (each below 2^62).
inline void split(mp_digit* r, const uint64_t* w, uint32_t n) {
  const uint32_t pairs = n / 2;
  for (uint32_t k = 0; k < pairs; ++k) {
    if constexpr (std::endian::native == std::endian::little) {
      const uint64_t v = w[k] + ((w[k] >> DIGIT_BIT) << DIGIT_BIT);  // lo + hi·2^32
      std::memcpy(r + 2 * k, &v, sizeof v);
    } else {
      r[2 * k] = static_cast<mp_digit>(w[k]) & MP_DIGIT_MASK;
      r[2 * k + 1] = static_cast<mp_digit>(w[k] >> DIGIT_BIT);
    }
  }
  if ((n & 1) != 0) r[n - 1] = static_cast<mp_digit>(w[pairs]) & MP_DIGIT_MASK;
}

inline uint64_t word(const mp_digit* x, uint32_t n, uint32_t k) { return packed_word(x, n, k); }
inline void put(mp_digit* r, uint32_t n, uint32_t k, uint64_t w) { packed_put(r, n, k, w); }

// The columns of a product of L words each, P[0..2L), unrolled. From five
// words on, the operands are joined into words and the product split into
// digits by loops (the unrolled conditions of word and put cost more than the
// loops there), and only the columns are unrolled.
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

template <uint32_t L>
void square_columns(uint64_t* P, const uint64_t* A) {
  mp_u128 acc = 0;
  if constexpr (L < 16) {
    // Up to 15 words a column has at most 7 cross products: taken against
    // the doubled words (below 2^63), each is below 2^125, and the column
    // with its diagonal and carry stays below 2^128 without a separate sum.
    uint64_t D[L];
#pragma GCC unroll 16
    for (uint32_t k = 0; k < L; ++k) D[k] = A[k] << 1;
#pragma GCC unroll 32
    for (uint32_t k = 0; k + 1 < 2 * L; ++k) {
#pragma GCC unroll 16
      for (uint32_t i = (k + 1 > L ? k + 1 - L : 0); 2 * i < k; ++i) acc += static_cast<mp_u128>(A[i]) * D[k - i];
      if ((k & 1) == 0) acc += static_cast<mp_u128>(A[k / 2]) * A[k / 2];
      P[k] = static_cast<uint64_t>(acc) & kWordMask;
      acc >>= 2 * DIGIT_BIT;
    }
    P[2 * L - 1] = static_cast<uint64_t>(acc);
    return;
  }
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

// Up to kWholeUnroll words the operands are read and the product written
// word by word with every loop of a fixed length: unrolled, each column is its
// multiplications and additions and nothing else. The shorter operand is
// read with zero words on top.
template <uint32_t L>
void mul_words(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn) {
  uint64_t A[L], B[L], P[2 * L];
#pragma GCC unroll 16
  for (uint32_t k = 0; k < L; ++k) {
    A[k] = word(a, an, k);
    B[k] = word(b, bn, k);
  }
  columns<L>(P, A, B);
#pragma GCC unroll 32
  for (uint32_t k = 0; k < 2 * L; ++k) put(r, an + bn, k, P[k]);
}

template <uint32_t L>
void sqr_words(mp_digit* r, const mp_digit* a, uint32_t an) {
  uint64_t A[L], P[2 * L];
#pragma GCC unroll 16
  for (uint32_t k = 0; k < L; ++k) A[k] = word(a, an, k);
  square_columns<L>(P, A);
#pragma GCC unroll 32
  for (uint32_t k = 0; k < 2 * L; ++k) put(r, 2 * an, k, P[k]);
}

// Operands of 2L digits each, the common shape, are joined and split by
// loops of a fixed length, without the tests of the lengths.
template <uint32_t L>
void mul_joined(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn) {
  uint64_t A[L], B[L], P[2 * L];
  if (an == 2 * L && bn == 2 * L) {
    join(A, a, 2 * L);
    join(B, b, 2 * L);
    columns<L>(P, A, B);
    split(r, P, 4 * L);
    return;
  }
  const uint32_t al = join(A, a, an), bl = join(B, b, bn);
  for (uint32_t k = al; k < L; ++k) A[k] = 0;
  for (uint32_t k = bl; k < L; ++k) B[k] = 0;
  columns<L>(P, A, B);
  split(r, P, an + bn);
}

template <uint32_t L>
void sqr_joined(mp_digit* r, const mp_digit* a, uint32_t an) {
  uint64_t A[L], P[2 * L];
  if (an == 2 * L) {
    join(A, a, 2 * L);
    square_columns<L>(P, A);
    split(r, P, 4 * L);
    return;
  }
  join(A, a, an);
  square_columns<L>(P, A);
  split(r, P, 2 * an);
}

using mul_fn = void (*)(mp_digit*, const mp_digit*, uint32_t, const mp_digit*, uint32_t);
using sqr_fn = void (*)(mp_digit*, const mp_digit*, uint32_t);

// The kernels by the number of words L of the longer operand, [1..kWords].
template <uint32_t... L>
struct kernel_tables {
  static constexpr mul_fn mul[] = {nullptr, (L + 1 <= kWholeUnroll ? &mul_words<L + 1> : &mul_joined<L + 1>)...};
  static constexpr sqr_fn sqr[] = {nullptr, (L + 1 <= kWholeUnroll ? &sqr_words<L + 1> : &sqr_joined<L + 1>)...};
};
template <uint32_t... L>
kernel_tables<L...> tables_for(std::integer_sequence<uint32_t, L...>);
using kernels = decltype(tables_for(std::make_integer_sequence<uint32_t, kWords>{}));

}  // namespace

namespace {

// A product of al by bl words far from balance, column by column over the
// words that meet in each column.
[[gnu::noinline]] void mul_unbalanced(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn) {
  const uint32_t al = (an + 1) / 2, bl = (bn + 1) / 2;
  uint64_t A[kWords], B[kWords], P[2 * kWords];
  join(A, a, an);
  join(B, b, bn);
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
  // With an odd operand the words hold a digit more than the product has;
  // that digit is zero and not written.
  split(r, P, an + bn);
}

}  // namespace

void mul_packed(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn) {
  const uint32_t al = (an + 1) / 2, bl = (bn + 1) / 2;
  const uint32_t L = std::max(al, bl);
  if (L == 1) {  // one word each: the product without the table's call
    const mp_u128 p = static_cast<mp_u128>(word(a, an, 0)) * word(b, bn, 0);
    put(r, an + bn, 0, static_cast<uint64_t>(p) & kWordMask);
    put(r, an + bn, 1, static_cast<uint64_t>(p >> (2 * DIGIT_BIT)));
    return;
  }
  // Near balance the shorter operand's zero words cost less than columns of
  // varying lengths.
  if (2 * std::min(al, bl) >= L)
    kernels::mul[L](r, a, an, b, bn);
  else
    mul_unbalanced(r, a, an, b, bn);
}

void sqr_packed(mp_digit* r, const mp_digit* a, uint32_t n) { kernels::sqr[(n + 1) / 2](r, a, n); }

uint32_t mul_short_long(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn, uint32_t cols) {
  if (an > bn) {  // a the shorter
    std::swap(a, b);
    std::swap(an, bn);
  }
  if (an > 1) ++counts.schoolbook;
  if (bn <= kPackedDigits) {  // a part of a product: whole in locals, then cut
    mp_digit t[2 * kPackedDigits];
    mul_packed(t, a, an, b, bn);
    copy(r, t, cols);
  } else if (an == 1) {  // by a digit
    const uint32_t n = std::min(cols, bn);
    const mp_digit carry = static_cast<mp_digit>(digit::mul_1(r, b, n, a[0]));
    if (cols > n) r[n] = carry;
  } else {
    digit::mul_schoolbook(r, a, an, b, bn, cols);
  }
  return clamp(r, cols);
}

uint32_t sqr_short_long(mp_digit* r, const mp_digit* a, uint32_t n) {
  ++counts.sqr_schoolbook;
  digit::sqr_schoolbook(r, a, n);
  return clamp(r, 2 * n);
}

void sqr_halves(mp_digit* r, const mp_digit* a, uint32_t n) {
  // a = a1·B^h + a0: a² = a1²·B^2h + 2·a0·a1·B^h + a0², the two squares
  // straight into r's halves, the cross product doubled and added between.
  const uint32_t h = n / 2;
  sqr_packed(r, a, h);
  sqr_packed(r + 2 * h, a + h, n - h);
  mp_digit t[2 * kPackedDigits + 1];
  mul_packed(t, a, h, a + h, n - h);
  t[n] = digit::shl(t, t, n, 1);
  add_into(r + h, 2 * n - h, t, n + 1);
}

void mul_blocks(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn, uint32_t cols) {
  // The operands in blocks of kPackedDigits digits, the product of every
  // pair of blocks that reaches the low cols digits added at its offset;
  // what would carry beyond them is dropped.
  constexpr uint32_t K = kPackedDigits;
  for (uint32_t k = 0; k < cols; ++k) r[k] = 0;
  mp_digit t[2 * K];
  for (uint32_t i = 0; i < an && i < cols; i += K) {
    const uint32_t al = std::min(K, an - i);
    for (uint32_t j = 0; j < bn && i + j < cols; j += K) {
      const uint32_t bl = std::min(K, bn - j);
      mul_packed(t, a + i, al, b + j, bl);
      const uint32_t room = cols - (i + j);
      add_into(r + i + j, room, t, std::min(al + bl, room));
    }
  }
}

void sqr_blocks(mp_digit* r, const mp_digit* a, uint32_t n) {
  // The squares of the blocks on the diagonal, then each product of two
  // different blocks once, doubled.
  constexpr uint32_t K = kPackedDigits;
  const uint32_t total = 2 * n;
  for (uint32_t k = 0; k < total; ++k) r[k] = 0;
  mp_digit t[2 * K + 1];
  for (uint32_t i = 0; i < n; i += K) {
    const uint32_t al = std::min(K, n - i);
    sqr_packed(t, a + i, al);
    add_into(r + 2 * i, total - 2 * i, t, 2 * al);
    for (uint32_t j = i + K; j < n; j += K) {
      const uint32_t bl = std::min(K, n - j);
      mul_packed(t, a + i, al, a + j, bl);
      t[al + bl] = digit::shl(t, t, al + bl, 1);
      add_into(r + i + j, total - (i + j), t, al + bl + 1);
    }
  }
}

}  // namespace mp_internal::mul
