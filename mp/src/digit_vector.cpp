// The primitives of the digit-vector layer (digit_vector.h holds the contract
// of each). Those with vector kernels run short vectors in the plain loops,
// inline, and long ones through the kernel set in force (digit_kernels.h):
// below one block of the narrowest kernel that takes them, a call would cost
// more than the loop. The others are the plain loops alone: a carry that
// stops early, a product added to or taken from a vector, a division by a
// digit have no vector form of ours.
#include <cstring>

#include "digit_kernels.h"
#include "digit_kernels_portable.h"
#include "digit_vector.h"
#include "mp_internal.h"
#include "word_divisor.h"

namespace {

// The shortest vectors that go to the kernel set: for add_n, sub_n and shl
// two blocks of the AVX2 kernels, for mul_1 and lincomb one, for shr (whose
// only vector kernel is AVX-512's) two blocks of sixteen digits.
constexpr uint32_t kAddSubKernel = 16;
constexpr uint32_t kProductKernel = 8;
constexpr uint32_t kShlKernel = 16;
constexpr uint32_t kShrKernel = 32;

}  // namespace

namespace mp_internal::digit {

mp_digit add_n(mp_digit* c, const mp_digit* a, const mp_digit* b, uint32_t n) {
  return n < kAddSubKernel ? portable::add_n(c, a, b, n) : kernels().add_n(c, a, b, n);
}

mp_digit sub_n(mp_digit* c, const mp_digit* a, const mp_digit* b, uint32_t n) {
  return n < kAddSubKernel ? portable::sub_n(c, a, b, n) : kernels().sub_n(c, a, b, n);
}

mp_digit add_1(mp_digit* c, const mp_digit* a, uint32_t n, mp_digit d) {
  // d enters digit 0 as a carry enters every digit: a 32-bit sum whose bit 31
  // moves on. In place, nothing at all is touched once the carry is 0.
  mp_digit carry = d;
  uint32_t i = 0;
  for (; carry != 0 && i < n; ++i) {
    const mp_digit t = a[i] + carry;
    c[i] = t & MP_DIGIT_MASK;
    carry = t >> DIGIT_BIT;
  }
  if (c != a && i < n) std::memcpy(c + i, a + i, size_t{n - i} * sizeof(mp_digit));
  return carry;
}

mp_digit sub_1(mp_digit* c, const mp_digit* a, uint32_t n, mp_digit d) {
  mp_digit borrow = d;
  uint32_t i = 0;
  for (; borrow != 0 && i < n; ++i) {
    const mp_digit t = a[i] - borrow;  // modulo 2^32; bit 31 is the borrow
    c[i] = t & MP_DIGIT_MASK;
    borrow = t >> DIGIT_BIT;
  }
  if (c != a && i < n) std::memcpy(c + i, a + i, size_t{n - i} * sizeof(mp_digit));
  return borrow;
}

uint64_t mul_1(mp_digit* c, const mp_digit* a, uint32_t n, mp_digit d, uint64_t k) {
  return n < kProductKernel ? portable::mul_1(c, a, n, d, k) : kernels().mul_1(c, a, n, d, k);
}

mp_digit addmul_1(mp_digit* c, const mp_digit* a, uint32_t n, mp_digit d) {
  uint64_t carry = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const uint64_t t = uint64_t{a[i]} * d + c[i] + carry;
    c[i] = mp_lo(t);
    carry = mp_hi(t);
  }
  return static_cast<mp_digit>(carry);
}

mp_digit submul_1(mp_digit* c, const mp_digit* a, uint32_t n, mp_digit d) {
  // Two chains that do not wait for each other: the product's high part goes
  // into the next digit's product (it stays below d), the subtraction's
  // borrow into the next difference. Together they are at most d.
  uint64_t carry = 0;
  mp_digit borrow = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const uint64_t p = uint64_t{a[i]} * d + carry;
    carry = mp_hi(p);
    const mp_digit diff = c[i] - mp_lo(p) - borrow;  // modulo 2^32; bit 31 is the borrow
    c[i] = diff & MP_DIGIT_MASK;
    borrow = diff >> DIGIT_BIT;
  }
  return static_cast<mp_digit>(carry) + borrow;
}

// Factors with x + y >= 2^31 take the plain loop in every set (the vector
// kernels' lanes have no room for them): here, in code built for any
// processor, where it runs faster than inside a vector set's function.
uint64_t lincomb(mp_digit* c, const mp_digit* a, mp_digit x, const mp_digit* b, mp_digit y, uint32_t n) {
  const bool plain = n < kProductKernel || uint64_t{x} + y >= (uint64_t{1} << DIGIT_BIT);
  return plain ? portable::lincomb(c, a, x, b, y, n) : kernels().lincomb(c, a, x, b, y, n);
}

mp_digit shl(mp_digit* c, const mp_digit* a, uint32_t n, int z) {
  return n < kShlKernel ? portable::shl(c, a, n, z) : kernels().shl(c, a, n, z);
}

mp_digit shr(mp_digit* c, const mp_digit* a, uint32_t n, int z) {
  return n < kShrKernel ? portable::shr(c, a, n, z) : kernels().shr(c, a, n, z);
}

mp_digit divrem_1(mp_digit* q, const mp_digit* a, uint32_t n, mp_digit d) {
  const digit_divisor div(d);
  uint64_t rem = 0;
  for (uint32_t i = n; i-- > 0;) q[i] = static_cast<mp_digit>(div.divrem((rem << DIGIT_BIT) | a[i], rem));
  return static_cast<mp_digit>(rem);
}

}  // namespace mp_internal::digit
