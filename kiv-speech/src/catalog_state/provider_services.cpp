#include "kiv-speech/catalog_state/provider_services.h"

namespace kiv::speech {

const std::vector<ProviderInfo>& providers_of(const ProviderServices& services) {
  return services.providers ? *services.providers : provider_catalog();
}

CredentialLoader credential_loader(const CredentialStore& store) {
  return [store](std::string_view provider_id) -> std::optional<Credentials> {
    LoadedCredentials loaded = load_credentials(store, provider_id);
    if (loaded.state != CredentialState::Found) return std::nullopt;
    return std::move(loaded.credentials);
  };
}

}  // namespace kiv::speech
