// mp::integer against GMP: a table of expressions on random operands with
// long runs of one and zero bits, aliased forms (a = a * a, a -= a), moves and
// copies, construction from machine values, text in every radix and refused
// text, the library's exceptions passing through, and the allocations of the
// operators against those of the free functions they call.
#include "mp/integer.h"

#include <cctype>
#include <cstdlib>
#include <functional>
#include <iomanip>
#include <limits>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "radix_internal.h"
#include "storage.h"
#include "test_util.h"

namespace {

using mp::integer;

std::string dec(const integer& x) { return mpt::to_dec(x.raw()); }

// A random value of 0..max_digits digits with runs of equal bits, random sign.
integer random_integer(mpt::Rng& rng, uint32_t max_digits) {
  integer x;
  rng.fill(x.raw(), rng.below(max_digits + 1));
  return x;
}

// Sizes that cross the method cutoffs of products and divisions.
constexpr uint32_t kMaxDigits = 120;

// Every binary expression, for random a and b, equals GMP's result and leaves
// a valid record; the operands keep their values.
TEST(Integer, BinaryExpressionsAgainstGmp) {
  struct Case {
    const char* expr;
    std::function<integer(const integer&, const integer&)> ours;
    std::function<void(mpz_ptr, mpz_srcptr, mpz_srcptr)> gmp;
    bool divides = false;  // b must not be zero
  };
  const Case cases[] = {
      {"a + b", [](const integer& a, const integer& b) { return a + b; }, mpz_add},
      {"a - b", [](const integer& a, const integer& b) { return a - b; }, mpz_sub},
      {"a * b", [](const integer& a, const integer& b) { return a * b; }, mpz_mul},
      {"a / b", [](const integer& a, const integer& b) { return a / b; }, mpz_tdiv_q, true},
      {"a % b", [](const integer& a, const integer& b) { return a % b; }, mpz_tdiv_r, true},
      {"c = a; c += b", [](const integer& a, const integer& b) { integer c = a; return c += b; }, mpz_add},
      {"c = a; c -= b", [](const integer& a, const integer& b) { integer c = a; return c -= b; }, mpz_sub},
      {"c = a; c *= b", [](const integer& a, const integer& b) { integer c = a; return c *= b; }, mpz_mul},
      {"c = a; c /= b", [](const integer& a, const integer& b) { integer c = a; return c /= b; }, mpz_tdiv_q, true},
      {"c = a; c %= b", [](const integer& a, const integer& b) { integer c = a; return c %= b; }, mpz_tdiv_r, true},
      // Temporaries as operands take the operators that build in them.
      {"(a + 0) + b", [](const integer& a, const integer& b) { return integer(a) + b; }, mpz_add},
      {"a - (b + 0)", [](const integer& a, const integer& b) { return a - integer(b); }, mpz_sub},
      {"(a + 0) * (b + 0)", [](const integer& a, const integer& b) { return integer(a) * integer(b); }, mpz_mul},
      {"a * (b + 0)", [](const integer& a, const integer& b) { return a * integer(b); }, mpz_mul},
      {"(a + b) * (a - b) - a * a",
       [](const integer& a, const integer& b) { return (a + b) * (a - b) - a * a; },
       [](mpz_ptr r, mpz_srcptr, mpz_srcptr b) {
         mpz_mul(r, b, b);
         mpz_neg(r, r);
       }},
      {"gcd(a, b)", [](const integer& a, const integer& b) { return gcd(a, b); }, mpz_gcd},
  };
  mpt::Rng rng(14);
  for (const Case& t : cases) {
    SCOPED_TRACE(t.expr);
    for (int round = 0; round < 60; ++round) {
      const integer a = random_integer(rng, kMaxDigits);
      integer b = random_integer(rng, rng.coin() ? kMaxDigits : 3);
      if (t.divides && b.is_zero()) b = integer(7);
      mpt::Z za, zb, want;
      mpt::to_mpz(a.raw(), za);
      mpt::to_mpz(b.raw(), zb);
      t.gmp(want, za, zb);
      const integer got = t.ours(a, b);
      ASSERT_EQ(dec(got), mpt::to_dec(want.z)) << "a = " << a << "\nb = " << b;
      EXPECT_MP_VALID(got.raw());
      EXPECT_EQ(dec(a), mpt::to_dec(za.z));
      EXPECT_EQ(dec(b), mpt::to_dec(zb.z));
    }
  }
}

TEST(Integer, UnaryExpressionsAndQueriesAgainstGmp) {
  struct Case {
    const char* expr;
    std::function<integer(const integer&, uint32_t)> ours;
    std::function<void(mpz_ptr, mpz_srcptr, uint32_t)> gmp;
  };
  const Case cases[] = {
      {"-a", [](const integer& a, uint32_t) { return -a; }, [](mpz_ptr r, mpz_srcptr a, uint32_t) { mpz_neg(r, a); }},
      {"-(a + 0)", [](const integer& a, uint32_t) { return -integer(a); },
       [](mpz_ptr r, mpz_srcptr a, uint32_t) { mpz_neg(r, a); }},
      {"abs(a)", [](const integer& a, uint32_t) { return abs(a); }, [](mpz_ptr r, mpz_srcptr a, uint32_t) { mpz_abs(r, a); }},
      {"a << k", [](const integer& a, uint32_t k) { return a << static_cast<int32_t>(k); }, mpz_mul_2exp},
      {"a >> k (toward zero)", [](const integer& a, uint32_t k) { return a >> static_cast<int32_t>(k); },
       mpz_tdiv_q_2exp},
      {"c = a; c <<= k", [](const integer& a, uint32_t k) { integer c = a; return c <<= static_cast<int32_t>(k); },
       mpz_mul_2exp},
      {"c = a; c >>= k", [](const integer& a, uint32_t k) { integer c = a; return c >>= static_cast<int32_t>(k); },
       mpz_tdiv_q_2exp},
      {"pow(a, k % 9)", [](const integer& a, uint32_t k) { return pow(a, k % 9); },
       [](mpz_ptr r, mpz_srcptr a, uint32_t k) {
         mpz_pow_ui(r, a, k % 9);
         if (mpz_sgn(a) == 0) mpz_set_ui(r, 0);  // the library's 0^0 = 0
       }},
  };
  mpt::Rng rng(41);
  for (const Case& t : cases) {
    SCOPED_TRACE(t.expr);
    for (int round = 0; round < 80; ++round) {
      const integer a = random_integer(rng, rng.coin() ? kMaxDigits : 2);
      const uint32_t k = rng.below(4) == 0 ? rng.below(4) * 31 : rng.below(200);
      mpt::Z za, want;
      mpt::to_mpz(a.raw(), za);
      t.gmp(want, za, k);
      const integer got = t.ours(a, k);
      ASSERT_EQ(dec(got), mpt::to_dec(want.z)) << "a = " << a << ", k = " << k;
      EXPECT_MP_VALID(got.raw());
      EXPECT_EQ(dec(a), mpt::to_dec(za.z));
    }
  }
  for (int round = 0; round < 200; ++round) {
    const integer a = random_integer(rng, 40), b = random_integer(rng, 2);
    mpt::Z za, zb;
    mpt::to_mpz(a.raw(), za);
    mpt::to_mpz(b.raw(), zb);
    const int want = mpz_cmp(za, zb) < 0 ? -1 : mpz_cmp(za, zb) > 0 ? 1 : 0;
    EXPECT_EQ((a <=> b) < 0 ? -1 : (a <=> b) > 0 ? 1 : 0, want);
    EXPECT_EQ(a == b, want == 0);
    EXPECT_EQ(a != b, want != 0);
    EXPECT_EQ(a.sign(), mpz_sgn(za.z));
    EXPECT_EQ(a.is_zero(), mpz_sgn(za.z) == 0);
    EXPECT_EQ(a.bit_length(), mpz_sgn(za.z) == 0 ? 0 : static_cast<int32_t>(mpz_sizeinbase(za, 2)));
  }
}

// An integer used as operand and destination of one expression.
TEST(Integer, AliasedOperandsAgainstGmp) {
  struct Case {
    const char* expr;
    std::function<void(integer&)> ours;
    std::function<void(mpz_ptr)> gmp;
    bool divides = false;
  };
  const Case cases[] = {
      {"a = a * a", [](integer& a) { a = a * a; }, [](mpz_ptr z) { mpz_mul(z, z, z); }},
      {"a *= a", [](integer& a) { a *= a; }, [](mpz_ptr z) { mpz_mul(z, z, z); }},
      {"a += a", [](integer& a) { a += a; }, [](mpz_ptr z) { mpz_add(z, z, z); }},
      {"a -= a", [](integer& a) { a -= a; }, [](mpz_ptr z) { mpz_set_ui(z, 0); }},
      {"a = a - a", [](integer& a) { a = a - a; }, [](mpz_ptr z) { mpz_set_ui(z, 0); }},
      {"a /= a", [](integer& a) { a /= a; }, [](mpz_ptr z) { mpz_set_ui(z, 1); }, true},
      {"a %= a", [](integer& a) { a %= a; }, [](mpz_ptr z) { mpz_set_ui(z, 0); }, true},
      {"a = std::move(a) * a", [](integer& a) { a = std::move(a) * a; }, [](mpz_ptr z) { mpz_mul(z, z, z); }},
      {"a = a + std::move(a)", [](integer& a) { a = a + std::move(a); }, [](mpz_ptr z) { mpz_add(z, z, z); }},
      {"a = -std::move(a)", [](integer& a) { a = -std::move(a); }, [](mpz_ptr z) { mpz_neg(z, z); }},
      {"a = a", [](integer& a) {
         integer& self = a;
         a = self;
       },
       [](mpz_ptr) {}},
      {"a = std::move(a)", [](integer& a) {
         integer& self = a;
         a = std::move(self);
       },
       [](mpz_ptr) {}},
      {"a = gcd(a, a)", [](integer& a) { a = gcd(a, a); }, [](mpz_ptr z) { mpz_abs(z, z); }},
  };
  mpt::Rng rng(7);
  for (const Case& t : cases) {
    SCOPED_TRACE(t.expr);
    for (int round = 0; round < 40; ++round) {
      integer a = random_integer(rng, kMaxDigits);
      if (t.divides && a.is_zero()) a = integer(-3);
      mpt::Z want;
      mpt::to_mpz(a.raw(), want);
      t.gmp(want);
      t.ours(a);
      ASSERT_EQ(dec(a), mpt::to_dec(want.z));
      EXPECT_MP_VALID(a.raw());
    }
  }
}

TEST(Integer, FromMachineValues) {
  const int64_t i64min = std::numeric_limits<int64_t>::min();
  const int64_t i64max = std::numeric_limits<int64_t>::max();
  const uint64_t u64max = std::numeric_limits<uint64_t>::max();
  EXPECT_EQ(integer(i64min).to_string(), "-9223372036854775808");
  EXPECT_EQ(integer(i64max).to_string(), "9223372036854775807");
  EXPECT_EQ(integer(u64max).to_string(), "18446744073709551615");
  for (const int64_t v : {int64_t{0}, int64_t{1}, int64_t{-1}, int64_t{INT32_MIN}, int64_t{INT32_MAX},
                          int64_t{1} << 31, (int64_t{1} << 31) - 1, int64_t{1} << 62, -(int64_t{1} << 62),
                          (int64_t{1} << 62) - 1, i64min + 1}) {
    const integer x = v;
    EXPECT_EQ(x.to_string(), std::to_string(v));
    EXPECT_MP_VALID(x.raw());
  }
  for (const uint64_t v : {uint64_t{1} << 63, (uint64_t{1} << 63) + 1, uint64_t{3} << 62, u64max - 1})
    EXPECT_EQ(integer(v).to_string(), std::to_string(v));
  // Every built-in integer type converts, also in mixed expressions.
  EXPECT_EQ(integer(static_cast<signed char>(-128)).to_string(), "-128");
  EXPECT_EQ(integer(static_cast<unsigned short>(65535)).to_string(), "65535");
  EXPECT_EQ(integer(-7L).to_string(), "-7");
  const integer a = 10;
  EXPECT_EQ(a + 1, 11);
  EXPECT_EQ(2 * a, 20);
  EXPECT_EQ(-3 - a, -13);
  EXPECT_EQ(100 / a, 10u);
  EXPECT_TRUE(a > -1 && a < 11 && a >= 10 && a <= 10);
  EXPECT_EQ(integer(), 0);
  EXPECT_TRUE(integer().is_zero());
}

TEST(Integer, Binomial) {
  mpt::Z want;
  mpz_bin_uiui(want, 5001, 2500);
  EXPECT_EQ(dec(mp::binomial(5001, 2500)), mpt::to_dec(want.z));
  mpz_set_si(want, -5);
  mpz_bin_ui(want, want, 3);
  EXPECT_EQ(dec(mp::binomial(-5, 3)), mpt::to_dec(want.z));  // -35
  EXPECT_EQ(mp::binomial(10, -1), 0);
  EXPECT_EQ(mp::binomial(3, 5), 0);
}

// pow takes any 32-bit unsigned exponent: bases of magnitude 0 and 1 give
// their value, every other base exceeds the digit limit.
TEST(Integer, PowerBeyondSignedExponents) {
  EXPECT_EQ(pow(integer(-1), 3'000'000'001u), -1);
  EXPECT_EQ(pow(integer(-1), 3'000'000'000u), 1);
  EXPECT_EQ(pow(integer(1), 4'294'967'295u), 1);
  EXPECT_EQ(pow(integer(0), 4'294'967'295u), 0);
  EXPECT_EQ(pow(integer(0), 0), 0);  // the library's rule for a zero base
  EXPECT_EQ(pow(integer(5), 0), 1);
  EXPECT_THROW((void)pow(integer(2), 3'000'000'000u), MPXMaxDigits);
}

// The library's exceptions reach the caller unchanged.
TEST(Integer, LibraryExceptionsPassThrough) {
  struct Case {
    const char* expr;
    std::function<void()> run;
    const char* message;
  };
  const integer a = 12345, zero;
  const Case cases[] = {
      {"a / 0", [&] { (void)(a / zero); }, "mp_divrem: b=0"},
      {"a % 0", [&] { (void)(a % zero); }, "mp_divrem: b=0"},
      {"a /= 0", [&] { integer c = a; c /= zero; }, "mp_divrem: b=0"},
      {"a %= 0", [&] { integer c = a; c %= zero; }, "mp_divrem: b=0"},
      {"0 % 0", [&] { (void)(zero % zero); }, "mp_divrem: b=0"},
      {"a << (MP_MAXBIT + 1)", [&] { (void)(a << (MP_MAXBIT + 1)); }, "mp_shl: b>MP_MAXBIT"},
      {"a.to_string(37)", [&] { (void)a.to_string(37); }, "mp_radix_size: radix out of range"},
      {"a.to_string(1)", [&] { (void)a.to_string(1); }, "mp_radix_size: radix out of range"},
      {"a.to_string(65546)", [&] { (void)a.to_string(65546); }, "mp_radix_size: radix out of range"},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.expr);
    try {
      t.run();
      ADD_FAILURE() << "no exception";
    } catch (const MPXRange& e) {
      EXPECT_STREQ(e.what(), t.message);
    }
  }
  EXPECT_THROW((void)(integer(1) << (MP_MAXBIT - 1) << 1), MPXMaxDigits);
  integer c = 5;
  EXPECT_THROW(c /= zero, MPXRange);
  EXPECT_EQ(c, 5);  // the division refuses before writing
}

// While the thread's mp_error is set, the free functions return without doing
// anything: every operation of the value type that would call one raises
// MPXError naming itself instead of yielding zero or the old value, and leaves
// its operands as they were. What needs no library call still works.
TEST(Integer, RaisesWhileTheErrorStateIsSet) {
  constexpr int32_t kFailed = 1;
  integer a = 12345, b = -678, c = 9, t1 = 5, t2 = 6;
  struct Case {
    const char* op;
    std::function<void()> run;
  };
  const Case cases[] = {
      {"mp::integer(integer value)", [] { (void)integer(7); }},
      {"mp::integer(text)", [] { (void)integer("12"); }},
      {"mp::integer(const integer&)", [&] { integer copy(a); }},
      {"mp::integer::operator=", [&] { c = a; }},
      {"mp::integer::operator+=", [&] { c += a; }},
      {"mp::integer::operator-=", [&] { c -= a; }},
      {"mp::integer::operator*=", [&] { c *= a; }},
      {"mp::integer::operator/=", [&] { c /= a; }},
      {"mp::integer::operator%=", [&] { c %= a; }},
      {"mp::integer::operator<<=", [&] { c <<= 3; }},
      {"mp::integer::operator>>=", [&] { c >>= 3; }},
      {"mp::integer operator+", [&] { (void)(a + b); }},
      {"mp::integer operator+", [&] { (void)(a + std::move(t1)); }},
      {"mp::integer operator+", [&] { (void)(std::move(t1) + b); }},
      {"mp::integer operator*", [&] { (void)(std::move(t1) * std::move(t2)); }},
      {"mp::integer operator-", [&] { (void)(a - b); }},
      {"mp::integer operator-", [&] { (void)(a - std::move(t2)); }},
      {"mp::integer operator*", [&] { (void)(a * b); }},
      {"mp::integer operator*", [&] { (void)(a * std::move(t2)); }},
      {"mp::integer operator/", [&] { (void)(a / b); }},
      {"mp::integer operator%", [&] { (void)(a % b); }},
      {"mp::integer operator<<", [&] { (void)(a << 40); }},
      {"mp::integer operator>>", [&] { (void)(a >> 4); }},
      {"mp::integer::operator-", [&] { (void)-a; }},
      {"mp::integer::operator-", [&] { (void)-std::move(t1); }},
      {"mp::integer operator==", [&] { (void)(a == b); }},
      {"mp::integer operator<=>", [&] { (void)(a < b); }},
      {"mp::integer::bit_length", [&] { (void)a.bit_length(); }},
      {"mp::integer::to_string", [&] { (void)a.to_string(); }},
      {"mp::integer operator<<(std::ostream&)", [&] { std::ostringstream os; os << a; }},
      {"mp::abs", [&] { (void)abs(b); }},
      {"mp::pow", [&] { (void)pow(a, 3); }},
      {"mp::gcd", [&] { (void)gcd(a, b); }},
      {"mp::binomial", [] { (void)mp::binomial(10, 3); }},
  };
  // Cleared on every path, so that a failed expectation leaves no error
  // state behind for later suites.
  struct error_state {
    error_state() { set_mp_error(kFailed); }
    ~error_state() { set_mp_error(MP_OKAY); }
  };
  {
    const error_state failed;
    for (const Case& k : cases) {
      SCOPED_TRACE(k.op);
      try {
        k.run();
        ADD_FAILURE() << "no exception";
      } catch (const MPXError& e) {
        EXPECT_EQ(std::string(e.what()).rfind(std::string(k.op) + ":", 0), 0u) << e.what();
      }
    }
    EXPECT_EQ(mp_error, kFailed);
    // Zero, moves, swaps and queries of the record need no library call.
    EXPECT_EQ(integer(0).sign(), 0);
    integer m = std::move(c);
    swap(m, c);
    EXPECT_FALSE(c.is_zero());
    EXPECT_EQ(b.sign(), -1);
  }
  EXPECT_EQ(a, 12345);
  EXPECT_EQ(b, -678);
  EXPECT_EQ(c, 9);
  EXPECT_EQ(t1, 5);
  EXPECT_EQ(t2, 6);
  EXPECT_EQ(a + b, 11667);
}

// Moves take the array without allocating; the moved-from integer is zero and
// works like any other. Copies are independent values.
TEST(Integer, MovesAndCopies) {
  mpt::Rng rng(99);
  integer a = random_integer(rng, 50);
  while (a.is_zero()) a = random_integer(rng, 50);
  const std::string text = a.to_string();

  integer b(std::move(a));
  EXPECT_EQ(b.to_string(), text);
  EXPECT_TRUE(a.is_zero());  // NOLINT(bugprone-use-after-move): that is the point
  EXPECT_EQ(a.sign(), 0);
  EXPECT_EQ(a.to_string(), "0");
  EXPECT_EQ(a, 0);
  EXPECT_EQ(a.bit_length(), 0);
  EXPECT_TRUE(mp_iszero(std::as_const(a).raw()));
  EXPECT_EQ(std::hash<integer>{}(a), std::hash<integer>{}(integer(0)));
  EXPECT_EQ(b + a, b);
  EXPECT_EQ(a * b, 0);
  a += 5;
  EXPECT_EQ(a, 5);

  integer c;
  c = std::move(b);
  EXPECT_EQ(c.to_string(), text);
  EXPECT_TRUE(b.is_zero());  // NOLINT(bugprone-use-after-move)
  b = -c;
  EXPECT_EQ(b, -c);
  b <<= 3;
  EXPECT_EQ(b, -c * 8);

  integer d = c;  // copy
  d += 1;
  EXPECT_EQ(c.to_string(), text);
  EXPECT_EQ(d - 1, c);
  d = c;  // copy into an integer with an array
  EXPECT_EQ(d, c);
  integer e;
  e = c;  // copy into one without
  EXPECT_EQ(e, c);
  e = integer();  // zero over a value
  EXPECT_TRUE(e.is_zero());
  EXPECT_MP_VALID(d.raw());

  swap(c, a);
  EXPECT_EQ(a.to_string(), text);
  EXPECT_EQ(c, 5);

  // A moved-from integer as destination and as the raw record of a free function.
  integer f = std::move(c);
  mp_set_int(c.raw(), -9);  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(c, -9);
  std::vector<integer> v(3, f);
  v.push_back(std::move(f));
  v.erase(v.begin());
  for (const integer& x : v) EXPECT_EQ(x, 5);
}

// Counts the arrays the library obtains or resizes while it is installed.
class AllocationCounter {
 public:
  AllocationCounter() {
    count_ = 0;
    mp_set_allocator({allocate, resize, std::free});
  }
  AllocationCounter(const AllocationCounter&) = delete;
  AllocationCounter& operator=(const AllocationCounter&) = delete;
  ~AllocationCounter() { mp_set_allocator(mp_default_allocator()); }
  long count() const { return count_; }

 private:
  static void* allocate(size_t n) {
    ++count_;
    return std::malloc(n);
  }
  static void* resize(void* p, size_t n) {
    ++count_;
    return std::realloc(p, n);
  }
  static inline long count_ = 0;
};

// No operator obtains more arrays than its free function does when called
// into a freshly initialised record; moves, swaps and unwritten zeros none.
TEST(Integer, OperatorsAllocateNoMoreThanTheirFreeFunctions) {
  struct Case {
    const char* expr;
    std::function<integer(const integer&, const integer&)> ours;
    std::function<void(const mp_int&, const mp_int&, mp_int&)> free;
  };
  const Case cases[] = {
      {"a + b", [](const integer& a, const integer& b) { return a + b; }, mp_add},
      {"a - b", [](const integer& a, const integer& b) { return a - b; }, mp_sub},
      {"a * b", [](const integer& a, const integer& b) { return a * b; }, mp_mul},
      {"a / b", [](const integer& a, const integer& b) { return a / b; }, mp_div},
      {"a % b", [](const integer& a, const integer& b) { return a % b; },
       [](const mp_int& a, const mp_int& b, mp_int& c) { mp_divrem(a, b, nullptr, &c); }},
      {"gcd(a, b)", [](const integer& a, const integer& b) { return gcd(a, b); }, mp_gcd},
      {"a << 100", [](const integer& a, const integer&) { return a << 100; },
       [](const mp_int& a, const mp_int&, mp_int& c) { mp_shl(a, 100, c); }},
      {"-a", [](const integer& a, const integer&) { return -a; },
       [](const mp_int& a, const mp_int&, mp_int& c) { mp_chs(a, c); }},
  };
  mpt::Rng rng(5);
  for (const Case& t : cases) {
    for (const uint32_t n : {1u, 5u, 16u, 40u, 300u}) {
      SCOPED_TRACE(std::string(t.expr) + ", " + std::to_string(n) + " digits");
      integer a, b;
      rng.fill(a.raw(), 2 * n);
      rng.fill(b.raw(), n);
      long by_free, by_class;
      {
        mp_int c{};
        AllocationCounter counter;
        mp_init(c);
        t.free(a.raw(), b.raw(), c);
        by_free = counter.count();
        mp_clear(c);
      }
      {
        AllocationCounter counter;
        const integer c = t.ours(a, b);
        by_class = counter.count();
      }
      EXPECT_LE(by_class, by_free);
    }
  }
  integer a = 123456789, b;
  AllocationCounter counter;
  integer moved(std::move(a));
  b = std::move(moved);
  swap(a, b);
  integer zero, from_zero = 0, copy_of_zero = zero;
  zero = copy_of_zero;
  EXPECT_EQ(counter.count(), 0);
}

// Text: every radix round trips through to_string and the text constructor,
// matching GMP's digits; letters are read in either case; long texts (read by
// pairing chunks) match GMP too.
TEST(Integer, TextRoundTripInEveryRadix) {
  mpt::Rng rng(36);
  for (int radix = 2; radix <= 36; ++radix) {
    SCOPED_TRACE("radix " + std::to_string(radix));
    for (const uint32_t max_digits : {0u, 1u, 3u, 40u, 300u}) {
      const integer x = random_integer(rng, max_digits);
      mpt::Z z;
      mpt::to_mpz(x.raw(), z);
      const std::string text = x.to_string(radix);
      ASSERT_EQ(text, gmp_text(z, radix));
      EXPECT_EQ(integer(text, radix), x);
      std::string upper = text;
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      EXPECT_EQ(integer(upper, radix), x);
      const std::string padded = (x.sign() < 0 ? "-000" : "+000") + text.substr(x.sign() < 0 ? 1 : 0);
      const integer y(padded, radix);
      EXPECT_EQ(y, x);
      EXPECT_MP_VALID(y.raw());
    }
  }
  // Long texts: GMP reads them too. Around whole blocks of 2^k characters
  // (the first power of two of at least 48 chunks of e characters; the
  // blocks are read by Horner's rule two chunks at a time, then paired by
  // the powers radix^(2^j)), a lead of one chunk, two, or neither, and a top
  // block that is short, whole or alone beyond them.
  for (const int radix : {2, 3, 7, 10, 16, 36}) {
    const size_t e = static_cast<size_t>(mp_radix_exp[radix]);
    size_t block = 1;
    while (block < 48 * e) block *= 2;
    std::vector<size_t> lengths = {575u, 576u, 577u, 5000u, 40000u, block - 1, block};
    for (const size_t blocks : {1u, 2u, 3u, 4u, 5u})
      for (const size_t extra : {size_t{1}, e - 1, e, e + 1, 2 * e - 1, 2 * e, 2 * e + 1})
        lengths.push_back(blocks * block + extra);
    for (const size_t len : lengths) {
      std::string text = rng.coin() ? "-" : "";
      text += mp_lower_digits[1 + rng.below(radix - 1)];
      while (text.size() < len) text += mp_lower_digits[rng.below(4) == 0 ? 0 : rng.below(radix)];
      mpt::Z want;
      ASSERT_EQ(mpz_set_str(want, text.c_str(), radix), 0);
      const integer got(text, radix);
      ASSERT_EQ(dec(got), mpt::to_dec(want.z)) << "radix " << radix << ", " << len << " characters";
      EXPECT_EQ(got.to_string(radix), text);
    }
  }
  EXPECT_EQ(integer("-0").to_string(), "0");
  EXPECT_EQ(integer("+0").sign(), 0);
  EXPECT_EQ(integer("0000").is_zero(), true);
}

// Values of up to MP_MAXDIGITS - 2 digits are read from text (the products
// that build a longer one may be refused); one beyond the limit is refused
// with the digit limit, as is a text far beyond it.
TEST(Integer, TextAtTheDigitLimit) {
  mpt::Z z;
  const int32_t bits = (MP_MAXDIGITS - 2) * DIGIT_BIT;
  for (const int32_t k : {bits - 1, bits - 2, bits - 40}) {
    mpz_ui_pow_ui(z, 3, static_cast<unsigned long>(k / 1.585));  // 3^j just below 2^k
    const integer top(mpt::to_dec(z.z));
    EXPECT_EQ(dec(top), mpt::to_dec(z.z));
  }
  mpz_ui_pow_ui(z, 2, bits - 1);
  mpz_sub_ui(z, z, 1);
  mpz_mul_2exp(z, z, 1);
  mpz_add_ui(z, z, 1);  // 2^bits - 1: all ones in MP_MAXDIGITS - 2 digits
  EXPECT_EQ(integer(mpt::to_dec(z.z)), (integer(1) << bits) - 1);
  mpz_ui_pow_ui(z, 2, MP_MAXBIT);
  EXPECT_THROW(integer{mpt::to_dec(z.z)}, MPXMaxDigits);
  EXPECT_THROW(integer("1" + std::string(400000, '0')), MPXMaxDigits);
  EXPECT_THROW(integer("1" + std::string(MP_MAXBIT, '0'), 2), MPXMaxDigits);
  // Leading zeros do not count.
  EXPECT_EQ(integer(std::string(2000000, '0') + "15", 16), 21);
}

TEST(Integer, RefusedText) {
  struct Case {
    std::string_view text;
    int radix;
  };
  const Case cases[] = {
      {"", 10},      {"-", 10},          {"+", 10},   {" 1", 10},       {"1 ", 10},        {"1\n", 10},
      {"0x10", 16},  {"12a", 10},        {"z", 35},   {"2", 2},         {"1_000", 10},     {"--1", 10},
      {"+-1", 10},   {"1-", 10},         {"1e3", 10}, {"\x80", 10},     {"\xd9\xa3", 10},  {{"1\0" "2", 3}, 10},
      {"1.0", 10},   {"$ff", 16},        {"1/2", 10}, {"9:", 10},       {"8", 8},          {"z{", 36},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(std::string(t.text) + " in radix " + std::to_string(t.radix));
    try {
      (void)integer(t.text, t.radix);
      ADD_FAILURE() << "no exception";
    } catch (const MPXRange& e) {
      EXPECT_TRUE(std::string(e.what()).starts_with("mp::integer: \"")) << e.what();
      EXPECT_TRUE(std::string(e.what()).ends_with("is not an integer in radix " + std::to_string(t.radix))) << e.what();
    }
  }
  for (const int radix : {-10, 0, 1, 37, 65546}) {
    try {
      (void)integer("1", radix);
      ADD_FAILURE() << "radix " << radix;
    } catch (const MPXRange& e) {
      EXPECT_STREQ(e.what(), "mp::integer: radix out of range");
    }
  }
  // A long refused text is cut in the message.
  try {
    (void)integer(std::string(1000, '7') + "x");
  } catch (const MPXRange& e) {
    EXPECT_LT(std::string(e.what()).size(), 100u);
  }
}

TEST(Integer, StreamAndHash) {
  const integer x("-255"), y(255);
  std::ostringstream os;
  os << x << ' ' << std::hex << y << ' ' << std::uppercase << y << ' ' << std::oct << x << std::dec << ' '
     << std::showpos << y << ' ' << std::noshowpos << std::setw(6) << std::setfill('.') << y;
  EXPECT_EQ(os.str(), "-255 ff FF -377 +255 ...255");

  std::unordered_set<integer> seen;
  mpt::Rng rng(8);
  std::vector<integer> values;
  for (int i = 0; i < 200; ++i) values.push_back(random_integer(rng, 5));
  for (const integer& v : values) seen.insert(v);
  for (const integer& v : values) {
    // The same value reached another way hashes alike.
    const integer again(v.to_string(7), 7);
    EXPECT_EQ(std::hash<integer>{}(again), std::hash<integer>{}(v));
    EXPECT_TRUE(seen.contains(again));
  }
  EXPECT_EQ(std::hash<integer>{}(y - y), std::hash<integer>{}(integer()));
  EXPECT_NE(std::hash<integer>{}(x), std::hash<integer>{}(y));
}

// raw() lends the record to every free function of the library.
TEST(Integer, RawRecordForTheFreeFunctions) {
  integer x(12345);
  mp_sqr(x.raw(), x.raw());
  EXPECT_EQ(x, 12345 * 12345);
  integer q, r;
  mp_divrem(x.raw(), integer(1000).raw(), &q.raw(), &r.raw());
  EXPECT_EQ(q, 152399);
  EXPECT_EQ(r, 25);
  integer unwritten;
  EXPECT_EQ(mp_decimal(std::as_const(unwritten).raw()), "0");
  mp_2expt(unwritten.raw(), 100);
  EXPECT_EQ(unwritten, integer(1) << 100);
}

}  // namespace
