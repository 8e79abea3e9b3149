#include "crypto/siphash.h"

#include <gtest/gtest.h>

namespace kiv::crypto {
namespace {

Bytes counting(std::size_t length) {
  Bytes bytes(length);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(i);
  return bytes;
}

// The key bytes 00 01 … 0f of the reference vectors.
constexpr SipHashKey kCountingKey{0x0706050403020100ull, 0x0f0e0d0c0b0a0908ull};

TEST(SipHash, TwoFourMatchesTheReferenceVectors) {
  // Shares its code with 1-3 except the round counts, so these pin down the
  // word loading, the length byte and the constants for both.
  EXPECT_EQ(siphash24(kCountingKey, counting(0)), 0x726fdb47dd0e0e31ull);
  EXPECT_EQ(siphash24(kCountingKey, counting(1)), 0x74f839c593dc67fdull);
  EXPECT_EQ(siphash24(kCountingKey, counting(15)), 0xa129ca6149be45e5ull);
  EXPECT_EQ(siphash24(kCountingKey, counting(63)), 0x958a324ceb064572ull);
}

TEST(SipHash, OneThreeKnownAnswers) {
  // Zero keys: the values Rust's DefaultHasher (SipHash-1-3, keys 0) gives
  // for the same bytes; the last is a clipboard fingerprint input, text + 0xFF.
  struct Case {
    SipHashKey key;
    Bytes bytes;
    std::uint64_t hash;
  } const cases[] = {
      {{}, {}, 0xd1fba762150c532cull},
      {{}, {'a'}, 0x407448d2b89b1813ull},
      {{}, {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, 0xb1b1f2e707e4ac8aull},
      {{}, counting(7), 0x2f098ab0c751325aull},
      {{}, counting(8), 0xead411e67ebe2eeaull},
      {{}, counting(64), 0x75e05fd5bbc870c6ull},
      {{}, {'B', 'u', 'y', ' ', 'm', 'i', 'l', 'k', '.', 0xFF}, 0xb4c43ed92a291d2eull},
      // Keyed: computed by a separate implementation written from the
      // algorithm's definition, itself checked against the 2-4 vectors above.
      {kCountingKey, counting(0), 0xabac0158050fc4dcull},
      {kCountingKey, counting(1), 0xc9f49bf37d57ca93ull},
      {kCountingKey, counting(7), 0xd3927d989bb11140ull},
      {kCountingKey, counting(8), 0x369095118d299a8eull},
      {kCountingKey, counting(15), 0xd320d86d2a519956ull},
      {kCountingKey, counting(63), 0x9d199062b7bbb3a8ull},
  };
  for (const Case& c : cases)
    EXPECT_EQ(siphash13(c.key, c.bytes), c.hash) << "length " << c.bytes.size();
  EXPECT_EQ(siphash13({}, "Buy milk.\xFF"), 0xb4c43ed92a291d2eull);
}

}  // namespace
}  // namespace kiv::crypto
