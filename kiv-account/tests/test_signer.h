/*
 * Creates an Ed25519 key pair in its constructor and signs package claims with it, handing out the
 * public half in base64 for a config to check against. Keys differ per object, so a claim has to
 * be checked with the public_key() of the signer that made it.
 */
#pragma once
// A throw-away Ed25519 key made for one test, for packages the test builds
// itself (the committed fixtures keep only public keys).

#include <openssl/evp.h>

#include <memory>
#include <string>
#include <string_view>

#include "crypto/base64.h"
#include "crypto/sha256.h"
#include "kiv-account/entry_signature.h"
#include "kiv-account/install_helper.h"

namespace kiv::account::testing {

class TestSigner {
 public:
  TestSigner() : m_key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free) {}

  std::string public_key() const {
    // A raw Ed25519 public key is 32 bytes; size goes in as the buffer's capacity and comes back
    // as the length written.
    unsigned char raw[32];
    std::size_t size = sizeof raw;
    EVP_PKEY_get_raw_public_key(m_key.get(), raw, &size);
    return crypto::base64_encode(std::string_view(reinterpret_cast<char*>(raw), size));
  }

  std::string sign(std::string_view message) const {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                    EVP_MD_CTX_free);
    unsigned char signature[64];
    std::size_t size = sizeof signature;
    // No digest is named because Ed25519 hashes the message itself, which also means the message
    // is signed in one call.
    EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, m_key.get());
    EVP_DigestSign(context.get(), signature, &size,
                   reinterpret_cast<const unsigned char*>(message.data()), message.size());
    return crypto::base64_encode(std::string_view(reinterpret_cast<char*>(signature), size));
  }

  // The claim of a signed entry for these package bytes.
  PackageClaim claim(InstallKind kind, std::string_view version, std::string_view bytes) const {
    PackageClaim result{.kind = kind,
                        .version = std::string(version),
                        .sha256 = crypto::sha256_hex(bytes),
                        .size = bytes.size(),
                        .signature = {}};
    // Signed last, since the text covers the kind, version, digest and size filled in above.
    result.signature = sign(signed_entry_text(kind, version, result.sha256, result.size));
    return result;
  }

 private:
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> m_key;
};

}  // namespace kiv::account::testing
