// The report's lines: digit grouping, the two blocks, the elapsed-time format
// and the conversion of the Windows-1252 lines to UTF-8.
#include <gtest/gtest.h>

#include "report.h"

namespace {

TEST(GroupDigits, GroupsOfThreeFromTheRightEachFollowedByABlank) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"0", "0 "},
      {"1", "1 "},
      {"30", "30 "},
      {"691", "691 "},
      {"2730", "2 730 "},
      {"123456", "123 456 "},
      {"1234567", "1 234 567 "},
      {"-1", "-1 "},
      {"-691", "- 691 "},  // the sign counts as a character
      {"-2730", "-2 730 "},
      {"-12345", "-12 345 "},
  };
  for (const auto& c : cases) EXPECT_EQ(bz::group_digits(c.in), c.out) << c.in;
}

TEST(ReportBlocks, IndexBlockLines) {
  const auto b12 = bz::index_block(12, "-691", "2730");
  const std::array<std::string, 6> want12 = {"B(12) = ", "Z\xC3\xA4hler = ", "- 691 ",
                                             "Nenner = ", "2 730 ", " "};
  EXPECT_EQ(b12, want12);
  const auto b2 = bz::index_block(2, "1", "6");
  const std::array<std::string, 6> want2 = {"B(2) = ", "Z\xC3\xA4hler = ", "1 ", "Nenner = ", "6 ", " "};
  EXPECT_EQ(b2, want2);
}

TEST(ReportBlocks, SummaryBlockLines) {
  const bz::op_counts c{31375, 31375, 125750, 31625};
  const auto s = bz::summary_block(c, "1.23");
  const std::array<std::string, 6> want = {"31375 Additionen",      "31375 Binomialkoeffizienten",
                                           "125750 Multiplikationen", "31625 K\xC3\xBCrzungen",
                                           "1.23 s",                " "};
  EXPECT_EQ(s, want);
}

TEST(ElapsedTime, GeneralFormatWithThreeSignificantDigits) {
  const struct {
    long double seconds;
    const char* text;
  } cases[] = {
      {0.0L, "0"},
      {0.5L, "0.5"},
      {1.234L, "1.23"},
      {12.345L, "12.3"},
      {120.0L, "120"},
      {123.4L, "123"},
      {999.7L, "1E3"},  // rounding carries into a fourth digit
      {1234.5L, "1.23E3"},
      {0.0123L, "0.0123"},
      {0.00001234L, "1.23E-5"},
      {1.0L, "1"},
      {7.0L, "7"},
      {9.9951L, "10"},
      {0.99951L, "1"},
      {1.005L, "1.01"},  // half away from zero on the decimal digits
      {2.675L, "2.68"},
      {0.001L, "0.001"},
      {0.0001L, "0.0001"},      // e = -3: still positional
      {0.00009996L, "0.0001"},  // rounds up into the positional range
      {0.00009994L, "9.99E-5"},
      {999.4L, "999"},
      {1000.0L, "1E3"},
      {100000.0L, "1E5"},
      {1234567.0L, "1.23E6"},
      {1e-10L, "1E-10"},
  };
  for (const auto& c : cases) EXPECT_EQ(bz::elapsed_time_text(c.seconds, '.'), c.text) << c.text;
}

TEST(ElapsedTime, UsesTheGivenDecimalSeparator) {
  EXPECT_EQ(bz::elapsed_time_text(12.345L, ','), "12,3");
  EXPECT_EQ(bz::elapsed_time_text(0.0123L, ','), "0,0123");
  EXPECT_EQ(bz::elapsed_time_text(1234.5L, ','), "1,23E3");
  EXPECT_EQ(bz::elapsed_time_text(120.0L, ','), "120");
}

// UTF-8 to Windows-1252: ASCII and Latin-1 as themselves, the C1 row's
// characters to their bytes, anything else refused and named.
TEST(Utf8ToCp1252, ConvertsWhatFitsAndNamesWhatDoesNot) {
  const struct {
    std::string utf8;
    bool fits;
    std::string cp1252;  // when it fits
    char32_t bad;        // when not
  } cases[] = {
      {"", true, "", 0},
      {"B(12) = ", true, "B(12) = ", 0},
      {"Z\xC3\xA4hler = ", true, "Z\xE4hler = ", 0},
      {"K\xC3\xBCrzungen", true, "K\xFCrzungen", 0},
      {"\xE2\x82\xAC", true, "\x80", 0},                                   // euro sign
      {"\xC5\xB8\xC2\xA0\xC3\xBF", true, "\x9F\xA0\xFF", 0},               // Y diaeresis, no-break space, y diaeresis
      {"\xC2\x81", true, "\x81", 0},                                       // a C1 control the encoding leaves undefined
      {"a\xE2\x80\x94" "b", true, "a\x97" "b", 0},                           // em dash
      {"\xE2\x82\xB9", false, "", 0x20B9},                                 // rupee sign
      {"x\xF0\x9F\x98\x80", false, "", 0x1F600},                            // outside the BMP
      {"\xC3", false, "", 0xFFFD},                                          // cut sequence
      {"\xC0\xAF", false, "", 0xFFFD},                                      // overlong
      {"\xED\xA0\x80", false, "", 0xFFFD},                                  // a surrogate
  };
  for (const auto& c : cases) {
    std::string out;
    char32_t bad = 0;
    EXPECT_EQ(bz::utf8_to_cp1252(c.utf8, out, bad), c.fits) << c.utf8;
    if (c.fits) {
      EXPECT_EQ(out, c.cp1252) << c.utf8;
      EXPECT_EQ(bz::utf8_to_cp1252(c.utf8), c.cp1252);
    } else {
      EXPECT_EQ(bad, c.bad) << c.utf8;
      EXPECT_THROW(bz::utf8_to_cp1252(c.utf8), std::logic_error);
    }
  }
}

}  // namespace
