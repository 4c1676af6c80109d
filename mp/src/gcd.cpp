// Greatest common divisor by the binary method on magnitudes.
//
// Invariant of the loop: gcd(a, b) = 2^k gcd(u, v) with u and v odd, where
// 2^k is the power of two common to a and b. Subtracting the smaller from the
// larger keeps the gcd, the difference of two odd numbers is even and its
// factors of two are not in the (odd) gcd, so they are shifted out and both
// stay odd. Each pass removes at least one bit from the larger operand.
//
// Two accelerations: when one operand is at least two digits longer than the
// other, one long remainder brings it below the other at once, where the loop
// would need a pass per bit of difference; and as soon as the smaller operand
// fits one digit, a remainder by a 32-bit integer and the 32-bit routine
// finish.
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
  while (a != b) {
    // The borrow of a - b, spread to a mask, picks the minimum and the
    // absolute difference without a branch.
    const uint32_t t = a - b;
    const uint32_t borrow = 0u - static_cast<uint32_t>(a < b);
    b += t & borrow;
    a = (t ^ borrow) - borrow;
    a >>= std::countr_zero(a);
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
  while (a != b) {
    const uint64_t t = a - b;
    const uint64_t borrow = 0 - static_cast<uint64_t>(a < b);
    b += t & borrow;
    a = (t ^ borrow) - borrow;
    a >>= std::countr_zero(a);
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
  uint16_t n = 0;
  mp_digit d[(128 + DIGIT_BIT - 1) / DIGIT_BIT];  // enough for any 128-bit value
  for (; g != 0; g >>= DIGIT_BIT) d[n++] = static_cast<mp_digit>(g) & MP_DIGIT_MASK;
  mp_zero(c);
  mp_grow(c, n);
  if (mp_failed()) return;
  for (uint16_t i = 0; i < n; ++i) c.pdigits[i] = d[i];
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
// remainder before it is at most x) stays below 2^63 for x < 2^126. False
// when not one step is certain.
struct lehmer_matrix {
  uint64_t a, b, c, d;
  bool even;
};

bool lehmer_steps(u128 x, u128 y, lehmer_matrix& m) {
  uint64_t a = 1, b = 0, c = 0, d = 1;
  bool even = true;
  bool moved = false;
  // On two words while x needs them, with a step of quotient 1 (the most
  // common) apart.
  while ((x >> 64) != 0) {
    if (y == 0) break;
    u128 r = x - y;
    u128 nc, nd;
    if (r < y) {
      nc = u128{a} + c;
      nd = u128{b} + d;
    } else {
      const u128 q = quotient(x, y);
      // A step that is taken has q < 2^63 (see above); q c and q d then fit.
      if ((q >> 63) != 0) break;
      r = x - q * y;
      nc = a + q * c;
      nd = b + q * d;
    }
    if (r < nc || r < nd || ((nc | nd) >> 63) != 0) break;
    a = c;
    b = d;
    c = static_cast<uint64_t>(nc);
    d = static_cast<uint64_t>(nd);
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
      } else {
        const uint64_t q = x1 / y1;
        r = x1 - q * y1;
        // Cofactors below 2^63 and a remainder below 2^64 bound q c and q d
        // only when the step is taken: checked on two words.
        const u128 wc = u128{q} * c + a, wd = u128{q} * d + b;
        if (((wc | wd) >> 64) != 0) break;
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
  const uint32_t digits = (64 * n + DIGIT_BIT - 1) / DIGIT_BIT;
  if (!mp_reserve(c, digits)) return;
  const uint32_t old = c.used;
  mp_words::to_digits(c.pdigits, digits, result, n, 0);
  uint32_t len = digits;
  while (len > 0 && c.pdigits[len - 1] == 0) --len;
  mp_clear_digits(c, len, old);
  c.used = static_cast<uint16_t>(len);
  c.sign = 0;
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
  if (mp_gcd_use_mod && mp_gcd_lehmer_cutoff != 0 && u.used >= mp_gcd_lehmer_cutoff &&
      v.used >= mp_gcd_lehmer_cutoff) {
    lehmer_gcd(u, v, c);
    return;
  }
  const int32_t k = binary_loop(u, v);
  mp_shl(u, k, c);
}
