// Division by a single digit, by a 16-bit word, and the remainder by a signed
// 32-bit integer.
//
// The digit loops run from the top digit down with a 64-bit running remainder
// w. Before each step w < b, so w * 2^31 + digit < b * 2^31 < 2^63 and the
// quotient digit (w * 2^31 + digit) div b is below 2^31: it is a valid digit
// and needs no carry handling.
#include <algorithm>
#include <bit>
#include <cstring>

#include "digit_kernels.h"
#include "digit_vector.h"
#include "div_digit_fold.h"
#include "mp_internal.h"
#include "word_divisor.h"

namespace {

using u128 = mp_u128;

// The reduction modulo m of a 64-bit value, by the reciprocal of m.
struct reducer {
  digit_divisor div;
  uint64_t operator()(uint64_t x) const {
    uint64_t r;
    div.divrem(x, r);
    return r;
  }
};

// a[0..n) mod m by blocks of kFold digits: with p_j = 2^(31 j) mod m, the
// running remainder w < m becomes (w p_kFold + fold(block)) mod m, the top
// n mod kFold digits first as a block padded with zeros above. fold(x, p)
// gives the block's value modulo m up to a multiple of m, below
// 2^64 - (m - 1)^2 so that the step's sum does not overflow.
// When marks is given, marks[i / every] := a[i..n) mod m for the multiples i
// of `every` (itself a multiple of kFold) with 0 < i < n.
template <uint32_t kFold, class Fold>
uint64_t remainder_by_blocks(const mp_digit* a, uint32_t n, const reducer& rem, Fold fold, uint64_t* marks,
                             uint32_t every) {
  // The powers by products of earlier ones, a short chain of reductions.
  uint64_t p[kFold + 1];
  p[0] = 1;
  p[1] = rem(uint64_t{1} << DIGIT_BIT);
  for (uint32_t j = 2; j <= kFold; ++j) p[j] = rem(p[j / 2] * p[j - j / 2]);
  uint32_t i = n - n % kFold;
  uint64_t w = 0;
  if (i != n) {
    mp_digit head[kFold] = {};
    for (uint32_t j = i; j < n; ++j) head[j - i] = a[j];
    w = rem(fold(head, p));
  }
  // The next position to mark; every step lands on each multiple of kFold.
  uint32_t next = marks != nullptr ? (n - 1) / every * every : 0;
  if (i == next && next != 0) {
    marks[i / every] = w;
    next -= every;
  }
  while (i != 0) {
    i -= kFold;
    w = rem(w * p[kFold] + fold(a + i, p));
    if (i == next && next != 0) [[unlikely]] {
      marks[i / every] = w;
      next -= every;
    }
  }
  return w;
}

// The folds of the kernel set in force, and the blocks it takes them in.
const mp_internal::div::fold_kernels& folds() { return *mp_internal::digit::chosen_kernels().fold; }

constexpr uint32_t kLongRemainder = 400;

// The digits a block of remainder_digits takes for n digits, which is also
// the unit of its marks: 32 from kLongRemainder digits on (below that the
// table of 32 powers costs more than it saves); below, the set's digit_block
// from two blocks on (16 where its fold runs on vector units, four products
// to an instruction) and 12 otherwise.
uint32_t digit_fold_block(uint32_t n) {
  if (n >= kLongRemainder) return 32;
  return n >= 32 ? folds().digit_block : 12;
}

// remainder_digits' blocks of 16 or 32 digits by the set's fold: their sum
// split into high and low 32 bits, each below 2^35, then joined as
// (hi mod m) (2^32 mod m) + lo < 2^62 + 2^35, two reductions a block (by
// twelve digits, eight for 32). Only the last reduction and the product by
// p_kDigits lie on the chain from step to step.
template <uint32_t kDigits>
uint64_t remainder_digits_halves(const mp_digit* a, uint32_t n, const reducer& rem, mp_internal::div::digit_fold fold,
                                 uint64_t* marks, uint32_t every) {
  const uint64_t c32 = rem(uint64_t{1} << 32);
  return remainder_by_blocks<kDigits>(a, n, rem, [&rem, c32, fold](const mp_digit* x, const uint64_t* p) {
    const mp_internal::div::fold_halves h = fold(x, p);
    return rem(h.hi) * c32 + h.lo;
  }, marks, every);
}

// a[0..n) mod m for 2 <= m <= 2^31, building no quotient, in blocks of
// digit_fold_block(n) digits. The blocks of twelve are folded here: each
// product of a digit and a p_j is below 2^62, so four of them sum below 2^64;
// the three sums of four are reduced on their own, off the chain from step to
// step, which is left with one product, three additions and one reduction per
// twelve digits.
uint64_t remainder_digits(const mp_digit* a, uint32_t n, uint64_t m, uint64_t* marks = nullptr,
                          uint32_t every = 0) {
  const reducer rem{digit_divisor(m)};
  if (n <= 2) return n == 0 ? 0 : rem(n == 2 ? (uint64_t{a[1]} << DIGIT_BIT) | a[0] : a[0]);
  const uint32_t block = digit_fold_block(n);
  if (block != 12) {
    const mp_internal::div::fold_kernels& f = folds();
    return block == 32 ? remainder_digits_halves<32>(a, n, rem, f.digits_32, marks, every)
                       : remainder_digits_halves<16>(a, n, rem, f.digits_16, marks, every);
  }
  return remainder_by_blocks<12>(a, n, rem, [&rem](const mp_digit* x, const uint64_t* p) {
    const uint64_t s0 = x[0] * p[0] + x[1] * p[1] + x[2] * p[2] + x[3] * p[3];
    const uint64_t s1 = x[4] * p[4] + x[5] * p[5] + x[6] * p[6] + x[7] * p[7];
    const uint64_t s2 = x[8] * p[8] + x[9] * p[9] + x[10] * p[10] + x[11] * p[11];
    return rem(s0) + rem(s1) + rem(s2);
  }, marks, every);
}

}  // namespace

// The remainder by a word of up to 62 bits. Sixteen digits are folded per
// step (from kVectorWordFold digits on the set's word_block: 32 where its
// fold runs on vector units): with P_j = 2^(31 j) mod s, the running
// remainder r < s becomes r P_16 + sum a[i+j] P_j (mod s). That sum is below
// s (s + 32 2^31) <= s 2^64, so after scaling everything by 2^sh (sh the
// leading zero bits of s, which makes the divisor d = s 2^sh a normalised
// word) it is one two-by-one remainder. The sixteen products do not depend on
// r: only one product and the remainder lie on the chain from step to step.
// Marks as remainder_by_blocks gives them, for an `every` that is a multiple of
// fold_unit(n, s).
namespace {
uint64_t mod_word_marked(const mp_digit* a, uint32_t n, uint64_t s, uint64_t* marks, uint32_t every);

// From this many digits on, the remainder by a word above a digit takes the
// set's word_block.
constexpr uint32_t kVectorWordFold = 400;

// The step of mod_word_marked's fold: the marks can only be taken at its
// multiples.
uint32_t fold_unit(uint32_t n, uint64_t s) {
  if (s > (uint64_t{1} << DIGIT_BIT)) return n >= kVectorWordFold ? folds().word_block : 16;
  return digit_fold_block(n);
}
}  // namespace

uint64_t s_mp_mod_word(const mp_digit* a, uint32_t n, uint64_t s) { return mod_word_marked(a, n, s, nullptr, 0); }

namespace {

// p[j] = (2^(31 j) mod s) 2^sh for j = 0..kFold, with div the reciprocal of
// d = s 2^sh; p[0] = 2^sh since s >= 2. The first half one from the other,
// the second half each from the first: P_(j+h) = P_j P_h (the product of a
// scaled and a plain value below s is below d 2^64), so the chain of
// dependent remainders is half as long.
template <uint32_t kFold>
void word_powers(const word_reciprocal& div, int sh, uint64_t* p) {
  p[0] = uint64_t{1} << sh;
  constexpr uint32_t kHalf = kFold / 2;
  for (uint32_t j = 1; j <= kHalf; ++j) p[j] = div.rem(u128{p[j - 1]} << DIGIT_BIT);
  const uint64_t p_half = p[kHalf] >> sh;
  for (uint32_t j = kHalf + 1; j <= kFold; ++j) p[j] = div.rem(u128{p[j - kHalf]} * p_half);
}

// mod_word_marked's divisors above a digit, by blocks of kFold digits: 16 by
// the plain loop below, or 32 by the set's fold (kByFold).
template <uint32_t kFold, bool kByFold>
uint64_t mod_word_blocks(const mp_digit* a, uint32_t n, uint64_t s, uint64_t* marks, uint32_t every,
                         [[maybe_unused]] mp_internal::div::word_fold fold = nullptr) {
  static_assert(kFold == (kByFold ? 32 : 16));
  const int sh = std::countl_zero(s);
  const word_reciprocal div(s << sh);
  uint64_t p[kFold + 1];
  word_powers<kFold>(div, sh, p);
  const uint64_t p_fold = p[kFold] >> sh;  // r carries the scale already
  uint64_t r = 0;  // the running remainder, scaled by 2^sh
  uint32_t i = n;
  const uint32_t head = n % kFold;
  if (head != 0) {
    u128 acc = 0;
    for (uint32_t j = 0; j < head; ++j) acc += u128{a[n - head + j]} * p[j];
    r = div.rem(acc);
    i -= head;
  }
  uint32_t next = marks != nullptr ? (n - 1) / every * every : 0;
  if (i == next && next != 0) {
    marks[i / every] = r >> sh;
    next -= every;
  }
  // For the set's fold the powers as halves below 2^32 (see word_fold); a
  // block's sum is below 2^100 either way, and with r p_fold < 2^126 it is a
  // two-word value whose high word lies below d.
  [[maybe_unused]] uint64_t p_low[kByFold ? kFold : 1], p_high[kByFold ? kFold : 1];
  if constexpr (kByFold)
    for (uint32_t j = 0; j < kFold; ++j) {
      p_low[j] = p[j] & 0xFFFFFFFF;
      p_high[j] = p[j] >> 32;
    }
  while (i != 0) {
    i -= kFold;
    const mp_digit* x = a + i;
    u128 sum;
    if constexpr (kByFold) {
      const mp_internal::div::fold_halves h = fold(x, p_low, p_high);
      sum = (u128{h.hi} << 64) | h.lo;
    } else {
      // Two partial sums, and r joins last: the sums of the next step need
      // not wait for this step's remainder.
      u128 even = 0, odd = 0;
      for (uint32_t j = 0; j < kFold; j += 2) {
        even += u128{x[j]} * p[j];
        odd += u128{x[j + 1]} * p[j + 1];
      }
      sum = even + odd;
    }
    r = div.rem(sum + u128{r} * p_fold);
    if (i == next && next != 0) [[unlikely]] {
      marks[i / every] = r >> sh;
      next -= every;
    }
  }
  return r >> sh;
}

// From kVectorWordFold digits on, in the set's word_block. Out of line: the
// set's fold inlined beside the plain loop cost that loop registers.
[[gnu::noinline]] uint64_t mod_word_long(const mp_digit* a, uint32_t n, uint64_t s, uint64_t* marks,
                                         uint32_t every) {
  const mp_internal::div::fold_kernels& f = folds();
  if (f.word_block == 32) return mod_word_blocks<32, true>(a, n, s, marks, every, f.words_32);
  return mod_word_blocks<16, false>(a, n, s, marks, every);
}

uint64_t mod_word_marked(const mp_digit* a, uint32_t n, uint64_t s, uint64_t* marks, uint32_t every) {
  if (s <= (uint64_t{1} << DIGIT_BIT)) return remainder_digits(a, n, s, marks, every);
  // The hint keeps the shorter operands' loop laid out as it was without
  // the long path (1 % fewer instructions at 260 digits).
  if (n >= kVectorWordFold) [[unlikely]] return mod_word_long(a, n, s, marks, every);
  return mod_word_blocks<16, false>(a, n, s, marks, every);
}
}  // namespace

namespace {
bool divrem_by_chains(const mp_digit* a, uint32_t n, uint64_t b, mp_digit* q, uint64_t& rem);
}  // namespace

uint64_t s_mp_divrem_word(const mp_digit* a, uint32_t n, uint64_t b, mp_digit* q) {
  uint64_t rem;
  if (divrem_by_chains(a, n, b, q, rem)) return rem;
  // A one-digit divisor of a short dividend: one quotient digit per step by
  // a 64-bit reciprocal, whose chain of dependent operations is shorter than
  // that of the two-digit step below. Over longer dividends the two-digit
  // step, which halves the number of steps, is ahead (about 15 % from a few
  // hundred digits on; even at 30).
  constexpr uint32_t kPairStepDigits = 32;
  if (b <= MP_DIGIT_MASK && n < kPairStepDigits) return mp_internal::digit::divrem_1(q, a, n, static_cast<mp_digit>(b));
  const pair_divisor div(b);
  uint64_t r = 0;  // scaled
  uint32_t i = n;
  if (i % 2 != 0) {
    --i;
    q[i] = static_cast<mp_digit>(div.first_digit(a[i], r));
  }
  while (i != 0) {
    i -= 2;
    const uint64_t qd = div.pair((uint64_t{a[i + 1]} << DIGIT_BIT) | a[i], r);
    q[i + 1] = static_cast<mp_digit>(qd >> DIGIT_BIT);
    q[i] = static_cast<mp_digit>(qd) & MP_DIGIT_MASK;
  }
  return div.unscaled(r);
}

namespace {

// The bits of a digit pair.
constexpr uint64_t kPairMask = (uint64_t{1} << kPairBits) - 1;

uint64_t get_pair(const mp_digit* p) { return (uint64_t{p[1]} << DIGIT_BIT) | p[0]; }

void put_pair(mp_digit* p, uint64_t w) {
  p[0] = static_cast<mp_digit>(w) & MP_DIGIT_MASK;
  p[1] = static_cast<mp_digit>(w >> DIGIT_BIT);
}

// The output word that word `below` of Q' gives, shifted right by z bits and
// joined with the low bits of the word above it (kShift: b is even).
template <bool kShift>
uint64_t join_words(uint64_t below, uint64_t above, int z) {
  return kShift ? ((below >> z) | (above << (kPairBits - z))) & kPairMask : below;
}

// The lower chain of divexact_words: Q' from word 0 up, modulo 2^62 by the
// inverse of d. Each word is (x - c) / d mod 2^62, with c the carry that the
// previous word's product with d left above 2^62; it writes output word j - 1
// when it has word j.
template <bool kShift>
struct lower_chain {
  const mp_digit* a;  // the next digit pair to read
  mp_digit* q;        // where the next output word goes
  uint64_t d, dinv;
  int z;
  uint64_t c = 0;          // the carry
  uint64_t prev = 0;       // the last word of Q'
  uint64_t first_low = 0;  // the low z bits of Q' word 0, not in q

  // Word 0 of Q', which has no output word below it.
  void start() {
    prev = get_pair(a) * dinv & kPairMask;
    c = static_cast<uint64_t>((u128{prev << kPairSlack} * d) >> kWordBits);
    first_low = prev & ((uint64_t{1} << z) - 1);
    a += 2;
  }
  void step() {
    const uint64_t x = get_pair(a);
    const uint64_t borrow = x < c ? 1 : 0;
    // 4 w mod 2^64, whose product with d has (w d) >> 62 as high word.
    const uint64_t w4 = ((x - c) * dinv) << kPairSlack;
    c = static_cast<uint64_t>((u128{w4} * d) >> kWordBits) + borrow;
    const uint64_t w = w4 >> kPairSlack;
    put_pair(q, join_words<kShift>(prev, w, z));
    q += 2;
    prev = w;
    a += 2;
  }
};

// The upper chain of divexact_words: Q' from the top word down by the
// reciprocal step of s_mp_divrem_word, leaving the remainder r of the part it
// has divided; it writes output word j when it has word j, keeping word j + 1
// from its previous step.
template <bool kShift>
struct upper_chain {
  const mp_digit* a;  // one past the next digit pair to read
  mp_digit* q;        // one past where the next output word goes
  pair_divisor div;  // of d
  int z;
  uint64_t r = 0;      // the remainder, scaled
  uint64_t above = 0;  // the last word of Q'

  // An odd top digit alone, as a word of Q' whose high digit is zero.
  void top_digit() {
    above = div.first_digit(a[0], r);
    q[0] = static_cast<mp_digit>(kShift ? above >> z : above);
  }
  void step() {
    a -= 2;
    q -= 2;
    const uint64_t w = div.pair(get_pair(a), r);
    put_pair(q, join_words<kShift>(w, above, z));
    above = w;
  }
};


// ---- Division as exact division in independent blocks ------------------------
//
// The quotient by b = d 2^z (d odd) without a chain of dependent reciprocal
// steps: first a fold, which has no such chain, finds R = a mod b and the
// remainders r_j = (a div 2^(31 k_j)) mod b at block boundaries k_j (from the
// top down); then Q' = a div d is found by exact division from each block's
// bottom word up, by the inverse of d modulo 2^62, the blocks side by side in
// one loop so that the processor overlaps their chains; the quotient is
// Q' div 2^z.
//
// Why a block can start on its own: write H = a div 2^(62 k), L = a mod
// 2^(62 k) and Q' = Q_hi 2^(62 k) + Q_lo. Then H = Q_hi d + (H mod d) and
// a = Q' d + (a mod d), so (H mod d) 2^(62 k) + L = Q_lo d + (a mod d): Q_lo d
// exceeds L - (a mod d) by exactly (H mod d) 2^(62 k), which is the carry
// that the chain from below would bring into word k. As d divides b,
// H mod d = r_j mod d, and a mod d = R mod d for the bottom block.

// One block's chain: the carry c of the product of the quotient so far with
// d over the words read.
struct exact_block {
  const mp_digit* a;  // the current digit pair of a
  mp_digit* q;        // where its quotient word goes
  uint64_t c;

  // x is the word of a at this position: writes the quotient word.
  void step(uint64_t x, uint64_t d, uint64_t dinv) {
    const uint64_t borrow = x < c ? 1 : 0;
    // 4 w mod 2^64, whose product with d has (w d) >> 62 as high word.
    const uint64_t w4 = ((x - c) * dinv) << kPairSlack;
    c = static_cast<uint64_t>((u128{w4} * d) >> kWordBits) + borrow;
    put_pair(q, w4 >> kPairSlack);
    q += 2;
    a += 2;
  }
};

constexpr uint32_t kMaxBlocks = 4;

// `steps` words of each of K blocks `every` digits apart, from a and q up, one
// word of every block per pass, with the K carries as the loop's only state.
template <int K>
void blocks_in_step(const mp_digit* a, mp_digit* q, uint32_t every, uint32_t steps, uint64_t d, uint64_t dinv,
                    uint64_t* carries) {
  uint64_t c[K];
  for (int j = 0; j < K; ++j) c[j] = carries[j];
  for (uint32_t s = steps; s != 0; --s, a += 2, q += 2) {
#pragma GCC unroll 4
    for (int j = 0; j < K; ++j) {
      const uint64_t x = get_pair(a + static_cast<size_t>(j) * every);
      const uint64_t borrow = x < c[j] ? 1 : 0;
      const uint64_t w4 = ((x - c[j]) * dinv) << kPairSlack;
      c[j] = static_cast<uint64_t>((u128{w4} * d) >> kWordBits) + borrow;
      put_pair(q + static_cast<size_t>(j) * every, w4 >> kPairSlack);
    }
  }
  for (int j = 0; j < K; ++j) carries[j] = c[j];
}

// q[0..n) := a[0..n) div d for odd d, in blocks of `every` digits (even) whose
// carries in are given. Each block reads a word before it writes it, so q may
// be a.
void divide_blocks(const mp_digit* a, uint32_t n, uint64_t d, uint32_t every, uint32_t blocks,
                   const uint64_t* carries, mp_digit* q) {
  const uint64_t dinv = word_inverse(d);
  exact_block ch[kMaxBlocks];
  for (uint32_t j = 0; j < blocks; ++j) ch[j] = {a + j * every, q + j * every, carries[j]};
  // The lower blocks have every / 2 words each, the top one its whole words
  // and perhaps one digit.
  const uint32_t top = (blocks - 1) * every;
  const uint32_t top_words = (n - top) / 2;
  const uint32_t both = blocks > 1 ? std::min(every / 2, top_words) : 0;
  if (both != 0) {
    uint64_t c[kMaxBlocks] = {};
    for (uint32_t j = 0; j < blocks; ++j) c[j] = ch[j].c;
    switch (blocks) {
      case 4: blocks_in_step<4>(a, q, every, both, d, dinv, c); break;
      case 3: blocks_in_step<3>(a, q, every, both, d, dinv, c); break;
      default: blocks_in_step<2>(a, q, every, both, d, dinv, c); break;
    }
    for (uint32_t j = 0; j < blocks; ++j) {
      ch[j].c = c[j];
      ch[j].a += 2 * both;
      ch[j].q += 2 * both;
    }
  }
  // The lower blocks' remaining words, again side by side where there are
  // two or more of them.
  const uint32_t lower = blocks - 1, rest = every / 2 - both;
  if (lower >= 2 && rest != 0) {
    uint64_t c[kMaxBlocks] = {};
    for (uint32_t j = 0; j < lower; ++j) c[j] = ch[j].c;
    if (lower == 3) blocks_in_step<3>(ch[0].a, ch[0].q, every, rest, d, dinv, c);
    else blocks_in_step<2>(ch[0].a, ch[0].q, every, rest, d, dinv, c);
  } else {
    for (uint32_t j = 0; j < lower; ++j)
      for (uint32_t s = both; s < every / 2; ++s) ch[j].step(get_pair(ch[j].a), d, dinv);
  }
  exact_block& t = ch[blocks - 1];
  for (uint32_t s = both; s < top_words; ++s) t.step(get_pair(t.a), d, dinv);
  if ((n - top) % 2 != 0) {
    // An odd top digit: its quotient is below 2^31 (the quotient has at most
    // n digits), a word of which only the low digit is written.
    q[n - 1] = static_cast<mp_digit>(((t.a[0] - t.c) * dinv) & MP_DIGIT_MASK);
  }
}

// Below this many digits the fold's table and the blocks' set-up cost more
// than the shorter chains save.
constexpr uint32_t kChainMinDigits = 48;

bool divrem_by_chains(const mp_digit* a, uint32_t n, uint64_t b, mp_digit* q, uint64_t& rem) {
  if (n < kChainMinDigits) return false;
  const uint32_t unit = fold_unit(n, b);
  // Blocks of a multiple of the fold's step (even, so that they hold whole
  // words), at most kMaxBlocks of them, the top one no longer than the rest.
  const uint32_t per = (n + kMaxBlocks - 1) / kMaxBlocks;
  const uint32_t every = (per + unit - 1) / unit * unit;
  const uint32_t blocks = (n + every - 1) / every;
  uint64_t carries[kMaxBlocks];
  const uint64_t r = mod_word_marked(a, n, b, carries, every);
  carries[0] = r;
  const int z = std::countr_zero(b);
  const uint64_t d = b >> z;
  if (z != 0)
    for (uint32_t j = 0; j < blocks; ++j) carries[j] %= d;
  divide_blocks(a, n, d, every, blocks, carries, q);
  if (z != 0) {
    // q := Q' div 2^z: whole digits, then bits (the top z bits of Q' are zero
    // digits of q after it).
    const uint32_t zd = static_cast<uint32_t>(z) / DIGIT_BIT;
    const int zb = z % DIGIT_BIT;
    if (zd != 0) {
      std::memmove(q, q + zd, size_t{n - zd} * sizeof(mp_digit));
      std::fill(q + (n - zd), q + n, mp_digit{0});
    }
    if (zb != 0) mp_internal::digit::shr(q, q, n - zd, zb);
  }
  rem = r;
  return true;
}

// When q is a and the exact division failed: a back from q = Q' >> z, where
// a = (Q' >> z) b + first_low d + (r - c) 2^(62 mw) (see divexact_words).
void restore_dividend(mp_digit* q, uint32_t n, uint64_t b, uint64_t d, uint64_t first_low, uint32_t mw, uint64_t r,
                      uint64_t c) {
  using i128 = __int128;
  i128 carry = static_cast<i128>(u128{first_low} * d);
  for (uint32_t j = 0; 2 * j < n; ++j) {
    const bool pair = 2 * j + 1 < n;
    const uint64_t w = pair ? get_pair(q + 2 * j) : q[2 * j];
    i128 acc = static_cast<i128>(u128{w} * b) + carry;
    if (j == mw) acc += static_cast<i128>(r) - static_cast<i128>(c);
    const auto low = static_cast<uint64_t>(acc);
    q[2 * j] = static_cast<mp_digit>(low) & MP_DIGIT_MASK;
    if (pair) q[2 * j + 1] = static_cast<mp_digit>(low >> DIGIT_BIT) & MP_DIGIT_MASK;
    carry = acc >> (pair ? kPairBits : DIGIT_BIT);
  }
}

// q[0..n) := a[0..n) / b for 2 <= b = d 2^z < 2^62 (d odd), returning true,
// when b divides a[0..n) and a's low z bits are zero (the caller checks
// these); otherwise false, with a[0..n) as it was when q is a (q's digits are
// undefined when it is not). q may be a.
//
// The quotient Q' = a / d is found by two chains that run in one loop on
// 62-bit words (digit pairs), so that the processor overlaps them:
//
// - from the top word down to word mw, by the reciprocal step of
//   s_mp_divrem_word, leaving the remainder r of the upper part A_hi;
// - from word 0 up to word mw, modulo 2^62 by the inverse of d: each word is
//   (x - c) / d mod 2^62, with c the carry that the previous word's product
//   with d left above 2^62.
//
// Why the halves join: with a = A_hi 2^(62 mw) + A_lo and A_hi = Q_hi d + r,
// the rest r 2^(62 mw) + A_lo is Q_lo d with Q_lo < 2^(62 mw). Modulo
// 2^(62 mw) that says Q_lo = A_lo / d, which is what the lower chain computes
// without knowing r, and its final carry is then r. Conversely, a final carry
// c equal to r makes a = (Q_hi 2^(62 mw) + Q_lo) d in general
// Q' d = a + (c - r) 2^(62 mw): the carry check decides exactness without a
// remainder pass of its own.
//
// Each word of Q' is written shifted right by z bits, joined with the low
// bits of the word above. Each chain reads a word of a before it writes it,
// so q may be a.
template <bool kShift>
bool divexact_words(const mp_digit* a, uint32_t n, uint64_t b, mp_digit* q) {
  const int z = kShift ? std::countr_zero(b) : 0;
  const uint64_t d = b >> z;
  const uint32_t nw = n / 2;
  upper_chain<kShift> upper{a + 2 * nw, q + 2 * nw, pair_divisor(d), z};
  if (n % 2 != 0) upper.top_digit();
  // The lower chain's step is shorter: it takes 3/5 of the words, the upper
  // chain 2/5.
  const uint32_t mw = nw - nw * 2 / 5;
  lower_chain<kShift> lower{a, q, d, word_inverse(d), z};
  if (mw != 0) lower.start();
  const uint32_t lower_steps = mw == 0 ? 0 : mw - 1;
  const uint32_t both = std::min(lower_steps, nw - mw);
  for (uint32_t k = both; k != 0; --k) {
    lower.step();
    upper.step();
  }
  for (uint32_t k = lower_steps - both; k != 0; --k) lower.step();
  for (uint32_t k = nw - mw - both; k != 0; --k) upper.step();
  // Output word mw - 1 joins the two chains' words.
  if (mw != 0) put_pair(lower.q, join_words<kShift>(lower.prev, upper.above, z));
  const uint64_t r = upper.div.unscaled(upper.r);
  if (lower.c == r) return true;
  // Not a multiple of b. q holds Q' >> z, and Q' d = a + (c - r) 2^(62 mw).
  if (q == a) restore_dividend(q, n, b, d, lower.first_low, mw, r, lower.c);
  return false;
}

// Below this many digits the remainder check and the set-up of the exact
// division cost more than they save.
constexpr uint32_t kExactMinDigits = 8;

}  // namespace

uint64_t s_mp_div_word_exact_first(const mp_int& a, uint64_t b, mp_int& q) {
  const uint32_t n = a.used;
  // A quotient by b = d 2^z (d odd) can only be exact when a's low z bits
  // are zero.
  if (n < kExactMinDigits || (b <= MP_DIGIT_MASK && n >= folds().exact_blocks_from))
    return s_mp_div_word(a, b, &q);
  const uint64_t low = (uint64_t{a.pdigits[1]} << DIGIT_BIT) | a.pdigits[0];
  if ((low & ((b & (0 - b)) - 1)) != 0) return s_mp_div_word(a, b, &q);
  mp_int t{};
  mp_clear_guard guard(t);
  mp_int* dst = &q;
  if (q.pdigits == nullptr || q.alloc < n) {
    mp_init_size(t, static_cast<uint16_t>(n));
    if (mp_failed()) return 0;
    dst = &t;
  }
  const bool exact = (b & 1) != 0 ? divexact_words<false>(a.pdigits, n, b, dst->pdigits)
                                  : divexact_words<true>(a.pdigits, n, b, dst->pdigits);
  if (!exact) return s_mp_div_word(a, b, &q);
  const uint16_t sign = a.sign;
  for (uint32_t i = n; i < dst->used; ++i) dst->pdigits[i] = 0;
  dst->used = static_cast<uint16_t>(n);
  dst->sign = sign;
  mp_clamp(*dst);
  if (dst == &t) mp_exch(t, q);
  return 0;
}

// The general path shared by the division by a digit, a 16-bit word and a
// two-digit divisor (2 <= b < 2^62). A quotient
// that has room is written in place, from the top digit down, which is also
// safe when q is a; otherwise it is built in a temporary and exchanged into q.
uint64_t s_mp_div_word(const mp_int& a, uint64_t b, mp_int* q) {
  if (q == nullptr) {
    return b <= (uint64_t{1} << DIGIT_BIT) ? remainder_digits(a.pdigits, a.used, b)
                                            : s_mp_mod_word(a.pdigits, a.used, b);
  }
  if (q->pdigits != nullptr && q->alloc >= a.used) {
    const uint16_t n = a.used, old_used = q->used, sign = a.sign;
    const uint64_t w = s_mp_divrem_word(a.pdigits, n, b, q->pdigits);
    for (uint32_t i = n; i < old_used; ++i) q->pdigits[i] = 0;
    q->used = n;
    q->sign = sign;
    mp_clamp(*q);
    return w;
  }
  mp_int t{};
  mp_clear_guard guard(t);
  mp_init_size(t, a.used);
  if (mp_failed()) return 0;
  t.used = a.used;
  t.sign = a.sign;
  const uint64_t w = s_mp_divrem_word(a.pdigits, a.used, b, t.pdigits);
  if (q != nullptr) {
    mp_clamp(t);
    mp_exch(t, *q);
  }
  return w;
}

bool is_pow2_word(uint16_t w, int32_t& k) {
  if (w == 0 || (w & (w - 1)) != 0) return false;
  k = std::countr_zero(static_cast<uint32_t>(w));
  return true;
}

namespace {

// The cases of a division by a small b > 0 that need no division: by 1 or of
// 0 (the quotient a, the remainder 0), and by a power of two 2^k, which
// is_pow2 finds (the quotient a shift, the remainder a's low k bits). Returns
// false, writing nothing, for any other b.
template <class Pow2Test>
bool divide_without_division(const mp_int& a, mp_digit b, Pow2Test is_pow2, mp_int* q, mp_digit& r) {
  if (b == 1 || a.used == 0) {
    r = 0;
    if (q != nullptr) mp_copy(a, *q);
    return true;
  }
  int32_t k;
  if (is_pow2(k)) {
    r = a.pdigits[0] & (b - 1);
    if (q != nullptr) mp_shr(a, k, *q);
    return true;
  }
  return false;
}

}  // namespace

void s_mp_div_d(const mp_int& a, mp_digit b, mp_int* q, mp_digit& r) {
  if (b == 0) throw MPXRange("s_mp_div_d: b=0");
  auto pow2 = [b](int32_t& k) { return is_pow2_digit(static_cast<int32_t>(b), k); };
  if (divide_without_division(a, b, pow2, q, r)) return;
  if (mp_failed()) return;  // the temporary below would not be made
  const uint64_t w = s_mp_div_word(a, b, q);
  if (mp_failed()) return;
  r = static_cast<mp_digit>(w);
}

void mp_div_d(const mp_int& a, mp_digit b, mp_int* q, mp_digit& r) {
  if (mp_failed()) return;
  s_mp_div_d(a, b, q, r);
}

void mp_div_w(const mp_int& a, uint16_t b, mp_int* q, uint16_t& r) {
  if (mp_failed()) return;
  if (b == 0) throw MPXRange("mp_div_w: b=0");
  mp_digit low;  // b - 1 < 2^15: a power of two's remainder fits r
  if (divide_without_division(a, b, [b](int32_t& k) { return is_pow2_word(b, k); }, q, low)) {
    r = static_cast<uint16_t>(low);
    return;
  }
  const uint64_t w = s_mp_div_word(a, b, q);
  if (mp_failed()) return;
  r = static_cast<uint16_t>(w);
}

void mp_mod_int(const mp_int& a, int32_t b, int32_t& r) {
  if (mp_failed()) return;
  // |b| as unsigned, so that b = -2^31 gives m = 2^31.
  const uint32_t m = b < 0 ? 0u - static_cast<uint32_t>(b) : static_cast<uint32_t>(b);
  if (m == 0) throw MPXRange("mp_mod_int: b=0");
  if (m == 1 || a.used == 0) {
    r = 0;
    return;
  }
  uint32_t u;
  int32_t v;
  if ((m & (m - 1)) == 0) {
    u = a.pdigits[0] & (m - 1);
  } else if (mp_is_longint(a, v)) {
    u = (v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v)) % m;
  } else {
    u = static_cast<uint32_t>(remainder_digits(a.pdigits, a.used, m));
  }
  // Turn the remainder of the magnitudes into the floored one: give it the
  // sign of a, then move it into the range of b's sign. |u| < |b| <= 2^31, so
  // the 64-bit sum always fits 32 bits.
  int64_t s = u;
  if (s != 0) {
    if (a.sign == 1) s = -s;
    if ((s < 0) != (b < 0)) s += b;
  }
  r = static_cast<int32_t>(s);
}
