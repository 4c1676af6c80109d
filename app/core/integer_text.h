// Reading an index from the text of an edit field or a command-line argument,
// and bringing the two indices of a run into their range.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace bz {

// Raised when a text is not an integer; what() is
// "'<text>' is not a valid integer value" with the text exactly as read.
class integer_text_error : public std::runtime_error {
 public:
  explicit integer_text_error(const std::string& text);
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// The signed 32-bit value of a text. Accepted: leading blanks, then either an
// optional sign and decimal digits (value within the signed 32-bit range), or
// a hexadecimal number without sign introduced by "$", "x", "X", "0x" or "0X"
// whose value fits 32 bits, read as a 32-bit pattern ("$FFFFFFFF" is -1).
// Anything else raises integer_text_error.
int32_t text_to_int32(const std::string& text);

// The smallest and largest index a run accepts.
inline constexpr int32_t min_index = 2;
inline constexpr int32_t max_index = 5000;

// The index of a run that names none: both of the window's fields start with
// it, and the command without index arguments reports B(500) alone.
inline constexpr int32_t default_index = 500;

// An out-of-range lower index falls back to the smallest index, an
// out-of-range upper index to the largest.
inline int32_t clamp_lower(int32_t v) { return (v < min_index || v > max_index) ? min_index : v; }
inline int32_t clamp_upper(int32_t v) { return (v < min_index || v > max_index) ? max_index : v; }

// The text of an error as shown to the user: the message, with "." appended
// when its last character sorts after "." (so a message ending in a letter
// or a digit gains a full stop).
std::string error_display_text(const std::string& message);

}  // namespace bz
