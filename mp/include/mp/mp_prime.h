// mp_prime: an exact primality test for unsigned 32-bit numbers and an
// iterator that walks upward through the primes on a wheel of the residues
// modulo 210 = 2*3*5*7. Nothing here touches an mp_int, reads mp_error or
// raises.
#pragma once

#include <array>
#include <cstdint>
#include <span>

// ---- Constant tables ----------------------------------------------------------

// Bit j of byte q is set exactly when 16q + 2j + 1 is prime: the odd numbers
// below 65536 (1 is not marked, 2 is handled apart).
extern const std::array<uint8_t, 4096> prime_bitmap;
// Indexed by n mod 16: 0 for an even residue r, 2^((r-1)/2) for an odd one.
extern const std::array<uint8_t, 16> odd_bit_mask;
// Entry i stands for the residue 2i+1 modulo 210: its position (0..47) among
// the 48 residues coprime to 210 in increasing order, or -1 when 2i+1 is
// divisible by 3, 5 or 7.
extern const std::array<int8_t, 105> wheel210_pos;
// Entry j: the distance from the residue at position j to the one at j+1;
// the last wraps from 209 to 211. The entries sum to 210.
extern const std::array<int32_t, 48> wheel210_steps;
// Base lists that make the strong probable prime test exact: the small one
// below 9080191, the large one for every 32-bit number.
extern const std::array<uint32_t, 2> spsp_bases_small;  // 31, 73
extern const std::array<uint32_t, 3> spsp_bases_large;  // 2, 7, 61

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

// (x mod 210) div 2: for odd x, the index of x's residue in wheel210_pos.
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
