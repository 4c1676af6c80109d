// The text of the report: the lines of an index block and of the summary
// block, the grouping of long numbers, and the elapsed-time format that the
// summary and the time caption share. Every line is built once, in UTF-8;
// where the report is written in Windows-1252 (the command's
// --encoding=cp1252, a saved file), utf8_to_cp1252 converts it there.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace bz {

// The two non-ASCII characters of the report, in UTF-8.
inline constexpr const char* utf8_a_umlaut = "\xC3\xA4";  // ä
inline constexpr const char* utf8_u_umlaut = "\xC3\xBC";  // ü

// Windows-1252 is Latin-1 except for the bytes 0x80..0x9F, whose code points
// this table gives; the five bytes the encoding leaves undefined keep their C1
// control code point, as the Windows conversion does. Both directions of the
// conversion read it.
inline constexpr unsigned char cp1252_c1_begin = 0x80;
inline constexpr unsigned char cp1252_c1_end = 0xA0;
inline constexpr std::array<char16_t, cp1252_c1_end - cp1252_c1_begin> cp1252_c1_code_points = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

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

// Every block of the report, a value's and the summary, is six lines, the
// last one blank; a front end that writes whole blocks counts its lines.
inline constexpr size_t report_block_lines = 6;
using report_block = std::array<std::string, report_block_lines>;

// The six lines reporting B(n) = num/den; num_text and den_text are the plain
// decimal texts of numerator and denominator.
report_block index_block(int32_t n, const std::string& num_text,
                                       const std::string& den_text);

// The six lines closing a run: the four counters, the elapsed time, a blank line.
report_block summary_block(const op_counts& counts, const std::string& elapsed_text);

// A number of seconds in the general format with three significant digits:
// "0.5", "12.3", "120", "1E3", "1.23E3", "0.0123", "1.23E-5"; zero is "0".
// decimal_separator is the user's, an ASCII character (so the text is the
// same in UTF-8 and in Windows-1252).
std::string elapsed_time_text(long double seconds, char decimal_separator);

// The Windows-1252 form of a UTF-8 text in out. When a character has no place
// in Windows-1252 (or the text is not UTF-8), returns false with its code
// point in bad (U+FFFD for a malformed sequence); out is then incomplete.
bool utf8_to_cp1252(const std::string& text, std::string& out, char32_t& bad);

// The same for a text known to fit, such as the report's own lines.
std::string utf8_to_cp1252(const std::string& text);

}  // namespace bz
