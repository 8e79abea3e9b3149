/*
 * Assembles the ProviderServices bundle and offers two small helpers for reading providers and
 * credentials from it.
 */
#include "kiv-speech/catalog_state/provider_services.h"

namespace kiv::speech {

ProviderServices provider_services(CredentialStore credentials, std::shared_ptr<CatalogState> catalog,
                                   std::shared_ptr<const HttpTransport> transport,
                                   const LocalSpeech& local) {
  ProviderServices services;
  services.credentials = std::move(credentials);
  services.catalog = std::move(catalog);
  services.transport = std::move(transport);
  services.engine_folder = local.config.engine_folder;
  services.worker_program = local.config.worker_program;
  return services;
}

const std::vector<ProviderInfo>& providers_of(const ProviderServices& services) {
  // A provider list set on the services replaces the built-in catalogue entirely; the two are not
  // merged.
  return services.providers ? *services.providers : provider_catalog();
}

CredentialLoader credential_loader(const CredentialStore& store) {
  // Captures the store by value, so the loader stays usable after the caller's store is gone.
  // Missing and unusable credentials both become nullopt here; callers that must tell them apart
  // need load_credentials.
  return [store](std::string_view provider_id) -> std::optional<Credentials> {
    LoadedCredentials loaded = load_credentials(store, provider_id);
    if (loaded.state != CredentialState::Found) return std::nullopt;
    return std::move(loaded.credentials);
  };
}

}  // namespace kiv::speech
