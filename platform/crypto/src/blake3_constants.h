#pragma once
// The BLAKE3 constants both the one-chunk code and the lane code use.

#include <array>
#include <cstddef>
#include <cstdint>

namespace kiv::crypto::blake3_detail {

inline constexpr std::size_t kBlockLength = 64;
inline constexpr std::size_t kChunkLength = 1024;

// Domain flags of the compression function.
inline constexpr std::uint32_t kChunkStart = 1 << 0;
inline constexpr std::uint32_t kChunkEnd = 1 << 1;
inline constexpr std::uint32_t kParent = 1 << 2;
inline constexpr std::uint32_t kRoot = 1 << 3;

inline constexpr std::array<std::uint32_t, 8> kIv = {
    0x6A09E667, 0xBB67AE85, 0x3C6EF372, 0xA54FF53A, 0x510E527F, 0x9B05688C, 0x1F83D9AB, 0x5BE0CD19};

// Message word order of each of the seven rounds: the permutation applied
// round after round, written out so the rounds need no shuffling at run time.
inline constexpr std::uint8_t kSchedule[7][16] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    {2, 6, 3, 10, 7, 0, 4, 13, 1, 11, 12, 5, 9, 14, 15, 8},
    {3, 4, 10, 12, 13, 2, 7, 14, 6, 5, 9, 0, 11, 15, 8, 1},
    {10, 7, 12, 9, 14, 3, 13, 15, 4, 0, 11, 2, 5, 8, 1, 6},
    {12, 13, 9, 11, 15, 10, 14, 8, 7, 2, 5, 3, 0, 1, 6, 4},
    {9, 14, 11, 5, 8, 12, 15, 1, 13, 3, 0, 10, 2, 6, 4, 7},
    {11, 15, 5, 0, 1, 9, 8, 6, 14, 10, 2, 12, 3, 4, 7, 13},
};

}  // namespace kiv::crypto::blake3_detail
