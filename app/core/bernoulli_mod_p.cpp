/*
 * Computes residues of Bernoulli numbers in word arithmetic, either as a whole table or one index
 * at a time. Both routes go through the reciprocal reduction below and end in a modular inverse,
 * which exists only if no power of 2 up to the index is 1 mod p. The two prime searches supply
 * such a p, so choose the prime first, for the largest index needed.
 */
#include "bernoulli_mod_p.h"

#include <algorithm>
#include <stdexcept>

#include "mp/mp_prime.h"

namespace bz {

namespace {

// Reduction modulo a prime below 2^31 by a precomputed reciprocal: for
// x < 2^62, q = floor(x inv / 2^64) with inv = floor(2^64 / p) is at most 2
// below floor(x / p), so two corrections finish it.
struct modulus {
  uint64_t p, inv;
  explicit modulus(uint32_t prime) : p(prime), inv(~uint64_t{0} / prime) {}
  uint32_t reduce(uint64_t x) const {
    const uint64_t q = static_cast<uint64_t>((static_cast<unsigned __int128>(x) * inv) >> 64);
    uint64_t r = x - q * p;
    while (r >= p) r -= p;
    return static_cast<uint32_t>(r);
  }
  uint32_t mul(uint32_t a, uint32_t b) const { return reduce(uint64_t{a} * b); }
  uint32_t pow(uint32_t a, uint64_t e) const {
    uint32_t r = 1 % static_cast<uint32_t>(p);
    while (e > 0) {
      if (e & 1) r = mul(r, a);
      a = mul(a, a);
      e >>= 1;
    }
    return r;
  }
};

// For p = 7 the powers run 2, 4, 1, so upper = 2 passes and upper = 3 fails.
bool order_of_two_above(uint32_t p, int32_t upper) {
  const modulus m(p);
  uint32_t x = 1;
  for (int32_t i = 1; i <= upper; ++i) {
    x = m.mul(x, 2);
    if (x == 1) return false;
  }
  return true;
}

}  // namespace

uint32_t mul_mod(uint32_t a, uint32_t b, uint32_t p) { return modulus(p).mul(a, b); }

// Fermat's little theorem gives the inverse as a^(p-2), so p must be prime.
uint32_t inverse_mod(uint32_t a, uint32_t p) {
  if (a % p == 0) throw std::logic_error("inverse_mod: not invertible");
  return modulus(p).pow(a % p, p - 2);
}

uint32_t signed_residue(uint32_t magnitude_mod_p, bool negative, uint32_t p) {
  const uint32_t r = magnitude_mod_p % p;
  return negative && r != 0 ? p - r : r;
}

uint32_t check_prime(int32_t upper, uint32_t at_least) {
  uint32_t p = std::max<uint32_t>(at_least, static_cast<uint32_t>(upper) + 2);
  for (;; ++p)
    if (is_prime32(p) && order_of_two_above(p, upper)) return p;
}

uint32_t large_check_prime(int32_t upper) {
  // 2^31 - 1 is itself prime, but 2^31 = 1 modulo it, so it is passed over once upper reaches 31.
  for (uint32_t p = 0x7FFFFFFF;; p -= 2)
    if (is_prime32(p) && order_of_two_above(p, upper)) return p;
}

std::vector<uint32_t> bernoulli_table_mod_p(int32_t m, uint32_t p) {
  const modulus md(p);
  std::vector<uint32_t> t(static_cast<size_t>(m) + 2, 0), r(static_cast<size_t>(m) + 1, 0);
  if (m < 1) return r;
  // The tangent numbers' recurrence, as in tangent_table.cpp but in words:
  // t_k = (k - 1) t_(k-1); then stage by stage t_j = (j - k) t_(j-1) + (j - k + 2) t_j.
  t[1] = 1;
  for (int32_t k = 2; k <= m; ++k) t[k] = md.mul(t[k - 1], static_cast<uint32_t>(k - 1));
  // Works in place: j ascends because t[j-1] must already hold this stage's value. At j = k the
  // first factor is zero, leaving the doubling. For m = 3, t goes from 1, 1, 2 to 1, 2, 8 and then
  // 1, 2, 16.
  for (int32_t k = 2; k <= m; ++k) {
    t[k] = md.reduce(uint64_t{t[k]} * 2);
    for (int32_t j = k + 1; j <= m; ++j)
      t[j] = md.reduce(uint64_t{t[j - 1]} * static_cast<uint32_t>(j - k) +
                       uint64_t{t[j]} * static_cast<uint32_t>(j - k + 2));
  }
  // B(2k) = (-1)^(k-1) 2k T_k / (4^k (4^k - 1)).
  uint32_t four_k = 1;
  for (int32_t k = 1; k <= m; ++k) {
    four_k = md.mul(four_k, 4);
    const uint32_t den = md.mul(four_k, (four_k + static_cast<uint32_t>(p) - 1) % static_cast<uint32_t>(p));
    uint32_t v = md.mul(md.mul(t[k], static_cast<uint32_t>(2 * k) % static_cast<uint32_t>(p)), inverse_mod(den, p));
    // For k = 2, 4·2 / (16·15) = 1/30 is negated to B(4) = -1/30; zero stays zero, keeping
    // residues below p.
    if (k % 2 == 0 && v != 0) v = static_cast<uint32_t>(p) - v;
    r[k] = v;
  }
  return r;
}

uint32_t bernoulli_mod_p(int32_t n, uint32_t p) {
  const modulus md(p);
  uint64_t sum = 0;
  // Fewer than 2^30 terms below 2^31 cannot overflow the sum, so one reduction at the end is
  // enough.
  for (uint32_t m = (p + 1) / 2; m < p; ++m) sum += md.pow(m, static_cast<uint64_t>(n - 1));
  const uint32_t s = static_cast<uint32_t>(sum % p);
  const uint32_t two_n = md.pow(2, static_cast<uint64_t>(n));
  const uint32_t factor = md.mul(static_cast<uint32_t>(n) % p, md.pow(2, static_cast<uint64_t>(n - 1)));
  return md.mul(md.mul(factor, s), inverse_mod((two_n + p - 1) % p, p));
}

}  // namespace bz
