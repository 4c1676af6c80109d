// The library's generator context.
#include "mp/mp_prng.h"

#include <algorithm>

isaac_ctx mp_prng_ctx;

void mp_prng_seed_array(std::span<const int32_t> seed) {
  // Entries past the 256th are ignored.
  const int32_t count = static_cast<int32_t>(std::min<size_t>(seed.size(), 256));
  isaac_seed_array(mp_prng_ctx, seed, count);
}

void mp_prng_seed(int32_t v) {
  const int32_t one[1] = {v};
  mp_prng_seed_array(one);
}

namespace {
// Initialized after mp_prng_ctx, which is defined earlier in this source.
const bool kSeeded = (mp_prng_seed(0), true);
}

void mp_prng_startup() {
  (void)kSeeded;
  // Seeds again, so a later call discards any seed set in between.
  mp_prng_seed(0);
}
