#include "mp/mp_types.h"

#include <limits>

#include "mp/mp_numth.h"
#include "mp_assert.h"
#include "mp_internal.h"

constinit thread_local int32_t mp_error = MP_OKAY;

namespace {

// One value for each cutoff setting.
struct cutoff_set {
  uint16_t mul, toom3_mul, sqr, toom3_sqr, recdiv;
  uint16_t toom4_mul, toom4_sqr;
  uint16_t gcd_hgcd;
  uint16_t transform_mul, transform_sqr;
  uint16_t newton_div;
};

// The cutoffs' start-up values, which the settings hold from the program's
// start and get back from mp_types_startup. Toom-3 starts at twice the
// length where Karatsuba does, for products and squares alike; the methods
// the start-up does not use are at mp_never. (The half-gcd's cutoff belongs
// to the number theory unit's start-up and is not set from here.)
constexpr cutoff_set kStartup{16, 32, 32, 64, 32, mp_never, mp_never, mp_never, mp_never, mp_never, mp_never};

}  // namespace

// By part: products, squares, division.
uint16_t mp_mul_cutoff = kStartup.mul, mp_toom3_mul_cutoff = kStartup.toom3_mul,
         mp_toom4_mul_cutoff = kStartup.toom4_mul, mp_transform_mul_cutoff = kStartup.transform_mul;
uint16_t mp_sqr_cutoff = kStartup.sqr, mp_toom3_sqr_cutoff = kStartup.toom3_sqr,
         mp_toom4_sqr_cutoff = kStartup.toom4_sqr, mp_transform_sqr_cutoff = kStartup.transform_sqr;
uint16_t mp_recdiv_cutoff = kStartup.recdiv, mp_newton_div_cutoff = kStartup.newton_div;
bool mp_show_plus = false, mp_uppercase = false, mp_clear_wipe = false;

namespace {

// The product, square and division cutoffs := t's.
void set_cutoffs(const cutoff_set& t) {
  mp_mul_cutoff = t.mul;
  mp_toom3_mul_cutoff = t.toom3_mul;
  mp_toom4_mul_cutoff = t.toom4_mul;
  mp_transform_mul_cutoff = t.transform_mul;
  mp_sqr_cutoff = t.sqr;
  mp_toom3_sqr_cutoff = t.toom3_sqr;
  mp_toom4_sqr_cutoff = t.toom4_sqr;
  mp_transform_sqr_cutoff = t.transform_sqr;
  mp_recdiv_cutoff = t.recdiv;
  mp_newton_div_cutoff = t.newton_div;
}

}  // namespace

namespace {

// Radixes 2 to 36: the digits 0-9 and the letters a-z.
constexpr int32_t kMaxRadix = 36;

// For every radix r: the largest power of r that a signed 32-bit value holds
// (one chunk of a conversion) and its exponent.
struct radix_tables {
  int32_t pow[kMaxRadix + 1]{};
  int32_t exp[kMaxRadix + 1]{};
};

constexpr radix_tables make_radix_tables() {
  radix_tables t;
  for (int32_t r = 2; r <= kMaxRadix; ++r) {
    int32_t limit = std::numeric_limits<int32_t>::max(), p = 1, k = 0;
    while (r <= limit) {
      p *= r;
      ++k;
      limit /= r;
    }
    t.pow[r] = p;
    t.exp[r] = k;
  }
  return t;
}

constexpr radix_tables kRadixTables = make_radix_tables();
static_assert(kRadixTables.exp[2] == 30 && kRadixTables.pow[2] == (1 << 30));
static_assert(kRadixTables.exp[10] == 9 && kRadixTables.pow[10] == 1000000000);
static_assert(kRadixTables.exp[36] == 5 && kRadixTables.pow[36] == 60466176);

}  // namespace

int32_t mp_radix_pow[kMaxRadix + 1];
int32_t mp_radix_exp[kMaxRadix + 1];

// The tables are also filled before main() runs, so that text conversion works
// in a program that never calls the start-up.
static const bool kRadixTablesFilled = (mp_init_radix_tables(), true);

void mp_init_radix_tables() {
  for (int r = 0; r <= kMaxRadix; ++r) {
    mp_radix_pow[r] = kRadixTables.pow[r];
    mp_radix_exp[r] = kRadixTables.exp[r];
  }
}

void set_mp_error(int32_t v) { mp_error = v; }

MPAssertionFailure::MPAssertionFailure(const std::string& text, const char* unit, int line)
    : std::logic_error(text + " (" + unit + ", line " + std::to_string(line) + ")"),
      text_(text),
      unit_(unit),
      line_(line) {}

void mp_assert_failed(const mp_check_id& check) {
  throw MPAssertionFailure(check.text, check.unit, check.line);
}

void mp_types_startup() {
  (void)kRadixTablesFilled;
  mp_show_plus = false;
  mp_uppercase = false;
  mp_clear_wipe = false;
  set_mp_error(MP_OKAY);
  set_cutoffs(kStartup);
  mp_init_radix_tables();
}

namespace {

// Measured with bench/primitives --sizes N --cutoffs ... on each kernel set
// (MP_VECTOR_ISA caps it): the length from which a method with one level of
// itself over the method below beats the method below, on balanced operands.
// The vector kernels keep the schoolbook method ahead far longer than the
// start-up values assume. The schoolbook square forms each cross product
// once, which keeps it ahead about twice as long again on the vector units
// (on AVX2: 512 digits against Karatsuba, 1024 for Toom-3 against
// Karatsuba); AVX-512 processors run the same square kernel and take the same
// square cutoffs. Without vector units the square's rows gain less, and
// Karatsuba stays ahead from the products' cutoff. The schoolbook division
// runs on 64-bit words (on x86-64 with the assembly submul of the vector
// sets), the recursive one's products on digits: with the vector kernels the
// recursion pays above divisors of about 96 digits, with the scalar ones
// above 256 (divrem 2n/n and n/(n/8), n = 64 .. 16000).
// Toom-4 (callgrind counts of one level over Toom-3) pays from 2048
// digits on the vector kernels, 8 % at 4096 and 13 % at 16000, and from 1024
// on the scalar ones; the AVX-512 row takes the AVX2 values, not measured on
// an AVX-512 processor. The half-gcd, whose time goes into products, beats
// Lehmer's method (on 64-bit words) from about 1200 digits on the vector
// kernels (1.13 against 1.26 of GMP's time at 2000 digits, 1.2 against 2.3
// at 8000) and nowhere on the scalar ones (twice Lehmer's time at 2000 and
// 8000 digits). The transform (bench/primitives --transform, balanced
// operands, against Toom-4 and the rest at the tuned values, best of several
// runs) is ahead with the AVX2 kernels from about 800 digits on, and 4 times
// as fast at 16320. Products just past a transform length take that length
// and a short product of the excess, which closed the gap just past 1024
// where the length grew by half (ratio ours/GMP, Toom then transform:
// products 800 1.13/1.03, 900 1.11/0.99, 1030 1.20/0.90, 1100 1.22/0.86,
// squares 800 1.16/1.10, 900 1.35/1.06, 1000 1.41/0.95, 1100 1.24/0.93;
// 700 stays with Toom, 1.17 against 1.22). With the scalar kernels it is
// ahead from 2300 (from 1400 except just past 2048). The AVX-512 row takes
// the AVX2 kernels and values.
// The division by a Newton reciprocal (a quotient longer than three times the
// divisor, see div_newton.cpp) pays once its products take the transform:
// callgrind counts of divrem against the recursion with the AVX2 kernels,
// 32640 digits by 700 1.18, by 800 0.68, by 1000 0.59, by 2000 0.55, by
// 8000 0.64; 6000/1000 0.83, 4000/1000 (a quotient of three times the
// divisor) 1.03, balanced 32640/16320 0.96. With the scalar kernels it loses
// everywhere (32640 by 1000 .. 8000: 1.09 to 1.17).
constexpr cutoff_set kTunedAvx512{224, 768, 512, 1024, 96, 2048, 2048, 1200, 800, 800, 800};
constexpr cutoff_set kTunedAvx2{256, 768, 512, 1024, 96, 2048, 2048, 1200, 800, 800, 800};
constexpr cutoff_set kTunedScalar{128, 384, 128, 384, 256, 1024, 1024, mp_never, 2300, 2300, mp_never};

constexpr uint16_t kTunedGcdLehmerCutoff = 5;

}  // namespace

void mp_set_tuned_cutoffs() {
  cutoff_set t = kTunedScalar;
  switch (mp_vector_level()) {
    case mp_vector_isa::avx512:
      t = kTunedAvx512;
      break;
    case mp_vector_isa::avx2:
      t = kTunedAvx2;
      break;
    case mp_vector_isa::scalar:
      break;
  }
  set_cutoffs(t);
  // Lehmer's gcd beats the binary loop on every kernel set as soon as both
  // operands are longer than the gcd's short-operand path (four digits).
  mp_gcd_lehmer_cutoff = kTunedGcdLehmerCutoff;
  mp_gcd_hgcd_cutoff = t.gcd_hgcd;
}
