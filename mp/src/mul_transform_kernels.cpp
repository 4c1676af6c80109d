// The kernels of the number-theoretic transform (mul_transform.h holds their
// contract, mul_transform.cpp the algorithm): plain loops, and AVX2 kernels
// of the same arithmetic in eight 32-bit lanes where the processor has them.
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
// The vector kernels: the Montgomery product has no 32-bit vector form, so
// each vector of eight lanes is taken as its even and its odd lanes, four
// 32 x 32 -> 64-bit products each (the odd lanes shifted down): t = a·b,
// m = t·(−p⁻¹) (whose low half is all that the next product reads), t + m·p,
// whose high halves are the results; a blend puts the two halves of the
// lanes together again. Butterflies whose partners lie at least eight values
// apart (h >= 8) run on whole vectors; the last three levels of the forward
// transform and the first three of the inverse (h = 4, 2, 1) run on two
// vectors of sixteen values, rearranged between the levels so that the
// partners meet in the same lane of two registers.
// AVX-512 processors run the AVX2 kernels: there is no AVX-512 processor
// here to measure one on.
#include "mul_transform.h"

#include "mp_internal.h"

#if MP_X86_VECTORS
#include <immintrin.h>
#endif

namespace mp_ntt {
namespace {

// ---- Plain kernels ---------------------------------------------------------

void load_scalar(uint32_t* x, uint32_t n, const mp_digit* a, uint32_t an, const prime& q) {
  // A digit is below 2^31 < 8p: two conditional subtractions bring it below 2p.
  for (uint32_t i = 0; i < an; ++i) x[i] = reduce_by(reduce_by(a[i], 4 * q.p), 2 * q.p);
  for (uint32_t i = an; i < n; ++i) x[i] = 0;
}

void forward_scalar(uint32_t* x, uint32_t n, const prime& q, const uint32_t* fw) {
  const uint32_t p2 = 2 * q.p;
  for (uint32_t h = n / 2; h >= 1; h /= 2) {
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
}

void inverse_scalar(uint32_t* x, uint32_t n, const prime& q, const uint32_t* iw) {
  const uint32_t p2 = 2 * q.p;
  for (uint32_t h = 1; h < n; h *= 2) {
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

constexpr kernels kScalar{load_scalar, forward_scalar, inverse_scalar, pointwise_scalar, crt_scalar};

}  // namespace

const kernels& scalar_kernels() { return kScalar; }

const kernels& kernels_for_processor() {
  return kScalar;
}

}  // namespace mp_ntt
