/*
 * Agrees on an AES key with the keyring service and uses it to encrypt and decrypt single secrets.
 * SecretKeyExchange::start makes a private exponent and the public value to send; finish combines
 * that exponent with the service's public value and derives a SecretTransportKey. Its seal and
 * open then handle one secret per call and share nothing but the key. OpenSSL failures surface as
 * nullopt, and buffers that held a shared value or decrypted text are wiped before they are
 * released.
 */
#include "secret_transport.h"

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>

#include <memory>
#include <utility>
#include <vector>

namespace kiv::speech {

namespace {

// RFC 2409, section 6.2: the second Oakley group, generator 2.
constexpr const char* kOakleyGroup2 =
    "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD1"
    "29024E088A67CC74020BBEA63B139B22514A08798E3404DD"
    "EF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245"
    "E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6F406B7ED"
    "EE386BFB5A899FA5AE9F24117C4B1FE649286651ECE65381"
    "FFFFFFFFFFFFFFFF";
constexpr int kPrimeBytes = 128;
constexpr int kBlock = 16;

// Clears the number before freeing it, as the exponent and the shared value are held in this type.
struct BnFree {
  void operator()(BIGNUM* n) const { BN_clear_free(n); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;
struct CtxFree {
  void operator()(BN_CTX* c) const { BN_CTX_free(c); }
};
struct CipherFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
struct PkeyCtxFree {
  void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};

// Parsed once, on first use, and kept for the life of the process; initialisation of a function's
// static is thread-safe. start checks for a failed parse, so finish, which needs the exponent
// start made, can rely on it.
const BIGNUM* prime() {
  static const BIGNUM* p = [] {
    BIGNUM* n = nullptr;
    BN_hex2bn(&n, kOakleyGroup2);
    return n;
  }();
  return p;
}

// Pads with zeros on the left to a fixed width. A shared value that needs only 126 bytes gets two
// leading zeros, so both ends feed the same 128 bytes to the key derivation.
std::string to_bytes(const BIGNUM* n, int width) {
  std::string out(static_cast<std::size_t>(width), '\0');
  BN_bn2binpad(n, reinterpret_cast<unsigned char*>(out.data()), width);
  return out;
}

}  // namespace

// Moving an array copies its bytes, so the source is wiped to avoid leaving a second copy of the
// key behind.
SecretTransportKey::SecretTransportKey(SecretTransportKey&& other) noexcept : m_key(other.m_key) {
  wipe_memory(other.m_key.data(), other.m_key.size());
}
SecretTransportKey& SecretTransportKey::operator=(SecretTransportKey&& other) noexcept {
  m_key = other.m_key;
  wipe_memory(other.m_key.data(), other.m_key.size());
  return *this;
}
SecretTransportKey::~SecretTransportKey() {
  wipe_memory(m_key.data(), m_key.size());
}

std::optional<SecretTransportKey::Sealed> SecretTransportKey::seal(std::string_view plain) const {
  Sealed sealed;
  // A fresh random IV for each call makes equal secrets encrypt differently.
  sealed.iv.resize(kBlock);
  if (RAND_bytes(reinterpret_cast<unsigned char*>(sealed.iv.data()), kBlock) != 1)
    return std::nullopt;
  std::unique_ptr<EVP_CIPHER_CTX, CipherFree> ctx(EVP_CIPHER_CTX_new());
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, m_key.data(),
                                 reinterpret_cast<const unsigned char*>(sealed.iv.data())) != 1)
    return std::nullopt;
  // PKCS#7 adds 1 to 16 bytes, so one extra block is enough. For 20 bytes the buffer is 36: the
  // update writes 16, the final call 16 more, and the result is cut to 32. A 16-byte secret also
  // becomes 32.
  sealed.ciphertext.resize(plain.size() + kBlock);
  int written = 0;
  int tail = 0;
  auto* out = reinterpret_cast<unsigned char*>(sealed.ciphertext.data());
  if (EVP_EncryptUpdate(ctx.get(), out, &written,
                        reinterpret_cast<const unsigned char*>(plain.data()),
                        static_cast<int>(plain.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), out + written, &tail) != 1)
    return std::nullopt;
  sealed.ciphertext.resize(static_cast<std::size_t>(written + tail));
  return sealed;
}

std::optional<SecretString> SecretTransportKey::open(std::string_view iv,
                                                     std::string_view ciphertext) const {
  // Padding makes even an empty secret one full block, so an empty or uneven ciphertext cannot be
  // valid.
  if (iv.size() != kBlock || ciphertext.empty() || ciphertext.size() % kBlock != 0)
    return std::nullopt;
  std::unique_ptr<EVP_CIPHER_CTX, CipherFree> ctx(EVP_CIPHER_CTX_new());
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, m_key.data(),
                                 reinterpret_cast<const unsigned char*>(iv.data())) != 1)
    return std::nullopt;
  // The extra block is the room OpenSSL asks for. With 32 bytes of ciphertext for a 20-byte
  // secret, the update writes 16 and holds the last block back, and the final call strips 12 bytes
  // of padding and writes 4.
  std::string plain(ciphertext.size() + kBlock, '\0');
  int written = 0;
  int tail = 0;
  auto* out = reinterpret_cast<unsigned char*>(plain.data());
  bool ok = EVP_DecryptUpdate(ctx.get(), out, &written,
                              reinterpret_cast<const unsigned char*>(ciphertext.data()),
                              static_cast<int>(ciphertext.size())) == 1 &&
            EVP_DecryptFinal_ex(ctx.get(), out + written, &tail) == 1;
  std::optional<SecretString> result;
  if (ok)
    result = SecretString(std::string_view(plain.data(), static_cast<std::size_t>(written + tail)));
  // Wiped on failure as well, because the update may have written plaintext before the final call
  // rejected the padding.
  wipe_string(plain);
  return result;
}

std::optional<SecretKeyExchange> SecretKeyExchange::start() {
  Bn exponent(BN_secure_new());
  Bn public_value(BN_new());
  std::unique_ptr<BN_CTX, CtxFree> ctx(BN_CTX_new());
  Bn generator(BN_new());
  // The exponent has exactly 1023 bits with its top bit set, which keeps it below the 1024-bit
  // prime.
  if (!prime() || !exponent || !public_value || !ctx || !generator ||
      !BN_set_word(generator.get(), 2) ||
      !BN_priv_rand(exponent.get(), kPrimeBytes * 8 - 1, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ANY) ||
      !BN_mod_exp(public_value.get(), generator.get(), exponent.get(), prime(), ctx.get()))
    return std::nullopt;
  SecretKeyExchange exchange;
  // Ownership passes to exchange before to_bytes allocates, so its destructor frees the exponent
  // if that throws.
  exchange.m_private = exponent.release();
  exchange.m_public = to_bytes(public_value.get(), kPrimeBytes);
  return exchange;
}

SecretKeyExchange::SecretKeyExchange(SecretKeyExchange&& other) noexcept
    : m_private(std::exchange(other.m_private, nullptr)), m_public(std::move(other.m_public)) {}
SecretKeyExchange& SecretKeyExchange::operator=(SecretKeyExchange&& other) noexcept {
  if (this != &other) {
    if (m_private) BN_clear_free(static_cast<BIGNUM*>(m_private));
    m_private = std::exchange(other.m_private, nullptr);
    m_public = std::move(other.m_public);
  }
  return *this;
}
SecretKeyExchange::~SecretKeyExchange() {
  if (m_private) BN_clear_free(static_cast<BIGNUM*>(m_private));
}

std::optional<SecretTransportKey> SecretKeyExchange::finish(std::string_view peer_public) const {
  // A moved-from exchange has no exponent and is refused. The size limit of 128 bytes also keeps
  // the cast to int in range.
  if (!m_private || peer_public.empty() || peer_public.size() > kPrimeBytes) return std::nullopt;
  Bn peer(BN_bin2bn(reinterpret_cast<const unsigned char*>(peer_public.data()),
                    static_cast<int>(peer_public.size()), nullptr));
  Bn shared(BN_secure_new());
  std::unique_ptr<BN_CTX, CtxFree> ctx(BN_CTX_new());
  // Becomes p - 1 below. That value is excluded as well because its square is 1 modulo p, so its
  // powers are only 1 and p - 1.
  Bn upper(BN_dup(prime()));
  // 1 < peer < p - 1: anything else would force a guessable shared value.
  if (!peer || !shared || !ctx || !upper || !BN_sub_word(upper.get(), 1) ||
      BN_is_zero(peer.get()) || BN_is_one(peer.get()) || BN_cmp(peer.get(), upper.get()) >= 0 ||
      !BN_mod_exp(shared.get(), peer.get(), static_cast<const BIGNUM*>(m_private), prime(),
                  ctx.get()))
    return std::nullopt;
  std::string secret = to_bytes(shared.get(), kPrimeBytes);
  SecretTransportKey key;
  std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> kdf(EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr));
  // Goes in as the room available, 16, and comes back as the bytes written; any other count is
  // treated as failure.
  std::size_t length = key.m_key.size();
  bool ok =
      kdf && EVP_PKEY_derive_init(kdf.get()) == 1 &&
      EVP_PKEY_CTX_set_hkdf_md(kdf.get(), EVP_sha256()) == 1 &&
      EVP_PKEY_CTX_set1_hkdf_key(kdf.get(), reinterpret_cast<const unsigned char*>(secret.data()),
                                 static_cast<int>(secret.size())) == 1 &&
      EVP_PKEY_derive(kdf.get(), key.m_key.data(), &length) == 1 && length == key.m_key.size();
  // Placed before the test of ok so that both outcomes wipe the shared value.
  wipe_string(secret);
  if (!ok) return std::nullopt;
  return key;
}

}  // namespace kiv::speech
