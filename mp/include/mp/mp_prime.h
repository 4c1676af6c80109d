// mp_prime: an exact primality test for unsigned 32-bit numbers and an
// iterator that walks upward through the primes on a wheel of the residues
// modulo 210 = 2*3*5*7. Nothing here touches an mp_int, reads mp_error or
// raises.
#pragma once

#include <cstdint>
#include <span>

// ---- Primality ------------------------------------------------------------------

// True when N is a strong probable prime to base a, where N - 1 = d 2^s with
// d odd and s >= 1. When N divides a the answer is false. An even N (zero
// included) lies outside the test's domain and answers false.
bool spsp32(uint32_t a, uint32_t N, uint32_t d, int32_t s);
// True when N is 2, or odd, above 1 and a strong probable prime to each of
// list[0..last]; true for any odd N > 1 when last is negative. A last index
// beyond the list stops at the list's end.
bool spsp32_bases(uint32_t N, std::span<const uint32_t> list, int32_t last);
// Exact: a table look-up below 65536, strong probable prime tests above.
bool is_prime32(uint32_t N);

// ---- Prime iteration --------------------------------------------------------------

// (x mod 210) div 2: for odd x, the index of x's residue among the odd
// residues modulo 210.
uint32_t wheel210_index(uint32_t x);

struct prime_iter {
  int32_t prime;      // the prime delivered last; 0 once exhausted
  int32_t next;       // next candidate, read as an unsigned 32-bit number
  int32_t wheel_pos;  // position of next on the wheel; -1 not placed, -2 done
};

// Places it at start and delivers the first prime >= start in it.prime. A
// start below -4 is read as the unsigned number 2^32 + start; a start of -4
// to -1 delivers 0.
void prime_iter_init(int32_t start, prime_iter& it);
// Delivers the next prime in it.prime, or 0 after the largest prime below
// 2^32 (4294967291) has been delivered.
void prime_iter_next(prime_iter& it);

// ---- Start-up -------------------------------------------------------------------------

void mp_prime_startup();  // nothing to do: the tables are constant
