/*
 * Computes a keyed 64-bit SipHash, with c rounds for each 8-byte block and d rounds at the end.
 */
#include "siphash.h"

#include <bit>

namespace kiv::core::detail {
namespace {

struct State {
  std::uint64_t v0, v1, v2, v3;

  void round() {
    v0 += v1;
    v1 = std::rotl(v1, 13) ^ v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16) ^ v2;
    v0 += v3;
    v3 = std::rotl(v3, 21) ^ v0;
    v2 += v1;
    v1 = std::rotl(v1, 17) ^ v2;
    v2 = std::rotl(v2, 32);
  }
};

// Assembling byte by byte gives the same value on any host byte order and needs no alignment. n
// must not exceed 8, as a wider shift is undefined.
std::uint64_t load_le(const unsigned char* p, std::size_t n) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < n; ++i) value |= std::uint64_t{p[i]} << (8 * i);
  return value;
}

}  // namespace

std::uint64_t siphash(int c, int d, std::uint64_t k0, std::uint64_t k1, const unsigned char* data,
                      std::size_t length) {
  State s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
          k1 ^ 0x7465646279746573ULL};
  auto absorb = [&](std::uint64_t m) {
    s.v3 ^= m;
    for (int i = 0; i < c; ++i) s.round();
    s.v0 ^= m;
  };
  std::size_t whole = length - length % 8;
  for (std::size_t i = 0; i < whole; i += 8) absorb(load_le(data + i, 8));
  // This block is absorbed even for empty input. For 11 bytes, the low three bytes hold the
  // leftovers and the top byte holds 0x0B, the length modulo 256.
  absorb(load_le(data + whole, length % 8) | (std::uint64_t{length & 0xFF} << 56));
  s.v2 ^= 0xFF;
  for (int i = 0; i < d; ++i) s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

}  // namespace kiv::core::detail
