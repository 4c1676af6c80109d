// Differential test of the linear operations against GMP: random operands of
// all shapes and sizes up to the digit limit, every result checked for the
// record's invariants, aliasing of destination and inputs exercised.
#include "test_util.h"

namespace {

using mpt::Int;
using mpt::Z;

// Sizes weighted toward the small and the boundary cases, with the odd one
// near the limit.
size_t random_size(mpt::Rng& rng, size_t limit = 32000) {
  // One draw in 400 lands within 15 digits of the limit. The default of 32000 stays below the
  // 32640 digits a number may have, so a carry out of the top digit still fits.
  switch (rng.below(8)) {
    case 0:
      return rng.below(3);
    case 1:
    case 2:
    case 3:
      return rng.below(8);
    case 4:
    case 5:
      return rng.below(70);
    case 6:
      return rng.below(1000);
    default:
      return rng.below(50) == 0 ? limit - rng.below(16) : rng.below(4000);
  }
}

std::string describe(mpz_srcptr z) {
  // Operands near the limit have around 300000 decimal digits, so long ones are cut to their first
  // 80 characters and the bit length.
  const std::string d = mpt::to_dec(z);
  return d.size() > 200 ? d.substr(0, 80) + "...(" + std::to_string(mpz_sizeinbase(z, 2)) + " bits)" : d;
}

// Compares x with z; on a mismatch reports the operation and the operands.
// The description of the operation is built only on a mismatch.
template <class Describe>
::testing::AssertionResult same(const mp_int& x, mpz_srcptr z, Describe what) {
  // The invariants come first, so a malformed record is reported as such and not as a wrong value.
  const std::string bad = mpt::invariant_violation(x);
  if (!bad.empty()) return ::testing::AssertionFailure() << what() << ": invariant broken: " << bad;
  Z got;
  mpt::to_mpz(x, got);
  if (mpz_cmp(got, z) != 0)
    return ::testing::AssertionFailure() << what() << ": got " << describe(got) << " want " << describe(z);
  return ::testing::AssertionSuccess();
}

TEST(CoreDiff, AddSubOrAgainstGmp) {
  mpt::Rng rng(20261216);
  for (int iter = 0; iter < 30000; ++iter) {
    Int a, b, c;
    rng.fill(a, random_size(rng));
    rng.fill(b, random_size(rng));
    // Independent random operands would hardly ever match, so equal and opposite pairs are made on
    // purpose: they reach the full cancellation to zero in a - a and a + (-a).
    if (rng.below(10) == 0) mp_copy(a, b);  // equal magnitudes
    if (rng.below(10) == 0) mp_chs(a, b);
    Z za, zb, want;
    mpt::to_mpz(a, za);
    mpt::to_mpz(b, zb);
    // The text is built from the GMP copies, taken before the call, because an aliased destination
    // overwrites a or b.
    auto ops = [&] { return " a=" + describe(za) + " b=" + describe(zb); };
    const int alias = static_cast<int>(rng.below(4));  // 0: c, 1: into a, 2: into b, 3: a op a

    const int op = static_cast<int>(rng.below(3));
    mpz_srcptr zy = alias == 3 ? za.z : zb.z;
    if (op == 0) mpz_add(want, za, zy);
    if (op == 1) mpz_sub(want, za, zy);
    // mp_or combines magnitudes and is negative if either operand is. GMP works in two's
    // complement, so the expected value is built from absolute values: -4 or 1 gives -5, where
    // mpz_ior on the signed values gives -3.
    if (op == 2) {
      Z ma, mb;
      mpz_abs(ma, za);
      mpz_abs(mb, zy);
      mpz_ior(want, ma, mb);
      if (mpz_sgn(za.z) < 0 || mpz_sgn(zy) < 0) mpz_neg(want, want);
    }
    void (*f)(const mp_int&, const mp_int&, mp_int&) = op == 0 ? mp_add : op == 1 ? mp_sub : mp_or;
    const char* name = op == 0 ? "mp_add" : op == 1 ? "mp_sub" : "mp_or";
    // Cases 1 and 2 write over an input; case 3 passes a as both inputs and writes to c.
    mp_int& dst = alias == 1 ? a.v : alias == 2 ? b.v : c.v;
    const mp_int& y = alias == 3 ? a.v : b.v;
    f(a, y, dst);
    ASSERT_TRUE(same(dst, want, [&] { return std::string(name) + " alias=" + std::to_string(alias) + ops(); }));
  }
}

TEST(CoreDiff, SingleDigitAgainstGmp) {
  mpt::Rng rng(7);
  for (int iter = 0; iter < 20000; ++iter) {
    Int a, c;
    // One digit below the maximum, so that a carry can still add the last one.
    rng.fill(a, random_size(rng, 32639));
    // Half the digits are 0 to 3, which together with tiny operands reach zero and sign changes,
    // such as 2 - 3. The mask keeps the others within 31 bits.
    const mp_digit d = rng.coin() ? rng.below(4) : static_cast<mp_digit>(rng.next()) & MP_DIGIT_MASK;
    Z za, want;
    mpt::to_mpz(a, za);
    const bool add = rng.coin();
    if (add)
      mpz_add_ui(want, za, d);
    else
      mpz_sub_ui(want, za, d);
    auto what = [&] { return std::string(add ? "mp_add_d" : "mp_sub_d") + " a=" + describe(za) + " d=" + std::to_string(d); };
    const bool in_place = rng.coin();
    mp_int& dst = in_place ? a.v : c.v;
    if (add)
      mp_add_d(a, d, dst);
    else
      mp_sub_d(a, d, dst);
    ASSERT_TRUE(same(dst, want, [&] { return what() + (in_place ? " in place" : ""); }));
  }
}

TEST(CoreDiff, ShiftsAgainstGmp) {
  mpt::Rng rng(31);
  for (int iter = 0; iter < 30000; ++iter) {
    Int a, c;
    // A left shift can add n + 2 digits, so 16000 digits may grow to 32002, still under the
    // maximum.
    const size_t n = random_size(rng, 16000);
    rng.fill(a, n);
    // Shifts run up to two digits past the operand's length, so right shifts that leave zero and
    // moduli wider than the value also occur.
    const int32_t bits = static_cast<int32_t>(rng.coin() ? rng.below(100) : rng.below(31 * (n + 2) + 1));
    Z za, want;
    mpt::to_mpz(a, za);
    auto ops = [&] { return " a=" + describe(za) + " n=" + std::to_string(bits); };
    const bool in_place = rng.coin();
    mp_int& dst = in_place ? a.v : c.v;
    switch (rng.below(7)) {
      case 0:
        mpz_mul_2exp(want, za, bits);
        mp_shl(a, bits, dst);
        ASSERT_TRUE(same(dst, want, [&] { return "mp_shl" + ops(); }));
        break;
      case 1:
        // Right shifts truncate toward zero: -5 shifted by 1 is -2, not the floor -3.
        mpz_tdiv_q_2exp(want, za, bits);
        mp_shr(a, bits, dst);
        ASSERT_TRUE(same(dst, want, [&] { return "mp_shr" + ops(); }));
        break;
      case 2:
        // The remainder takes the sign of a, so -5 modulo 4 is -1; the next case expects the
        // non-negative 3.
        mpz_tdiv_r_2exp(want, za, bits);
        mp_mod_2d(a, bits, dst);
        ASSERT_TRUE(same(dst, want, [&] { return "mp_mod_2d" + ops(); }));
        break;
      case 3:
        mpz_fdiv_r_2exp(want, za, bits);
        mp_mod_2d_pos(a, bits, dst);
        ASSERT_TRUE(same(dst, want, [&] { return "mp_mod_2d_pos" + ops(); }));
        break;
      case 4: {
        // Whole digits only: 100 bits become 3 digits, a shift by 93 bits. Here in_place also
        // selects the routine, as mp_lshd has no separate destination.
        const int32_t cnt = bits / 31;
        mpz_mul_2exp(want, za, 31 * cnt);
        if (in_place)
          mp_lshd(a, cnt);
        else
          mp_lshd2(a, cnt, c);
        ASSERT_TRUE(same(dst, want, [&] { return "mp_lshd" + ops(); }));
        break;
      }
      case 5: {
        const int32_t cnt = bits / 31;
        mpz_tdiv_q_2exp(want, za, 31 * cnt);
        // mp_rshd works in place, so a is compared whatever dst refers to.
        mp_rshd(a, cnt);
        ASSERT_TRUE(same(a, want, [&] { return "mp_rshd" + ops(); }));
        break;
      }
      default:
        mpz_mul_2exp(want, za, 1);
        mp_shl1(a);
        ASSERT_TRUE(same(a, want, [&] { return "mp_shl1" + ops(); }));
        // want still holds 2a, so halving twice must equal one truncating division by 4: 5 gives
        // 10, then 5, then 2, and -5 ends at -2.
        mpz_tdiv_q_2exp(want, want, 2);
        mp_shr1(a);
        mp_shr1(a);
        ASSERT_TRUE(same(a, want, [&] { return "mp_shr1" + ops(); }));
    }
  }
}

}  // namespace
