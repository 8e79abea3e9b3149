/*
 * Checks ed25519_verify with fixed vectors and with signatures that Signer makes through OpenSSL.
 * Each test first shows that a matching key, message and signature are accepted, then that altered
 * ones are refused, so a verifier that refuses everything fails as well as one that accepts
 * everything.
 */
#include "crypto/ed25519.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <memory>

#include "crypto/base64.h"

namespace kiv::crypto {
namespace {

// For literals known to be valid hex: the value is taken without looking for an error first.
Bytes hex(std::string_view text) {
  return from_hex(text).value();
}

// Signs with a fresh OpenSSL key pair, as the release tooling would.
struct Signer {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{nullptr, EVP_PKEY_free};

  Signer() {
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(
        EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr), EVP_PKEY_CTX_free);
    EVP_PKEY* made = nullptr;
    EVP_PKEY_keygen_init(context.get());
    EVP_PKEY_keygen(context.get(), &made);
    // Key generation allocated the key because `made` was null on entry; from here the unique_ptr
    // owns and frees it.
    key.reset(made);
  }

  Bytes public_key() const {
    Bytes raw(32);
    // Goes in as the capacity of the buffer and comes back as the number of bytes written; a raw
    // Ed25519 public key has 32.
    std::size_t size = raw.size();
    EVP_PKEY_get_raw_public_key(key.get(), raw.data(), &size);
    return raw;
  }

  Bytes sign(std::string_view message) const {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                    EVP_MD_CTX_free);
    // No digest is named, since Ed25519 does its own hashing and OpenSSL refuses a separate one.
    EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get());
    Bytes signature(64);
    std::size_t size = signature.size();
    // Ed25519 takes the whole message in one call, so there is no update and final sequence here.
    EVP_DigestSign(context.get(), signature.data(), &size,
                   reinterpret_cast<const unsigned char*>(message.data()), message.size());
    return signature;
  }
};

TEST(Ed25519, VerifiesTheRfc8032Vectors) {
  struct Case {
    std::string_view public_key, message, signature;
  } const cases[] = {
      {"d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
       "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e3970"
       "1cf9b46bd25bf5f0595bbe24655141438e7a100b"},
      {"3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
       "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613"
       "d0f11d8c387b2eaeb4302aeeb00d291612bb0c00"},
  };
  for (const Case& c : cases) {
    const Bytes key = hex(c.public_key), message = hex(c.message), signature = hex(c.signature);
    EXPECT_TRUE(ed25519_verify(key, message, signature));

    // For the empty message this compares no bytes with one zero byte, so the length has to count,
    // not just the content.
    Bytes other_message = message;
    other_message.push_back(0);
    EXPECT_FALSE(ed25519_verify(key, other_message, signature));
    Bytes bent = signature;
    // Flips a single bit in the first half of the 64-byte signature.
    bent[10] ^= 1;
    EXPECT_FALSE(ed25519_verify(key, message, bent));
  }
}

TEST(Ed25519, RefusesKeysAndSignaturesOfTheWrongShape) {
  Signer signer;
  const std::string message = "kiv-update-v1\n";
  const Bytes key = signer.public_key(), signature = signer.sign(message);
  ASSERT_TRUE(ed25519_verify(key, byte_view(message), signature));

  // These are 31 and 33 bytes, one on either side of the required 32. The long one still begins
  // with the valid key, so a verifier that read just the first 32 bytes would accept it.
  Bytes short_key(key.begin(), key.end() - 1), long_key = key;
  long_key.push_back(0);
  EXPECT_FALSE(ed25519_verify(short_key, byte_view(message), signature));
  EXPECT_FALSE(ed25519_verify(long_key, byte_view(message), signature));
  EXPECT_FALSE(ed25519_verify(key, byte_view(message), ByteView(signature).first(63)));
  EXPECT_FALSE(ed25519_verify({}, byte_view(message), {}));

  // y = 2 has no x on the curve: the key does not decompress.
  Bytes off_curve(32, 0);
  off_curve[0] = 2;
  EXPECT_FALSE(ed25519_verify(off_curve, byte_view(message), signature));
}

TEST(Ed25519, ASignatureCoversEveryLineOfTheSignedText) {
  Signer signer;
  const std::string signed_text =
      "kiv-update-v1\nplatform=linux-x64-deb\nversion=2.4.0\n"
      "sha256=e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855\nsize=5\n";
  // Differs from signed_text only in "tar" for "deb"; the version, hash and size stay as signed.
  const std::string other_platform =
      "kiv-update-v1\nplatform=linux-x64-tar\nversion=2.4.0\n"
      "sha256=e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855\nsize=5\n";
  // Keys and signatures travel as standard base64 (44 and 88 characters).
  const std::string key_text = base64_encode(signer.public_key());
  const std::string signature_text = base64_encode(signer.sign(signed_text));
  // 32 bytes fill 11 groups of four characters and 64 bytes fill 22, counting the padded last
  // group.
  ASSERT_EQ(key_text.size(), 44u);
  ASSERT_EQ(signature_text.size(), 88u);

  const Bytes key = base64_decode(key_text).value();
  const Bytes signature = base64_decode(signature_text).value();
  EXPECT_TRUE(ed25519_verify(key, byte_view(signed_text), signature));
  EXPECT_FALSE(ed25519_verify(key, byte_view(other_platform), signature));
  // The temporary Signer has a key pair of its own, so a genuine signature is tried under an
  // unrelated key.
  EXPECT_FALSE(ed25519_verify(Signer().public_key(), byte_view(signed_text), signature));
}

}  // namespace
}  // namespace kiv::crypto
