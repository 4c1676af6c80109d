// Exact 32-bit primality and the prime iterator.
//
// Below 65536 the answer is one bit of a table built by a sieve at compile
// time. Above it, N is tested as a strong probable prime to a fixed list of
// bases: no composite below 9080191 passes both 31 and 73, and no composite
// below 2^32 passes all of 2, 7 and 61, so the answer is exact in each range.
// Every modular product fits 64 bits (both factors are below N < 2^32) and its
// quotient by N fits 32 bits, so one 64-by-32-bit hardware division reduces it.
//
// The iterator hands out 2, 3, 5 and 7 from a small table and from then on
// steps over the 48 residues modulo 210 that are coprime to 210, so it never
// tests a multiple of 2, 3, 5 or 7; each candidate it does test gets the exact
// test above, which is why no sieve has to be held.
#include <algorithm>
#include <bit>

#include "mp/mp_prime.h"
#include "prime_tables.h"

namespace {

constexpr std::array<uint8_t, kBitmapEnd / 16> make_prime_bitmap() {
  // composite[i] stands for the odd number 2i + 1.
  std::array<bool, kBitmapEnd / 2> composite{};
  composite[0] = true;  // 1
  for (uint32_t p = 3; p * p < kBitmapEnd; p += 2)
    if (!composite[p / 2])
      for (uint32_t m = p * p; m < kBitmapEnd; m += 2 * p) composite[m / 2] = true;
  std::array<uint8_t, kBitmapEnd / 16> t{};
  for (uint32_t i = 0; i < kBitmapEnd / 2; ++i)
    if (!composite[i]) t[i / 8] = static_cast<uint8_t>(t[i / 8] | (1u << (i % 8)));
  return t;
}

constexpr std::array<uint8_t, 16> make_odd_bit_mask() {
  std::array<uint8_t, 16> t{};
  for (uint32_t r = 1; r < 16; r += 2) t[r] = static_cast<uint8_t>(1u << ((r - 1) / 2));
  return t;
}

constexpr bool coprime210(uint32_t r) { return r % 2 != 0 && r % 3 != 0 && r % 5 != 0 && r % 7 != 0; }

constexpr std::array<int8_t, kWheel / 2> make_wheel_pos() {
  std::array<int8_t, kWheel / 2> t{};
  int8_t pos = 0;
  for (uint32_t i = 0; i < kWheel / 2; ++i) t[i] = coprime210(2 * i + 1) ? pos++ : int8_t{-1};
  return t;
}

constexpr std::array<int32_t, kWheelResidues> make_wheel_steps() {
  std::array<uint32_t, kWheelResidues + 1> res{};
  uint32_t n = 0;
  for (uint32_t r = 1; r < kWheel; r += 2)
    if (coprime210(r)) res[n++] = r;
  res[kWheelResidues] = kWheel + 1;  // the first residue of the next turn
  std::array<int32_t, kWheelResidues> t{};
  for (uint32_t j = 0; j < kWheelResidues; ++j) t[j] = static_cast<int32_t>(res[j + 1] - res[j]);
  return t;
}

constexpr std::array<int32_t, kWheelResidues> kListedSteps = {
    10, 2, 4, 2, 4, 6, 2, 6, 4, 2, 4, 6, 6, 2, 6, 4, 2, 6, 4, 6, 8, 4, 2, 4,
    2,  4, 8, 6, 4, 6, 2, 4, 6, 2, 6, 6, 4, 2, 4, 6, 2, 6, 4, 2, 4, 2, 10, 2};
static_assert(make_wheel_steps() == kListedSteps);
static_assert(make_odd_bit_mask() ==
              std::array<uint8_t, 16>{0, 1, 0, 2, 0, 4, 0, 8, 0, 16, 0, 32, 0, 64, 0, 128});
static_assert(make_wheel_pos()[0] == 0 && make_wheel_pos()[5] == 1 && make_wheel_pos()[104] == 47);

// x*y mod n for x, y < n: the quotient is below n, so it fits the 32-bit
// quotient register of the hardware division.
inline uint32_t mulmod32(uint32_t x, uint32_t y, uint32_t n) {
  const uint64_t p = uint64_t{x} * y;
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
  uint32_t q, r;
  __asm__("divl %4"
          : "=a"(q), "=d"(r)
          : "a"(static_cast<uint32_t>(p)), "d"(static_cast<uint32_t>(p >> 32)), "rm"(n));
  (void)q;
  return r;
#else
  return static_cast<uint32_t>(p % n);
#endif
}

constexpr uint32_t kLargestPrime32 = 4294967291u;  // -5 as a signed value

// The small base list is exact below this bound: no composite below 9080191
// is a strong probable prime to both 31 and 73.
constexpr uint32_t kSmallBasesEnd = 9080191;

}  // namespace

constexpr std::array<uint8_t, kBitmapEnd / 16> prime_bitmap = make_prime_bitmap();
constexpr std::array<uint8_t, 16> odd_bit_mask = make_odd_bit_mask();
constexpr std::array<int8_t, kWheel / 2> wheel210_pos = make_wheel_pos();
constexpr std::array<int32_t, kWheelResidues> wheel210_steps = make_wheel_steps();
constexpr std::array<uint32_t, 2> spsp_bases_small = {31, 73};
constexpr std::array<uint32_t, 3> spsp_bases_large = {2, 7, 61};

bool spsp32(uint32_t a, uint32_t N, uint32_t d, int32_t s) {
  // An even modulus is outside the domain; zero would fault the division.
  if ((N & 1) == 0) return false;
  uint32_t x = a >= N ? a % N : a;
  uint32_t y = x;
  // y = a^d mod N, right to left: bit 0 of d is already in y.
  for (uint32_t e = d >> 1; e != 0; e >>= 1) {
    x = mulmod32(x, x, N);
    if (e & 1) y = mulmod32(y, x, N);
  }
  if (y == 1 || y == N - 1) return true;
  for (int32_t i = 1; i < s; ++i) {
    y = mulmod32(y, y, N);
    if (y == N - 1) return true;
  }
  return false;
}

bool spsp32_bases(uint32_t N, std::span<const uint32_t> list, int32_t last) {
  if ((N & 1) == 0 || N == 1) return N == 2;
  const int32_t s = std::countr_zero(N - 1);
  const uint32_t d = (N - 1) >> s;
  const int64_t end = std::min<int64_t>(int64_t{last} + 1, static_cast<int64_t>(list.size()));
  for (int64_t i = 0; i < end; ++i)
    if (!spsp32(list[static_cast<size_t>(i)], N, d, s)) return false;
  return true;
}

bool is_prime32(uint32_t N) {
  if (N < kBitmapEnd) {
    if (N == 2) return true;
    return (prime_bitmap[N / 16] & odd_bit_mask[N % 16]) != 0;
  }
  if ((N & 1) == 0) return false;
  if (N < kSmallBasesEnd) return spsp32_bases(N, spsp_bases_small, 1);
  return spsp32_bases(N, spsp_bases_large, 2);
}

uint32_t wheel210_index(uint32_t x) { return (x % kWheel) / 2; }

void prime_iter_init(int32_t start, prime_iter& it) {
  it.next = start;
  it.wheel_pos = -1;
  prime_iter_next(it);
}

void prime_iter_next(prime_iter& it) {
  // Candidates are unsigned; the record keeps their bit patterns.
  uint32_t next = static_cast<uint32_t>(it.next);
  int32_t pos = it.wheel_pos;
  if (pos < 0) {
    const int32_t v = it.next;
    if (v >= -4 && v <= 7) {
      static constexpr struct {
        int32_t prime, next;
      } kSmall[12] = {{0, -1}, {0, -1}, {0, -1}, {0, -1}, {2, 3}, {2, 3},
                      {2, 3},  {3, 5},  {5, 7},  {5, 7},  {7, 11}, {7, 11}};
      it.prime = kSmall[v + 4].prime;
      it.next = kSmall[v + 4].next;
      return;
    }
    next |= 1;
    // Residue 209 is coprime to 210, so this stops inside the table.
    uint32_t i = wheel210_index(next);
    for (; wheel210_pos[i] < 0; ++i) next += 2;
    pos = wheel210_pos[i];
  }
  for (;;) {
    const bool ok = is_prime32(next);
    if (ok) {
      it.prime = static_cast<int32_t>(next);
      if (next == kLargestPrime32) {
        it.next = -1;
        it.wheel_pos = -2;
        return;
      }
    }
    next += static_cast<uint32_t>(wheel210_steps[static_cast<size_t>(pos)]);
    if (++pos == static_cast<int32_t>(kWheelResidues)) pos = 0;
    if (ok) break;
  }
  it.next = static_cast<int32_t>(next);
  it.wheel_pos = pos;
}

void mp_prime_startup() {}
