// Reading an index from text, the clamping of the two indices and the full
// stop added to an error's message when it is shown.
#include <gtest/gtest.h>

#include <climits>

#include "integer_text.h"

namespace {

TEST(IntegerText, AcceptedForms) {
  const struct {
    const char* text;
    int32_t value;
  } cases[] = {
      {"12", 12},
      {" 12", 12},
      {"   -5", -5},
      {"+7", 7},
      {"-0", 0},
      {"0", 0},
      {"007", 7},
      {"00000000000000000000042", 42},  // long runs of leading zeros are fine
      {"2147483647", INT_MAX},
      {"-2147483648", INT_MIN},
      {"$FF", 255},
      {"$ff", 255},
      {"xFF", 255},
      {"XfF", 255},
      {"0x10", 16},
      {"0X10", 16},
      {"  $10", 16},
      {"$7FFFFFFF", INT_MAX},
      {"$80000000", INT_MIN},  // a 32-bit pattern, not a magnitude
      {"0xFFFFFFFF", -1},
      {"$0000000000001", 1},
      {"$1388", 5000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("text '") + c.text + "'");
    EXPECT_EQ(bz::text_to_int32(c.text), c.value);
  }
}

TEST(IntegerText, RejectedFormsCarryTheTextInTheMessage) {
  const char* const cases[] = {
      "",            // empty
      " ",           // blanks only
      "12 ",         // a trailing blank
      "1 2",         // a blank inside
      "\t12",        // only blanks may lead, not tabs
      "2147483648",  // beyond 32 bits, either side
      "-2147483649",
      "4294967296",
      "99999999999999999999999",
      "+",
      "-",
      "- 5",
      "--5",
      "+-5",
      "1.5",
      "1e3",
      "12a",
      "abc",
      "$",  // a prefix with no digits
      "x",
      "0x",
      "$100000000",  // hexadecimal beyond 32 bits
      "-$10",        // hexadecimal takes no sign
      "+0x10",
      "$G",
      "0x-1",
      "00x10",
      "$FF ",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(std::string("text '") + text + "'");
    try {
      bz::text_to_int32(text);
      ADD_FAILURE() << "accepted";
    } catch (const bz::integer_text_error& e) {
      EXPECT_EQ(std::string(e.what()), std::string("'") + text + "' is not a valid integer value");
      EXPECT_EQ(e.text(), text);
    }
  }
  // A text holding a NUL byte is not cut short at it.
  const std::string with_nul("12\0" "3", 4);
  try {
    bz::text_to_int32(with_nul);
    ADD_FAILURE() << "accepted";
  } catch (const bz::integer_text_error& e) {
    EXPECT_EQ(e.text(), with_nul);
  }
}

TEST(IntegerText, ShownMessageGainsAFullStopAfterLettersAndDigits) {
  const struct {
    const char* message;
    const char* shown;
  } cases[] = {
      {"'' is not a valid integer value", "'' is not a valid integer value."},
      {"mp_divrem: b=0", "mp_divrem: b=0."},  // '0' sorts after '.'
      {"mp_grow: realloc", "mp_grow: realloc."},
      {"done.", "done."},
      {"what?", "what?."},  // '?' sorts after '.'
      {"oops!", "oops!"},  // '!' sorts before '.'
      {"range a-", "range a-"},
      {"path a/", "path a/."},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(bz::error_display_text(c.message), c.shown);
  }
}

TEST(IndexClamping, OutOfRangeValuesFallBackToTheirOwnEnd) {
  const struct {
    int32_t v, lower, upper;
  } cases[] = {
      {INT_MIN, 2, 5000}, {-5, 2, 5000},  {0, 2, 5000},       {1, 2, 5000},
      {2, 2, 2},          {3, 3, 3},      {4999, 4999, 4999}, {5000, 5000, 5000},
      {5001, 2, 5000},    {INT_MAX, 2, 5000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.v);
    EXPECT_EQ(bz::clamp_lower(c.v), c.lower);
    EXPECT_EQ(bz::clamp_upper(c.v), c.upper);
  }
}

}  // namespace
