// Bernoulli numbers modulo a word prime, independently of any long
// arithmetic: the check that the zeta method runs on every value it writes.
//
// For a prime p > n + 1, p divides no denominator of B(n) (von Staudt and
// Clausen: those primes q have q - 1 | n), so B(n) has a residue mod p. Two
// ways to get it:
//  - a whole table, B(2), ..., B(2m): the tangent numbers T_k mod p by their
//    recurrence (m^2 / 2 steps of two word products), and
//    B(2k) = (-1)^(k-1) 2k T_k / (4^k (4^k - 1));
//  - one value, by Voronoi's congruence with a = 2:
//    (2^n - 1) B(n) = n 2^(n-1) sum_(m=(p+1)/2)^(p-1) m^(n-1)   (mod p),
//    p / 2 powers, whatever n is.
// Both divide by 2^n - 1, so p is chosen with 2^i != 1 mod p for every
// i <= the largest index (the order of 2 above it).
#pragma once

#include <cstdint>
#include <vector>

namespace bz {

// The smallest prime p >= at_least with p > upper + 1 and 2^i != 1 (mod p)
// for 1 <= i <= upper; at_least <= 2^31 - 1.
uint32_t check_prime(int32_t upper, uint32_t at_least);

// The largest such prime below 2^31 (the strongest check for the table).
uint32_t large_check_prime(int32_t upper);

// B(2), B(4), ..., B(2m) mod p in r[1..m] (r[0] unused), by tangent numbers.
std::vector<uint32_t> bernoulli_table_mod_p(int32_t m, uint32_t p);

// B(n) mod p for even n >= 2, by Voronoi's congruence.
uint32_t bernoulli_mod_p(int32_t n, uint32_t p);

// x mod p for an integer given by its magnitude's residue and its sign.
uint32_t signed_residue(uint32_t magnitude_mod_p, bool negative, uint32_t p);

// a b mod p and a^-1 mod p (a != 0 mod p).
uint32_t mul_mod(uint32_t a, uint32_t b, uint32_t p);
uint32_t inverse_mod(uint32_t a, uint32_t p);

}  // namespace bz
