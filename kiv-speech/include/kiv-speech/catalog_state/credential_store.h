#pragma once
// Where the user's provider keys live: the desktop's Secret Service, one item
// per provider, never the settings file. Key files of older versions
// ("KIVSEAL1" + line feed + text) are read and moved into the Secret Service.
// No call raises or logs: failures come back as states and flags.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/secret_string.h"
#include "kiv-speech/providers/credential_checks.h"
#include "kiv-speech/providers/credentials.h"

namespace kiv::speech {

inline constexpr std::string_view kKeyFileMagic = "KIVSEAL1";

enum class StoreMode : std::uint8_t {
  SecretService,
  NoSecureStore,  // only key files are read; nothing non-empty can be saved
};

struct CredentialStore {
  std::filesystem::path base_folder{};  // the configuration folder
  std::string service_name{};           // the application id + ".key"
  StoreMode mode = StoreMode::SecretService;
  // The bus that carries the Secret Service; empty for the session bus.
  // Tests point it at a private bus.
  std::string bus_address{};
};

// The store the program uses: the Secret Service on the session bus.
CredentialStore default_credential_store(std::filesystem::path config_folder);

enum class CredentialState : std::uint8_t { Missing = 0, Unusable = 1, Found = 2 };

struct LoadedCredentials {
  Credentials credentials{};
  CredentialState state = CredentialState::Missing;
};

LoadedCredentials load_credentials(const CredentialStore& store, std::string_view provider_id);
// True when stored, or (for values that are all empty) removed.
bool save_credentials(const CredentialStore& store, std::string_view provider_id,
                      const Credentials& credentials);

// "^[a-z0-9-]{1,40}$"
bool is_storable_provider_id(std::string_view id);
// base/"cleanup-key" for "gateway", base/"keys"/id otherwise; none for an id
// that cannot be stored.
std::optional<std::filesystem::path> key_file_path(const CredentialStore& store,
                                                   std::string_view provider_id);
// The key file's name, "-", and the first 16 hex digits of the SHA-256 of its path.
std::string secret_account(const std::filesystem::path& key_file);

// Reads the store for the request builders: the values only when they were
// found.
CredentialLoader credential_loader(const CredentialStore& store);
// Writes a provider's checked values to the store (an empty list removes
// them); the settings form's saver.
std::function<bool(std::string_view provider_id, const Credentials& credentials)> credential_saver(
    const CredentialStore& store);

// One text for a provider's values: the bare key when that is all there is,
// else a compact JSON object of the non-empty pairs.
SecretString stored_credentials_text(const Credentials& credentials);
Credentials parse_stored_credentials(std::string_view text);

}  // namespace kiv::speech
