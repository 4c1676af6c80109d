// Digit windows: non-owning, read-only views of a run of another record's
// digits, through which the recursive products and the division take their
// pieces without copying them.
#include "mp_internal.h"

void s_mp_digit_window(const mp_int& a, uint16_t first, uint16_t last, mp_int& w) {
  if (mp_failed()) return;
  if (first >= a.used || first > last) {
    w.pdigits = a.pdigits;
    w.used = 0;
  } else {
    const uint16_t top = last < a.used - 1 ? last : static_cast<uint16_t>(a.used - 1);
    w.pdigits = a.pdigits + first;
    w.used = static_cast<uint16_t>(top - first + 1);
  }
  w.alloc = w.used;
  w.sign = 0;
  w.magic = MP_MAGIC;
  while (w.used > 0 && w.pdigits[w.used - 1] == 0) --w.used;  // clamp within the window
}
