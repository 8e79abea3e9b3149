/*
 * Builds the configuration of an updater and the manifest it will read from the same server and
 * fixture files, so that address, size and hash agree on both sides. The manifest is derived from
 * the release entry, and that entry from the configuration. The server must have its port before
 * these functions are called, because the port ends up in the package addresses.
 */
#pragma once
// A loopback update host and the configuration that points at it.

#include <string>

#include "crypto/sha256.h"
#include "fixture_files.h"
#include "json/json.h"
#include "kiv-account/release_manifest.h"
#include "testkit/http_server.h"

namespace kiv::account::testing {

inline UpdateConfig loopback_config(const testkit::HttpServer& server) {
  UpdateConfig config;
  config.scheme = "http";
  config.host = "127.0.0.1";
  config.port = server.port();
  config.public_key = fixture("test_key.b64");
  config.current_version = "2.3.3";
  config.install_kind = InstallKind::linux_x64_deb;
  // The packaged flag keeps its default here; a test that wants checks to run sets it on the
  // result.
  return config;
}

// The fixture package's signed x64 deb entry for 2.4.0 on that host.
inline Release signed_release(const UpdateConfig& config) {
  // Hash and size follow from the bytes read here, so they change with the fixture file. The
  // signature comes from a file of its own and does not.
  std::string package = fixture("package.bin");
  return Release{.minimum = "0",
                 .notes = "",
                 .sha256 = crypto::sha256_hex(package),
                 .version = "2.4.0",
                 .url = expected_package_url(config, "2.4.0", InstallKind::linux_x64_deb),
                 .signature = fixture("package_deb.sig"),
                 .windows = std::nullopt,
                 .size = package.size(),
                 .linux_entries = {},
                 .kind = InstallKind::linux_x64_deb};
}

// latest.json naming the fixture package for the server's own address.
inline std::string manifest_for(const testkit::HttpServer& server) {
  UpdateConfig config = loopback_config(server);
  Release entry = signed_release(config);
  // The top-level zip fields reuse the deb package's hash and size, so they describe the same
  // bytes and not a separate archive.
  json::Json manifest{
      {"version", "2.4.0"},
      {"notes", "Faster search."},
      {"minimumMacOS", "13"},
      {"zip", expected_archive_url(config, "2.4.0")},
      {"sha256", entry.sha256},
      {"size", entry.size},
      {"linux",
       {{"linux-x64-deb",
         {{"url", entry.url},
          {"sha256", entry.sha256},
          {"size", entry.size},
          {"signature", *entry.signature}}}}},
  };
  return json::dump_json(manifest);
}

}  // namespace kiv::account::testing
