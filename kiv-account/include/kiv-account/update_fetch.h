#pragma once
// The updater's network layer: one GET with its own redirect rules, the
// address rules, and the fetch of latest.json.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "http/reply.h"
#include "kiv-account/net_error.h"
#include "kiv-account/release_manifest.h"

namespace kiv::account {

inline constexpr int kMaxUpdateRedirects = 5;
inline constexpr std::chrono::seconds kManifestTimeout{20};
inline constexpr std::chrono::seconds kPackageTimeout{60};

enum class UrlRule {
  manifest_url,  // exactly /latest.json on the update host
  same_origin,   // anything on the update host
  package_url,   // /v{release version}/{file name}
};

// Scheme, port and (lower-cased) host of the configuration, no user info,
// no query or fragment, and the rule's path.
bool url_is_allowed(const UpdateConfig& config, std::string_view url, UrlRule rule);

// GET with the update headers; 3xx are followed here, at most five, and only
// on the update host. `timeout` bounds connecting and every single read, not
// the whole body. The reply handed back has status 200.
NetResult<http::HttpStream> fetch_url(const UpdateConfig& config, std::string_view url,
                                      std::chrono::seconds timeout, int depth = 0);

// A transport failure while the body of `url` is read: an error-code word
// with the host ("connect ECONNREFUSED h") where the system named one.
NetError read_error_to_net_error(const http::HttpError& error, std::string_view url);

// latest.json from the update host: none when it has no entry for this
// install kind; the release otherwise, its entry signature checked.
NetResult<std::optional<Release>> fetch_release_manifest(const UpdateConfig& config);

}  // namespace kiv::account
