// Faults that the fuzzer (fuzz/mp_fuzz.cpp) found, each kept as a case here;
// the inputs that found them are in fuzz/corpus/regress_*.
#include "mul_test_util.h"

namespace {

using mpt::Int;

// The size bound of zero in radix 2 counted no digit: 1 for "0" and its zero
// byte, 2 for "+0" and its zero byte.
TEST(FuzzFindings, RadixSizeOfZeroCountsItsDigit) {
  Int zero;
  for (bool show_plus : {false, true}) {
    mp_show_plus = show_plus;
    for (uint16_t radix = 2; radix <= 36; ++radix) {
      const int32_t need = static_cast<int32_t>(mp_radix_str(zero, radix).size()) + 1;
      EXPECT_GE(mp_radix_size(zero, radix), need) << "radix " << radix << (show_plus ? " with plus" : "");
    }
  }
  mp_show_plus = false;
  EXPECT_EQ(mp_radix_size(zero, 2), 2);
}

// mp_lshd2 gave the destination the source's sign before growing it, so a
// failed growth left a zero destination negative (a record with a broken
// invariant) and turned any other value into its negative. mp_add and mp_sub
// did the same before their cores grew the destination. Now a failed growth
// leaves the destination as it was.
TEST(FuzzFindings, FailedGrowthLeavesTheSignAlone) {
  mpt::Rng rng(8);
  Int neg, neg2;
  rng.fill(neg, 715, false);
  rng.fill(neg2, 700, false);
  neg.v.sign = 1;
  neg2.v.sign = 1;
  struct Case {
    const char* what;
    void (*run)(const mp_int& a, const mp_int& b, mp_int& c);
  };
  const Case cases[] = {
      {"mp_lshd2", [](const mp_int& a, const mp_int&, mp_int& c) { mp_lshd2(a, 12, c); }},
      {"mp_add", [](const mp_int& a, const mp_int& b, mp_int& c) { mp_add(a, b, c); }},
      {"mp_sub", [](const mp_int& a, const mp_int& b, mp_int& c) { mp_sub(a, b, c); }},
  };
  for (const Case& t : cases) {
    for (int32_t before : {0, 5}) {
      SCOPED_TRACE(std::string(t.what) + " into " + std::to_string(before));
      Int c(before);
      {
        mult::AllocSpy spy(0);
        EXPECT_THROW(t.run(neg, neg2, c), MPXMemory);
      }
      EXPECT_MP_VALID(c.v);
      EXPECT_EQ(mp_get_int(c), before);
    }
  }
  // The same when the growth is refused for the digit limit.
  Int full_neg, c(5);
  mpt::set_digits(full_neg, std::vector<mp_digit>(MP_MAXDIGITS, 1), true);
  EXPECT_THROW(mp_add(full_neg, full_neg, c), MPXMaxDigits);
  EXPECT_EQ(mp_get_int(c), 5);
  EXPECT_MP_VALID(c.v);
}

}  // namespace
