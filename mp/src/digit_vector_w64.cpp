// The kernels of the digit-vector layer's 64-bit words (digit_vector.h holds
// their contract): plain loops on 128-bit products, and on x86-64 an assembly
// loop for submul_1, the step of the schoolbook division.
//
// Which one runs follows the layer's kernel sets: the scalar set (the only one
// on other processors, or the cap MP_VECTOR_ISA=scalar) is the plain loops,
// the code every target compiles; the x86 sets take the assembly. The
// assembly uses only the base x86-64 instructions (mul, add, adc, sub, sbb),
// which every x86-64 processor has.
#include <cstring>

#include "digit_vector.h"
#include "mp_internal.h"
#include "word_divisor.h"

namespace mp_dv::w64 {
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

namespace portable {

uint64_t submul_1(uint64_t* c, const uint64_t* a, uint32_t n, uint64_t d) {
  // The product's high word and the borrow of the subtraction both go into
  // the next word's product; their sum stays at most d.
  uint64_t k = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const u128 t = static_cast<u128>(a[i]) * d + k;
    const uint64_t p = lo(t);
    const uint64_t x = c[i];
    c[i] = x - p;
    k = hi(t) + (x < p ? 1 : 0);
  }
  return k;
}

}  // namespace portable

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
namespace x86 {

// Four words a step. The C loop runs one carry chain through every word:
// product, add of the carry word, subtraction, borrow into the next carry, at
// about four cycles a word. Here the four products are independent; then one
// add chain folds each high word into the next low word (the block's sum
// a[0..4) d + k as four words and a top word), and one subtract chain takes
// those four words off c. Both chains keep their carries in the flags, and
// only the top word, plus the last borrow, goes on to the next block. The top
// word cannot overflow: with k <= d, a[0..4) d + k <= 2^256 d, so the top
// word is at most d, and it is d only when the four words below it are zero
// and borrow nothing; so it stays at most d, as the next block needs.
uint64_t submul_1(uint64_t* c, const uint64_t* a, uint32_t n, uint64_t d) {
  uint64_t k = 0;
  for (uint32_t blocks = n / 4; blocks != 0; --blocks, a += 4, c += 4) {
    uint64_t lo, hi, l0, l1, l2, h0, h1, h2;
    __asm__(
        "movq 0(%[a]), %%rax\n\t"
        "mulq %[d]\n\t"
        "movq %%rax, %[l0]\n\t"
        "movq %%rdx, %[h0]\n\t"
        "movq 8(%[a]), %%rax\n\t"
        "mulq %[d]\n\t"
        "movq %%rax, %[l1]\n\t"
        "movq %%rdx, %[h1]\n\t"
        "movq 16(%[a]), %%rax\n\t"
        "mulq %[d]\n\t"
        "movq %%rax, %[l2]\n\t"
        "movq %%rdx, %[h2]\n\t"
        "movq 24(%[a]), %%rax\n\t"
        "mulq %[d]\n\t"
        "addq %[k], %[l0]\n\t"
        "adcq %[h0], %[l1]\n\t"
        "adcq %[h1], %[l2]\n\t"
        "adcq %[h2], %%rax\n\t"
        "adcq $0, %%rdx\n\t"
        "subq %[l0], 0(%[c])\n\t"
        "sbbq %[l1], 8(%[c])\n\t"
        "sbbq %[l2], 16(%[c])\n\t"
        "sbbq %%rax, 24(%[c])\n\t"
        "adcq $0, %%rdx"
        : "=&a"(lo), "=&d"(hi), [l0] "=&r"(l0), [l1] "=&r"(l1), [l2] "=&r"(l2), [h0] "=&r"(h0), [h1] "=&r"(h1),
          [h2] "=&r"(h2)
        : [a] "r"(a), [c] "r"(c), [d] "r"(d), [k] "r"(k)
        : "cc", "memory");
    k = hi;
  }
  // The last n mod 4 words: two in one step as above, then one.
  if ((n & 2) != 0) {
    uint64_t lo, hi, l0, h0;
    __asm__(
        "movq 0(%[a]), %%rax\n\t"
        "mulq %[d]\n\t"
        "movq %%rax, %[l0]\n\t"
        "movq %%rdx, %[h0]\n\t"
        "movq 8(%[a]), %%rax\n\t"
        "mulq %[d]\n\t"
        "addq %[k], %[l0]\n\t"
        "adcq %[h0], %%rax\n\t"
        "adcq $0, %%rdx\n\t"
        "subq %[l0], 0(%[c])\n\t"
        "sbbq %%rax, 8(%[c])\n\t"
        "adcq $0, %%rdx"
        : "=&a"(lo), "=&d"(hi), [l0] "=&r"(l0), [h0] "=&r"(h0)
        : [a] "r"(a), [c] "r"(c), [d] "r"(d), [k] "r"(k)
        : "cc", "memory");
    k = hi;
    a += 2;
    c += 2;
  }
  if ((n & 1) != 0) {
    uint64_t lo, hi;
    __asm__(
        "movq 0(%[a]), %%rax\n\t"
        "mulq %[d]\n\t"
        "addq %[k], %%rax\n\t"
        "adcq $0, %%rdx\n\t"
        "subq %%rax, 0(%[c])\n\t"
        "adcq $0, %%rdx"
        : "=&a"(lo), "=&d"(hi)
        : [a] "r"(a), [c] "r"(c), [d] "r"(d), [k] "r"(k)
        : "cc", "memory");
    k = hi;
  }
  return k;
}

}  // namespace x86
#endif

submul_kernel submul_1_kernel() {
#if MP_X86_VECTORS
  if (mp_vector_level() != mp_vector_isa::scalar) return x86::submul_1;
#endif
  return portable::submul_1;
}

uint64_t submul_1(uint64_t* c, const uint64_t* a, uint32_t n, uint64_t d) {
  static const submul_kernel kernel = submul_1_kernel();
  return kernel(c, a, n, d);
}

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

}  // namespace mp_dv::w64
