// The constant tables of the primality test and the prime iterator, shared by
// their source and its tests; not part of the public interface.
#pragma once

#include <array>
#include <cstdint>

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
