// The encrypted Secret Service session's key exchange and sealing, between
// two halves of our own (the real service is the peer in the keyring tests).

#include <gtest/gtest.h>

#include "../../src/catalog_state/secret_transport.h"

namespace kiv::speech {
namespace {

// Each side combines its own private half with the other's public value, so what one seals the
// other can open without the key being sent.
TEST(SecretTransportTest, BothSidesDeriveOneKeyAndSecretsRoundTrip) {
  auto ours = SecretKeyExchange::start();
  auto theirs = SecretKeyExchange::start();
  ASSERT_TRUE(ours && theirs);
  EXPECT_EQ(ours->public_value().size(), 128u);
  EXPECT_NE(ours->public_value(), theirs->public_value());
  auto sending = ours->finish(theirs->public_value());
  auto receiving = theirs->finish(ours->public_value());
  ASSERT_TRUE(sending && receiving);

  // The cases cover an empty secret, two of exactly 16 bytes, which is one cipher block, and a
  // 27-byte one that needs at least two blocks.
  for (std::string_view secret :
       {"", "sk-test-12345678", "exactly sixteen!", R"({"apiKey":"k","region":"r"})"}) {
    auto sealed = sending->seal(secret);
    ASSERT_TRUE(sealed);
    EXPECT_EQ(sealed->iv.size(), 16u);
    EXPECT_EQ(sealed->ciphertext.size() % 16, 0u);
    // Searching for an empty string always succeeds at position 0, so this check would fail for
    // the empty secret.
    if (!secret.empty()) {
      EXPECT_EQ(sealed->ciphertext.find(secret), std::string::npos);
    }
    auto opened = receiving->open(sealed->iv, sealed->ciphertext);
    ASSERT_TRUE(opened) << secret;
    EXPECT_EQ(opened->reveal(), secret);
    EXPECT_FALSE(receiving->open(sealed->iv.substr(1), sealed->ciphertext));
    // `substr(1)` throws on an empty string, so even the empty secret has to seal to at least one
    // byte.
    EXPECT_FALSE(receiving->open(sealed->iv, sealed->ciphertext.substr(1)));
  }
  // Two seals of one secret never look alike.
  EXPECT_NE(sending->seal("same")->ciphertext, sending->seal("same")->ciphertext);
}

TEST(SecretTransportTest, DegeneratePeerValuesAreRefused) {
  auto ours = SecretKeyExchange::start();
  ASSERT_TRUE(ours);
  std::string p_minus_1 =
      "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xC9\x0F\xDA\xA2\x21\x68\xC2\x34\xC4\xC6\x62\x8B\x80\xDC\x1C"
      "\xD1"
      "\x29\x02\x4E\x08\x8A\x67\xCC\x74\x02\x0B\xBE\xA6\x3B\x13\x9B\x22\x51\x4A\x08\x79\x8E\x34\x04"
      "\xDD"
      "\xEF\x95\x19\xB3\xCD\x3A\x43\x1B\x30\x2B\x0A\x6D\xF2\x5F\x14\x37\x4F\xE1\x35\x6D\x6D\x51\xC2"
      "\x45"
      "\xE4\x85\xB5\x76\x62\x5E\x7E\xC6\xF4\x4C\x42\xE9\xA6\x37\xED\x6B\x0B\xFF\x5C\xB6\xF4\x06\xB7"
      "\xED"
      "\xEE\x38\x6B\xFB\x5A\x89\x9F\xA5\xAE\x9F\x24\x11\x7C\x4B\x1F\xE6\x49\x28\x66\x51\xEC\xE6\x53"
      "\x81"
      "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFE";
  ASSERT_EQ(p_minus_1.size(), 128u);
  // Peer values 0 and 1 fix the shared secret whatever our private number is, and one below the
  // modulus leaves two possible results. The explicit length keeps the zero byte, which would
  // otherwise end the literal and repeat the empty case.
  for (const std::string& peer : {std::string(), std::string("\x00", 1), std::string("\x01"),
                                  p_minus_1, std::string(129, '\x01')})
    EXPECT_FALSE(ours->finish(peer)) << peer.size();
  // The smallest accepted value is a single byte, so short values need no padding, and the
  // refusals above leave the exchange usable.
  EXPECT_TRUE(ours->finish(std::string("\x02")));
}

}  // namespace
}  // namespace kiv::speech
