// The AVX2 set's kernels of the number-theoretic transform (mul_transform.h
// holds their contract, mul_transform_portable.cpp the steps, which these
// match word for word; digit_kernels.h the sets), in eight 32-bit lanes. The
// AVX-512 set runs them too: no AVX-512 form of them has been measured.
//
// The Montgomery product has no 32-bit vector form, so each vector of eight
// lanes is taken as its even and its odd lanes, four 32 x 32 -> 64-bit products
// each (the odd lanes shifted down): t = a·b, m = t·(−p⁻¹) (whose low half is
// all that the next product reads), t + m·p, whose high halves are the results;
// a blend puts the two halves of the lanes together again. Butterflies whose
// partners lie at least eight values apart (h >= 8) run on whole vectors, two
// levels per pass over the data (four vectors, loaded and stored once for
// both); the last three levels of the forward transform and the first three of
// the inverse (h = 4, 2, 1) run on two vectors of sixteen values, rearranged
// between the levels so that the partners meet in the same lane of two
// registers.
#include "mp_internal.h"

#if MP_X86_VECTORS

#include <immintrin.h>

#include "mul_transform.h"

namespace mp_internal::mul::ntt {
namespace {

#define MP_AVX2 __attribute__((target("avx2"), always_inline)) inline

// The constants of one prime in every lane.
struct lanes {
  __m256i p, p2, pinv;
  __attribute__((target("avx2"))) explicit lanes(const prime& q)
      : p(_mm256_set1_epi32(static_cast<int>(q.p))),
        p2(_mm256_set1_epi32(static_cast<int>(2 * q.p))),
        pinv(_mm256_set1_epi32(static_cast<int>(q.pinv))) {}
};

MP_AVX2 __m256i vset(uint32_t v) { return _mm256_set1_epi32(static_cast<int>(v)); }
MP_AVX2 __m256i vload(const uint32_t* x) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x)); }
MP_AVX2 void vstore(uint32_t* x, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(x), v); }

// min(x, x − k) lane by lane: x − k when x >= k (reduce_by).
MP_AVX2 __m256i vreduce(__m256i x, __m256i k) { return _mm256_min_epu32(x, _mm256_sub_epi32(x, k)); }

// The Montgomery product of eight lanes: even lanes and odd lanes (shifted
// down) separately, the results in the high halves of the 64-bit sums.
MP_AVX2 __m256i vmont(__m256i a, __m256i b, const lanes& q) {
  __m256i te = _mm256_mul_epu32(a, b);
  __m256i to = _mm256_mul_epu32(_mm256_srli_epi64(a, 32), _mm256_srli_epi64(b, 32));
  const __m256i me = _mm256_mul_epu32(te, q.pinv);
  const __m256i mo = _mm256_mul_epu32(to, q.pinv);
  te = _mm256_add_epi64(te, _mm256_mul_epu32(me, q.p));
  to = _mm256_add_epi64(to, _mm256_mul_epu32(mo, q.p));
  return _mm256_blend_epi32(_mm256_srli_epi64(te, 32), to, 0xAA);
}

MP_AVX2 void dif(__m256i& x, __m256i& y, __m256i w, const lanes& q) {
  const __m256i a = x, b = y;
  x = vreduce(_mm256_add_epi32(a, b), q.p2);
  y = vmont(_mm256_add_epi32(_mm256_sub_epi32(a, b), q.p2), w, q);
}

MP_AVX2 void dit(__m256i& x, __m256i& y, __m256i w, const lanes& q) {
  const __m256i a = x, b = vmont(y, w, q);
  x = vreduce(_mm256_add_epi32(a, b), q.p2);
  y = vreduce(_mm256_add_epi32(_mm256_sub_epi32(a, b), q.p2), q.p2);
}

// The butterflies with ω^0 = 1 (h = 1), the same in both directions.
MP_AVX2 void unit(__m256i& x, __m256i& y, const lanes& q) {
  const __m256i a = x, b = y;
  x = vreduce(_mm256_add_epi32(a, b), q.p2);
  y = vreduce(_mm256_add_epi32(_mm256_sub_epi32(a, b), q.p2), q.p2);
}

// Sixteen values e0..e15 in two registers, rearranged for the levels h = 4,
// 2, 1: x holds the first of each pair and y the second.
//   h = 4:  x = e0-e3 | e8-e11,         y = e4-e7 | e12-e15
//   h = 2:  x = e0 e1 e4 e5 | e8 ..,    y = e2 e3 e6 e7 | e10 ..
//   h = 1:  x = e0 e4 e2 e6 | e8 ..,    y = e1 e5 e3 e7 | e9 ..
MP_AVX2 void to_h4(__m256i a, __m256i b, __m256i& x, __m256i& y) {
  x = _mm256_permute2x128_si256(a, b, 0x20);
  y = _mm256_permute2x128_si256(a, b, 0x31);
}
MP_AVX2 void h4_to_h2(__m256i& x, __m256i& y) {
  const __m256i a = x, b = y;
  x = _mm256_unpacklo_epi64(a, b);
  y = _mm256_unpackhi_epi64(a, b);
}
MP_AVX2 void h2_to_h1(__m256i& x, __m256i& y) {
  const __m256 a = _mm256_castsi256_ps(x), b = _mm256_castsi256_ps(y);
  x = _mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
  y = _mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
}
MP_AVX2 void h1_to_h2(__m256i& x, __m256i& y) {
  const __m256i a = x, b = y;
  x = _mm256_unpacklo_epi32(a, b);
  y = _mm256_unpackhi_epi32(a, b);
}
MP_AVX2 void h2_to_h4(__m256i& x, __m256i& y) { h4_to_h2(x, y); }
MP_AVX2 void from_h4(__m256i x, __m256i y, __m256i& a, __m256i& b) { to_h4(x, y, a, b); }

// The twiddles of the levels h = 4 and h = 2 in the lanes of those layouts.
MP_AVX2 __m256i twiddles4(const uint32_t* w) {
  return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(w + 4)));
}
MP_AVX2 __m256i twiddles2(const uint32_t* w) {
  return _mm256_set1_epi64x(static_cast<long long>(w[2] | uint64_t{w[3]} << 32));
}

__attribute__((target("avx2"))) void load_avx2(uint32_t* x, uint32_t n, const mp_digit* a, uint32_t an,
                                                const prime& q) {
  const __m256i p4 = _mm256_set1_epi32(static_cast<int>(4 * q.p)), p2 = _mm256_set1_epi32(static_cast<int>(2 * q.p));
  uint32_t i = 0;
  for (; i + 8 <= an; i += 8) vstore(x + i, vreduce(vreduce(vload(a + i), p4), p2));
  for (; i < an; ++i) x[i] = reduce_by(reduce_by(a[i], 4 * q.p), 2 * q.p);
  for (; i % 8 != 0 && i < n; ++i) x[i] = 0;
  for (; i < n; i += 8) vstore(x + i, _mm256_setzero_si256());
}

__attribute__((target("avx2"))) void forward_avx2(uint32_t* x, uint32_t n, const prime& pr, const uint32_t* fw) {
  const lanes q(pr);
  uint32_t h = n / 2;
  for (; h >= 16; h /= 4) {  // the levels h and h/2 in one pass
    const uint32_t g = h / 2;
    for (uint32_t s = 0; s < n; s += 2 * h) {
      uint32_t* u = x + s;
      for (uint32_t j = 0; j < g; j += 8) {
        __m256i a0 = vload(u + j), a1 = vload(u + j + g), a2 = vload(u + j + h), a3 = vload(u + j + h + g);
        dif(a0, a2, vload(fw + h + j), q);
        dif(a1, a3, vload(fw + h + g + j), q);
        const __m256i w = vload(fw + g + j);
        dif(a0, a1, w, q);
        dif(a2, a3, w, q);
        vstore(u + j, a0);
        vstore(u + j + g, a1);
        vstore(u + j + h, a2);
        vstore(u + j + h + g, a3);
      }
    }
  }
  if (h == 8) {
    for (uint32_t s = 0; s < n; s += 16) {
      __m256i a = vload(x + s), b = vload(x + s + 8);
      dif(a, b, vload(fw + 8), q);
      vstore(x + s, a);
      vstore(x + s + 8, b);
    }
  }
  const __m256i w4 = twiddles4(fw), w2 = twiddles2(fw);
  for (uint32_t s = 0; s < n; s += 16) {
    __m256i a, b;
    to_h4(vload(x + s), vload(x + s + 8), a, b);
    dif(a, b, w4, q);
    h4_to_h2(a, b);
    dif(a, b, w2, q);
    h2_to_h1(a, b);
    unit(a, b, q);
    h1_to_h2(a, b);
    h2_to_h4(a, b);
    __m256i lo, hi;
    from_h4(a, b, lo, hi);
    vstore(x + s, lo);
    vstore(x + s + 8, hi);
  }
}

__attribute__((target("avx2"))) void inverse_avx2(uint32_t* x, uint32_t n, const prime& pr, const uint32_t* iw) {
  const lanes q(pr);
  const __m256i w4 = twiddles4(iw), w2 = twiddles2(iw);
  for (uint32_t s = 0; s < n; s += 16) {
    __m256i a, b;
    to_h4(vload(x + s), vload(x + s + 8), a, b);
    h4_to_h2(a, b);
    h2_to_h1(a, b);
    unit(a, b, q);
    h1_to_h2(a, b);
    dit(a, b, w2, q);
    h2_to_h4(a, b);
    dit(a, b, w4, q);
    __m256i lo, hi;
    from_h4(a, b, lo, hi);
    vstore(x + s, lo);
    vstore(x + s + 8, hi);
  }
  uint32_t h = 8;
  for (; 2 * h < n; h *= 4) {  // the levels h and 2h in one pass
    for (uint32_t s = 0; s < n; s += 4 * h) {
      uint32_t* u = x + s;
      for (uint32_t j = 0; j < h; j += 8) {
        __m256i a0 = vload(u + j), a1 = vload(u + j + h), a2 = vload(u + j + 2 * h), a3 = vload(u + j + 3 * h);
        const __m256i w = vload(iw + h + j);
        dit(a0, a1, w, q);
        dit(a2, a3, w, q);
        dit(a0, a2, vload(iw + 2 * h + j), q);
        dit(a1, a3, vload(iw + 3 * h + j), q);
        vstore(u + j, a0);
        vstore(u + j + h, a1);
        vstore(u + j + 2 * h, a2);
        vstore(u + j + 3 * h, a3);
      }
    }
  }
  if (h < n) {  // one level left: h = n/2
    for (uint32_t j = 0; j < h; j += 8) {
      __m256i a = vload(x + j), b = vload(x + h + j);
      dit(a, b, vload(iw + h + j), q);
      vstore(x + j, a);
      vstore(x + h + j, b);
    }
  }
}

__attribute__((target("avx2"))) void pointwise_avx2(uint32_t* x, const uint32_t* y, uint32_t n, const prime& pr) {
  const lanes q(pr);
  for (uint32_t i = 0; i < n; i += 8) vstore(x + i, vmont(vload(x + i), vload(y + i), q));
}

__attribute__((target("avx2"))) void crt_avx2(uint32_t* v0, uint32_t* v1, uint32_t* v2, uint32_t n,
                                               const crt_constants& k) {
  const lanes q0(kPrimes[0]), q1(kPrimes[1]), q2(kPrimes[2]);
  const __m256i c0 = vset(k.c0), c1 = vset(k.c1), d1 = vset(k.d1), c2 = vset(k.c2), d2 = vset(k.d2),
                e2 = vset(k.e2);
  const __m256i p0 = q0.p, p1 = q1.p, p2 = q2.p, p1x2 = q1.p2, p2x2 = q2.p2, p2x4 = vset(4 * kPrimes[2].p);
  uint32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i x0 = vreduce(vmont(vload(v0 + i), c0, q0), p0);
    __m256i t1 = _mm256_sub_epi32(vmont(vload(v1 + i), c1, q1), vmont(x0, d1, q1));
    t1 = vreduce(vreduce(_mm256_add_epi32(t1, p1x2), p1x2), p1);
    __m256i t2 = _mm256_add_epi32(vmont(vload(v2 + i), c2, q2), p2x4);
    t2 = _mm256_sub_epi32(t2, _mm256_add_epi32(vmont(x0, d2, q2), vmont(t1, e2, q2)));
    t2 = vreduce(vreduce(vreduce(t2, p2x4), p2x2), p2);
    vstore(v0 + i, x0);
    vstore(v1 + i, t1);
    vstore(v2 + i, t2);
  }
  portable_kernels.crt(v0 + i, v1 + i, v2 + i, n - i, k);
}

MP_AVX2 void vcombine3(__m256i a, __m256i b, __m256i c, __m256i w3, const lanes& q, __m256i& s, __m256i& u1,
                       __m256i& u2) {
  const __m256i f = vmont(_mm256_add_epi32(_mm256_sub_epi32(b, c), q.p2), w3, q);
  s = vreduce(_mm256_add_epi32(vreduce(_mm256_add_epi32(a, b), q.p2), c), q.p2);
  u1 = _mm256_add_epi32(vreduce(_mm256_add_epi32(_mm256_sub_epi32(a, c), q.p2), q.p2), f);
  u2 = _mm256_add_epi32(_mm256_sub_epi32(vreduce(_mm256_add_epi32(_mm256_sub_epi32(a, b), q.p2), q.p2), f), q.p2);
}

// The level of three, forward or (kInverse) inverse, as forward3_scalar and
// inverse3_scalar: the two differ only in where the twiddles' products fall.
template <bool kInverse>
__attribute__((target("avx2"))) void level3_avx2(uint32_t* x, uint32_t m, const prime& pr, const radix3_roots& r) {
  const lanes q(pr);
  const twiddle_run run(pr, r.w);
  __m256i t1 = vload(run.first);
  const __m256i step = vset(run.step), w3 = vset(r.w3);
  for (uint32_t j = 0; j < m; j += 8) {
    const __m256i t2 = vreduce(vmont(t1, t1, q), q.p);
    __m256i b = vload(x + j + m), c = vload(x + j + 2 * m);
    if constexpr (kInverse) {
      b = vmont(b, t1, q);
      c = vmont(c, t2, q);
    }
    __m256i s, u1, u2;
    vcombine3(vload(x + j), b, c, w3, q, s, u1, u2);
    vstore(x + j, s);
    vstore(x + j + m, kInverse ? vreduce(u1, q.p2) : vmont(u1, t1, q));
    vstore(x + j + 2 * m, kInverse ? vreduce(u2, q.p2) : vmont(u2, t2, q));
    t1 = vreduce(vmont(t1, step, q), q.p);
  }
}

}  // namespace

constinit const kernels avx2_kernels{load_avx2, forward_avx2,        inverse_avx2,       pointwise_avx2,
                                     crt_avx2,  level3_avx2<false>, level3_avx2<true>};

}  // namespace mp_internal::mul::ntt

#endif  // MP_X86_VECTORS
