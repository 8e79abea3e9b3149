/*
 * Wraps load_credentials and save_credentials as callables that hold their own copy of the store,
 * so they can outlive the argument. The loader reduces each state other than Found to an empty
 * result.
 */
#include "kiv-speech/catalog_state/credential_store.h"

namespace kiv::speech {

CredentialLoader credential_loader(const CredentialStore& store) {
  return [store](std::string_view provider_id) -> std::optional<Credentials> {
    LoadedCredentials loaded = load_credentials(store, provider_id);
    if (loaded.state != CredentialState::Found) return std::nullopt;
    return std::move(loaded.credentials);
  };
}

std::function<bool(std::string_view provider_id, const Credentials& credentials)> credential_saver(
    const CredentialStore& store) {
  return [store](std::string_view provider_id, const Credentials& credentials) {
    return save_credentials(store, provider_id, credentials);
  };
}

}  // namespace kiv::speech
