#pragma once
// The encrypted transfer of the Secret Service's "dh-ietf1024-sha256-
// aes128-cbc-pkcs7" sessions: a Diffie-Hellman exchange in the 1024-bit
// Oakley group 2, HKDF-SHA256 to a 16-byte AES key, and AES-128-CBC with
// PKCS#7 padding per secret. Keys and secrets are wiped when released.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/secret_string.h"

namespace kiv::speech {

class SecretTransportKey {
 public:
  SecretTransportKey(const SecretTransportKey&) = delete;
  SecretTransportKey& operator=(const SecretTransportKey&) = delete;
  SecretTransportKey(SecretTransportKey&&) noexcept;
  SecretTransportKey& operator=(SecretTransportKey&&) noexcept;
  ~SecretTransportKey();

  struct Sealed {
    std::string iv;          // the secret's "parameters"
    std::string ciphertext;  // its "value"
  };
  std::optional<Sealed> seal(std::string_view plain) const;
  std::optional<SecretString> open(std::string_view iv, std::string_view ciphertext) const;

 private:
  friend class SecretKeyExchange;
  SecretTransportKey() = default;
  std::array<std::uint8_t, 16> m_key{};
};

// Our half of the exchange: a fresh private exponent and its public value.
class SecretKeyExchange {
 public:
  static std::optional<SecretKeyExchange> start();
  SecretKeyExchange(SecretKeyExchange&&) noexcept;
  SecretKeyExchange& operator=(SecretKeyExchange&&) noexcept;
  SecretKeyExchange(const SecretKeyExchange&) = delete;
  SecretKeyExchange& operator=(const SecretKeyExchange&) = delete;
  ~SecretKeyExchange();

  // Big-endian bytes, as sent in OpenSession.
  const std::string& public_value() const { return m_public; }
  // The AES key from the service's public value; none for a value out of range.
  std::optional<SecretTransportKey> finish(std::string_view peer_public) const;

 private:
  SecretKeyExchange() = default;
  void* m_private = nullptr;  // BIGNUM, cleared on release
  std::string m_public{};
};

}  // namespace kiv::speech
