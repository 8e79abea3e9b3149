/*
 * Mixes one 64-byte block into a chaining value and returns all 16 resulting state words. The
 * block becomes sixteen little-endian words, the state is seeded from the chaining value,
 * constants, counter, length and flags, and seven rounds of mix stir the words in by kSchedule's
 * order. Nothing is kept between calls, so callers chain blocks by passing the first eight output
 * words back in.
 */
#include "blake3_compress.h"

#include "blake3_constants.h"

namespace kiv::crypto::blake3_detail {
namespace {

// `bits` must lie in 1 to 31, since a shift by 32 is undefined; 1 rotated by 8 gives 0x01000000.
inline std::uint32_t rotate_right(std::uint32_t value, int bits) {
  return (value >> bits) | (value << (32 - bits));
}

// Built from single bytes, so neither host byte order nor alignment matters: 01 02 03 04 gives
// 0x04030201.
inline std::uint32_t load_le32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}

inline void mix(std::uint32_t* s, int a, int b, int c, int d, std::uint32_t x, std::uint32_t y) {
  s[a] = s[a] + s[b] + x;
  s[d] = rotate_right(s[d] ^ s[a], 16);
  s[c] = s[c] + s[d];
  s[b] = rotate_right(s[b] ^ s[c], 12);
  s[a] = s[a] + s[b] + y;
  s[d] = rotate_right(s[d] ^ s[a], 8);
  s[c] = s[c] + s[d];
  s[b] = rotate_right(s[b] ^ s[c], 7);
}

}  // namespace

std::array<std::uint32_t, 16> compress(const ChainingValue& chaining_value,
                                       const std::uint8_t* block, std::uint64_t counter,
                                       std::uint32_t block_length, std::uint32_t flags) {
  std::uint32_t m[16];
  // Reads 64 bytes whatever block_length says, so a short block must come padded.
  for (int i = 0; i < 16; ++i) m[i] = load_le32(block + 4 * i);
  std::uint32_t s[16] = {chaining_value[0],
                         chaining_value[1],
                         chaining_value[2],
                         chaining_value[3],
                         chaining_value[4],
                         chaining_value[5],
                         chaining_value[6],
                         chaining_value[7],
                         kIv[0],
                         kIv[1],
                         kIv[2],
                         kIv[3],
                         static_cast<std::uint32_t>(counter),
                         static_cast<std::uint32_t>(counter >> 32),
                         block_length,
                         flags};
  // Unrolled, the schedule's indices are constants and the message stays in registers.
#pragma GCC unroll 7
  for (const auto& r : kSchedule) {
    mix(s, 0, 4, 8, 12, m[r[0]], m[r[1]]);
    mix(s, 1, 5, 9, 13, m[r[2]], m[r[3]]);
    mix(s, 2, 6, 10, 14, m[r[4]], m[r[5]]);
    mix(s, 3, 7, 11, 15, m[r[6]], m[r[7]]);
    // The four calls above mix columns; these mix diagonals, so each round spreads change across
    // columns.
    mix(s, 0, 5, 10, 15, m[r[8]], m[r[9]]);
    mix(s, 1, 6, 11, 12, m[r[10]], m[r[11]]);
    mix(s, 2, 7, 8, 13, m[r[12]], m[r[13]]);
    mix(s, 3, 4, 9, 14, m[r[14]], m[r[15]]);
  }
  std::array<std::uint32_t, 16> out;
  for (int i = 0; i < 8; ++i) {
    out[i] = s[i] ^ s[i + 8];
    out[i + 8] = s[i + 8] ^ chaining_value[i];
  }
  return out;
}

}  // namespace kiv::crypto::blake3_detail
