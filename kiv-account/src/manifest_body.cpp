#include "kiv-account/manifest_body.h"

#include "kiv-account/entry_signature.h"

namespace kiv::account {

NetResult<std::optional<Release>> release_from_manifest_body(std::string_view body,
                                                             const UpdateConfig& config) {
  if (body.size() > kMaxManifestBytes) return net_fail("too large");
  auto document = json::parse_json(body);
  if (!document) return rejected_manifest_outcome(document.error().message);
  auto manifest = read_release_manifest(*document, config);
  if (!manifest) return rejected_manifest_outcome(manifest.error().message);
  auto release = select_release(*manifest, config.install_kind);
  if (!release) return std::optional<Release>{};
  if (auto checked = check_release_signature(*release, config.public_key); !checked) {
    return std::unexpected(checked.error());
  }
  return release;
}

}  // namespace kiv::account
