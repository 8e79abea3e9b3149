#pragma once
// Ed25519 signature verification (RFC 8032) through OpenSSL.

#include "crypto/bytes.h"

namespace kiv::crypto {

inline constexpr std::size_t kEd25519PublicKeySize = 32;
inline constexpr std::size_t kEd25519SignatureSize = 64;

// True only for a 32-byte public key that decodes to a curve point, a 64-byte
// signature, and a signature valid for exactly these message bytes.
bool ed25519_verify(ByteView public_key, ByteView message, ByteView signature);

}  // namespace kiv::crypto
