// The portable set's kernels of the number-theoretic transform (mul_transform.h
// holds their contract, mul_transform.cpp the algorithm, digit_kernels.h the
// sets): plain loops, which the AVX2 kernels (mul_transform_avx2.cpp) match
// word for word.
//
// The forward transform runs the decimation in frequency: for h = n/2, n/4,
// .., 1, each block of 2h values takes the butterflies
//   (x, y) -> (x + y, (x − y)·ω_{2h}^j)           j = 0 .. h−1,
// which leaves the transform in bit-reversed order. The inverse runs the
// decimation in time, for h = 1, 2, .., n/2,
//   (x, y) -> (x + y·ω_{2h}^−j, x − y·ω_{2h}^−j),
// from bit-reversed order back to natural order, n times the inverse. Both
// keep every value in [0, 2p): a sum or a difference plus 2p lies in [0, 4p)
// and goes back below 2p by one conditional subtraction of 2p, and a
// Montgomery product by a twiddle (below p) of a value below 4p lands in
// [0, 2p) by itself (mul_transform.h). With p < 2^30 nothing leaves 32 bits.
//
// The level of three of the lengths 3m (mul_transform.cpp) combines the
// values m apart in threes, with the cube root of unity ω3 and twiddles ω^j
// and ω^2j that it makes as it goes, eight of them side by side.
#include "mul_transform.h"

#include "mp_internal.h"

namespace mp_internal::mul::ntt {
namespace {

void load_scalar(uint32_t* x, uint32_t n, const mp_digit* a, uint32_t an, const prime& q) {
  // A digit is below 2^31 < 8p: two conditional subtractions bring it below 2p.
  for (uint32_t i = 0; i < an; ++i) x[i] = reduce_by(reduce_by(a[i], 4 * q.p), 2 * q.p);
  for (uint32_t i = an; i < n; ++i) x[i] = 0;
}

// The last level of the forward transform and the first of the inverse
// multiply by ω^0 = 1 and leave the product out: a difference plus 2p is
// brought below 2p by a subtraction instead (the vector kernels do the same,
// so that both give the same words).
void forward_scalar(uint32_t* x, uint32_t n, const prime& q, const uint32_t* fw) {
  const uint32_t p2 = 2 * q.p;
  for (uint32_t h = n / 2; h >= 2; h /= 2) {
    const uint32_t* w = fw + h;
    for (uint32_t s = 0; s < n; s += 2 * h) {
      uint32_t* u = x + s;
      uint32_t* v = x + s + h;
      for (uint32_t j = 0; j < h; ++j) {
        const uint32_t a = u[j], b = v[j];
        u[j] = reduce_by(a + b, p2);
        v[j] = mont_mul(a - b + p2, w[j], q);
      }
    }
  }
  for (uint32_t s = 0; s < n; s += 2) {
    const uint32_t a = x[s], b = x[s + 1];
    x[s] = reduce_by(a + b, p2);
    x[s + 1] = reduce_by(a - b + p2, p2);
  }
}

void inverse_scalar(uint32_t* x, uint32_t n, const prime& q, const uint32_t* iw) {
  const uint32_t p2 = 2 * q.p;
  for (uint32_t s = 0; s < n; s += 2) {
    const uint32_t a = x[s], b = x[s + 1];
    x[s] = reduce_by(a + b, p2);
    x[s + 1] = reduce_by(a - b + p2, p2);
  }
  for (uint32_t h = 2; h < n; h *= 2) {
    const uint32_t* w = iw + h;
    for (uint32_t s = 0; s < n; s += 2 * h) {
      uint32_t* u = x + s;
      uint32_t* v = x + s + h;
      for (uint32_t j = 0; j < h; ++j) {
        const uint32_t a = u[j], b = mont_mul(v[j], w[j], q);
        u[j] = reduce_by(a + b, p2);
        v[j] = reduce_by(a - b + p2, p2);
      }
    }
  }
}

void pointwise_scalar(uint32_t* x, const uint32_t* y, uint32_t n, const prime& q) {
  for (uint32_t i = 0; i < n; ++i) x[i] = mont_mul(x[i], y[i], q);
}

void crt_scalar(uint32_t* v0, uint32_t* v1, uint32_t* v2, uint32_t n, const crt_constants& k) {
  const prime &q0 = kPrimes[0], &q1 = kPrimes[1], &q2 = kPrimes[2];
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t x0 = reduce_by(mont_mul(v0[i], k.c0, q0), q0.p);
    uint32_t t1 = mont_mul(v1[i], k.c1, q1) - mont_mul(x0, k.d1, q1) + 2 * q1.p;  // in (0, 4·q1)
    t1 = reduce_by(reduce_by(t1, 2 * q1.p), q1.p);
    uint32_t t2 = mont_mul(v2[i], k.c2, q2) + 4 * q2.p - mont_mul(x0, k.d2, q2) - mont_mul(t1, k.e2, q2);
    t2 = reduce_by(reduce_by(reduce_by(t2, 4 * q2.p), 2 * q2.p), q2.p);  // from (0, 6·q2)
    v0[i] = x0;
    v1[i] = t1;
    v2[i] = t2;
  }
}

// The level of three. Its twiddles ω^j·R and ω^2j·R are made as it goes,
// each reduced below p (so that every kernel has the same words): a running
// product by ω, and its square.
//
// The combination of three values (a, b, c), in [0, 2p), into
//   a + b + c,  a + ω3·b + ω3²·c = (a − c) + ω3·(b − c),
//   a + ω3²·b + ω3·c = (a − b) − ω3·(b − c)
// (as ω3² = −1 − ω3), the last two below 4p, ready for a product by a twiddle.
struct three {
  uint32_t s, u1, u2;
};
inline three combine3(uint32_t a, uint32_t b, uint32_t c, uint32_t w3, const prime& q) {
  const uint32_t p2 = 2 * q.p;
  const uint32_t f = mont_mul(b - c + p2, w3, q);
  return {reduce_by(reduce_by(a + b, p2) + c, p2), reduce_by(a - c + p2, p2) + f,
          reduce_by(a - b + p2, p2) - f + p2};
}

void forward3_scalar(uint32_t* x, uint32_t m, const prime& q, const radix3_roots& r) {
  twiddle_run t(q, r.w);
  for (uint32_t j = 0; j < m; j += 8) {
    for (uint32_t l = 0; l < 8; ++l) {
      const uint32_t t1 = t.first[l], t2 = reduce_by(mont_mul(t1, t1, q), q.p);
      const three y = combine3(x[j + l], x[j + l + m], x[j + l + 2 * m], r.w3, q);
      x[j + l] = y.s;
      x[j + l + m] = mont_mul(y.u1, t1, q);
      x[j + l + 2 * m] = mont_mul(y.u2, t2, q);
    }
    for (uint32_t& f : t.first) f = reduce_by(mont_mul(f, t.step, q), q.p);
  }
}

void inverse3_scalar(uint32_t* x, uint32_t m, const prime& q, const radix3_roots& r) {
  const uint32_t p2 = 2 * q.p;
  twiddle_run t(q, r.w);
  for (uint32_t j = 0; j < m; j += 8) {
    for (uint32_t l = 0; l < 8; ++l) {
      const uint32_t t1 = t.first[l], t2 = reduce_by(mont_mul(t1, t1, q), q.p);
      const three y =
          combine3(x[j + l], mont_mul(x[j + l + m], t1, q), mont_mul(x[j + l + 2 * m], t2, q), r.w3, q);
      x[j + l] = y.s;
      x[j + l + m] = reduce_by(y.u1, p2);
      x[j + l + 2 * m] = reduce_by(y.u2, p2);
    }
    for (uint32_t& f : t.first) f = reduce_by(mont_mul(f, t.step, q), q.p);
  }
}

}  // namespace

constinit const kernels portable_kernels{load_scalar, forward_scalar,  inverse_scalar, pointwise_scalar,
                                         crt_scalar,  forward3_scalar, inverse3_scalar};

}  // namespace mp_internal::mul::ntt
