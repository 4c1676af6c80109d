// Greatest common divisor on magnitudes.
//
// mp_gcd takes the first that applies: an operand of at most four digits (one
// remainder of the other by its value, then a gcd of words); the half-gcd
// from mp_gcd_hgcd_cutoff digits, down to below it; Lehmer's method on 64-bit
// words from mp_gcd_lehmer_cutoff; the binary method otherwise. The three
// reductions with a remainder run only where mp_gcd_use_mod allows them, and
// so does the step that first brings an operand two digits longer than the
// other below it by one long remainder.
//
// The binary method: gcd(a, b) = 2^k gcd(u, v) with u and v odd, where 2^k
// is the power of two common to a and b. Subtracting the smaller from the
// larger keeps the gcd, the difference of two odd numbers is even and its
// factors of two are not in the (odd) gcd, so they are shifted out and both
// stay odd. Each pass removes at least one bit from the larger operand; as
// soon as the smaller operand fits one digit, a remainder by a 32-bit integer
// and the 32-bit routine finish.
#include <algorithm>
#include <bit>

#include <cstring>

#include "digit_vector.h"
#include "div_words.h"
#include "mp/mp_numth.h"
#include "mp_internal.h"
#include "word_divisor.h"

bool mp_gcd_use_mod = true;
uint16_t mp_gcd_lehmer_cutoff = 0;
uint16_t mp_gcd_hgcd_cutoff = mp_never;

namespace {

uint32_t magnitude32(int32_t a) { return a < 0 ? 0u - static_cast<uint32_t>(a) : static_cast<uint32_t>(a); }

}  // namespace

int32_t mp_cnt_lsb(const mp_int& a) {
  if (mp_failed() || a.used == 0) return 0;
  uint32_t i = 0;
  while (a.pdigits[i] == 0) ++i;
  return DIGIT_BIT * static_cast<int32_t>(i) + std::countr_zero(a.pdigits[i]);
}

uint32_t gcd32u(uint32_t a, uint32_t b) {
  if (a == b) return a;
  if (a < b) std::swap(a, b);
  if (b == 0) return a;
  const int za = std::countr_zero(a);
  const int zb = std::countr_zero(b);
  const int k = std::min(za, zb);
  a >>= za;
  b >>= zb;
  // The minimum and the absolute difference without a branch; |a - b| and
  // a - b have the same trailing zeros, so the count runs beside the choice.
  while (a != b) {
    const uint32_t d = a - b;
    const int z = std::countr_zero(d);
    const uint32_t m = a < b ? a : b;
    a = a < b ? b - a : d;
    b = m;
    a >>= z;
  }
  return a << k;
}

namespace {

// v := (v - u) / 2^z for odd u < v, where 2^z is the largest power of two
// dividing v - u: the subtraction in place, then the shift, each one pass
// (wide where the processor allows). Only when the lowest difference digit is
// 0 (z of 31 or more) is the shift left to the caller, which then gets false.
bool sub_and_shift(mp_int& v, const mp_int& u) {
  mp_digit* pv = v.pdigits;
  const uint32_t vn = v.used, un = u.used;
  const mp_digit borrow = mp_dv::sub_n(pv, pv, u.pdigits, un);
  // No borrow out: u < v. Mostly there is none to pass on at all.
  if (borrow != 0) mp_dv::sub_1(pv + un, pv + un, vn - un, borrow);
  mp_clamp(v);
  if (pv[0] == 0) return false;  // v - u is not zero, so v.used > 0
  mp_dv::shr(pv, pv, v.used, std::countr_zero(pv[0]));
  mp_clamp(v);
  return true;
}

// c := gcd(|l|, |s|) for an s that fits a signed 32-bit integer: one
// remainder by s, then the 32-bit routine.
void gcd_with_int(const mp_int& l, int32_t s, mp_int& c) {
  int32_t m;
  mp_mod_int(l, s, m);
  mp_set_int(c, static_cast<int32_t>(gcd32(m, s)));
}

}  // namespace

uint32_t gcd32(int32_t a, int32_t b) { return gcd32u(magnitude32(a), magnitude32(b)); }

namespace {

using u128 = mp_u128;

// The greatest common divisor of two words, as gcd32u on 64 bits.
uint64_t gcd64(uint64_t a, uint64_t b) {
  if (a == 0) return b;
  if (b == 0) return a;
  const int k = std::countr_zero(a | b);
  a >>= std::countr_zero(a);
  b >>= std::countr_zero(b);
  // As in gcd32u: the count of trailing zeros off the chain from one pass to
  // the next.
  while (a != b) {
    const uint64_t d = a - b;
    const int z = std::countr_zero(d);
    const uint64_t m = a < b ? a : b;
    a = a < b ? b - a : d;
    b = m;
    a >>= z;
  }
  return a << k;
}

int ctz128(u128 x) {
  const auto lo = static_cast<uint64_t>(x);
  return lo != 0 ? std::countr_zero(lo) : 64 + std::countr_zero(static_cast<uint64_t>(x >> 64));
}

// The same on two-word values, by subtraction and shift until both fit one
// word.
u128 gcd128(u128 a, u128 b) {
  if (a == 0) return b;
  if (b == 0) return a;
  const int k = ctz128(a | b);
  a >>= ctz128(a);
  b >>= ctz128(b);
  while ((a >> 64) != 0 || (b >> 64) != 0) {
    if (a > b) std::swap(a, b);
    b -= a;  // even, and zero only when a = b
    if (b == 0) return a << k;
    b >>= ctz128(b);
  }
  return u128{gcd64(static_cast<uint64_t>(a), static_cast<uint64_t>(b))} << k;
}

// a[0..n) mod s for 2^62 <= s < 2^124, two digits (62 bits) per step: the
// running remainder r < s becomes (r 2^62 + x) mod s, which scaled by 2^sh
// (d = s 2^sh normalised) is a three-word value whose top two words lie below
// d, one three-by-two remainder.
// Kept out of line: inlined into mp_gcd, the loop lost registers to the rest
// of it and ran 5 % slower.
[[gnu::noinline]] u128 remainder_by_two_words(const mp_digit* a, uint32_t n, u128 s) {
  const auto hi = static_cast<uint64_t>(s >> 64);
  const int sh = hi != 0 ? std::countl_zero(hi) : 64 + std::countl_zero(static_cast<uint64_t>(s));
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
    return gcd64(w, s_mp_mod_word(l.pdigits, l.used, w));
  }
  return gcd128(s, remainder_by_two_words(l.pdigits, l.used, s));
}

// c := g for a g below 2^124, never negative.
void set_small_result(mp_int& c, u128 g) {
  if (g <= MP_DIGIT_MASK) {
    mp_set(c, static_cast<mp_digit>(g));
    return;
  }
  // The digits straight into c (through a local array they were read back by
  // wider loads than wrote them, which stalls).
  const auto hi = static_cast<uint64_t>(g >> 64);
  const uint32_t bits = hi != 0 ? 64 + static_cast<uint32_t>(std::bit_width(hi))
                                : static_cast<uint32_t>(std::bit_width(static_cast<uint64_t>(g)));
  const auto n = static_cast<uint16_t>((bits + DIGIT_BIT - 1) / DIGIT_BIT);
  mp_zero(c);
  mp_grow(c, n);
  if (mp_failed()) return;
  for (uint16_t i = 0; i < n; ++i, g >>= DIGIT_BIT) c.pdigits[i] = static_cast<mp_digit>(g) & MP_DIGIT_MASK;
  c.used = n;
}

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

// ---- Lehmer's method -------------------------------------------------------------
//
// Euclid's algorithm replaces (u, v) by (v, u - q v) with q = u div v. The
// quotients depend mostly on the leading bits: Lehmer's method runs Euclid on
// x and y, the leading 126 bits of u and the bits of v at the same place, and
// keeps the cofactors, A x + B y and C x + D y being the current pair, for as
// long as the same matrix is sure to leave both full numbers positive (see
// lehmer_steps). Then the steps are applied to u and v at once,
//
//     (u, v) := (A u + B v, C u + D v),
//
// two passes over the operands that replace as many steps of Euclid (about 62
// bits of progress, where a pass of the binary loop makes one or two). The
// matrix has determinant +-1, so the gcd is kept; A, B and C, D have opposite
// signs (or one is 0), so each result is a difference of two products. When
// not even one step is safe (v much shorter than u, or a quotient beyond what
// the leading bits tell), one full division u mod v is the step instead.
//
// The working values are 64-bit words in one scratch block, four vectors of
// the longer operand's length that the steps pass round: the current u and v
// and two for the next pair. Once v fits two words, a remainder and the gcd of
// two-word values finish.

// The leading part is 126 bits: the cofactors then stay below 2^63.
constexpr int kLeadBits = 126;

uint32_t words_clamp(const uint64_t* w, uint32_t n) {
  while (n > 0 && w[n - 1] == 0) --n;
  return n;
}

int words_cmp(const uint64_t* a, uint32_t an, const uint64_t* b, uint32_t bn) {
  if (an != bn) return an > bn ? 1 : -1;
  for (uint32_t i = an; i-- > 0;)
    if (a[i] != b[i]) return a[i] > b[i] ? 1 : -1;
  return 0;
}

// Bits [pos, pos + kLeadBits) of w[0..n); words beyond n count as zero.
u128 bits_at(const uint64_t* w, uint32_t n, uint32_t pos) {
  auto word = [w, n](uint32_t i) { return i < n ? w[i] : 0; };
  const uint32_t i = pos / 64, r = pos % 64;
  u128 x = ((u128{word(i + 1)} << 64) | word(i)) >> r;
  if (r != 0) x |= u128{word(i + 2)} << (128 - r);
  return x & ((u128{1} << kLeadBits) - 1);
}

// n div d for n >= d > 0 and n < 2^126. Most quotients of Euclid are 1 or
// 2 and take no division; a larger one is estimated from the leading 64 bits
// of both, from below, and corrected by subtraction.
u128 quotient(u128 n, u128 d) {
  u128 r = n - d;
  if (r < d) return 1;
  r -= d;
  if (r < d) return 2;
  if ((n >> 64) == 0) return static_cast<uint64_t>(n) / static_cast<uint64_t>(d);
  const int s = 64 - std::countl_zero(static_cast<uint64_t>(n >> 64));
  const auto dt = static_cast<uint64_t>(d >> s);
  if (dt < (uint64_t{1} << 32)) return n / d;  // a long quotient: rare
  // nt / (dt + 1) <= n / d, and short of it by at most two or so.
  uint64_t q = static_cast<uint64_t>(n >> s) / (dt + 1);
  r = n - u128{q} * d;
  while (r >= d) {
    r -= d;
    ++q;
  }
  return q;
}

// The matrix of Euclid's steps on the leading parts x >= y of u and v (see
// above): the magnitudes of A, B, C, D and their signs, which alternate
// with the number of steps: after an even number A, D >= 0 and B, C <= 0,
// after an odd number the reverse. The rows give (u', v') = (A u + B v,
// C u + D v).
//
// With u = 2^p x + alpha and v = 2^p y + beta (alpha, beta < 2^p), a row
// (C, D) of opposite signs gives C u + D v = 2^p (C x + D y) + (C alpha +
// D beta), the last term below max(|C|, |D|) 2^p in magnitude. So while
// each remainder y' = C x + D y of the steps is at least its row's larger
// cofactor, the row applied to the full numbers is positive: the steps stop
// before the first that breaks this. The quotients taken need not all be
// those of u and v; the matrix has determinant +-1 all the same and keeps the
// gcd, and both results are positive. They are also below u: the first row
// gives v itself, every later one less than 2^p (2 x_k) with x_k the
// remainder of the second step or smaller, 2 x_k < x. A cofactor at most
// y' and at most x / y (the product of a row's larger cofactor and the
// remainder before it is at most x) stays below 2^63 for x < 2^126; a
// smaller limit on the cofactors stops the steps earlier. False when not one
// step is certain.
struct lehmer_matrix {
  uint64_t a, b, c, d;
  bool even;
};

bool lehmer_steps(u128 x, u128 y, lehmer_matrix& m, uint64_t limit = uint64_t{1} << 63) {
  uint64_t a = 1, b = 0, c = 0, d = 1;
  bool even = true;
  bool moved = false;
  // On two words while x needs them, with a step of quotient 1 (the most
  // common) apart. y stays non-zero: a step is taken only with a remainder
  // of at least 1.
  if (y == 0) {
    m = {a, b, c, d, even};
    return false;
  }
  while ((x >> 64) != 0) {
    u128 r = x - y;
    uint64_t nc, nd;
    if (r < y) {
      nc = a + c;  // below 2^64: both below 2^63
      nd = b + d;
    } else {
      const u128 wq = quotient(x, y);
      // A step that is taken has q < 2^63 (see above); q c and q d then fit.
      if ((wq >> 63) != 0) break;
      const auto q = static_cast<uint64_t>(wq);
      r = x - q * y;
      const u128 wc = u128{q} * c + a, wd = u128{q} * d + b;
      if (((wc | wd) >> 63) != 0) break;
      nc = static_cast<uint64_t>(wc);
      nd = static_cast<uint64_t>(wd);
    }
    const uint64_t most = nc > nd ? nc : nd;
    if (r < most || most >= limit) break;
    a = c;
    b = d;
    c = nc;
    d = nd;
    even = !even;
    x = y;
    y = r;
    moved = true;
  }
  if ((x >> 64) == 0) {
    auto x1 = static_cast<uint64_t>(x), y1 = static_cast<uint64_t>(y);
    while (y1 != 0) {
      uint64_t r = x1 - y1, nc, nd;
      if (r < y1) {
        nc = a + c;
        nd = b + d;
        if (nc >= limit || nd >= limit) break;
      } else {
        const uint64_t q = x1 / y1;
        r = x1 - q * y1;
        // Cofactors below 2^63 and a remainder below 2^64 bound q c and q d
        // only when the step is taken: checked on two words.
        const u128 wc = u128{q} * c + a, wd = u128{q} * d + b;
        if (wc >= limit || wd >= limit) break;
        nc = static_cast<uint64_t>(wc);
        nd = static_cast<uint64_t>(wd);
      }
      if (r < nc || r < nd) break;
      a = c;
      b = d;
      c = nc;
      d = nd;
      even = !even;
      x1 = y1;
      y1 = r;
      moved = true;
    }
  }
  m = {a, b, c, d, even};
  return moved;
}

// c[0..n) := x p - y q for a result known to lie in [0, 2^(64 n)), x and y
// below 2^64; c overlaps neither operand. Each word takes the two products'
// carries and the subtraction's borrow, which goes into the second carry:
// q[i] y + kq + borrow stays below 2^128, and its high word plus the next
// borrow below 2^64.
// Out of line and in assembly on x86-64: the compiler, inlining it or
// not, kept the 128-bit products in memory and ran this loop at twice the
// instructions.
[[gnu::noinline]] void combine(uint64_t* c, const uint64_t* p, uint64_t x, const uint64_t* q, uint64_t y,
                               uint32_t n) {
  if (n == 0) return;
#if defined(__x86_64__)
  // Indexed from -n up to 0 off the arrays' ends.
  auto i = -static_cast<int64_t>(n);
  uint64_t kp = 0, kq = 0, lo;
  c += n;
  p += n;
  q += n;
  __asm__ volatile(
      "1:\n\t"
      "movq (%[p],%[i],8), %%rax\n\t"
      "mulq %[x]\n\t"
      "addq %[kp], %%rax\n\t"
      "adcq $0, %%rdx\n\t"
      "movq %%rdx, %[kp]\n\t"
      "movq %%rax, %[lo]\n\t"
      "movq (%[q],%[i],8), %%rax\n\t"
      "mulq %[y]\n\t"
      "addq %[kq], %%rax\n\t"
      "adcq $0, %%rdx\n\t"
      "subq %%rax, %[lo]\n\t"
      "adcq $0, %%rdx\n\t"
      "movq %%rdx, %[kq]\n\t"
      "movq %[lo], (%[c],%[i],8)\n\t"
      "incq %[i]\n\t"
      "jnz 1b"
      : [i] "+r"(i), [kp] "+r"(kp), [kq] "+r"(kq), [lo] "=&r"(lo)
      : [c] "r"(c), [p] "r"(p), [q] "r"(q), [x] "r"(x), [y] "r"(y)
      : "rax", "rdx", "cc", "memory");
#else
  uint64_t kp = 0, kq = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const u128 s = static_cast<u128>(p[i]) * x + kp;
    kp = static_cast<uint64_t>(s >> 64);
    const u128 t = static_cast<u128>(q[i]) * y + kq;
    const auto sl = static_cast<uint64_t>(s), tl = static_cast<uint64_t>(t);
    c[i] = sl - tl;
    kq = static_cast<uint64_t>(t >> 64) + (sl < tl ? 1 : 0);
  }
#endif
}

// The two rows of the matrix applied to u and v over n words, each a
// difference of two products (see lehmer_matrix for the signs):
//   even:  o1 := a u - b v,  o2 := d v - c u;
//   odd:   o1 := b v - a u,  o2 := c u - d v.
// The outputs overlap neither operand.
void apply_matrix(uint64_t* o1, uint64_t* o2, const uint64_t* u, const uint64_t* v, uint32_t n,
                  const lehmer_matrix& m) {
  if (m.even) {
    combine(o1, u, m.a, v, m.b, n);
    combine(o2, v, m.d, u, m.c, n);
  } else {
    combine(o1, v, m.b, u, m.a, n);
    combine(o2, u, m.c, v, m.d, n);
  }
}

// The word vectors of Lehmer's method: u >= v > 0 and two spares, each with
// room for the operands' length and two words more.
struct gcd_words {
  uint64_t *u, *v, *s1, *s2;
  uint32_t un, vn;
  uint32_t s1n = 0, s2n = 0;  // the spares are zero from these words on

  // (u, v) := (v, u mod v), by the schoolbook division on a normalised copy.
  void division_step() {
    const int sh = std::countl_zero(v[vn - 1]);
    uint64_t* d = s1;
    uint64_t* x = s2;
    if (sh == 0) {
      std::memcpy(d, v, size_t{vn} * sizeof(uint64_t));
      std::memcpy(x, u, size_t{un} * sizeof(uint64_t));
      x[un] = 0;
    } else {
      for (uint32_t i = vn; i-- > 1;) d[i] = (v[i] << sh) | (v[i - 1] >> (64 - sh));
      d[0] = v[0] << sh;
      x[un] = u[un - 1] >> (64 - sh);
      for (uint32_t i = un; i-- > 1;) x[i] = (u[i] << sh) | (u[i - 1] >> (64 - sh));
      x[0] = u[0] << sh;
    }
    uint32_t xn = x[un] != 0 ? un + 1 : un;
    x[xn] = 0;
    s1n = std::max(s1n, vn);
    s2n = std::max(s2n, xn + 1);
    mp_words::divrem_normalised(nullptr, x, xn, d, vn);
    // The remainder, x[0..vn) 2^-sh, becomes the new v in the old u's room.
    uint64_t* r = u;
    if (sh == 0) {
      std::memcpy(r, x, size_t{vn} * sizeof(uint64_t));
    } else {
      for (uint32_t i = 0; i + 1 < vn; ++i) r[i] = (x[i] >> sh) | (x[i + 1] << (64 - sh));
      r[vn - 1] = x[vn - 1] >> sh;
    }
    const uint32_t rn = words_clamp(r, vn);
    std::memset(r + rn, 0, size_t{un - rn} * sizeof(uint64_t));
    u = v;
    un = vn;
    v = r;
    vn = rn;
  }

  // One round: Lehmer's steps applied as a matrix, or a division step.
  void step() {
    const uint32_t len = 64 * (un - 1) + static_cast<uint32_t>(std::bit_width(u[un - 1]));
    const uint32_t pos = len - kLeadBits;  // len > 128 here
    const u128 xh = bits_at(u, un, pos), yh = bits_at(v, vn, pos);
    lehmer_matrix m;
    const bool moved = lehmer_steps(xh, yh, m);
    if (!moved) {
      division_step();
      return;
    }
    // v's words above vn are zero: both rows read un words of each. The
    // spares' words from un on may hold old values: cleared, so that every
    // vector reads as zero above its length.
    apply_matrix(s1, s2, u, v, un, m);
    if (s1n > un) std::memset(s1 + un, 0, size_t{s1n - un} * sizeof(uint64_t));
    if (s2n > un) std::memset(s2 + un, 0, size_t{s2n - un} * sizeof(uint64_t));
    const uint32_t old_un = un, old_vn = vn;
    un = words_clamp(s1, old_un);
    vn = words_clamp(s2, old_un);
    std::swap(u, s1);
    std::swap(v, s2);
    s1n = old_un;
    s2n = old_vn;
    if (words_cmp(u, un, v, vn) < 0) {  // not expected; kept safe
      std::swap(u, v);
      std::swap(un, vn);
    }
  }
};

// The value of w[0..n) for n <= 2.
u128 words_value(const uint64_t* w, uint32_t n) {
  return n == 0 ? 0 : n == 1 ? u128{w[0]} : (u128{w[1]} << 64) | w[0];
}

// x := w[0..n), non-negative.
void set_from_words(mp_int& x, const uint64_t* w, uint32_t n) {
  n = words_clamp(w, n);
  const uint32_t digits = (64 * n + DIGIT_BIT - 1) / DIGIT_BIT;
  if (!mp_reserve(x, digits)) return;
  const uint32_t old = x.used;
  mp_words::to_digits(x.pdigits, digits, w, n, 0);
  uint32_t len = digits;
  while (len > 0 && x.pdigits[len - 1] == 0) --len;
  mp_clear_digits(x, len, old);
  x.used = static_cast<uint16_t>(len);
  x.sign = 0;
}

// c := gcd(u, v) for u and v of at least mp_gcd_lehmer_cutoff digits, by
// Lehmer's method on words.
void lehmer_gcd(const mp_int& a, const mp_int& b, mp_int& c) {
  const uint32_t room = (DIGIT_BIT * std::max<uint32_t>(a.used, b.used) + 63) / 64 + 2;
  const uint32_t need = 4 * room;
  mp_int heap{};
  mp_clear_guard guard(heap);
  heap.pdigits = static_cast<mp_digit*>(mp_getmem(need * static_cast<uint32_t>(sizeof(uint64_t))));
  if (heap.pdigits == nullptr) throw MPXMemory("mp_init_prim: alloc");
  uint64_t* area = reinterpret_cast<uint64_t*>(heap.pdigits);
  std::memset(area, 0, size_t{need} * sizeof(uint64_t));
  gcd_words g{area, area + room, area + 2 * room, area + 3 * room, 0, 0};
  g.un = words_clamp(g.u, mp_words::from_digits(g.u, a.pdigits, a.used, 0));
  g.vn = words_clamp(g.v, mp_words::from_digits(g.v, b.pdigits, b.used, 0));
  if (words_cmp(g.u, g.un, g.v, g.vn) < 0) {
    std::swap(g.u, g.v);
    std::swap(g.un, g.vn);
  }
  while (g.vn > 2) g.step();
  uint32_t n = g.un;
  const uint64_t* result = g.u;
  u128 small = 0;
  if (g.vn != 0) {
    // u mod v by one more division step, then two-word values.
    g.division_step();
    small = gcd128(words_value(g.u, g.un), words_value(g.v, g.vn));
    n = 0;
  }
  if (n == 0) {
    set_small_result(c, small);
    return;
  }
  set_from_words(c, result, n);
}

// ---- Half-gcd ---------------------------------------------------------------------
//
// Lehmer's method makes about 62 bits of progress per pass over the operands,
// so a gcd of n-word operands costs about n^2 / 30 word products however the
// products are done. Above mp_gcd_hgcd_cutoff digits the reduction is
// recursive instead: the leading half of (x, y) is reduced, by the same
// method, to half its length, the matrix of that reduction is applied to
// (x, y) by the product engine, and the leading part of the result is
// reduced again; the two matrices together take (x, y) from n digits to
// about n / 2. Applied to the leading parts of longer numbers, such a
// reduction and its matrix stand for as many of Euclid's steps, and the
// whole gcd costs O(M(n) log n) for products of cost M(n).
//
// Which reductions may stand for the longer numbers' steps is the bound of
// lehmer_steps, here on matrices of many digits: with u = 2^P x + alpha and
// v = 2^P y + beta (alpha, beta < 2^P), a matrix whose rows take (x, y) to
// (x', y') with x' at least the larger cofactor of the first row and y' at
// least that of the second (the matrix is "valid for (x, y)") takes (u, v) to
// two positive values 2^P x' + (error below 2^P times that cofactor). Every
// reduction below is valid for the values it was computed from: the base
// case checks it step by step, the recursive case checks it for the product
// of its two matrices and falls back to the first alone when the product is
// not (the first is valid for (x, y), its cofactors having about a quarter of
// their length). Any matrix of determinant +-1 keeps the gcd, so nothing else
// needs to hold. Where the steps leave the second value above the first, a
// step of quotient 0 (the rows exchanged) restores the order and keeps the
// matrix valid. A matrix computed from a leading part is applied to the low
// part alone, the leading part's results being known: four products of a
// quarter by a half of the length instead of by the whole.
//
// The working values are records; each level takes its temporaries from the
// allocator, which at these lengths costs little beside the products.

// A reduction: the magnitudes and parity as in lehmer_matrix, on records.
struct hmatrix {
  mp_int a{}, b{}, c{}, d{};
  bool even = true;

  hmatrix() {
    mp_init2(a, b);
    mp_init2(c, d);
    mp_set(a, 1);
    mp_set(d, 1);
  }
  ~hmatrix() {
    mp_clear2(a, b);
    mp_clear2(c, d);
  }
  hmatrix(const hmatrix&) = delete;
  hmatrix& operator=(const hmatrix&) = delete;
  // A step of quotient 0: the rows change places.
  void swap_rows() {
    mp_exch(a, c);
    mp_exch(b, d);
    even = !even;
  }
  void swap(hmatrix& o) {
    mp_exch(a, o.a);
    mp_exch(b, o.b);
    mp_exch(c, o.c);
    mp_exch(d, o.d);
    std::swap(even, o.even);
  }
};

// (x, y) := the rows of r applied to (x, y) (see lehmer_matrix); t1 and t2
// are spare records.
[[maybe_unused]] void apply_reduction(const hmatrix& r, mp_int& x, mp_int& y, mp_int& t1, mp_int& t2) {
  mp_mul(r.a, x, t1);
  mp_mul(r.b, y, t2);
  mp_sub(t1, t2, t1);  // a x - b y
  mp_mul(r.c, x, t2);
  mp_mul(r.d, y, x);
  mp_sub(x, t2, y);  // d y - c x
  mp_exch(x, t1);
  if (!r.even) {
    mp_chs_inplace(x);
    mp_chs_inplace(y);
  }
}

// o := x mod 2^(31 p), non-negative.
void low_digits(const mp_int& x, uint32_t p, mp_int& o) {
  const uint32_t n = std::min<uint32_t>(p, x.used);
  if (!mp_reserve(o, n)) return;
  const uint32_t old = o.used;
  std::memcpy(o.pdigits, x.pdigits, size_t{n} * sizeof(mp_digit));
  mp_clear_digits(o, n, old);
  o.used = static_cast<uint16_t>(n);
  o.sign = 0;
  mp_clamp(o);
}

// The same as apply_reduction for an r computed from the leading parts
// x div 2^(31 p) and y div 2^(31 p), which it took to (xh, yh): only the low
// p digits are multiplied, the leading parts' results are known. t1 .. t4
// are spare records.
void apply_reduction_low(const hmatrix& r, mp_int& x, mp_int& y, const mp_int& xh, const mp_int& yh, uint32_t p,
                         mp_int& t1, mp_int& t2, mp_int& t3, mp_int& t4) {
  low_digits(x, p, t3);
  low_digits(y, p, t4);
  mp_mul(r.a, t3, t1);
  mp_mul(r.b, t4, t2);
  mp_sub(t1, t2, t1);  // a xl - b yl
  mp_mul(r.c, t3, t2);
  mp_mul(r.d, t4, t3);
  mp_sub(t3, t2, t2);  // d yl - c xl
  if (!r.even) {
    mp_chs_inplace(t1);
    mp_chs_inplace(t2);
  }
  mp_lshd2(xh, static_cast<int32_t>(p), x);
  mp_add(x, t1, x);
  mp_lshd2(yh, static_cast<int32_t>(p), y);
  mp_add(y, t2, y);
}

// o := s after r (s applied to what r gives): the product of the two
// matrices, whose entries are sums of products since both keep the signs'
// checkerboard. o is neither.
void compose(const hmatrix& s, const hmatrix& r, hmatrix& o, mp_int& t) {
  mp_mul(s.a, r.a, o.a);
  mp_mul(s.b, r.c, t);
  mp_add(o.a, t, o.a);
  mp_mul(s.a, r.b, o.b);
  mp_mul(s.b, r.d, t);
  mp_add(o.b, t, o.b);
  mp_mul(s.c, r.a, o.c);
  mp_mul(s.d, r.c, t);
  mp_add(o.c, t, o.c);
  mp_mul(s.c, r.b, o.d);
  mp_mul(s.d, r.d, t);
  mp_add(o.d, t, o.d);
  o.even = r.even == s.even;
}

// Whether r, which took some (x0, y0) to (x, y), is valid for (x0, y0).
bool valid_for(const hmatrix& r, const mp_int& x, const mp_int& y) {
  return x.sign == 0 && y.sign == 0 && y.used != 0 && mp_cmp_mag(x, r.a) >= 0 && mp_cmp_mag(x, r.b) >= 0 &&
         mp_cmp_mag(y, r.c) >= 0 && mp_cmp_mag(y, r.d) >= 0;
}

// The recursion stops at this many digits, where Lehmer's steps with the
// cofactors kept take over.
constexpr uint32_t kHgcdBaseDigits = 150;
constexpr uint32_t kBaseWords = (kHgcdBaseDigits * DIGIT_BIT + 63) / 64 + 2;

// r[0..n] := x p + y q over n words, the top word returned as well.
uint64_t add_products(uint64_t* r, const uint64_t* p, uint64_t x, const uint64_t* q, uint64_t y, uint32_t n) {
  uint64_t kp = 0, kq = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const u128 s = static_cast<u128>(p[i]) * x + kp;
    const u128 t = static_cast<u128>(q[i]) * y + kq + static_cast<uint64_t>(s);
    r[i] = static_cast<uint64_t>(t);
    kp = static_cast<uint64_t>(s >> 64);
    kq = static_cast<uint64_t>(t >> 64);
  }
  r[n] = kp + kq;  // below 2^64: the sum fits n + 1 words
  return r[n];
}


// The base case of hgcd for x >= y > 0 of at most kHgcdBaseDigits digits:
// Lehmer's steps on words, the cofactors accumulated, each step taken only
// while the whole matrix stays valid for (x, y) (its cofactors are limited
// so that it mostly does). False when no step was taken.
bool hgcd_base(mp_int& x, mp_int& y, hmatrix* r) {
  uint64_t area[12][kBaseWords] = {};
  uint64_t *u = area[0], *v = area[1], *s1 = area[2], *s2 = area[3];
  uint64_t* k[4] = {area[4], area[5], area[6], area[7]};   // A, B, C, D
  uint64_t* nk[4] = {area[8], area[9], area[10], area[11]};
  uint32_t un = words_clamp(u, mp_words::from_digits(u, x.pdigits, x.used, 0));
  uint32_t vn = words_clamp(v, mp_words::from_digits(v, y.pdigits, y.used, 0));
  k[0][0] = 1;
  k[3][0] = 1;
  uint32_t kn = 1;  // the cofactors' common length, zeros above their own
  bool even = true, moved = false;
  for (;;) {
    if (vn <= 2) break;
    const uint32_t len = 64 * (un - 1) + static_cast<uint32_t>(std::bit_width(u[un - 1]));
    const uint32_t vlen = 64 * (vn - 1) + static_cast<uint32_t>(std::bit_width(v[vn - 1]));
    const uint64_t top = k[0][kn - 1] | k[1][kn - 1] | k[2][kn - 1] | k[3][kn - 1];
    const uint32_t klen = 64 * (kn - 1) + static_cast<uint32_t>(std::bit_width(top));
    // A step of cofactors below 2^t takes about t bits off v and adds them
    // to the cofactors: v keeps ahead while 2 t + 2 <= vlen - klen.
    if (vlen < klen + 4) break;
    const uint32_t t = (vlen - klen - 2) / 2;
    const uint64_t limit = t >= 63 ? uint64_t{1} << 63 : uint64_t{1} << t;
    const uint32_t pos = len - kLeadBits;
    lehmer_matrix m;
    if (!lehmer_steps(bits_at(u, un, pos), bits_at(v, vn, pos), m, limit)) break;
    apply_matrix(s1, s2, u, v, un, m);
    const uint32_t n1 = words_clamp(s1, un), n2 = words_clamp(s2, un);
    // The accumulated matrix after this step: the step's rows times it.
    uint32_t nkn = kn + 1;
    add_products(nk[0], k[0], m.a, k[2], m.b, kn);
    add_products(nk[1], k[1], m.a, k[3], m.b, kn);
    add_products(nk[2], k[0], m.c, k[2], m.d, kn);
    add_products(nk[3], k[1], m.c, k[3], m.d, kn);
    while (nkn > 1 && (nk[0][nkn - 1] | nk[1][nkn - 1] | nk[2][nkn - 1] | nk[3][nkn - 1]) == 0) --nkn;
    if (r != nullptr &&
        (words_cmp(s1, n1, nk[0], words_clamp(nk[0], nkn)) < 0 ||
         words_cmp(s1, n1, nk[1], words_clamp(nk[1], nkn)) < 0 ||
         words_cmp(s2, n2, nk[2], words_clamp(nk[2], nkn)) < 0 ||
         words_cmp(s2, n2, nk[3], words_clamp(nk[3], nkn)) < 0))
      break;
    // Taken: the spares' old words above the new lengths are cleared, so that
    // every vector reads as zero above its length.
    std::memset(u, 0, size_t{un} * sizeof(uint64_t));
    std::memset(v, 0, size_t{un} * sizeof(uint64_t));
    std::swap(u, s1);
    std::swap(v, s2);
    for (int i = 0; i < 4; ++i) {
      std::memset(k[i], 0, size_t{kn} * sizeof(uint64_t));
      std::swap(k[i], nk[i]);
    }
    kn = nkn;
    un = n1;
    vn = n2;
    even = m.even == even;
    moved = true;
    if (words_cmp(u, un, v, vn) < 0) {
      // The steps need u >= v: a step of quotient 0 swaps both the values and
      // the rows, and keeps the matrix valid.
      std::swap(u, v);
      std::swap(un, vn);
      std::swap(k[0], k[2]);
      std::swap(k[1], k[3]);
      even = !even;
    }
  }
  if (!moved) return false;
  set_from_words(x, u, un);
  set_from_words(y, v, vn);
  if (r != nullptr) {
    set_from_words(r->a, k[0], kn);
    set_from_words(r->b, k[1], kn);
    set_from_words(r->c, k[2], kn);
    set_from_words(r->d, k[3], kn);
    r->even = even;
  }
  return true;
}

// Reduces x >= y > 0 in place by a matrix valid for them, to about half
// their length, and sets r to it when r is not null (the top level needs only
// the values). False, with nothing changed, when it made no progress.
bool hgcd(mp_int& x, mp_int& y, hmatrix* r) {
  const uint32_t n = x.used;
  if (n <= kHgcdBaseDigits) return hgcd_base(x, y, r);
  const uint32_t p = n - n / 2;  // the leading n / 2 digits
  if (y.used <= p + 1) return false;
  mp_int xh{}, yh{}, t1{}, t2{}, t3{}, t4{}, x1{}, y1{};
  mp_clear_guard guard(xh, yh, t1, t2, t3, t4, x1, y1);
  mp_init5(xh, yh, t1, t2, t3);
  mp_init2(t4, x1);
  mp_init(y1);
  mp_copy(x, xh);
  mp_copy(y, yh);
  mp_rshd(xh, static_cast<int32_t>(p));
  mp_rshd(yh, static_cast<int32_t>(p));
  hmatrix r1;
  if (mp_failed() || !hgcd(xh, yh, &r1)) return false;
  mp_copy(x, x1);
  mp_copy(y, y1);
  apply_reduction_low(r1, x, y, xh, yh, p, t1, t2, t3, t4);
  if (mp_failed()) return false;
  if (mp_cmp_mag(x, y) < 0) {
    mp_exch(x, y);
    r1.swap_rows();
  }
  if (!valid_for(r1, x, y)) {  // not expected: r1 is valid for the leading part
    mp_exch(x, x1);
    mp_exch(y, y1);
    return false;
  }
  // The second reduction takes x from its length n1 to n / 2 + 2 digits,
  // from a leading part twice what is to go.
  const uint32_t target = n / 2 + 2;
  const uint32_t n1 = x.used;
  hmatrix r2;
  uint32_t p2 = 0;
  bool second = mp_cmp_mag(x, y) >= 0 && n1 > target + 4;
  if (second) {
    const uint32_t k2 = std::min(n1, 2 * (n1 - target));
    p2 = n1 - k2;
    if (y.used <= p2 + 1) {
      second = false;
    } else {
      mp_copy(x, xh);
      mp_copy(y, yh);
      mp_rshd(xh, static_cast<int32_t>(p2));
      mp_rshd(yh, static_cast<int32_t>(p2));
      second = hgcd(xh, yh, &r2);
    }
  }
  if (second) {
    if (r != nullptr) {  // kept for a product of the matrices that is not valid
      mp_copy(x, x1);
      mp_copy(y, y1);
    }
    apply_reduction_low(r2, x, y, xh, yh, p2, t1, t2, t3, t4);
    if (mp_cmp_mag(x, y) < 0) {
      mp_exch(x, y);
      r2.swap_rows();
    }
    if (r != nullptr) {
      hmatrix both;
      compose(r2, r1, both, t1);
      if (valid_for(both, x, y)) {
        r->swap(both);
        return !mp_failed();
      }
      // The pair after the first reduction, with its matrix, is valid.
      mp_exch(x, x1);
      mp_exch(y, y1);
    }
  }
  if (r != nullptr) r->swap(r1);
  return !mp_failed();
}

// Reduces u and v by half-gcd reductions while both have at least
// mp_gcd_hgcd_cutoff digits, a division step where a reduction makes no
// progress (a quotient beyond what the leading half tells). Leaves u >= v.
void half_gcd_reduce(mp_int& u, mp_int& v) {
  while (!mp_failed() && u.used >= mp_gcd_hgcd_cutoff && v.used >= mp_gcd_hgcd_cutoff) {
    if (mp_cmp_mag(u, v) < 0) mp_exch(u, v);
    if (!hgcd(u, v, nullptr)) {
      mp_mod(u, v, u);
      mp_exch(u, v);
    }
  }
  if (mp_cmp_mag(u, v) < 0) mp_exch(u, v);
}

// The binary loop on u and v, odd after their common power of two 2^k is
// taken out, which is returned: gcd(u, v) = 2^k u afterwards. v is used up.
int32_t binary_loop(mp_int& u, mp_int& v) {
  const int32_t k1 = mp_cnt_lsb(u);
  const int32_t k2 = mp_cnt_lsb(v);
  if (k1 > 0) mp_shr(u, k1, u);
  if (k2 > 0) mp_shr(v, k2, v);

  while (!mp_failed() && v.used != 0) {
    int32_t y;
    if (mp_is_longint(v, y)) {
      gcd_with_int(u, y, u);
      break;
    }
    if (u.used >= v.used) {
      const int32_t cmp = mp_cmp_mag(u, v);
      if (cmp == 0) break;
      if (cmp > 0) mp_exch(u, v);
    }
    // u < v, both odd: v - u is even and not zero.
    if (!sub_and_shift(v, u)) mp_shr(v, mp_cnt_lsb(v), v);
  }
  return std::min(k1, k2);
}

}  // namespace

void mp_gcd(const mp_int& a, const mp_int& b, mp_int& c) {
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
