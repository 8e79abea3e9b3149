#pragma once
// Shared by the catalogue-state tests: temporary folders and files, the
// provider catalogue on a loopback server, key-file services and replies.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "kiv-speech/local/speech_service.h"
#include "kiv-speech/providers/catalog_records.h"
#include "kiv-speech/providers/credentials.h"
#include "kiv-speech/providers/provider_catalog.h"
#include "testkit/http_server.h"
#include "testkit_temp_folder/temp_folder.h"

namespace kiv::speech::test {

using testkit::read_file;
using testkit::TempFolder;
using testkit::write_file;

// The ids of the options, in order.
inline std::vector<std::string> ids(const std::vector<ModelOption>& options) {
  std::vector<std::string> out;
  for (const auto& option : options) out.push_back(option.id);
  return out;
}

// The catalogue with every provider's API on the loopback server.
inline ProviderHosts loopback_hosts(const testkit::HttpServer& server);
inline std::vector<ProviderInfo> loopback_providers(const testkit::HttpServer& server) {
  return build_provider_catalog(loopback_hosts(server));
}

// Every provider's API origin on the loopback server.
inline ProviderHosts loopback_hosts(const testkit::HttpServer& server) {
  ProviderHosts hosts;
  for (const auto& [id, host] : default_provider_hosts()) hosts[id] = server.url("");
  return hosts;
}

// A service kept in `folder` (configuration, models, temporary files) whose
// credentials live in key files only; nothing is on disk for the local engine.
inline SpeechServiceConfig key_file_service_config(const std::filesystem::path& folder,
                                                   std::string gateway_models_address) {
  SpeechServiceConfig config;
  config.companion_folder = folder / "bin";
  config.models_folder = folder / "models";
  config.config_folder = folder;
  config.temporary_folder = folder;
  config.credentials = default_credential_store(folder);
  config.credentials.mode = StoreMode::NoSecureStore;
  config.gateway_models_address = std::move(gateway_models_address);
  return config;
}

inline Credentials key_pairs(std::vector<std::pair<std::string, std::string>> values) {
  Credentials out;
  for (auto& [name, value] : values) out.push_back({name, SecretString(value)});
  return out;
}

inline testkit::ScriptedReply json_answer(std::string body, int status = 200) {
  return {status, {{"Content-Type", "application/json"}}, std::move(body)};
}

}  // namespace kiv::speech::test
