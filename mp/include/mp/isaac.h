// ISAAC: the published pseudo-random generator with a state of 256 words of
// 32 bits. All word arithmetic is modulo 2^32 and every shift is logical.
#pragma once

#include <cstdint>
#include <span>

struct isaac_ctx {
  uint32_t mem[256];   // internal state
  uint32_t rsl[256];   // results of the last batch; before a seeded
                       // initialisation, the seed words
  uint32_t aa;         // accumulator
  uint32_t bb;         // last result of the previous batch
  uint32_t cc;         // batch counter
  uint16_t rsl_index;  // set to 0 by every batch
};

// One batch: 256 new words in ctx.rsl.
void isaac_generate(isaac_ctx& ctx);
// Initialises the state from the constant start value, mixed with the seed
// words in ctx.rsl when use_seed is true, then runs one batch.
void isaac_init(isaac_ctx& ctx, bool use_seed);
// Seeds with the first min(seed.size(), count) words of seed (zeros in the
// rest of the 256 seed words; words past the 256th are ignored), then
// isaac_init(ctx, true).
void isaac_seed_array(isaac_ctx& ctx, std::span<const int32_t> seed, int32_t count);
// The mixing step of the initialisation.
void isaac_mix(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, uint32_t& e, uint32_t& f,
               uint32_t& g, uint32_t& h);

void isaac_startup();  // nothing to do
