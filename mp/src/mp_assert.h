// The library's internal consistency checks. A check guards a condition that
// only a fault inside the library can break; when it fails, it raises
// MPAssertionFailure with the check's text, unit and line. They are the
// check's fixed identification and do not follow where it sits in the
// source, so every check and its message are listed here, once:
//
//   MP_ASSERT(mp_cmp_mag(a, b) != -1, mp_internal::check::s_mp_sub_order);
#pragma once

#include "mp/mp_types.h"

// What a failed check reports.
struct mp_check_id {
  const char* text;
  const char* unit;
  int line;
};

namespace mp_internal::check {
inline constexpr mp_check_id s_mp_div_lengths{"(n>0) and (t>0) in s_mp_div", "mp_base", 8724};
inline constexpr mp_check_id s_mp_div_normalised{"y.pdigits^[t] >= 1 shl (DIGIT_BIT-1)", "mp_base", 8725};
inline constexpr mp_check_id s_mp_sub_order{"|a| >= |b| in s_mp_sub", "mp_base", 9802};
// The product engine never takes more of its work area than it reserved. Its
// number is the line of the engine's source where the check first stood, kept so
// that the message does not change as that source changes.
inline constexpr mp_check_id product_work_area{"work area of the product engine", "mp_base", 129};
// The text conversion divides only by the powers of the radix it has cached,
// and its quotient estimate by a reciprocal falls short by at most two.
// Toom-4's interpolation leaves its coefficients non-negative.
inline constexpr mp_check_id toom4_coefficients{"coefficients of Toom-4 non-negative", "mp_base", 20003};
// The transform product's length holds the product, and the carry out of
// its reconstruction is zero.
inline constexpr mp_check_id transform_length{"length of the transform product", "mp_base", 20004};
inline constexpr mp_check_id transform_carry{"carry out of the transform product", "mp_base", 20005};
inline constexpr mp_check_id radix_power_cached{"power of the radix in the cache", "mp_base", 20001};
inline constexpr mp_check_id radix_quotient_estimate{"remainder below the power of the radix", "mp_base", 20002};
// The division on digit arrays stays within its work area, and the 3n-by-2n
// step's add-backs bring its quotient block below beta^k.
inline constexpr mp_check_id division_work_area{"work area of the division", "mp_base", 20104};
inline constexpr mp_check_id division_block_quotient{"quotient block of the 3n-by-2n step below beta^k", "mp_base",
                                                     20105};
}  // namespace mp_internal::check

// Raises MPAssertionFailure for check.
[[noreturn]] void mp_assert_failed(const mp_check_id& check);

// Fails check unless cond holds; cond is evaluated once.
#define MP_ASSERT(cond, check)              \
  do {                                      \
    if (!(cond)) mp_assert_failed((check)); \
  } while (false)
