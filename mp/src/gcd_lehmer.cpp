// Lehmer's gcd on 64-bit words.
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

#include <algorithm>
#include <bit>
#include <cstring>

#include "digit_span.h"
#include "div_words.h"
#include "gcd_internal.h"
#include "mp/mp_numth.h"
#include "mp_internal.h"

namespace mp_internal::gcd {

namespace {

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

// The steps of lehmer_steps once x fits a word, on its cofactors. It has the
// shape of the two-word loop there on purpose: each is specialised to its
// word size for speed.
[[gnu::always_inline]] inline void one_word_steps(uint64_t x1, uint64_t y1, uint64_t& a, uint64_t& b, uint64_t& c,
                                                  uint64_t& d, bool& even, bool& moved, uint64_t limit) {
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

}  // namespace

bool lehmer_steps(u128 x, u128 y, lehmer_matrix& m, uint64_t limit) {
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
  // Apart from one_word_steps' loop on purpose: each specialised to its word size for speed.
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
  if ((x >> 64) == 0)
    one_word_steps(static_cast<uint64_t>(x), static_cast<uint64_t>(y), a, b, c, d, even, moved, limit);
  m = {a, b, c, d, even};
  return moved;
}

namespace {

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

}  // namespace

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

namespace {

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
    div::words::divrem_normalised(nullptr, x, xn, d, vn);
    // The remainder, x[0..vn) 2^-sh, becomes the new v in the old u's room.
    uint64_t* r = u;
    if (sh == 0) {
      std::memcpy(r, x, size_t{vn} * sizeof(uint64_t));
    } else {
      for (uint32_t i = 0; i + 1 < vn; ++i) r[i] = (x[i] >> sh) | (x[i + 1] << (64 - sh));
      r[vn - 1] = x[vn - 1] >> sh;
    }
    const uint32_t rn = digit::clamp(r, vn);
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
    un = digit::clamp(s1, old_un);
    vn = digit::clamp(s2, old_un);
    std::swap(u, s1);
    std::swap(v, s2);
    s1n = old_un;
    s2n = old_vn;
    if (digit::cmp(u, un, v, vn) < 0) {  // not expected; kept safe
      std::swap(u, v);
      std::swap(un, vn);
    }
  }
};

// The value of w[0..n) for n <= 2.
u128 words_value(const uint64_t* w, uint32_t n) {
  return n == 0 ? 0 : n == 1 ? u128{w[0]} : (u128{w[1]} << 64) | w[0];
}

}  // namespace

// x := w[0..n), non-negative.
void set_from_words(mp_int& x, const uint64_t* w, uint32_t n) {
  n = digit::clamp(w, n);
  digit::words_into(x, w, n, 0, (64 * n + DIGIT_BIT - 1) / DIGIT_BIT, 0);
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
  g.un = digit::clamp(g.u, digit::from_digits(g.u, a.pdigits, a.used, 0));
  g.vn = digit::clamp(g.v, digit::from_digits(g.v, b.pdigits, b.used, 0));
  if (digit::cmp(g.u, g.un, g.v, g.vn) < 0) {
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
    small = gcd_word(words_value(g.u, g.un), words_value(g.v, g.vn));
    n = 0;
  }
  if (n == 0) {
    set_small_result(c, small);
    return;
  }
  set_from_words(c, result, n);
}

}  // namespace mp_internal::gcd
