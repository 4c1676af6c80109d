// The digit-vector layer's 64-bit words (digit_vector.h holds their
// contract): plain loops on 128-bit products, on every target. submul_1, the
// step of the schoolbook division, is the one with a kernel per set
// (digit_kernels.h): the plain loop of the portable set, or the x86 sets'
// assembly on base x86-64 instructions (mul, add, adc, sub, sbb).
#include <cstring>

#include "digit_kernels.h"
#include "digit_vector.h"
#include "mp_internal.h"
#include "word_divisor.h"

namespace mp_internal::digit::w64 {
namespace {

using u128 = mp_u128;

uint64_t lo(u128 t) { return static_cast<uint64_t>(t); }
uint64_t hi(u128 t) { return static_cast<uint64_t>(t >> 64); }

}  // namespace

uint64_t mul_1(uint64_t* c, const uint64_t* a, uint32_t n, uint64_t d) {
  uint64_t carry = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const u128 t = static_cast<u128>(a[i]) * d + carry;  // below 2^128: (2^64 − 1)² + 2^64 − 1
    c[i] = lo(t);
    carry = hi(t);
  }
  return carry;
}

void mul_4(uint64_t* c, uint32_t n, const uint64_t* x) {
  // Four zero words on top let the last carries of the four chains out.
  const uint32_t end = n + 4;
  for (uint32_t i = n; i < end; ++i) c[i] = 0;
  const uint64_t x0 = x[0], x1 = x[1], x2 = x[2], x3 = x[3];
  uint64_t c0 = 0, c1 = 0, c2 = 0, c3 = 0;
  for (uint32_t i = 0; i < end; ++i) {
    u128 t = static_cast<u128>(c[i]) * x0 + c0;
    c0 = hi(t);
    t = static_cast<u128>(lo(t)) * x1 + c1;
    c1 = hi(t);
    t = static_cast<u128>(lo(t)) * x2 + c2;
    c2 = hi(t);
    t = static_cast<u128>(lo(t)) * x3 + c3;
    c3 = hi(t);
    c[i] = lo(t);
  }
}

submul_kernel submul_1_kernel() { return chosen_kernels().w64_submul_1; }

uint64_t submul_1(uint64_t* c, const uint64_t* a, uint32_t n, uint64_t d) { return kernels().w64_submul_1(c, a, n, d); }

uint64_t add_n(uint64_t* c, const uint64_t* a, const uint64_t* b, uint32_t n) {
  uint64_t carry = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const u128 t = static_cast<u128>(a[i]) + b[i] + carry;
    c[i] = lo(t);
    carry = hi(t);
  }
  return carry;
}

uint64_t sub_1(uint64_t* c, const uint64_t* a, uint32_t n, uint64_t d) {
  uint64_t borrow = d;
  uint32_t i = 0;
  for (; borrow != 0 && i < n; ++i) {
    const uint64_t x = a[i];
    c[i] = x - borrow;
    borrow = x < borrow ? 1 : 0;
  }
  if (c != a && i < n) std::memcpy(c + i, a + i, size_t{n - i} * sizeof(uint64_t));
  return borrow;
}

void divexact_1(uint64_t* q, const uint64_t* a, uint32_t n, uint64_t d) {
  // Word i of the quotient is what, times d, matches the remaining low word;
  // subtracting that multiple leaves the low word 0 and its high word as the
  // borrow into the next one.
  const uint64_t inv = word_inverse(d);
  uint64_t borrow = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const uint64_t x = a[i];
    const uint64_t low = x - borrow;
    const uint64_t qi = low * inv;
    q[i] = qi;
    borrow = hi(static_cast<u128>(qi) * d) + (x < borrow ? 1 : 0);
  }
}

}  // namespace mp_internal::digit::w64
