// The product engine's method counters, for tests and profiles; not part of
// the public interface.
#pragma once

#include <cstdint>

// How many times, on the calling thread, the product engine has run each
// method, at any level of the recursion, since the counters were last set to
// zero (assign mp_mul_method_counts{} to reset them). Lets a test or a
// profile see which methods a product or square used.
struct mp_mul_method_counts {
  uint64_t schoolbook, karatsuba, toom3, sliced;
  uint64_t sqr_schoolbook, sqr_karatsuba, sqr_toom3;
  uint64_t toom4, sqr_toom4;
  uint64_t transform, sqr_transform;
};
mp_mul_method_counts& mp_mul_methods();
