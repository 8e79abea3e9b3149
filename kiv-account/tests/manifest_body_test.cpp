/*
 * Feeds manifest text straight to the body reader, with no server involved, and checks which of
 * three outcomes comes back: a release, a success holding no release, or an error text. One helper
 * supplies a config whose address the other builds into a manifest around the fixture package. The
 * tests then alter the text, the key or the install kind. Fixture signatures tie these values
 * together, so changing one usually means matching it in the others.
 */
#include "kiv-account/manifest_body.h"

#include <gtest/gtest.h>

#include "crypto/sha256.h"
#include "fixture_files.h"

namespace kiv::account {
namespace {

using json::Json;
using testing::fixture;

UpdateConfig loopback_config() {
  UpdateConfig config;
  config.scheme = "http";
  config.host = "127.0.0.1";
  config.port = 8123;
  config.public_key = fixture("test_key.b64");
  config.install_kind = InstallKind::linux_x64_deb;
  return config;
}

// The fixture package announced for 2.4.0 with its signed x64 deb entry.
Json signed_manifest(const UpdateConfig& config) {
  // Digest and size are computed from the fixture while the signature is a stored file, so new
  // package bytes need a new package_deb.sig.
  std::string package = fixture("package.bin");
  return Json{
      {"version", "2.4.0"},
      {"notes", ""},
      {"minimumMacOS", "13"},
      {"zip", expected_archive_url(config, "2.4.0")},
      {"sha256", crypto::sha256_hex(package)},
      {"size", package.size()},
      {"linux",
       {{"linux-x64-deb",
         {{"url", expected_package_url(config, "2.4.0", InstallKind::linux_x64_deb)},
          {"sha256", crypto::sha256_hex(package)},
          {"size", package.size()},
          {"signature", fixture("package_deb.sig")}}}}},
  };
}

TEST(ManifestBody, GivesTheSignedReleaseOfThisInstallKind) {
  UpdateConfig config = loopback_config();
  auto release =
      release_from_manifest_body(json::dump_json(signed_manifest(config)) + "\n", config);
  ASSERT_TRUE(release) << release.error().message;
  ASSERT_TRUE(*release);
  EXPECT_EQ((*release)->url, "http://127.0.0.1:8123/v2.4.0/kiv_2.4.0_amd64.deb");

  // The manifest has no rpm entry: the call still succeeds, and just the inner optional is empty.
  config.install_kind = InstallKind::linux_x64_rpm;
  auto none = release_from_manifest_body(json::dump_json(signed_manifest(config)), config);
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
}

TEST(ManifestBody, RefusesBodiesOverTheLimitByTheirSizeAlone) {
  UpdateConfig config = loopback_config();
  std::string body = json::dump_json(signed_manifest(config));
  // Trailing spaces are valid JSON whitespace, so the padded body of 262144 bytes still parses;
  // one more space makes 262145 and is refused.
  std::string at_limit = body + std::string(kMaxManifestBytes - body.size(), ' ');
  EXPECT_TRUE(release_from_manifest_body(at_limit, config));
  auto over = release_from_manifest_body(at_limit + " ", config);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(), (NetError{"", "too large"}));
  EXPECT_EQ(at_limit.size() + 1, 262'145u);
}

TEST(ManifestBody, EachFaultKeepsItsOwnText) {
  UpdateConfig config = loopback_config();
  Json manifest = signed_manifest(config);
  auto message = [&](std::string_view body) {
    auto result = release_from_manifest_body(body, config);
    return result ? std::string("accepted") : result.error().message;
  };
  EXPECT_NE(message(json::dump_json(manifest) + "x").find("line 1, column"), std::string::npos);
  Json bad_version = manifest;
  bad_version["version"] = "2.4";
  EXPECT_EQ(message(json::dump_json(bad_version)), "version");
  // The manifest is unchanged here; checking it against a different public key is what fails.
  config.public_key = fixture("other_key.b64");
  EXPECT_EQ(message(json::dump_json(manifest)), "The update manifest signature is not valid");
}

}  // namespace
}  // namespace kiv::account

namespace {

TEST(ManifestBody, ARejectedManifestCarriesOnlyItsReason) {
  using kiv::account::NetError;
  // The reason goes into the second field as it is, even when empty, and the first field stays
  // empty.
  EXPECT_EQ(kiv::account::rejected_manifest_outcome("version").error(), (NetError{"", "version"}));
  EXPECT_EQ(kiv::account::rejected_manifest_outcome("").error(), (NetError{"", ""}));
}

}  // namespace
