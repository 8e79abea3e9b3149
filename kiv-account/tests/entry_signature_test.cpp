/*
 * Pins the text that is signed for a manifest entry and checks that a signature holds for that
 * text alone. The fixtures supply a package, two keys and signatures made for the deb kind and for
 * the archive without a platform. The tests start from calls that verify and then change one input
 * at a time, so a field left out of the signed text would show up as a refused row that passes.
 */
#include "kiv-account/entry_signature.h"

#include <gtest/gtest.h>

#include "crypto/base64.h"
#include "crypto/sha256.h"
#include "fixture_files.h"

namespace kiv::account {
namespace {

using testing::fixture;

// Members are initialised in the order they are declared, so bytes must stay above sha256 and
// size, which are computed from it.
struct SignedPackage {
  std::string key = fixture("test_key.b64");
  std::string other_key = fixture("other_key.b64");
  std::string bytes = fixture("package.bin");
  std::string sha256 = crypto::sha256_hex(bytes);
  std::uint64_t size = bytes.size();
  std::string deb_signature = fixture("package_deb.sig");
  std::string archive_signature = fixture("package_archive.sig");
};

// The test key's bytes cut (or padded) to `count`, in base64 again.
std::string key_bytes_cut(const std::string& key, std::size_t count) {
  // A longer count pads with zero bytes. Text that doesn't decode starts from an empty array and
  // gives all zeros.
  auto bytes = crypto::base64_decode(key).value_or(crypto::Bytes{});
  bytes.resize(count);
  return crypto::base64_encode(bytes);
}

// The signer and the verifier must build the same bytes, so field order, line ends and lower-case
// digests are fixed here. The call passes 'C' 64 times and expects 'c'.
TEST(EntrySignature, SignedTextHasOneLfEndedLinePerField) {
  std::string digest(64, 'c');
  EXPECT_EQ(
      signed_entry_text(InstallKind::linux_x64_deb, "2.4.0", std::string(64, 'C'), 5),
      "kiv-update-v1\nplatform=linux-x64-deb\nversion=2.4.0\nsha256=" + digest + "\nsize=5\n");
  // The unpackaged kind has no platform line at all, rather than an empty one.
  EXPECT_EQ(signed_entry_text(InstallKind::unpackaged, "2.4.0", digest, 800000000),
            "kiv-update-v1\nversion=2.4.0\nsha256=" + digest + "\nsize=800000000\n");
  // The header "kiv-update-v1" and its line end take 14 characters, so the platform line starts at
  // 14 and is 21 long with its own line end.
  EXPECT_EQ(signed_entry_text(InstallKind::windows_x64, "1.0.0", digest, 1).substr(14, 21),
            "platform=windows-x64\n");
}

TEST(EntrySignature, VerifiesOnlyTheEntryThatWasSigned) {
  SignedPackage p;
  EXPECT_TRUE(verify_entry_signature(p.key, InstallKind::linux_x64_deb, "2.4.0", p.sha256, p.size,
                                     p.deb_signature));
  EXPECT_TRUE(verify_entry_signature(p.key, InstallKind::unpackaged, "2.4.0", p.sha256, p.size,
                                     p.archive_signature));
  // The digest is compared in lower case whatever case the manifest used.
  std::string upper = p.sha256;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_TRUE(verify_entry_signature(p.key, InstallKind::linux_x64_deb, "2.4.0", upper, p.size,
                                     p.deb_signature));

  std::string other_digest = crypto::sha256_hex(std::string("x"));
  struct Case {
    const char* what;
    std::string key;
    InstallKind kind;
    const char* version;
    std::string sha256;
    std::uint64_t size;
    std::string signature;
  };
  // Each row differs from the first accepted call in one argument. An Ed25519 key is 32 bytes, so
  // 31 and 33 sit on both sides of the limit. A 64-byte signature is 88 base64 characters; its
  // first 84 still decode, but to 63 bytes.
  const Case refused[] = {
      {"other platform", p.key, InstallKind::linux_x64_tar, "2.4.0", p.sha256, p.size,
       p.deb_signature},
      {"archive signature for deb", p.key, InstallKind::linux_x64_deb, "2.4.0", p.sha256, p.size,
       p.archive_signature},
      {"other version", p.key, InstallKind::linux_x64_deb, "2.4.1", p.sha256, p.size,
       p.deb_signature},
      {"other digest", p.key, InstallKind::linux_x64_deb, "2.4.0", other_digest, p.size,
       p.deb_signature},
      {"other size", p.key, InstallKind::linux_x64_deb, "2.4.0", p.sha256, p.size + 1,
       p.deb_signature},
      {"other key", p.other_key, InstallKind::linux_x64_deb, "2.4.0", p.sha256, p.size,
       p.deb_signature},
      {"empty key", "", InstallKind::linux_x64_deb, "2.4.0", p.sha256, p.size, p.deb_signature},
      {"empty signature", p.key, InstallKind::linux_x64_deb, "2.4.0", p.sha256, p.size, ""},
      {"key of 31 bytes", key_bytes_cut(p.key, 31), InstallKind::linux_x64_deb, "2.4.0", p.sha256,
       p.size, p.deb_signature},
      {"key of 33 bytes", key_bytes_cut(p.key, 33), InstallKind::linux_x64_deb, "2.4.0", p.sha256,
       p.size, p.deb_signature},
      {"key not base64", "not base64!", InstallKind::linux_x64_deb, "2.4.0", p.sha256, p.size,
       p.deb_signature},
      {"signature cut short", p.key, InstallKind::linux_x64_deb, "2.4.0", p.sha256, p.size,
       p.deb_signature.substr(0, 84)},
  };
  for (const Case& c : refused) {
    EXPECT_FALSE(verify_entry_signature(c.key, c.kind, c.version, c.sha256, c.size, c.signature))
        << c.what;
  }
}

TEST(EntrySignature, ReleaseCheckFailsWithOneTextForEveryFault) {
  SignedPackage p;
  Release release{.sha256 = p.sha256,
                  .version = "2.4.0",
                  .signature = p.deb_signature,
                  .size = p.size,
                  .kind = InstallKind::linux_x64_deb};
  EXPECT_TRUE(check_release_signature(release, p.key));
  // No signature at all must fail just like a wrong one, without a text of its own.
  release.signature.reset();
  auto missing = check_release_signature(release, p.key);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), (NetError{"", "The update manifest signature is not valid"}));
}

TEST(EntrySignature, BuiltInKeyIsAnEd25519PublicKey) {
  // 32 key bytes become 44 base64 characters with padding.
  EXPECT_EQ(default_update_public_key().size(), 44u);
  EXPECT_EQ(UpdateConfig{}.public_key, default_update_public_key());
}

}  // namespace
}  // namespace kiv::account
