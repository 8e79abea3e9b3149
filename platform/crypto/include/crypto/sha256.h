#pragma once
// SHA-256 through OpenSSL: one-shot, streaming, and over whole files.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "crypto/bytes.h"

namespace kiv::crypto {

using Sha256Digest = std::array<std::uint8_t, 32>;

// Streaming state, for bodies that arrive in pieces (downloads, resumed files).
class Sha256 {
 public:
  Sha256();
  Sha256(Sha256&&) noexcept;
  Sha256& operator=(Sha256&&) noexcept;
  ~Sha256();

  void update(ByteView bytes);
  void update(std::string_view bytes) { update(byte_view(bytes)); }
  // The digest of everything fed; the state starts over afterwards.
  Sha256Digest finish();

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

Sha256Digest sha256(ByteView bytes);
inline Sha256Digest sha256(std::string_view bytes) {
  return sha256(byte_view(bytes));
}
// The 64 lower-case hexadecimal digits of the digest.
std::string sha256_hex(ByteView bytes);
inline std::string sha256_hex(std::string_view bytes) {
  return sha256_hex(byte_view(bytes));
}

// Reads the file in blocks of 65,536 bytes.
Result<Sha256Digest> sha256_file(const std::filesystem::path& path);

}  // namespace kiv::crypto
