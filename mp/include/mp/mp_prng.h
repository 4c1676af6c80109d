// mp_prng: the library's own generator context, seeded with 0 at start-up.
#pragma once

#include <cstdint>
#include <span>

#include "mp/isaac.h"

// One context for the whole process, written only while seeding.
extern isaac_ctx mp_prng_ctx;

// Seeds mp_prng_ctx with all words of seed.
void mp_prng_seed_array(std::span<const int32_t> seed);
// Seeds mp_prng_ctx with the single word v.
void mp_prng_seed(int32_t v);

// mp_prng_seed(0). The context is also seeded so before main() runs, so it is
// in this state in a program that never calls the start-up.
void mp_prng_startup();
