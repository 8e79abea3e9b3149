#pragma once
// SipHash, the keyed 64-bit hash: SipHash-1-3 is what ids, fingerprints and
// hash maps use; SipHash-2-4 is the variant the reference test vectors cover
// and shares every line of code with it but the round counts.

#include <cstdint>
#include <string_view>

#include "crypto/bytes.h"

namespace kiv::crypto {

// The 128-bit key as two 64-bit halves; the key bytes are k0 then k1, each
// little-endian.
struct SipHashKey {
  std::uint64_t k0 = 0;
  std::uint64_t k1 = 0;
};

std::uint64_t siphash13(SipHashKey key, ByteView bytes);
inline std::uint64_t siphash13(SipHashKey key, std::string_view bytes) {
  return siphash13(key, byte_view(bytes));
}

std::uint64_t siphash24(SipHashKey key, ByteView bytes);

}  // namespace kiv::crypto
