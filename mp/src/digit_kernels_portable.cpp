// The portable kernel set (digit_kernels.h): plain C++ for every target, the
// only set where the processor has no vector kernels of ours, and the one
// every other set is tested against.
#include "digit_kernels.h"
#include "digit_kernels_portable.h"
#include "div_digit_fold.h"
#include "mp_internal.h"
#include "mul_engine_internal.h"
#include "digit_schoolbook_kernels.h"
#include "mul_transform.h"

namespace mp_internal::digit::portable {

// Without vector units the products of blocks in 62-bit words beat the
// column blocks and rows in plain words at every length (balanced products of
// 64 and 256 digits: 0.9 and 11 us against 5.0 and 28 us).
void mul_schoolbook(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn, uint32_t cols) {
  if (schoolbook::mul_short(r, a, an, b, bn, cols)) return;
  mul::mul_blocks(r, a, an, b, bn, cols);
}

// Blocks in 62-bit words, each pair of different blocks once and doubled.
void sqr_schoolbook(mp_digit* r, const mp_digit* a, uint32_t n) {
  if (schoolbook::sqr_short(r, a, n)) return;
  mul::sqr_blocks(r, a, n);
}

}  // namespace mp_internal::digit::portable

namespace mp_internal::digit::w64::portable {

uint64_t submul_1(uint64_t* c, const uint64_t* a, uint32_t n, uint64_t d) {
  // The product's high word and the borrow of the subtraction both go into
  // the next word's product; their sum stays at most d.
  uint64_t k = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const mp_u128 t = static_cast<mp_u128>(a[i]) * d + k;
    const auto p = static_cast<uint64_t>(t);
    const uint64_t x = c[i];
    c[i] = x - p;
    k = static_cast<uint64_t>(t >> 64) + (x < p ? 1 : 0);
  }
  return k;
}

}  // namespace mp_internal::digit::w64::portable

namespace mp_internal::div {

namespace {

// The digit fold of kDigits digits, a multiple of 4.
template <uint32_t kDigits>
fold_halves fold_digits(const mp_digit* x, const uint64_t* p) {
  uint64_t hi = 0, lo = 0;
  for (uint32_t j = 0; j < kDigits; j += 4) {
    const uint64_t s = x[j] * p[j] + x[j + 1] * p[j + 1] + x[j + 2] * p[j + 2] + x[j + 3] * p[j + 3];
    hi += s >> 32;
    lo += s & 0xFFFFFFFF;
  }
  return {hi, lo};
}

// The word fold: a digit times a power is below 2^95, and 32 such products
// sum below 2^100.
fold_halves fold_words_32(const mp_digit* x, const uint64_t* pl, const uint64_t* ph) {
  mp_u128 sum = 0;
  for (uint32_t j = 0; j < 32; ++j) sum += mp_u128{x[j]} * ((ph[j] << 32) | pl[j]);
  return {static_cast<uint64_t>(sum >> 64), static_cast<uint64_t>(sum)};
}

}  // namespace

// Without vector units only digits_32 pays (two reductions per 32 digits
// instead of eight, from 400 digits on); below that, and by words, the plain
// loops of div_digit.cpp (blocks of 12 and 16) serve better. digits_16 and
// words_32 are the reference the vector folds are tested against.
constinit const fold_kernels portable_folds{12, 16, UINT32_MAX, fold_digits<16>, fold_digits<32>, fold_words_32};

}  // namespace mp_internal::div

namespace mp_internal::digit {

constinit const kernel_set portable_set{"portable",
                                        portable::add_n,
                                        portable::sub_n,
                                        portable::mul_1,
                                        portable::lincomb,
                                        portable::shl,
                                        portable::shr,
                                        portable::mul_schoolbook,
                                        portable::sqr_schoolbook,
                                        w64::portable::submul_1,
                                        &mul::ntt::portable_kernels,
                                        &div::portable_folds};

}  // namespace mp_internal::digit
