// Schoolbook multiplication: the layer's product of two digit vectors (the
// short products formed here, the longer ones by the kernel set in force,
// digit_kernels.h), the product engine's basecase over it, and s_mp_mul_digs,
// the product of the magnitudes truncated to a given number of low digits.
#include <algorithm>
#include <cstring>

#include "digit_kernels.h"
#include "digit_vector.h"
#include "mp_internal.h"
#include "mul_engine_internal.h"
#include "mul_schoolbook_kernels.h"

namespace mp_dv {

void mul_schoolbook(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn, uint32_t cols) {
  if (schoolbook::mul_short(r, a, an, b, bn, cols)) return;
  kernels().mul_schoolbook(r, a, an, b, bn, cols);
}

void sqr_schoolbook(mp_digit* r, const mp_digit* a, uint32_t n) {
  if (schoolbook::sqr_short(r, a, n)) return;
  kernels().sqr_schoolbook(r, a, n);
}

}  // namespace mp_dv

namespace mp_digits {

uint32_t basecase(mp_digit* r, const mp_digit* a, uint32_t an, const mp_digit* b, uint32_t bn) {
  ++counts.schoolbook;
  mp_dv::mul_schoolbook(r, a, an, b, bn, an + bn);
  return clamp(r, an + bn);
}

}  // namespace mp_digits

namespace {

bool shares_digits(const mp_int& c, const mp_int& x) {
  if (c.pdigits == nullptr || x.pdigits == nullptr) return false;
  const auto c0 = reinterpret_cast<uintptr_t>(c.pdigits);
  const auto c1 = c0 + size_t{c.alloc} * sizeof(mp_digit);
  const auto x0 = reinterpret_cast<uintptr_t>(x.pdigits);
  const auto x1 = x0 + size_t{x.used} * sizeof(mp_digit);
  return c0 < x1 && x0 < c1;
}

}  // namespace

void s_mp_mul_digs(const mp_int& a, const mp_int& b, mp_int& c, uint16_t digs) {
  if (mp_failed()) return;
  if (std::min(a.used, b.used) == 0 || digs == 0) {
    mp_zero(c);
    return;
  }
  // The method has always asked for a work record of digs digits.
  if (digs > MP_MAXDIGITS) throw MPXMaxDigits("mp_init_size");
  const uint32_t cols = std::min(uint32_t{a.used} + b.used, uint32_t{digs});
  if (!shares_digits(c, a) && !shares_digits(c, b)) {
    // The kernel writes every one of the cols digits, so c's own array
    // takes the product, grown first if it is short of room.
    if (c.alloc < cols) {
      mp_grow(c, static_cast<uint16_t>(cols));
      if (mp_failed()) return;
    }
    const uint32_t olduse = c.used;
    mp_dv::mul_schoolbook(c.pdigits, a.pdigits, a.used, b.pdigits, b.used, cols);
    if (olduse > cols) std::memset(c.pdigits + cols, 0, size_t{olduse - cols} * sizeof(mp_digit));
    c.used = static_cast<uint16_t>(cols);
    c.sign = 0;
    mp_clamp(c);
    return;
  }
  // c is an operand: the product is formed in a temporary and exchanged in.
  mp_int t{};
  mp_clear_guard guard(t);
  mp_init_size(t, static_cast<uint16_t>(cols));
  if (mp_failed()) return;
  mp_dv::mul_schoolbook(t.pdigits, a.pdigits, a.used, b.pdigits, b.used, cols);
  t.used = static_cast<uint16_t>(cols);
  mp_clamp(t);
  mp_exch(t, c);  // the guard releases c's old array
}
