/*
 * Checks how a parsed manifest becomes a typed one, how the entry for an install kind is picked
 * from it, how versions are judged and how download addresses are formed. Most manifest tests
 * start from one fully valid document, change a field and look at the refusal text or the value
 * read. Faults in the top-level fields refuse the whole document, while faults in the windows or
 * linux entries just drop that entry.
 */
#include "kiv-account/release_manifest.h"

#include <gtest/gtest.h>

#include <string>

namespace kiv::account {
namespace {

using json::Json;

// 64 lowercase hex digits, the length of a SHA-256 in hex. No test here hashes real bytes, so the
// value merely has to be well formed.
const std::string kDigest(64, 'a');

// Scheme and port keep their defaults, which give https with no port in the address; the URLs in
// valid_manifest depend on this host.
UpdateConfig test_config() {
  UpdateConfig config;
  config.host = "updates.example";
  config.current_version = "2.3.3";
  return config;
}

// A manifest for 2.4.0 that every step accepts.
Json valid_manifest() {
  return Json{
      {"version", "2.4.0"},
      {"notes", "Faster search."},
      {"minimumMacOS", "13.0"},
      {"zip", "https://updates.example/v2.4.0/Kiv-2.4.0-arm64-mac.zip"},
      {"sha256", kDigest},
      {"size", 5},
      {"signature", "c2ln"},
      {"linux",
       {{"linux-x64-deb",
         {{"url", "https://updates.example/v2.4.0/kiv_2.4.0_amd64.deb"},
          {"sha256", kDigest},
          {"size", 5},
          {"signature", "ZGVi"}}},
        {"linux-x64-tar",
         {{"url", "https://updates.example/v2.4.0/kiv-2.4.0-linux-x64.tar.gz"},
          {"sha256", kDigest},
          {"size", 7}}}}},
  };
}

// Returns the error text, or "accepted" on success, so both outcomes compare as plain strings.
std::string refusal(const Json& manifest) {
  auto read = read_release_manifest(manifest, test_config());
  return read ? std::string("accepted") : read.error().message;
}

TEST(ReleaseManifest, ReadsEveryFieldOfAValidDocument) {
  auto manifest = read_release_manifest(valid_manifest(), test_config());
  ASSERT_TRUE(manifest) << manifest.error().message;
  EXPECT_EQ(manifest->version, "2.4.0");
  EXPECT_EQ(manifest->notes, "Faster search.");
  EXPECT_EQ(manifest->size, 5u);
  EXPECT_EQ(manifest->signature, "c2ln");
  EXPECT_FALSE(manifest->windows);
  ASSERT_EQ(manifest->linux_entries.size(), 2u);
  EXPECT_EQ(manifest->linux_entries.at("linux-x64-tar").size, 7u);
  EXPECT_FALSE(manifest->linux_entries.at("linux-x64-tar").signature);
}

TEST(ReleaseManifest, NamesTheFirstOffendingField) {
  struct Case {
    const char* key;
    Json value;
    const char* refusal;
  };
  const Case cases[] = {
      {"version", "2.4", "version"},
      {"version", "2.4.0-beta", "version"},
      {"version", " 2.4.0", "version"},
      {"zip", "https://updates.example:444/v2.4.0/Kiv-2.4.0-arm64-mac.zip", "zip"},
      {"zip", "https://other.example/v2.4.0/Kiv-2.4.0-arm64-mac.zip", "zip"},
      {"zip", "https://updates.example/v2.3.0/Kiv-2.4.0-arm64-mac.zip", "zip"},
      {"sha256", std::string(63, 'a'), "sha256"},
      {"sha256", std::string(65, 'a'), "sha256"},
      {"sha256", std::string(63, 'a') + "g", "sha256"},
      {"size", 800000001, "size"},
      {"size", 0, "size"},
      {"size", 1024.5, "size"},
      {"size", -5, "size"},
      {"size", "5", "size"},
      {"notes", nullptr, "notes"},
      {"minimumMacOS", "13.x", "minimumMacOS"},
  };
  for (const Case& c : cases) {
    Json manifest = valid_manifest();
    manifest[c.key] = c.value;
    EXPECT_EQ(refusal(manifest), c.refusal) << c.key << " = " << c.value.dump();
  }
  EXPECT_EQ(refusal(Json::array()), "manifest is not an object");
  Json no_zip = valid_manifest();
  no_zip.erase("zip");
  EXPECT_EQ(refusal(no_zip), "zip");
}

TEST(ReleaseManifest, SizeAndDigestLimits) {
  Json manifest = valid_manifest();
  manifest["size"] = 800000000;
  EXPECT_EQ(read_release_manifest(manifest, test_config())->size, 800000000u);
  // A size written with a fraction part is fine when it is whole: 1024.0 reads as 1024, while
  // 1024.5 is refused above.
  manifest["size"] = 1024.0;
  EXPECT_EQ(read_release_manifest(manifest, test_config())->size, 1024u);
  // Upper-case digits are accepted and come out in lower case, hence the match with kDigest.
  manifest["sha256"] = std::string(64, 'A');
  EXPECT_EQ(read_release_manifest(manifest, test_config())->sha256, kDigest);
}

TEST(ReleaseManifest, NotesAreCountedInUtf16Units) {
  Json manifest = valid_manifest();
  // The emoji is four UTF-8 bytes but a surrogate pair in UTF-16: 19998 + 2 = 20000 units is still
  // accepted, and 19999 + 2 = 20001 is over the limit. Counting bytes would give 20002 here and
  // refuse it.
  manifest["notes"] = std::string(19'998, 'n') + "\xF0\x9F\x98\x80";  // an emoji counts 2
  EXPECT_EQ(refusal(manifest), "accepted");
  manifest["notes"] = std::string(19'999, 'n') + "\xF0\x9F\x98\x80";
  EXPECT_EQ(refusal(manifest), "notes");
  manifest["notes"] = "";
  EXPECT_EQ(refusal(manifest), "accepted");
}

TEST(ReleaseManifest, MalformedOtherEntriesAreSkippedNotFatal) {
  Json manifest = valid_manifest();
  manifest["windows"] = {{"url", "https://updates.example/v2.4.0/Kiv-2.4.0-x64-setup.exe"},
                         {"sha256", kDigest},
                         {"size", 5}};  // no minimumWindows
  // The arm64 deb's file under the x64 key.
  manifest["linux"]["linux-x64-deb"]["url"] = "https://updates.example/v2.4.0/kiv_2.4.0_arm64.deb";
  // Both broken entries vanish while the tar entry next to them survives, so one bad platform does
  // not block the others.
  auto read = read_release_manifest(manifest, test_config());
  ASSERT_TRUE(read);
  EXPECT_FALSE(read->windows);
  EXPECT_EQ(read->linux_entries.count("linux-x64-deb"), 0u);
  EXPECT_EQ(read->linux_entries.count("linux-x64-tar"), 1u);

  manifest["windows"]["minimumWindows"] = "10.0.19041";
  EXPECT_TRUE(read_release_manifest(manifest, test_config())->windows);
  // A linux value of the wrong type yields an empty map rather than a refusal.
  manifest["linux"] = "none";
  EXPECT_TRUE(read_release_manifest(manifest, test_config())->linux_entries.empty());
}

TEST(ReleaseManifest, SelectsTheEntryOfTheInstallKind) {
  auto manifest = read_release_manifest(valid_manifest(), test_config());
  ASSERT_TRUE(manifest);
  auto deb = select_release(*manifest, InstallKind::linux_x64_deb);
  ASSERT_TRUE(deb);
  EXPECT_EQ(deb->url, "https://updates.example/v2.4.0/kiv_2.4.0_amd64.deb");
  EXPECT_EQ(deb->signature, "ZGVi");
  // The deb entry carries no minimum system version, so "0" stands in for it; the notes are taken
  // from the top level of the manifest.
  EXPECT_EQ(deb->minimum, "0");
  EXPECT_EQ(deb->notes, "Faster search.");
  EXPECT_EQ(deb->kind, InstallKind::linux_x64_deb);
  // An unpackaged install gets the top-level zip, with its minimumMacOS as the minimum.
  auto archive = select_release(*manifest, InstallKind::unpackaged);
  ASSERT_TRUE(archive);
  EXPECT_EQ(archive->url, manifest->url);
  EXPECT_EQ(archive->minimum, "13.0");
  EXPECT_FALSE(select_release(*manifest, InstallKind::linux_arm64_rpm));
  EXPECT_FALSE(select_release(*manifest, InstallKind::windows_x64));
}

TEST(ReleaseVersion, ReleaseVersionsAreThreeDigitRuns) {
  EXPECT_TRUE(is_release_version("2.3.3"));
  EXPECT_TRUE(is_release_version("10.0.123"));
  for (const char* bad : {"2.3", "2.3.3.1", "2.3.3-beta", " 2.3.3", "2..3", "2.3.", "+2.3.3", ""}) {
    EXPECT_FALSE(is_release_version(bad)) << bad;
  }
}

TEST(ReleaseVersion, ComparesNumericallyPartByPart) {
  // As text "10" sorts before "3"; compared as numbers, 10 > 3 makes this newer.
  EXPECT_EQ(decide_release("2.3.3", "2.3.10"), ReleaseDecision::newer);
  EXPECT_EQ(decide_release("2.9.9", "2.10.0"), ReleaseDecision::newer);
  EXPECT_EQ(decide_release("2.3.3", "2.3.3"), ReleaseDecision::not_newer);
  EXPECT_EQ(decide_release("2.3.10", "2.3.3"), ReleaseDecision::not_newer);
  // A shorter version is filled up with zeros, so "5" equals "5.0.0". decide_release is more
  // lenient than is_release_version, which wants exactly three parts and no spaces.
  EXPECT_EQ(decide_release("5", "5.0.0"), ReleaseDecision::not_newer);
  EXPECT_EQ(decide_release(" 2.3.3 ", "2.3.4"), ReleaseDecision::newer);
  EXPECT_EQ(decide_release("2.3.3-dev", "2.3.4"), ReleaseDecision::unreadable);
  EXPECT_EQ(decide_release("2.3.3", "1.2.3.4"), ReleaseDecision::unreadable);
  EXPECT_EQ(parse_version("5"), (VersionTriple{5, 0, 0}));
}

TEST(ReleaseManifest, ExpectedAddressesNameThePortOnlyWhenNotDefault) {
  UpdateConfig config = test_config();
  EXPECT_EQ(update_base_url(config), "https://updates.example");
  config.scheme = "http";
  config.host = "127.0.0.1";
  config.port = 8080;
  EXPECT_EQ(update_base_url(config), "http://127.0.0.1:8080");
  // 80 is the default for http, so the port disappears from the address, just as it does with
  // https above.
  config.port = 80;
  EXPECT_EQ(expected_package_url(config, "1.2.3", InstallKind::linux_arm64_rpm),
            "http://127.0.0.1/v1.2.3/kiv-1.2.3-1.aarch64.rpm");
  EXPECT_EQ(expected_installer_url(config, "1.2.3"),
            "http://127.0.0.1/v1.2.3/Kiv-1.2.3-x64-setup.exe");
}

}  // namespace
}  // namespace kiv::account
