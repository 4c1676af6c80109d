// Exhausted memory: a failing allocator comes out as MPXMemory with the
// storage layer's messages; a record whose growth fails keeps its value; the
// initialisers of several records keep those made before the failure; and the
// composite operations, made to fail at every allocation in turn, release
// every temporary and leave their operands unchanged.
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "mp/mp_numth.h"
#include "mul_test_util.h"

namespace {

using mpt::Int;
using mult::AllocSpy;

bool is_memory_message(const std::string& m) { return m == "mp_init_prim: alloc" || m == "mp_grow: realloc"; }

// The value of a record: its digits and sign.
struct Value {
  std::vector<mp_digit> digits;
  uint16_t sign;
  explicit Value(const mp_int& x) : digits(mpt::digits_of(x)), sign(x.sign) {}
  bool operator==(const Value&) const = default;
};

// Operations whose only allocation is the growth of the record they write:
// when it fails, that record keeps its value.
TEST(Memory, FailedGrowthKeepsTheDestination) {
  struct Case {
    const char* what;
    std::function<void(const mp_int& a, mp_int& c)> run;
  };
  const Case cases[] = {
      {"mp_copy", [](const mp_int& a, mp_int& c) { mp_copy(a, c); }},
      {"mp_add", [](const mp_int& a, mp_int& c) { mp_add(a, a, c); }},
      {"mp_sub_d", [](const mp_int& a, mp_int& c) { mp_sub_d(a, 1, c); }},
      {"mp_mul_d", [](const mp_int& a, mp_int& c) { mp_mul_d(a, 3, c); }},
      {"mp_lshd2", [](const mp_int& a, mp_int& c) { mp_lshd2(a, 2, c); }},
      {"mp_lshd in place", [](const mp_int&, mp_int& c) { mp_lshd(c, 40); }},
      {"mp_setbit in place", [](const mp_int&, mp_int& c) { mp_setbit(c, 2000); }},
      {"mp_shl in place", [](const mp_int&, mp_int& c) { mp_shl(c, 2000, c); }},
  };
  mpt::Rng rng(3);
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    Int a, c;
    rng.fill(a, 40);
    mpt::set_digits(c, {5, 6, 7}, rng.coin());  // 16 digits: every case must grow it
    const Value a0(a), c0(c);
    const mp_digit* array = c.v.pdigits;
    {
      AllocSpy spy(0);
      try {
        t.run(a, c);
        ADD_FAILURE() << "no exception";
      } catch (const MPXMemory& e) {
        EXPECT_STREQ(e.what(), "mp_grow: realloc");
      }
    }
    EXPECT_EQ(c.v.pdigits, array);  // the old array is still owned
    EXPECT_EQ(Value(c), c0);
    EXPECT_EQ(Value(a), a0);
    EXPECT_EQ(c.v.alloc, 16);
  }
}

// When an initialiser of several records fails, the records made before the
// failure stay initialised and are the caller's to release; the failing one
// is left without an array.
TEST(Memory, InitialisersKeepEarlierRecords) {
  {
    mp_int a{}, b{};
    {
      AllocSpy spy(1);
      try {
        mp_init_size2(a, b, 100);
        ADD_FAILURE() << "mp_init_size2: no exception";
      } catch (const MPXMemory& e) {
        EXPECT_STREQ(e.what(), "mp_init_prim: alloc");
      }
    }
    EXPECT_EQ(a.magic, MP_MAGIC);
    EXPECT_EQ(a.alloc, 112);
    EXPECT_EQ(b.pdigits, nullptr);
    mp_clear2(a, b);
  }
  {
    mp_int a{}, b{}, c{}, d{};
    {
      AllocSpy spy(2);
      EXPECT_THROW(mp_init4(a, b, c, d), MPXMemory);
    }
    EXPECT_EQ(a.magic, MP_MAGIC);
    EXPECT_EQ(b.magic, MP_MAGIC);
    EXPECT_EQ(c.pdigits, nullptr);
    EXPECT_EQ(d.pdigits, nullptr);
    mp_clear4(a, b, c, d);
  }
  {
    Int src(123456);
    mp_int a{};
    {
      AllocSpy spy(0);
      EXPECT_THROW(mp_init_copy(a, src), MPXMemory);
      EXPECT_THROW(mp_init_set_int(a, 7), MPXMemory);
    }
    EXPECT_EQ(a.pdigits, nullptr);
    mp_clear(a);
  }
}

// The chunked writer (short values) divides a copy of the digits on the stack:
// it needs no digit array, so it succeeds while every allocation fails.
TEST(Memory, ShortTextNeedsNoAllocation) {
  mpt::Rng rng(2025);
  for (int digits : {1, 20, 40}) {
    Int v;
    rng.fill(v, digits);
    const std::string want10 = mpt::gmp_text(v.v, 10), want7 = mpt::gmp_text(v.v, 7);
    AllocSpy spy(0);
    EXPECT_EQ(mp_decimal(v), want10) << digits << " digits";
    EXPECT_EQ(mp_radix_str(v, 7), want7) << digits << " digits";
    EXPECT_EQ(spy.live, 0);
  }
  // The power-of-two radices read their characters from the bits, at any
  // length.
  for (int digits : {1, 80, 5000}) {
    Int v;
    rng.fill(v, digits);
    const std::string want16 = mpt::gmp_text(v.v, 16), want2 = mpt::gmp_text(v.v, 2);
    AllocSpy spy(0);
    EXPECT_EQ(mp_radix_str(v, 16), want16) << digits << " digits";
    EXPECT_EQ(mp_radix_str(v, 2), want2) << digits << " digits";
    EXPECT_EQ(spy.live, 0);
  }
}

// Every allocation of each composite operation made to fail in turn: the
// failure comes out as MPXMemory, no digit array is left alive, the operands
// keep their values, the outputs stay records that can be released, and once
// enough allocations succeed the result is the one of an undisturbed run.
TEST(Memory, CompositeOperationsReleaseEverythingOnFailure) {
  mpt::Rng rng(2024);
  Int a60, b20, a150, b40, n150, a30, small5, g40, g5, u12, v11, base3, val20, val80, neg40;
  rng.fill(a60, 60);
  rng.fill(b20, 20);
  rng.fill(a150, 150);
  rng.fill(b40, 40);
  rng.fill(n150, 150);
  n150.v.sign = 1;
  rng.fill(a30, 30);
  rng.fill(small5, 5, false);
  // g40 and g5 share the factor small5.
  rng.fill(g40, 35, false);
  mp_mul(g40, small5, g40);
  rng.fill(g5, 1, false);
  mp_mul(g5, small5, g5);
  rng.fill(u12, 12);
  rng.fill(v11, 11);
  rng.fill(base3, 3);
  rng.fill(val20, 20);
  rng.fill(val80, 80);
  rng.fill(neg40, 40);
  neg40.v.sign = 1;

  // Each case writes its results into q and r and returns a text that stands
  // for them (text conversions return the text itself).
  using Run = std::function<std::string(mp_int& q, mp_int& r)>;
  auto dec2 = [](const mp_int& q, const mp_int& r) { return mpt::to_dec(q) + " " + mpt::to_dec(r); };
  struct Case {
    const char* what;
    std::vector<const mp_int*> operands;
    Run run;
  };
  const Case cases[] = {
      {"mp_divrem, schoolbook", {&a60.v, &b20.v},
       [&](mp_int& q, mp_int& r) { mp_divrem(a60, b20, &q, &r); return dec2(q, r); }},
      {"mp_divrem, recursive", {&a150.v, &b40.v},
       [&](mp_int& q, mp_int& r) { mp_divrem(a150, b40, &q, &r); return dec2(q, r); }},
      {"mp_div into an operand", {&b40.v},
       [&](mp_int& q, mp_int&) { mp_copy(a150, q); mp_div(q, b40, q); return mpt::to_dec(q); }},
      {"mp_mod, floored", {&n150.v, &b40.v},
       [&](mp_int& q, mp_int&) { mp_mod(n150, b40, q); return mpt::to_dec(q); }},
      {"mp_div_d", {&a30.v},
       [&](mp_int& q, mp_int&) {
         mp_digit rem = 0;
         mp_div_d(a30, 1234567, &q, rem);
         return mpt::to_dec(q) + " " + std::to_string(rem);
       }},
      {"mp_decimal, divide and conquer", {&val80.v}, [&](mp_int&, mp_int&) { return mp_decimal(val80); }},
      {"mp_radix_str, radix 7", {&val80.v}, [&](mp_int&, mp_int&) { return mp_radix_str(val80, 7); }},
      {"mp_gcd with a remainder step", {&g40.v, &g5.v},
       [&](mp_int& q, mp_int&) { mp_gcd(g40, g5, q); return mpt::to_dec(q); }},
      {"mp_gcd, binary loop", {&u12.v, &v11.v},
       [&](mp_int& q, mp_int&) { mp_gcd(u12, v11, q); return mpt::to_dec(q); }},
      {"mp_expt_int", {&base3.v},
       [&](mp_int& q, mp_int&) { mp_expt_int(base3, 13, q); return mpt::to_dec(q); }},
      // A power longer than the destination's room: products form it in
      // place when it fits, so only a growth can fail.
      {"mp_set_power", {}, [&](mp_int& q, mp_int&) { mp_set_power(q, -12345, 60); return mpt::to_dec(q); }},
      {"mp_set_power of -2^31", {}, [&](mp_int& q, mp_int&) { mp_set_power(q, INT32_MIN, 5); return mpt::to_dec(q); }},
      {"s_mp_digit_power", {}, [&](mp_int& q, mp_int&) { s_mp_digit_power(0xFFFFFFFFu, 7, q); return mpt::to_dec(q); }},
      // Coefficients longer than the destination's room (the running
      // product and the prime powers work in machine words, so only the
      // destination's growth and the product tree's entries can fail).
      {"mp_binomial, running product", {}, [&](mp_int& q, mp_int&) { mp_binomial(100000, 63, q); return mpt::to_dec(q); }},
      {"mp_binomial, prime powers", {}, [&](mp_int& q, mp_int&) { mp_binomial(600, 300, q); return mpt::to_dec(q); }},
      {"mp_binomial, product tree", {}, [&](mp_int& q, mp_int&) { mp_binomial(40000, 20000, q); return mpt::to_dec(q); }},
      {"mp_binomial, negative n", {}, [&](mp_int& q, mp_int&) { mp_binomial(-100000, 63, q); return mpt::to_dec(q); }},
      {"mp_mod_2d_pos", {&neg40.v},
       [&](mp_int& q, mp_int&) { mp_mod_2d_pos(neg40, 700, q); return mpt::to_dec(q); }},
      {"mp_mul_int by -2^31", {&a30.v},
       [&](mp_int& q, mp_int&) { mp_mul_int(a30, INT32_MIN, q); return mpt::to_dec(q); }},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    std::vector<Value> before;
    for (const mp_int* x : t.operands) before.emplace_back(*x);
    std::string want;
    {
      // Three runs: the text conversions keep the powers they divide by and,
      // from the third division by one, its reciprocal (radix_powers.cpp),
      // which are made here rather than counted as left alive below.
      Int q(11), r(12);
      for (int k = 0; k < 3; ++k) want = t.run(q, r);
    }
    int failures = 0;
    for (int ok = 0;; ++ok) {
      ASSERT_LT(ok, 5000);
      Int q(11), r(12);
      bool raised = false;
      std::string got;
      long live = 0;
      {
        AllocSpy spy(ok);
        try {
          got = t.run(q, r);
        } catch (const MPXMemory& e) {
          raised = true;
          EXPECT_TRUE(is_memory_message(e.what())) << e.what();
        }
        live = spy.live;
      }
      const std::string when = "failing after " + std::to_string(ok) + " allocations";
      EXPECT_EQ(live, 0) << when;
      for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(Value(*t.operands[i]), before[i]) << "operand " << i << ", " << when;
      EXPECT_MP_VALID(q.v);
      EXPECT_MP_VALID(r.v);
      if (!raised) {
        EXPECT_EQ(got, want) << when;
        break;
      }
      ++failures;
    }
    EXPECT_GT(failures, 0) << "the operation allocates nothing";
  }
}

}  // namespace

namespace {

// The text conversion keeps powers of the radix and their reciprocals
// between calls. Made to fail at every allocation in turn, a conversion
// raises MPXMemory and leaves the cache usable: the next conversion, with
// memory, is right. Everything the conversions made is gone once the cache
// is released.
TEST(Memory, TextPowersSurviveFailedAllocations) {
  mpt::Rng rng(2028);
  Int v;
  rng.fill(v, 700);
  const std::string want = mpt::gmp_text(v.v, 10);
  mp_radix_release_cache();
  for (int ok = 0;; ++ok) {
    ASSERT_LT(ok, 5000);
    bool raised = false;
    std::string got;
    long live = 0;
    {
      AllocSpy spy(ok);
      try {
        // Three conversions: the powers are made by the first, their
        // reciprocals once they have been divided by a few times.
        for (int k = 0; k < 3; ++k) got = mp_decimal(v);
      } catch (const MPXMemory& e) {
        raised = true;
        EXPECT_TRUE(is_memory_message(e.what())) << e.what();
      }
      mp_radix_release_cache();
      live = spy.live;
    }
    const std::string when = "failing after " + std::to_string(ok) + " allocations";
    EXPECT_EQ(live, 0) << when;
    if (!raised) {
      EXPECT_EQ(got, want) << when;
      EXPECT_GT(ok, 0);
      break;
    }
    // A failure part way through leaves what was made usable.
    {
      AllocSpy spy(ok);
      try {
        for (int k = 0; k < 3; ++k) (void)mp_decimal(v);
      } catch (const MPXMemory&) {
      }
    }
    EXPECT_EQ(mp_decimal(v), want) << "after " << when;
    mp_radix_release_cache();
  }
}

}  // namespace
