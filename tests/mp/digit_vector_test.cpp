// The digit-vector layer against GMP: every primitive over lengths around the
// vector kernels' block sizes (8, 16 and 32 digits), on operands with long
// runs of one and zero bits, out of place and in place. The primitives that
// have a kernel per set (DigitKernels) run once through the layer's own
// entries, which send short vectors to inline loops and long ones to the set
// in force, and once through each kernel set this processor has, at every
// length, on the same inputs.
#include <gmp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "digit_kernels.h"
#include "digit_vector.h"
#include "div_digit_fold.h"
#include "test_util.h"
#include "word_divisor.h"

namespace {

namespace digit = mp_internal::digit;

using Digits = std::vector<mp_digit>;

// The value of x plus top·2^(b·|x|) − down·2^(b·|x|), in decimal, for
// elements of b value bits: 31-bit digits or 64-bit words.
template <class T>
std::string dec(const std::vector<T>& x, uint64_t top = 0, uint64_t down = 0) {
  constexpr size_t kBits = std::is_same_v<T, mp_digit> ? DIGIT_BIT : 64;
  constexpr size_t kNails = 8 * sizeof(T) - kBits;
  mpt::Z z, t;
  mpz_import(z, x.size(), -1, sizeof(T), 0, kNails, x.data());
  mpz_set_ui(t, static_cast<unsigned long>(top));
  mpz_sub_ui(t, t, static_cast<unsigned long>(down));
  mpz_mul_2exp(t, t, kBits * x.size());
  mpz_add(z, z, t);
  return mpt::to_dec(z.z);
}

// A new GMP integer holding the value of x.
mpt::Z* val(const Digits& x) {
  auto* z = new mpt::Z;
  mpz_import(z->z, x.size(), -1, sizeof(mp_digit), 0, 1, x.data());
  return z;
}

std::string dec(mpz_srcptr z) { return mpt::to_dec(z); }

// Every stored digit keeps bit 31 clear.
bool digits_ok(const Digits& x) {
  for (mp_digit d : x)
    if (d > MP_DIGIT_MASK) return false;
  return true;
}

const uint32_t kLengths[] = {0, 1, 2, 7, 8, 9, 15, 16, 17, 31, 32, 33, 47, 64, 65, 100};

// Shapes 0 and 1: all digits 2^31 − 1, all 0, so that a carry or borrow runs
// the whole length; the others: the generator's runs of every length.
constexpr int kShapes = 6;
Digits operand(mpt::Rng& rng, uint32_t n, int shape) {
  if (shape == 0) return Digits(n, MP_DIGIT_MASK);
  if (shape == 1) return Digits(n, 0);
  return rng.digits(n);
}

// Digit factors: the extremes and some between.
const mp_digit kFactors[] = {0, 1, 2, 3, 7, 0x10000, 0x3FFFFFFF, 0x40000000, MP_DIGIT_MASK - 1, MP_DIGIT_MASK};

std::string where(uint32_t n, int s1, int s2 = -1, uint64_t d = 0) {
  return "n=" + std::to_string(n) + " shapes " + std::to_string(s1) + "," + std::to_string(s2) +
         " d=" + std::to_string(d);
}

class DigitVector : public ::testing::Test {
 protected:
  mpt::Rng rng{20261216};
};

// The primitives with a kernel per set, taken from one place: the layer's
// entries ("layer") or one kernel set's table.
struct Kernels {
  std::string name;
  digit::kernel_set k;
};

void PrintTo(const Kernels& k, std::ostream* os) { *os << k.name; }

Kernels layer_entries() {
  return {"layer",
          {"layer", digit::add_n, digit::sub_n, digit::mul_1, digit::lincomb, digit::shl, digit::shr,
           digit::mul_schoolbook, digit::sqr_schoolbook, digit::w64::submul_1, nullptr, nullptr}};
}

// The layer's entries, then every set the processor has, MP_VECTOR_ISA aside.
std::vector<Kernels> kernels_here() {
  std::vector<Kernels> v{layer_entries()};
  for (mp_vector_isa level : {mp_vector_isa::scalar, mp_vector_isa::avx2, mp_vector_isa::avx512})
    if (const digit::kernel_set* set = digit::kernel_set_for(level)) v.push_back({set->name, *set});
  return v;
}

class DigitKernels : public ::testing::TestWithParam<Kernels> {
 protected:
  mpt::Rng rng{20261216};
  const digit::kernel_set& set = GetParam().k;
};

INSTANTIATE_TEST_SUITE_P(Sets, DigitKernels, ::testing::ValuesIn(kernels_here()),
                         [](const ::testing::TestParamInfo<Kernels>& info) { return info.param.name; });

// The set in force: the widest this processor has, or the one that
// MP_VECTOR_ISA caps it at (the capped runs of this suite check that the cap
// reaches every kernel); w64::submul_1_kernel() is its kernel.
TEST(DigitKernelSets, CapChoosesTheSet) {
  ASSERT_NE(digit::kernel_set_for(mp_vector_isa::scalar), nullptr);
  const char* cap = std::getenv("MP_VECTOR_ISA");
  const std::string capped = cap == nullptr ? "" : cap;
  const digit::kernel_set* want = nullptr;
  for (mp_vector_isa level : {mp_vector_isa::scalar, mp_vector_isa::avx2, mp_vector_isa::avx512}) {
    if (capped == "scalar" && level > mp_vector_isa::scalar) break;
    if (capped == "avx2" && level > mp_vector_isa::avx2) break;
    if (const digit::kernel_set* set = digit::kernel_set_for(level)) want = set;
  }
  EXPECT_STREQ(digit::chosen_kernels().name, want->name);
  EXPECT_EQ(&digit::kernels(), want);
  EXPECT_EQ(digit::w64::submul_1_kernel(), want->w64_submul_1);
}

TEST_P(DigitKernels, AddAndSubOfEqualLengths) {
  for (uint32_t n : kLengths)
    for (int sa = 0; sa < kShapes; ++sa)
      for (int sb = 0; sb < kShapes; ++sb) {
        SCOPED_TRACE(where(n, sa, sb));
        const Digits a = operand(rng, n, sa), b = operand(rng, n, sb);
        mpt::Z want;
        std::unique_ptr<mpt::Z> za(val(a)), zb(val(b));

        Digits sum(n);
        const mp_digit carry = set.add_n(sum.data(), a.data(), b.data(), n);
        mpz_add(want, *za, *zb);
        EXPECT_EQ(dec(sum, carry), dec(want));
        EXPECT_TRUE(digits_ok(sum));

        Digits diff(n);
        const mp_digit borrow = set.sub_n(diff.data(), a.data(), b.data(), n);
        EXPECT_EQ(borrow, mpz_cmp(*za, *zb) < 0 ? 1u : 0u);
        mpz_sub(want, *za, *zb);
        EXPECT_EQ(dec(diff, 0, borrow), dec(want));
        EXPECT_TRUE(digits_ok(diff));

        // In place on either operand.
        Digits x = a;
        EXPECT_EQ(set.add_n(x.data(), x.data(), b.data(), n), carry);
        EXPECT_EQ(x, sum);
        x = b;
        EXPECT_EQ(set.add_n(x.data(), a.data(), x.data(), n), carry);
        EXPECT_EQ(x, sum);
        x = a;
        EXPECT_EQ(set.sub_n(x.data(), x.data(), b.data(), n), borrow);
        EXPECT_EQ(x, diff);
        x = b;
        EXPECT_EQ(set.sub_n(x.data(), a.data(), x.data(), n), borrow);
        EXPECT_EQ(x, diff);
      }
}

TEST_F(DigitVector, AddAndSubOfADigit) {
  for (uint32_t n : kLengths)
    for (int s = 0; s < kShapes; ++s)
      for (mp_digit d : kFactors) {
        SCOPED_TRACE(where(n, s, -1, d));
        const Digits a = operand(rng, n, s);
        std::unique_ptr<mpt::Z> za(val(a));
        mpt::Z want;

        // The digits above the carry are copied; the canary past n stays.
        Digits c(n + 1, 12345);
        const mp_digit carry = digit::add_1(c.data(), a.data(), n, d);
        mpz_add_ui(want, *za, d);
        EXPECT_EQ(dec(Digits(c.begin(), c.begin() + n), carry), dec(want));
        EXPECT_LE(carry, n == 0 ? d : 1u);
        EXPECT_EQ(c[n], 12345u);
        Digits x = a;
        EXPECT_EQ(digit::add_1(x.data(), x.data(), n, d), carry);
        EXPECT_TRUE(std::equal(x.begin(), x.end(), c.begin()));

        c.assign(n + 1, 12345);
        const mp_digit borrow = digit::sub_1(c.data(), a.data(), n, d);
        mpz_sub_ui(want, *za, d);
        EXPECT_EQ(dec(Digits(c.begin(), c.begin() + n), 0, borrow), dec(want));
        EXPECT_EQ(borrow, n == 0 ? d : (mpz_sgn(want.z) < 0 ? 1u : 0u));
        EXPECT_EQ(c[n], 12345u);
        x = a;
        EXPECT_EQ(digit::sub_1(x.data(), x.data(), n, d), borrow);
        EXPECT_TRUE(std::equal(x.begin(), x.end(), c.begin()));
        EXPECT_TRUE(digits_ok(x));
      }
}

TEST_P(DigitKernels, ProductByADigit) {
  for (uint32_t n : kLengths)
    for (int s = 0; s < kShapes; ++s)
      for (mp_digit d : kFactors) {
        SCOPED_TRACE(where(n, s, -1, d));
        const Digits a = operand(rng, n, s);
        std::unique_ptr<mpt::Z> za(val(a));
        mpt::Z want;

        // mul_1 with and without a carry in, out of place and in place.
        for (uint64_t k : {uint64_t{0}, uint64_t{1}, (uint64_t{1} << 34) - 1}) {
          Digits c(n);
          const uint64_t top = set.mul_1(c.data(), a.data(), n, d, k);
          mpz_mul_ui(want, *za, d);
          mpz_add_ui(want, want, static_cast<unsigned long>(k));
          EXPECT_EQ(dec(c, top), dec(want)) << "k=" << k;
          EXPECT_TRUE(digits_ok(c));
          Digits x = a;
          EXPECT_EQ(set.mul_1(x.data(), x.data(), n, d, k), top);
          EXPECT_EQ(x, c);
        }

      }
}

TEST_F(DigitVector, ProductsAddedAndTakenOff) {
  for (uint32_t n : kLengths)
    for (int s = 0; s < kShapes; ++s)
      for (mp_digit d : kFactors) {
        SCOPED_TRACE(where(n, s, -1, d));
        const Digits a = operand(rng, n, s), acc = operand(rng, n, (s + 1) % kShapes);
        std::unique_ptr<mpt::Z> za(val(a)), zacc(val(acc));
        mpt::Z want;

        Digits c = acc;
        const mp_digit carry = digit::addmul_1(c.data(), a.data(), n, d);
        mpz_set(want, *zacc);
        mpz_addmul_ui(want, *za, d);
        EXPECT_EQ(dec(c, carry), dec(want));
        EXPECT_LT(carry, 1u << 31);
        EXPECT_TRUE(digits_ok(c));

        c = acc;
        const mp_digit borrow = digit::submul_1(c.data(), a.data(), n, d);
        mpz_set(want, *zacc);
        mpz_submul_ui(want, *za, d);
        EXPECT_EQ(dec(c, 0, borrow), dec(want));
        EXPECT_LE(borrow, d);
        EXPECT_TRUE(digits_ok(c));
      }
}

TEST_P(DigitKernels, SumOfTwoProducts) {
  // Factor pairs below and at or above x + y = 2^31, where the vector kernels
  // hand over to the plain loop.
  const mp_digit pairs[][2] = {{0, 0},           {1, 1},          {3, 5},           {0x40000000, 0x3FFFFFFF},
                               {0x40000000, 0x40000000},          {MP_DIGIT_MASK, MP_DIGIT_MASK},
                               {MP_DIGIT_MASK, 1}, {0x7FFF, 0x10000}};
  for (uint32_t n : kLengths)
    for (int s = 0; s < kShapes; ++s)
      for (const auto& xy : pairs) {
        SCOPED_TRACE(where(n, s, -1, xy[0]) + " y=" + std::to_string(xy[1]));
        const Digits a = operand(rng, n, s), b = operand(rng, n, (s + 3) % kShapes);
        std::unique_ptr<mpt::Z> za(val(a)), zb(val(b));
        mpt::Z want;
        mpz_mul_ui(want, *za, xy[0]);
        mpz_addmul_ui(want, *zb, xy[1]);
        Digits c(n);
        const uint64_t top = set.lincomb(c.data(), a.data(), xy[0], b.data(), xy[1], n);
        EXPECT_EQ(dec(c, top), dec(want));
        EXPECT_LT(top, uint64_t{1} << 33);
        EXPECT_TRUE(digits_ok(c));
        Digits x = a;
        EXPECT_EQ(set.lincomb(x.data(), x.data(), xy[0], b.data(), xy[1], n), top);
        EXPECT_EQ(x, c);
        x = b;
        EXPECT_EQ(set.lincomb(x.data(), a.data(), xy[0], x.data(), xy[1], n), top);
        EXPECT_EQ(x, c);
      }
}

TEST_P(DigitKernels, Shifts) {
  for (uint32_t n : kLengths)
    for (int s = 0; s < kShapes; ++s) {
      const Digits a = operand(rng, n, s);
      std::unique_ptr<mpt::Z> za(val(a));
      mpt::Z want, rem;
      for (int z : {1, 2, 15, 29, 30}) {
        SCOPED_TRACE(where(n, s, -1, z));
        Digits c(n);
        const mp_digit out = set.shl(c.data(), a.data(), n, z);
        mpz_mul_2exp(want, *za, z);
        EXPECT_EQ(dec(c, out), dec(want));
        EXPECT_TRUE(digits_ok(c));
        Digits x = a;
        EXPECT_EQ(set.shl(x.data(), x.data(), n, z), out);
        EXPECT_EQ(x, c);

        const mp_digit low = set.shr(c.data(), a.data(), n, z);
        mpz_tdiv_q_2exp(want, *za, z);
        mpz_tdiv_r_2exp(rem, *za, z);
        EXPECT_EQ(dec(c), dec(want));
        EXPECT_EQ(low, mpz_get_ui(rem));
        x = a;
        EXPECT_EQ(set.shr(x.data(), x.data(), n, z), low);
        EXPECT_EQ(x, c);
      }
    }
}

TEST_F(DigitVector, DivisionByADigit) {
  for (uint32_t n : kLengths)
    for (int s = 0; s < kShapes; ++s) {
      const Digits a = operand(rng, n, s);
      std::unique_ptr<mpt::Z> za(val(a));
      mpt::Z want, rem;
      for (mp_digit d : {mp_digit{2}, mp_digit{3}, mp_digit{10}, mp_digit{0x10001}, MP_DIGIT_MASK}) {
        SCOPED_TRACE(where(n, s, -1, d));
        Digits q(n);
        const mp_digit r = digit::divrem_1(q.data(), a.data(), n, d);
        mpz_tdiv_qr_ui(want, rem, *za, d);
        EXPECT_EQ(dec(q), dec(want));
        EXPECT_EQ(r, mpz_get_ui(rem));
        Digits x = a;
        EXPECT_EQ(digit::divrem_1(x.data(), x.data(), n, d), r);
        EXPECT_EQ(x, q);
      }
    }
}

TEST_P(DigitKernels, SchoolbookProduct) {
  // Lengths around the column blocks (16 and 32 columns) and past the longest
  // operand the column kernels take (2048 digits), truncated or whole.
  const uint32_t shapes[][2] = {{1, 1}, {1, 40}, {3, 17}, {4, 4}, {5, 33}, {16, 16}, {17, 31}, {31, 33},
                                {32, 32}, {33, 100}, {64, 64}, {7, 2049}, {40, 2100}};
  for (const auto& sh : shapes)
    for (int s = 0; s < kShapes; ++s) {
      SCOPED_TRACE(where(sh[0], s, -1, sh[1]));
      const Digits a = operand(rng, sh[0], s), b = operand(rng, sh[1], (s + 2) % kShapes);
      std::unique_ptr<mpt::Z> za(val(a)), zb(val(b));
      mpt::Z want;
      mpz_mul(want, *za, *zb);
      const uint32_t total = sh[0] + sh[1];
      for (uint32_t cols : {total, total - 1, (total + 1) / 2, 1u}) {
        Digits r(cols + 1, 12345);
        set.mul_schoolbook(r.data(), a.data(), sh[0], b.data(), sh[1], cols);
        mpt::Z low;
        mpz_tdiv_r_2exp(low, want, 31 * cols);
        EXPECT_EQ(dec(Digits(r.begin(), r.begin() + cols)), dec(low)) << "cols=" << cols;
        EXPECT_EQ(r[cols], 12345u);
        // Either operand order gives the same digits.
        Digits r2(cols);
        set.mul_schoolbook(r2.data(), b.data(), sh[1], a.data(), sh[0], cols);
        EXPECT_TRUE(std::equal(r2.begin(), r2.end(), r.begin()));
      }
    }
}

// Squares around the short ones' bounds (32 digits in words, 64 by
// halves), the column blocks and past the longest operand they take.
TEST_P(DigitKernels, SchoolbookSquare) {
  for (uint32_t n : {1u, 2u, 31u, 32u, 33u, 64u, 65u, 80u, 97u, 128u, 2048u, 2049u})
    for (int s = 0; s < kShapes; ++s) {
      SCOPED_TRACE(where(n, s));
      const Digits a = operand(rng, n, s);
      std::unique_ptr<mpt::Z> za(val(a));
      mpt::Z want;
      mpz_mul(want, *za, *za);
      Digits r(2 * n + 1, 12345);
      set.sqr_schoolbook(r.data(), a.data(), n);
      EXPECT_EQ(dec(Digits(r.begin(), r.begin() + 2 * n)), dec(want));
      EXPECT_EQ(r[2 * n], 12345u);
    }
}

// ---- Vectors of 64-bit words ------------------------------------------------

using Words = std::vector<uint64_t>;

// n words: all ones (shape 0), all zeros (1), or the generator's bit runs
// packed into full words, so that carries run through stretches of ones.
Words words(mpt::Rng& rng, uint32_t n, int shape) {
  if (shape == 0) return Words(n, ~uint64_t{0});
  if (shape == 1) return Words(n, 0);
  const Digits d = rng.digits(64 * size_t{n} / 31 + 1);
  mpt::Z z;
  mpz_import(z, d.size(), -1, sizeof(mp_digit), 0, 1, d.data());
  Words w(n + 1);
  size_t count = 0;
  mpz_export(w.data(), &count, -1, sizeof(uint64_t), 0, 0, z);
  w.resize(n);
  return w;
}

const uint64_t kWordFactors[] = {0, 1, 3, 0xFFFFFFFF, uint64_t{1} << 32, 0x9E3779B97F4A7C15, uint64_t{1} << 63,
                                 ~uint64_t{0} - 1, ~uint64_t{0}};

TEST_F(DigitVector, WordsOf64Bits) {
  for (uint32_t n : {0u, 1u, 2u, 3u, 4u, 5u, 8u, 17u, 40u})
    for (int s = 0; s < 4; ++s)
      for (uint64_t d : kWordFactors) {
        SCOPED_TRACE(where(n, s, -1, d));
        const Words a = words(rng, n, s), acc = words(rng, n, (s + 1) % 4);
        mpt::Z za, zacc, want;
        mpz_import(za, n, -1, sizeof(uint64_t), 0, 0, a.data());
        mpz_import(zacc, n, -1, sizeof(uint64_t), 0, 0, acc.data());

        // mul_1, out of place and in place.
        Words c(n);
        const uint64_t top = digit::w64::mul_1(c.data(), a.data(), n, d);
        mpz_mul_ui(want, za, d);
        EXPECT_EQ(dec(c, top), dec(want));
        Words x = a;
        EXPECT_EQ(digit::w64::mul_1(x.data(), x.data(), n, d), top);
        EXPECT_EQ(x, c);

        // mul_4 by d and three other factors, the product in n + 4 words.
        const uint64_t f[4] = {d | 1, ~uint64_t{0}, d ^ 0x5555555555555555, 7};
        x = a;
        x.resize(n + 4, 0xDEADBEEF);  // the four words on top are written, not read
        digit::w64::mul_4(x.data(), n, f);
        mpz_set(want, za);
        for (uint64_t fi : f) mpz_mul_ui(want, want, fi);
        EXPECT_EQ(dec(x), dec(want));

        // submul_1: the borrow is at most d.
        c = acc;
        const uint64_t borrow = digit::w64::submul_1(c.data(), a.data(), n, d);
        mpz_set(want, zacc);
        mpz_submul_ui(want, za, d);
        EXPECT_EQ(dec(c, 0, borrow), dec(want));
        EXPECT_LE(borrow, d);

        // sub_1 of a full word, out of place and in place.
        c.assign(n, 0);
        const uint64_t b1 = digit::w64::sub_1(c.data(), a.data(), n, d);
        mpz_sub_ui(want, za, d);
        EXPECT_EQ(dec(c, 0, b1), dec(want));
        EXPECT_EQ(b1, n == 0 ? d : (mpz_cmp_ui(za.z, d) < 0 ? 1u : 0u));
        x = a;
        EXPECT_EQ(digit::w64::sub_1(x.data(), x.data(), n, d), b1);
        EXPECT_EQ(x, c);

        // divexact_1 by the odd d | 1 undoes a product by it, out of place
        // and in place; inverse gives d's inverse modulo 2^64.
        const uint64_t odd = d | 1;
        EXPECT_EQ(odd * word_inverse(odd), 1u);
        Words prod(n + 1);
        prod[n] = digit::w64::mul_1(prod.data(), a.data(), n, odd);
        Words quot(n + 1);
        digit::w64::divexact_1(quot.data(), prod.data(), n + 1, odd);
        Words expect = a;
        expect.push_back(0);
        EXPECT_EQ(quot, expect);
        digit::w64::divexact_1(prod.data(), prod.data(), n + 1, odd);
        EXPECT_EQ(prod, expect);
      }
}

// Each kernel of w64::submul_1 at every length up to 40 (each remainder of
// the assembly's four-word steps several times over), with all-ones and
// all-zero words against each other so that the borrow and the carry word run
// at their largest, and with the words next to c left as they were.
TEST_P(DigitKernels, WordSubmul) {
  constexpr uint64_t kGuard = 0x0123456789ABCDEF;
  for (uint32_t n = 0; n <= 40; ++n)
    for (int sa = 0; sa < 4; ++sa)
      for (int sc = 0; sc < 4; ++sc)
        for (uint64_t d : kWordFactors) {
          SCOPED_TRACE(where(n, sa, sc, d));
          const Words a = words(rng, n, sa), acc = words(rng, n, sc);
          mpt::Z za, want;
          mpz_import(za, n, -1, sizeof(uint64_t), 0, 0, a.data());
          mpz_import(want, n, -1, sizeof(uint64_t), 0, 0, acc.data());
          mpz_submul_ui(want, za, d);
          Words c(n + 2, kGuard);
          std::copy(acc.begin(), acc.end(), c.begin() + 1);
          const uint64_t borrow = set.w64_submul_1(c.data() + 1, a.data(), n, d);
          EXPECT_EQ(c.front(), kGuard);
          EXPECT_EQ(c.back(), kGuard);
          EXPECT_EQ(dec(Words(c.begin() + 1, c.end() - 1), 0, borrow), dec(want));
          EXPECT_LE(borrow, d);
        }
}

// ---- The folds of the remainder by a digit or a word ------------------------

// Each set's folds against the portable set's and the sum itself, with
// digits and powers at their largest (shape 0) so that the halves of a digit
// fold reach their bound, which the remainder's reductions rely on. The
// halves themselves may differ between sets (the vector folds add the
// products in another order); their value may not.
TEST_P(DigitKernels, RemainderFolds) {
  if (set.fold == nullptr) GTEST_SKIP() << "the layer has no folds of its own";
  const mp_internal::div::fold_kernels& mine = *set.fold;
  const mp_internal::div::fold_kernels& portable = *digit::portable_set.fold;
  using u128 = unsigned __int128;
  const auto digit_value = [](mp_internal::div::fold_halves h) { return (u128{h.hi} << 32) + h.lo; };
  const auto word_value = [](mp_internal::div::fold_halves h) { return (u128{h.hi} << 64) | h.lo; };
  for (int sx = 0; sx < kShapes; ++sx)
    for (int sp = 0; sp < kShapes; ++sp) {
      SCOPED_TRACE(where(32, sx, sp));
      const Digits x = operand(rng, 32, sx), pd = operand(rng, 32, sp);
      const Words p(pd.begin(), pd.end()), pw = words(rng, 32, sp % 4);
      Words pl(32), ph(32);
      u128 sum16 = 0, sum32 = 0, words_sum = 0;
      for (uint32_t j = 0; j < 32; ++j) {
        pl[j] = pw[j] & 0xFFFFFFFF;
        ph[j] = pw[j] >> 32;
        (j < 16 ? sum16 : sum32) += u128{x[j]} * p[j];
        words_sum += u128{x[j]} * pw[j];
      }
      sum32 += sum16;
      for (const auto& [fold, digits, want] : {std::tuple{mine.digits_16, portable.digits_16, sum16},
                                               std::tuple{mine.digits_32, portable.digits_32, sum32}}) {
        const mp_internal::div::fold_halves h = fold(x.data(), p.data());
        EXPECT_LT(h.hi, uint64_t{1} << 35);
        EXPECT_LT(h.lo, uint64_t{1} << 35);
        EXPECT_TRUE(digit_value(h) == want);
        EXPECT_TRUE(digit_value(h) == digit_value(digits(x.data(), p.data())));
      }
      const mp_internal::div::fold_halves w = mine.words_32(x.data(), pl.data(), ph.data());
      EXPECT_TRUE(word_value(w) == words_sum);
      EXPECT_TRUE(word_value(w) == word_value(portable.words_32(x.data(), pl.data(), ph.data())));
    }
}

}  // namespace
