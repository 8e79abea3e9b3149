#pragma once
// The one record through which the program reaches speech: the credential
// store, the local speech part, the catalogue state with the gateway's model
// list and the HTTP transport for provider requests. Start-up builds it once
// and hands copies around; every copy shares the same parts, and threads
// that outlive a call keep the parts they need alive.
//
// The local part is only declared here, to keep this header light.

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kiv-speech/catalog_state/catalog_state.h"
#include "kiv-speech/catalog_state/credential_store.h"
#include "kiv-speech/catalog_state/gateway_models.h"
#include "kiv-speech/providers/catalog_records.h"
#include "kiv-speech/providers/http_transport.h"
#include "kiv-speech/providers/provider_catalog.h"

namespace kiv::speech {

struct LocalSpeech;  // kiv-speech/local/local_speech.h

// The model file host; a setting whose default is the Hugging Face host.
inline constexpr std::string_view kDefaultModelHost = "https://huggingface.co";

// Filled by whoever asks first, then read by everyone.
template <class T>
class OnceCell {
 public:
  template <class Make>
  const T& get_or_init(Make&& make) {
    std::call_once(m_once, [&] { m_value.emplace(make()); });
    return *m_value;
  }

 private:
  std::once_flag m_once;
  std::optional<T> m_value;
};

// What start-up has resolved, and the hosts the program talks to.
struct SpeechServiceConfig {
  std::filesystem::path companion_folder{};  // the helper programs' folder
  std::filesystem::path models_folder{};     // configuration folder / "models"
  std::filesystem::path config_folder{};     // the application's configuration folder
  std::filesystem::path temporary_folder{};
  CredentialStore credentials{};
  // The model file host; downloads hang their paths below it.
  std::string model_host{kDefaultModelHost};
  // The AI gateway's model list ("/v1/models").
  std::string gateway_models_address{kGatewayModelsAddress};
  // Provider id -> origin of its API; none: every provider's own host.
  std::optional<ProviderHosts> provider_hosts{};
};

struct SpeechService {
  CredentialStore credentials{};
  std::shared_ptr<LocalSpeech> local{};
  std::shared_ptr<CatalogState> catalog{};
  std::shared_ptr<const HttpTransport> transport{};
  // Whether the device speech helper is installed, worked out once per
  // service by the first dictation that asks.
  std::shared_ptr<OnceCell<bool>> speech_helper_present{};
  // The provider catalogue on the configured hosts; null: the program's own.
  std::shared_ptr<const std::vector<ProviderInfo>> providers{};
};

// Looks for the worker program and the engine folder once, here. Never
// fails: a missing program or folder shows up when it is first used.
SpeechService new_speech_service(const SpeechServiceConfig& config);

const std::vector<ProviderInfo>& service_providers(const SpeechService& service);

// The price of a model for the transcription step (flag set) or the clean-up
// step, from the gateway's current list or the catalogue and price list;
// none when it has no price.
std::optional<ModelPrice> model_price_facts(const SpeechService& service,
                                            std::string_view provider_id, bool transcription,
                                            std::string_view model_id);

}  // namespace kiv::speech
