#include "report.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace bz {

std::string group_digits(const std::string& s) {
  const size_t len = s.size();
  size_t f = len % 3;
  if (f == 0) f = 3;
  std::string r;
  r.reserve(len + len / 3 + 1);
  r.append(s, 0, f);
  r.push_back(' ');
  for (size_t i = f; i < len; i += 3) {
    r.append(s, i, 3);
    r.push_back(' ');
  }
  return r;
}

std::array<std::string, 6> index_block(int32_t n, const std::string& num_text,
                                       const std::string& den_text) {
  return {"B(" + std::to_string(n) + ") = ",
          std::string("Z") + cp1252_a_umlaut + "hler = ",
          group_digits(num_text),
          "Nenner = ",
          group_digits(den_text),
          " "};
}

std::array<std::string, 6> summary_block(const op_counts& counts, const std::string& elapsed_text) {
  return {std::to_string(counts.additions) + " Additionen",
          std::to_string(counts.binomials) + " Binomialkoeffizienten",
          std::to_string(counts.multiplications) + " Multiplikationen",
          std::to_string(counts.reductions) + " K" + std::string(1, cp1252_u_umlaut) + "rzungen",
          elapsed_text + " s",
          " "};
}

std::string elapsed_time_text(long double seconds, char decimal_separator) {
  if (std::isnan(seconds)) return "NAN";
  std::string sign;
  if (seconds < 0) {
    sign = "-";
    seconds = -seconds;
  }
  if (std::isinf(seconds)) return sign + "INF";
  if (seconds == 0) return "0";

  // Eighteen significant digits of the exact binary value, then the rounding
  // to three digits done here, half away from zero, on that decimal text (the
  // C library would round half to even on the binary value instead).
  // Only digits and the exponent are read back, so the C library's own
  // decimal point, which follows LC_NUMERIC, does not matter.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17Le", seconds);
  std::string digits;
  const char* p = buf;
  for (; *p != '\0' && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') digits.push_back(*p);
  const int exp10 = (*p == 'e') ? std::atoi(p + 1) : 0;
  // value = 0.d1d2d3... * 10^e
  int e = exp10 + 1;

  std::string d = digits.substr(0, 3);
  if (digits.size() > 3 && digits[3] >= '5') {
    int k = 2;
    while (k >= 0 && d[k] == '9') d[k--] = '0';
    if (k >= 0) {
      ++d[k];
    } else {
      d = "100";
      ++e;
    }
  }
  while (!d.empty() && d.back() == '0') d.pop_back();
  if (d.empty()) return "0";  // not reached for a non-zero value

  std::string r = sign;
  if (e > 3 || e < -3) {
    r.push_back(d[0]);
    if (d.size() > 1) {
      r.push_back(decimal_separator);
      r.append(d, 1, std::string::npos);
    }
    r.push_back('E');
    if (e - 1 < 0) r.push_back('-');
    r += std::to_string(std::abs(e - 1));
  } else if (e > 0) {
    for (int i = 0; i < e; ++i) r.push_back(i < static_cast<int>(d.size()) ? d[i] : '0');
    if (static_cast<int>(d.size()) > e) {
      r.push_back(decimal_separator);
      r.append(d, e, std::string::npos);
    }
  } else {
    r.push_back('0');
    r.push_back(decimal_separator);
    r.append(-e, '0');
    r += d;
  }
  return r;
}

std::string cp1252_to_utf8(const std::string& s) {
  // Code points of 0x80..0x9F; the five bytes Windows-1252 leaves undefined
  // keep their C1 control code point, as the Windows conversion does.
  static constexpr char16_t high[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  std::string r;
  r.reserve(s.size() + 8);
  for (const char ch : s) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x80) {
      r.push_back(ch);
      continue;
    }
    const char32_t cp = (b < 0xA0) ? high[b - 0x80] : b;
    if (cp < 0x800) {
      r.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      r.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      r.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      r.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      r.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return r;
}

}  // namespace bz
