// The ISAAC generator as published, with a state of 256 words.
#include <algorithm>

#include "mp/isaac.h"

// Produces pseudo-random words in batches of 256. Seeding fills rsl, isaac_init stirs that through
// isaac_mix into mem, and isaac_generate then overwrites rsl with the first batch. Later calls
// continue from mem, aa, bb and cc, so a context must be initialised before it is generated from.
void isaac_generate(isaac_ctx& ctx) {
  uint32_t* const m = ctx.mem;
  uint32_t a = ctx.aa;
  ++ctx.cc;
  uint32_t b = ctx.bb + ctx.cc;
  for (uint32_t i = 0; i < 256; ++i) {
    switch (i & 3) {
      case 0: a ^= a << 13; break;
      case 1: a ^= a >> 6; break;
      case 2: a ^= a << 2; break;
      default: a ^= a >> 16; break;
    }
    const uint32_t x = m[i];
    a += m[(i + 128) & 255];
    // Bits 2 to 9 of the old word choose the entry: x = 0x404 gives index 1.
    const uint32_t y = m[(x >> 2) & 255] + a + b;
    m[i] = y;
    // m[i] must already hold y, because this index may be i itself.
    b = m[(y >> 10) & 255] + x;
    ctx.rsl[i] = b;
  }
  ctx.aa = a;
  ctx.bb = b;
  ctx.rsl_index = 0;
}

void isaac_mix(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, uint32_t& e, uint32_t& f,
               uint32_t& g, uint32_t& h) {
  a ^= b << 11; d += a; b += c;
  b ^= c >> 2;  e += b; c += d;
  c ^= d << 8;  f += c; d += e;
  d ^= e >> 16; g += d; e += f;
  e ^= f << 10; h += e; f += g;
  f ^= g >> 4;  a += f; g += h;
  g ^= h << 8;  b += g; h += a;
  h ^= a >> 9;  c += h; a += b;
}

// With use_seed, all 256 words of rsl must be set beforehand; without it the resulting state is
// always the same.
void isaac_init(isaac_ctx& ctx, bool use_seed) {
  ctx.aa = ctx.bb = ctx.cc = 0;
  uint32_t w[8];
  std::fill(w, w + 8, 0x9E3779B9u);  // the golden ratio
  for (int i = 0; i < 4; ++i) isaac_mix(w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
  for (int i = 0; i < 256; i += 8) {
    if (use_seed)
      for (int j = 0; j < 8; ++j) w[j] += ctx.rsl[i + j];
    isaac_mix(w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
    std::copy(w, w + 8, ctx.mem + i);
  }
  // A second pass spreads every seed word over the whole state; the eight
  // words carry over from the first pass.
  if (use_seed) {
    for (int i = 0; i < 256; i += 8) {
      for (int j = 0; j < 8; ++j) w[j] += ctx.mem[i + j];
      isaac_mix(w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
      std::copy(w, w + 8, ctx.mem + i);
    }
  }
  isaac_generate(ctx);
  ctx.rsl_index = 0;
}

void isaac_seed_array(isaac_ctx& ctx, std::span<const int32_t> seed, int32_t count) {
  // The sign is tested before the cast, which would turn -1 into a huge length. Seed words past
  // 256 are ignored.
  const size_t n = count <= 0 ? 0 : std::min({seed.size(), static_cast<size_t>(count), size_t{256}});
  for (size_t i = 0; i < 256; ++i) ctx.rsl[i] = i < n ? static_cast<uint32_t>(seed[i]) : 0;
  isaac_init(ctx, true);
}

void isaac_startup() {}
