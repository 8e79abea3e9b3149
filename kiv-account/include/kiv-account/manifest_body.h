#pragma once
// The fetched bytes of latest.json turned into the release for this
// installation: size limit, strict JSON, the manifest reader, the entry
// for the install kind and its signature.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "kiv-account/net_error.h"
#include "kiv-account/release_manifest.h"

namespace kiv::account {

// Bodies are read up to one byte more than this; that byte makes them "too large".
inline constexpr std::size_t kMaxManifestBytes = 262'144;

// A manifest that was not accepted: no error code, the reader's reason.
inline std::unexpected<NetError> rejected_manifest_outcome(std::string_view reason) {
  return net_fail(std::string(reason));
}
// None: the manifest has no entry for config.install_kind.
NetResult<std::optional<Release>> release_from_manifest_body(std::string_view body,
                                                             const UpdateConfig& config);

}  // namespace kiv::account
