// The text of the report: the lines of an index block and of the summary
// block, the grouping of long numbers, and the elapsed-time format that the
// summary and the time caption share. Every line is a string of Windows-1252
// bytes; cp1252_to_utf8 turns one into UTF-8 for front ends that need it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace bz {

// The two non-ASCII characters of the report, in Windows-1252.
inline constexpr char cp1252_a_umlaut = '\xE4';  // ä
inline constexpr char cp1252_u_umlaut = '\xFC';  // ü

// The four operation counters of a run.
struct op_counts {
  int32_t additions = 0;
  int32_t binomials = 0;
  int32_t multiplications = 0;
  int32_t reductions = 0;
};

// Digits in groups of three counted from the right, every group (the first
// holding one to three characters, a leading "-" counting as one) followed by
// one blank: "-2730" gives "-2 730 ". The text must not be empty.
std::string group_digits(const std::string& s);

// The six lines reporting B(n) = num/den; num_text and den_text are the plain
// decimal texts of numerator and denominator.
std::array<std::string, 6> index_block(int32_t n, const std::string& num_text,
                                       const std::string& den_text);

// The six lines closing a run: the four counters, the elapsed time, a blank line.
std::array<std::string, 6> summary_block(const op_counts& counts, const std::string& elapsed_text);

// A number of seconds in the general format with three significant digits:
// "0.5", "12.3", "120", "1E3", "1.23E3", "0.0123", "1.23E-5"; zero is "0".
// decimal_separator is the user's (a Windows-1252 character).
std::string elapsed_time_text(long double seconds, char decimal_separator);

// The UTF-8 form of a Windows-1252 text.
std::string cp1252_to_utf8(const std::string& s);

}  // namespace bz
