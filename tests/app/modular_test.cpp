// The modular method: B(n) mod p by both forms of the sum against the exact
// values; the reconstruction at the limits of its product tree; whole values
// against the tangent and zeta methods, on any number of threads; faults in a
// residue and in a written text caught by the checks.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bernoulli_mod_p.h"
#include "bernoulli_modular.h"
#include "command_runner.h"
#include "mp/integer.h"
#include "mp/mp_base.h"
#include "mp/mp_prime.h"
#include "report.h"
#include "tangent_table.h"

namespace {

using mp::integer;

// The exact values B(2k) = num[k] / den[k] for k <= m from the tangent numbers.
struct exact_table {
  std::vector<integer> num, den;
  explicit exact_table(int32_t m) : num(static_cast<size_t>(m) + 1), den(static_cast<size_t>(m) + 1) {
    std::vector<integer> t;
    bz::op_counts counts;
    bz::tangent_numbers(m, t, [](int32_t) {}, counts);
    for (int32_t k = 1; k <= m; ++k) bz::bernoulli_from_tangent(k, t[k].raw(), num[k].raw(), den[k].raw(), counts);
  }
  // B(n) mod p, for p not dividing the denominator.
  uint32_t residue(int32_t n, uint32_t p) const {
    mp_digit rn = 0, rd = 0;
    mp_div_d(num[n / 2].raw(), p, nullptr, rn);
    mp_div_d(den[n / 2].raw(), p, nullptr, rd);
    return bz::mul_mod(bz::signed_residue(rn, num[n / 2].sign() < 0, p), bz::inverse_mod(rd, p), p);
  }
};

const exact_table& exact() {
  static const exact_table table(1500);
  return table;
}

uint32_t residue(const integer& x, uint32_t p) {
  mp_digit r = 0;
  mp_div_d(x.raw(), p, nullptr, r);
  return bz::signed_residue(r, x.sign() < 0, p);
}

// ---- The residues ---------------------------------------------------------------

// Every prime 5 <= p < 400 against every even n <= 300 that it serves: primes
// below n + 1 and just above it, p - 1 next to a divisor of n, p dividing n,
// and the orders of 2 that send the fast form to many cosets (2 of order 5 mod
// 31, 8 mod 17, 9 mod 73, 16 mod 257) or to the plain form (2^n = 1).
TEST(ModularResidue, BothFormsAgreeWithTheExactValuesForSmallPrimes) {
  const exact_table& ex = exact();
  int32_t cases = 0;
  for (uint32_t p = 5; p < 400; p += 2) {
    if (!is_prime32(p)) continue;
    for (int32_t n = 2; n <= 300; n += 2) {
      if (n % (p - 1) == 0) continue;
      const uint32_t want = ex.residue(n, p);
      ASSERT_EQ(bz::bernoulli_residue(n, p), want) << "B(" << n << ") mod " << p;
      ASSERT_EQ(bz::bernoulli_residue_plain(n, p), want) << "B(" << n << ") mod " << p;
      ++cases;
    }
  }
  EXPECT_GT(cases, 10000);
}

// Larger primes, where the fast form runs whole blocks in both streams, with
// an odd and an even number of blocks and a partial one; primes where 2 has a
// small order (many cosets); the largest primes below the fast form's limit
// of 2^21 (2 of order p - 1 and (p - 1) / 2), and primes above it.
TEST(ModularResidue, BothFormsAgreeWithTheExactValuesForWordPrimes) {
  const exact_table& ex = exact();
  const std::vector<uint32_t> primes = {1009,    8191,    65537,   65539,   131071,
                                        524287,  999983,  2097143, 2097133, 3020401};
  for (const uint32_t p : primes) {
    ASSERT_TRUE(is_prime32(p)) << p;
    for (const int32_t n : {2, 26, 1000, 2998, 3000}) {
      if (n % (p - 1) == 0) continue;
      const uint32_t want = ex.residue(n, p);
      EXPECT_EQ(bz::bernoulli_residue(n, p), want) << "B(" << n << ") mod " << p;
      EXPECT_EQ(bz::bernoulli_residue_plain(n, p), want) << "B(" << n << ") mod " << p;
    }
  }
}

// Indices far above the primes: the two forms agree with each other and with
// Voronoi's congruence with a = 2 (bernoulli_mod_p.h) where that applies.
TEST(ModularResidue, FormsAgreeForLargeIndices) {
  for (const uint32_t p : {10007u, 100003u, 700001u}) {
    for (const int32_t n : {20000, 40000, 60000, 80000, 82618}) {
      if (n % (p - 1) == 0) continue;
      const uint32_t fast = bz::bernoulli_residue(n, p);
      EXPECT_EQ(bz::bernoulli_residue_plain(n, p), fast) << "B(" << n << ") mod " << p;
      if (p == 10007) {
        EXPECT_EQ(bz::bernoulli_mod_p(n, p), fast) << "B(" << n << ") mod " << p;
      }
    }
  }
}

TEST(ModularResidue, RefusesPrimesThatDoNotServe) {
  EXPECT_THROW(bz::bernoulli_residue(12, 13), std::invalid_argument);  // 12 | 12
  EXPECT_THROW(bz::bernoulli_residue(12, 3), std::invalid_argument);
  EXPECT_THROW(bz::bernoulli_residue(11, 101), std::invalid_argument);
  EXPECT_THROW(bz::bernoulli_residue_plain(40, 41), std::invalid_argument);
}

// ---- The reconstruction -----------------------------------------------------------

// x from its residues: one prime, two, a lone node at every level (odd
// counts), all the primes of B(20000); values at the ends of the symmetric
// range, at a product of the primes and at zero; on one, two and three threads.
TEST(ModularCrt, ReconstructsAtTheLimitsOfTheTree) {
  std::mt19937_64 rng(7);
  const std::vector<uint32_t> all = bz::modular_primes(20000);
  for (const size_t count : {size_t{1}, size_t{2}, size_t{3}, size_t{5}, size_t{1000}, size_t{1025}, all.size()}) {
    SCOPED_TRACE(count);
    const std::vector<uint32_t> primes(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(count));
    integer m = 1, part = 1;
    for (size_t i = 0; i < count; ++i) {
      m *= integer(primes[i]);
      if (i < (count + 1) / 2) part *= integer(primes[i]);
    }
    const integer half = (m - 1) >> 1;  // M is odd: the range is -half..half
    integer random = 0;
    for (int32_t i = 0; i < m.bit_length() / 64 + 1; ++i) random = (random << 64) + integer(rng());
    random = random % m - half;
    std::vector<integer> values = {0, 1, -1, half, -half, random};
    if (count > 1) {  // at a product of primes: of the first half, of all but the last
      for (const integer& y : {part, m / integer(primes.back())}) {
        values.push_back(y);
        values.push_back(-y);
      }
    }
    for (const integer& x : values) {
      std::vector<uint32_t> res;
      for (const uint32_t p : primes) res.push_back(residue(x, p));
      for (const int32_t threads : {1, 2, 3}) {
        EXPECT_TRUE(bz::crt_symmetric(primes, res, threads) == x) << "threads " << threads;
      }
    }
  }
  EXPECT_THROW(bz::crt_symmetric({}, {}), std::invalid_argument);
  EXPECT_THROW(bz::crt_symmetric({5, 7}, {1}), std::invalid_argument);
}

// The primes serve (p - 1 does not divide n), and their product passes twice
// the bound, which the numerator itself meets.
TEST(ModularCrt, PrimesCoverTwiceTheNumerator) {
  const exact_table& ex = exact();
  for (const int32_t n : {2, 4, 12, 60, 1000, 2520, 3000}) {
    SCOPED_TRACE(n);
    const std::vector<uint32_t> primes = bz::modular_primes(n);
    integer m = 1;
    for (const uint32_t p : primes) {
      EXPECT_NE(n % (p - 1), 0) << p;
      m *= integer(p);
    }
    const int32_t bound = bz::numerator_bound(n);
    EXPECT_GE(m.bit_length(), bound + 2);
    EXPECT_LE(ex.num[n / 2].bit_length(), bound);
    EXPECT_GE(ex.num[n / 2].bit_length(), bound - 3);
  }
  // At the top of the range the product and the sums above it fit the digit limit.
  integer m = 1;
  for (const uint32_t p : bz::modular_primes(bz::modular_max_upper)) mp_mul_d(m.raw(), p, m.raw());
  EXPECT_LE(m.bit_length() + 17, MP_MAXBIT);
}

// ---- Whole values -----------------------------------------------------------------

// Every even index up to 3000 by residues alone; the hybrid form from where
// it starts at every tenth index and the last few (a sample: every index
// would add half as much time again); odd indices; the range.
TEST(ModularValue, SameAsTheTangentMethodUpTo3000) {
  const exact_table& ex = exact();
  for (int32_t n = 2; n <= 3000; n += 2) {
    for (const bz::modular_form form : {bz::modular_form::residues, bz::modular_form::hybrid}) {
      if (form == bz::modular_form::hybrid && (bz::plan_hybrid(n).precision == 0 || (n % 20 != 0 && n < 2990)))
        continue;
      const bz::modular_value v = bz::bernoulli_modular(n, 2, form);
      ASSERT_TRUE(v.numerator == ex.num[n / 2]) << "B(" << n << ")";
      ASSERT_TRUE(v.denominator == ex.den[n / 2]) << "B(" << n << ")";
    }
  }
  EXPECT_GT(bz::plan_hybrid(3000).precision, 0);
  for (const int32_t n : {3, 7, 3001}) {
    const bz::modular_value v = bz::bernoulli_modular(n, 1);
    EXPECT_TRUE(v.numerator.is_zero());
    EXPECT_TRUE(v.denominator == integer(1));
  }
  EXPECT_THROW(bz::bernoulli_modular(1, 1), std::invalid_argument);
  EXPECT_THROW(bz::bernoulli_modular(bz::modular_max_upper + 1, 1), std::invalid_argument);
}

// Large indices against the zeta method's plain output, both forms, and
// thread counts 1, 2, 3 and 64 giving the same value.
TEST(ModularValue, SameAsTheZetaMethodForLargeIndices) {
  for (const int32_t n : {10000, 20000}) {
    SCOPED_TRACE(n);
    const bzt::outcome z = bzt::command({"--method=zeta", "--format=plain", "-q", std::to_string(n)});
    ASSERT_EQ(z.status, 0);
    for (const bz::modular_form form : {bz::modular_form::residues, bz::modular_form::hybrid}) {
      for (const int32_t threads : {1, 2, 3, 64}) {
        const bz::modular_value v = bz::bernoulli_modular(n, threads, form);
        const std::string text =
            "B(" + std::to_string(n) + ") = " + v.numerator.to_string() + "/" + v.denominator.to_string() + "\n";
        EXPECT_TRUE(text == z.out) << "threads " << threads;
      }
    }
  }
}

// The top of the range, where the primes' product and the sums above it come
// within a few hundred bits of the digit limit: both forms, the same value,
// and its text passes the text check.
TEST(ModularValue, BothFormsAgreeAtTheTopOfTheRange) {
  const int32_t n = bz::modular_max_upper;
  const bz::modular_value a = bz::bernoulli_modular(n, 2, bz::modular_form::residues);
  const bz::modular_value b = bz::bernoulli_modular(n, 2, bz::modular_form::hybrid);
  EXPECT_TRUE(a.numerator == b.numerator);
  EXPECT_TRUE(a.denominator == b.denominator);
  EXPECT_EQ(a.denominator.to_string(), "495714");  // 2 * 3 * 82619, the divisors 1, 2 and 82618
  EXPECT_GT(a.numerator.bit_length(), bz::numerator_bound(n) - 4);
  EXPECT_NO_THROW(bz::check_decimal_text(n, a.numerator.to_string(), a.numerator.raw()));
}

// ---- The checks ---------------------------------------------------------------------

// A fault in one residue, of the smallest prime, the largest or one between:
// internal_error naming the value, nothing returned.
TEST(ModularCheck, FaultInOneResidueIsCaught) {
  static uint32_t target;
  bz::modular_residue_hook = [](int32_t, uint32_t p, uint32_t& r) {
    if (p == target) r = r + 1 == p ? 0 : r + 1;
  };
  for (const int32_t n : {100, 5000}) {
    for (const bz::modular_form form : {bz::modular_form::residues, bz::modular_form::hybrid}) {
      const std::vector<uint32_t> primes = bz::modular_primes(n, bz::plan_hybrid(n).prime_bits);
      for (const uint32_t p : {primes.front(), primes[primes.size() / 2], primes.back()}) {
        target = p;
        try {
          bz::bernoulli_modular(n, 2, form);
          ADD_FAILURE() << "B(" << n << ") with a fault mod " << p << " passed";
        } catch (const bz::internal_error& e) {
          EXPECT_TRUE(std::string(e.what()).starts_with("internal error: B(" + std::to_string(n) + ") "))
              << e.what();
        }
      }
    }
  }
  bz::modular_residue_hook = nullptr;
  EXPECT_NO_THROW(bz::bernoulli_modular(5000, 2, bz::modular_form::hybrid));
}

// The check of a numerator found another way: the right one passes, one
// unit off or the wrong sign fails, naming the index.
TEST(ModularCheck, NumeratorCheckByResidues) {
  const exact_table& ex = exact();
  for (const int32_t n : {12, 1000, 3000}) {
    SCOPED_TRACE(n);
    const integer& num = ex.num[static_cast<size_t>(n / 2)];
    EXPECT_NO_THROW(bz::check_numerator_by_residues(n, num.raw(), 1u << 17));
    for (const integer& wrong : {num + integer(1), -num}) {
      try {
        bz::check_numerator_by_residues(n, wrong.raw(), 1u << 17);
        ADD_FAILURE() << "passed";
      } catch (const bz::internal_error& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with("internal error: B(" + std::to_string(n) + ") fails the check modulo "))
            << e.what();
      }
    }
  }
}

// The text check: the plain and the grouped text pass; a changed, dropped,
// added or exchanged digit and a changed sign are caught.
TEST(ModularCheck, DecimalTextCheckCatchesAFaultInTheText) {
  const exact_table& ex = exact();
  const integer& x = ex.num[1500];  // B(3000), negative
  const std::string text = x.to_string();
  EXPECT_NO_THROW(bz::check_decimal_text(3000, text, x.raw()));
  EXPECT_NO_THROW(bz::check_decimal_text(3000, bz::group_digits(text), x.raw()));
  EXPECT_NO_THROW(bz::check_decimal_text(2, "1", integer(1).raw()));
  EXPECT_NO_THROW(bz::check_decimal_text(3, "0", integer(0).raw()));
  std::vector<std::string> wrong;
  std::string s = text;
  s[text.size() / 2] = s[text.size() / 2] == '9' ? '0' : s[text.size() / 2] + 1;
  wrong.push_back(s);
  wrong.push_back(text.substr(0, text.size() - 1));
  wrong.push_back(text + "0");
  wrong.push_back(text.substr(1));  // the sign lost
  s = text;
  for (size_t i = 1; i + 1 < s.size(); ++i)
    if (s[i] != s[i + 1]) {
      std::swap(s[i], s[i + 1]);
      break;
    }
  wrong.push_back(s);
  wrong.push_back(text.substr(0, 100) + "x" + text.substr(100));
  wrong.push_back("");
  wrong.push_back("-");
  for (const std::string& w : wrong) {
    try {
      bz::check_decimal_text(3000, w, x.raw());
      ADD_FAILURE() << "passed: " << w.substr(0, 40);
    } catch (const bz::internal_error& e) {
      EXPECT_TRUE(std::string(e.what()).starts_with("internal error: B(3000) was written as a text ")) << e.what();
    }
  }
  // Horner's rule against the library's division, at the lengths around nine
  // digits, for both signs.
  std::mt19937_64 rng(3);
  for (int32_t digits = 1; digits < 40; ++digits) {
    std::string t(static_cast<size_t>(digits), '0');
    for (char& c : t) c = static_cast<char>('0' + rng() % 10);
    t[0] = static_cast<char>('1' + rng() % 9);
    for (const std::string& signed_t : {t, "-" + t}) {
      const integer prime(std::to_string(bz::text_check_prime));
      integer r = integer(signed_t) % prime;
      if (r.sign() < 0) r += prime;
      EXPECT_EQ(bz::decimal_text_mod(signed_t), std::stoull(r.to_string())) << signed_t;
    }
  }
}

}  // namespace
