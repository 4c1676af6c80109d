// Greatest common divisor on magnitudes: the entry and the choice of method.
//
// mp_gcd takes the first that applies: an operand of at most four digits (one
// remainder of the other by its value, then a gcd of words); the half-gcd
// from mp_gcd_hgcd_cutoff digits, down to below it; Lehmer's method on 64-bit
// words from mp_gcd_lehmer_cutoff; the binary method otherwise. The three
// reductions with a remainder run only where mp_gcd_use_mod allows them, and
// so does the step that first brings an operand two digits longer than the
// other below it by one long remainder.
//
// The methods each have a source of their own: gcd_binary.cpp, gcd_lehmer.cpp
// and gcd_half.cpp. This one holds the operands of a few digits, whose value
// is a word or two (a remainder straight from the long operand's digits, then
// gcd_word), and the 32-bit gcds of the interface.
#include <algorithm>
#include <bit>

#include "gcd_internal.h"
#include "mp/mp_numth.h"
#include "mp_internal.h"
#include "word_divisor.h"

bool mp_gcd_use_mod = true;
uint16_t mp_gcd_lehmer_cutoff = 0;
uint16_t mp_gcd_hgcd_cutoff = mp_never;

int32_t mp_cnt_lsb(const mp_int& a) {
  if (mp_failed() || a.used == 0) return 0;
  uint32_t i = 0;
  while (a.pdigits[i] == 0) ++i;
  return DIGIT_BIT * static_cast<int32_t>(i) + std::countr_zero(a.pdigits[i]);
}

uint32_t gcd32u(uint32_t a, uint32_t b) { return mp_internal::gcd::gcd_word(a, b); }

uint32_t gcd32(int32_t a, int32_t b) {
  const auto magnitude = [](int32_t x) { return x < 0 ? 0u - static_cast<uint32_t>(x) : static_cast<uint32_t>(x); };
  return gcd32u(magnitude(a), magnitude(b));
}

namespace mp_internal::gcd {

namespace {

// a[0..n) mod s for 2^62 <= s < 2^124, two digits (62 bits) per step: the
// running remainder r < s becomes (r 2^62 + x) mod s, which scaled by 2^sh
// (d = s 2^sh normalised) is a three-word value whose top two words lie below
// d, one three-by-two remainder.
// Kept out of line: inlined into mp_gcd, the loop lost registers to the rest
// of it and ran 5 % slower.
[[gnu::noinline]] u128 remainder_by_two_words(const mp_digit* a, uint32_t n, u128 s) {
  const auto sh = static_cast<int>(128 - bit_length(s));
  const two_word_reciprocal div(s << sh);
  u128 r = 0;  // scaled by 2^sh
  uint32_t i = n;
  if (i % 2 != 0) {
    --i;
    r = u128{a[i]} << sh;  // one digit is below s
  }
  while (i != 0) {
    i -= 2;
    const u128 x = (u128{(uint64_t{a[i + 1]} << DIGIT_BIT) | a[i]}) << sh;  // below 2^127
    // <u2, u1, u0> = r 2^62 + x
    const u128 top = r >> (64 - kPairBits);
    uint64_t u0 = static_cast<uint64_t>(r) << kPairBits;
    const u128 low = u128{u0} + static_cast<uint64_t>(x);
    u0 = static_cast<uint64_t>(low);
    const u128 mid = (top & ~uint64_t{0}) + (x >> 64) + (low >> 64);
    const uint64_t u1 = static_cast<uint64_t>(mid);
    const uint64_t u2 = static_cast<uint64_t>(top >> 64) + static_cast<uint64_t>(mid >> 64);
    r = div.rem(u2, u1, u0);
  }
  return r >> sh;
}

// Operands of at most this many digits (124 bits) are taken as a value of two
// words, the widest that gcd_with_small takes.
constexpr uint16_t kShortDigits = 4;

// The magnitude of x, which has at most kShortDigits digits.
u128 small_magnitude(const mp_int& x) {
  u128 v = 0;
  for (uint32_t i = x.used; i-- > 0;) v = (v << DIGIT_BIT) | x.pdigits[i];
  return v;
}

// gcd(|l|, s) for 0 < s < 2^124 given as the value of an operand of at most
// four digits: one remainder straight from l's digits, then a word-sized gcd.
u128 gcd_with_small(const mp_int& l, u128 s) {
  if (s == 1) return 1;
  if ((s >> kPairBits) == 0) {  // the divisors that s_mp_mod_word takes
    const auto w = static_cast<uint64_t>(s);
    return gcd_word(w, s_mp_mod_word(l.pdigits, l.used, w));
  }
  return gcd_word(s, remainder_by_two_words(l.pdigits, l.used, s));
}

}  // namespace

// c := g for a g below 2^124, never negative.
void set_small_result(mp_int& c, u128 g) {
  if (g <= MP_DIGIT_MASK) {
    mp_set(c, static_cast<mp_digit>(g));
    return;
  }
  // The digits straight into c (through a local array they were read back by
  // wider loads than wrote them, which stalls).
  const auto n = static_cast<uint16_t>((bit_length(g) + DIGIT_BIT - 1) / DIGIT_BIT);
  mp_zero(c);
  mp_grow(c, n);
  if (mp_failed()) return;
  for (uint16_t i = 0; i < n; ++i, g >>= DIGIT_BIT) c.pdigits[i] = static_cast<mp_digit>(g) & MP_DIGIT_MASK;
  c.used = n;
}

namespace {

// When u is at least two digits longer than v, one remainder brings it below
// v at once, where the binary loop would need a pass per bit of difference;
// u is made the larger first. Returns true when that settled the gcd, which
// is then in c, or the remainder failed.
bool shorten_by_remainder(mp_int& u, mp_int& v, mp_int& c) {
  if (u.used < v.used || (u.used == v.used && mp_cmp_mag(u, v) < 0)) mp_exch(u, v);
  if (u.used <= v.used + 1) return false;
  mp_mod(u, v, u);
  if (mp_failed()) return true;
  if (mp_iszero(u)) {
    mp_exch(c, v);  // the caller's guard releases c's former array
    return true;
  }
  int32_t x;
  if (mp_is_longint(u, x)) {
    gcd_with_int(v, x, c);
    return true;
  }
  return false;
}

}  // namespace

}  // namespace mp_internal::gcd

void mp_gcd(const mp_int& a, const mp_int& b, mp_int& c) {
  using namespace mp_internal::gcd;
  if (mp_failed()) return;
  if (mp_iszero(a)) {
    mp_abs(b, c);
    return;
  }
  if (mp_iszero(b)) {
    mp_abs(a, c);
    return;
  }
  // One operand of at most four digits: its value is a machine word or two,
  // and the other one is only read for one remainder.
  if (mp_gcd_use_mod && (a.used <= kShortDigits || b.used <= kShortDigits)) {
    const bool a_short = a.used <= b.used;
    const mp_int& s = a_short ? a : b;
    const mp_int& l = a_short ? b : a;
    set_small_result(c, gcd_with_small(l, small_magnitude(s)));
    return;
  }

  mp_int u{}, v{};
  mp_clear_guard guard(u, v);
  mp_init2(u, v);
  if (mp_failed()) return;
  // The inputs are read only here, so c may be either of them.
  mp_abs(a, u);
  mp_abs(b, v);
  if (mp_failed()) return;
  if (mp_gcd_use_mod && shorten_by_remainder(u, v, c)) return;
  if (mp_gcd_use_mod && u.used >= mp_gcd_hgcd_cutoff && v.used >= mp_gcd_hgcd_cutoff) {
    half_gcd_reduce(u, v);
    if (mp_failed()) return;
    if (mp_iszero(v)) {
      mp_exch(c, u);  // the guard releases c's former array
      return;
    }
    if (shorten_by_remainder(u, v, c)) return;
  }
  if (mp_gcd_use_mod && mp_gcd_lehmer_cutoff != 0 && u.used >= mp_gcd_lehmer_cutoff &&
      v.used >= mp_gcd_lehmer_cutoff) {
    lehmer_gcd(u, v, c);
    return;
  }
  const int32_t k = binary_loop(u, v);
  mp_shl(u, k, c);
}
