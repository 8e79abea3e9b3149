#include "crypto/ed25519.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <memory>

#include "crypto/tls_library.h"

namespace kiv::crypto {
namespace {

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

bool verify(ByteView public_key, ByteView message, ByteView signature) {
  std::unique_ptr<EVP_PKEY, KeyFree> key(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, public_key.data(), public_key.size()));
  if (!key) return false;
  std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
  if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
    return false;
  return EVP_DigestVerify(context.get(), signature.data(), signature.size(), message.data(),
                          message.size()) == 1;
}

}  // namespace

bool ed25519_verify(ByteView public_key, ByteView message, ByteView signature) {
  if (public_key.size() != kEd25519PublicKeySize || signature.size() != kEd25519SignatureSize)
    return false;
  start_tls_library();
  const bool valid = verify(public_key, message, signature);
  // A refused signature leaves reasons on this thread's OpenSSL error queue;
  // clear them so they do not surface in an unrelated TLS error later.
  ERR_clear_error();
  return valid;
}

}  // namespace kiv::crypto
