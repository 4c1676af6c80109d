// Faults that the fuzzer (fuzz/mp_fuzz.cpp) found, each kept as a case here;
// the inputs that found them are in fuzz/corpus/regress_*.
#include "test_util.h"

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

}  // namespace
