/*
 * Computes SipHash, a keyed 64-bit hash, with the round counts as template parameters. The key
 * seeds four words, each 8-byte piece of input is absorbed in turn, and a last word with the tail
 * and length precedes the finalization rounds.
 */
#include "crypto/siphash.h"

namespace kiv::crypto {
namespace {

inline std::uint64_t rotate_left(std::uint64_t value, int bits) {
  return (value << bits) | (value >> (64 - bits));
}

struct SipState {
  std::uint64_t v0, v1, v2, v3;

  void round() {
    v0 += v1;
    v1 = rotate_left(v1, 13);
    v1 ^= v0;
    v0 = rotate_left(v0, 32);
    v2 += v3;
    v3 = rotate_left(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotate_left(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotate_left(v1, 17);
    v1 ^= v2;
    v2 = rotate_left(v2, 32);
  }
};

template <int CompressionRounds, int FinalizationRounds>
std::uint64_t siphash(SipHashKey key, ByteView bytes) {
  SipState s{key.k0 ^ 0x736f6d6570736575ull, key.k1 ^ 0x646f72616e646f6dull,
             key.k0 ^ 0x6c7967656e657261ull, key.k1 ^ 0x7465646279746573ull};
  auto absorb = [&](std::uint64_t word) {
    // The word enters v3 before the rounds and v0 after them; this order is part of the hash.
    s.v3 ^= word;
    for (int i = 0; i < CompressionRounds; ++i) s.round();
    s.v0 ^= word;
  };

  const std::size_t whole = bytes.size() / 8 * 8;
  for (std::size_t i = 0; i < whole; i += 8) {
    std::uint64_t word = 0;
    // Going from the highest byte down makes the word little-endian on any host.
    for (int b = 7; b >= 0; --b) word = word << 8 | bytes[i + b];
    absorb(word);
  }
  // The last word carries the remaining bytes and the length's low byte on top.
  std::uint64_t last = static_cast<std::uint64_t>(bytes.size() & 0xff) << 56;
  // At most seven bytes remain, so they never reach the length byte. For 19 bytes, `whole` is 16,
  // bytes 16 to 18 fill bits 0 to 23, and the top byte is 0x13.
  for (std::size_t i = whole; i < bytes.size(); ++i)
    last |= static_cast<std::uint64_t>(bytes[i]) << (8 * (i - whole));
  absorb(last);

  s.v2 ^= 0xff;
  for (int i = 0; i < FinalizationRounds; ++i) s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

}  // namespace

std::uint64_t siphash13(SipHashKey key, ByteView bytes) {
  return siphash<1, 3>(key, bytes);
}
std::uint64_t siphash24(SipHashKey key, ByteView bytes) {
  return siphash<2, 4>(key, bytes);
}

}  // namespace kiv::crypto
