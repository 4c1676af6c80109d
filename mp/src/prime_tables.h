// The constant tables of the primality test and the prime iterator, shared by
// their source and its tests; not part of the public interface.
#pragma once

#include <array>
#include <cstdint>

// The bitmap answers for the numbers below 2^16, which hold every prime whose
// square is below 2^32: above it a number is tested, and a prime factor of a
// 32-bit number occurs at most once.
inline constexpr uint32_t kBitmapEnd = 65536;
// The wheel of the iterator: 210 = 2·3·5·7, whose multiples it never tests,
// and the (2−1)(3−1)(5−1)(7−1) = 48 residues modulo 210 coprime to it.
inline constexpr uint32_t kWheel = 210;
inline constexpr uint32_t kWheelResidues = 48;

// Bit j of byte q is set exactly when 16q + 2j + 1 is prime: the odd numbers
// below kBitmapEnd, eight to a byte (1 is not marked, 2 is handled apart).
extern const std::array<uint8_t, kBitmapEnd / 16> prime_bitmap;
// Indexed by n mod 16: 0 for an even residue r, 2^((r-1)/2) for an odd one.
extern const std::array<uint8_t, 16> odd_bit_mask;
// Entry i stands for the residue 2i+1 modulo 210: its position (0..47) among
// the 48 residues coprime to 210 in increasing order, or -1 when 2i+1 is
// divisible by 3, 5 or 7.
extern const std::array<int8_t, kWheel / 2> wheel210_pos;
// Entry j: the distance from the residue at position j to the one at j+1;
// the last wraps from 209 to 211. The entries sum to 210.
extern const std::array<int32_t, kWheelResidues> wheel210_steps;
// Base lists that make the strong probable prime test exact: the small one
// below 9080191, the large one for every 32-bit number.
extern const std::array<uint32_t, 2> spsp_bases_small;  // 31, 73
extern const std::array<uint32_t, 3> spsp_bases_large;  // 2, 7, 61
