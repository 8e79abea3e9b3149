/*
 * Folds a sequence of values into one 64-bit state, each word mixed with everything written before
 * it, so the order of writes is part of the key. Strings are first compressed to a single word.
 * Changing a constant or a step changes the keys.
 */
#pragma once
// The fixed, unseeded hasher behind text layout cache keys: equal inputs give
// equal keys in every run of every build, so keys may be kept and compared.

#include <cstdint>
#include <cstring>
#include <string_view>

namespace oskel {

class LayoutHasher {
 public:
  void write_u64(uint64_t w) { m_state = fold(m_state ^ w ^ 0x243f6a8885a308d3ull); }
  void write_flag(bool b) { write_u64(b ? 1 : 0); }
  // Hashes the bit pattern, so 0.0 and -0.0 give different words although they compare equal.
  void write_f32(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    write_u64(bits);
  }
  void write_str(std::string_view s) {
    uint64_t n = s.size();
    write_u64(n ^ rotl(0xf1357aea2e62a9c5ull * compress(s), 26));
    write_u64(0xff);
  }
  uint64_t finish() const { return m_state; }

 private:
  static uint64_t fold(uint64_t v) { return mix(v, 0x9e3779b97f4a7c15ull); }
  // Xors the low and high halves of the 128-bit product; a zero operand gives zero.
  static uint64_t mix(uint64_t a, uint64_t b) {
    unsigned __int128 p = (unsigned __int128)a * b;
    return uint64_t(p) ^ uint64_t(p >> 64);
  }
  static uint64_t rotl(uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }
  static uint64_t load64(const char* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;  // little-endian host
  }
  static uint64_t load32(const char* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }
  static uint64_t compress(std::string_view s) {
    uint64_t s0 = 0x243f6a8885a308d3ull, s1 = 0x13198a2e03707344ull;
    size_t n = s.size();
    const char* d = s.data();
    // Short strings use reads that may overlap but stay inside the text: 10 bytes load 0-7 and
    // 2-9, and one byte is read three times. An empty string reads nothing.
    if (n <= 16) {
      if (n >= 8) {
        s0 ^= load64(d);
        s1 ^= load64(d + n - 8);
      } else if (n >= 4) {
        s0 ^= load32(d);
        s1 ^= load32(d + n - 4);
      } else if (n >= 1) {
        s0 ^= uint8_t(d[0]);
        s1 ^= (uint64_t(uint8_t(d[n - 1])) << 8) | uint8_t(d[n / 2]);
      }
    } else {
      // Stops before the last 16 bytes, which the tail reads: 17 bytes take one round, then bytes
      // 1-16.
      for (size_t off = 0; off < n - 16; off += 16) {
        uint64_t t = mix(s0 ^ load64(d + off), 0xa4093822299f31d0ull ^ load64(d + off + 8));
        s0 = s1;
        s1 = t;
      }
      s0 ^= load64(d + n - 16);
      s1 ^= load64(d + n - 8);
    }
    return mix(s0, s1) ^ n;
  }

  uint64_t m_state = 0;
};

}  // namespace oskel
