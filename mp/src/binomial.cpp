// Binomial coefficients.
//
// Negative arguments are reduced to non-negative ones by the usual identities
// (see mp_numth.h), then C(n, k) = C(n, n-k) is taken with the smaller k.
//
// Small k (up to 63): a running product. After step i the product is the odd
// part of C(n-k+i, i), with its power of two counted apart in `twos`: the step
// multiplies by the odd part of n-k+i and divides exactly by the odd part of i,
// so every factor and divisor is a machine word and no division leaves a
// remainder. One shift adds the power of two at the end.
//
// Larger k: the prime factorisation. By Kummer's theorem the exponent of a
// prime p in C(n, k) is the number of borrows when k is subtracted from n in
// base p, found with machine integers. Primes above n-k divide n! once and
// neither k! nor (n-k)!, primes in (n/2, n-k] cancel out, and the exponent of
// 2 is the number of carries when k and n-k are added in binary. The prime
// powers are multiplied in a balanced order: the stack works as a binary
// counter of the powers pushed so far, each entry holding the product of 2^level
// of them, and two entries of equal level are joined at once, so every
// multiplication has operands built from equally many prime powers.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <vector>

#include "mp/mp_numth.h"
#include "mp/mp_prime.h"
#include "mp_internal.h"

namespace {

constexpr std::array<uint8_t, 256> make_one_bits() {
  std::array<uint8_t, 256> t{};
  for (uint32_t b = 1; b < 256; ++b) t[b] = static_cast<uint8_t>(t[b >> 1] + (b & 1));
  return t;
}
constexpr std::array<uint8_t, 256> kOneBits = make_one_bits();
static_assert(kOneBits[0] == 0 && kOneBits[0x80] == 1 && kOneBits[0xFF] == 8 && kOneBits[0xA5] == 4);

// The stack of prime-power products. Entries are initialised the first time
// the top reaches them and all of those are released when the stack goes out
// of scope, also when an exception passes.
struct factor_stack {
  static constexpr int32_t kSize = 32;
  struct entry {
    mp_int v;
    int32_t level;
  };
  entry e[kSize]{};
  int32_t top = -1;
  int32_t highest = -1;

  factor_stack() = default;
  factor_stack(const factor_stack&) = delete;
  factor_stack& operator=(const factor_stack&) = delete;
  ~factor_stack() {
    for (int32_t i = 0; i <= highest; ++i) mp_clear(e[i].v);
  }
};

// c := C(n, k) for 2^31 <= n < 2^32 and 0 <= k <= n, which only arises from
// a negative n whose reflection k - n - 1 leaves the signed range. The
// factors need not fit a digit, so this is a plain running product:
// C(m-1, i-1) (m) = C(m, i) i with m = n - k + i.
void binomial_wide(uint32_t n, uint32_t k, mp_int& c) {
  if (k > n - k) k = n - k;
  // C(n, k) >= (n/k)^k: a result that cannot fit is refused at once rather
  // than after tens of thousands of steps of the product.
  if (k > 0 && k * std::log2(static_cast<double>(n) / k) > MP_MAXBIT + 1.0)
    throw MPXMaxDigits("mp_binomial");
  mp_set1(c);
  mp_int t{};
  mp_clear_guard guard(t);
  mp_init(t);
  for (uint32_t i = 1; i <= k && !mp_failed(); ++i) {
    const uint32_t f = n - k + i;
    mp_set(t, f & MP_DIGIT_MASK);
    if (f > MP_DIGIT_MASK) mp_setbit(t, DIGIT_BIT);
    mp_mul(c, t, c);
    mp_digit r;
    mp_div_d(c, i, &c, r);
  }
}

constexpr uint64_t kWordLimit = uint64_t{1} << 62;

// c := c w for a positive c with room for the two or three digits more, and
// w < 2^62: a digit times w plus the carry stays below 2^94.
void multiply_word_in_place(mp_int& c, uint64_t w) {
  unsigned __int128 carry = 0;
  mp_digit* pc = c.pdigits;
  uint16_t n = c.used;
  for (uint16_t i = 0; i < n; ++i) {
    carry += static_cast<unsigned __int128>(pc[i]) * w;
    pc[i] = static_cast<mp_digit>(carry) & MP_DIGIT_MASK;
    carry >>= DIGIT_BIT;
  }
  for (; carry != 0; carry >>= DIGIT_BIT) pc[n++] = static_cast<mp_digit>(carry) & MP_DIGIT_MASK;
  c.used = n;
}

// A prime below 2^16 with its reciprocal m = floor((2^64 - 1) / p) + 1, by
// which any 32-bit x is divided exactly without a hardware divide: x div p is
// the high half of m·x, and x mod p the high half of (m·x mod 2^64)·p.
struct small_prime {
  uint32_t p;
  uint64_t m;
  uint32_t div(uint32_t x) const { return static_cast<uint32_t>((static_cast<unsigned __int128>(m) * x) >> 64); }
  uint32_t mod(uint32_t x) const {
    return static_cast<uint32_t>((static_cast<unsigned __int128>(m * x) * p) >> 64);
  }
};

// The primes below 2^16, from the prime bitmap; built on first use.
const std::vector<small_prime>& small_primes() {
  static const std::vector<small_prime> table = [] {
    std::vector<small_prime> v;
    v.reserve(6542);
    for (uint32_t x = 2; x < 65536; ++x)
      if (is_prime32(x)) v.push_back({x, ~uint64_t{0} / x + 1});
    return v;
  }();
  return table;
}

// The exponent of the prime p in C(n, k): the borrows when k is subtracted
// from n in base p, as binom_prime_exponent counts them.
int32_t prime_exponent(const small_prime& sp, uint32_t n, uint32_t k) {
  int32_t count = 0, borrow = 0;
  while (n > 0) {
    borrow = sp.mod(n) < sp.mod(k) + static_cast<uint32_t>(borrow) ? 1 : 0;
    count += borrow;
    n = sp.div(n);
    k = sp.div(k);
  }
  return count;
}

}  // namespace

int32_t popcount32(uint32_t x) {
  return kOneBits[x & 255] + kOneBits[(x >> 8) & 255] + kOneBits[(x >> 16) & 255] + kOneBits[x >> 24];
}

int32_t binom_prime_exponent(int32_t p, int32_t n, int32_t k) {
  if (p < 2) return 0;  // no base: n would never shrink (p = 1) or divide by 0
  int32_t count = 0, borrow = 0;
  while (n > 0) {
    borrow = (n % p) < (k % p) + borrow ? 1 : 0;
    count += borrow;
    n /= p;
    k /= p;
  }
  return count;
}

void s_mp_binomial_small(int32_t n, uint16_t k, mp_int& c) {
  if (mp_failed()) return;
  if (n < k) {
    mp_zero(c);
    return;
  }
  if (k == 1) {
    mp_set_int(c, n);
    return;
  }
  mp_set1(c);
  if (n < 2 || k == 0 || n == k) return;
  uint32_t kk = k;
  if (static_cast<uint32_t>(n) - kk < kk) kk = static_cast<uint32_t>(n) - kk;
  // The odd part of C(n, kk) is below 2^(31 kk): kk + 1 digits, and a step
  // multiplies by at most 62 bits before it divides.
  mp_grow(c, static_cast<uint16_t>(kk + 4));
  if (mp_failed()) return;
  uint32_t f = static_cast<uint32_t>(n) - kk + 1;  // up to n + 1 = 2^31 after the last step
  int32_t twos = 0;
  // Consecutive steps are taken together: the odd factors of a run of steps
  // are multiplied into one word x and their odd divisors into one word y, as
  // long as both stay below 2^62, and c := c·x / y then costs one pass of each
  // kind, in c's own digits. After the run c is the odd part of
  // C(n - kk + i, i) again, so the division is exact as it is for a single
  // step.
  uint32_t i = 1;
  while (i <= kk) {
    uint64_t x = 1, y = 1;
    for (; i <= kk; ++i, ++f) {
      uint32_t xf = f;
      const int32_t tx = std::countr_zero(xf);
      xf >>= tx;
      uint32_t yf = i;
      const int32_t ty = std::countr_zero(yf);
      yf >>= ty;
      // A single step always fits: xf < 2^31 and yf < 64.
      const unsigned __int128 nx = static_cast<unsigned __int128>(x) * xf;
      const unsigned __int128 ny = static_cast<unsigned __int128>(y) * yf;
      if (nx >= kWordLimit || ny >= kWordLimit) break;
      x = static_cast<uint64_t>(nx);
      y = static_cast<uint64_t>(ny);
      twos += tx - ty;
    }
    if (x != 1) multiply_word_in_place(c, x);
    if (y != 1) {
      s_mp_divrem_word(c.pdigits, c.used, y, c.pdigits);
      mp_clamp(c);
    }
  }
  if (twos > 0) mp_shl(c, twos, c);
}

void mp_binomial(int32_t n, int32_t k, mp_int& c) {
  if (mp_failed()) return;
  mp_set1(c);
  if (k == 0 || n == k) return;
  // Compared in 64 bits: n - 1 must not wrap for n = -2^31.
  if (k == 1 || int64_t{k} == int64_t{n} - 1) {
    mp_set_int(c, n);
    return;
  }
  if (k < 0) {
    if (n >= 0 || k > n) {
      mp_zero(c);
      return;
    }
    // k <= n < 0: both -k - 1 and n - k lie in 0 .. 2^31 - 1.
    mp_binomial(-(k + 1), n - k, c);
    if ((n - k) & 1) mp_chs_inplace(c);
    return;
  }
  if (n < 0) {
    // k - n - 1 reaches 2^32 - 2 for large k and -n.
    const int64_t m = int64_t{k} - n - 1;
    if (m > INT32_MAX)
      binomial_wide(static_cast<uint32_t>(m), static_cast<uint32_t>(k), c);
    else
      mp_binomial(static_cast<int32_t>(m), k, c);
    if (k & 1) mp_chs_inplace(c);
    return;
  }
  if (n < k) {
    mp_zero(c);
    return;
  }
  if (k > n - k) k = n - k;
  if (k <= 63) {
    s_mp_binomial_small(n, static_cast<uint16_t>(k), c);
    return;
  }

  const int32_t m = n - k;
  const int32_t h = n / 2;
  const int32_t e2 = popcount32(static_cast<uint32_t>(k)) + popcount32(static_cast<uint32_t>(m)) -
                     popcount32(static_cast<uint32_t>(n));
  factor_stack st;
  // Pushes the product held in x onto the stack and joins entries of equal
  // level, so that every multiplication has operands built from equally many
  // leaves.
  auto push = [&](const mp_digit* x, uint16_t len) {
    if (st.top >= factor_stack::kSize - 1) throw MPXRange("mp_binomial: stack too small");
    ++st.top;
    if (st.top > st.highest) {
      mp_init(st.e[st.top].v);
      if (mp_failed()) return;
      st.highest = st.top;
    }
    mp_int& e = st.e[st.top].v;
    mp_zero(e);
    mp_grow(e, len);
    if (mp_failed()) return;
    std::copy(x, x + len, e.pdigits);
    e.used = len;
    st.e[st.top].level = 0;
    while (st.top > 0 && st.e[st.top - 1].level == st.e[st.top].level) {
      s_mp_mul_arrays(st.e[st.top - 1].v, st.e[st.top].v, st.e[st.top - 1].v);
      --st.top;
      ++st.e[st.top].level;
    }
  };
  // Prime powers are gathered into one word of up to 62 bits, and the words
  // into a running product in one digit buffer; only a product that has
  // grown past a few dozen digits goes to the stack as one of its leaves.
  // Below that size a pass that multiplies by a word is cheaper than the
  // tree's bookkeeping.
  constexpr uint16_t kLeafDigits = 40;
  mp_digit leaf[kLeafDigits + 3];
  uint16_t leaf_len = 0;  // 0: the empty product
  uint64_t word = 1;
  auto take_word = [&](uint64_t w) {
    if (leaf_len == 0) {
      leaf[0] = static_cast<mp_digit>(w) & MP_DIGIT_MASK;
      leaf[1] = static_cast<mp_digit>(w >> DIGIT_BIT);
      leaf_len = leaf[1] != 0 ? 2 : 1;
      return;
    }
    // leaf := leaf w; a digit times w plus the carry stays below 2^94.
    unsigned __int128 carry = 0;
    for (uint16_t i = 0; i < leaf_len; ++i) {
      carry += static_cast<unsigned __int128>(leaf[i]) * w;
      leaf[i] = static_cast<mp_digit>(carry) & MP_DIGIT_MASK;
      carry >>= DIGIT_BIT;
    }
    for (; carry != 0; carry >>= DIGIT_BIT) leaf[leaf_len++] = static_cast<mp_digit>(carry) & MP_DIGIT_MASK;
    if (leaf_len >= kLeafDigits) {
      push(leaf, leaf_len);
      leaf_len = 0;
    }
  };
  // Takes the prime power pe (< 2^31) into the product; false once the error
  // state is set.
  auto take = [&](uint32_t pe) {
    if (word > (uint64_t{1} << 62) / pe) {
      take_word(word);
      if (mp_failed()) return false;
      word = 1;
    }
    word *= pe;
    return true;
  };

  const uint32_t un = static_cast<uint32_t>(n), uk = static_cast<uint32_t>(k);
  const uint32_t um = static_cast<uint32_t>(m), uh = static_cast<uint32_t>(h);
  // The primes below 2^16 from the table, in three ranges: up to n/2 (the
  // exponent by Kummer's theorem: in full while p^2 <= n, else the single
  // borrow test), then (n/2, m], where no prime divides C(n, k), then (m, n],
  // where every prime divides it once.
  const std::vector<small_prime>& table = small_primes();
  const small_prime* sp = table.data() + 1;  // past 2, whose exponent is e2
  const small_prime* const end = table.data() + table.size();
  bool ok = !mp_failed();
  for (; ok && sp != end && sp->p <= uh && sp->p * sp->p <= un; ++sp) {
    const int32_t e = prime_exponent(*sp, un, uk);
    if (e <= 0) continue;
    uint32_t pe = sp->p;
    for (int32_t j = 1; j < e; ++j) pe *= sp->p;  // p^e <= n
    ok = take(pe);
  }
  for (; ok && sp != end && sp->p <= uh; ++sp)
    if (sp->mod(un) < sp->mod(uk)) ok = take(sp->p);
  sp = std::upper_bound(sp, end, um, [](uint32_t v, const small_prime& q) { return v < q.p; });
  for (; ok && sp != end && sp->p <= un; ++sp) ok = take(sp->p);
  // Beyond the table (n >= 2^16), the iterator, each prime classified alike.
  if (ok && un >= 65536) {
    prime_iter it{};
    prime_iter_init(65536, it);
    for (; ok; prime_iter_next(it)) {
      const uint32_t p = static_cast<uint32_t>(it.prime);
      if (p == 0 || p > un) break;  // 0: past the largest 32-bit prime
      if (p > um) {
        ok = take(p);
      } else if (p <= uh && un % p < uk % p) {
        ok = take(p);  // p^2 > n here, so the exponent is at most 1
      }
    }
  }
  if (!mp_failed() && word != 1) take_word(word);
  if (!mp_failed() && leaf_len != 0) push(leaf, leaf_len);
  if (!mp_failed() && st.top >= 0) {
    mp_exch(c, st.e[st.top].v);  // c held 1, which the stack now releases
    for (int32_t j = st.top - 1; j >= 0; --j) s_mp_mul_arrays(c, st.e[j].v, c);
  }
  mp_shl(c, e2, c);
}

void mp_numth_startup() { mp_gcd_use_mod = true; }
