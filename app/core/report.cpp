#include "report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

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

report_block index_block(int32_t n, const std::string& num_text,
                                       const std::string& den_text) {
  return {"B(" + std::to_string(n) + ") = ",
          std::string("Z") + utf8_a_umlaut + "hler = ",
          group_digits(num_text),
          "Nenner = ",
          group_digits(den_text),
          " "};
}

report_block summary_block(const op_counts& counts, const std::string& elapsed_text) {
  return {std::to_string(counts.additions) + " Additionen",
          std::to_string(counts.binomials) + " Binomialkoeffizienten",
          std::to_string(counts.multiplications) + " Multiplikationen",
          std::to_string(counts.reductions) + " K" + std::string(utf8_u_umlaut) + "rzungen",
          elapsed_text + " s",
          " "};
}

namespace {

// The elapsed time shows this many significant digits.
constexpr int kTimeDigits = 3;

// Values of 0.d * 10^e with e within +-kWidestFixedExponent, 0.0001 up to
// below 1000, are written without an exponent.
constexpr int kWidestFixedExponent = 3;

// The significant digits of a positive finite value, at most kTimeDigits,
// rounded half away from zero on its decimal expansion, trailing zeros
// removed; e is set so that the value is about 0.d1d2d3 * 10^e.
std::string significant_digits(long double value, int& e) {
  // Eighteen significant digits of the exact binary value, then the rounding
  // done here on that decimal text (the C library would round half to even
  // on the binary value instead). Only digits and the exponent are read back,
  // so the C library's own decimal point, which follows LC_NUMERIC, does not
  // matter. 64 bytes hold any long double in this form with room to spare.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17Le", value);
  std::string digits;
  const char* p = buf;
  for (; *p != '\0' && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') digits.push_back(*p);
  const int exp10 = (*p == 'e') ? std::atoi(p + 1) : 0;
  e = exp10 + 1;

  std::string d = digits.substr(0, kTimeDigits);
  if (static_cast<int>(digits.size()) > kTimeDigits && digits[kTimeDigits] >= '5') {
    int k = kTimeDigits - 1;
    while (k >= 0 && d[k] == '9') d[k--] = '0';
    if (k >= 0) {
      ++d[k];
    } else {
      d.assign(kTimeDigits, '0');  // 999 rounds to 1000: "100" one place up
      d[0] = '1';
      ++e;
    }
  }
  while (!d.empty() && d.back() == '0') d.pop_back();
  return d;
}

// 0.d * 10^e in the general format: with an exponent ("1.23E-5", "1E3")
// outside the fixed range, else as a plain decimal ("0.0123", "12.3", "120").
std::string general_format(const std::string& d, int e, char decimal_separator) {
  std::string r;
  if (e > kWidestFixedExponent || e < -kWidestFixedExponent) {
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

}  // namespace

std::string elapsed_time_text(long double seconds, char decimal_separator) {
  if (std::isnan(seconds)) return "NAN";
  std::string sign;
  if (seconds < 0) {
    sign = "-";
    seconds = -seconds;
  }
  if (std::isinf(seconds)) return sign + "INF";
  if (seconds == 0) return "0";
  int e = 0;
  const std::string d = significant_digits(seconds, e);
  if (d.empty()) return "0";  // not reached for a non-zero value
  return sign + general_format(d, e, decimal_separator);
}

namespace {

// The next code point of a UTF-8 text from at on, at moved past it; U+FFFD
// for a malformed or overlong sequence or a surrogate.
char32_t next_code_point(const std::string& text, size_t& at) {
  constexpr char32_t replacement = 0xFFFD;
  const auto lead = static_cast<unsigned char>(text[at++]);
  if (lead < 0x80) return lead;
  int follow = 0;
  char32_t cp = 0, least = 0;
  if ((lead & 0xE0) == 0xC0) {
    follow = 1, cp = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    follow = 2, cp = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    follow = 3, cp = lead & 0x07, least = 0x10000;
  } else {
    return replacement;
  }
  for (; follow > 0; --follow) {
    if (at == text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) return replacement;
    cp = cp << 6 | (static_cast<unsigned char>(text[at++]) & 0x3F);
  }
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return replacement;
  return cp;
}

}  // namespace

bool utf8_to_cp1252(const std::string& text, std::string& out, char32_t& bad) {
  out.clear();
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const char32_t cp = next_code_point(text, at);
    // Below 0x100 and outside the C1 row a code point is its own byte.
    if (cp < cp1252_c1_begin || (cp >= cp1252_c1_end && cp < 0x100)) {
      out.push_back(static_cast<char>(cp));
      continue;
    }
    const auto& c1 = cp1252_c1_code_points;
    const auto found = std::find(c1.begin(), c1.end(), cp);
    if (found == c1.end()) {
      bad = cp;
      return false;
    }
    out.push_back(static_cast<char>(cp1252_c1_begin + (found - c1.begin())));
  }
  return true;
}

std::string utf8_to_cp1252(const std::string& text) {
  std::string out;
  char32_t bad = 0;
  if (!utf8_to_cp1252(text, out, bad)) throw std::logic_error("a report line that Windows-1252 cannot hold");
  return out;
}

}  // namespace bz
