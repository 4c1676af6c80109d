// The internal consistency checks: a failed check raises MPAssertionFailure
// with the text, unit and line that identify it, whatever line of the source
// it sits on. Most checks cannot be reached from outside the library, so
// their messages are pinned here, one row per check.
#include <gtest/gtest.h>

#include "mp_assert.h"
#include "record_util.h"

namespace {

TEST(Assertions, FailedCheckReportsItsTextUnitAndLine) {
  struct Case {
    const mp_check_id& check;
    const char* text;
    const char* unit;
    int line;
    const char* message;
  };
  const Case cases[] = {
      {mp_internal::check::s_mp_div_lengths, "(n>0) and (t>0) in s_mp_div", "mp_base", 8724,
       "(n>0) and (t>0) in s_mp_div (mp_base, line 8724)"},
      {mp_internal::check::s_mp_div_normalised, "y.pdigits^[t] >= 1 shl (DIGIT_BIT-1)", "mp_base", 8725,
       "y.pdigits^[t] >= 1 shl (DIGIT_BIT-1) (mp_base, line 8725)"},
      {mp_internal::check::s_mp_sub_order, "|a| >= |b| in s_mp_sub", "mp_base", 9802,
       "|a| >= |b| in s_mp_sub (mp_base, line 9802)"},
      {mp_internal::check::product_work_area, "work area of the product engine", "mp_base", 129,
       "work area of the product engine (mp_base, line 129)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    int evaluated = 0;
    try {
      MP_ASSERT(++evaluated == 0, c.check);
      ADD_FAILURE() << "no exception";
    } catch (const MPAssertionFailure& e) {
      EXPECT_EQ(e.text(), c.text);
      EXPECT_STREQ(e.unit(), c.unit);
      EXPECT_EQ(e.line(), c.line);
      EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_EQ(evaluated, 1);
  }
}

TEST(Assertions, HoldingCheckDoesNothing) {
  int evaluated = 0;
  EXPECT_NO_THROW(MP_ASSERT(++evaluated == 1, mp_internal::check::s_mp_sub_order));
  EXPECT_EQ(evaluated, 1);
}

}  // namespace
