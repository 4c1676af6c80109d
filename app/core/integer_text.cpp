#include "integer_text.h"

namespace bz {

integer_text_error::integer_text_error(const std::string& text)
    : std::runtime_error("'" + text + "' is not a valid integer value"), text_(text) {}

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

int32_t text_to_int32(const std::string& text) {
  const size_t len = text.size();
  size_t i = 0;
  while (i < len && text[i] == ' ') ++i;

  // Hexadecimal: "$", "x" or "0x", no sign, at least one digit, value < 2^32.
  size_t hex_start = len + 1;
  if (i < len && (text[i] == '$' || text[i] == 'x' || text[i] == 'X'))
    hex_start = i + 1;
  else if (i + 1 < len && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X'))
    hex_start = i + 2;
  if (hex_start <= len) {
    if (hex_start == len) throw integer_text_error(text);
    uint64_t v = 0;
    for (size_t k = hex_start; k < len; ++k) {
      const int d = hex_value(text[k]);
      if (d < 0) throw integer_text_error(text);
      v = v * 16 + static_cast<uint64_t>(d);
      if (v > 0xFFFFFFFFu) throw integer_text_error(text);  // leading zeros never get here
    }
    return static_cast<int32_t>(static_cast<uint32_t>(v));
  }

  bool negative = false;
  if (i < len && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i == len) throw integer_text_error(text);
  // The magnitude may reach 2^31 for a negative value; stop as soon as it
  // passes that, so that long digit strings cannot overflow the accumulator.
  const uint64_t limit = negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
  uint64_t v = 0;
  for (; i < len; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') throw integer_text_error(text);
    v = v * 10 + static_cast<uint64_t>(c - '0');
    if (v > limit) throw integer_text_error(text);
  }
  return negative ? static_cast<int32_t>(-static_cast<int64_t>(v)) : static_cast<int32_t>(v);
}

std::string error_display_text(const std::string& message) {
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}

}  // namespace bz
