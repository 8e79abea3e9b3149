/*
 * Computes SHA-256 over OpenSSL's digest context, either in pieces through update and finish or in
 * one call for a buffer or file. The one-call forms run on a local Sha256.
 */
#include "crypto/sha256.h"

#include <openssl/evp.h>

#include "crypto/tls_library.h"
#include "file_blocks.h"

namespace kiv::crypto {

// Owns the context; the library is started before the context is created.
struct Sha256::State {
  EVP_MD_CTX* context = nullptr;
  State() {
    start_tls_library();
    context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
  }
  ~State() { EVP_MD_CTX_free(context); }
};

Sha256::Sha256() : m_state(std::make_unique<State>()) {}
// A moved-from object has no state left, so it may only be assigned to or destroyed.
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;
Sha256::~Sha256() = default;

void Sha256::update(ByteView bytes) {
  if (!bytes.empty()) EVP_DigestUpdate(m_state->context, bytes.data(), bytes.size());
}

Sha256Digest Sha256::finish() {
  Sha256Digest digest{};
  unsigned int length = 0;
  EVP_DigestFinal_ex(m_state->context, digest.data(), &length);
  // Starts a fresh digest, so the object can hash another message after finish.
  EVP_DigestInit_ex(m_state->context, EVP_sha256(), nullptr);
  return digest;
}

Sha256Digest sha256(ByteView bytes) {
  Sha256 state;
  state.update(bytes);
  return state.finish();
}

std::string sha256_hex(ByteView bytes) {
  return to_hex(sha256(bytes));
}

Result<Sha256Digest> sha256_file(const std::filesystem::path& path) {
  Sha256 state;
  KIV_TRY(read_file_blocks(path, [&](ByteView block) { state.update(block); }));
  return state.finish();
}

}  // namespace kiv::crypto
