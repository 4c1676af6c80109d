// The half-gcd: the gcd of long operands by recursive reductions.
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

#include <algorithm>
#include <bit>
#include <cstring>

#include "digit_span.h"
#include "gcd_internal.h"
#include "mp/mp_numth.h"
#include "mp_internal.h"

namespace mp_internal::gcd {

namespace {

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

// (x, y) := the rows of r applied to (x, y) (see lehmer_matrix), for an r
// computed from the leading parts x div 2^(31 p) and y div 2^(31 p), which it
// took to (xh, yh): only the low p digits are multiplied, the leading parts'
// results are known. t1 .. t4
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

// o := x1 y1 + x2 y2; t is a spare record, o none of the operands.
void sum_of_products(const mp_int& x1, const mp_int& y1, const mp_int& x2, const mp_int& y2, mp_int& o, mp_int& t) {
  mp_mul(x1, y1, o);
  mp_mul(x2, y2, t);
  mp_add(o, t, o);
}

// o := s after r (s applied to what r gives): the product of the two
// matrices, whose entries are sums of products since both keep the signs'
// checkerboard. o is neither.
void compose(const hmatrix& s, const hmatrix& r, hmatrix& o, mp_int& t) {
  sum_of_products(s.a, r.a, s.b, r.c, o.a, t);
  sum_of_products(s.a, r.b, s.b, r.d, o.b, t);
  sum_of_products(s.c, r.a, s.d, r.c, o.c, t);
  sum_of_products(s.c, r.b, s.d, r.d, o.d, t);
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


// nk := the step's rows m times the accumulated cofactors k (A, B, C, D of kn
// words each, zeros above their own length); returns nk's common length.
uint32_t next_cofactors(uint64_t* const nk[4], uint64_t* const k[4], uint32_t kn, const lehmer_matrix& m) {
  add_products(nk[0], k[0], m.a, k[2], m.b, kn);
  add_products(nk[1], k[1], m.a, k[3], m.b, kn);
  add_products(nk[2], k[0], m.c, k[2], m.d, kn);
  add_products(nk[3], k[1], m.c, k[3], m.d, kn);
  uint32_t nkn = kn + 1;
  while (nkn > 1 && (nk[0][nkn - 1] | nk[1][nkn - 1] | nk[2][nkn - 1] | nk[3][nkn - 1]) == 0) --nkn;
  return nkn;
}

// Whether a new value falls below a cofactor of its row: the matrix nk would
// not be valid for the values it came from.
bool below_cofactors(const uint64_t* s1, uint32_t n1, const uint64_t* s2, uint32_t n2, uint64_t* const nk[4],
                     uint32_t nkn) {
  return digit::cmp(s1, n1, nk[0], digit::clamp(nk[0], nkn)) < 0 ||
         digit::cmp(s1, n1, nk[1], digit::clamp(nk[1], nkn)) < 0 ||
         digit::cmp(s2, n2, nk[2], digit::clamp(nk[2], nkn)) < 0 ||
         digit::cmp(s2, n2, nk[3], digit::clamp(nk[3], nkn)) < 0;
}

// r := the cofactors k (kn words each) with the parity even.
void set_matrix(hmatrix& r, uint64_t* const k[4], uint32_t kn, bool even) {
  set_from_words(r.a, k[0], kn);
  set_from_words(r.b, k[1], kn);
  set_from_words(r.c, k[2], kn);
  set_from_words(r.d, k[3], kn);
  r.even = even;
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
  uint32_t un = digit::clamp(u, digit::from_digits(u, x.pdigits, x.used, 0));
  uint32_t vn = digit::clamp(v, digit::from_digits(v, y.pdigits, y.used, 0));
  k[0][0] = 1;
  k[3][0] = 1;
  uint32_t kn = 1;  // the cofactors' common length, zeros above their own
  bool even = true, moved = false;
  while (vn > 2) {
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
    const uint32_t n1 = digit::clamp(s1, un), n2 = digit::clamp(s2, un);
    // The accumulated matrix after this step: the step's rows times it.
    const uint32_t nkn = next_cofactors(nk, k, kn, m);
    if (r != nullptr && below_cofactors(s1, n1, s2, n2, nk, nkn)) break;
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
    if (digit::cmp(u, un, v, vn) < 0) {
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
  if (r != nullptr) set_matrix(*r, k, kn, even);
  return true;
}

bool hgcd(mp_int& x, mp_int& y, hmatrix* r);

// (xh, yh) := (x div 2^(31 p), y div 2^(31 p)), reduced by hgcd with its
// matrix in r. False when y has no more than p + 1 digits (its leading part
// would be too short to tell a step) or the reduction made no progress.
bool reduce_leading(const mp_int& x, const mp_int& y, uint32_t p, mp_int& xh, mp_int& yh, hmatrix& r) {
  if (y.used <= p + 1) return false;
  mp_copy(x, xh);
  mp_copy(y, yh);
  mp_rshd(xh, static_cast<int32_t>(p));
  mp_rshd(yh, static_cast<int32_t>(p));
  return !mp_failed() && hgcd(xh, yh, &r);
}

// apply_reduction_low, then a step of quotient 0 (the rows exchanged) where
// the second value came out above the first.
void apply_in_order(hmatrix& r, mp_int& x, mp_int& y, const mp_int& xh, const mp_int& yh, uint32_t p, mp_int& t1,
                    mp_int& t2, mp_int& t3, mp_int& t4) {
  apply_reduction_low(r, x, y, xh, yh, p, t1, t2, t3, t4);
  if (!mp_failed() && mp_cmp_mag(x, y) < 0) {
    mp_exch(x, y);
    r.swap_rows();
  }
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
  hmatrix r1;
  if (mp_failed() || !reduce_leading(x, y, p, xh, yh, r1)) return false;
  mp_copy(x, x1);
  mp_copy(y, y1);
  apply_in_order(r1, x, y, xh, yh, p, t1, t2, t3, t4);
  if (mp_failed()) return false;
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
  const bool longer = n1 > target + 4;
  const uint32_t p2 = longer ? n1 - std::min(n1, 2 * (n1 - target)) : 0;
  if (longer && mp_cmp_mag(x, y) >= 0 && reduce_leading(x, y, p2, xh, yh, r2)) {
    if (r != nullptr) {  // kept for a product of the matrices that is not valid
      mp_copy(x, x1);
      mp_copy(y, y1);
    }
    apply_in_order(r2, x, y, xh, yh, p2, t1, t2, t3, t4);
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

}  // namespace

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

}  // namespace mp_internal::gcd
