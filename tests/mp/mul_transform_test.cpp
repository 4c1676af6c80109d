// The transform product against GMP: at the top level on shapes around each
// transform length (a total of 2^k digits and one more), with the largest
// coefficients (all-ones digits), long zero runs, unbalanced shapes whose
// long operand has whole pieces of zero digits, at the digit limit; through
// the choice of method around its cutoffs; its allocation failures; and the
// processor's kernels word for word against the plain ones.
#include <algorithm>
#include <string>

#include "cutoff_guard.h"
#include "digit_kernels.h"
#include "mul_engine.h"
#include "mul_method_counts.h"
#include "mul_test_util.h"
#include "mul_transform.h"

namespace {

using mpt::Int;
using mpt::Z;
using mult::same;

void gmp_mul(const mp_int& a, const mp_int& b, mpz_ptr z) {
  Z za, zb;
  mpt::to_mpz(a, za);
  mpt::to_mpz(b, zb);
  mpz_mul(z, za, zb);
  mpz_abs(z, z);
}

std::string shape(const mp_int& a, const mp_int& b) {
  return std::to_string(a.used) + "x" + std::to_string(b.used);
}

// a·b and a² by the transform at the top level, against GMP.
::testing::AssertionResult transform_matches(const mp_int& a, const mp_int& b, const std::string& what) {
  Z want;
  gmp_mul(a, b, want);
  Int c;
  s_mp_mul_recursive(a, b, c, mp_internal::mul::method::transform);
  ::testing::AssertionResult r = same(c, want, [&] { return "transform " + what + " " + shape(a, b); });
  if (!r || 2 * size_t{a.used} > MP_MAXDIGITS) return r;
  gmp_mul(a, a, want);
  s_mp_sqr_by(a, c, mp_internal::mul::method::transform);
  return same(c, want, [&] { return "transform square " + what + " of " + std::to_string(a.used); });
}

// Totals of 2^k and 3·2^k digits and one more (the next transform length),
// balanced and not, both ways round, from the shortest transform to the
// longest.
TEST(TransformDiff, AroundEveryLength) {
  mpt::Rng rng(20261220);
  const size_t shapes[][2] = {{1, 1},       {2, 9},         {31, 33},       {32, 32},     {32, 33},
                              {64, 64},     {64, 65},       {96, 96},       {96, 97},     {100, 28},
                              {128, 128},   {128, 129},     {255, 257},     {512, 512},   {512, 513},
                              {1000, 1048}, {1024, 1025},   {1536, 1536},   {1536, 1537}, {2048, 2048},
                              {2048, 2049}, {4096, 4096},   {4095, 4098},   {6144, 6145}, {8192, 8192},
                              {8192, 8193}, {12288, 12288}, {12288, 12289}, {16384, 16256}, {16320, 16320}};
  for (const auto& s : shapes) {
    Int a, b;
    rng.fill(a, s[0]);
    rng.fill(b, s[1]);
    ASSERT_TRUE(transform_matches(a, b, "random"));
    ASSERT_TRUE(transform_matches(b, a, "random"));
  }
}

// Products just past a transform length take that length and the short
// product of their excess (a·b = W + Q·X − Q): excesses of one digit to a
// quarter of the length past 1024, 1536, 2048 and 3072 digits, random, all
// ones (the largest Q), low digits zero (a short product of zero), and
// products that are multiples of X − 1, whose residue W is zero.
TEST(TransformDiff, ShorterThanTheProduct) {
  mpt::Rng rng(20261228);
  const size_t shapes[][2] = {{1025, 1024}, {1030, 1030}, {1100, 1100}, {1200, 1200}, {1279, 1280},
                              {1537, 1536}, {1600, 1700}, {1800, 1800}, {2049, 2048}, {2300, 2200},
                              {2500, 2600}, {3073, 3072}, {3500, 3400}, {1400, 800}, {1900, 700}};
  for (const auto& s : shapes) {
    Int a, b;
    rng.fill(a, s[0]);
    rng.fill(b, s[1]);
    ASSERT_TRUE(transform_matches(a, b, "random"));
    ASSERT_TRUE(transform_matches(b, a, "random"));
    mpt::set_digits(a, std::vector<mp_digit>(s[0], MP_DIGIT_MASK));
    mpt::set_digits(b, std::vector<mp_digit>(s[1], MP_DIGIT_MASK));
    ASSERT_TRUE(transform_matches(a, b, "all ones"));
    std::vector<mp_digit> d = rng.digits(s[0]);
    std::fill(d.begin(), d.begin() + static_cast<long>(s[0] / 2), 0);
    mpt::set_digits(a, d);
    ASSERT_TRUE(transform_matches(a, b, "low half zero"));
  }
  for (const size_t h : {size_t{1024}, size_t{1536}, size_t{2048}}) {
    // (X^(1/2) + 1)·(X^(1/2) − 1)·k = (X − 1)·k for X = 2^(31·2h).
    std::vector<mp_digit> d(h + 1, 0);
    d[0] = d[h] = 1;
    Int a, b;
    mpt::set_digits(a, d);
    mpt::set_digits(b, std::vector<mp_digit>(h, MP_DIGIT_MASK));
    ASSERT_TRUE(transform_matches(a, b, "multiple of X - 1"));
    mpt::set_digits(b, std::vector<mp_digit>(h, MP_DIGIT_MASK - 1));
    ASSERT_TRUE(transform_matches(a, b, "near a multiple of X - 1"));
  }
}

// All-ones digits give every coefficient its largest value, up to
// 16320·(2^31 − 1)², close to 2^76: the bound the three primes must exceed.
TEST(TransformDiff, AllOnesDigits) {
  const size_t shapes[][2] = {{64, 64}, {1000, 1000}, {4096, 4096}, {16384, 16256}, {16320, 16320}, {3000, 20000}};
  for (const auto& s : shapes) {
    Int a, b;
    mpt::set_digits(a, std::vector<mp_digit>(s[0], MP_DIGIT_MASK));
    mpt::set_digits(b, std::vector<mp_digit>(s[1], MP_DIGIT_MASK));
    ASSERT_TRUE(transform_matches(a, b, "all ones"));
  }
}

// Operands with long runs of zero digits, and a long operand against a short
// one (cut into pieces) whose middle is zero over more than any piece's
// length, so that whole pieces are empty; its ends too.
TEST(TransformDiff, ZeroRunsAndEmptyPieces) {
  mpt::Rng rng(20261221);
  auto with_zeros = [&](size_t n, size_t from, size_t to) {
    std::vector<mp_digit> d = rng.digits(n);
    std::fill(d.begin() + static_cast<long>(from), d.begin() + static_cast<long>(to), 0);
    Int x;
    mpt::set_digits(x, d);
    return x;
  };
  const struct {
    size_t an, from, to, bn;
  } cases[] = {
      {4000, 1000, 3000, 4000}, {4000, 1, 3999, 3000}, {15000, 3000, 12000, 1000}, {15000, 0, 14000, 1000},
      {20000, 2100, 19000, 600}, {30000, 500, 29990, 2000}, {9000, 4000, 8999, 100},
  };
  for (const auto& c : cases) {
    const Int a = with_zeros(c.an, c.from, c.to);
    Int b;
    rng.fill(b, c.bn);
    ASSERT_TRUE(transform_matches(b, a, "zero run"));
    ASSERT_TRUE(transform_matches(a, b, "zero run"));
    const Int z = with_zeros(c.bn, c.bn / 4, c.bn - 1);
    ASSERT_TRUE(transform_matches(a, z, "zero runs in both"));
  }
}

// Unbalanced shapes of random lengths: pieces of every length the choice of
// the transform length gives.
TEST(TransformDiff, Unbalanced) {
  mpt::Rng rng(20261222);
  for (int iter = 0; iter < 40; ++iter) {
    const size_t bn = 1 + rng.below(iter % 2 == 0 ? 300 : 4000);
    const size_t an = bn + rng.below(static_cast<uint32_t>(std::min<size_t>(32640 - 2 * bn, 12 * bn)));
    Int a, b;
    rng.fill(a, an);
    rng.fill(b, bn);
    ASSERT_TRUE(transform_matches(a, b, "unbalanced #" + std::to_string(iter)));
  }
}

// Through mp_mul and mp_sqr: the transform from its cutoffs on (low ones and
// the tuned one of this kernel set), and not below, except for shapes of 1:4
// or more from half the cutoff; unbalanced shapes take it before the slicing;
// the products below it (Toom-4 and the rest) reach it as sub-products.
TEST(TransformDiff, ChosenFromItsCutoffs) {
  mpt::Rng rng(20261223);
  const mpt::cutoff_guard saved;
  mp_set_tuned_cutoffs();
  const uint16_t tuned = mp_transform_mul_cutoff;
  ASSERT_LT(tuned, mp_never);
  for (const uint16_t cut : {uint16_t{100}, uint16_t{700}, tuned}) {
    mp_transform_mul_cutoff = cut;
    mp_transform_sqr_cutoff = static_cast<uint16_t>(cut + 10);
    for (size_t mn : {size_t{cut} / 2 - 1, size_t{cut} / 2, size_t{cut} - 1, size_t{cut}, size_t{cut} + 1,
                      size_t{cut} + 11}) {
      for (size_t mx : {mn, mn + 7, 2 * mn, 4 * mn - 1, 4 * mn, 9 * mn + 5}) {
        Int a, b, c;
        rng.fill(a, mn);
        rng.fill(b, mx);
        Z want;
        gmp_mul(a, b, want);
        if (a.v.sign != b.v.sign) mpz_neg(want, want);
        mp_mul_methods() = {};
        mp_mul(b, a, c);
        EXPECT_TRUE(same(c, want, [&] { return "mp_mul " + shape(b, a) + " cutoff " + std::to_string(cut); }));
        const bool chosen = mn >= cut || (mx >= 4 * mn && mn >= cut / 2);
        EXPECT_EQ(mp_mul_methods().transform, chosen ? 1u : 0u) << shape(b, a) << " cutoff " << cut;
      }
      Int a, s;
      rng.fill(a, mn);
      Z want;
      gmp_mul(a, a, want);
      mp_mul_methods() = {};
      mp_sqr(a, s);
      EXPECT_TRUE(same(s, want, [&] { return "mp_sqr " + std::to_string(mn); }));
      EXPECT_EQ(mp_mul_methods().sqr_transform, mn >= size_t{cut} + 10 ? 1u : 0u) << mn;
    }
    // Toom-4 over pieces at the transform's cutoff (no zero digit, so that
    // no piece is shorter than its share).
    Int a, b, c;
    for (Int* x : {&a, &b}) {
      std::vector<mp_digit> d(4 * size_t{cut} + 3);
      for (auto& v : d) v = (static_cast<mp_digit>(rng.next()) & MP_DIGIT_MASK) | 1;
      mpt::set_digits(*x, d);
    }
    Z want;
    mp_mul_methods() = {};
    s_mp_mul_recursive(a, b, c, mp_internal::mul::method::toom4);
    gmp_mul(a, b, want);
    EXPECT_TRUE(same(c, want, [&] { return "Toom-4 over transforms " + shape(a, b); }));
    EXPECT_EQ(mp_mul_methods().transform, 7u);
  }
}

// At the digit limit: the products of two halves and a square of half the
// limit fit; one digit more is refused as before, with the message the
// method before the transform raised, and a shape the slicing would take
// near the limit goes there as before.
TEST(TransformDiff, DigitLimit) {
  const mpt::cutoff_guard saved;
  mp_set_tuned_cutoffs();
  mp_transform_mul_cutoff = mp_transform_sqr_cutoff = 1000;
  mpt::Rng rng(20261224);
  Int x, y, q;
  rng.fill(x, 16320);
  rng.fill(y, 16320);
  ASSERT_TRUE(transform_matches(x, y, "at the limit"));
  mp_mul(x, y, q);
  Z want;
  gmp_mul(x, y, want);
  if (x.v.sign != y.v.sign) mpz_neg(want, want);
  EXPECT_TRUE(same(q, want, [] { return "16320 x 16320"; }));
  mp_lshd(y, 1);
  Int r;
  try {
    mp_mul(x, y, r);
    ADD_FAILURE() << "16320 x 16321: no exception";
  } catch (const MPXMaxDigits& e) {
    EXPECT_STREQ(e.what(), "mp_grow");
  }
  Int big;
  rng.fill(big, 16321);
  try {
    mp_sqr(big, r);
    ADD_FAILURE() << "square of 16321: no exception";
  } catch (const MPXMaxDigits& e) {
    EXPECT_STREQ(e.what(), "mp_grow");
  }
  // A 1:30 shape: the product of the longest such operands, and one digit
  // more, which fails as it does without the transform.
  Int s, l, p;
  rng.fill(s, 1050);
  rng.fill(l, 31590);
  mp_mul(s, l, p);
  gmp_mul(s, l, want);
  if (s.v.sign != l.v.sign) mpz_neg(want, want);
  EXPECT_TRUE(same(p, want, [] { return "1050 x 31590"; }));
  mp_lshd(l, 1);
  std::string with, without;
  for (const uint16_t cut : {uint16_t{1000}, mp_never}) {
    mp_transform_mul_cutoff = cut;
    Int t;
    try {
      mp_mul(s, l, t);
      ADD_FAILURE() << "1050 x 31591: no exception";
    } catch (const MPXMaxDigits& e) {
      (cut == mp_never ? without : with) = e.what();
    }
  }
  EXPECT_EQ(with, without);
}

// Every allocation of a transform product made to fail in turn: MPXMemory,
// nothing leaked, the operands unchanged.
TEST(TransformDiff, FailedAllocationLeaksNothing) {
  const mpt::cutoff_guard saved;
  mp_transform_mul_cutoff = mp_transform_sqr_cutoff = 100;
  const size_t shapes[][2] = {{100, 100}, {150, 2100}, {3000, 3000}};
  mpt::Rng rng(20261225);
  for (const auto& s : shapes) {
    Int a, b;
    rng.fill(a, s[0]);
    rng.fill(b, s[1]);
    Int a0(a), b0(b);
    Z want;
    gmp_mul(a, b, want);
    if (a.v.sign != b.v.sign) mpz_neg(want, want);
    ASSERT_NO_FATAL_FAILURE(mult::fail_each_allocation_in_turn(
        std::to_string(s[0]) + "x" + std::to_string(s[1]), want, [&](mp_int& c) { mp_mul(a, b, c); },
        [&](const std::string& what) {
          EXPECT_EQ(mp_cmp(a, a0), 0) << what;
          EXPECT_EQ(mp_cmp(b, b0), 0) << what;
        }));
  }
}

// The roots kept between products, released and made again, and made for a
// longer transform after shorter ones.
TEST(TransformDiff, RootsReleasedAndGrown) {
  mpt::Rng rng(20261226);
  for (size_t n : {100, 3000, 100, 9000}) {
    mp_mul_release_cache();
    Int a, b;
    rng.fill(a, n);
    rng.fill(b, n + 1);
    ASSERT_TRUE(transform_matches(a, b, "after release"));
  }
  for (size_t n : {9000, 100, 5000}) {
    Int a, b;
    rng.fill(a, n);
    rng.fill(b, n);
    ASSERT_TRUE(transform_matches(a, b, "kept roots"));
  }
}

// The transform's kernels of every vector set the processor has (whatever
// MP_VECTOR_ISA allows) against the portable ones, word for word, on random
// words in the ranges each kernel takes, for every transform length.
class TransformKernel : public ::testing::TestWithParam<mp_vector_isa> {};

TEST_P(TransformKernel, MatchesPortableKernels) {
  const mp_internal::digit::kernel_set* set = mp_internal::digit::kernel_set_for(GetParam());
  if (set == nullptr) GTEST_SKIP() << "this processor has no such kernel set";
  const mp_internal::mul::ntt::kernels& fast = *set->transform;
  const mp_internal::mul::ntt::kernels& plain = mp_internal::mul::ntt::portable_kernels;
  mpt::Rng rng(20261227);
  mp_internal::mul::ntt::make_roots(32768);
  const uint32_t* fw[3];
  const uint32_t* iw[3];
  for (uint32_t i = 0; i < 3; ++i) {
    fw[i] = mp_internal::mul::ntt::forward_roots(i);
    iw[i] = mp_internal::mul::ntt::inverse_roots(i);
  }
  for (uint32_t n = mp_internal::mul::ntt::kMinLength; n <= 32768; n *= 2) {
    // The level of three of a transform of length 3n (up to 3·8192).
    if (n <= 8192) {
      for (uint32_t i = 0; i < 3; ++i) {
        const mp_internal::mul::ntt::prime& q = mp_internal::mul::ntt::kPrimes[i];
        std::vector<uint32_t> x(3 * n), y;
        for (auto& w : x) w = static_cast<uint32_t>(rng.next() % (2 * q.p));
        y = x;
        fast.forward3(x.data(), n, q, mp_internal::mul::ntt::radix3_roots_for(3 * n, i, false));
        plain.forward3(y.data(), n, q, mp_internal::mul::ntt::radix3_roots_for(3 * n, i, false));
        ASSERT_EQ(x, y) << "forward3, m=" << n << " prime " << i;
        fast.inverse3(x.data(), n, q, mp_internal::mul::ntt::radix3_roots_for(3 * n, i, true));
        plain.inverse3(y.data(), n, q, mp_internal::mul::ntt::radix3_roots_for(3 * n, i, true));
        ASSERT_EQ(x, y) << "inverse3, m=" << n << " prime " << i;
      }
    }
    for (uint32_t i = 0; i < 3; ++i) {
      const mp_internal::mul::ntt::prime& q = mp_internal::mul::ntt::kPrimes[i];
      std::vector<mp_digit> digits(n - 3);
      for (auto& d : digits) d = rng.coin() ? MP_DIGIT_MASK - rng.below(4) : static_cast<mp_digit>(rng.next()) & MP_DIGIT_MASK;
      std::vector<uint32_t> x(n), y(n), u(n), v(n);
      fast.load(x.data(), n, digits.data(), n - 3, q);
      plain.load(y.data(), n, digits.data(), n - 3, q);
      ASSERT_EQ(x, y) << "load, n=" << n << " prime " << i;
      fast.forward(x.data(), n, q, fw[i]);
      plain.forward(y.data(), n, q, fw[i]);
      ASSERT_EQ(x, y) << "forward, n=" << n << " prime " << i;
      for (uint32_t k = 0; k < n; ++k) u[k] = v[k] = static_cast<uint32_t>(rng.next() % (2 * q.p));
      fast.pointwise(x.data(), u.data(), n, q);
      plain.pointwise(y.data(), v.data(), n, q);
      ASSERT_EQ(x, y) << "pointwise, n=" << n << " prime " << i;
      fast.inverse(x.data(), n, q, iw[i]);
      plain.inverse(y.data(), n, q, iw[i]);
      ASSERT_EQ(x, y) << "inverse, n=" << n << " prime " << i;
    }
    std::vector<uint32_t> r[2][3];
    for (uint32_t i = 0; i < 3; ++i) {
      r[0][i].resize(n);
      for (auto& w : r[0][i]) w = static_cast<uint32_t>(rng.next() % (2 * mp_internal::mul::ntt::kPrimes[i].p));
      r[1][i] = r[0][i];
    }
    const mp_internal::mul::ntt::crt_constants k = mp_internal::mul::ntt::crt_constants_for(n);
    fast.crt(r[0][0].data(), r[0][1].data(), r[0][2].data(), n, k);
    plain.crt(r[1][0].data(), r[1][1].data(), r[1][2].data(), n, k);
    for (uint32_t i = 0; i < 3; ++i) ASSERT_EQ(r[0][i], r[1][i]) << "crt, n=" << n << " residue " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Sets, TransformKernel,
                         ::testing::Values(mp_vector_isa::avx2, mp_vector_isa::avx512),
                         [](const ::testing::TestParamInfo<mp_vector_isa>& info) {
                           return std::string(info.param == mp_vector_isa::avx2 ? "avx2" : "avx512");
                         });

}  // namespace
