#pragma once
// What the model lists and the readiness badges need of the speech service:
// the credential store, the shared catalogue state, the HTTP transport, the
// provider catalogue and where start-up found the local engine. The speech
// service hands out this view of itself; tests build one around a loopback
// catalogue and a private keyring.

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "kiv-speech/catalog_state/catalog_state.h"
#include "kiv-speech/catalog_state/credential_store.h"
#include "kiv-speech/local/local_speech.h"
#include "kiv-speech/providers/credential_checks.h"
#include "kiv-speech/providers/http_transport.h"
#include "kiv-speech/providers/provider_catalog.h"

namespace kiv::speech {

struct ProviderServices {
  CredentialStore credentials{};
  std::shared_ptr<CatalogState> catalog{};
  std::shared_ptr<const HttpTransport> transport{};
  // Null: the program's catalogue.
  const std::vector<ProviderInfo>* providers = nullptr;
  // The local engine as start-up found it (no folder: no engine library).
  std::optional<std::filesystem::path> engine_folder{};
  std::filesystem::path worker_program{};
};

// The view of the speech service's parts, with the local engine as the
// local half found it at start.
ProviderServices provider_services(CredentialStore credentials, std::shared_ptr<CatalogState> catalog,
                                   std::shared_ptr<const HttpTransport> transport,
                                   const LocalSpeech& local);

const std::vector<ProviderInfo>& providers_of(const ProviderServices& services);

// Reads the credential store for the request builders: the values only when
// they were found.
CredentialLoader credential_loader(const CredentialStore& store);

}  // namespace kiv::speech
